// The main window's view model: view and sub mode transitions, the visibility of its children
// in each state, the synth pages and their range checks, the exclusion mapping of the
// randomise and morph panels, which presses end a mapping mode, and the sysex tester.

#include "kel_gui/keyboard/Keyboard.h"
#include "kel_gui/main/View_Traits.h"
#include "kel_gui/monitor/MIDI_Monitor.h"
#include "kel_gui/perform/MorphControls.h"
#include "kel_gui/perform/PerformControls.h"
#include "kel_gui/perform/RandControls.h"
#include "kel_gui/perform/XYPanel.h"
#include "kel_gui/presets/Favourites.h"
#include "kel_gui/presets/PresetBrowser.h"
#include "kel_gui/presets/Presets_UI.h"
#include "kel_gui/tuning/Tuning.h"
#include "kel_audio_app/AppState.h"
#include "kel_audio_app/AudioApp_Base.h"
#include "kel_gui/section/UIComponent_Section.h"
#include "kel_midi/params/Parameters.h"
#include "platform/Platform.h"
#include "support/platform/FakeDialogs.h"
#include "support/platform/MessagePump.h"
#include "support/device/TestHub.h"
#include "support/platform/TestPlatform.h"
#include "support/views/TestWindow.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{

using Window = kel_gui::MainGUI_Base;
using Mapping = kel_app::Mapping_Interface;

// A synth page as a device window supplies one: it records what the window tells it.
class Test_Synth_Page : public juce::Component, public kel_gui::SynthMain_Interface
{
public:
    explicit Test_Synth_Page (int number) : instance (number) {}

    // The page has no application behind it, so a test that uses it must stay off paths that need
    // one from the page.
    kel_app::AudioApp_Interface* get_app() override { return nullptr; }
    int get_instance (bool) override { return instance; }
    void custom_button_pressed (juce::String const&, int, bool) override {}
    // The two flags keep the last value the window passed, so a test can read them after several
    // view changes and see the final state.
    void show_macros (bool on) override { macros = on; }
    void show_mods (bool on) override { mods = on; }
    // Counts calls instead of setting a flag, so that a second selection of a page already
    // selected can be told from the first.
    void selected() override { ++selections; }
    // A colour unlike the white the window answers for an index without a page, so the two answers
    // cannot be confused.
    juce::Colour get_colour() const override { return juce::Colour (0xff123456); }

    int instance;
    bool macros = false, mods = false;
    int selections = 0;
};

// The test window with a single owned synth page.
class Single_Page_Window : public kf_test::Test_Window
{
public:
    using Test_Window::Test_Window;

    // Hands the window its page and returns a plain pointer for the test to watch. The window owns
    // the page from then on, so the pointer is good only while the window holds it.
    Test_Synth_Page* give_page()
    {
        auto page = std::make_unique<Test_Synth_Page> (0);
        // Taken before the move below, which leaves the unique_ptr empty.
        auto* raw = page.get();
        addAndMakeVisible (*raw);
        set_synth_page (std::move (page));
        return raw;
    }
};

// The controller with a hub that has no device, and a registry, on the tests' fake platform.
class Hub_App : public kel_audio_app::AudioApp_Base
{
public:
    // Delegates so that the whole test platform arrives as a named parameter: the private
    // constructor needs both the platform itself and the pointer to its dialogs.
    Hub_App() : Hub_App (kf_test::make_test_platform()) {}

    // Does nothing: the window is built by the fixture, after the switches and the parameter are
    // in place.
    void create_gui (bool) override {}
    // Reports success without saving anything.
    bool do_auto_save_new (int, Auto_Save) override { return true; }

    // Plain pointers through which the tests reach the parts. This class deletes none of them
    // itself.
    kel_midi::Parameters* registry = nullptr;
    kf_test::TestHub* hub = nullptr;
    kf_test::FakeDialogs* dialogs = nullptr;

private:
    // The base is initialised first and takes the platform by move. Only that one member is moved
    // from, so the dialogs pointer beside it can still be read afterwards.
    explicit Hub_App (kf_test::TestPlatform platform)
        : AudioApp_Base (parts (std::move (platform.platform))), dialogs (platform.dialogs)
    {
        // The order matters: the registry is constructed on the hub, so the hub must exist first,
        // and the hub is given its registry before the application is given the hub.
        hub = new kf_test::TestHub (this);
        registry = new kel_midi::Parameters (hub);
        hub->set_params (registry);
        set_midi_proc (hub);
        m_params = registry;
    }

    // Static because it runs while the arguments of the base constructor are being made, when
    // there is no finished object to call a member on.
    static Parts parts (std::unique_ptr<kel_platform::Platform> platform)
    {
        Parts parts;
        parts.version = "1.0.0";
        parts.app_state = new kel_audio_app::AppState (nullptr, { "Knobforge-Reruzov", "Reruzov", "Reruzov" });
        parts.platform = std::move (platform);
        return parts;
    }
};

// A control bound to a registry parameter that records every mapping the registry hands it:
// whether a target was given, and the mode.
class Mapped_Control : public kel_gui::MyTextButton
{
public:
    Mapped_Control() : MyTextButton ("Mapped") {}

    // Passes the call on to the button first, so that mapping_target and mapping_mode hold what an
    // ordinary control would hold, and then records it. The target is reduced to given or not
    // given, and the selected flag is not recorded.
    void ci_set_mapping_target (kel_app::Mapping_Interface* target, int mode, bool selected) override
    {
        MyTextButton::ci_set_mapping_target (target, mode, selected);
        calls.push_back ({ target != nullptr, mode });
    }

    // The equality operator lets a test compare a whole vector of calls with EXPECT_EQ, which
    // checks their number and order as well as their contents.
    struct Call
    {
        bool on;
        int mode;
        bool operator== (Call const& o) const { return on == o.on && mode == o.mode; }
    };

    // Grows with each call and is not emptied here. The fixture's build() and the tests clear it
    // just before the step they want to observe.
    std::vector<Call> calls;
};

// A window over the hub application, with one parameter whose control shows the mapping state.
struct Hub_Window_Fixture
{
    // Sets the switches and binds the control before build() is called, so that the window finds
    // both when it is constructed and initialised.
    Hub_Window_Fixture()
    {
        for (auto const* name : { "has_main_selector", "has_xy", "has_perf", "has_rand", "has_morph", "has_favourites",
                                  "has_patch_browse" })
            app.get_app_state().set_switch (name, true);

        // The parameter just added is the registry's last, which is how the next line and the
        // destructor find it. A test that added another parameter would make back() name the wrong
        // one.
        kel_midi::Parameter t ("synth/page/knob", 0);
        t.add (*app.registry);
        app.registry->get_params().back()->control = &control;
    }

    // The window goes first, while the application and the control it works with are alive. Then
    // the registry's pointer to the control is cleared, because the control is a later member than
    // the application and so is destroyed before it; the registry would otherwise be left with a
    // dangling pointer.
    ~Hub_Window_Fixture()
    {
        window.reset();
        app.registry->get_params().back()->control = nullptr;
    }

    Window& build()
    {
        window = std::make_unique<kf_test::Test_Window> (&app);
        window->init (nullptr, true, { "Reruzov" }, {});
        // Initialising the window may already hand the control a mapping state. Those calls are
        // dropped so that a test starts from an empty record.
        control.calls.clear();
        return *window;
    }

    // Declared first because the window is constructed on it; members are destroyed in reverse
    // order, so the application outlives both the control and the window.
    Hub_App app;
    Mapped_Control control;
    std::unique_ptr<kf_test::Test_Window> window;
};

//==============================================================================================
// View modes

TEST (WindowView, BackTwiceReturnsToWhereItStarted)
{
    kf_test::Window_Fixture fixture;
    auto& window = fixture.build();

    // Starting from the synth view, the two calls leave tuning as the current mode and keys as the
    // previous one. Going back swaps the pair, to keys with tuning behind it, so a second step
    // back lands on tuning again and not on synth.
    window.set_view_mode (Window::view_keys);
    window.set_view_mode (Window::view_tuning);
    window.set_view_mode (Window::view_previous);
    EXPECT_EQ (window.get_view_mode(), Window::view_keys);
    EXPECT_EQ (window.get_previous_view_mode(), Window::view_tuning);

    window.set_view_mode (Window::view_previous);
    EXPECT_EQ (window.get_view_mode(), Window::view_tuning);
}

TEST (WindowView, ModesOutsideTheTablesAreRefused)
{
    kf_test::Window_Fixture fixture;
    auto& window = fixture.build();
    // Moves both modes off their starting values, so that a refused call which reset them would be
    // noticed.
    window.set_view_mode (Window::view_keys);
    window.set_sub_mode (Window::sub_faves, false);

    // One value below the table, the first index past its end, and one far beyond it.
    for (auto const bad : { -1, kel_gui::num_view_modes(), 1000 })
    {
        SCOPED_TRACE (bad);
        window.set_view_mode (bad);
        // The sub mode gets its own bad values: -2 when the view mode is -1, otherwise the view
        // value less 6, so 1000 becomes 994.
        window.set_sub_mode (bad == -1 ? -2 : bad - 6, false);
        EXPECT_EQ (window.get_view_mode(), Window::view_keys);
        // The previous mode must survive too. If a refused call overwrote it, the next step back
        // would go to the wrong view.
        EXPECT_EQ (window.get_previous_view_mode(), Window::view_synth);
        EXPECT_EQ (window.get_sub_mode(), Window::sub_faves);
    }
}

TEST (WindowView, PresetsShowOnTheStatusBarInThreeSubModes)
{
    kf_test::Window_Fixture fixture;
    auto& window = fixture.build();

    // One window walks through the whole range, so each sub mode after the first is entered from
    // the one before it. The loop relies on the enumerators being consecutive.
    for (int mode = Window::sub_hidden; mode <= Window::sub_midi_monitor; ++mode)
    {
        SCOPED_TRACE (mode);
        window.set_sub_mode (mode, false);
        auto const expected = mode == Window::sub_xy_perf || mode == Window::sub_browse || mode == Window::sub_midi_monitor;
        EXPECT_EQ (window.show_presets_on_status_bar(), expected);
    }
}

//==============================================================================================
// Visibility

// One window state and the children it shows.
struct Visibility_Case
{
    char const* name;
    // Plain mode numbers, passed unchanged to set_view_mode and set_sub_mode.
    int view, sub;
    // Whether the sub-panel is open, whether the window is full screen, and whether show_patches
    // is called once the modes are set.
    bool shown, full_screen, patch_view;
    // synth, patch bar, xy, control bank, rand, morph, favourites, browser, monitor, tuning,
    // keyboard, settings, "XY Perf" item
    std::vector<bool> visible;
};

TEST (WindowView, ChildVisibilityFollowsTheViewState)
{
    using V = std::vector<bool>;
    // The last column follows the open sub-panel and not what it contains: "keys hide the
    // sub-panel" has XY and the control bank at 0 but the item at 1, while "sub-panel closed" has
    // the item at 0.
    std::vector<Visibility_Case> const cases {
        //                                       syn  bar  xy   perf rand morp fav  brow mon  tun  keys set  item
        { "synth, XY Perf open", 0, 4, true, false, false, V { 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 1 } },
        { "synth, sub-panel closed", 0, 4, false, false, false, V { 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0 } },
        { "keys hide the sub-panel", 4, 4, true, false, false, V { 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 1 } },
        { "rand and morph", 6, 7, true, false, false, V { 1, 1, 0, 0, 1, 1, 0, 0, 0, 0, 0, 0, 1 } },
        { "drum pads hide rand and morph", 5, 7, true, false, false, V { 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1 } },
        { "tuning with favourites", 13, 10, true, false, false, V { 0, 0, 0, 0, 0, 0, 1, 0, 0, 1, 0, 0, 1 } },
        // Full screen shows the open sub-panel under every page the window shows it under.
        { "full screen tuning", 13, 10, true, true, false, V { 0, 0, 0, 0, 0, 0, 1, 0, 0, 1, 0, 0, 1 } },
        { "full screen synth XY", 7, 2, true, true, false, V { 1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1 } },
        { "full screen vmacro XY", 8, 2, true, true, false, V { 0, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1 } },
        { "performance page", 1, 10, true, false, false, V { 0, 0, 1, 1, 0, 0, 1, 0, 0, 0, 0, 0, 1 } },
        { "monitor page", 16, 0, true, false, false, V { 0, 1, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 1 } },
        { "monitor sub-panel", 0, 12, true, false, false, V { 1, 1, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 1 } },
        { "patch view on tuning", 13, 11, true, false, true, V { 0, 1, 0, 0, 0, 0, 0, 1, 0, 1, 0, 0, 1 } },
        { "settings in the sub-panel", 0, 1, true, false, false, V { 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1 } },
        { "settings, full screen vmods", 9, 1, true, true, false, V { 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1 } },
    };

    for (auto const& c : cases)
    {
        SCOPED_TRACE (c.name);
        // A new window for each row, so that no row inherits modes or visibility from the one
        // before.
        kf_test::Window_Fixture fixture;

        for (auto const* name : { "has_main_selector", "has_xy", "has_perf", "has_rand", "has_morph",
                                  "has_favourites", "has_patch_browse" })
            fixture.state().set_switch (name, true);

        Window::Options options;
        // Without this the window would build no keyboard, and the keyboard entry in the list of
        // children below would be null when its visibility is read.
        options.keyboard = true;
        auto& window = fixture.build (options);
        Test_Synth_Page page (0);
        window.addAndMakeVisible (page);
        // The list holds a plain pointer to a local object, which is why it is emptied at the end
        // of the loop body, before the page is destroyed.
        window.synth_pages = { &page };

        window.show_full_screen (c.full_screen);
        window.show_sub_panel (c.shown);
        window.set_view_mode (c.view);
        window.set_sub_mode (c.sub, false);

        if (c.patch_view)
            window.show_patches (true);

        // Works out the visibility once more from the final state, so the result does not hang on
        // the order of the setters above.
        window.set_child_visibility();

        // Same order as the columns of the table and as the names below. A child added here needs
        // an entry in all three places.
        std::vector<juce::Component*> const children {
            &page, window.get_patch_bar(), &window.get_xy_panel(), &window.get_perform_controls(),
            &window.get_rand_controls(), &window.get_morph_controls(), &window.get_favourites(), &window.get_browser(),
            &window.get_midi_monitor(), &window.get_tuning_page(), window.get_keyboard(), window.get_settings_page(),
            &window.get_item (Window::item_xy_perf)
        };
        char const* const names[] = { "synth", "patch bar", "xy", "control bank", "rand", "morph", "favourites",
                                      "browser", "monitor", "tuning", "keyboard", "settings", "XY Perf item" };

        // The loop runs over the children and indexes the row without a bounds check, so each row
        // must have 13 values.
        for (size_t i = 0; i < children.size(); ++i)
            EXPECT_EQ (children[i]->isVisible(), c.visible[i]) << names[i];

        EXPECT_EQ (page.macros, c.view == Window::view_macros);
        EXPECT_EQ (page.mods, c.view == Window::view_mods);
        window.synth_pages.clear();
    }
}

TEST (WindowView, RandMorphHeadingsOnlyOverBothPanels)
{
    kf_test::Window_Fixture fixture;
    fixture.state().set_switch ("has_main_selector", true);
    auto& window = fixture.build();
    window.show_sub_panel (true);

    // The single panels come first, so the headings are seen hidden under each of them before the
    // pair shows them.
    for (auto const sub : { Window::sub_rand, Window::sub_morph, Window::sub_rand_morph })
    {
        SCOPED_TRACE (sub);
        window.set_sub_mode (sub, false);
        EXPECT_EQ (window.get_rand_heading().isVisible(), sub == Window::sub_rand_morph);
        EXPECT_EQ (window.get_morph_heading().isVisible(), sub == Window::sub_rand_morph);
    }
}

//==============================================================================================
// Synth pages

TEST (WindowView, SynthPagesAnswerOnlyInsideTheirList)
{
    kf_test::Window_Fixture fixture;
    auto& window = fixture.build();
    Test_Synth_Page a (0), b (1);
    // The pages are put in the list without becoming children of the window; lookup and selection
    // work from the list alone.
    window.synth_pages = { &a, &b };

    EXPECT_EQ (window.get_synth_main (0), &a);
    EXPECT_EQ (window.get_synth_main (1), &b);
    // -1 means the current page, here the first one and after show_synth (1) the second. Other
    // negative numbers are outside the list.
    EXPECT_EQ (window.get_synth_main (-1), &a);
    EXPECT_EQ (window.get_synth_main (2), nullptr);
    EXPECT_EQ (window.get_synth_main (-2), nullptr);
    EXPECT_EQ (window.get_synth_main (1000), nullptr);

    // Selecting the second page hides the first, shows the second and tells it once that it was
    // selected.
    window.show_synth (1);
    EXPECT_EQ (window.get_current_synth_instance(), 1);
    EXPECT_EQ (window.get_synth_main (-1), &b);
    EXPECT_EQ (b.selections, 1);
    EXPECT_FALSE (a.isVisible());
    EXPECT_TRUE (b.isVisible());

    // Outside the list, and the current one again: nothing changes.
    for (auto const n : { 2, -1, -5, 1 })
    {
        SCOPED_TRACE (n);
        // Makes the first page visible as a probe: a call that took effect would hide it again, as
        // the first show_synth (1) did.
        a.setVisible (true);
        window.show_synth (n);
        EXPECT_EQ (window.get_current_synth_instance(), 1);
        EXPECT_TRUE (a.isVisible());
        EXPECT_EQ (b.selections, 1);
    }

    // The window outlives the two local pages, so it must not keep pointers to them.
    window.synth_pages.clear();
}

TEST (WindowView, TheSinglePageAnswersForInstanceZeroOnly)
{
    kf_test::Window_Fixture fixture;
    // Constructed directly and not through the fixture's build(), so that the page can be given
    // between construction and init.
    Single_Page_Window window (&fixture.app);
    EXPECT_EQ (window.get_synth_main (0), nullptr);

    auto* page = window.give_page();
    window.init (nullptr, true, { "Reruzov" }, {});

    EXPECT_EQ (window.get_synth_main (0), page);
    EXPECT_EQ (window.get_synth_main (-1), page);
    EXPECT_EQ (window.get_synth_main (1), nullptr);
    EXPECT_EQ (window.get_synth_main (-2), nullptr);
    // A colour index is not a page number: only the single page's own index takes its colour.
    EXPECT_EQ (window.get_colour (0), juce::Colour (0xff123456));
    EXPECT_EQ (window.get_colour (3), juce::Colours::white);

    window.set_view_mode (Window::view_tuning);
    EXPECT_FALSE (page->isVisible());
    window.set_view_mode (Window::view_macros);
    EXPECT_TRUE (page->isVisible());
    EXPECT_TRUE (page->macros);

    // The page is disabled first, so that enabling instance 3 would show up if the call wrongly
    // fell through to the single page.
    window.set_synth_enabled (0, false);
    EXPECT_FALSE (page->isEnabled());
    window.set_synth_enabled (3, true);   // no such page: ignored
    EXPECT_FALSE (page->isEnabled());
}

TEST (WindowView, SynthInstanceButtonsSelectTheirPage)
{
    kf_test::Window_Fixture fixture;
    fixture.state().set_switch ("has_main_selector", true);
    auto& window = fixture.build();
    Test_Synth_Page a (0), b (1);
    window.addAndMakeVisible (a);
    window.addAndMakeVisible (b);
    window.synth_pages = { &a, &b };
    kel_gui::MyTextButton first ("Synth 1"), second ("Synth 2");
    window.synth_buttons = { &first, &second };
    // The selector is rebuilt after this flag and the lists have changed, so that the bar takes in
    // the two instance buttons.
    window.single_synth_item = false;
    window.rebuild_selector();
    // Starts away from the synth view, so the press has to change the view as well as the page.
    window.set_view_mode (Window::view_keys);

    // The press is handed to the window directly, so the toggle state that a real click would have
    // set is set by hand, without triggering listeners.
    second.setToggleState (true, juce::dontSendNotification);
    EXPECT_TRUE (window.handle_selector_press (&second));
    EXPECT_EQ (window.get_view_mode(), Window::view_synth);
    EXPECT_EQ (window.get_current_synth_instance(), 1);

    window.set_current_selector_state();
    EXPECT_TRUE (second.getToggleState());

    // The buttons are local too: the list is emptied and the selector rebuilt without them before
    // they are destroyed.
    window.synth_buttons.clear();
    window.rebuild_selector();
    window.synth_pages.clear();
}

//==============================================================================================
// Mapping

TEST (WindowView, LeavingTheExclusionSubModesEndsTheirMapping)
{
    using Call = Mapped_Control::Call;
    struct Case
    {
        char const* name;
        int from, to;
        std::vector<Call> calls;   // what the move hands the control
    };
    // A move into an exclusion sub mode gives one call with a target and the mode of the panel
    // entered; "rand to rand morph" stays with the randomise mode. A move out gives one call
    // without a target, which carries the randomise mode even when morph was left. Between two
    // other sub modes the control hears nothing.
    std::vector<Case> const cases {
        { "rand to rand morph", Window::sub_rand, Window::sub_rand_morph, { { true, Mapping::MAPPING_EXCLUDE_RAND } } },
        { "rand morph to morph", Window::sub_rand_morph, Window::sub_morph, { { true, Mapping::MAPPING_EXCLUDE_MORPH } } },
        { "morph to rand", Window::sub_morph, Window::sub_rand, { { true, Mapping::MAPPING_EXCLUDE_RAND } } },
        { "rand to XY", Window::sub_rand, Window::sub_xy, { { false, Mapping::MAPPING_EXCLUDE_RAND } } },
        { "morph to faves", Window::sub_morph, Window::sub_faves, { { false, Mapping::MAPPING_EXCLUDE_RAND } } },
        { "rand morph to hidden", Window::sub_rand_morph, Window::sub_hidden, { { false, Mapping::MAPPING_EXCLUDE_RAND } } },
        { "XY to browse", Window::sub_xy, Window::sub_browse, {} },
    };

    for (auto const& c : cases)
    {
        SCOPED_TRACE (c.name);
        Hub_Window_Fixture f;
        auto& window = f.build();
        // Both panels have their exclusion switched on, so the sub mode alone decides which
        // mapping is started.
        window.get_rand_controls().m_exclude_button.setToggleState (true, juce::dontSendNotification);
        window.get_morph_controls().m_exclude_button.setToggleState (true, juce::dontSendNotification);
        window.set_sub_mode (c.from, false);
        // Entering the first sub mode has already reached the control. Clearing here leaves just
        // the calls of the move under test.
        f.control.calls.clear();

        window.set_sub_mode (c.to, false);

        EXPECT_EQ (f.control.calls, c.calls);
    }
}

TEST (WindowView, ExclusionFollowsThePanelsToggle)
{
    Hub_Window_Fixture f;
    auto& window = f.build();

    window.set_sub_mode (Window::sub_rand, false);
    EXPECT_EQ (f.control.mapping_target, nullptr);
    EXPECT_EQ (window.get_rand_controls().get_hub(), f.app.hub);

    // Changing the toggle silently starts no mapping. Setting the same sub mode again does, so
    // set_sub_mode must not return early when the mode is unchanged.
    window.get_rand_controls().m_exclude_button.setToggleState (true, juce::dontSendNotification);
    window.set_sub_mode (Window::sub_rand, false);
    EXPECT_EQ (f.control.mapping_target, f.app.registry);
    EXPECT_EQ (f.control.mapping_mode, Mapping::MAPPING_EXCLUDE_RAND);
}

TEST (WindowView, HideKeepsAMappingModeOtherSubItemsEndIt)
{
    struct Case { int item; bool keeps; };

    for (auto const c : { Case { Window::item_hide, true }, Case { Window::item_xy_perf, false },
                          Case { Window::item_settings, false }, Case { Window::item_faves, false } })
    {
        Hub_Window_Fixture f;
        auto& window = f.build();
        SCOPED_TRACE (window.get_item (c.item).getButtonText().toStdString());
        f.app.registry->map_control (f.app.registry, true, Mapping::MAPPING_PICK);
        // Without a mapping in force at this point, the items that are expected to end it would
        // pass without having done anything.
        ASSERT_EQ (f.control.mapping_target, f.app.registry);

        auto& item = window.get_item (c.item);
        // Taken out of its radio group, the item can be switched on without the group switching
        // its other buttons off.
        item.setRadioGroupId (0);
        item.setToggleState (true, juce::dontSendNotification);
        EXPECT_TRUE (window.handle_selector_press (&item));

        EXPECT_EQ (f.control.mapping_target != nullptr, c.keeps);
    }
}

TEST (WindowView, CancelMappingSwitchesTheMappingButtonsOff)
{
    Hub_Window_Fixture f;
    auto& window = f.build();
    auto* strip = window.get_xy_panel().m_strips[0];
    strip->m_map_x.setToggleState (true, juce::dontSendNotification);
    strip->m_map_y.setToggleState (true, juce::dontSendNotification);
    // The buttons were switched on silently, so the mapping itself is started at the registry.
    // Cancelling has to undo both.
    f.app.registry->map_control (f.app.registry, true, Mapping::MAPPING_XY);

    window.cancel_mapping();

    EXPECT_FALSE (strip->m_map_x.getToggleState());
    EXPECT_FALSE (strip->m_map_y.getToggleState());
    EXPECT_EQ (f.control.mapping_target, nullptr);
    EXPECT_EQ (f.control.mapping_mode, Mapping::MAPPING_NONE);

    // None of these were switched on here: the loop checks that cancelling leaves them off.
    for (auto* button : window.get_perform_controls().m_map_buttons)
        EXPECT_FALSE (button->getToggleState());
}

TEST (WindowView, SetPerformanceAsksTheHubForAnUpdate)
{
    Hub_Window_Fixture f;
    auto& window = f.build();
    // Building the window may have raised the flag already. It is lowered here so that the call
    // below has to raise it.
    f.app.hub->set_ui_needs_update (false);

    window.set_performance (true);

    EXPECT_TRUE (f.app.hub->ui_needs_update);
}

//==============================================================================================
// The sysex tester

TEST (WindowView, SysexItemStartsTheTesterBehindItsProgressWindow)
{
    Hub_Window_Fixture f;
    // Set before the press, so that the task runs on a thread of its own and the test can look at
    // the tester while the window still holds it.
    f.app.dialogs->threaded_tasks = true;
    auto& window = f.build();
    auto& sysex = window.get_item (Window::item_sysex);
    sysex.setRadioGroupId (0);

    EXPECT_TRUE (window.handle_selector_press (&sysex));

    // An assertion and not an expectation, because last() below needs a record to return.
    ASSERT_FALSE (f.app.dialogs->records().empty());
    EXPECT_EQ (f.app.dialogs->last().kind, kel_platform::Dialogs::Kind::task);
    EXPECT_EQ (f.app.dialogs->last().title, "Sysex Tester");
    EXPECT_NE (window.get_sysex_tester(), nullptr);

    // The hub has no sysex layer: the first request goes unanswered and the task ends; the
    // window lets go of it then.
    f.app.dialogs->join_tasks();
    // The window lets go through the message loop, so joining the task is not enough: messages
    // have to be pumped until the pointer is null.
    EXPECT_TRUE (kf_test::pump_until ([&window] { return window.get_sysex_tester() == nullptr; }));
}

TEST (WindowView, SysexTesterWithoutAHubStartsNothing)
{
    kf_test::Window_Fixture fixture;
    auto& window = fixture.build();
    auto& sysex = window.get_item (Window::item_sysex);
    sysex.setRadioGroupId (0);

    // The press counts as handled even though no tester can start without a hub.
    EXPECT_TRUE (window.handle_selector_press (&sysex));

    // This fixture keeps no pointer to its dialogs, so the fake is reached through the
    // application's platform layers. The cast gives null if they are of another kind, which the
    // assertion catches.
    auto* dialogs = dynamic_cast<kf_test::FakeDialogs*> (fixture.app.get_platform_layers().dialogs.get());
    ASSERT_NE (dialogs, nullptr);
    EXPECT_TRUE (dialogs->records().empty());
    EXPECT_EQ (window.get_sysex_tester(), nullptr);
}

} // namespace
