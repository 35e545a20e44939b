// Entry points of the Reruzov window's readers: its sessions file, the settings values and the
// part of a whole state it restores, and a patch file of the storage dropped on the organiser.

#include "fuzz/FuzzApp.h"
#include "fuzz/targets.h"

#include "kel_app/XmlText.h"
#include "kel_audio_app/AudioApp_Base.h"
#include "kel_audio_app/BrowserDB.h"
#include "kel_gui/presets/PresetBrowser.h"
#include "kel_kfmod_reruzov/gui/MainGUI.h"
#include "kel_midi/patches/FileIO.h"
#include "kel_midi/patches/Preset.h"
#include "support/device/EmulatedDevice.h"
#include "support/platform/MessagePump.h"

#include <cstdlib>
#include <optional>
#include <vector>

namespace kf_fuzz
{

namespace
{
    using Lookup = kel_app::Presets_Interface::Lookup;

    // The window of the Reruzov application, built with it.
    kel_kf::Reruzov::MainGUI* window()
    {
        return dynamic_cast<kel_kf::Reruzov::MainGUI*> (app (App::Mode::reruzov).processor->get_app()->get_main_gui_interface());
    }

    // The sessions as the sessions file holds them.
    juce::String sessions_text (kel_kf::Reruzov::MainGUI& w)
    {
        juce::XmlElement document ("Sessions");
        w.get_session_bank().store (document, 0, w.get_session_bank().size());
        return document.toString();
    }

    // A properties file the window reads and writes in memory; it is never saved.
    std::unique_ptr<juce::PropertiesFile> unsaved_properties()
    {
        juce::PropertiesFile::Options options;
        options.doNotSave = true;
        options.millisecondsBeforeSaving = -1;
        return std::make_unique<juce::PropertiesFile> (scratch_folder ("window").getChildFile ("unsaved.settings"), options);
    }

    kel_midi::Preset* slot (kel_midi::Presets& bank, int index)
    {
        return dynamic_cast<kel_midi::Preset*> (bank.get (index, Lookup::load_now));
    }

    bool same (kel_midi::Preset::PresetData const& a, kel_midi::Preset::PresetData const& b)
    {
        return a.name == b.name && a.values == b.values && a.texts == b.texts && a.xy_slots == b.xy_slots;
    }

    // The browser showing Storage over a search folder of two patch files (an XML file and a
    // sysex dump, as the program writes them), its organiser open over the bank.
    struct Storage_Drops
    {
        juce::File folder;
        bool ready = false;
    };

    Storage_Drops set_up_storage_drops()
    {
        Storage_Drops drops;
        auto& a = app (App::Mode::reruzov);
        auto* w = window();
        auto* db = dynamic_cast<kel_audio_app::BrowserDB*> (a.processor->get_app()->get_browser_db (false));
        auto* patch = slot (*a.bank, 0);

        if (w == nullptr || db == nullptr || patch == nullptr)
            return drops;

        drops.folder = scratch_folder ("storage_drops");
        drops.folder.getChildFile ("drop.xml").replaceWithText (kel_midi::FileIO::make_single (*patch)->toString());
        auto const dump = kf_test::EmulatedDevice::patch_dump (kf_test::EmulatedDevice::Mode::reruzov, 0,
                                                              kf_test::EmulatedDevice::patch_image ("Dropped", 1));
        drops.folder.getChildFile ("drop.syx").replaceWithData (dump.data(), dump.size());

        db->add_path (drops.folder.getFullPathName());
        db->scan();
        kf_test::pump_until ([db] { return ! db->is_scanning(); }, 10000);

        if (auto* full = w->get_expand_button())
            full->triggerClick();

        pump();
        w->get_item (kel_gui::MainGUI_Base::item_browse).triggerClick();
        pump();

        auto& browser = w->get_browser();
        browser.update_packs();
        browser.source_button.triggerClick();
        pump();
        browser.organise_button.triggerClick();
        pump();

        drops.ready = browser.storage && browser.organiser_grid.isVisible() && browser.results_list.get_items().size() > 0;
        return drops;
    }
}

int sessions_file (uint8_t const* data, size_t size)
{
    auto* w = window();
    auto const file = w != nullptr ? w->get_sessions_file() : juce::File();

    if (file == juce::File())
        return 0;

    auto const before = sessions_text (*w);
    file.getParentDirectory().createDirectory();
    file.replaceWithData (data, size);

    if (w->load_sessions().failed())
    {
        // A file that does not read is left as it is, and the sessions keep what they held.
        juce::MemoryBlock kept;
        file.loadFileAsData (kept);

        if (kept != juce::MemoryBlock (data, size) || sessions_text (*w) != before)
            std::abort();
    }
    else if (w->save_sessions().wasOk())
    {
        // What was read is written whole, and reads back as it was written.
        auto const written = file.loadFileAsString();

        if (w->load_sessions().failed() || w->save_sessions().failed() || file.loadFileAsString() != written)
            std::abort();
    }

    pump();
    return 0;
}

int window_settings (uint8_t const* data, size_t size)
{
    auto* w = window();

    if (w == nullptr)
        return 0;

    // The text as each value the window restores from the settings file; a value may be long
    // (the kept inputs hold one of tens of thousands of entries).
    if (auto const text = settings_text (data, size, (size_t) 1 << 20))
    {
        auto const props = unsaved_properties();
        props->setValue ("xy_global", *text);
        props->setValue ("perform_controls", *text);
        w->restore_props (*props);

        // What the window took it stores; restored from that, it stores the same again.
        auto const once = unsaved_properties();
        auto const twice = unsaved_properties();
        w->store_props (*once);
        w->restore_props (*once);
        w->store_props (*twice);

        if (! (once->getAllProperties() == twice->getAllProperties()))
            std::abort();
    }

    // The bytes as the window's part of a whole state: zoom, synth colours and sessions.
    std::unique_ptr<juce::XmlElement> state;

    if (kel_app::parse_xml (data, size, state).wasOk())
    {
        w->restore (*state);
        juce::XmlElement stored ("Knobforge-Reruzov");
        w->store (stored);
        stored.toString();
    }

    pump();
    return 0;
}

int organiser_drop (uint8_t const* data, size_t size)
{
    static auto const drops = set_up_storage_drops();

    if (! drops.ready || size < 2)
        return 0;

    // The first byte picks the dragged file (even: the XML file, odd: the sysex file), the
    // second the organiser cell it lands on; the rest is what the file holds by then.
    auto& a = app (App::Mode::reruzov);
    auto& w = *window();
    auto& browser = w.get_browser();
    auto& results = browser.results_list;
    auto& grid = browser.organiser_grid;
    auto const file = drops.folder.getChildFile (data[0] % 2 == 0 ? "drop.xml" : "drop.syx");
    file.replaceWithData (data + 2, size - 2);

    auto const* db = a.processor->get_app()->get_browser_db (false);
    auto result = -1;

    for (int r = results.get_first_index(); r < results.get_items().size() && r < results.get_first_index() + results.get_num_cells(); ++r)
        if (auto const* entry = db->get_entry (browser.pack_combo.get_selected_grid_index(), browser.result_id (r)))
            if (juce::File (entry->path) == file)
                result = r;

    auto const cell = data[1] % juce::jmax (1, grid.get_num_cells());
    auto* grabbed = result >= 0 ? results.get_cell (result - results.get_first_index()) : nullptr;
    auto* target = grid.get_cell (cell);

    if (grabbed == nullptr || target == nullptr)
        return 0;

    std::vector<kel_midi::Preset::PresetData> before;

    for (int s = 0; s < a.bank->size(); ++s)
        before.push_back (slot (*a.bank, s) != nullptr ? slot (*a.bank, s)->get_data() : kel_midi::Preset::PresetData {});

    std::vector<bool> picked ((size_t) results.get_items().size(), false);
    picked[(size_t) result] = true;
    results.set_selected (picked);
    auto const at = w.getLocalArea (target, target->getLocalBounds()).getCentre();
    juce::DragAndDropTarget::SourceDetails const details (juce::var ("PresetBrowser"), grabbed, at);
    auto const target_slot = browser.organiser_slot (grid.get_first_index() + cell);

    if (w.isInterestedInDragSource (details))
        w.itemDropped (details);

    // A drop changes its target slot at most.
    for (int s = 0; s < a.bank->size(); ++s)
        if (s != target_slot && slot (*a.bank, s) != nullptr && ! same (slot (*a.bank, s)->get_data(), before[(size_t) s]))
            std::abort();

    pump();
    return 0;
}

} // namespace kf_fuzz
