// The XY pads in the Reruzov window, opened as a musician opens them ("Full", then "XY Perf", with
// Shift for the global set): a drag reaches the emulated device through the page's controls, the
// strips read whole, the pad menu offers the registry's parameters, and the global set is saved.

#include "kel_gui/perform/XYPanel.h"
#include "kel_gui/presets/Presets_UI.h"
#include "support/views/HeldKeys.h"
#include "support/views/Legibility.h"
#include "support/views/MenuItems.h"
#include "support/views/ReruzovPages.h"

#include <gtest/gtest.h>

namespace
{

using kel_gui::MainGUI_Base;
using kel_gui::XYPad;
using kel_gui::XYPanel;

class WindowXYTest : public kf_test::ReruzovPagesTest
{
protected:
    void SetUp() override { start_pages(); }

    XYPanel& xy() const { return gui()->get_xy_panel(); }
    Section& section (char const* title) const { return *section_titled (*page (0), title); }

    // Every strip shows its pad and its Map buttons inside it, side by side with nothing over
    // another, the whole panel inside the window.
    void expect_strips_laid_out()
    {
        auto& panel = xy();
        ASSERT_TRUE (shown (panel));
        EXPECT_TRUE (gui()->getLocalBounds().contains (gui()->getLocalArea (&panel, panel.getLocalBounds())));

        for (auto* strip : panel.m_strips)
        {
            SCOPED_TRACE (strip->m_index);
            auto const area = strip->getLocalBounds();
            EXPECT_TRUE (panel.getLocalBounds().contains (strip->getBounds()));
            EXPECT_TRUE (shown (strip->m_pad));
            EXPECT_EQ (strip->m_pad.getWidth(), strip->m_pad.getHeight());
            EXPECT_GT (strip->m_pad.m_travel, 0);

            // With the pad's right-click menu the Map buttons have no place and are not shown.
            auto const rhm = m_processor->get_app()->get_app_state().get_switch ("has_control_rhm");

            for (auto* b : { &strip->m_map_x, &strip->m_map_y })
            {
                SCOPED_TRACE (b->getButtonText());
                ASSERT_EQ (shown (*b), ! rhm);

                if (rhm)
                    continue;

                EXPECT_TRUE (area.contains (b->getBounds()));
                EXPECT_FALSE (b->getBounds().intersects (strip->m_pad.getBounds()));
                auto const font = b->getLookAndFeel().getTextButtonFont (*b, b->getHeight());
                EXPECT_LE (font.getStringWidthFloat (b->getButtonText()), (float) b->getWidth()) << "the text reads whole";
            }

            EXPECT_FALSE (strip->m_map_x.getBounds().intersects (strip->m_map_y.getBounds()));
        }

        EXPECT_TRUE (kf_test::cut_texts (panel).isEmpty()) << kf_test::cut_texts (panel).joinIntoString ("; ");
    }
};

TEST_F (WindowXYTest, XyPerfDragSendsBothMappedControlsToTheDevice)
{
    open_from_full (MainGUI_Base::item_xy_perf);
    ASSERT_FALSE (xy().m_global);
    expect_strips_laid_out();

    // Mapped from the controls' mapping menus, as "Map to XY" does.
    auto& w = *gui();
    w.uic_map_xy (&param ("/s1/filter/cutoff"), false, 0, false, true);
    w.uic_map_xy (&param ("/s1/filter/res"), false, 0, true, true);
    w.uic_map_xy (&param ("/s1/filter/drive"), false, 2, false, true);
    w.uic_map_xy (&param ("/s1/filter/track"), false, 2, true, true);
    auto& pad = xy().m_strips[0]->m_pad;
    ASSERT_TRUE (pad.is_mapped());
    auto const t = pad.m_travel;

    EXPECT_EQ (after ([&] { pad.process_mouse (t, 0); }), (std::vector<Bytes> { { 0xb0, 74, 127 }, { 0xb0, 71, 127 } }));
    EXPECT_EQ ((int) slider_of (section ("Filter"), "/cutoff")->getValue(), 127) << "the page's control shows it";
    EXPECT_EQ (after ([&] { pad.process_mouse (0, t); }), (std::vector<Bytes> { { 0xb0, 74, 0 }, { 0xb0, 71, 0 } }));

    // The page's knob moves the puck back up.
    slider_of (section ("Filter"), "/res")->setValue (127, juce::sendNotificationSync);
    EXPECT_EQ (pad.m_pos.y, 0);

    auto& third = xy().m_strips[2]->m_pad;
    ASSERT_TRUE (third.is_mapped());
    third.process_mouse (third.m_travel * 3 / 4, third.m_travel / 3);
    exchange();
    shoot (*gui(), "xy_strips.png");
}

TEST_F (WindowXYTest, ShiftXyPerfShowsTheGlobalSetAndAMappingIsSaved)
{
    auto& w = *gui();
    w.uic_map_xy (&param ("/s1/filter/cutoff"), false, 1, false, true);   // patch set, pad 2 X

    w.get_expand_button()->triggerClick();
    kf_test::pump_pending();
    {
        kf_test::Held_Keys shift (juce::ModifierKeys::shiftModifier);
        w.get_item (MainGUI_Base::item_xy_perf).triggerClick();
        kf_test::pump_pending();
    }

    ASSERT_TRUE (xy().m_global);
    expect_strips_laid_out();
    EXPECT_EQ (xy().m_strips[1]->m_pad.m_x_param, nullptr) << "the global set is empty";

    w.uic_map_xy (&param ("/s1/filter/res"), true, 1, true, true);
    w.uic_map_xy (&param ("/s1/filter/cutoff"), true, 1, false, true);
    auto& pad = xy().m_strips[1]->m_pad;
    ASSERT_TRUE (pad.is_mapped());
    EXPECT_EQ (after ([&] { pad.process_mouse (pad.m_travel, pad.m_travel / 2); }),
               (std::vector<Bytes> { { 0xb0, 74, 127 }, { 0xb0, 71, 64 } }));

    // Saved at once: the settings hold the global set by name index.
    auto const text = m_processor->get_app()->get_app_state().get_settings_file()->getValue ("xy_global");
    auto const doc = juce::parseXML (text);
    ASSERT_NE (doc, nullptr);
    auto const* e = doc->getChildByName ("GlobalXY");
    ASSERT_NE (e, nullptr);
    EXPECT_EQ (e->getIntAttribute ("id_2") - 1, xy().m_names.indexOf (param ("/s1/filter/cutoff").mapping_name));
    EXPECT_EQ (e->getIntAttribute ("id_3") - 1, xy().m_names.indexOf (param ("/s1/filter/res").mapping_name));
    shoot (*gui(), "xy_global.png");

    // Back to the patch set: its own mapping returns.
    w.get_item (MainGUI_Base::item_xy_perf).triggerClick();
    kf_test::pump_pending();
    {
        kf_test::Held_Keys shift (juce::ModifierKeys::shiftModifier);
        w.get_item (MainGUI_Base::item_xy_perf).triggerClick();
        kf_test::pump_pending();
    }
    EXPECT_FALSE (xy().m_global);
    EXPECT_EQ (pad.m_x_param, &param ("/s1/filter/cutoff"));
    EXPECT_EQ (pad.m_y_param, nullptr);
}

// A pad mapping stored with its patch and a global set are there again after the application
// was closed and started again over the same home.
TEST_F (WindowXYTest, PatchAndGlobalMappingsSurviveARestart)
{
    auto& w = *gui();
    auto& cutoff = param ("/s1/filter/cutoff");
    auto& res = param ("/s1/filter/res");
    w.uic_map_xy (&cutoff, false, 1, true, true);
    w.uic_map_xy (&res, true, 3, false, true);
    auto const cutoff_id = xy().m_names.indexOf (cutoff.mapping_name);
    auto const res_id = xy().m_names.indexOf (res.mapping_name);
    w.save (slot (4));
    ASSERT_TRUE (m_processor->get_app()->do_auto_save_new (4, kel_app::AudioApp_Interface::Auto_Save::none));

    stop();
    start_pages();
    ASSERT_TRUE (gui()->get_patch_bar()->load_preset (4, false, false, false));
    EXPECT_EQ (xy().m_patch_xy.ids[3], cutoff_id);
    EXPECT_EQ (xy().m_strips[1]->m_pad.m_y_param, m_params->get_param_ ("/s1/filter/cutoff"));
    EXPECT_EQ (xy().m_global_xy.ids[6], res_id);
}

TEST_F (WindowXYTest, ThePadMenuOffersTheRegistrysParameters)
{
    open_from_full (MainGUI_Base::item_xy_perf);
    auto& pad = xy().m_strips[3]->m_pad;
    auto const menu = pad.build_menu();
    auto const items = kf_test::items_of (menu);
    auto& cutoff = param ("/s1/filter/cutoff");
    auto& res = param ("/s1/filter/res");

    ASSERT_EQ (items.count (XYPad::assign_x + cutoff.index), 1u);
    EXPECT_EQ (items.count (XYPad::assign_y + res.index), 1u);
    EXPECT_EQ (items.count (XYPad::random_x_any), 0u) << "the Reruzov lists no random assignments";
    EXPECT_EQ (items.at (XYPad::invert_x).first, "Invert X");

    juce::StringArray top;
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        top.add (it.getItem().text);
    top.removeEmptyStrings();
    EXPECT_EQ (top, juce::StringArray ({ "Clear X", "Clear Y", "Clear X & Y", "Assign X", "Assign Y", "Invert X", "Invert Y" }));

    pad.handle_menu (XYPad::assign_x + cutoff.index);
    pad.handle_menu (XYPad::assign_y + res.index);
    EXPECT_EQ (pad.m_x_param, &cutoff);
    EXPECT_EQ (pad.m_y_param, &res);
    EXPECT_EQ (xy().m_patch_xy.ids[6], xy().m_names.indexOf (cutoff.mapping_name));
    EXPECT_TRUE (gui()->get_patch_bar() != nullptr);
}

} // namespace
