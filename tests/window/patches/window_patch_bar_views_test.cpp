// Every view of the patch bar tells the same story as the musician moves between panels: the
// compact bar in the status bar and the full bar in the sub-panel colour Store by the editor's
// changes alike; Store To waits for its pick only while its lit button is on the screen; and the
// open Browse grid names the bar's slot as the bar does after a store. Driven through the
// Reruzov window on the emulated device, with the buttons and lists a musician uses.

#include "kel_gui/presets/PresetBrowser.h"
#include "kel_gui/presets/Presets_UI.h"
#include "kel_midi/Presets.h"
#include "kel_midi/patches/Preset.h"
#include "support/platform/RealDialogs.h"
#include "support/views/ReruzovPages.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace
{

using Window = kel_gui::MainGUI_Base;
using Name = kel_app::Preset_Interface::Name;
using Rename = kel_app::Preset_Interface::Rename;

class WindowPatchBarViewsTest : public kf_test::ReruzovPagesTest
{
protected:
    static constexpr int slots = 64;

    // Every slot named for its number ("Slot 3") with a cutoff of its own; slot 0 in the editor.
    void SetUp() override
    {
        start_pages_quiet();

        for (int s = 0; s < slots; ++s)
        {
            slot (s).set_val ("/s1/filter/cutoff", (s * 7) % 128, false);
            slot (s).set_name ("Slot " + juce::String (s), Rename::name_only);
        }

        bar().set_preset_names (true);
        bar().load_preset (0, true);
        settle_device();
    }

    void TearDown() override
    {
        juce::ModifierKeys::currentModifiers = {};
        m_dialogs->dismiss_all();
        kf_test::pump_pending();
    }

    // A sub-panel's button as the musician reaches it: "Full" first while the sub-panel is shut.
    void open_sub (Window::Item item)
    {
        auto& button = gui()->get_item (item);

        if (! shown (button))
            click (*gui()->get_expand_button());

        click (button);
        ASSERT_TRUE (button.getToggleState());
    }

    // The Filter's cutoff turned to value on synth 1's page.
    void edit (int value)
    {
        auto* p = m_params->get_param_ ("/s1/filter/cutoff");
        auto* labelled = p != nullptr ? dynamic_cast<kel_gui::LabelSlider*> (p->control) : nullptr;
        ASSERT_NE (labelled, nullptr);
        ASSERT_TRUE (shown (*labelled));
        labelled->slider.setValue (value, juce::sendNotificationSync);
        kf_test::pump_pending();
        settle_device();
    }

    juce::Colour store_colour() const { return bar().m_store.findColour (juce::TextButton::buttonColourId); }
    static juce::Colour red() { return juce::Colour (kel_gui::Presets_UI::modified_colour); }

    // Store To pressed in the form on the screen (the compact bar opened with its arrow first),
    // with these keys held.
    void start_store_to (juce::ModifierKeys mods = {})
    {
        if (! shown (bar().m_store_to) && shown (bar().m_expand) && ! bar().is_expanded())
            click (bar().m_expand);

        click (bar().m_store_to, mods);
        ASSERT_TRUE (bar().is_storing_to());
        ASSERT_TRUE (bar().m_store_to.getToggleState());
    }

    // The label the open Browse grid gives a slot (empty when the grid lists it nowhere).
    juce::String browse_label (int s) const
    {
        auto const& b = browser();

        for (size_t i = 0; i < b.result_slots.size(); ++i)
            if (b.result_slots[i] == s)
                return b.results_list.get_items()[(int) i];

        return {};
    }

    juce::String bar_label (int s) const { return bar().m_patch_combo.get_grid().get_items()[s]; }

    // Every slot's file, byte for byte.
    using Files = std::vector<juce::MemoryBlock>;

    Files slot_files() const
    {
        Files files;

        for (int s = 0; s < m_bank->size(); ++s)
        {
            juce::MemoryBlock bytes;
            m_bank->get_slot_file (s).loadFileAsData (bytes);
            files.push_back (bytes);
        }

        return files;
    }

    // Every slot in its file as it is in the bank now.
    void write_slot_files()
    {
        for (int s = 0; s < m_bank->size(); ++s)
            m_processor->get_app()->do_auto_save_new (s, kel_app::AudioApp_Interface::Auto_Save::slot_files_anyway);
    }

    // Only the listed slots' files differ from before.
    void expect_files_changed (Files const& before, std::vector<int> const& changed) const
    {
        auto const after = slot_files();

        for (int s = 0; s < m_bank->size(); ++s)
        {
            auto const expected_change = std::find (changed.begin(), changed.end(), s) != changed.end();
            EXPECT_EQ (after[(size_t) s] != before[(size_t) s], expected_change) << "slot " << s + 1 << "'s file";
        }
    }

    // What the bar names as the slot it acts on: its list, the number box, the Upload box.
    void expect_bar_names (int s) const
    {
        auto const number = juce::String (s + 1);
        EXPECT_EQ (bar().m_patch_combo.getText(), number + ": Slot " + juce::String (s)) << "the patch list";
        EXPECT_EQ (bar().m_patch_combo.get_selected_grid_index(), s) << "the patch list's pick";
        EXPECT_EQ (bar().m_patch_num.getText(), number) << "the number box";
        EXPECT_EQ (bar().m_upload_patch_combo.getText(), number) << "the Upload box";
        EXPECT_EQ (bar().upload_target(), s);
    }
};

// Full, XY Perf, an edit: Store turns red. Faves and Settings put the full bar in the sub-panel,
// XY Perf the compact one in the status bar; in every form Store stays red while the change is
// there, after further edits too, and after Store it is clean in every form.
TEST_F (WindowPatchBarViewsTest, StoreStaysRedInEveryFormOfTheBarWhileChangesRemain)
{
    open_sub (Window::item_xy_perf);
    ASSERT_TRUE (bar().m_minimal) << "XY Perf leaves the bar to the status bar";
    edit (90);
    ASSERT_TRUE (bar().is_dirty());
    ASSERT_EQ (store_colour(), red());

    struct Step { char const* panel; Window::Item item; bool compact; };
    Step const steps[] = {
        { "Faves", Window::item_faves, false },
        { "XY Perf", Window::item_xy_perf, true },
        { "Settings", Window::item_settings, false },
        { "XY Perf", Window::item_xy_perf, true },
    };
    int value = 91;

    for (auto const& step : steps)
    {
        SCOPED_TRACE (step.panel);
        open_sub (step.item);
        ASSERT_EQ (bar().m_minimal, step.compact);
        EXPECT_EQ (store_colour(), red()) << "the change is still there";
        edit (value++);
        EXPECT_EQ (store_colour(), red()) << "a further edit";
        EXPECT_EQ (bar().m_store_to.findColour (juce::TextButton::buttonColourId), red());
    }

    click (bar().m_store);
    ASSERT_FALSE (bar().is_dirty());
    auto const clean = store_colour();
    EXPECT_NE (clean, red());

    for (auto const item : { Window::item_faves, Window::item_xy_perf })
    {
        open_sub (item);
        EXPECT_EQ (store_colour(), clean) << "both forms show the stored patch alike";
    }
}

// Store To started where its button shows, then the musician goes where it does not show: the
// wait ends with its light, and a pick from the patch list loads the slot instead of storing
// over it.
TEST_F (WindowPatchBarViewsTest, StoreToEndsWhenItsButtonLeavesTheScreenAndAPickThenLoads)
{
    struct Case
    {
        char const* what;
        std::function<void()> start;
        std::function<void()> leave;
    };

    Case const cases[] = {
        { "Faves, then XY Perf (the compact bar folded)",
          [this] { open_sub (Window::item_faves); start_store_to(); },
          [this] { click (gui()->get_item (Window::item_xy_perf)); } },
        { "Faves, then Browse (the bar in the status bar)",
          [this] { open_sub (Window::item_faves); start_store_to(); },
          [this] { click (gui()->get_item (Window::item_browse)); } },
        { "Settings, then Full closes the sub-panel",
          [this] { open_sub (Window::item_settings); start_store_to(); },
          [this] { click (*gui()->get_expand_button()); } },
        { "the compact bar opened with its arrow, then folded",
          [this] { open_sub (Window::item_xy_perf); start_store_to(); },
          [this] { click (bar().m_expand); } },
        { "CMD+Store on the compact bar, then Faves",
          [this]
          {
              open_sub (Window::item_xy_perf);

              if (bar().is_expanded())
                  click (bar().m_expand);

              click (bar().m_store, juce::ModifierKeys::commandModifier);
              ASSERT_TRUE (bar().is_storing_to());
              EXPECT_TRUE (shown (bar().m_store_to)) << "the compact bar opens to show the lit Store To";
          },
          [this] { click (gui()->get_item (Window::item_faves)); } },
    };

    int target = 5;

    for (auto const& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto const from = bar().m_current;
        c.start();
        c.leave();

        EXPECT_FALSE (bar().is_storing_to()) << "Store To waits only while its button shows";
        EXPECT_FALSE (bar().m_store_to.getToggleState()) << "its light goes with the wait";

        pick (target);
        EXPECT_EQ (bar().m_current, target);
        EXPECT_EQ (slot (target).get_name (Name::plain), "Slot " + juce::String (target)) << "nothing was stored over it";
        EXPECT_EQ (bar().m_current_name, "Slot " + juce::String (target)) << "the pick loaded the slot";
        EXPECT_EQ (slot (from).get_name (Name::plain), "Slot " + juce::String (from));
        ++target;
    }
}

// Where its button stays, Store To still takes the pick: the full bar in Faves stores into the
// picked slot.
TEST_F (WindowPatchBarViewsTest, StoreToWhoseButtonStaysTakesThePick)
{
    open_sub (Window::item_faves);
    edit (17);
    start_store_to();
    pick (9);
    EXPECT_FALSE (bar().is_storing_to());
    EXPECT_EQ (bar().m_current, 9);
    EXPECT_EQ (slot (9).get_name (Name::plain), "Slot 0") << "the editor's patch went to slot 9 under its name";
    EXPECT_EQ (slot (9).get_values().at ("/s1/filter/cutoff"), 17);
}

// The Browse grid is open while the musician stores: it names the slot as the bar does at once,
// for Store under a new name (SHIFT) and for Store To, without closing and opening the panel.
TEST_F (WindowPatchBarViewsTest, TheOpenBrowseGridNamesTheStoredSlotAsTheBarDoes)
{
    open_sub (Window::item_browse);
    ASSERT_EQ (browse_label (0), "1: Slot 0");

    m_dialogs->script (juce::String ("Evening Pad"));
    click (bar().m_store, juce::ModifierKeys::shiftModifier);
    ASSERT_EQ (slot (0).get_name (Name::plain), "Evening Pad");
    EXPECT_EQ (browse_label (0), "1: Evening Pad");
    EXPECT_EQ (browse_label (0), bar_label (0));

    start_store_to();
    pick (12);
    ASSERT_EQ (slot (12).get_name (Name::plain), "Evening Pad");
    EXPECT_EQ (browse_label (12), "13: Evening Pad");
    EXPECT_EQ (browse_label (12), bar_label (12));
}

// A Store To that ends without storing leaves every part of the bar on the slot the editor came
// from: the patch list, the number box and the Upload box name it, Store stays red, and Store
// then writes that slot. The names are asked for through the scripted box (Cancel) and through
// the platform's own box (Escape); the wait also ends when the button is pressed again or leaves
// the screen, and a slot picked after that loads (asking first about the edit, here declined)
// instead of being stored into; a slot whose file cannot be written refuses the store.
TEST_F (WindowPatchBarViewsTest, AStoreToThatStoresNothingLeavesTheBarOnTheCurrentSlot)
{
    using Mods = juce::ModifierKeys;

    enum class End { cancel, escape, unlit, page_switch, refused };

    struct Case
    {
        char const* what;
        Mods keys;      // held as Store To is pressed
        int picked;     // the slot picked: while Store To waits, or once the wait has ended
        End end;
    };

    Case const cases[] = {
        { "SHIFT+Store To, slot 9 picked, Cancel", Mods (Mods::shiftModifier), 8, End::cancel },
        { "SHIFT+Store To, slot 6 picked, Cancel", Mods (Mods::shiftModifier), 5, End::cancel },
        { "SHIFT+Store To, slot 9 picked, Escape", Mods (Mods::shiftModifier), 8, End::escape },
        { "Store To pressed again, then slot 9 picked", {}, 8, End::unlit },
        { "Store To left in Faves for XY Perf, then slot 9 picked", {}, 8, End::page_switch },
        { "Store To, slot 9 picked, its file refused", {}, 8, End::refused },
    };

    int value = 40;

    for (auto const& c : cases)
    {
        SCOPED_TRACE (c.what);
        pick (6);   // slot 7
        open_sub (Window::item_faves);
        edit (++value);
        write_slot_files();
        auto const slot_7 = slot (6).get_values();
        auto const picked_slot = slot (c.picked).get_values();
        auto const refused_file = m_bank->get_slot_file (c.picked);

        // A folder where the slot's file goes: no write can replace it, as root too.
        if (c.end == End::refused)
            ASSERT_TRUE (refused_file.deleteFile() && refused_file.createDirectory().wasOk());

        auto const before = slot_files();
        m_dialogs->clear();

        start_store_to (c.keys);

        if (c.end == End::escape)
        {
            kf_test::Real_Dialogs real (*m_hub->get_platform(), *m_info);
            pick (c.picked);
            auto* box = kf_test::wait_for_alert();
            ASSERT_NE (box, nullptr) << "the name is asked for";
            EXPECT_TRUE (static_cast<juce::Component*> (box)->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
            ASSERT_TRUE (kf_test::pump_until ([this] { return m_hub->get_platform()->dialogs->num_open() == 0; }));
            kf_test::pump_pending();
        }
        else if (c.end == End::cancel)
        {
            pick (c.picked);   // the name box opens and, unanswered, is cancelled
        }
        else if (c.end == End::refused)
        {
            pick (c.picked);
            auto const& records = m_dialogs->records();
            EXPECT_TRUE (std::any_of (records.begin(), records.end(), [] (auto const& r) { return r.title == "Cannot Store"; }))
                << "the refusal is said";
            EXPECT_TRUE (refused_file.isDirectory()) << "nothing was written in its place";
        }
        else
        {
            if (c.end == End::unlit)
                click (bar().m_store_to);
            else
                click (gui()->get_item (Window::item_xy_perf));

            // The wait has ended: the pick loads, and asks first about the edit it would replace.
            EXPECT_FALSE (bar().is_storing_to()) << "the wait has ended";
            m_dialogs->script (false);
            pick (c.picked);
            m_dialogs->clear_script();
            EXPECT_FALSE (m_dialogs->records().empty()) << "the pick asks before it replaces the edit";
        }

        EXPECT_FALSE (bar().is_storing_to());
        EXPECT_EQ (bar().m_current, 6);
        expect_bar_names (6);
        expect_files_changed (before, {});
        EXPECT_EQ (store_colour(), red()) << "the edit shows as not stored";
        EXPECT_EQ (slot (c.picked).get_values(), picked_slot) << "the picked slot keeps its patch";
        EXPECT_EQ (slot (6).get_values(), slot_7) << "slot 7 keeps its patch until Store";

        if (c.end == End::refused)
            ASSERT_TRUE (refused_file.deleteRecursively());

        // Store writes the slot the bar names, and no other.
        if (! shown (bar().m_store))
            open_sub (Window::item_faves);

        click (bar().m_store);
        EXPECT_EQ (slot (6).get_values().at ("/s1/filter/cutoff"), value);
        EXPECT_NE (slot (6).get_values(), slot_7);
        expect_files_changed (before, { 6 });
        expect_bar_names (6);
    }
}

// A store into the slot already current leaves the Upload box where the musician put it: only a
// change of the current slot (a load, Store To) moves it.
TEST_F (WindowPatchBarViewsTest, AStoreIntoTheCurrentSlotLeavesAHandPickedUploadSlot)
{
    using Mods = juce::ModifierKeys;

    struct Case
    {
        char const* what;
        Mods keys;              // held as Store is pressed
        juce::String name;      // typed into the name box; empty: none opens
    };

    Case const cases[] = {
        { "Store", {}, {} },
        { "SHIFT+Store, a new name, Ok", Mods (Mods::shiftModifier), "Kept Upload" },
        { "SHIFT+Store, the name kept, Ok", Mods (Mods::shiftModifier), "Slot 11" },
    };

    int upload = 29;

    for (auto const& c : cases)
    {
        SCOPED_TRACE (c.what);
        pick (11);   // slot 12
        open_sub (Window::item_faves);
        edit (60 + upload);

        // Slot 30 (31, ...) picked beside Upload, as the musician picks it.
        auto& combo = bar().m_upload_patch_combo;
        ASSERT_TRUE (shown (combo));
        combo.showPopup();
        kf_test::pump_pending();
        ASSERT_TRUE (combo.get_grid().isVisible());
        combo.selection_clicked (&combo.get_grid(), upload, combo.get_grid().get_items()[upload], 0);
        kf_test::pump_pending();
        ASSERT_EQ (bar().upload_target(), upload);

        write_slot_files();
        auto const before = slot_files();

        if (c.name.isNotEmpty())
            m_dialogs->script (c.name);

        click (bar().m_store, c.keys);
        EXPECT_EQ (slot (11).get_values().at ("/s1/filter/cutoff"), 60 + upload);

        if (c.name.isNotEmpty())
            EXPECT_EQ (slot (11).get_name (Name::plain), c.name);

        expect_files_changed (before, { 11 });
        EXPECT_EQ (bar().m_current, 11);
        EXPECT_EQ (bar().m_patch_num.getText(), "12");
        EXPECT_EQ (combo.getText(), juce::String (upload + 1)) << "the Upload box keeps the musician's pick";
        EXPECT_EQ (bar().upload_target(), upload);

        // Upload then writes the slot the box names.
        m_dialogs->clear();
        m_dialogs->script (kf_test::FakeDialogs::Answer (0));
        bar().buttonClicked (&bar().m_upload);
        settle_device();
        ASSERT_FALSE (m_dialogs->records().empty());
        EXPECT_TRUE (m_dialogs->records().front().text.contains ("overwrite patch " + juce::String (upload + 1) + " on"))
            << m_dialogs->records().front().text;
        EXPECT_EQ (m_device->slot_patch (upload)[64], 60 + upload) << "the editor's cutoff on the device's slot";
        ++upload;
    }
}

// Tablets: the patch grid takes the pick of a waiting Store To as the patch list does. With SHIFT
// held at Store To (a keyboard on the tablet) the name is asked for first; Cancel stores nothing
// and leaves the grid, the number box and the Upload box on the current slot.
TEST_F (WindowPatchBarViewsTest, TabletPatchGridTakesTheStoreToPickAsTheListDoes)
{
    if (! kel_app::AppState::m_tablet || kel_app::AppState::m_phone)
        GTEST_SKIP() << "tablet process only";

    using Mods = juce::ModifierKeys;

    struct Case
    {
        char const* what;
        Mods keys;              // held as Store To is pressed
        juce::String name;      // typed into the name box; empty: it is cancelled
        int stored;             // the slot written, and then current; -1: none
        juce::String stored_name;
    };

    Case const cases[] = {
        { "SHIFT+Store To, slot 9 tapped, Cancel", Mods (Mods::shiftModifier), {}, -1, {} },
        { "SHIFT+Store To, slot 9 tapped, named", Mods (Mods::shiftModifier), "Grid Named", 8, "Grid Named" },
        { "Store To, slot 11 tapped", {}, {}, 10, "Slot 6" },
    };

    auto* patches = gui()->get_patches_button();
    ASSERT_NE (patches, nullptr);
    patches->triggerClick();
    kf_test::pump_pending();
    ASSERT_TRUE (gui()->is_patch_view());
    auto& viewer = bar().m_viewer;
    ASSERT_TRUE (viewer.isVisible());
    int value = 70;

    for (auto const& c : cases)
    {
        SCOPED_TRACE (c.what);
        bar().load_preset (6, true);   // slot 7
        m_params->get_param_ ("/s1/filter/cutoff")->set_val (++value);
        kf_test::pump_pending();
        write_slot_files();
        auto const before = slot_files();

        if (c.name.isNotEmpty())
            m_dialogs->script (c.name);

        m_dialogs->clear();
        start_store_to (c.keys);
        auto const tapped = c.stored != -1 ? c.stored : 8;
        viewer.label_clicked (viewer.m_labels[tapped - viewer.m_offset], viewer.m_labels[tapped - viewer.m_offset]->getText(), 0, false);
        kf_test::pump_pending();
        settle_device();

        auto const asked = std::any_of (m_dialogs->records().begin(), m_dialogs->records().end(),
                                        [] (auto const& r) { return r.kind == kel_platform::Dialogs::Kind::text_entry; });
        EXPECT_EQ (asked, c.keys.isShiftDown()) << "the name is asked for with SHIFT only";
        EXPECT_FALSE (bar().is_storing_to());

        auto const current = c.stored != -1 ? c.stored : 6;
        EXPECT_EQ (bar().m_current, current);
        EXPECT_EQ (viewer.m_selected, current - viewer.m_offset) << "the grid marks the slot the bar acts on";
        EXPECT_EQ (bar().m_patch_num.getText(), juce::String (current + 1));
        EXPECT_EQ (bar().m_upload_patch_combo.getText(), juce::String (current + 1));
        expect_files_changed (before, c.stored != -1 ? std::vector<int> { c.stored } : std::vector<int> {});

        if (c.stored != -1)
        {
            EXPECT_EQ (slot (c.stored).get_name (Name::plain), c.stored_name);
            EXPECT_EQ (slot (c.stored).get_values().at ("/s1/filter/cutoff"), value);
        }
    }
}

} // namespace
