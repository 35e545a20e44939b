// What a part shows is the patch its bar names, on the emulated device: both synth parts at a
// first start and at a later one, the device answering or silent, before and after a part switch,
// and what Store then writes; and an audition left with or without ">>", however the panel ends:
// the values, the marks, Store, the device's edit buffer and what Store then writes.

#include "kel_gui/presets/Audition.h"
#include "kel_gui/presets/Presets_UI.h"
#include "kel_midi/Presets.h"
#include "kel_midi/patches/FileIO.h"
#include "kel_midi/patches/Preset.h"
#include "support/platform/RealDialogs.h"
#include "support/views/ReruzovPages.h"

#include <gtest/gtest.h>

#include <map>

namespace
{

using kel_gui::MainGUI_Base;
using Name = kel_app::Preset_Interface::Name;
using Rename = kel_app::Preset_Interface::Rename;

class WindowStoredPartsTest : public kf_test::ReruzovPagesTest
{
protected:
    kel_gui::Presets_UI& bar() const { return *gui()->get_patch_bar(); }

    static Bytes image_of (kel_midi::Preset& patch)
    {
        patch.to_sysex();
        auto const* image = patch.sysex_buf.get_image();
        return Bytes (image, image + kf_test::EmulatedDevice::patch_size);
    }

    // The parameters a patch keeps for a part: its numeric values that count as changes (the
    // part's own, not the virtual macros that go with either part).
    std::vector<kel_midi::Parameter*> kept_values (int part) const
    {
        std::vector<kel_midi::Parameter*> kept;

        for (auto* p : m_params->get_params())
            if (p != nullptr && p->sysex_part == 1 && p->sysex_index == part && ! m_params->is_shared_by_parts (*p) && ! p->no_dirty
                && p->sysex_type != kel_midi::SysexType::name && p->sysex_type != kel_midi::SysexType::text)
                kept.push_back (p);

        return kept;
    }

    // The key a slot keeps a value of either part under.
    static juce::String slot_key (kel_midi::Parameter const& p)
    {
        return p.key.startsWith ("/s2") ? "/s1" + p.key.substring (3) : p.key;
    }

    // The test's own record of an initialised slot: every value its parameter's initial one.
    static std::map<juce::String, int> init_record (std::vector<kel_midi::Parameter*> const& kept)
    {
        std::map<juce::String, int> r;

        for (auto* p : kept)
            r[slot_key (*p)] = kel_midi::Preset::patch_default (*p);

        return r;
    }

    // How the part's values (and the dials that show them) differ from the record; empty when
    // they agree.
    juce::String differs (int part, std::map<juce::String, int> const& record) const
    {
        juce::StringArray found;

        for (auto* p : kept_values (part))
        {
            auto const want = record.at (slot_key (*p));

            if ((int) p->value_or_default() != want)
                found.add (p->key + " is " + juce::String ((int) p->value_or_default()) + ", not " + juce::String (want));
            else if (auto* dial = dynamic_cast<kel_gui::LabelSlider*> (p->control); dial != nullptr && (int) dial->slider.getValue() != want)
                found.add (p->key + "'s dial shows " + juce::String (dial->slider.getValue()) + ", not " + juce::String (want));
        }

        return found.joinIntoString ("; ", 0, 5);
    }

    // What slot 1 keeps, as its values by key.
    std::map<juce::String, int> slot_values (int index) const
    {
        std::map<juce::String, int> r;

        for (auto* p : kept_values (0))
        {
            auto const& values = slot (index).get_values();
            auto const it = values.find (p->key);
            r[p->key] = it != values.end() ? it->second : kel_midi::Preset::patch_default (*p);
        }

        return r;
    }

    // The first keys at which two sets of values differ; empty when they agree.
    static juce::String first_differences (std::map<juce::String, int> const& a, std::map<juce::String, int> const& b)
    {
        juce::StringArray found;

        for (auto const& [key, value] : a)
            if (auto const it = b.find (key); it == b.end() || it->second != value)
                found.add (key + ": " + juce::String (value) + " against "
                           + (it == b.end() ? juce::String ("none") : juce::String (it->second)));

        return found.joinIntoString ("; ", 0, 5);
    }

    bool store_red() const
    {
        return bar().m_store.findColour (juce::TextButton::buttonColourId) == juce::Colour (kel_gui::Presets_UI::modified_colour);
    }

    bool section_marked (int part, juce::String const& title) const
    {
        auto* s = section_titled (*page (part), title);
        return s != nullptr && s->title.getText().startsWith ("*");
    }

    void click (juce::Button& b)
    {
        b.triggerClick();
        kf_test::pump_pending();
        exchange();
    }

    // The files of earlier starts go: the next start is a first start.
    static void empty_home()
    {
        auto const home = juce::File::getSpecialLocation (juce::File::userHomeDirectory);
        ASSERT_TRUE (home.getChildFile ("Documents").deleteRecursively());
        ASSERT_TRUE (home.getChildFile (".config").deleteRecursively());
    }

    // The window on the device; a silent device answers nothing, so the start does not wait for
    // the device's patches. answering_with: what the device's parts hold (empty: the bank's
    // first slot, as the window makes it).
    void start_on (bool silent, std::array<Bytes, 2> answering_with = {})
    {
        start (Mode::reruzov, [&] (kf_test::EmulatedDevice& device)
        {
            device.silent = silent;
            auto const first_slot = image_of (slot (0));

            for (int part : { 0, 1 })
                device.set_current_patch (part, answering_with[(size_t) part].empty() ? first_slot
                                                                                       : answering_with[(size_t) part]);
        });

        ASSERT_TRUE (pump_passing_time ([this] { return gui() != nullptr && gui()->has_started(); }, 100));

        if (! silent)
            ASSERT_TRUE (kf_test::pump_until ([this] { return m_layer->is_startup_done(); }));

        ASSERT_TRUE (pump_passing_time ([this] { return ! any_value_shielded() && requests_settled(); }, 500));
        exchange();
        show_pending_values();
    }
};

// Both parts show the slot the bar names, "1: Init P1", at a first start (an empty home folder)
// and at the start after it, with the device silent or answering with that patch; a device that
// holds a patch of its own in synth 2 shows it there, as a change of the slot. After the part
// switch Synth 2 still shows it, and Store from Synth 2 writes what Synth 2 shows into slot 1,
// which Synth 1 then shows too.
TEST_F (WindowStoredPartsTest, EveryPartShowsTheSlotItsBarNamesAtEveryStart)
{
    auto const own = kf_test::EmulatedDevice::patch_image ("Device Own", 99);

    struct Case
    {
        char const* what;
        bool later_start, silent;
        bool device_own_in_synth_2;
    };

    Case const cases[] = {
        { "first start, device silent", false, true, false },
        { "first start, device answering", false, false, false },
        { "later start, device silent", true, true, false },
        { "later start, device answering", true, false, false },
        { "first start, the device's own patch in synth 2", false, false, true },
    };

    for (auto const& c : cases)
    {
        SCOPED_TRACE (c.what);
        stop();
        empty_home();

        std::array<Bytes, 2> device_holds {};

        if (c.device_own_in_synth_2)
            device_holds[1] = own;

        if (c.later_start)
        {
            start_on (c.silent);
            ASSERT_FALSE (HasFatalFailure());
            stop();
        }

        start_on (c.silent, device_holds);
        ASSERT_FALSE (HasFatalFailure());
        auto const record = init_record (kept_values (0));
        ASSERT_GT (std::count_if (record.begin(), record.end(), [] (auto const& kv) { return kv.second != 0; }), 5)
            << "an initialised patch is not all zeros";
        EXPECT_EQ (bar().m_patch_combo.getText(), "1: Init P1");

        // Synth 1, then Synth 2 before and after its page shows.
        EXPECT_EQ (differs (0, record), "") << "synth 1";
        EXPECT_EQ (param ("/s1/preset/name").text_val, "Init P1");
        EXPECT_FALSE (store_red()) << "synth 1 holds its slot";

        if (! c.device_own_in_synth_2)
            EXPECT_EQ (differs (1, record), "") << "synth 2 before its page shows";

        click (gui()->synth2_button);
        ASSERT_EQ (gui()->get_selected_synth(), 1);
        show_pending_values();

        if (c.device_own_in_synth_2)
        {
            EXPECT_EQ (value ("/s2/filter/cutoff"), 99) << "the device's patch comes over the slot";
            EXPECT_TRUE (store_red()) << "and shows as a change of slot 1";
            EXPECT_TRUE (section_marked (1, "Filter"));
        }
        else
        {
            EXPECT_EQ (differs (1, record), "") << "synth 2";
            EXPECT_EQ (param ("/s2/preset/name").text_val, "Init P1");
            EXPECT_FALSE (store_red()) << "synth 2 holds its slot";
            EXPECT_FALSE (section_marked (1, "Filter"));
        }

        // Store from Synth 2 writes what Synth 2 shows.
        auto const synth_2 = [&]
        {
            std::map<juce::String, int> shown;

            for (auto* p : kept_values (1))
                shown[slot_key (*p)] = (int) p->value_or_default();

            return shown;
        }();

        click (bar().m_store);
        EXPECT_EQ (first_differences (slot_values (0), synth_2), "") << "Store wrote synth 2's values";
        // The bar names the patch the part holds: the device's, when it came over the slot.
        EXPECT_EQ (slot (0).get_name (Name::plain), c.device_own_in_synth_2 ? "Device Own" : "Init P1");
        EXPECT_FALSE (store_red());

        if (! c.device_own_in_synth_2)
            EXPECT_EQ (first_differences (slot_values (0), record), "") << "slot 1 is still Init P1";

        click (gui()->synth1_button);
        show_pending_values();
        EXPECT_EQ (differs (0, record), "") << "synth 1 after the store";
        EXPECT_EQ (store_red(), c.device_own_in_synth_2) << "synth 1 against the slot Store wrote";
    }
}

//==============================================================================================
// Auditions

class WindowAuditionTest : public WindowStoredPartsTest
{
protected:
    static constexpr int auditioned_res = 80;
    static constexpr int slot_8 = 7;

    void SetUp() override
    {
        start_pages_quiet();
        folder = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("Auditions");
        ASSERT_TRUE (folder.createDirectory());

        // The file: slot 8's patch with Res at 80, under a name of its own.
        auto& scratch = *dynamic_cast<kel_midi::Preset*> (m_bank->get_temp_preset (1));
        scratch.set (slot (slot_8));
        scratch.set_name ("Res Eighty", Rename::name_only);
        scratch.set_val ("/s1/filter/res", auditioned_res, false);
        file_image = image_of (scratch);
        file = folder.getChildFile ("Res Eighty.xml");
        ASSERT_TRUE (file.replaceWithText (kel_midi::FileIO::make_single (scratch)->toString()));

        slot_res = slot (slot_8).get_val ("/s1/filter/res");
        ASSERT_NE (slot_res, auditioned_res);
        slot_image = image_of (slot (slot_8));
        slot_file_text = slot_file (slot_8).loadFileAsString();
    }

    juce::File slot_file (int index) const
    {
        return juce::File (m_processor->get_app()->get_storage_root()).getChildFile ("patches")
            .getChildFile ("Patch_" + juce::String (index) + ".xml");
    }

    kel_gui::Audition& panel() const { return *gui()->get_audition(); }

    // Faves, then Audition, on the part's page with slot 8 loaded; then the file is highlighted.
    void audition_from (int part)
    {
        ASSERT_EQ (gui()->get_selected_synth(), part);
        bar().load_preset (slot_8, true);
        exchange();
        ASSERT_FALSE (store_red());
        open_from_full (MainGUI_Base::item_faves);
        ASSERT_TRUE (shown (bar().m_audition)) << "Faves shows the whole bar, Audition with it";
        click (bar().m_audition);
        ASSERT_TRUE (panel().isCurrentlyModal());
        ASSERT_NE (panel().file_browser, nullptr);
        panel().file_browser->setRoot (folder);
        m_device->clear_received();
        ASSERT_TRUE (kf_test::highlight (*panel().file_browser, file));
        kf_test::pump_pending();
        exchange();
    }

    juce::String res_key (int part) const { return part == 0 ? "/s1/filter/res" : "/s2/filter/res"; }

    juce::File folder, file;
    Bytes file_image, slot_image;
    int slot_res = 0;
    juce::String slot_file_text;
};

// The audition is an edit of slot 8: while it plays and after the panel ends without ">>" (Close,
// Escape, a page switch, the other part's button, a quit and a new start) the part holds the
// file's values, the bar reads "8: Res Eighty", Filter is marked, Store is red, and the device's
// edit buffer holds the file's patch, byte for byte; Store then writes what the bar and the part
// show into slot 8. Picking another slot in the panel loads that slot, clean; ">>" puts the file
// into slot 8, which loads clean. Nothing reaches a slot file unless Store or ">>" writes it.
TEST_F (WindowAuditionTest, AnAuditionIsAnEditOfTheSlotHoweverThePanelEnds)
{
    enum class End { close, escape, page_switch, part_switch, quit, other_slot, transfer };

    struct Case
    {
        char const* what;
        int part;
        End end;
        bool edit;          // the part holds the audition as an edit of slot 8
    };

    Case const cases[] = {
        { "Close", 0, End::close, true },
        { "Escape", 0, End::escape, true },
        { "a page switch", 0, End::page_switch, true },
        { "the other part's button, and back", 0, End::part_switch, true },
        { "Close, from Synth 2", 1, End::close, true },
        { "the application quits and starts again, the device still playing", 0, End::quit, true },
        { "another slot picked in the panel", 0, End::other_slot, false },
        { ">>", 0, End::transfer, false },
    };

    for (auto const& c : cases)
    {
        SCOPED_TRACE (c.what);
        stop();
        empty_home();
        SetUp();
        ASSERT_FALSE (HasFatalFailure());

        // Synth 1 holds slot 1, clean, so the switch asks nothing.
        bar().load_preset (0, true);
        exchange();

        if (c.part == 1)
            click (gui()->synth2_button);

        auto const synth_1_res = value ("/s1/filter/res");
        auto const synth_1_plays = m_device->current_patch (0);
        audition_from (c.part);
        ASSERT_FALSE (HasFatalFailure());

        // While it plays: the file's values in the part, marked, and on the device.
        EXPECT_EQ (value (res_key (c.part)), auditioned_res);
        EXPECT_TRUE (section_marked (c.part, "Filter"));
        EXPECT_TRUE (store_red());
        EXPECT_EQ (m_device->current_patch (c.part), file_image) << "the device plays the file";

        if (c.part == 1)
        {
            EXPECT_EQ (value ("/s1/filter/res"), synth_1_res) << "synth 1 is left alone";
            EXPECT_EQ (m_device->current_patch (0), synth_1_plays) << "on the device too";
        }

        auto const other = 2;   // slot 3

        switch (c.end)
        {
            case End::close: click (panel().close_button); break;
            case End::escape: panel().keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)); exchange(); break;
            case End::page_switch:
                click (gui()->get_item (MainGUI_Base::item_perform));
                panel().close();
                click (gui()->get_item (MainGUI_Base::item_synth));
                break;
            case End::part_switch:
                panel().close();
                click (gui()->synth2_button);
                click (gui()->synth1_button);
                break;
            case End::quit:
            {
                auto const edit_buffers = std::array<Bytes, 2> { m_device->current_patch (0), m_device->current_patch (1) };
                stop();
                start_pages_quiet (Mode::reruzov, [&] (kf_test::EmulatedDevice& device)
                {
                    device.set_current_patch (0, edit_buffers[0]);
                    device.set_current_patch (1, edit_buffers[1]);
                });
                EXPECT_EQ (slot (slot_8).get_val ("/s1/filter/res"), slot_res) << "slot 8 came back as it was";
                break;
            }
            case End::other_slot:
                panel().label_clicked (panel().slot_labels[other], {}, 0, false);
                exchange();
                panel().close();
                break;
            case End::transfer:
                click (panel().transfer_button);
                panel().close();
                break;
        }

        kf_test::pump_pending();
        exchange();
        show_pending_values();
        ASSERT_FALSE (panel().isVisible());
        ASSERT_EQ (gui()->get_selected_synth(), c.part);

        auto const shown_slot = c.end == End::other_slot ? other : slot_8;
        auto const want_res = c.edit || c.end == End::transfer ? auditioned_res : slot (other).get_val ("/s1/filter/res");
        EXPECT_EQ (bar().m_current, shown_slot);
        auto const bar_name = juce::String (c.end == End::other_slot ? "Init P3" : "Res Eighty");
        auto const bar_text = bar().m_patch_combo.getText();
        EXPECT_TRUE (bar_text == juce::String (shown_slot + 1) + ": " + bar_name || bar_text == bar_name)
            << "the bar names the patch the part holds, over the slot Store writes: " << bar_text;
        EXPECT_EQ (bar().m_patch_num.getText(), juce::String (shown_slot + 1));
        EXPECT_EQ (value (res_key (c.part)), want_res);
        auto* dial = dynamic_cast<kel_gui::LabelSlider*> (param (res_key (c.part)).control);
        ASSERT_NE (dial, nullptr);
        EXPECT_EQ ((int) dial->slider.getValue(), want_res) << "the dial shows it";
        EXPECT_EQ (section_marked (c.part, "Filter"), c.edit);
        EXPECT_EQ (store_red(), c.edit);
        EXPECT_EQ (gui()->is_patch_dirty(), c.edit);

        auto const device_holds = c.edit || c.end == End::transfer ? file_image : image_of (slot (other));
        EXPECT_EQ (m_device->current_patch (c.part), device_holds) << "the device plays what the part shows";
        EXPECT_EQ (slot_file (slot_8).loadFileAsString() == slot_file_text, c.end != End::transfer)
            << "only >> writes slot 8's file";

        // Store writes what the part shows into the slot the bar names.
        click (bar().m_store);
        EXPECT_EQ (slot (shown_slot).get_val ("/s1/filter/res"), want_res);
        EXPECT_EQ (slot (shown_slot).get_name (Name::plain),
                   c.end == End::other_slot ? "Init P3" : "Res Eighty")
            << "under the name the bar shows";
        EXPECT_FALSE (store_red());
        EXPECT_FALSE (section_marked (c.part, "Filter"));
    }
}

} // namespace
