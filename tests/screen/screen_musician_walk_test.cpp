// What a musician meets walking through the window, in the built standalone driven with real X
// events and judged from the X server's own pictures: Ctrl with the wheel moves each kind of
// control one step per notch, a button keeps the text its click gave it, every toggle that is
// on shows a tick, a V-Macro move marks its destination's section, and the MIDI monitor counts
// its rows from 1 on the screen as in the file it saves.

#include "screen/ScreenFixture.h"
#include "support/views/Screenshots.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace
{

using kf_screen::Item;
using kf_screen::Layout;

class ScreenWalkTest : public kf_screen::Fixture
{
protected:
    // The settings' "Perform" toggle adds the performance, user, keys and drum pages.
    void perform_pages_on()
    {
        press ("Full");
        select ("Settings");
        ASSERT_TRUE (wait ([] (Layout const& l) { return l.with_name ("Perform", "ToggleButton") != nullptr; }));

        if (! need_named (last, "Perform", "ToggleButton").has_flag ("on"))
            click_named ("Perform", "ToggleButton");

        ASSERT_TRUE (wait ([] (Layout const& l) { auto const* t = l.with_name ("Perform", "ToggleButton");
                                                  return t != nullptr && t->has_flag ("on"); }));
    }

    // A page that takes the whole window (Perform, Keys, Drumpad) gives the synth page back.
    void back_to_synth_page()
    {
        last = session.settled();

        if (auto const* back = last.with_text_within ("Back", "Button", "Selector"))
        {
            session.click (back->centre());
            ASSERT_TRUE (wait ([] (Layout const& l) { return l.with_text_within ("Back", "Button", "Selector") == nullptr; }));
        }
    }

    // The toggles' boxes side by side, four times their size, to judge by eye.
    static void save_enlarged (juce::Image const& image, std::vector<Item> const& toggles, juce::String const& name)
    {
        constexpr int scale = 4;
        auto const w = 160, h = 30;
        juce::Image sheet (juce::Image::RGB, w * scale, juce::jmax (1, (int) toggles.size()) * h * scale, true);
        juce::Graphics g (sheet);
        g.setImageResamplingQuality (juce::Graphics::lowResamplingQuality);

        for (size_t k = 0; k < toggles.size(); ++k)
        {
            auto const area = toggles[k].bounds.withSize (w, h).getIntersection (image.getBounds());
            g.drawImage (image.getClippedImage (area), 0, (int) k * h * scale, area.getWidth() * scale, area.getHeight() * scale,
                         0, 0, area.getWidth(), area.getHeight());
        }

        kf_test::save_png (sheet, "screen_" + name + ".png");
    }

    // One notch of the wheel over the point (X buttons 4 up, 5 down), with Ctrl held or not.
    void notch (juce::Point<int> at, bool up, bool ctrl)
    {
        session.move_to (at);

        if (ctrl)
            session.hold ({ "Control_L" }, true);

        session.click (at, up ? 4 : 5);

        if (ctrl)
            session.hold ({ "Control_L" }, false);
    }

    // The value a slider item shows once the layout shows it other than before (before when it
    // never changed within the bound).
    double value_after (Item const& slider, double before)
    {
        wait ([&] (Layout const& l) {
            auto const* s = l.find ([&] (Item const& i) { return i.kind == slider.kind && i.bounds == slider.bounds; });
            return s != nullptr && s->text.getDoubleValue() != before;
        });
        last = session.layout();
        auto const* s = last.find ([&] (Item const& i) { return i.kind == slider.kind && i.bounds == slider.bounds; });
        return s != nullptr ? s->text.getDoubleValue() : before;
    }

    // Whether the toggle draws a tick in its box: the tick-coloured pixels of the box (the
    // first run of columns that hold any, from the toggle's left edge) cover little of the
    // area they span, as a stroke does; a box filled with the tick colour covers all of it.
    static juce::String tick_fault (juce::Image const& image, Item const& toggle)
    {
        auto const b = toggle.bounds;
        auto const tick_coloured = [&] (int x, int y) {
            auto const c = image.getPixelAt (x, y);
            return c.getBrightness() > 0.85f && c.getSaturation() < 0.2f;
        };
        juce::Rectangle<int> span;
        auto count = 0, gap = 0;
        auto started = false;

        for (int x = b.getX(); x < b.getX() + juce::jmin (b.getWidth(), b.getHeight()) && gap < 2; ++x)
        {
            auto column = 0;

            for (int y = b.getY(); y < b.getBottom(); ++y)
                if (tick_coloured (x, y))
                {
                    ++column;
                    span = span.isEmpty() && count == 0 ? juce::Rectangle<int> (x, y, 1, 1) : span.getUnion ({ x, y, 1, 1 });
                }

            count += column;
            started |= column > 0;
            gap = started && column == 0 ? gap + 1 : 0;
        }

        if (count < 6)
            return "no tick drawn";

        auto const cover = (float) count / (float) (span.getWidth() * span.getHeight());
        return cover > 0.7f ? "a box filled with the tick colour (" + juce::String (cover, 2) + " of " + span.toString() + ")" : juce::String();
    }
};

//==============================================================================
// The wheel

// Over each kind of control that takes the wheel: one notch with Ctrl held moves it one step;
// a plain notch moves it several. Knob, fader, bar slider, the macro bar's device and virtual
// macros, and the Perform page's control bank.
TEST_F (ScreenWalkTest, CtrlWithTheWheelMovesEachKindOfControlOneStepPerNotch)
{
    perform_pages_on();

    struct Case
    {
        char const* name;
        char const* page;                              // the page button that shows it (none: the synth page)
        std::function<bool (Item const&)> is_control;
    };

    auto const slider_named = [] (juce::String const& name) {
        return [name] (Item const& i) { return i.kind.contains ("MySlider") && i.name == name && ! i.has_flag ("off"); };
    };
    Case const cases[] = {
        { "the Filter's Res knob", nullptr, slider_named ("Res") },
        { "the Mixer's Noise fader", nullptr, slider_named ("Noise") },
        { "an envelope's Attack bar", nullptr, slider_named ("Attack") },
        { "the macro bar's Macro 1", nullptr, slider_named ("Macro 1") },
        { "the macro bar's VMacro 1", nullptr, slider_named ("VMacro 1") },
        { "the control bank's first slot", "Perform",
          [] (Item const& i) { return i.kind.contains ("MySlider") && i.name.isEmpty() && ! i.has_flag ("off"); } },
    };

    for (auto const& c : cases)
    {
        SCOPED_TRACE (c.name);

        if (c.page != nullptr)
            select (c.page);

        ASSERT_TRUE (wait ([&] (Layout const& l) { return l.find (c.is_control) != nullptr; }));
        last = session.settled();
        // The topmost, leftmost of its kind.
        auto controls = last.find_all (c.is_control);
        std::sort (controls.begin(), controls.end(), [] (Item const& a, Item const& b) {
            return std::make_pair (a.bounds.getY(), a.bounds.getX()) < std::make_pair (b.bounds.getY(), b.bounds.getX()); });
        auto const control = controls.front();
        auto const at = control.centre();
        auto const before = control.text.getDoubleValue();
        auto const up = before < 64.0;

        notch (at, up, true);
        auto const fine = value_after (control, before);
        EXPECT_EQ (fine, before + (up ? 1.0 : -1.0)) << "from " << before;

        notch (at, up, false);
        auto const coarse = value_after (control, fine);
        EXPECT_GT (std::abs (coarse - fine), 1.5) << "a plain notch moves further, from " << fine;
    }

    session.stable_capture();
    session.save ("walk_wheel_bank");
}

//==============================================================================
// Buttons whose text their click changes

// "Fixed Vel" on the drum pads (its creator renames the keyboard's "Fixed"): two clicks, each
// with the pointer leaving after it, keep the text. (Every other way a button shows its own
// text again is in the button's own table, gui_text_button_test.)
TEST_F (ScreenWalkTest, AButtonKeepsTheTextItsClickGave)
{
    perform_pages_on();

    struct Case
    {
        char const* name;
        char const* page;
        std::function<void()> before;
        juce::String text;
    };

    Case const cases[] = {
        { "the drum pads' Fixed Vel", "Drumpad", [] {}, "Fixed Vel" },
    };

    for (auto const& c : cases)
    {
        SCOPED_TRACE (c.name);
        back_to_synth_page();
        select (c.page);
        ASSERT_TRUE (wait ([] (Layout const& l) { return l.of_kind ("Keyboard") != nullptr; }));
        c.before();
        ASSERT_TRUE (wait ([&] (Layout const& l) { return l.with_text (c.text, "Button") != nullptr; }))
            << "the page shows \"" << c.text << "\"";
        auto const button = need (last, c.text, "Button");

        for (int k = 0; k < 2; ++k)
        {
            SCOPED_TRACE (k == 0 ? "first click" : "second click");
            session.click (button.centre());
            session.move_to (button.bounds.getBottomRight().translated (40, 40));
            last = session.settled();
            auto const* now = last.find ([&] (Item const& i) { return i.kind == button.kind && i.bounds == button.bounds; });
            ASSERT_NE (now, nullptr);
            EXPECT_EQ (now->text, c.text);
        }

        session.stable_capture();
        session.save (juce::String ("walk_text_") + c.page);
    }
}

//==============================================================================
// Toggles

// Every toggle that is on draws a tick in its box, on the pages that hold toggles; the ones the
// musician met without one ("Clip", and "Dials Only" of randomise and of morph) are switched on
// first.
TEST_F (ScreenWalkTest, EveryToggleThatIsOnShowsATick)
{
    perform_pages_on();

    struct Case
    {
        char const* page;
        juce::StringArray switch_on;   // toggles clicked on first, by name
    };

    Case const cases[] = {
        { "Settings", {} },
        { "Rand Morph", { "Clip", "Dials Only" } },
    };

    auto checked = 0;

    for (auto const& c : cases)
    {
        SCOPED_TRACE (c.page);
        back_to_synth_page();
        select (c.page);
        last = session.settled();

        for (auto const& name : c.switch_on)
        {
            auto const toggles = last.find_all ([&] (Item const& i) { return i.kind.contains ("ToggleButton") && i.text == name; });
            ASSERT_FALSE (toggles.empty()) << name;

            for (auto const& t : toggles)
                if (! t.has_flag ("on"))
                    session.click (t.centre());
        }

        last = session.settled();
        session.move_to ({ 2, 2 });
        auto const image = session.stable_capture();
        session.save ("walk_ticks_" + juce::String (c.page).replace (" ", "_"));
        auto const screen = juce::Rectangle<int> (session.screen_w(), session.screen_h());
        auto const on = last.find_all ([&] (Item const& i) { return i.kind.contains ("ToggleButton") && i.has_flag ("on")
                                                                    && ! i.has_flag ("off") && screen.contains (i.bounds); });
        save_enlarged (image, on, "walk_ticks_close_" + juce::String (c.page).replace (" ", "_"));
        EXPECT_GE (on.size(), (size_t) c.switch_on.size());

        for (auto const& t : on)
        {
            SCOPED_TRACE ((t.name + " \"" + t.text + "\" " + t.bounds.toString()).toStdString());
            EXPECT_EQ (tick_fault (image, t), juce::String());
            ++checked;
        }
    }

    EXPECT_GE (checked, 4);
}

//==============================================================================
// The edited mark

// V-Macro 1 aimed at synth 1's Filter Cutoff on the V-Macro page (its first Dest list), then
// turned in the synth page's macro bar: the cutoff moves, and the Filter section shows the mark.
TEST_F (ScreenWalkTest, AVMacroMoveMarksItsDestinationsSection)
{
    press ("Full");
    select ("V-Macro");
    auto const is_dest = [] (Item const& i) { return i.kind.contains ("MultiCombo") && i.name == "Dest"; };
    ASSERT_TRUE (wait ([&] (Layout const& l) { return l.find (is_dest) != nullptr; }));
    last = session.settled();
    auto dests = last.find_all (is_dest);
    std::sort (dests.begin(), dests.end(), [] (Item const& a, Item const& b) {
        return std::make_pair (a.bounds.getY(), a.bounds.getX()) < std::make_pair (b.bounds.getY(), b.bounds.getX()); });
    auto const dest = dests.front();
    session.click (dest.centre());

    // The list's first page holds synth 1's parameters, in the page's order.
    auto const is_cutoff = [] (Item const& i) { return i.name == "cell" && i.text == "Cutoff"; };
    ASSERT_TRUE (wait ([&] (Layout const& l) { return l.find (is_cutoff) != nullptr; }));
    auto const shown = juce::Time::getMillisecondCounter();
    last = session.settled();
    auto const cell = last.find (is_cutoff)->centre();
    session.move_to (cell.translated (-6, 0));
    wait_out_menu_opening (shown);
    session.move_to (cell);
    session.click (cell);
    ASSERT_TRUE (wait ([&] (Layout const& l) { return l.find ([&] (Item const& i) { return is_dest (i) && i.text == "Cutoff"; }) != nullptr; }))
        << "the first Dest reads \"" << last.find ([&] (Item const& i) { return is_dest (i) && i.bounds == dest.bounds; })->text << "\"";
    session.save ("walk_vmacro_dest");

    select ("Synth 1");
    auto const is_filter = [] (Item const& i) { return i.kind.contains ("MyLabel") && i.name == "Section:Filter"; };
    ASSERT_TRUE (wait ([&] (Layout const& l) { return l.find (is_filter) != nullptr && l.with_name ("VMacro 1", "MySlider") != nullptr; }));
    last = session.settled();
    EXPECT_EQ (last.find (is_filter)->text, "Filter") << "nothing moved yet";
    auto const cutoff_before = slider_value ("Cutoff");

    // Two notches up on V-Macro 1's knob.
    auto const knob = need_named (last, "VMacro 1", "MySlider");
    notch (knob.centre(), true, false);
    notch (knob.centre(), true, false);

    EXPECT_TRUE (wait ([&] (Layout const& l) { auto const* f = l.find (is_filter); return f != nullptr && f->text == "*Filter"; }))
        << "the Filter reads \"" << last.find (is_filter)->text << "\"";
    EXPECT_NE (slider_value ("Cutoff"), cutoff_before) << "the macro moved the cutoff";
    session.move_to ({ 2, 2 });
    session.stable_capture();
    session.save ("walk_vmacro_mark");
}

//==============================================================================
// The MIDI monitor

// A settings file with the monitor on, as the settings keep it.
kf_screen::Options monitor_on()
{
    kf_screen::Options options;
    options.before_start = [] (juce::File const& home) {
        auto const file = home.getChildFile (".config/Knobforge-Reruzov/Knobforge-Reruzov.properties");
        file.getParentDirectory().createDirectory();
        file.replaceWithText ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<PROPERTIES>\r\n"
                              "  <VALUE name=\"show_midi_monitor\" val=\"1\"/>\r\n"
                              "</PROPERTIES>\r\n");
    };
    return options;
}

class ScreenMonitorTest : public kf_screen::Fixture
{
protected:
    ScreenMonitorTest() : kf_screen::Fixture (monitor_on()) {}
};

// The monitor's first row reads 1, and "Save Output" writes it as line 1: one numbering, from 1.
TEST_F (ScreenMonitorTest, RowsCountFromOneAsTheSavedFileDoes)
{
    press ("Full");
    turn_resonance_up();
    select ("MIDI Mon");
    auto const rows_of = [] (Layout const& l) {
        auto rows = l.find_all ([] (Item const& i) { return i.kind.contains ("MIDI_Monitor::Row"); });
        std::sort (rows.begin(), rows.end(), [] (Item const& a, Item const& b) { return a.bounds.getY() < b.bounds.getY(); });
        return rows;
    };
    ASSERT_TRUE (wait ([&] (Layout const& l) { return ! rows_of (l).empty(); }));
    last = session.settled();
    // The numbers the rows show, top first.
    auto const rows = rows_of (last);
    auto labels = last.find_all ([&] (Item const& i) {
        return i.kind.contains ("Label") && i.text.isNotEmpty() && i.text.containsOnly ("0123456789")
               && std::any_of (rows.begin(), rows.end(), [&] (Item const& r) { return r.bounds.contains (i.bounds); }); });
    ASSERT_GE (labels.size(), 2u);
    std::sort (labels.begin(), labels.end(), [] (Item const& a, Item const& b) { return a.bounds.getY() < b.bounds.getY(); });
    EXPECT_EQ (labels[0].text, "1");
    EXPECT_EQ (labels[1].text, "2");
    session.stable_capture();
    session.save ("walk_midi_monitor");

    press ("Save Output");
    auto const file = session.home().getChildFile ("Documents").getChildFile ("midi_mon.txt");
    ASSERT_TRUE (wait ([&file] (Layout const&) { return file.existsAsFile(); })) << file.getFullPathName();
    juce::StringArray lines;
    lines.addLines (file.loadFileAsString());
    lines.removeEmptyStrings();
    ASSERT_FALSE (lines.isEmpty());
    EXPECT_EQ (lines[0].upToFirstOccurrenceOf (" ", false, false), labels.front().text) << lines[0];
}

} // namespace
