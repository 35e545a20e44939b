// The control bank "Perform" in the Reruzov window against the emulated device, opened as a
// musician opens it ("Full", then "XY Perf"): sixteen custom slots in the sub-panel, mapping by
// the slot menu and by the pick mode, a moved slot's bytes at the device, the real slot menu,
// the touch pages, and pictures for review.

#include "kel_gui/perform/PerformControls.h"
#include "kel_gui/perform/XYPanel.h"
#include "support/views/MenuItems.h"
#include "support/views/ReruzovPages.h"

#include <gtest/gtest.h>

namespace
{

using Bytes = kf_test::EmulatedDevice::Bytes;
using kel_gui::MainGUI_Base;
using kel_gui::PerformControls;

class WindowControlBankTest : public kf_test::ReruzovPagesTest
{
protected:
    static constexpr char const* cutoff_key = "/s1/filter/cutoff";
    static constexpr char const* res_key = "/s1/filter/res";

    // The touch start-up size the pages take is the process's: the next tests get theirs back.
    void SetUp() override
    {
        saved_bounds = kel_app::AppState::m_startup_bounds;
        start_pages_quiet();
    }

    void TearDown() override { kel_app::AppState::m_startup_bounds = saved_bounds; }

    juce::Rectangle<int> saved_bounds;

    PerformControls& bank() const { return gui()->get_perform_controls(); }
    kel_gui::LabelSlider& control_of_key (char const* key) const
    {
        return dynamic_cast<kel_gui::LabelSlider&> (*param (key).control);
    }

    // "Full", then "XY Perf"; touch layouts show the bank alone ("Perf").
    void open_bank()
    {
        // The strip's bar has no size in the test process on touch layouts: "Perf" is pressed as
        // the bar presses it.
        if (kel_app::AppState::m_tablet)
        {
            auto& item = gui()->get_item (MainGUI_Base::item_perf);
            item.setToggleState (true, juce::dontSendNotification);
            gui()->selector_pressed (&item);
            kf_test::pump_pending();
        }
        else
            open_from_full (MainGUI_Base::item_xy_perf);

        ASSERT_TRUE (shown (bank()));
        ASSERT_TRUE (bank().m_in_sub_panel);
    }

    static juce::MouseEvent press_on (juce::Component& c, juce::ModifierKeys mods)
    {
        auto source = juce::Desktop::getInstance().getMainMouseSource();
        return { source, {}, mods, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, &c, &c, juce::Time::getCurrentTime(), {}, juce::Time::getCurrentTime(), 1, false };
    }

    // Picks the control as a left click in the mapping mode does.
    static void pick (kel_gui::MySlider& slider)
    {
        auto const press = press_on (slider, juce::ModifierKeys::leftButtonModifier);
        slider.mouseDown (press);
        slider.mouseUp (press_on (slider, {}));
    }

    // The bank's area of the window, with a margin, as a picture.
    void shoot_bank (juce::String const& name)
    {
        auto& w = *gui();
        auto const area = w.getLocalArea (&bank(), bank().getLocalBounds()).expanded (8).getIntersection (w.getLocalBounds());
        kf_test::pump_pending();
        kf_test::save_png (w.createComponentSnapshot (area, true, 1.0f), name);
    }

    // Every slot, its range slider and its buttons lie inside the bank, none overlapping.
    void check_slots_inside()
    {
        auto& b = bank();

        for (int i = 0; i < b.m_controls.size(); ++i)
        {
            SCOPED_TRACE (i);
            auto* c = b.m_controls[i];
            if (! c->isVisible())
                continue;
            EXPECT_TRUE (b.getLocalBounds().contains (c->getBounds()));
            EXPECT_GE (c->getWidth(), 20);
            if (i > 0 && b.m_controls[i - 1]->isVisible())
                EXPECT_FALSE (c->getBounds().intersects (b.m_controls[i - 1]->getBounds()));
        }
    }
};

TEST_F (WindowControlBankTest, SixteenSlotsInTheSubPanelMappedByTheSlotMenuReachTheDevice)
{
    open_bank();
    auto& b = bank();
    ASSERT_EQ (b.get_num_controls(), 16);
    check_slots_inside();

    // The window has slot menus on: no Map row, the slots fill the bank.
    EXPECT_FALSE (b.m_map_buttons[0]->isVisible());
    EXPECT_EQ (b.m_controls[0]->getHeight(), b.getHeight());

    auto& cut = param (cutoff_key);
    auto& res = param (res_key);
    auto items = kf_test::items_of (b.build_slot_menu (0, false));
    auto const cut_id = PerformControls::menu_assign_base + cut.index;
    ASSERT_EQ (items.count (cut_id), 1u) << "Assign lists the window's mappable parameters";
    b.handle_slot_menu (0, cut_id, false);
    b.handle_slot_menu (1, PerformControls::menu_assign_base + res.index, false);
    ASSERT_EQ (b.m_mapped[0].getComponent(), &control_of_key (cutoff_key));
    EXPECT_EQ (b.slot_slider (0)->get_caption()->getText(), cut.mapping_name);
    EXPECT_EQ (param ("/custom/1").mapping_name, "(" + cut.mapping_name + ")");

    exchange();
    m_device->clear_received();
    auto const target = cut.val.load() == 100 ? 99 : 100;
    b.slot_slider (0)->setValue (target, juce::sendNotificationSync);
    exchange();
    EXPECT_EQ (device_got(), (std::vector<Bytes> { { 0xb0, (juce::uint8) cut.cc, (juce::uint8) cut.get_midi_val (target) } }));
    EXPECT_EQ ((int) control_of_key (cutoff_key).slider.getValue(), target);

    // The synth page's control moves the slot.
    control_of_key (res_key).slider.setValue (12, juce::sendNotificationSync);
    exchange();
    EXPECT_EQ ((int) b.slot_slider (1)->getValue(), 12);

    // The mapped slots' captions run along the sliders, whole.
    for (int i : { 0, 1 })
    {
        auto& caption = dynamic_cast<kel_gui::LabelSlider&> (*b.m_controls[i]).caption;
        EXPECT_TRUE (shown (caption));
        EXPECT_LE (caption.getFont().getStringWidthFloat (caption.getText()), (float) caption.getHeight()) << i;
    }
    shoot_bank ("control_bank_subpanel.png");
}

// The slot menu's "Assign" and the pads' "Assign X" list each parameter once, under the captions
// the pages show: no internal group key ("m8") and no part's list repeated.
TEST_F (WindowControlBankTest, AssignMenusListEachParameterOnceUnderItsCaptions)
{
    open_bank();
    auto& pad = gui()->get_xy_panel().m_strips[0]->m_pad;
    auto const cut_index = param (cutoff_key).index;

    struct Case
    {
        char const* menu;
        juce::PopupMenu built;
        int cutoff_id;
        char const* cutoff_path;
    };

    for (auto const& c : { Case { "bank", bank().build_slot_menu (0, false), PerformControls::menu_assign_base + cut_index,
                                  "Assign > Synth 1 > Filter > Cutoff" },
                           Case { "pad", pad.build_menu(), kel_gui::XYPad::assign_x + cut_index,
                                  "Assign X > Synth 1 > Filter > Cutoff" } })
    {
        SCOPED_TRACE (c.menu);
        auto const paths = kf_test::paths_of (c.built);
        juce::StringArray seen;

        for (auto const& path : paths)
        {
            EXPECT_FALSE (seen.contains (path)) << path << " is listed twice";
            seen.add (path);

            for (auto const& caption : juce::StringArray::fromTokens (path, ">", ""))
                EXPECT_TRUE (juce::CharacterFunctions::isUpperCase (caption.trim()[0]) || caption.trim().startsWith ("["))
                    << "\"" << caption.trim() << "\" in " << path;
        }

        auto const with_cutoff = kf_test::items_of (c.built).count (c.cutoff_id);
        EXPECT_EQ (with_cutoff, 1u);
        EXPECT_TRUE (paths.contains (c.cutoff_path)) << paths.joinIntoString ("\n");
    }
}

TEST_F (WindowControlBankTest, TheRealSlotMenuShowsClearAssignAndLearn)
{
    open_bank();
    auto& b = bank();
    b.handle_slot_menu (2, PerformControls::menu_assign_base + param (cutoff_key).index, false);

    auto* slider = b.slot_slider (2);
    ASSERT_TRUE (slider->right_click_callback != nullptr);
    slider->right_click_callback();
    kf_test::pump_pending();

    juce::Component* menu = nullptr;
    for (int i = 0; i < juce::Desktop::getInstance().getNumComponents(); ++i)
        if (auto* c = juce::Desktop::getInstance().getComponent (i); c != nullptr && c->getName() == "menu" && c->isShowing())
            menu = c;

    ASSERT_NE (menu, nullptr) << "the slot menu is shown";
    EXPECT_GT (menu->getHeight(), 3 * 15) << "Clear, Assign and MIDI Learn";
    kf_test::save_png (menu->createComponentSnapshot (menu->getLocalBounds(), true, 1.0f), "control_bank_slot_menu.png");
    EXPECT_TRUE (juce::PopupMenu::dismissAllActiveMenus());
    kf_test::pump_pending();
    EXPECT_EQ (b.m_mapped[2].getComponent(), &control_of_key (cutoff_key)) << "a dismissed menu does nothing";
}

TEST_F (WindowControlBankTest, TheBankAssignmentIsSavedAsItsDocument)
{
    auto& res = param (res_key);
    gui()->uic_map_custom (&res, 2, true);
    auto const text = m_processor->get_app()->get_app_state().get_settings_file()->getValue ("perform_controls");
    EXPECT_EQ (text, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<perform_controls>\r\n  <Perform>\r\n"
                     "    <Controls id_2=\"" + juce::String (res.index) + "\" min_2=\"0\" max_2=\"100\"/>\r\n"
                     "    <Banks/>\r\n  </Perform>\r\n</perform_controls>\r\n");
}

// A touch layout: pages of eight Map and Learn buttons with captions, the page button, and a
// pick with "M1" then a control of the synth page.
TEST_F (WindowControlBankTest, TabletPagesOfEightAndPickMode)
{
    if (! kel_app::AppState::m_tablet)
        GTEST_SKIP() << "runs in the tablet process";

    open_bank();
    auto& b = bank();
    ASSERT_NE (b.m_page_button, nullptr);
    ASSERT_EQ (b.m_learn_buttons.size(), 16);
    EXPECT_TRUE (shown (*b.m_page_button));
    EXPECT_EQ (b.m_page_button->getButtonText(), "1 - 8");

    auto const page_shows = [&] (int first)
    {
        for (int i = 0; i < 16; ++i)
        {
            SCOPED_TRACE (i);
            auto const on = i >= first && i < first + 8;
            EXPECT_EQ (b.m_map_buttons[i]->isVisible(), on);
            EXPECT_EQ (b.m_learn_buttons[i]->isVisible(), on);
            EXPECT_FALSE (b.m_controls[i]->isVisible());
            if (on)
            {
                EXPECT_EQ (b.m_map_buttons[i]->getButtonText(), "M" + juce::String (i + 1));
                EXPECT_TRUE (b.getLocalBounds().contains (b.m_learn_labels[i]->getBounds()));
                EXPECT_FALSE (b.m_map_buttons[i]->getBounds().intersects (b.m_page_button->getBounds()));
            }
        }
    };

    page_shows (0);
    EXPECT_EQ (b.m_learn_labels[0]->getText(), "[None]");

    // "M1", then the cutoff's control: slot 1 is mapped and its caption names it.
    b.m_map_buttons[0]->triggerClick();
    kf_test::pump_pending();
    ASSERT_TRUE (b.m_mapping);
    auto& cutoff = control_of_key (cutoff_key);
    EXPECT_EQ (cutoff.slider.mapping_target, &b);
    pick (cutoff.slider);
    kf_test::pump_pending();
    EXPECT_EQ (b.m_mapped[0].getComponent(), &cutoff);
    EXPECT_EQ (b.m_learn_labels[0]->getText(), param (cutoff_key).mapping_name);
    EXPECT_FALSE (b.m_mapping);
    EXPECT_EQ (cutoff.slider.mapping_target, nullptr);

    shoot_bank ("control_bank_tablet.png");

    b.m_page_button->triggerClick();
    kf_test::pump_pending();
    EXPECT_EQ (b.m_page_button->getButtonText(), "9 - 16");
    page_shows (8);
}

} // namespace
