// Entry points for what arrives as a file or as host state: each writes the input where the
// program reads it (a file in the temporary HOME) and calls the real reader.

#include "fuzz/FuzzApp.h"
#include "fuzz/targets.h"

#include "kel_app/XmlText.h"

#include "kel_audio_app/AudioApp_Base.h"
#include "kel_app/AppState.h"
#include "kel_app/Skin.h"
#include "kel_app/App_Base.h"
#include "kel_app/SettingsFile.h"
#include "kel_app/SlotJournal.h"
#include "kel_midi/Presets.h"
#include "kel_midi/patches/FileIO.h"
#include "kel_midi/patches/Preset.h"
#include "kel_midi/patches/Preset_CustomAttributes.h"
#include "platform/Paths.h"
#include "support/platform/FakeDialogs.h"

#include <cstdio>
#include <cstdlib>

namespace kf_fuzz
{

namespace
{
    using Lookup = kel_app::Presets_Interface::Lookup;

    void write (juce::File const& file, uint8_t const* data, size_t size)
    {
        file.getParentDirectory().createDirectory();
        file.replaceWithData (data, size);
    }

    // The program reads every XML text through its own parser, never JUCE's.
    std::unique_ptr<juce::XmlElement> xml_of (uint8_t const* data, size_t size)
    {
        std::unique_ptr<juce::XmlElement> root;
        kel_app::parse_xml (data, size, root);
        return root;
    }

    kel_midi::Preset* slot (App& a, int index)
    {
        return dynamic_cast<kel_midi::Preset*> (a.bank->get (index, Lookup::in_memory));
    }

    // What the program does with a patch it has read: load it into the editor and keep it.
    void use (kel_midi::Preset& patch)
    {
        kel_midi::Preset::LoadGUIOptions options;
        options.part = 0;
        patch.load_gui (options);

        juce::XmlElement stored ("Patch");
        patch.store (stored);
        stored.toString();
    }
}

int patch_xml (uint8_t const* data, size_t size)
{
    auto& a = app (App::Mode::reruzov);
    auto* patch = dynamic_cast<kel_midi::Preset*> (a.bank->get_temp_preset (1));
    auto const root = xml_of (data, size);

    if (patch == nullptr || root == nullptr)
        return 0;

    auto const* element = root->hasTagName ("Patch") ? root.get() : root->getChildByName ("Patch");

    if (element != nullptr)
    {
        patch->restore (*element);
        use (*patch);
    }

    pump();
    return 0;
}

int bank_xml (uint8_t const* data, size_t size)
{
    auto& a = app (App::Mode::reruzov);
    auto const folder = scratch_folder ("bank");

    // A slot file, read when the slot is first fetched.
    a.bank->set_folder (folder.getFullPathName());
    write (a.bank->get_slot_file (0), data, size);

    if (auto* patch = slot (a, 0))
    {
        patch->loaded = false;

        if (a.bank->get (0, Lookup::load) != nullptr)
            use (*patch);
    }

    a.bank->set_folder ({});

    // The same text as bank XML.
    if (auto const root = xml_of (data, size))
        a.bank->restore (*root);

    pump();
    return 0;
}

int attributes_file (uint8_t const* data, size_t size)
{
    auto const file = scratch_folder ("attributes").getChildFile ("Reruzov_custom.xml");
    write (file, data, size);

    kel_midi::Preset_CustomAttributes attributes;
    attributes.path = file.getFullPathName();

    if (attributes.load())
    {
        attributes.to_text();
        attributes.save();
    }

    return 0;
}

int slot_change_record (uint8_t const* data, size_t size)
{
    // A record beside two slot files, and a file outside the folder that no record may reach.
    auto const root = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("RecordRoot");
    auto const folder = root.getChildFile ("patches");
    root.deleteRecursively();
    write (folder.getChildFile ("Patch_0.xml"), reinterpret_cast<uint8_t const*> ("<Knobforge-Bank/>"), 17);
    write (folder.getChildFile ("Patch_1.xml"), data, std::min<size_t> (size, 64));
    write (root.getChildFile ("outside.xml"), reinterpret_cast<uint8_t const*> ("kept"), 4);
    write (folder.getChildFile ("unfinished_fuzz.journal"), data, size);

    for (auto const& found : kel_app::Slot_Journal::recover (folder, root))
        kel_app::Slot_Journal::describe (found);

    if (root.getChildFile ("outside.xml").loadFileAsString() != "kept")
        std::abort();

    return 0;
}

int single_patch_file (uint8_t const* data, size_t size)
{
    auto& a = app (App::Mode::reruzov);
    auto const file = scratch_folder ("single").getChildFile ("patch.xml");
    write (file, data, size);

    if (auto* patch = slot (a, 1); patch != nullptr && kel_midi::FileIO::load_single (file, *patch, false))
        use (*patch);

    pump();
    return 0;
}

int single_sysex_file (uint8_t const* data, size_t size)
{
    auto& a = app (App::Mode::reruzov);
    auto* patch = dynamic_cast<kel_midi::Preset*> (a.bank->get_temp_preset (1));
    juce::MemoryBlock bytes (data, size);

    if (patch != nullptr && kel_midi::FileIO::read_single_sysex (bytes, "patch.syx", *patch))
        use (*patch);

    // The alerts go to the application's fake dialogs, which would keep every one of them.
    if (auto* dialogs = dynamic_cast<kf_test::FakeDialogs*> (a.processor->get_app()->get_platform_layers().dialogs.get()))
    {
        dialogs->dismiss_all();
        dialogs->clear();
    }

    pump();
    return 0;
}

namespace
{
    // The file's values as the next start reads them; aborts when it does not read.
    juce::StringPairArray read_back (juce::File const& file)
    {
        juce::MemoryBlock bytes;
        juce::StringPairArray values (false);   // keys differing in case are two keys, as in the file

        if (! file.loadFileAsData (bytes) || kel_app::read_properties (bytes.getData(), bytes.getSize(), values).failed())
            std::abort();

        return values;
    }

    // Every value the file held is in the file written again, as it was.
    void expect_kept (juce::StringPairArray const& held, juce::File const& written)
    {
        auto const again = read_back (written);

        for (int i = 0; i < held.size(); ++i)
        {
            auto const& key = held.getAllKeys()[i];

            if (again.getAllKeys().indexOf (key) < 0 || again[key] != held.getAllValues()[i])
            {
                std::fprintf (stderr, "the value of \"%s\" was \"%s\", is \"%s\"\n", key.toRawUTF8(),
                              held.getAllValues()[i].toRawUTF8(), again.getValue (key, "<lost>").toRawUTF8());
                std::abort();
            }
        }
    }
}

int settings_file (uint8_t const* data, size_t size)
{
    home();
    auto const options = kel_app::App_Base::make_properties_options ("Knobforge-Reruzov", ".properties",
                                                                     kel_platform::XdgPaths());
    write (options.getDefaultFile(), data, size);

    // As every start does: a file the program's parser refuses is kept aside before it is read.
    if (! kel_app::keep_aside_if_unreadable (options.getDefaultFile()).safe_to_read)
        return 0;

    kel_app::Settings_File file (options);
    kel_app::AppState state ("Knobforge-Reruzov", "Reruzov", "Reruzov");

    if (! state.load_settings (&file))
        return 0;

    for (auto const& key : state.get_setting_keys())
        state.get_setting (key).toString();

    // Every value goes out again with the next save; the next start reads the file, and reads
    // every value back as it was.
    state.set_setting ("fuzz_saved", 1, true);

    if (! kel_app::keep_aside_if_unreadable (options.getDefaultFile()).report.isEmpty())
        std::abort();

    juce::ScopedLock const lock (file.getLock());
    expect_kept (file.getAllProperties(), options.getDefaultFile());
    return 0;
}

namespace
{
    // What JUCE's standalone window and its plug-in holder read of their settings file when they
    // are made: the window's place, the audio set-up (through JUCE's own XML parser) and the
    // plug-in's state.
    void read_as_the_window_does (juce::PropertiesFile& file)
    {
        file.getIntValue ("windowX", -100);
        file.getIntValue ("windowY", -100);
        file.getBoolValue ("shouldMuteInput", true);

        if (auto const setup = file.getXmlValue (kel_app::audio_setup_key); setup != nullptr && ! setup->hasTagName ("DEVICESETUP"))
            std::abort();

        juce::MemoryBlock state;
        state.fromBase64Encoding (file.getValue ("filterState"));
    }

    // The standalone's settings file as its start opens it and hands it to JUCE's window.
    std::unique_ptr<kel_app::Settings_File> start_window (juce::PropertiesFile::Options const& options)
    {
        auto file = kel_app::open_window_settings (options, [] (juce::String const&) {});

        if (file != nullptr)
            read_as_the_window_does (*file);

        return file;
    }
}

int settings_start (uint8_t const* data, size_t size)
{
    auto& a = app (App::Mode::reruzov);
    auto const options = kel_app::App_Base::make_properties_options ("Fuzz-Start", ".properties", kel_platform::XdgPaths());
    write (options.getDefaultFile(), data, size);

    // The steps of a start, in its order: the check, the file, the standalone window's reading of
    // it, the application's state, the hub's settings (ports, channels, routing).
    juce::StringPairArray held;

    {
        auto const opened = start_window (options);

        if (opened == nullptr)
            return 0;

        auto& file = *opened;
        kel_app::AppState state ("Fuzz-Start", "Reruzov", "Reruzov");

        if (! state.load_settings (&file))
            return 0;

        {
            juce::ScopedLock const lock (file.getLock());
            held = file.getAllProperties();
        }

        a.hub->restore (file);
        state.set_setting ("fuzz_started", 1, true);
        pump();
    }

    // Closed and written: nothing the file held was lost or changed.
    held.set ("fuzz_started", "1");
    expect_kept (held, options.getDefaultFile());
    return 0;
}

int window_audio_setup (uint8_t const* data, size_t size)
{
    auto const value = settings_text (data, size);

    if (! value)
        return 0;

    // A settings file as the program writes it, holding the value as the window's audio set-up.
    auto const options = kel_app::App_Base::make_properties_options ("Fuzz-Window", ".settings", kel_platform::XdgPaths());
    juce::StringPairArray values (false);
    values.set ("windowX", "40");
    values.set (kel_app::audio_setup_key, *value);
    values.set ("shouldMuteInput", "1");
    auto const text = kel_app::properties_text (values);
    write (options.getDefaultFile(), reinterpret_cast<uint8_t const*> (text.toRawUTF8()), text.getNumBytesAsUTF8());

    auto const file = start_window (options);

    if (file == nullptr || file->getValue ("windowX") != "40")
        std::abort();

    return 0;
}

int state_files (uint8_t const* data, size_t size)
{
    auto& a = app (App::Mode::reruzov);
    auto& controller = *a.processor->get_app();
    auto const file = scratch_folder ("state").getChildFile ("auto_save.xml");
    write (file, data, size);

    kel_midi::FileIO::load_all (file.getFullPathName(), controller, false);

    // As the settings page's "Load All" reads it, settings and all; the application's settings are
    // then put back, so that no input leaves them to the next.
    if (auto* settings = controller.get_app_state().get_settings_file())
    {
        juce::StringPairArray before;

        {
            juce::ScopedLock const lock (settings->getLock());
            before = settings->getAllProperties();
        }

        kel_midi::FileIO::load_all (file.getFullPathName(), controller, true);
        juce::ScopedLock const lock (settings->getLock());

        if (! (settings->getAllProperties() == before))
        {
            settings->getAllProperties() = before;
            settings->setNeedsToBeSaved (true);
        }
    }

    if (auto* favourites = dynamic_cast<kel_midi::Presets*> (controller.get_favourites()))
        kel_midi::FileIO::load_presets (file.getFullPathName(), "Favourites", *favourites);

    // The same bytes as a motion data file.
    kel_midi::FileIO::read_single_xml (file, file.getFileName(), "DozezarEzuvaze", "Motion",
                                       [] (juce::XmlElement const* element) { if (element != nullptr) element->getNumAttributes(); });

    pump();
    return 0;
}

int bank_file (uint8_t const* data, size_t size)
{
    auto& a = app (App::Mode::reruzov);
    auto* controller = a.processor->get_app();
    auto const file = scratch_folder ("bank_file").getChildFile ("bank.xml");
    write (file, data, size);

    kel_midi::FileIO::load_bank_file (file, file.getFileName(), controller, *a.bank, -1);
    kel_midi::FileIO::load_bank_file (file, file.getFileName(), controller, *a.bank, 1);
    pump();
    return 0;
}

int names_list (uint8_t const* data, size_t size)
{
    auto& a = app (App::Mode::reruzov);
    juce::MemoryBlock bytes (data, size);
    juce::StringArray names;

    if (kel_midi::FileIO::parse_names_list (bytes, names))
        kel_midi::FileIO::load_names_list (bytes, "names.nam", a.processor->get_app(), *a.bank);

    pump();
    return 0;
}

int plugin_state (uint8_t const* data, size_t size)
{
    auto& a = app (App::Mode::vst3);
    Plugin_Flags const flags;
    a.processor->setStateInformation (data, (int) size);
    pump();
    return 0;
}

int asset_image (uint8_t const* data, size_t size)
{
    auto const image = kel_app::Skin::decode (data, size);

    if (image.isValid())
    {
        auto const faded = kel_app::Skin::with_alpha (image, 0.6f);
        (void) faded.getPixelAt (faded.getWidth() - 1, faded.getHeight() - 1);
    }

    return 0;
}

int user_dirs_file (uint8_t const* data, size_t size)
{
    using Reason = kel_platform::Documents_Choice::Reason;
    auto const conf = home().getChildFile (".config").getChildFile ("user-dirs.dirs");
    write (conf, data, size);
    auto const choice = kel_platform::XdgPaths().documents_choice();
    // The other targets of the process keep the usual documents folder.
    conf.deleteFile();

    auto const usual = choice.folder == home().getChildFile ("Documents");
    auto const holds = [&]
    {
        // Never a folder read from the current one.
        if (! choice.folder.getFullPathName().startsWithChar ('/'))
            return false;

        switch (choice.reason)
        {
            case Reason::usual: return usual && choice.missing == juce::File();
            case Reason::configured: return choice.folder.isDirectory() && choice.missing == juce::File();
            // The missing folder is named, and nothing was made in its place.
            case Reason::missing:
                return usual && choice.missing != choice.folder
                       && choice.missing.getFullPathName().startsWithChar ('/') && ! choice.missing.isDirectory();
        }

        return false;
    };

    if (! holds())
        std::abort();

    return 0;
}

} // namespace kf_fuzz
