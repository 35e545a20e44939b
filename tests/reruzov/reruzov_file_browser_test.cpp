// The audition file browser against the emulated Reruzov: which files it lists, what a highlight
// remembers, the bytes an audition sends, and the transfer question with its answers.

#include "kel_gui/main/MainGUI_Base.h"
#include "kel_gui/presets/Audition.h"
#include "kel_gui/presets/FileBrowserComponent.h"
#include "kel_midi/patches/FileIO.h"
#include "platform/JuceDialogs.h"
#include "platform/Platform.h"
#include "support/platform/RealDialogs.h"
#include "support/device/ReruzovOnDevice.h"
#include "support/views/Screenshots.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace
{

using kf_test::EmulatedDevice;
using Mode = EmulatedDevice::Mode;
using Bytes = EmulatedDevice::Bytes;
using kel_gui::FileBrowserComponent;
using Name = kel_app::Preset_Interface::Name;

constexpr auto cutoff_key = "/s1/filter/cutoff";

struct Recording_Listener : FileBrowserComponent::Listener
{
    void afbl_patch_loaded (juce::String const& name) override { loaded.add (name); }
    void afbl_transfer_completed() override { ++transfers; }

    juce::StringArray loaded;
    int transfers = 0;
};

// The file names a browser's folder list holds once its scan has ended, sorted and joined by blanks.
juce::String listed_names (FileBrowserComponent& browser)
{
    juce::DirectoryContentsList* list = nullptr;

    for (auto* child : browser.getChildren())
        if (auto* display = dynamic_cast<juce::DirectoryContentsDisplayComponent*> (child))
            list = &display->directoryContentsList;

    juce::StringArray names;

    if (list == nullptr || ! kf_test::pump_until ([list] { return ! list->isStillLoading(); }, 30000))
        return "<scan unfinished>";

    for (int i = 0; i < list->getNumFiles(); ++i)
        if (! list->getFile (i).isDirectory())
            names.add (list->getFile (i).getFileName());

    names.sort (false);
    return names.joinIntoString (" ");
}

using kf_test::highlight;

class FileBrowserOnDevice : public kf_test::ReruzovOnDeviceTest
{
protected:
    void SetUp() override
    {
        start_and_fetch (Mode::reruzov);
        ASSERT_TRUE (folder.createDirectory());

        // Every slot differs from the others: its cutoff is its number.
        for (int s = 0; s < m_bank->size(); ++s)
        {
            slot (s).set_val (cutoff_key, s, false);
            slot (s).to_sysex();
        }

        m_dialogs->clear();
        m_device->clear_received();
    }

    void TearDown() override
    {
        browser.reset();
        kf_test::pump_pending();
    }

    FileBrowserComponent& bound_browser()
    {
        browser = std::make_unique<FileBrowserComponent> (folder);
        browser->setVisible (true);   // shown, as the panel shows it: the list scans
        browser->bind (m_hub, m_bank, &listener);
        return *browser;
    }

    kel_midi::Preset& scratch() const { return *dynamic_cast<kel_midi::Preset*> (m_bank->get_temp_preset (0)); }

    static int cutoff_of (kel_midi::Preset const& patch)
    {
        auto const& values = patch.get_values();
        auto const it = values.find (cutoff_key);
        return it != values.end() ? it->second : -1;
    }

    Bytes image_of (kel_midi::Preset& patch) const
    {
        auto const* image = patch.sysex_buf.get_image();
        return image != nullptr ? Bytes (image, image + EmulatedDevice::patch_size) : Bytes();
    }

    // A single-patch XML file of the bank under the root tag, holding a patch with this name and cutoff.
    juce::File xml_file (juce::String const& file_name, juce::String const& name, int cutoff,
                         juce::String const& root_tag = "Knobforge-DozezarEzuvaze-Patch")
    {
        auto& patch = *dynamic_cast<kel_midi::Preset*> (m_bank->get_temp_preset (1));
        patch.set (slot (0));
        patch.set_name (name, kel_app::Preset_Interface::Rename::name_only);
        patch.set_val (cutoff_key, cutoff, false);
        auto document = kel_midi::FileIO::make_single (patch);
        document->setTagName (root_tag);
        auto const file = folder.getChildFile (file_name);
        EXPECT_TRUE (file.replaceWithText (document->toString()));
        return file;
    }

    juce::File bytes_file (juce::String const& file_name, Bytes const& bytes)
    {
        auto const file = folder.getChildFile (file_name);
        EXPECT_TRUE (file.replaceWithData (bytes.data(), bytes.size()));
        return file;
    }

    juce::File slot_file (int s) const
    {
        return juce::File (m_processor->get_app()->get_storage_root()).getChildFile ("patches")
                   .getChildFile (m_bank->get_patch_name() + "_" + juce::String (s) + ".xml");
    }

    // Names and images of every slot, to show that none changed.
    std::vector<std::pair<juce::String, Bytes>> bank_state()
    {
        std::vector<std::pair<juce::String, Bytes>> state;

        for (int s = 0; s < m_bank->size(); ++s)
            state.emplace_back (slot (s).get_name (Name::plain), image_of (slot (s)));

        return state;
    }

    juce::String setting (juce::String const& key) const
    {
        return m_processor->get_app()->get_app_state().get_setting_with_default (key, "").toString();
    }

    juce::File const folder = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("Sounds");
    Recording_Listener listener;
    std::unique_ptr<FileBrowserComponent> browser;
};

//==============================================================================
// The file rule

// Only files that hold one patch of the bound bank are listed; an unbound browser lists none.
TEST_F (FileBrowserOnDevice, ListsOnlyFilesHoldingOnePatchOfTheBank)
{
    auto const patch_dump = EmulatedDevice::patch_dump (Mode::reruzov, 0, EmulatedDevice::patch_image ("Syx", 5));
    Bytes bank_dump;

    for (int i = 0; i < 64; ++i)
        bank_dump.insert (bank_dump.end(), patch_dump.begin(), patch_dump.end());

    struct Case { char const* name; std::function<juce::File()> make; bool listed; };
    Case const cases[] = {
        { "patch.xml", [&] { return xml_file ("patch.xml", "Pad", 10); }, true },
        { "case.xml", [&] { return xml_file ("case.xml", "Pad", 10, "KNOBFORGE-dozezarezuvaze-PATCH"); }, true },
        { "session.xml", [&] { return xml_file ("session.xml", "Pad", 10, "Knobforge-Sessions-Session"); }, false },
        // As this application saves one patch, and as it saves a bank.
        { "saved.xml", [&] { return xml_file ("saved.xml", "Pad", 10, "Knobforge-DozezarEzuvaze"); }, true },
        { "bankfile.xml", [&]
          {
              auto f = folder.getChildFile ("bankfile.xml");
              EXPECT_TRUE (kel_midi::FileIO::save_bank_file (f, *m_bank, 0, 3, false));
              return f;
          }, false },
        { "text.xml", [&] { auto f = folder.getChildFile ("text.xml"); f.replaceWithText ("Pad, 10"); return f; }, false },
        { "LOUD.XML", [&] { return xml_file ("LOUD.XML", "Pad", 10); }, false },
        { "patch.txt", [&] { return xml_file ("patch.txt", "Pad", 10); }, false },
        { "one.syx", [&] { return bytes_file ("one.syx", patch_dump); }, true },
        { "zeros.syx", [&] { return bytes_file ("zeros.syx", Bytes (patch_dump.size(), 0)); }, true },
        { "short.syx", [&] { return bytes_file ("short.syx", Bytes (patch_dump.begin(), patch_dump.end() - 1)); }, false },
        { "bank.syx", [&] { return bytes_file ("bank.syx", bank_dump); }, false },
        { "LOUD.SYX", [&] { return bytes_file ("LOUD.SYX", patch_dump); }, false },
        // A patch file's start in front of 16 MiB of nothing: refused by its size, never read.
        { "huge.xml", [&]
          {
              auto f = xml_file ("huge.xml", "Pad", 10);
              std::filesystem::resize_file (f.getFullPathName().toStdString(),
                                            (std::uintmax_t) FileBrowserComponent::max_listed_file_size + 1);
              return f;
          }, false },
    };

    // Built on the given folder (else the documents folder), with the look of the panel.
    FileBrowserComponent unbound (folder);
    unbound.setVisible (true);
    EXPECT_EQ (unbound.getRoot(), folder);
    EXPECT_EQ (FileBrowserComponent().getRoot(), juce::File::getSpecialLocation (juce::File::userDocumentsDirectory));
    EXPECT_EQ (unbound.findColour (juce::FileBrowserComponent::currentPathBoxBackgroundColourId), juce::Colours::black);
    EXPECT_EQ (unbound.findColour (juce::FileBrowserComponent::filenameBoxTextColourId), juce::Colours::white);
    EXPECT_EQ (unbound.get_filter().syx_size, -1);
    juce::StringArray expected;

    for (auto const& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto const file = c.make();
        EXPECT_EQ (file.getFileName(), c.name);
        EXPECT_FALSE (unbound.isFileSuitable (file));

        if (c.listed)
            expected.add (c.name);
    }

    unbound.refresh();
    EXPECT_EQ (listed_names (unbound), "");

    auto& bound = bound_browser();
    EXPECT_EQ (bound.get_filter().type_name, "DozezarEzuvaze-Patch");
    EXPECT_EQ (bound.get_filter().syx_size, (juce::int64) patch_dump.size());

    for (auto const& c : cases)
    {
        SCOPED_TRACE (c.name);
        EXPECT_EQ (bound.isFileSuitable (folder.getChildFile (c.name)), c.listed);
    }

    // What the browser's own scan lists after binding.
    expected.sort (false);
    EXPECT_EQ (listed_names (bound), expected.joinIntoString (" "));
    EXPECT_TRUE (listener.loaded.isEmpty());
    EXPECT_TRUE (sysex_got().empty());
}

// Binding while the browser scans a big folder: every file ends up judged by the bank's rule.
// Also run under TSan: the rule runs on the scanning thread while binding sets it.
TEST_F (FileBrowserOnDevice, ScanningWhileBindingListsByTheBoundRule)
{
    auto const one = EmulatedDevice::patch_dump (Mode::reruzov, 0, EmulatedDevice::patch_image ("Syx", 5));
    auto const template_file = xml_file ("template.xml", "Pad", 10);
    juce::StringArray expected;

    for (int i = 0; i < 400; ++i)
    {
        auto const name = juce::String (i).paddedLeft ('0', 3);
        ASSERT_TRUE (template_file.copyFileTo (folder.getChildFile (name + ".xml")));
        bytes_file (name + ".syx", one);
        bytes_file (name + "-short.syx", Bytes (one.begin(), one.end() - 1));
        expected.add (name + ".xml");
        expected.add (name + ".syx");
    }

    expected.add ("template.xml");
    expected.sort (false);

    for (int round = 0; round < 3; ++round)
    {
        SCOPED_TRACE (round);
        browser = std::make_unique<FileBrowserComponent> (folder);
        browser->setVisible (true);   // the scan starts unbound
        browser->bind (m_hub, m_bank, &listener);
        EXPECT_EQ (listed_names (*browser), expected.joinIntoString (" "));

        // Bound again and gone while it rescans.
        browser->bind (m_hub, m_bank, &listener);
        browser.reset();
    }
}

// The scanning thread runs only while the browser is shown: a hidden one wakes nobody, and
// shown again it lists the folder as it is then. No timer of JUCE's browser runs, shown or not.
TEST_F (FileBrowserOnDevice, TheScanRestsWhileTheBrowserIsHidden)
{
    xml_file ("first.xml", "First", 1);
    FileBrowserComponent b (folder);
    b.bind (m_hub, m_bank, &listener);
    EXPECT_FALSE (b.is_scanning_thread_running()) << "built hidden";
    EXPECT_FALSE (b.is_polling());

    b.setVisible (true);
    EXPECT_TRUE (b.is_scanning_thread_running());
    EXPECT_FALSE (b.is_polling());
    EXPECT_EQ (listed_names (b), "first.xml");

    b.setVisible (false);
    EXPECT_FALSE (b.is_scanning_thread_running());
    xml_file ("second.xml", "Second", 2);

    b.setVisible (true);
    EXPECT_TRUE (b.is_scanning_thread_running());
    EXPECT_EQ (listed_names (b), "first.xml second.xml");
}

//==============================================================================
// Highlighting

// A highlighted folder becomes "audition_path" at once, and the next binding starts there; a
// highlighted file is auditioned and leaves the setting.
TEST_F (FileBrowserOnDevice, HighlightingAFolderRemembersItAndAFileAuditionsIt)
{
    auto const sub = folder.getChildFile ("Leads");
    ASSERT_TRUE (sub.createDirectory());
    auto const file = xml_file ("lead.xml", "Lead", 33);
    auto& b = bound_browser();
    ASSERT_EQ (listed_names (b), "lead.xml");

    ASSERT_TRUE (highlight (b, sub));
    EXPECT_EQ (setting ("audition_path"), sub.getFullPathName());
    EXPECT_TRUE (sysex_got().empty());

    // Saved at once: the settings file on disk has it.
    auto* app_state = &m_processor->get_app()->get_app_state();
    ASSERT_NE (app_state->get_settings_file(), nullptr);
    EXPECT_FALSE (app_state->get_settings_file()->needsToBeSaved());
    EXPECT_TRUE (app_state->get_settings_file()->getFile().loadFileAsString().contains (sub.getFullPathName()));
    EXPECT_FALSE (b.has_auditioned());

    ASSERT_TRUE (highlight (b, file));
    exchange();
    EXPECT_EQ (setting ("audition_path"), sub.getFullPathName());
    EXPECT_EQ (listener.loaded, juce::StringArray { "Lead" });
    EXPECT_EQ (sysex_got().size(), 1u);
    EXPECT_TRUE (b.has_auditioned());

    // Another browser bound later starts in the remembered folder.
    FileBrowserComponent next (folder);
    next.bind (m_hub, m_bank, &listener);
    EXPECT_EQ (next.getRoot(), sub);

    // A remembered folder that is gone is not taken.
    app_state->set_setting ("audition_path", folder.getChildFile ("Gone").getFullPathName(), true);
    FileBrowserComponent after (folder);
    after.bind (m_hub, m_bank, &listener);
    EXPECT_EQ (after.getRoot(), folder);
}

//==============================================================================
// Auditions

// An XML and a sysex patch file each fill temporary patch 0 and the editor and go to the synth's
// edit buffer as one dump; a sysex file of the right size with another header sends nothing.
// No bank slot changes.
TEST_F (FileBrowserOnDevice, AuditionFillsTheScratchPatchAndTheEditorAndSendsTheImage)
{
    auto const before = bank_state();
    auto const syx_image = EmulatedDevice::patch_image ("Syx Bass", 77);
    auto const syx = bytes_file ("bass.syx", EmulatedDevice::patch_dump (Mode::reruzov, 0, syx_image));
    auto bad_bytes = EmulatedDevice::patch_dump (Mode::reruzov, 0, EmulatedDevice::patch_image ("Bad", 90));
    bad_bytes[4] = 0x02;   // another maker's product
    auto const bad = bytes_file ("bad.syx", bad_bytes);
    auto const xml = xml_file ("pad.xml", "Xml Pad", 42);
    auto& b = bound_browser();
    ASSERT_TRUE (b.isFileSuitable (bad));

    struct Case { char const* what; juce::File file; bool played; juce::String name; int cutoff; };
    Case const cases[] = {
        { "xml", xml, true, "Xml Pad", 42 },
        { "sysex", syx, true, "Syx Bass", 77 },
        { "bad header", bad, false, "Syx Bass", 77 },
        { "missing", folder.getChildFile ("gone.syx"), false, "Syx Bass", 77 },
    };

    for (auto const& c : cases)
    {
        SCOPED_TRACE (c.what);
        m_device->clear_received();
        listener.loaded.clear();
        EXPECT_EQ (b.audition (c.file), c.played);
        exchange();

        EXPECT_EQ (scratch().get_name (Name::plain), c.name);
        EXPECT_EQ (cutoff_of (scratch()), c.cutoff);
        EXPECT_EQ (value (cutoff_key), c.cutoff);
        EXPECT_EQ (image_of (scratch())[64], c.cutoff);

        if (c.played)
        {
            EXPECT_EQ (sysex_got(), std::vector<Bytes> { EmulatedDevice::patch_dump (Mode::reruzov, 0, image_of (scratch())) });
            EXPECT_EQ (m_device->current_patch (0), image_of (scratch()));
            EXPECT_EQ (listener.loaded, juce::StringArray { c.name });
        }
        else
        {
            EXPECT_TRUE (sysex_got().empty());
            EXPECT_TRUE (listener.loaded.isEmpty());
        }
    }

    // The sysex file went out byte for byte.
    EXPECT_EQ (image_of (scratch()), syx_image);
    EXPECT_EQ (bank_state(), before);
    EXPECT_TRUE (m_dialogs->records().empty());
}

// A sysex file cut short is refused and leaves the scratch patch as it was; an unbound browser
// plays nothing.
TEST_F (FileBrowserOnDevice, AuditionRefusesWhatItCannotReadWhole)
{
    auto const dump = EmulatedDevice::patch_dump (Mode::reruzov, 0, EmulatedDevice::patch_image ("Cut", 12));
    auto const cut = bytes_file ("cut.syx", Bytes (dump.begin(), dump.begin() + 20));
    auto const whole = bytes_file ("whole.syx", dump);
    auto const scratch_before = image_of (scratch());

    FileBrowserComponent unbound (folder);
    EXPECT_FALSE (unbound.audition (whole));

    auto& b = bound_browser();
    EXPECT_FALSE (b.audition (cut));
    exchange();
    EXPECT_TRUE (sysex_got().empty());
    EXPECT_EQ (image_of (scratch()), scratch_before);
    EXPECT_FALSE (b.has_auditioned());
}

//==============================================================================
// Transfer

// ">>" is refused (and asks nothing) until the browser has auditioned a patch, and for a slot
// outside the bank; then the question names the slot with its prefix and the patch plainly.
// Ok copies, renders and writes the slot's file; Cancel changes nothing.
TEST_F (FileBrowserOnDevice, TransferAsksThenCopiesRendersAndSavesTheSlot)
{
    auto& b = bound_browser();
    auto const file = xml_file ("pad.xml", "Xml Pad", 42);

    EXPECT_FALSE (b.do_transfer (3));
    EXPECT_TRUE (m_dialogs->records().empty());

    ASSERT_TRUE (b.audition (file));
    exchange();

    for (int outside : { -1, m_bank->size() })
    {
        SCOPED_TRACE (outside);
        EXPECT_FALSE (b.do_transfer (outside));
        EXPECT_TRUE (m_dialogs->records().empty());
    }

    auto const question = "Do you want to replace the contents of: " + slot (3).get_name (Name::with_slot) + " with Xml Pad";
    ASSERT_TRUE (slot_file (3).existsAsFile());
    auto const before = bank_state();
    auto const file_before = slot_file (3).loadFileAsString();

    // Cancel: nothing changes.
    m_dialogs->script (false);
    EXPECT_TRUE (b.do_transfer (3));
    ASSERT_EQ (m_dialogs->records().size(), 1u);
    EXPECT_EQ (m_dialogs->last().kind, kel_platform::Dialogs::Kind::question);
    EXPECT_EQ (m_dialogs->last().title, "Transfer");
    EXPECT_EQ (m_dialogs->last().text, question);
    EXPECT_EQ (m_dialogs->last().buttons, (juce::StringArray { "Ok", "Cancel" }));
    exchange();
    EXPECT_EQ (bank_state(), before);
    EXPECT_EQ (slot_file (3).loadFileAsString(), file_before);
    EXPECT_EQ (listener.transfers, 0);

    // Ok: the slot takes the patch, its image and its file follow; no other slot changes.
    m_device->clear_received();
    m_dialogs->script (true);
    EXPECT_TRUE (b.do_transfer (3));
    exchange();
    EXPECT_EQ (slot (3).get_name (Name::plain), "Xml Pad");
    EXPECT_EQ (cutoff_of (slot (3)), 42);
    EXPECT_EQ (image_of (slot (3)), image_of (scratch()));
    EXPECT_TRUE (slot_file (3).loadFileAsString().contains ("Xml Pad"));
    EXPECT_EQ (listener.transfers, 1);
    EXPECT_TRUE (sysex_got().empty()) << "a transfer stores, it plays nothing";

    auto after = bank_state();
    after[3] = before[3];
    EXPECT_EQ (after, before);
}

// The question's answer finds the browser gone, or the bank changed under it: nothing breaks and
// the slot is read again when the answer comes.
TEST_F (FileBrowserOnDevice, TransferAnswerHoldsTheBrowserWeakly)
{
    m_dialogs->hold_open = true;
    auto& b = bound_browser();
    ASSERT_TRUE (b.audition (xml_file ("pad.xml", "Xml Pad", 42)));
    auto const before = bank_state();

    m_dialogs->script (true);
    EXPECT_TRUE (b.do_transfer (5));
    browser.reset();
    EXPECT_TRUE (m_dialogs->answer_open());
    exchange();
    EXPECT_EQ (bank_state(), before);
    EXPECT_EQ (listener.transfers, 0);

    // The scratch patch changed while the question was open: the answer copies what it holds then.
    auto& again = bound_browser();
    ASSERT_TRUE (again.audition (xml_file ("pad.xml", "Xml Pad", 42)));
    m_dialogs->script (true);
    EXPECT_TRUE (again.do_transfer (5));
    ASSERT_TRUE (again.audition (xml_file ("lead.xml", "Xml Lead", 17)));
    EXPECT_TRUE (m_dialogs->answer_open());
    exchange();
    EXPECT_EQ (slot (5).get_name (Name::plain), "Xml Lead");
    EXPECT_EQ (cutoff_of (slot (5)), 17);
}

// For review: the transfer question as the platform's own alert shows it. Its Cancel keeps the slot.
TEST_F (FileBrowserOnDevice, TransferQuestionInTheRealAlertRendersForReview)
{
    auto& platform = *m_hub->get_platform();
    std::unique_ptr<kel_platform::Dialogs> real = std::make_unique<kel_platform::JuceDialogs> (*m_info);
    std::swap (platform.dialogs, real);

    auto& b = bound_browser();
    ASSERT_TRUE (b.audition (xml_file ("pad.xml", "Xml Pad", 42)));
    auto const before = bank_state();
    EXPECT_TRUE (b.do_transfer (3));

    auto* alert = kf_test::wait_for_alert();
    ASSERT_NE (alert, nullptr);
    EXPECT_EQ (alert->getName(), "Transfer");
    EXPECT_TRUE (alert->getDescription().contains ("Do you want to replace the contents of: "
                                                   + slot (3).get_name (Name::with_slot) + " with Xml Pad"));
    kf_test::pump_pending();
    kf_test::save_png (alert->createComponentSnapshot (alert->getLocalBounds()), "browser_transfer_question.png");

    auto* cancel = kf_test::alert_button (*alert, "Cancel");
    ASSERT_NE (cancel, nullptr);
    cancel->triggerClick();
    EXPECT_TRUE (kf_test::pump_until ([&] { return platform.dialogs->num_open() == 0; }));
    exchange();
    EXPECT_EQ (bank_state(), before);
    EXPECT_EQ (listener.transfers, 0);

    std::swap (platform.dialogs, real);
}

//==============================================================================
// The audition panel shares the browser

// The window's audition panel plays files through the same browser and its ">>" puts the
// auditioned patch into its selected slot, never without a selection.
TEST_F (FileBrowserOnDevice, AuditionPanelPlaysThroughTheBrowserAndStoresIntoItsSelectedSlot)
{
    auto* window = dynamic_cast<kel_gui::MainGUI_Base*> (m_processor->get_app()->get_main_gui_interface());
    ASSERT_NE (window, nullptr);
    auto* panel = window->get_audition();
    ASSERT_NE (panel, nullptr);
    auto const xml = xml_file ("pad.xml", "Xml Pad", 42);

    // On screen, as the panel opens over a shown window.
    window->addToDesktop (0);
    window->setVisible (true);
    panel->open (m_bank, nullptr, 2, 0, {});
    ASSERT_NE (panel->file_browser, nullptr);
    EXPECT_FALSE (panel->do_transfer()) << "nothing auditioned";
    EXPECT_NE (slot (2).get_name (Name::plain), "Xml Pad");

    m_device->clear_received();
    ASSERT_TRUE (panel->file_browser->audition (xml));
    exchange();
    EXPECT_EQ (sysex_got(), std::vector<Bytes> { EmulatedDevice::patch_dump (Mode::reruzov, 0, image_of (scratch())) });
    EXPECT_EQ (value (cutoff_key), 42);

    panel->show_selected_preset (-1);
    EXPECT_FALSE (panel->do_transfer()) << "no slot selected";

    panel->show_selected_preset (2);
    EXPECT_TRUE (panel->do_transfer());
    EXPECT_EQ (slot (2).get_name (Name::plain), "Xml Pad");
    EXPECT_EQ (cutoff_of (slot (2)), 42);
    EXPECT_TRUE (slot_file (2).loadFileAsString().contains ("Xml Pad"));
    EXPECT_TRUE (m_dialogs->records().empty()) << "the panel's own >> does not ask";
    panel->close();
    window->removeFromDesktop();
}

} // namespace
