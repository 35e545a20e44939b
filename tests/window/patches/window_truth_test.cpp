// What the Reruzov window says about the patch (each section's "*", Store's red face, the bar's
// "N: Name") after each kind of action, on the emulated device, checked against the test's own
// record of what the slot holds and what the part holds: a section is marked exactly when one of
// its values differs from the record, Store is red exactly when a value or something the test
// knows the patch keeps (a V-Macro's name, the pads' mapping) differs, and the bar names the slot
// the test knows it names. Each action is checked, then its reverse or Store, and checked again.

#include "kel_gui/labelled/LabelSlider.h"
#include "kel_gui/perform/MorphControls.h"
#include "kel_gui/perform/RandControls.h"
#include "kel_gui/perform/XYPanel.h"
#include "kel_gui/presets/Favourites.h"
#include "kel_gui/presets/Presets_UI.h"
#include "kel_midi/patches/FileIO.h"
#include "kel_midi/patches/Preset.h"
#include "kel_gui/vmod/VMacro.h"
#include "kel_gui/vmod/VMacros.h"
#include "support/views/ReruzovPages.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

namespace
{

using kel_gui::MainGUI_Base;

// What the test knows the slot the bar names holds.
struct Slot_Record
{
    int index = 0;
    juce::String name;
    std::map<juce::String, int> values;   // by the first part's key
};

class WindowTruthTest : public kf_test::ReruzovPagesTest
{
protected:
    static constexpr char const* cutoff_key = "/s1/filter/cutoff";

    void SetUp() override
    {
        start_pages_quiet();
        rng = script_random_and_number_slots (cutoff_key);
        m_hub->midi_sets_dirty = false;
        // The part stored into the bar's slot: from here the test's record is what it stored.
        stored_index = bar().m_current;
        click (bar().m_store);
        record = stored_now();
        m_dialogs->clear();

        // What two other slots hold, as the numbering left them.
        for (int s : { 3, 5 })
        {
            auto& r = others[s];
            r.index = s;
            r.name = "Slot " + juce::String (s);
            auto const& values = slot (s).get_values();

            for (auto* p : kept_values())
            {
                auto const it = values.find (p->key);
                r.values[p->key] = it != values.end() ? it->second : kel_midi::Preset::patch_default (*p);
            }
        }

    }

    void TearDown() override { m_hub->midi_sets_dirty = false; }

    kel_gui::Presets_UI& bar() const { return *gui()->get_patch_bar(); }
    Section& filter() const { return *section_titled (*page (0), "Filter"); }

    void click (juce::Button& b)
    {
        b.triggerClick();
        kf_test::pump_pending();
        exchange();
    }

    void open_panel (MainGUI_Base::Item item)
    {
        auto& button = gui()->get_item (item);

        if (! shown (button))
            return open_from_full (item);

        button.triggerClick();
        kf_test::pump_pending();
    }

    // The values a patch keeps for the first part that count as changes.
    std::vector<kel_midi::Parameter*> kept_values() const
    {
        std::vector<kel_midi::Parameter*> kept;

        for (auto* p : m_params->get_params())
            if (p != nullptr && p->sysex_part == 1 && p->sysex_index == 0 && ! m_params->is_shared_by_parts (*p) && ! p->no_dirty
                && p->sysex_type != kel_midi::SysexType::name && p->sysex_type != kel_midi::SysexType::text)
                kept.push_back (p);

        return kept;
    }

    // What the part holds now, as the record of the slot Store just wrote into the bar's slot.
    Slot_Record stored_now() const
    {
        Slot_Record r;
        r.index = stored_index;
        r.name = param ("/s1/preset/name").text_val;

        for (auto* p : kept_values())
            r.values[p->key] = (int) p->value_or_default();

        return r;
    }

    // The part's values that differ from the record.
    std::set<kel_midi::Parameter*> differing() const
    {
        std::set<kel_midi::Parameter*> found;

        for (auto* p : kept_values())
            if (auto const it = record.values.find (p->key);
                unmarked.count (p) == 0 && (it == record.values.end() || it->second != (int) p->value_or_default()))
                found.insert (p);

        return found;
    }

    bool store_red() const
    {
        return bar().m_store.findColour (juce::TextButton::buttonColourId) == juce::Colour (kel_gui::Presets_UI::modified_colour);
    }

    // The window's word against the record: the sections of the first part's page, Store and the bar.
    void check_truth (juce::String const& when)
    {
        SCOPED_TRACE (when);
        kf_test::pump_pending();
        exchange();
        tick();
        auto const differ = differing();
        juce::StringArray keys;

        for (auto* p : differ)
            keys.add (p->key);

        auto const name = param ("/s1/preset/name").text_val;
        auto const name_differs = name != record.name;
        EXPECT_EQ (store_red(), ! differ.empty() || name_differs || extra_differs)
            << "values differing: " << keys.joinIntoString (", ", 0, 6) << (name_differs ? " (and the name)" : "")
            << (extra_differs ? " (and what the patch keeps besides)" : "");

        for (auto* child : page (0)->getChildren())
        {
            auto* s = dynamic_cast<Section*> (child);

            if (s == nullptr || ! s->isVisible())
                continue;

            auto const& params = s->get_params();
            auto const expected = std::any_of (params.begin(), params.end(), [&] (auto* p) { return differ.count (p) > 0; });
            EXPECT_EQ (s->title.getText().startsWith ("*"), expected) << "\"" << s->title.getText() << "\"";
        }

        // The bar names the patch in the editor, under the number of the slot it is compared with.
        auto const shown = bar().m_patch_combo.getText();
        EXPECT_TRUE (shown == name || shown == juce::String (record.index + 1) + ": " + name) << shown << " for " << name;
        EXPECT_EQ (bar().m_patch_num.getText(), juce::String (record.index + 1));
    }

    // The part's cutoff at to, and back as the slot holds it (the section's Reset), once the
    // file the save writes holds it.
    void save_with_cutoff (int to, std::function<void()> const& save)
    {
        turn_cutoff (to);
        save();
        kf_test::pump_pending();
        filter().process_menu (Section::id_reset);
        kf_test::pump_pending();
    }

    juce::File home_file (juce::String const& name) const
    {
        return juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile (name);
    }

    // Store, then the record is what the part held; the bank's slot holds it too.
    void store_and_check (juce::String const& when)
    {
        stored_index = record.index;
        click (bar().m_store);
        extra_differs = false;
        record = stored_now();
        auto const& values = slot (record.index).get_values();

        for (auto const& [key, value] : record.values)
            if (auto const it = values.find (key); it != values.end())
                EXPECT_EQ (it->second, value) << key << " as stored";

        check_truth (when + ", then Store");
    }

    // Another dial turned away and back: the values end as they were, and the window rechecks.
    void turn_and_back (juce::String const& key)
    {
        auto* dial = dynamic_cast<kel_gui::LabelSlider*> (param (key).control);
        ASSERT_NE (dial, nullptr);
        auto const was = dial->slider.getValue();
        dial->slider.setValue (was == dial->slider.getMaximum() ? dial->slider.getMinimum() : dial->slider.getMaximum(),
                               juce::sendNotificationSync);
        kf_test::pump_pending();
        dial->slider.setValue (was, juce::sendNotificationSync);
        kf_test::pump_pending();
    }

    void turn_cutoff (int to)
    {
        auto* dial = dynamic_cast<kel_gui::LabelSlider*> (param (cutoff_key).control);
        ASSERT_NE (dial, nullptr);
        dial->slider.setValue (to, juce::sendNotificationSync);
        kf_test::pump_pending();
    }

    kf_test::ScriptedRandom* rng = nullptr;
    Slot_Record record;
    std::map<int, Slot_Record> others;
    int stored_index = 0;
    bool extra_differs = false;   // the test changed something the patch keeps beside its values
    std::set<kel_midi::Parameter const*> unmarked;   // moved by the device with "MIDI Dirty" off
};

// One kind of action: the action and, where it has one, its reverse (else Store follows).
struct Row
{
    char const* what;
    std::function<void()> act;
    bool keeps_besides_values = false;   // the action changes a name or a mapping the patch keeps
    std::function<void()> reverse = {};
};

TEST_F (WindowTruthTest, AfterEveryKindOfActionTheWindowSaysWhatThePartHoldsAgainstTheSlot)
{
    auto& w = *gui();
    auto& cutoff = param (cutoff_key);
    auto& vmacro = *w.get_vmacros()->vmacros[2];

    Row const rows[] = {
        { "a dial turned", [&] { turn_cutoff (cutoff.val == 3 ? 90 : 3); } },
        // Back to no name of its own: the slot keeps none, and the destination's name shows.
        { "a V-Macro's name typed", [&] { vmacro.name_label.setText ("Wobble", juce::sendNotificationSync); },
          true, [&] { vmacro.name_label.setText ({}, juce::sendNotificationSync); } },
        { "an XY pad's axis mapped", [&] {
              open_panel (MainGUI_Base::item_xy_perf);
              w.uic_map_xy (&cutoff, false, 0, false, true);
          },
          true, [&] { w.uic_map_xy (nullptr, false, 0, false, true); } },
        { "a section's Copy, an edit, then its Paste", [&] {
              filter().process_menu (Section::id_copy);
              turn_cutoff (cutoff.val == 3 ? 90 : 3);
              filter().process_menu (Section::id_paste);
          } },
        { "a section's Copy, an edit stored, then its Paste", [&] {
              filter().process_menu (Section::id_copy);
              turn_cutoff (cutoff.val == 3 ? 90 : 3);
              store_and_check ("the edit");
              filter().process_menu (Section::id_paste);
          } },
        { "an edit, then the section's Reset", [&] {
              turn_cutoff (cutoff.val == 3 ? 90 : 3);
              filter().process_menu (Section::id_reset);
          } },
        { "the section's Init", [&] { filter().process_menu (Section::id_init); } },
        { "the section's Rand All", [&] {
              rng->fallback = 77;
              filter().process_menu (Section::id_rand_all);
          } },
        { "the section's A/B on and an edit on B", [&] {
              click (filter().ab_btn);
              turn_cutoff (cutoff.val == 3 ? 90 : 3);
          },
          false, [&] { click (filter().ab_btn); } },
        { "the morph slider", [&] {
              open_panel (MainGUI_Base::item_rand_morph);
              auto& morph = w.get_morph_controls();
              morph.m_preset1_combo.select_grid_index (2, juce::sendNotificationSync);
              morph.m_preset2_combo.select_grid_index (7, juce::sendNotificationSync);
              morph.m_noise_slider.setValue (0, juce::dontSendNotification);
              morph.m_morph_slider.setValue (100, juce::sendNotificationSync);
          } },
        { "Rand, then its Undo", [&] {
              open_panel (MainGUI_Base::item_rand_morph);
              rng->fallback = 500;
              click (w.get_rand_controls().m_rand_button);
          },
          false, [&] { click (w.get_rand_controls().m_undo_button); } },
        { "a CC from the device, MIDI Dirty on", [&] {
              m_hub->midi_sets_dirty = true;
              m_device->send_unsolicited ({ 0xb0, 74, (juce::uint8) (cutoff.val == 33 ? 34 : 33) });
              exchange();
          } },
        // With "MIDI Dirty" off the device's own values are no edits: the window leaves them
        // unmarked, as the setting asks, and Store writes them.
        { "a CC from the device, MIDI Dirty off", [&] {
              m_device->send_unsolicited ({ 0xb0, 74, (juce::uint8) (cutoff.val == 33 ? 34 : 33) });
              exchange();
              unmarked.insert (&cutoff);
          } },
        { "a program change from the device", [&] {
              m_processor->get_app()->get_app_state().set_setting ("track_pc", 1);
              m_device->send_unsolicited ({ 0xc0, 5 });
              exchange();
              record = others[5];
          } },
        { "an edit, then Store To slot 4", [&] {
              turn_cutoff (cutoff.val == 3 ? 90 : 3);

              if (! shown (bar().m_store_to) && shown (bar().m_expand) && ! bar().is_expanded())
                  click (bar().m_expand);

              click (bar().m_store_to);
              pick (3);
              record = stored_now();
              record.index = 3;
          } },
        { "an edit on Synth 1, the switch to Synth 2, an edit there and the switch back", [&] {
              turn_cutoff (cutoff.val == 3 ? 90 : 3);
              m_dialogs->script (0);
              click (w.synth2_button);
              show_pending_values();

              if (auto* dial = dynamic_cast<kel_gui::LabelSlider*> (param ("/s2/filter/cutoff").control))
                  dial->slider.setValue (dial->slider.getValue() == 10 ? 20 : 10, juce::sendNotificationSync);

              kf_test::pump_pending();
              m_dialogs->script (0);
              click (w.synth1_button);
              show_pending_values();
          } },
        { "a favourite recalled", [&] {
              open_panel (MainGUI_Base::item_faves);
              auto& fav = *w.get_favourites().global_slots[1];
              save_with_cutoff (cutoff.val == 66 ? 67 : 66, [&] { fav.buttonClicked (&fav.store_button); });
              fav.buttonClicked (&fav.name_button);
              kf_test::pump_pending();
              exchange();
          } },
        // A file is not the slot: after the save, the next edit (a turn and back) rechecks.
        { "an edit, then Save Patch into a file", [&] {
              turn_cutoff (cutoff.val == 3 ? 90 : 3);
              m_dialogs->script (home_file ("truth_saved.xml"));
              bar().save_patch_pressed (false);
              turn_and_back ("/s1/filter/res");
          } },
        { "an edit, then Save Sysex Patch into a file", [&] {
              turn_cutoff (cutoff.val == 3 ? 90 : 3);
              m_dialogs->script (home_file ("truth_saved.syx"));
              bar().save_sysex_patch_pressed();
              turn_and_back ("/s1/filter/res");
          } },
        { "Load Patch", [&] {
              auto const file = home_file ("truth_patch.xml");
              save_with_cutoff (cutoff.val == 61 ? 62 : 61, [&] {
                  m_dialogs->script (file);
                  bar().save_patch_pressed (false);
              });
              m_dialogs->script (file);
              bar().load_patch_pressed (false);
              kf_test::pump_pending();
              exchange();
          } },
        { "Load Sysex Patch", [&] {
              auto const file = home_file ("truth_patch.syx");
              auto const dump = kf_test::EmulatedDevice::patch_dump (kf_test::EmulatedDevice::Mode::reruzov, 0,
                                                                     kf_test::EmulatedDevice::patch_image ("From File", 55));
              ASSERT_TRUE (kel_midi::FileIO::save_single_sysex (file, dump.data(), dump.size()));
              m_dialogs->script (file);
              bar().load_sysex_patch_pressed();
              kf_test::pump_pending();
              exchange();
          } },
        { "a V-Macro destination taken from the dial's menu", [&] { w.uic_map_macro (&cutoff, 0, false); },
          false, [&] { w.uic_map_macro (&cutoff, 0, true); } },
        { "the bar's Init", [&] {
              m_dialogs->script (true);
              click (bar().m_init);
              record.name = param ("/s1/preset/name").text_val;

              for (auto* p : kept_values())
                  record.values[p->key] = kel_midi::Preset::patch_default (*p);
          } },
        { "Fetch of the device's own patch", [&] {
              m_device->set_current_patch (0, kf_test::EmulatedDevice::patch_image ("Device Own", 99));
              m_dialogs->script (0);
              click (bar().m_fetch);
              show_pending_values();
          } },
    };

    for (auto const& r : rows)
    {
        SCOPED_TRACE (r.what);
        r.act();
        extra_differs = r.keeps_besides_values;
        check_truth ("after the action");

        if (r.reverse)
        {
            r.reverse();
            extra_differs = false;
            check_truth ("after its reverse");
        }

        store_and_check ("after the action");
        unmarked.clear();
        m_hub->midi_sets_dirty = false;
        m_dialogs->clear_script();
    }
}

} // namespace
