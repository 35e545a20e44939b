// The Reruzov window's parts and views on an emulated device: what the window starts with,
// the part and view buttons of the selector bar pressed as a click would, the question before
// the edited part changes, the view transitions with the bytes they send, and the generic
// items whose handling the window extends.

#include "kel_gui/presets/Presets_UI.h"
#include "kel_gui/perform/XYPanel.h"
#include "kel_kfmod_reruzov/MIDIProcessor.h"
#include "kel_kfmod_reruzov/gui/PerfMixer.h"
#include "kel_kfmod_reruzov/gui/Reruzov_Macros.h"
#include "kel_kfmod_reruzov/gui/Reruzov_PerformanceView.h"
#include "kel_kfmod_reruzov/gui/Reruzov_Setup.h"
#include "kel_kfmod_reruzov/gui/StatusBar.h"
#include "support/views/ReruzovPages.h"

#include <gtest/gtest.h>

namespace
{

using Bytes = kf_test::EmulatedDevice::Bytes;
using Mode = kf_test::EmulatedDevice::Mode;
using Window = kel_kf::Reruzov::MainGUI;
using kf_test::pump_pending;

struct Shift_Held
{
    Shift_Held() { juce::ModifierKeys::currentModifiers = juce::ModifierKeys (juce::ModifierKeys::shiftModifier); }
    ~Shift_Held() { juce::ModifierKeys::currentModifiers = juce::ModifierKeys(); }
};

class WindowPartsTest : public kf_test::ReruzovPagesTest
{
protected:
    // The editor holds the device's patch, which differs from the slot: every part change would
    // ask. The musician here answers yes unless a test scripts otherwise.
    void SetUp() override
    {
        start_pages();
        script_guard ({});
    }

    ~WindowPartsTest() override
    {
        juce::ModifierKeys::currentModifiers = {};

        if (gui() != nullptr && gui()->get_patch_bar() != nullptr)
            gui()->get_patch_bar()->m_can_change = nullptr;
    }

    // The patch bar's question answers from the script (yes when it runs out) and counts.
    void script_guard (std::vector<bool> answers)
    {
        m_answers = std::move (answers);
        m_asked = 0;
        gui()->get_patch_bar()->m_can_change = [this] (std::function<void (bool)> k)
        {
            auto const ok = m_asked < (int) m_answers.size() ? m_answers[(size_t) m_asked] : true;
            ++m_asked;
            k (ok);
            return ok;
        };
    }

    void click (juce::Button& b)
    {
        b.triggerClick();
        pump_pending();
    }

    // The fetch request of the synth's current patch.
    Bytes fetch_of (int synth) const
    {
        auto bytes = header();
        bytes.insert (bytes.end(), { 0x40, (juce::uint8) synth, 0xf7 });
        return bytes;
    }

    std::vector<Bytes> fetches_after (std::function<void()> const& press)
    {
        m_device->clear_received();
        press();
        exchange();
        m_device->wait_idle();
        std::vector<Bytes> fetches;

        for (auto const& b : sysex_got())
            if (b.size() == header().size() + 3 && b[header().size()] == 0x40)
                fetches.push_back (b);

        return fetches;
    }

    // Edits the part the window shows: a synth's filter, or the session's drum level.
    void make_dirty()
    {
        auto const synth = gui()->get_selected_synth();
        auto const* key = synth == -1 ? "/ss/drum1/level" : synth == 1 ? "/s2/filter/cutoff" : "/s1/filter/cutoff";
        m_params->get_param_ (key)->set_val (77, kel_midi::Set::notify_dirty);
        gui()->update_dirty_state (kel_app::MainGUI_Interface::Dirty_Refresh::notify);
        ASSERT_TRUE (gui()->is_patch_dirty());
    }

    std::vector<bool> m_answers;
    int m_asked = 0;
};

// The window as it starts: synth 1 in the Synth view, the bar transparent, the part buttons in
// the synth colours, "Submode" with its three views and "Seq-Auto" as an option button.
TEST_F (WindowPartsTest, Construction)
{
    auto& w = *gui();
    EXPECT_EQ (w.get_selected_synth(), 0);
    EXPECT_EQ (w.get_reruzov_view_mode(), ViewMode::synth);
    EXPECT_TRUE (w.synth1_button.getToggleState());
    EXPECT_TRUE (w.synth_button.getToggleState());
    EXPECT_EQ (w.get_selector()->colour, juce::Colours::transparentBlack);
    EXPECT_EQ (w.get_selector()->reruzov_gui, &w);
    EXPECT_NE (w.get_selector()->midi_processor, nullptr);
    EXPECT_EQ (w.status_bar_h, 20);
    EXPECT_EQ (w.get_session_bank().size(), Window::num_sessions);

    EXPECT_EQ (w.synth1_button.findColour (juce::TextButton::buttonOnColourId), juce::Colour (0xffff00ff));
    EXPECT_EQ (w.synth1_button.findColour (juce::TextButton::textColourOnId), juce::Colours::white);
    EXPECT_EQ (w.synth2_button.findColour (juce::TextButton::buttonColourId), juce::Colour (0xff1b711b));
    EXPECT_EQ (w.synth2_button.findColour (juce::TextButton::textColourOffId), juce::Colours::white);

    EXPECT_EQ (w.submode_combo.getName(), "Submode");
    ASSERT_EQ (w.submode_combo.getNumItems(), 3);
    EXPECT_EQ (w.submode_combo.getItemText (1), "Macro");
    EXPECT_EQ (w.get_item (Window::item_seq_auto).option_button_name, "seq_auto");
    EXPECT_EQ (m_processor->get_app()->get_app_state().get_option_button_val ("seq_auto", -1), 0);
    EXPECT_TRUE (page (0)->isVisible());
    EXPECT_FALSE (page (1)->isVisible());
}

// The synth view's row builds the Reruzov's part pages as init begins: both synth pages, the
// session page and the mixer that shares its values, in that order, each a panel of the window,
// which owns them. The row leaves them to the part buttons: the selected part's button brings its
// page back from a built page (V-Macro, where the view buttons are off), the other part's shows
// that part's page in its place.
TEST_F (WindowPartsTest, TheSynthRowBuildsThePartPagesThatThePartButtonsShow)
{
    auto& w = *gui();
    auto const built = w.get_built_pages (Window::view_synth);
    auto* mixer = static_cast<juce::Component*> (w.get_perf_mixer());
    ASSERT_EQ (built, (std::vector<juce::Component*> { page (0), page (1), session(), mixer }));

    for (auto* part : built)
    {
        SCOPED_TRACE (part->getName().toStdString());
        auto* panel = dynamic_cast<kel_gui::UIComponent_Base*> (part);
        ASSERT_NE (panel, nullptr);
        EXPECT_NE (std::find (w.get_panels().begin(), w.get_panels().end(), panel), w.get_panels().end());
    }

    for (auto* part : std::initializer_list<juce::Component*> { page (0), page (1), session() })
        EXPECT_EQ (part->getParentComponent(), &w);

    EXPECT_EQ (w.synth_pages, (std::vector<kel_gui::SynthMain_Interface*> { page (0), page (1) }));
    EXPECT_EQ (w.get_built_page_item (Window::view_synth), &w.get_item (Window::item_synth));

    click (w.get_item (Window::item_vmacro));
    ASSERT_EQ (w.get_view_mode(), (int) Window::view_vmacros);
    EXPECT_FALSE (page (0)->isVisible());
    EXPECT_FALSE (w.synth_button.isEnabled()) << "the view buttons wait for a synth page";

    click (w.synth1_button);
    EXPECT_EQ (w.get_view_mode(), (int) Window::view_synth);
    EXPECT_TRUE (page (0)->isVisible());
    EXPECT_FALSE (w.get_built_page (Window::view_vmacros)->isVisible());
    EXPECT_FALSE (page (0)->getBounds().isEmpty());

    click (w.synth2_button);
    EXPECT_TRUE (page (1)->isVisible());
    EXPECT_FALSE (page (0)->isVisible());
    EXPECT_EQ (page (1)->getBounds(), page (0)->getBounds());
}

// Presses of the part and view buttons and the generic page changes, one after another, with
// the Reruzov view, the selected synth and the fetches each leaves.
TEST_F (WindowPartsTest, ViewTransitions)
{
    auto& w = *gui();
    auto* hub = m_hub;
    auto* bar = w.get_patch_bar();

    struct Step
    {
        char const* what;
        std::function<void()> act;
        ViewMode view;
        int synth, prev_synth;
        std::vector<Bytes> fetches;
        int hub_part;
    };

    Step const steps[] = {
        { "Synth 2", [&] { click (w.synth2_button); }, ViewMode::synth, 1, 0, { fetch_of (1) }, 1 },
        { "Synth 2 again", [&] { click (w.synth2_button); }, ViewMode::synth, 1, 1, {}, 1 },
        { "Macro", [&] { click (w.macro_button); }, ViewMode::macro, 1, 1, {}, 1 },
        { "Mod", [&] { click (w.mod_button); }, ViewMode::mod, 1, 1, {}, 1 },
        { "Session", [&] { click (w.session_button); }, ViewMode::session, -1, 1, {}, 2 },
        { "Perform then Back", [&] { w.set_view_mode (Window::view_perform); w.set_view_mode (Window::view_previous); },
          ViewMode::session, -1, 1, {}, 2 },
        { "Back path with a synth", [&] { w.set_mode (ViewMode::session, 0); }, ViewMode::session, -1, 0, {}, 2 },
        { "Synth 1", [&] { click (w.synth1_button); }, ViewMode::mod, 0, 0, { fetch_of (0) }, 1 },
        { "V-Macro then Macro", [&] { w.set_view_mode (Window::view_vmacros); click (w.macro_button); }, ViewMode::mod, 0, 0, {}, 1 },
        { "Synth 1 back from V-Macro", [&] { click (w.synth1_button); }, ViewMode::macro, 0, 0, {}, 1 },
        { "Synth view", [&] { click (w.synth_button); }, ViewMode::synth, 0, 0, {}, 1 },
    };

    for (auto const& s : steps)
    {
        SCOPED_TRACE (s.what);
        EXPECT_EQ (fetches_after (s.act), s.fetches);
        EXPECT_EQ (w.get_reruzov_view_mode(), s.view);
        EXPECT_EQ (w.get_selected_synth(), s.synth);
        EXPECT_EQ (w.get_prev_selected_synth(), s.prev_synth);
        EXPECT_EQ (hub->get_current_part(), s.hub_part);

        // The session view binds the bar to the 32 sessions, without device or file transfers.
        auto const in_session = s.view == ViewMode::session;
        EXPECT_EQ (bar->m_presets, in_session ? static_cast<kel_midi::Presets*> (&w.get_session_bank())
                                              : dynamic_cast<kel_midi::Presets*> (m_processor->get_app()->get_presets()));
        EXPECT_EQ (bar->m_options.has_fetch, ! in_session);
        EXPECT_EQ (bar->m_options.has_upload, ! in_session);
        EXPECT_EQ (bar->m_options.has_sysex, ! in_session);
        EXPECT_EQ (bar->m_options.has_audition, ! in_session);
        EXPECT_EQ (page (0)->isVisible(), ! in_session && s.synth == 0 && w.get_view_mode() == Window::view_synth);
        EXPECT_EQ (session()->isVisible(), in_session);
    }
}

// select_mode takes a synth view from the view buttons, whatever it is asked for.
// "Macro" shows the macros: the performance page's Macro row takes their names too.
TEST_F (WindowPartsTest, TheMacroViewRenamesThePerformancePagesMacros)
{
    auto& w = *gui();
    auto* view = dynamic_cast<kel_kf::Reruzov::Reruzov_PerformanceView*> (w.get_performance_view());
    ASSERT_NE (view, nullptr);
    auto* row = view->row (kel_gui::PerformanceView::KnobRow::macro);
    ASSERT_NE (row, nullptr);
    page (0)->macros()->macro (0)->macro_name = "Renamed";
    row->slot_slider (0)->setName ("Stale");

    click (w.macro_button);
    ASSERT_EQ (w.get_reruzov_view_mode(), ViewMode::macro);
    EXPECT_EQ (row->slot_slider (0)->getName(), "Renamed");
}

TEST_F (WindowPartsTest, SelectModeReadsTheViewButtons)
{
    auto& w = *gui();
    w.mod_button.setToggleState (true, juce::dontSendNotification);
    w.select_mode (ViewMode::macro, 0);
    EXPECT_EQ (w.get_reruzov_view_mode(), ViewMode::mod);

    // "Submode" index 1 acts as "Macro".
    w.submode_combo.setSelectedItemIndex (1, juce::sendNotificationSync);
    pump_pending();
    EXPECT_EQ (w.get_reruzov_view_mode(), ViewMode::macro);
    EXPECT_TRUE (w.macro_button.getToggleState());
}

// The question before the edited part changes: asked whenever the part changes, never when the
// edited part's button is pressed again; a no keeps everything, a yes switches; a press that
// changes nothing leaves the dirty state alone.
TEST_F (WindowPartsTest, PartChangesAskFirst)
{
    auto& w = *gui();

    struct Case
    {
        char const* what;
        std::function<void()> before;
        juce::Button* press;
        bool answer;
        int asked;
        int synth_after;
        bool dirty_kept;
        juce::Button* on_after;
    };

    Case const cases[] = {
        { "edited part again", [] {}, &w.synth1_button, true, 0, 0, true, &w.synth1_button },
        { "edited part from Perform", [&] { w.set_view_mode (Window::view_perform); }, &w.synth1_button, true, 0, 0, true,
          &w.synth1_button },
        { "other part, no", [] {}, &w.synth2_button, false, 1, 0, true, &w.synth1_button },
        { "other part, yes", [] {}, &w.synth2_button, true, 1, 1, false, &w.synth2_button },
        { "session, no", [] {}, &w.session_button, false, 1, 1, true, &w.synth2_button },
        { "session, yes", [] {}, &w.session_button, true, 1, -1, false, &w.session_button },
        { "session while shown", [] {}, &w.session_button, false, 1, -1, true, &w.session_button },
        { "synth from session, yes", [] {}, &w.synth1_button, true, 1, 0, false, &w.synth1_button },
    };

    for (auto const& c : cases)
    {
        SCOPED_TRACE (c.what);
        c.before();
        make_dirty();
        script_guard ({ c.answer });
        click (*c.press);
        EXPECT_EQ (m_asked, c.asked);
        EXPECT_EQ (w.get_selected_synth(), c.synth_after);
        if (c.dirty_kept)
            EXPECT_TRUE (w.is_patch_dirty());

        EXPECT_TRUE (c.on_after->getToggleState());
        EXPECT_EQ (w.get_view_mode(), Window::view_synth);
    }
}

// Shift on a part button opens the colour selector on the part's colour and keeps the part.
TEST_F (WindowPartsTest, ShiftOnAPartOpensItsColour)
{
    auto& w = *gui();

    {
        Shift_Held shift;
        click (w.synth2_button);
    }

    auto* picker = dynamic_cast<juce::ColourSelector*> (w.get_colour_selector());
    ASSERT_NE (picker, nullptr);
    EXPECT_EQ (picker->getBounds().getWidth(), Window::colour_selector_w);
    EXPECT_EQ (picker->getBounds().getHeight(), Window::colour_selector_h);
    EXPECT_EQ (picker->getCurrentColour(), juce::Colour (0xff32cd32));
    EXPECT_EQ (w.get_selected_synth(), 0);
    EXPECT_TRUE (w.synth1_button.getToggleState());

    if (auto* box = picker->findParentComponentOfClass<juce::CallOutBox>())
        box->dismiss();

    ASSERT_TRUE (kf_test::pump_until ([&w] { return w.get_colour_selector() == nullptr; }));
}

// Shift on the desktop's XY item switches between the patch's and the global XY set: magenta
// while global, blue while the patch's.
TEST_F (WindowPartsTest, ShiftOnXYTogglesTheGlobalSet)
{
    if (kel_app::AppState::m_tablet || kel_app::AppState::m_phone)
        GTEST_SKIP() << "desktop process only";

    auto& w = *gui();
    auto& xy = w.get_item (Window::item_xy_perf);

    for (auto const global : { true, false })
    {
        SCOPED_TRACE (global);
        Shift_Held shift;
        xy.setToggleState (false, juce::dontSendNotification);
        click (xy);
        EXPECT_EQ (w.is_global_xy_in_use(), global);
        EXPECT_EQ (w.get_xy_panel().m_global, global);
        EXPECT_EQ (xy.findColour (juce::TextButton::buttonOnColourId),
                   juce::Colour (global ? Window::global_xy_colour : Window::patch_xy_colour));
    }
}

// The view buttons: enabled in the synth views; disabled in the session view and while the page
// shows everything at once ("show_full_synth"), which also forces the Synth view.
TEST_F (WindowPartsTest, ViewButtonsFollowTheView)
{
    auto& w = *gui();
    auto* hub = dynamic_cast<kel_kf::Reruzov::MIDIProcessor*> (m_hub);
    click (w.macro_button);
    ASSERT_EQ (w.get_reruzov_view_mode(), ViewMode::macro);
    EXPECT_TRUE (w.mod_button.isEnabled());

    hub->show_full_synth = true;
    w.set_view (true);
    EXPECT_EQ (w.get_reruzov_view_mode(), ViewMode::synth);
    EXPECT_FALSE (w.macro_button.isEnabled());
    hub->show_full_synth = false;
    w.set_view (true);
    EXPECT_TRUE (w.macro_button.isEnabled());

    click (w.session_button);
    EXPECT_FALSE (w.synth_button.isEnabled());

    // Switching a toggling button off is no press.
    w.synth2_button.setToggleState (false, juce::dontSendNotification);
    w.selector_pressed (&w.synth2_button);
    EXPECT_EQ (w.get_selected_synth(), -1);
}

// Pictures of the window as a musician reaches each view by pressing the named buttons, with
// probes where a flat colour shows the claim.
TEST_F (WindowPartsTest, Screenshots)
{
    if (kel_app::AppState::m_tablet || kel_app::AppState::m_phone)
        GTEST_SKIP() << "desktop process only";

    auto& w = *gui();
    auto snapshot = [&w] { pump_pending(); return w.createComponentSnapshot (w.getLocalBounds(), true, 1.0f); };

    page (0)->name_label.setText ("Deep Bass", juce::dontSendNotification);
    w.resized();
    auto image = snapshot();
    kf_test::save_png (image, "window_synth1.png");
    // The edited part lit in its colour, the other part in its dimmed one (the look shades both
    // a little).
    auto const half = [&w] (juce::Component& c) { return w.getLocalArea (&c, c.getLocalBounds()).reduced (2); };
    auto const area = half (w.synth1_button).getWidth() * half (w.synth1_button).getHeight();
    EXPECT_GT (kf_test::pixels_of_hue (image, half (w.synth1_button), juce::Colour (0xffff00ff)), area / 2);
    EXPECT_GT (kf_test::pixels_of_hue (image, half (w.synth2_button), juce::Colour (0xff1b711b)), area / 2);
    EXPECT_EQ (kf_test::pixels_of_hue (image, half (w.synth2_button), juce::Colour (0xffff00ff)), 0);
    auto& status = w.get_status_bar_component();
    EXPECT_EQ (w.getLocalPoint (w.get_patch_bar(), juce::Point<int> (w.get_patch_bar()->getWidth(), 0)).x,
               w.getLocalPoint (&page (0)->amp_env, juce::Point<int>()).x - 2);
    auto const name = w.getLocalArea (&status, page (0)->name_label.getBounds());
    EXPECT_GT (kf_test::pixels_near (image, name, juce::Colours::white, 60), 10) << "the patch name is drawn";

    click (w.synth2_button);
    click (w.macro_button);
    kf_test::save_png (snapshot(), "window_synth2_macro.png");
    EXPECT_TRUE (page (1)->macros()->isVisible());

    click (w.session_button);
    kf_test::save_png (snapshot(), "window_session.png");
    EXPECT_TRUE (session()->isVisible());

    click (w.synth1_button);
    click (w.synth_button);
    auto* setup = dynamic_cast<kel_kf::Reruzov::Reruzov_Setup*> (w.get_settings_page());
    ASSERT_NE (setup, nullptr);
    setup->multi_macro_mod_toggle.setToggleState (true, juce::sendNotificationSync);
    kf_test::save_png (snapshot(), "window_full_synth.png");
    EXPECT_FALSE (w.macro_button.isEnabled());
    EXPECT_LE (w.getLocalArea (page (0), page (0)->getLocalBounds()).getBottom(), w.getHeight())
        << "the taller page fits the window";
    setup->multi_macro_mod_toggle.setToggleState (false, juce::sendNotificationSync);
    EXPECT_EQ (w.getHeight(), w.get_main_panel_h()) << "and the window gives the height back";
}

// The performance mixer's strips share the session page's controls: a strip moved sends through
// the session page's binding and moves its slider, and the reverse; its mute buttons mute.
TEST_F (WindowPartsTest, MixerSharesTheSessionControls)
{
    auto* mixer = gui()->get_perf_mixer();
    ASSERT_NE (mixer, nullptr);
    ASSERT_EQ (mixer->channels.size(), kel_kf::Reruzov::PerfMixer::num_strips);
    juce::StringArray names;

    for (auto* strip : mixer->channels)
        names.add (strip->caption.getText());

    EXPECT_EQ (names.joinIntoString (","), "Synth 1,Synth 2,Drum 1,Drum 2,Drum 3,Drum 4");
    EXPECT_TRUE (mixer->fx_button.getToggleState());
    EXPECT_FALSE (mixer->channels[0]->mute.isVisible());
    EXPECT_EQ (mixer->channels[2]->caption.findColour (juce::Label::backgroundColourId), juce::Colour (0xffffa500));

    auto& drum_1 = *mixer->channels[2];
    auto* session_level = slider_of (session()->drum_1, "/level");
    ASSERT_NE (session_level, nullptr);
    EXPECT_EQ (after ([&] { drum_1.level.setValue (90, juce::sendNotificationSync); }),
               (std::vector<Bytes> { { 0xb9, 0x0c, 0x5a } }));
    EXPECT_EQ (session_level->getValue(), 90.0);

    session_level->setValue (40, juce::sendNotificationSync);
    EXPECT_EQ (drum_1.level.getValue(), 40.0);

    EXPECT_EQ (after ([&] { mixer->mute_buttons[2]->triggerClick(); }), (std::vector<Bytes> { { 0xb9, 0x0c, 0x00 } }));

    // Pan, "Cutoff" and "Res" return to 0 on a double-click; levels and sends do not.
    for (auto* knob : { static_cast<juce::Slider*> (&drum_1.pan), static_cast<juce::Slider*> (&mixer->cutoff_knob),
                        static_cast<juce::Slider*> (&mixer->res_knob) })
        EXPECT_TRUE (knob->isDoubleClickReturnEnabled()) << knob->getName();

    EXPECT_EQ (mixer->cutoff_knob.getDoubleClickReturnValue(), 0.0);
    EXPECT_FALSE (drum_1.level.isDoubleClickReturnEnabled());
    EXPECT_FALSE (drum_1.delay.isDoubleClickReturnEnabled());
}

// The strip of the emulated device in the other operation mode: the part fetch is the
// Zezozi's own request.
TEST_F (WindowPartsTest, ZezoziFetchesTheOtherPart)
{
    stop();
    start_pages (Mode::zezozi);
    script_guard ({});
    auto& w = *gui();
    EXPECT_EQ (fetches_after ([&] { click (w.synth2_button); }), (std::vector<Bytes> { fetch_of (1) }));
    auto& drum_1 = *w.get_perf_mixer()->channels[2];
    EXPECT_EQ (after ([&] { drum_1.level.setValue (90, juce::sendNotificationSync); }),
               (std::vector<Bytes> { { 0xb9, 0x0c, 0x5a } }));
}

} // namespace
