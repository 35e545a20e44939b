// A musician's route through the Reruzov window: the window started as the standalone starts
// it, the part and view buttons of the selector bar pressed as a click would, and the whole
// window saved after each press.

#include "kel_gui/panels/Selector_Base.h"
#include "support/ReruzovPages.h"

#include <gtest/gtest.h>

namespace
{

class WindowRouteTest : public kf_test::ReruzovPagesTest
{
protected:
    void SetUp() override { start_pages(); }

    // Shown in the window: it and every parent up to the window are visible, with a size.
    bool shown (juce::Component& c) const
    {
        for (auto* p = &c; p != nullptr && p != gui(); p = p->getParentComponent())
            if (! p->isVisible() || p->getBounds().isEmpty())
                return false;

        return true;
    }

    kel_gui::MyTextButton* bar_button (juce::String const& text)
    {
        for (auto* b : gui()->get_main_selector()->buttons)
            if (b->getButtonText() == text)
                return b;

        return nullptr;
    }
};

TEST_F (WindowRouteTest, SelectorButtonsReachEachPage)
{
    struct Step
    {
        char const* button;
        char const* picture;
        std::function<bool()> shown;
    };

    Step const steps[] = {
        { "Synth 2", "route_synth2.png", [this] { return shown (page (1)->osc1) && ! shown (*page (0)); } },
        { "Session", "route_session.png", [this] { return shown (session()->drum_1) && ! shown (*page (1)); } },
        { "Synth 1", "route_synth1.png", [this] { return shown (page (0)->osc1); } },
        { "Macro", "route_macro.png", [this] { return shown (*page (0)->macros()) && ! shown (page (0)->osc1); } },
        { "Mod", "route_mod.png", [this] { return shown (*page (0)->mods()) && ! shown (*page (0)->macros()); } },
    };

    for (auto const& s : steps)
    {
        SCOPED_TRACE (s.button);
        auto* b = bar_button (s.button);
        ASSERT_NE (b, nullptr);
        ASSERT_TRUE (shown (*b));
        m_dialogs->script (0);      // "Ok" when asked to leave the edited patch
        b->triggerClick();
        kf_test::pump_pending();
        EXPECT_TRUE (s.shown());
        shoot (*gui(), s.picture);
    }
}

} // namespace
