// The synth page base: its overlay flags and the children they show, the single macro and
// single slot choices (with their range checks), its layout switch, the synth part and colour it
// reports, its dirty refresh, the patch name it shows; then a page of filter sections over the
// Reruzov registry, and a picture of a page showing one macro.

#include "kel_app/AppState.h"
#include "kel_audio_app/AudioApp_Base.h"
#include "kel_gui/labelled/LabelSlider.h"
#include "kel_gui/laf/KnobforgeLookAndFeel.h"
#include "kel_gui/section/UIComponent_Section.h"
#include "kel_gui/status/StatusBar.h"
#include "kel_gui/synth/Macros.h"
#include "kel_gui/synth/Mods.h"
#include "kel_gui/synth/SynthMain_Base.h"
#include "support/views/FilterPage.h"
#include "support/device/ReruzovOnDevice.h"
#include "support/views/ReruzovWindow.h"
#include "support/views/Screenshots.h"
#include "support/views/TestWindow.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

namespace
{

using kel_gui::Macro;
using kel_gui::Macros;
using kel_gui::MacroTab;
using kel_gui::Mod;
using kel_gui::Mods;
using kel_gui::SynthMain_Base;
using kel_gui::UIComponent_Section;

// A section type whose dirty state the test sets.
template <typename S>
class Dirty : public S
{
public:
    using S::S;
    // Replaces the section's own check and ignores the argument, so the answer is the same for the
    // shallow and the deep question.
    bool is_dirty (bool) const override { return dirty_now; }
    bool dirty_now = false;
};

// The test window with a status bar, recording the dirty refreshes the pages ask for.
class Recording_Window : public kf_test::Test_Window
{
public:
    using Test_Window::Test_Window;

    // The bar is a member here, so it is destroyed before the base class. Taking it off first
    // keeps the base from holding a dead pointer.
    ~Recording_Window() override { set_status_bar (nullptr); }

    // Records the request without passing it to the base, so a test sees exactly what a page asked
    // for and in which order.
    void show_dirty_state (bool notify) override { dirty_requests.push_back (notify); }

    void give_status_bar()
    {
        // The window owns the bar; set_status_bar is handed a plain pointer to it.
        bar = std::make_unique<kel_gui::StatusBar> (get_app(), this, nullptr);
        set_status_bar (bar.get());
    }

    std::vector<bool> dirty_requests;
    std::unique_ptr<kel_gui::StatusBar> bar;
};

// A page as a device page builds one, small: two sections, a macro panel of three macros with
// four destination tabs each, and a mod panel of five slots. The panels sit in the lower half
// in single view and over the whole page when full; it counts what the base asks of it.
class Test_Page : public SynthMain_Base
{
public:
    static constexpr int num_macros = 3;
    static constexpr int num_slots = 5;

    Test_Page (kel_gui::MainGUI_Base& window, int part) : SynthMain_Base (window, part, "TestPage")
    {
        for (int i = 0; i < 2; ++i)
        {
            // own_sections owns the section, while the base works from the plain pointers in
            // sections. Both lists must name the same objects in the same order.
            auto* s = own_sections.add (new Dirty<UIComponent_Section> (this, "/sec", "Section " + juce::String (i + 1), 4 + i));
            addAndMakeVisible (s);
            sections.push_back (s);
        }

        macro_panel = std::make_unique<Macros> (get_app(), part);

        for (int m = 0; m < num_macros; ++m)
        {
            // A macro takes a reference to its panel, so the panel has to exist first. Indices
            // count from 0 and paths and titles from 1: m = 0 gives "/m1" and "Macro 1".
            auto macro = std::make_unique<Macro> (*macro_panel, m, this, "/m" + juce::String (m + 1),
                                                  "Macro " + juce::String (m + 1), 13 + m);

            for (int t = 0; t < 4; ++t)
            {
                // Steps from 'A' to 'D' with t; the path uses the small letter, so the first tab
                // of the first macro is "/m1/desta".
                auto const letter = juce::String::charToString ((juce::juce_wchar) ('A' + t));
                macro->add_tab (std::make_unique<Dirty<MacroTab>> (this, "/m" + juce::String (m + 1) + "/dest" + letter.toLowerCase(),
                                                                   "Dest " + letter, 13));
            }

            macro_panel->add_macro (std::move (macro));
        }

        // Added without being made visible: a new page shows its sections, and the show calls
        // bring the panels up.
        addChildComponent (*macro_panel);
        mod_panel = std::make_unique<Mods> (*this);

        // Slot paths count from 0 but titles from 1, so slot 0 is "/mod0" with the title "Mod 1".
        for (int s = 0; s < num_slots; ++s)
            mod_panel->add_slot (std::make_unique<Mod> (*mod_panel, s, this, "/mod" + juce::String (s),
                                                        "Mod " + juce::String (s + 1), 53));

        addChildComponent (*mod_panel);
    }

    // The owned sections die before the base class does. The base's pointer list is emptied first,
    // so it never names deleted sections.
    ~Test_Page() override
    {
        sections.clear();
        own_sections.clear();
    }

    void set_macro_bounds (bool single) override
    {
        // Counting the call lets the tests tell a refused request, which places nothing, from an
        // accepted one.
        ++macro_bounds;
        macro_panel->setBounds (panel_area (single));
    }

    void set_mod_bounds (bool single) override
    {
        ++mod_bounds;
        mod_panel->setBounds (panel_area (single));
    }

    // The layout hooks count and place nothing, so the sections keep empty bounds; the tests ask
    // just whether they are visible.
    void perform_desktop_layout (juce::Rectangle<int>) override { ++desktop_layouts; }
    void perform_tablet_layout (juce::Rectangle<int>) override { ++tablet_layouts; }
    void perform_phone_layout (juce::Rectangle<int>, int) override { ++phone_layouts; }

    // On the 800 by 400 page the single view is the lower half, y 200 and height 200, and the full
    // view is the whole page.
    juce::Rectangle<int> panel_area (bool single) const
    {
        return single ? getLocalBounds().withTrimmedTop (getHeight() / 2) : getLocalBounds();
    }

    Dirty<UIComponent_Section>& section (int i) { return *own_sections[i]; }
    Macro& macro (int i) { return *macro_panel->macros[i]; }
    // The cast holds because the constructor adds nothing but Dirty tabs.
    Dirty<MacroTab>& tab (int m, int t) { return static_cast<Dirty<MacroTab>&> (*macro (m).tabs[t]); }

    juce::OwnedArray<Dirty<UIComponent_Section>> own_sections;
    int macro_bounds = 0, mod_bounds = 0;
    int desktop_layouts = 0, tablet_layouts = 0, phone_layouts = 0;
};

// What a show operation leaves: the flags, and what is on the page.
struct Shown
{
    // The case tables fill these by position, four flags and then four visibilities, so a change
    // of order here changes the meaning of the tables.
    bool macros_full, mods_full, single_macro, single_mod;
    bool sections, name, macro_panel, mod_panel;

    bool operator== (Shown const& o) const
    {
        // A field added to the struct must be added here and in PrintTo, or a difference in it
        // passes unseen.
        return macros_full == o.macros_full && mods_full == o.mods_full && single_macro == o.single_macro
               && single_mod == o.single_mod && sections == o.sections && name == o.name && macro_panel == o.macro_panel
               && mod_panel == o.mod_panel;
    }
};

// Selection state of both panels, to show that a refused request changed nothing.
struct Selection
{
    bool single_macro, single_mod;
    // The tab is that of the selected macro, so selecting another macro can change two of these
    // values at once.
    int macro, tab, slot;
    bool macro_single_view, mod_single_view, macro_panel, mod_panel;

    bool operator== (Selection const& o) const
    {
        return single_macro == o.single_macro && single_mod == o.single_mod && macro == o.macro && tab == o.tab
               && slot == o.slot && macro_single_view == o.macro_single_view && mod_single_view == o.mod_single_view
               && macro_panel == o.macro_panel && mod_panel == o.mod_panel;
    }
};

// GoogleTest finds this by argument lookup, so it must stay in the namespace of Shown. It makes a
// failed case print its flags by name instead of raw bytes.
void PrintTo (Shown const& s, std::ostream* os)
{
    *os << "flags macros_full " << s.macros_full << " mods_full " << s.mods_full << " single_macro " << s.single_macro
        << " single_mod " << s.single_mod << "; visible sections " << s.sections << " name " << s.name << " macro panel "
        << s.macro_panel << " mod panel " << s.mod_panel;
}

class SynthMainTest : public ::testing::Test
{
protected:
    void SetUp() override { build_window (1); }

    void TearDown() override
    {
        // The page holds a reference to the window, so it has to go first.
        page.reset();
        window.reset();
    }

    void build_window (int instances)
    {
        // The old page refers to the window that is about to be replaced, so it is destroyed
        // before the rebuild.
        page.reset();
        kel_gui::MainGUI_Base::Options o;
        o.num_synth_instances = instances;
        kf_test::rebuild_window (window, fixture.app, true, o);
        rebuild_page();
    }

    void rebuild_page()
    {
        // Without this reset the new page would be built while the old one still existed, both on
        // the same window.
        page.reset();
        page = std::make_unique<Test_Page> (*window, 1);
        // A page of width 0 ignores resized, so a real size is needed before the panels get
        // bounds.
        page->setSize (800, 400);
    }

    Shown shown() const
    {
        auto& p = *page;
        // True when both sections are visible; a single hidden one is enough to make it false.
        auto const sections_on = p.section (0).isVisible() && p.section (1).isVisible();
        return { p.is_macros_full(), p.is_mods_full(), p.is_single_macro(), p.is_single_mod(), sections_on,
                 p.patch_name.isVisible(), p.macro_panel->isVisible(), p.mod_panel->isVisible() };
    }

    Selection selection() const
    {
        auto& p = *page;
        // The selected macro is used as an index right away, so the panel must hold a valid
        // selection even after a refused request.
        auto const m = p.macro_panel->selected;
        return { p.is_single_macro(), p.is_single_mod(), m, p.macro (m).selected_tab, p.mod_panel->selected,
                 p.macro_panel->single_view, p.mod_panel->single_view, p.macro_panel->isVisible(), p.mod_panel->isVisible() };
    }

    // Declared first and so destroyed last: the window is built on the application it holds.
    kf_test::Window_Fixture fixture;
    std::unique_ptr<Recording_Window> window;
    std::unique_ptr<Test_Page> page;
};

//==============================================================================================
// Overlays

TEST_F (SynthMainTest, OverlayFlagsDecideWhichChildrenAreVisible)
{
    struct Case
    {
        char const* what;
        std::function<void (Test_Page&)> act;
        Shown expected;
    };

    // Flags and visibility are separate: a single mod flag can stay set while macros full hides
    // its panel, as the second case shows. An argument of -1 asks for no particular macro,
    // destination or slot.
    Case const cases[] = {
        { "a new page shows its sections and no panel", [] (Test_Page&) {},
          { false, false, false, false, true, true, false, false } },
        { "macros full hides every child but the macro panel, and the mod panel even with single mod set",
          [] (Test_Page& p) { p.show_single_mod (true, 0, -1); p.show_macros (true); },
          { true, false, false, true, false, false, true, false } },
        { "mods full hides every child but the mod panel",
          [] (Test_Page& p) { p.show_mods (true); },
          { false, true, false, false, false, false, false, true } },
        { "a single macro lies over the sections",
          [] (Test_Page& p) { p.show_single_macro (true, -1, -1); },
          { false, false, true, false, true, true, true, false } },
        { "a single slot replaces a single macro",
          [] (Test_Page& p) { p.show_single_macro (true, -1, -1); p.show_single_mod (true, 0, -1); },
          { false, false, false, true, true, true, false, true } },
        { "both singles at once when the page allows it",
          [] (Test_Page& p) { p.both_singles = true; p.show_single_macro (true, -1, -1); p.show_single_mod (true, 0, -1); },
          { false, false, true, true, true, true, true, true } },
        { "with both full neither panel shows",
          [] (Test_Page& p) { p.show_macros (true); p.show_mods (true); },
          { true, true, false, false, false, false, false, false } },
        { "leaving macros full gives the children back",
          [] (Test_Page& p) { p.show_macros (true); p.show_macros (false); },
          { false, false, false, false, true, true, false, false } },
        { "leaving mods full for a single macro gives the children back",
          [] (Test_Page& p) { p.show_mods (true); p.show_mods (false); p.show_single_macro (true, 0, -1); },
          { false, false, true, false, true, true, true, false } },
    };

    for (auto const& c : cases)
    {
        SCOPED_TRACE (c.what);
        // A fresh page per case, so no flag set by one case reaches the next.
        rebuild_page();
        c.act (*page);
        EXPECT_EQ (shown(), c.expected);
    }
}

TEST_F (SynthMainTest, SingleModAfterSingleMacroClearsTheMacroAndShowsTheSlot)
{
    page->show_single_macro (true, 2, -1);
    ASSERT_TRUE (page->is_single_macro());
    EXPECT_EQ (page->macro_panel->selected, 2);
    EXPECT_TRUE (page->macro (2).isVisible());
    EXPECT_FALSE (page->macro (0).isVisible());

    page->show_single_mod (true, 0, 3);
    // both_singles is left at its default here, so the slot displaces the macro instead of joining
    // it.
    EXPECT_FALSE (page->is_single_macro());
    EXPECT_TRUE (page->is_single_mod());
    EXPECT_FALSE (page->macro_panel->isVisible());
    ASSERT_TRUE (page->mod_panel->isVisible());
    // The single view places the panel in the lower half: x 0, y 200, 800 by 200.
    EXPECT_EQ (page->mod_panel->getBounds(), page->panel_area (true));
    EXPECT_EQ (page->mod_panel->selected, 3);

    for (int s = 0; s < Test_Page::num_slots; ++s)
    {
        SCOPED_TRACE (s);
        auto& slot = *page->mod_panel->slots[s];
        EXPECT_EQ (slot.isVisible(), s == 3);
    }

    EXPECT_TRUE (page->mod_panel->slots[3]->single_view);

    // In single view the chosen slot fills the panel, in place of its cell in the grid.
    EXPECT_EQ (page->mod_panel->slots[3]->getBounds(), page->mod_panel->getLocalBounds());

    // Back to the multi view: every slot in the grid, none over the panel.
    page->show_single_mod (false, 0, -1);
    // Leaving the single view hides the panel; the full view has to be asked for separately.
    EXPECT_FALSE (page->mod_panel->isVisible());
    page->show_mods (true);
    ASSERT_TRUE (page->mod_panel->isVisible());

    for (auto* slot : page->mod_panel->slots)
    {
        EXPECT_TRUE (slot->isVisible());
        EXPECT_FALSE (slot->single_view);
        // The panel is 800 wide in full view, so each slot must be narrower than 200, which a
        // leftover single-view size would not be.
        EXPECT_LT (slot->getWidth(), page->mod_panel->getWidth() / 4);
    }
}

TEST_F (SynthMainTest, ASingleMacroShowsTheTabOfTheDestination)
{
    page->show_single_macro (true, 1, 2);
    auto& macro = page->macro (1);
    EXPECT_TRUE (macro.single_view);
    EXPECT_EQ (macro.getBounds(), page->macro_panel->getLocalBounds());
    // With one destination to a tab, destination 2 is tab 2.
    EXPECT_EQ (macro.selected_tab, 2);

    for (int t = 0; t < 4; ++t)
    {
        SCOPED_TRACE (t);
        EXPECT_EQ (macro.tabs[t]->isVisible(), t == 2);
    }

    // A new size keeps the chosen tab on show.
    page->setSize (900, 500);
    // The -1 leaves the tab alone, so tab 2 must survive both the new size and the repeated
    // request.
    page->show_single_macro (true, 1, -1);
    EXPECT_TRUE (macro.tabs[2]->isVisible());
    EXPECT_FALSE (macro.tabs[0]->isVisible());

    // Destinations grouped two to a tab: destination 3 is on the second tab.
    macro.num_tabs = 2;
    macro.num_dests = 2;
    page->show_single_macro (true, 1, 3);
    // The tab is the destination divided by the group size, rounded down: 3 / 2 = 1.
    EXPECT_EQ (macro.selected_tab, 1);
    EXPECT_TRUE (macro.tabs[1]->isVisible());
    EXPECT_FALSE (macro.tabs[2]->isVisible());
}

TEST_F (SynthMainTest, ChoicesOutsideThePanelsChangeNothing)
{
    // Macro 2 has four tabs; grouped two to a tab, destinations 0 to 7 would name tabs 0 to 3.
    struct Case
    {
        char const* what;
        std::function<void (Test_Page&)> act;
    };

    // The negative cases use -2, -5 and -7 because -1 is a valid argument. In the grouped case 8 /
    // 2 = 4, one past the last tab index 3.
    Case const cases[] = {
        { "a macro past the last", [] (Test_Page& p) { p.show_single_macro (true, Test_Page::num_macros, -1); } },
        { "a negative macro", [] (Test_Page& p) { p.show_single_macro (true, -2, -1); } },
        { "a destination past the last tab", [] (Test_Page& p) { p.show_single_macro (true, 2, 4); } },
        { "a negative destination", [] (Test_Page& p) { p.show_single_macro (true, 2, -5); } },
        { "a grouped destination past the tabs",
          [] (Test_Page& p) { p.macro (2).num_tabs = 2; p.macro (2).num_dests = 2; p.show_single_macro (true, 2, 8); } },
        { "a slot past the last", [] (Test_Page& p) { p.show_single_mod (true, 0, Test_Page::num_slots); } },
        { "a negative slot", [] (Test_Page& p) { p.show_single_mod (true, 0, -7); } },
    };

    for (auto const& c : cases)
    {
        SCOPED_TRACE (c.what);
        rebuild_page();
        // Starts on macro 1 and tab 1, while several cases ask for macro 2 with a bad destination.
        // A request that took the macro and refused just the destination would show as a change.
        page->show_single_macro (true, 1, 1);
        auto const before = selection();
        // The sum of both counters shows that a refused request does not even place the panels
        // again.
        auto const layouts_before = page->macro_bounds + page->mod_bounds;
        c.act (*page);
        // Selection has no printer, so the comparison is made inside EXPECT_TRUE.
        EXPECT_TRUE (selection() == before);
        EXPECT_EQ (page->macro_bounds + page->mod_bounds, layouts_before);
        EXPECT_TRUE (page->macro (1).tabs[1]->isVisible());
    }

    // The last macro, its last destination and the last slot are inside.
    page->show_single_macro (true, Test_Page::num_macros - 1, 3);
    EXPECT_EQ (page->macro_panel->selected, Test_Page::num_macros - 1);
    EXPECT_EQ (page->macro (Test_Page::num_macros - 1).selected_tab, 3);
    page->show_single_mod (true, 0, Test_Page::num_slots - 1);
    EXPECT_EQ (page->mod_panel->selected, Test_Page::num_slots - 1);
}

//==============================================================================================
// Layout

TEST_F (SynthMainTest, ResizedPlacesThePanelsAndLaysOutOnlyWithTheSwitch)
{
    auto* const saved_global = kel_app::AppState::m_p_instance;
    kel_app::AppState global ("Knobforge-Reruzov", "Reruzov", "Reruzov");
    // A local state stands in for the process-wide one, so its switch can be set apart from the
    // application's.
    kel_app::AppState::m_p_instance = &global;

    struct Case
    {
        char const* what;
        bool global_on, app_on;
        int width;
        int bounds_calls, layouts;
    };

    // Either switch turns the layout on. The panels are placed in both settings, but a page
    // without width does nothing at all.
    Case const cases[] = {
        { "switch off in both: the panels only", false, false, 800, 1, 0 },
        { "switch in the process-wide state", true, false, 800, 1, 1 },
        { "switch in the application's state", false, true, 800, 1, 1 },
        { "a page of width 0 ignores resized", true, true, 0, 0, 0 },
    };

    for (auto const& c : cases)
    {
        SCOPED_TRACE (c.what);
        global.set_switch ("new_synthmain_resize", c.global_on);
        fixture.state().set_switch ("new_synthmain_resize", c.app_on);
        page->setSize (c.width, 400);
        // setSize may already have run resized, so the counters are cleared after it and count
        // just the direct call below.
        page->macro_bounds = page->mod_bounds = page->desktop_layouts = 0;
        page->resized();
        EXPECT_EQ (page->macro_bounds, c.bounds_calls);
        EXPECT_EQ (page->mod_bounds, c.bounds_calls);
        EXPECT_EQ (page->desktop_layouts, c.layouts);
        EXPECT_EQ (page->tablet_layouts + page->phone_layouts, 0);
    }

    // The pointer must be put back before the local state goes out of scope. The loop uses EXPECT
    // and not ASSERT, so a failed case still gets here.
    kel_app::AppState::m_p_instance = saved_global;
    fixture.state().set_switch ("new_synthmain_resize", false);
}

//==============================================================================================
// The synth part, its colour, its dirty state and its patch name

TEST_F (SynthMainTest, InstanceIsMinusOneForASingleInstanceWhenAsked)
{
    struct Case
    {
        int instances;
        bool single_check;
        int expected;
    };

    // The -1 needs both conditions, one instance and the check asked for; otherwise the page's own
    // part 1 comes back.
    Case const cases[] = { { 1, true, -1 }, { 1, false, 1 }, { 2, true, 1 }, { 2, false, 1 } };

    for (auto const& c : cases)
    {
        SCOPED_TRACE (juce::String (c.instances) + " instances, check " + juce::String ((int) c.single_check));
        // The number of instances is a window option, so the window is rebuilt together with the
        // page.
        build_window (c.instances);
        EXPECT_EQ (page->get_num_instances(), c.instances);
        EXPECT_EQ (page->get_instance (c.single_check), c.expected);
    }
}

TEST_F (SynthMainTest, ColourIsTheMapEntryAtTheInstanceAndTransparentBlackPastTheMap)
{
    auto& state = fixture.state();

    // The page is part 1, so the map needs at least two entries for its colour to exist.
    if (state.get_num_colours() < 2)
        state.init_colour_map ({ juce::Colour (0xff102030), juce::Colour (0xff405060) });

    state.set_colour (1, juce::Colour (0xff405060));
    auto const n = state.get_num_colours();
    EXPECT_EQ (page->get_colour(), juce::Colour (0xff405060));

    // n is the first index past the map, n + 3 lies further out and -1 lies before it; none may
    // read an entry.
    for (int instance : { n, n + 3, -1 })
    {
        SCOPED_TRACE (instance);
        page->instance = instance;
        EXPECT_EQ (page->get_colour(), juce::Colours::transparentBlack);
    }
}

TEST_F (SynthMainTest, RefreshDirtyFollowsTheSectionsAndAsksTheWindow)
{
    // Just the second of two sections is changed, so a refresh that looked no further than the
    // first would fail.
    page->section (1).dirty_now = true;
    page->refresh_dirty (true);
    EXPECT_TRUE (page->is_page_dirty());
    // The window gets the same value that refresh_dirty was given, whatever the page's dirty
    // state.
    EXPECT_EQ (window->dirty_requests, std::vector<bool> { true });

    page->section (1).dirty_now = false;
    page->refresh_dirty (false);
    EXPECT_FALSE (page->is_page_dirty());
    EXPECT_EQ (window->dirty_requests, (std::vector<bool> { true, false }));

    // A changed macro destination counts only for the deep question, not for the page flag.
    page->tab (2, 3).dirty_now = true;
    EXPECT_FALSE (page->is_dirty (false));
    EXPECT_TRUE (page->is_dirty (true));
    page->refresh_dirty (false);
    EXPECT_FALSE (page->is_page_dirty());
}

TEST_F (SynthMainTest, AllSectionsListsThePageThenTheMacrosThenTheSlots)
{
    auto const all = page->all_sections();
    // 2 + 3 + 5 = 10. It is an ASSERT because the indexing below relies on that size: macros at 2
    // to 4 and slots at 5 to 9.
    ASSERT_EQ (all.size(), (size_t) (2 + Test_Page::num_macros + Test_Page::num_slots));
    EXPECT_EQ (all[0], &page->section (0));
    EXPECT_EQ (all[1], &page->section (1));

    for (int m = 0; m < Test_Page::num_macros; ++m)
        EXPECT_EQ (all[(size_t) (2 + m)], &page->macro (m));

    for (int s = 0; s < Test_Page::num_slots; ++s)
        EXPECT_EQ (all[(size_t) (2 + Test_Page::num_macros + s)], page->mod_panel->slots[s]);
}

TEST_F (SynthMainTest, PatchNameGoesToTheEditorAndTheStatusBarWithoutNotification)
{
    // One counter listens to both components, so a notification from either one fails the test.
    struct Counter : juce::TextEditor::Listener, juce::Label::Listener
    {
        void textEditorTextChanged (juce::TextEditor&) override { ++count; }
        void labelTextChanged (juce::Label*) override { ++count; }
        int count = 0;
    } counter;

    EXPECT_EQ (page->patch_name.getName(), "PatchName");

    // Without a status bar only the editor shows it.
    page->preset_changed (0, 3, "Acid Line", false);
    EXPECT_EQ (page->patch_name.getText(), "Acid Line");

    window->give_status_bar();
    auto& label = window->bar->get_name_label();
    // Listening starts after the first change, so the count covers the change and the rename that
    // follow.
    page->patch_name.addListener (&counter);
    label.addListener (&counter);

    page->preset_changed (0, 4, "Warm Pad", true);
    EXPECT_EQ (page->patch_name.getText(), "Warm Pad");
    EXPECT_EQ (label.getText(), "Warm Pad");

    page->preset_renamed (0, 4, "Warmer Pad");
    EXPECT_EQ (page->patch_name.getText(), "Warmer Pad");
    EXPECT_EQ (label.getText(), "Warmer Pad");

    // A JUCE text editor posts its change message, so a count taken before the queue has run would
    // miss it.
    kf_test::pump_pending();
    EXPECT_EQ (counter.count, 0);
    // The counter is local and goes before the page and the bar, so both have to forget it here.
    page->patch_name.removeListener (&counter);
    label.removeListener (&counter);
}

//==============================================================================================
// Over the Reruzov registry

class SynthMainReruzovTest : public kf_test::ReruzovOnDeviceTest
{
protected:
    void SetUp() override { start_and_fetch (Mode::reruzov); }

    // A window over the fixture's processor; both tests build their page on it.
    kel_gui::MainGUI_Base& window() { return kf_test::show_reruzov_window (*m_processor, 0); }
    kel_midi::Parameter* param (juce::String const& key) const { return m_params->get_param_ (key); }
};

TEST_F (SynthMainReruzovTest, FilterPageBindsEachPartsFilterParameters)
{
    kf_test::FilterPage page (window(), 0);
    page.setSize (900, 300);
    // Both parts are indexed below, so a wrong count has to stop the test here.
    ASSERT_EQ (page.filters.size(), 2);
    EXPECT_EQ (page.sections.size(), (size_t) 2);

    for (int part = 0; part < 2; ++part)
    {
        SCOPED_TRACE (part);
        auto& section = *page.filter (part);
        EXPECT_EQ (section.num_controls(), 9);

        // Every control is bound to a filter parameter of its own part, the cutoff among them.
        auto found_cutoff = false;

        for (int i = 0; i < section.num_controls(); ++i)
        {
            // Parameters and controls share one order: entry i of the one belongs to control i of
            // the other.
            auto* p = section.get_params()[i];
            ASSERT_NE (p, nullptr);
            // A key built with an empty name is the common head of the part's filter keys, so a
            // parameter of the other part would fail here.
            EXPECT_TRUE (p->key.startsWith (kf_test::FilterPage::key (part, {}))) << p->key;
            auto* control = section.get_control (i);
            auto* wrapper = dynamic_cast<kel_gui::Control_Wrapper*> (control);
            // Some controls sit inside a wrapper. The section looks parameters up by the inner
            // control, so the wrapper is taken off first.
            EXPECT_EQ (section.find_control_component (wrapper != nullptr ? wrapper->get_control() : control), p->index) << p->key;
            EXPECT_TRUE (section.get_control (i)->isVisible());
            EXPECT_FALSE (section.get_control (i)->getBounds().isEmpty()) << p->key;

            // Compares pointers, so the control must be bound to the registry's own parameter and
            // not to another with the same key.
            if (p == param (kf_test::FilterPage::key (part, "cutoff")))
            {
                found_cutoff = true;
                EXPECT_EQ (p->cc, 74);
                EXPECT_EQ (p->sysex_offset, 64);
            }
        }

        // Without this the two cutoff checks could be skipped unnoticed, as they run just when the
        // parameter turns up.
        EXPECT_TRUE (found_cutoff);
    }
}

// A filter page whose lower part holds the macro panel of part 1, its eight macros built from
// the registry with their position and four destination tabs.
class Macro_Filter_Page : public kf_test::FilterPage
{
public:
    explicit Macro_Filter_Page (kel_gui::MainGUI_Base& window) : FilterPage (window, 0)
    {
        macro_panel = std::make_unique<Macros> (get_app(), 0);

        // add_macro reads the registry through the first filter, which the base constructor has
        // already built by now.
        for (int m = 0; m < 8; ++m)
            add_macro (m);

        addChildComponent (*macro_panel);
    }

    void resized() override
    {
        FilterPage::resized();

        // The filters keep the upper part; the panel lies over the rest.
        for (auto* f : filters)
            if (f->getHeight() > upper_h)
            {
                f->setSize (f->getWidth(), upper_h);
                // The nine controls are laid out again for the smaller height, in rows of five and
                // four with equal shares. A filter that already fits is left as the base placed
                // it.
                f->simple_layout (juce::FlexBox::Direction::row, { { 1, 1, 1, 1, 1 }, { 1, 1, 1, 1 } }, {}, {}, {}, {});
            }
    }

    void set_macro_bounds (bool single) override
    {
        // The single view starts below the name row, the 190 pixels of the filters and a gap of 4.
        macro_panel->setBounds (single ? getLocalBounds().withTrimmedTop (name_h + upper_h + 4) : getLocalBounds());
    }

    static constexpr int upper_h = 190;

private:
    juce::Array<kel_midi::Parameter*> params_under (juce::String const& head) const
    {
        juce::Array<kel_midi::Parameter*> list;
        auto* registry = filters[0]->get_registry();

        // Keeps the registry's order and passes over empty entries; the test relies on the list
        // when it counts a macro's controls.
        for (auto* p : registry->get_params())
            if (p != nullptr && p->key.startsWith (head))
                list.add (p);

        return list;
    }

    void add_macro (int m)
    {
        // Keys carry the part and count from 1, so macro index 2 of this page is found under
        // "/s1/m3". The section path below leaves the part out, which goes in through the options.
        auto const head = "/s1/m" + juce::String (m + 1);
        UIComponent_Section::Options o;
        o.synth_instance = 0;
        auto macro = std::make_unique<Macro> (*macro_panel, m, this, "/m" + juce::String (m + 1), "Macro " + juce::String (m + 1),
                                              13 + m, o);
        macro->set_parameters (params_under (head + "/pos"), UIComponent_Section::Build::clear);

        for (int t = 0; t < 4; ++t)
        {
            auto const letter = juce::String::charToString ((juce::juce_wchar) ('a' + t));
            auto tab = std::make_unique<MacroTab> (this, "/m" + juce::String (m + 1) + "/dest" + letter,
                                                   "Dest " + letter.toUpperCase(), 13, o);
            // The slash at the end limits the match to keys below this destination; the test
            // expects four of them.
            tab->set_parameters (params_under (head + "/dest" + letter + "/"), UIComponent_Section::Build::clear);
            macro->add_tab (std::move (tab));
        }

        macro_panel->add_macro (std::move (macro));
    }
};

TEST_F (SynthMainReruzovTest, ScreenshotOfAPageShowingOneMacro)
{
    if (kel_app::AppState::m_tablet || kel_app::AppState::m_phone)
        GTEST_SKIP() << "the desktop picture";

    // Declared before the page that points to it, so it also outlives the page when an ASSERT ends
    // the test early.
    kel_gui::KnobforgeLookAndFeel look;
    kel_audio_app::AudioApp_Base::apply_laf_colours (look);
    Macro_Filter_Page page (window());
    page.setLookAndFeel (&look);
    page.setSize (900, 520);
    page.preset_changed (0, 0, "Init Patch", false);

    // Index 2 is the third macro, with keys under "/s1/m3".
    auto& macro = *page.macro_panel->macros[2];
    ASSERT_EQ (macro.num_controls(), 1) << "the position";
    ASSERT_EQ (macro.tabs.size(), 4);

    for (auto* tab : macro.tabs)
        ASSERT_EQ (tab->num_controls(), 4) << "destination, start, end and depth";

    // Destination 1 is the second tab, "Dest B". Neither the macro nor the tab is the first, so a
    // default selection would not pass.
    page.show_single_macro (true, 2, 1);
    // The size is unchanged, so the layout is run by hand once the panel is in single view.
    page.resized();
    ASSERT_TRUE (page.macro_panel->isVisible());
    ASSERT_TRUE (macro.isVisible());
    EXPECT_FALSE (page.macro_panel->macros[0]->isVisible());
    EXPECT_TRUE (macro.tabs[1]->isVisible());
    EXPECT_FALSE (macro.tabs[0]->isVisible());
    // A single macro lies over the page, so the filters must stay visible above it.
    EXPECT_TRUE (page.filter (0)->isVisible());

    // The position stands upright beside the tab.
    auto* pos = dynamic_cast<kel_gui::LabelSlider*> (macro.get_control (0));
    ASSERT_NE (pos, nullptr);
    EXPECT_EQ (pos->slider.getSliderStyle(), juce::Slider::LinearVertical);
    EXPECT_LT (pos->getRight(), macro.tabs[1]->getX());

    // The page is drawn straight into an image and need not be on the screen.
    auto const image = page.createComponentSnapshot (page.getLocalBounds());
    kf_test::save_png (image, "synth_page_single_macro.png");
    page.setLookAndFeel (nullptr);
}

} // namespace
