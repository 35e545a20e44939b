// What the Reruzov window keeps: the synth colours and the sessions in the application state,
// the colours from the settings file, and the sessions across a restart of the application.

#include "kel_kfmod_reruzov/Reruzov_Session.h"
#include "support/ReruzovPages.h"

#include <gtest/gtest.h>

namespace
{

using kel_kf::Reruzov::Reruzov_Session;

class WindowPersistenceTest : public kf_test::ReruzovPagesTest
{
protected:
    void SetUp() override { start_pages(); }

    Reruzov_Session& stored (int index)
    {
        return *dynamic_cast<Reruzov_Session*> (gui()->get_session_bank().get (index, kel_app::Presets_Interface::Lookup::load));
    }

    juce::Colour map_colour (int i) const { return m_processor->get_app()->get_app_state().get_colour (i); }

    static juce::XmlElement state_with (std::vector<std::pair<char const*, juce::uint32>> const& colours)
    {
        juce::XmlElement state ("State");

        for (auto const& [name, argb] : colours)
            state.setAttribute (name, (int) argb);

        return state;
    }
};

// Colours go into the state only during a save of everything; the sessions always do. A restore
// takes the colours only when both are there, and not right after the settings file gave them.
TEST_F (WindowPersistenceTest, ColoursAndSessionsInTheState)
{
    auto& w = *gui();

    for (auto const save_all : { false, true })
    {
        SCOPED_TRACE (save_all ? "save all" : "plain store");
        m_hub->store_settings = save_all;
        juce::XmlElement state ("State");
        w.store (state);
        EXPECT_EQ (state.hasAttribute ("colour_s1"), save_all);
        EXPECT_EQ (state.hasAttribute ("colour_s2"), save_all);

        if (save_all)
            EXPECT_EQ ((juce::uint32) state.getIntAttribute ("colour_s1"), 0xffff00ffu);

        int sessions = 0;

        for (auto* child : state.getChildWithTagNameIterator ("Patch"))
            sessions += child != nullptr;

        for (auto* bank : state.getChildIterator())
            for (auto* child : bank->getChildWithTagNameIterator ("Patch"))
                sessions += child != nullptr;

        EXPECT_EQ (sessions, kel_kf::Reruzov::MainGUI::num_sessions);
    }

    m_hub->store_settings = false;

    struct Step
    {
        char const* what;
        std::function<void()> before;
        std::vector<std::pair<char const*, juce::uint32>> attributes;
        juce::uint32 colour_1, colour_2;
    };

    Step const steps[] = {
        { "only one attribute", [] {}, { { "colour_s1", 0xff112233 } }, 0xffff00ff, 0xff32cd32 },
        { "both", [] {}, { { "colour_s1", 0xff112233 }, { "colour_s2", 0xff445566 } }, 0xff112233, 0xff445566 },
        { "right after the settings file",
          [&] { w.restore_props (*m_processor->get_app()->get_app_state().get_settings_file()); },
          { { "colour_s1", 0xff000080 }, { "colour_s2", 0xff008000 } }, 0xff112233, 0xff445566 },
        { "the next restore", [] {}, { { "colour_s1", 0xff000080 }, { "colour_s2", 0xff008000 } }, 0xff000080, 0xff008000 },
    };

    for (auto const& s : steps)
    {
        SCOPED_TRACE (s.what);
        s.before();
        w.restore (state_with (s.attributes));
        EXPECT_EQ (map_colour (0), juce::Colour (s.colour_1));
        EXPECT_EQ (map_colour (1), juce::Colour (s.colour_2));
        EXPECT_EQ (w.synth1_button.findColour (juce::TextButton::buttonOnColourId), juce::Colour (s.colour_1));
        EXPECT_EQ (page (1)->get_colour(), juce::Colour (s.colour_2));
    }
}

// A session's patch-load mode and programs travel through the state and back.
TEST_F (WindowPersistenceTest, SessionFieldsRoundTrip)
{
    auto& w = *gui();
    auto& s = stored (4);
    s.patch_store_mode = kel_kf::Reruzov::patch_store_prog;
    s.program_1 = 12;
    s.program_2 = 40;

    juce::XmlElement state ("State");
    w.store (state);
    s.patch_store_mode = kel_kf::Reruzov::patch_store_off;
    s.program_1 = s.program_2 = 0;

    w.restore (state);
    auto& back = stored (4);
    EXPECT_EQ (back.patch_store_mode, kel_kf::Reruzov::patch_store_prog);
    EXPECT_EQ (back.program_1, 12);
    EXPECT_EQ (back.program_2, 40);
}

// A session changed on the session page is there again after the application was closed and
// started again; a damaged sessions file is reported and left alone.
TEST_F (WindowPersistenceTest, SessionEditSurvivesARestart)
{
    gui()->select_mode (ViewMode::session, -1);
    session()->preset_changed (2, 3, "Init Session", true);
    ASSERT_EQ (session()->get_current_session_index(), 3);
    auto& mode = session()->patch_load_mode_list;
    mode.select_grid_index (kel_kf::Reruzov::patch_store_prog, juce::sendNotificationSync);
    session()->synth1_patch_list.select_grid_index (7, juce::sendNotificationSync);
    ASSERT_EQ (stored (3).program_1, 7);
    auto const file = gui()->get_sessions_file();
    ASSERT_TRUE (file.existsAsFile());

    stop();
    start_pages();
    EXPECT_EQ (stored (3).patch_store_mode, kel_kf::Reruzov::patch_store_prog);
    EXPECT_EQ (stored (3).program_1, 7);

    ASSERT_TRUE (file.replaceWithText ("<NotSessions/>"));
    EXPECT_TRUE (gui()->load_sessions().failed());
    EXPECT_EQ (file.loadFileAsString(), "<NotSessions/>");
    EXPECT_EQ (stored (3).program_1, 7);
}

} // namespace
