// Every view of the patch bar tells the same story as the musician moves between panels: the
// compact bar in the status bar and the full bar in the sub-panel colour Store by the editor's
// changes alike; Store To waits for its pick only while its lit button is on the screen; and the
// open Browse grid names the bar's slot as the bar does after a store. Driven through the
// Reruzov window on the emulated device, with the buttons and lists a musician uses.

#include "kel_gui/presets/PresetBrowser.h"
#include "kel_gui/presets/Presets_UI.h"
#include "kel_midi/Presets.h"
#include "kel_midi/patches/Preset.h"
#include "support/views/ReruzovPages.h"

#include <gtest/gtest.h>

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

    kel_gui::Presets_UI& bar() const { return *gui()->get_patch_bar(); }
    kel_gui::PresetBrowser& browser() const { return gui()->get_browser(); }

    void settle_device()
    {
        exchange();
        ASSERT_TRUE (kf_test::pump_until ([this] { return requests_settled(); }));
        exchange();
    }

    void click (juce::Button& button, juce::ModifierKeys mods = {})
    {
        ASSERT_TRUE (shown (button)) << "\"" << button.getButtonText() << "\" is on the screen";
        juce::ModifierKeys::currentModifiers = mods;
        button.triggerClick();
        kf_test::pump_pending();
        juce::ModifierKeys::currentModifiers = {};
        settle_device();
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

    // A pick in the bar's patch list: from its menu as JUCE's menu hands the choice to the
    // combo; where its drop-down is a grid, the click opens it (asking first when the editor
    // holds changes) and a cell takes the pick.
    void pick (int index)
    {
        auto& combo = bar().m_patch_combo;
        ASSERT_TRUE (shown (combo));

        if (combo.popup_host == nullptr)
        {
            combo.setSelectedId (index + 1, juce::sendNotificationSync);
        }
        else
        {
            combo.showPopup();
            kf_test::pump_pending();
            auto& grid = combo.get_grid();
            ASSERT_TRUE (grid.isVisible());
            combo.selection_clicked (&grid, index, grid.get_items()[index], 0);
        }

        kf_test::pump_pending();
        settle_device();
    }

    juce::Colour store_colour() const { return bar().m_store.findColour (juce::TextButton::buttonColourId); }
    static juce::Colour red() { return juce::Colour (kel_gui::Presets_UI::modified_colour); }

    // Store To pressed in the form on the screen (the compact bar opened with its arrow first).
    void start_store_to()
    {
        if (! shown (bar().m_store_to) && shown (bar().m_expand) && ! bar().is_expanded())
            click (bar().m_expand);

        click (bar().m_store_to);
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

} // namespace
