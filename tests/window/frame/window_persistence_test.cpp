// What the Reruzov window keeps: the synth colours and the sessions in the application state,
// the colours from the settings file, the sessions, the zoom, the global XY set and the control
// bank across a restart of the application, and the XY pads with each patch.

#include "kel_gui/status/StatusBar.h"
#include "kel_gui/perform/PerformControls.h"
#include "kel_gui/perform/XYPanel.h"
#include "kel_gui/presets/Presets_UI.h"
#include "kel_kfmod_reruzov/Reruzov_Session.h"
#include "support/views/ReruzovPages.h"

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

    kel_midi::Parameter* param (juce::String const& key) const { return m_params->get_param_ (key); }
    juce::PropertiesFile& settings() const { return *m_processor->get_app()->get_app_state().get_settings_file(); }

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

    // Not a sessions file, an instruction left open, bytes that are not UTF-8: each is read by
    // the program's own XML reader, refused, and left as it is.
    for (std::string const& damaged : { std::string ("<NotSessions/>"), std::string ("<Sessions><?pi "),
                                       std::string ("<Sessions a=\"\xff\xfe\"/>") })
    {
        SCOPED_TRACE (damaged);
        ASSERT_TRUE (file.replaceWithData (damaged.data(), damaged.size()));
        EXPECT_TRUE (gui()->load_sessions().failed());
        juce::MemoryBlock after;
        ASSERT_TRUE (file.loadFileAsData (after));
        EXPECT_EQ (std::string (static_cast<char const*> (after.getData()), after.getSize()), damaged) << "left as it was";
        EXPECT_EQ (stored (3).program_1, 7);
    }
}

// A zoom, a global XY mapping and a control-bank assignment made in the window are there again
// after the application was closed and started again over the same home.
TEST_F (WindowPersistenceTest, ZoomXYAndControlBankSurviveARestart)
{
    auto& w = *gui();
    auto* bar = w.get_status_bar();
    ASSERT_NE (bar, nullptr);
    auto* cutoff = param ("/s1/filter/cutoff");
    auto* resonance = param ("/s1/filter/res");
    ASSERT_TRUE (cutoff != nullptr && resonance != nullptr);
    auto const xy_slot = (size_t) kel_gui::XYPanel::slot_of (1, true);

    bar->get_zoom_slider().setValue (1.3, juce::dontSendNotification);
    w.handleCommandMessage (kel_gui::MainGUI_Base::command_zoom);
    w.uic_map_xy (cutoff, true, 1, true, true);
    w.uic_map_custom (resonance, 2, true);
    ASSERT_FLOAT_EQ (w.get_zoom(), 1.3f);
    // The registry goes with the application: its names are kept here.
    auto const xy_name = cutoff->mapping_name;
    auto const bank_key = resonance->key;

    // Saved at once, the two mappings as XML text in the default format.
    auto& on_disk = settings();
    EXPECT_FALSE (on_disk.needsToBeSaved());
    EXPECT_NEAR (on_disk.getDoubleValue ("zoom_"), 1.3, 1e-6);

    for (auto const* key : { "xy_global", "perform_controls" })
    {
        SCOPED_TRACE (key);
        auto const text = on_disk.getValue (key);
        EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"));
        auto const element = juce::parseXML (text);
        ASSERT_NE (element, nullptr);
        EXPECT_EQ (element->getTagName(), key);
    }

    stop();
    start_pages();
    auto& again = *gui();
    EXPECT_FLOAT_EQ (again.get_zoom(), 1.3f);
    auto& panel = again.get_xy_panel();
    ASSERT_GE (panel.m_global_xy.ids[xy_slot], 0);
    EXPECT_EQ (panel.m_names[panel.m_global_xy.ids[xy_slot]], xy_name);
    auto& bank = again.get_perform_controls();
    auto const* mapped = bank.find_param (bank.m_mapped[2].getComponent());
    ASSERT_NE (mapped, nullptr);
    EXPECT_EQ (mapped->key, bank_key);
}

// A control-surface build ("kfcontrol") keeps no zoom of its own in the settings.
TEST_F (WindowPersistenceTest, AControlSurfaceBuildWritesNoZoom)
{
    auto& w = *gui();
    auto& state = m_processor->get_app()->get_app_state();
    juce::TemporaryFile temp ("props");
    juce::PropertiesFile file (temp.getFile(), juce::PropertiesFile::Options());

    state.set_switch ("kfcontrol", true);
    w.store_props (file);
    EXPECT_FALSE (file.containsKey ("zoom_"));

    state.set_switch ("kfcontrol", false);
    w.store_props (file);
    EXPECT_TRUE (file.containsKey ("zoom_"));
}

// The zoom of a state is taken only while a load of everything restores settings, and only a
// positive number; the window keeps nothing else there.
TEST_F (WindowPersistenceTest, StateZoomIsTakenOnlyWhenValid)
{
    auto& w = *gui();
    kel_app::AppState::m_standalone = true;

    struct Case
    {
        char const* zoom;
        bool restoring;
        float expected;
    };

    Case const cases[] = {
        { "1.25", true, 1.25f }, { "1.5", false, 1.25f }, { "abc", true, 1.25f }, { "0", true, 1.25f },
        { "-2", true, 1.25f },   { "inf", true, 1.25f },  { "nan", true, 1.25f }, { "0.8", true, 0.8f },
    };

    for (auto const& c : cases)
    {
        SCOPED_TRACE (juce::String (c.zoom) + (c.restoring ? " restoring settings" : " plain restore"));
        m_hub->restore_settings = c.restoring;
        juce::XmlElement state ("State");
        state.setAttribute ("zoom", c.zoom);
        w.restore (state);
        EXPECT_FLOAT_EQ (w.get_zoom(), c.expected);
    }

    m_hub->restore_settings = false;
    juce::XmlElement stored ("State");
    w.store (stored);
    EXPECT_FALSE (stored.hasAttribute ("zoom"));
}

// The patch's XY records take the panel's patch set (ids into the pads' name list) and windows,
// and give them back; loading also shows the patch's rating in the status bar and maps the pads.
TEST_F (WindowPersistenceTest, PatchXYRecordsSurviveSaveAndLoad)
{
    auto& w = *gui();
    auto& panel = w.get_xy_panel();
    auto const keys = { "/s1/filter/cutoff", "/s1/filter/res", "/s1/filter/drive" };
    std::vector<int> ids;

    for (auto const* key : keys)
    {
        ASSERT_NE (param (key), nullptr) << key;
        ids.push_back (panel.m_names.indexOf (param (key)->mapping_name));
        ASSERT_GE (ids.back(), 0) << key;
    }

    ASSERT_TRUE (panel.map_control (false, 0, false, panel.m_names[ids[0]]));
    ASSERT_TRUE (panel.map_control (false, 0, true, panel.m_names[ids[1]]));
    ASSERT_TRUE (panel.map_control (false, 3, true, panel.m_names[ids[2]]));
    ASSERT_TRUE (panel.map_control (true, 2, false, panel.m_names[ids[1]])) << "the global set stays out of the patch";

    for (size_t i = 0; i < panel.m_patch_xy.mins.size(); ++i)
    {
        panel.m_patch_xy.mins[i] = (int) i;
        panel.m_patch_xy.maxs[i] = 90 + (int) i;
    }

    auto const saved = panel.m_patch_xy;
    auto& patch = slot (3);
    w.save (patch);

    EXPECT_EQ (patch.xy_slots[0].param, ids[0]);
    EXPECT_EQ (patch.xy_slots[1].param, ids[1]);
    EXPECT_EQ (patch.xy_slots[7].param, ids[2]);
    EXPECT_EQ (patch.xy_slots[4].param, -1);
    EXPECT_EQ (patch.xy_slots[5].min, 5);
    EXPECT_EQ (patch.xy_slots[5].max, 95);

    struct Rating
    {
        int rating, index;
    };

    for (auto const r : { Rating { 0, 4 }, Rating { 4, 0 }, Rating { 2, 2 } })
    {
        SCOPED_TRACE (r.rating);
        panel.m_patch_xy.reset();
        patch.set_rating (r.rating, kel_app::Preset_Interface::Attribute::none);
        w.load (patch);
        EXPECT_EQ (panel.m_patch_xy.ids, saved.ids);
        EXPECT_EQ (panel.m_patch_xy.mins, saved.mins);
        EXPECT_EQ (panel.m_patch_xy.maxs, saved.maxs);
        EXPECT_EQ (w.get_status_bar()->get_rating_combo().getSelectedItemIndex(), r.index);
    }

    // The pads show the patch's set after the load, windows included.
    ASSERT_FALSE (panel.m_global);
    EXPECT_EQ (panel.m_strips[0]->m_pad.m_x_param, param (keys.begin()[0]));
    EXPECT_EQ (panel.m_strips[3]->m_pad.m_y_param, param (keys.begin()[2]));
    EXPECT_EQ (panel.m_strips[3]->m_pad.m_y_window, (kel_gui::XY_Window { 7, 97 }));
    EXPECT_EQ (panel.m_strips[3]->m_y_caption.getText(), panel.m_names[ids[2]]);

    // An id beyond the name list (a patch from a device with more parameters) loads unmapped.
    patch.xy_slots[2].param = panel.m_names.size();
    w.load (patch);
    EXPECT_EQ (panel.m_patch_xy.ids[2], -1);
    EXPECT_EQ (panel.m_strips[1]->m_x_id, -1);

    // Picking the slot on the patch bar brings its mapping along with its sound.
    patch.xy_slots[2].param = -1;
    panel.m_patch_xy.reset();
    ASSERT_TRUE (w.get_patch_bar()->load_preset (3, false, false, false));
    EXPECT_EQ (panel.m_patch_xy.ids, saved.ids);
}

} // namespace
