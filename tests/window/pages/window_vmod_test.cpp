// The V-Mod page in the Reruzov window as the standalone starts it on the emulated device: off
// as this application ships it (no page, no selector item, no parameters), and on in a window
// built with the switch "has_vmod" and the page's parameters, opened through its selector item
// (build/test/screenshots/vmods.png).

#include "kel_gui/labelled/LabelMultiCombo.h"
#include "kel_gui/vmod/VMods.h"
#include "kel_kfmod_reruzov/gui/MainGUI.h"
#include "support/platform/MessagePump.h"
#include "support/device/ReruzovOnDevice.h"
#include "support/views/Screenshots.h"
#include "support/views/VModTestOptions.h"

#include <gtest/gtest.h>

namespace
{

using Window = kel_gui::MainGUI_Base;

juce::StringArray selector_texts (kel_gui::Selector_Base& bar)
{
    juce::StringArray texts;
    kel_gui::Selector_Base::iterate (bar.flex_box, [&texts] (juce::Component* c) {
        if (auto* button = dynamic_cast<juce::TextButton*> (c))
            texts.add (button->getButtonText());
        return false;
    });
    return texts;
}

class WindowVModTest : public kf_test::ReruzovOnDeviceTest
{
protected:
    // The window; with_vmod builds it with the switch on and the page's parameters registered.
    void open (bool with_vmod)
    {
        start_and_fetch (Mode::reruzov, [this, with_vmod] (kf_test::EmulatedDevice&) {
            if (! with_vmod)
                return;

            m_processor->get_app()->get_app_state().set_switch ("has_vmod", true);
            kf_test::VMod_Test_Options::add_parameters (*m_params);
        });
        ASSERT_NE (gui(), nullptr);
        ASSERT_TRUE (kf_test::pump_until ([this] { return gui()->has_started(); }));
        gui()->stopTimer();
        exchange();
    }

    kel_kf::Reruzov::MainGUI* gui() const
    {
        return dynamic_cast<kel_kf::Reruzov::MainGUI*> (m_processor->get_app()->get_main_gui_interface());
    }
};

TEST_F (WindowVModTest, AsShippedThereIsNoPageNoItemAndNoParameter)
{
    open (false);
    auto& w = *gui();
    EXPECT_EQ (w.get_vmods(), nullptr);
    ASSERT_NE (w.get_main_selector(), nullptr);
    EXPECT_FALSE (selector_texts (*w.get_main_selector()).contains ("V-Mod"));

    for (auto const* key : { "/vmoda/source1", "/vmodh/bypass", "/vlfo1/type", "/venv4/attack" })
        EXPECT_EQ (m_params->get_param_ (key), nullptr) << key;
}

TEST_F (WindowVModTest, TheSelectorItemOpensThePageOverTheEngine)
{
    open (true);
    auto& w = *gui();
    auto* page = w.get_vmods();
    ASSERT_NE (page, nullptr);
    ASSERT_TRUE (selector_texts (*w.get_main_selector()).contains ("V-Mod"));
    EXPECT_FALSE (page->isVisible());

    w.get_item (Window::item_vmod).triggerClick();
    kf_test::pump_pending();

    ASSERT_EQ (w.get_view_mode(), Window::view_vmods);
    ASSERT_TRUE (page->isVisible());
    ASSERT_FALSE (page->getBounds().isEmpty());
    EXPECT_EQ (page->vmods[0]->get_name(), "V-Mod  1");
    EXPECT_EQ (page->lfos.lfo_sections[0]->get_name(), "LFO  1");
    EXPECT_EQ (page->envs.env_sections[0]->get_name(), "Env  1");
    EXPECT_GT (page->dest_names.size(), 1) << "the device's parameters are offered as destinations";

    // Nothing of the window lies over the page.
    auto const in_window = w.getLocalArea (page, page->getLocalBounds());

    for (auto* child : w.getChildren())
        if (child != page && child->isVisible() && child->getBounds().intersects (in_window)
            && ! child->getBounds().contains (in_window))
            ADD_FAILURE() << "overlaps the page: " << child->getName();

    // A destination picked in V-Mod 2's grid reaches the hub's modulator and enables its sources.
    auto* grid = dynamic_cast<kel_gui::LabelMultiCombo*> (page->vmods[1]->get_control (2));
    ASSERT_NE (grid, nullptr);
    grid->combo.setSelectedItemIndex (3, juce::sendNotificationSync);
    kf_test::pump_pending();
    EXPECT_EQ (m_params->get_param_ ("/vmodb/dest")->val.load(), 3);
    EXPECT_EQ (m_hub->get_vmod (1)->dest, page->dest_params[3]);
    EXPECT_TRUE (page->vmods[1]->get_control (0)->isEnabled());
    EXPECT_FALSE (page->vmods[0]->get_control (0)->isEnabled());

    auto const image = w.createComponentSnapshot (w.getLocalBounds(), true, 1.0f);
    kf_test::save_png (image, "vmods.png");

    // The page between its sections is black; a title shows colour-map entry 5.
    auto const gap = w.getLocalArea (page, page->vmods[1]->getBounds()).translated (-3, 0).withWidth (1);
    EXPECT_EQ (image.getPixelAt (gap.getX(), gap.getCentreY()), juce::Colours::black);

    auto& section = *page->vmods[2];
    EXPECT_EQ (section.get_header_colour(), m_processor->get_app()->get_app_state().get_colour (5));
}

} // namespace
