// The plug-in's own editor as a DAW shows it: the host's view of the plug-in in a window of the
// host, on the run's own X server, moved with real mouse input. The host records what the plug-in
// tells it (values and gestures), as a DAW in Touch or Write records automation, plays that pass
// back, and sets values of its own while the window is open.
//
// The host's window gives the plug-in the host's run loop (the VST3 frame's IRunLoop): from then
// on the plug-in's messages, timers and X input are served by this test's thread whenever it runs
// the host's message loop, as a DAW's UI thread serves them. The plug-in's layout probe answers
// SIGUSR1 through a pipe on that loop, so the test finds the editor's controls by what they show.

#include "Vst3HostFixture.h"
#include "support/screen/Layout.h"
#include "support/screen/XScreen.h"

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <csignal>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <ostream>
#include <thread>
#include <unistd.h>
#include <vector>

namespace
{

using namespace kf_vst3_host;
using kf_screen::Item;
using kf_screen::Layout;

// Runs the host's message loop (and with it the plug-in's) until the condition holds; false when
// it never did within the limit.
bool run_loop_until (std::function<bool()> const& condition, int limit_ms = k_wait_limit_ms)
{
    auto const end = juce::Time::getMillisecondCounter() + (juce::uint32) limit_ms;

    for (;;)
    {
        deliver_posted();

        if (condition())
            return true;

        if (juce::Time::getMillisecondCounter() >= end)
            return false;

        // Nothing queued: wait for the loop's next event (a timer's message, X input, the probe's pipe).
        juce::dispatchNextMessageOnSystemQueue (false);
    }
}

// Runs the loop for a while: what the plug-in paints on its frames is painted.
void run_loop_for (int ms)
{
    run_loop_until ([] { return false; }, ms);
}

// What the host hears from the plug-in: values and gestures, in order.
struct HostEvent
{
    enum class Kind { begin, value, end };

    Kind kind;
    int index;
    float value;

    juce::String describe() const
    {
        auto const name = kind == Kind::begin ? "begin" : kind == Kind::end ? "end" : "value";
        return juce::String (name) + " " + juce::String (index) + (kind == Kind::value ? " " + juce::String (value) : "");
    }
};

class HostRecord : public juce::AudioProcessorListener
{
public:
    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float value) override
    {
        add ({ HostEvent::Kind::value, index, value });
    }

    void audioProcessorChanged (juce::AudioProcessor*, ChangeDetails const&) override {}

    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override
    {
        add ({ HostEvent::Kind::begin, index, 0.0f });
    }

    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override
    {
        add ({ HostEvent::Kind::end, index, 0.0f });
    }

    // What came since the last take.
    std::vector<HostEvent> take()
    {
        std::lock_guard<std::mutex> const lock (m_lock);
        return std::exchange (m_events, {});
    }

    static juce::String describe (std::vector<HostEvent> const& events)
    {
        juce::StringArray lines;

        for (auto const& e : events)
            lines.add (e.describe());

        return lines.joinIntoString ("; ");
    }

private:
    void add (HostEvent e)
    {
        std::lock_guard<std::mutex> const lock (m_lock);
        m_events.push_back (e);
    }

    std::mutex m_lock;
    std::vector<HostEvent> m_events;   // guarded by m_lock: a host may hear the plug-in on any thread
};

// The host's window around its view of the plug-in, at a fixed place on the screen.
class HostWindow : public juce::DocumentWindow
{
public:
    explicit HostWindow (juce::AudioProcessorEditor& view)
        : juce::DocumentWindow ("Knobforge-Reruzov", juce::Colours::darkgrey, 0)
    {
        setUsingNativeTitleBar (false);
        setContentNonOwned (&view, true);
        setTopLeftPosition (20, 20);
        // Showing it has the view attach the plug-in's editor to it.
        setVisible (true);
    }
};

// The host parameter's value in the plug-in's own units, as the host shows it (its ends are the
// parameter's range).
int units_of (juce::AudioProcessorParameter& p, float fraction)
{
    auto const low = p.getText (0.0f, 100).getIntValue();
    auto const high = p.getText (1.0f, 100).getIntValue();
    return low + juce::roundToInt (fraction * (float) (high - low));
}

class Vst3HostEditor : public Vst3Host
{
protected:
    void SetUp() override
    {
        Vst3Host::SetUp();

        if (HasFatalFailure())
            return;

        ASSERT_TRUE (m_folder.getFile().createDirectory());
        m_probe_file = m_folder.getFile().getChildFile ("layout.txt");
        // Read by the plug-in's editor when the host opens it.
        ::setenv ("KF_LAYOUT_PROBE", m_probe_file.getFullPathName().toRawUTF8(), 1);

        m_plugin = create();
        ASSERT_NE (m_plugin, nullptr);
        m_plugin->addListener (&m_record);
        ASSERT_NO_FATAL_FAILURE (open_editor());
    }

    // The editor of the current instance, in the host's window, its dials showing and its tips
    // closed; m_layout holds what it shows.
    void open_editor()
    {
        m_probe_file.deleteFile();
        m_sequence = 0;
        m_view.reset (m_plugin->createEditorIfNeeded());
        ASSERT_NE (m_view, nullptr);
        m_window = std::make_unique<HostWindow> (*m_view);

        // The probe's first file says the editor answers from now on; its window shows once a
        // layout lists the main window with its dials.
        ASSERT_TRUE (run_loop_until ([this] { return m_probe_file.existsAsFile(); })) << "the editor wrote no layout";
        m_layout = wait_for ([] (Layout const& l) { return l.with_name ("Res", "MySlider") != nullptr
                                                           && l.with_text ("Help", "Button") != nullptr; });
        ASSERT_NE (m_layout.with_name ("Res", "MySlider"), nullptr) << "the editor never showed its dials";
        ASSERT_NE (m_layout.with_text ("Help", "Button"), nullptr) << "the editor never showed its status bar";

        // The tips a first start shows cover the dials; the status bar's "Help" closes them.
        if (m_layout.with_text ("Help", "Button")->has_flag ("on"))
            screen().click (m_layout.with_text ("Help", "Button")->centre());

        m_layout = wait_for ([] (Layout const& l) { auto const* help = l.with_text ("Help", "Button");
                                                    auto const* dial = l.with_name ("Res", "MySlider");
                                                    return help != nullptr && ! help->has_flag ("on") && dial != nullptr
                                                           && ! dial->has_flag ("off"); });
        auto const* dial = m_layout.with_name ("Res", "MySlider");
        ASSERT_TRUE (dial != nullptr && ! dial->has_flag ("off")) << "the tips stay over the dials";
    }

    // The XY page, shown through the selector; pad 1, or nothing when the page shows no pad.
    std::optional<Item> show_xy_page()
    {
        {
            auto const l = layout();

            if (auto const* full = l.with_name ("expand", "Button"); full != nullptr && l.with_text ("XY Perf", "Button") == nullptr)
                screen().click (full->centre());
        }

        auto l = wait_for ([] (Layout const& m) { return m.with_text ("XY Perf", "Button") != nullptr; });

        if (l.with_text ("XY Perf", "Button") == nullptr)
            return std::nullopt;

        if (l.of_kind ("XYPad") == nullptr)
            screen().click (l.with_text ("XY Perf", "Button")->centre());

        l = wait_for ([] (Layout const& m) { return m.of_kind ("XYPad") != nullptr; });
        return l.of_kind ("XYPad") != nullptr ? std::optional<Item> (*l.of_kind ("XYPad")) : std::nullopt;
    }

    // The host closes the editor's window; the instance stays.
    void close_editor()
    {
        m_window.reset();
        m_view.reset();
        deliver_posted();
    }

    void TearDown() override
    {
        close_instance();
        ::unsetenv ("KF_LAYOUT_PROBE");
        m_folder.getFile().deleteRecursively();
    }

    // The editor's window, the editor and the instance go, as a DAW closes them.
    void close_instance()
    {
        if (m_plugin != nullptr)
            m_plugin->removeListener (&m_record);

        close_editor();

        if (m_plugin != nullptr)
            destroy (m_plugin);
    }

    // A fresh layout from the plug-in's probe, with every input sent before it handled.
    Layout layout()
    {
        // Two round trips: the server has written the input to the plug-in's connection.
        screen().sync();
        screen().sync();
        deliver_posted();

        auto const wanted = ++m_sequence;
        ::kill (::getpid(), SIGUSR1);

        Layout parsed;
        run_loop_until ([&] {
            parsed = Layout::parse (m_probe_file.loadFileAsString());
            return parsed.sequence() >= wanted;
        });

        m_sequence = juce::jmax (m_sequence, parsed.sequence());

        // For a look at what the test saw: KF_SCREEN_KEEP names a file for the last layout.
        if (auto const keep = juce::SystemStats::getEnvironmentVariable ("KF_SCREEN_KEEP", {}); keep.isNotEmpty())
            m_probe_file.copyFileTo (juce::File (keep));

        return parsed;
    }

    Layout wait_for (std::function<bool (Layout const&)> const& condition, int limit_ms = k_wait_limit_ms)
    {
        auto const end = juce::Time::getMillisecondCounter() + (juce::uint32) limit_ms;
        Layout last;

        do
        {
            last = layout();

            if (last.sequence() >= 0 && condition (last))
                return last;

            run_loop_until ([] { return false; }, 20);
        } while (juce::Time::getMillisecondCounter() < end);

        return last;
    }

    // The value the named dial shows; -1 when it is not showing.
    int shown (juce::String const& name)
    {
        auto const l = layout();
        auto const* dial = l.with_name (name, "MySlider");
        return dial != nullptr ? dial->text.getIntValue() : -1;
    }

    // Whether the named dial comes to show the value.
    bool dial_shows (juce::String const& name, int value)
    {
        auto const l = wait_for ([&] (Layout const& m) { auto const* d = m.with_name (name, "MySlider");
                                                         return d != nullptr && d->text == juce::String (value); });
        auto const* d = l.with_name (name, "MySlider");
        return d != nullptr && d->text == juce::String (value);
    }

    // The plug-in's own value of the host parameter, from the state the host saves.
    juce::String saved_value (juce::AudioProcessorParameter& p)
    {
        auto const state = read_state (*m_plugin);

        if (! state.error.isEmpty() || state.xml == nullptr)
            return "(" + state.error + ")";

        // "S1 Filter Res" is part 1's "Filter_Res".
        auto const name = p.getName (100);
        auto const part = name.startsWith ("S2 ") ? 1 : 0;
        auto const key = name.fromFirstOccurrenceOf (" ", false, false).replaceCharacter (' ', '_');
        auto const* current = state.xml->getChildByName ("current_state_" + juce::String (part));
        auto const* values = current != nullptr ? current->getChildByName ("Parameters") : nullptr;

        if (values == nullptr)
            return "(no values of part " + juce::String (part + 1) + ")";

        // A value at its default is not stored.
        return values->hasAttribute (key) ? values->getStringAttribute (key)
                                          : juce::String (units_of (p, p.getDefaultValue()));
    }

    // Drags the dial with the left button, one step at a time, as a hand does.
    void drag (Item const& dial, juce::Point<int> by, int steps)
    {
        screen().drag (dial.centre(), dial.centre() + by, steps, [] {
            screen().sync();
            screen().sync();
            deliver_posted();
        });

        screen().sync();
        screen().sync();
        deliver_posted();
    }

    void save_screenshot (juce::String const& name)
    {
        // What is still being painted has been painted: two pictures in a row agree.
        auto const screen_image = screen().stable_capture (5000, [] { run_loop_for (60); });
        // The host's window with the plug-in's editor in it, and a margin of the screen around it.
        auto const image = screen_image.getClippedImage (m_window->getScreenBounds().expanded (8).getIntersection (screen_image.getBounds()));
        auto const exe = juce::File::getSpecialLocation (juce::File::currentExecutableFile);
        // build/test/tests/vst3_host/vst3_host_tests: the build folder's own "screenshots".
        auto const folder = exe.getParentDirectory().getParentDirectory().getParentDirectory().getChildFile ("screenshots");
        ASSERT_TRUE (folder.createDirectory());
        auto const file = folder.getChildFile (name + ".png");
        file.deleteFile();
        juce::FileOutputStream out (file);
        ASSERT_TRUE (out.openedOk());
        ASSERT_TRUE (juce::PNGImageFormat().writeImageToStream (image, out));
    }

    // Where the pad's puck (its one white square) shows on the screen: the fraction of the pad's
    // width at its middle; -1 when the pad shows none.
    float puck_across (Item const& pad)
    {
        auto const image = screen().stable_capture (5000, [] { run_loop_for (60); });
        auto const area = pad.bounds.getIntersection (image.getBounds());
        juce::int64 sum = 0, count = 0;

        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                if (auto const c = image.getPixelAt (x, y); c.getRed() > 240 && c.getGreen() > 240 && c.getBlue() > 240)
                {
                    sum += x;
                    ++count;
                }

        return count == 0 ? -1.0f : (float) ((double) sum / (double) count - pad.bounds.getX()) / (float) pad.bounds.getWidth();
    }

    juce::AudioProcessorParameter* parameter (int index)
    {
        auto const& all = m_plugin->getParameters();
        return juce::isPositiveAndBelow (index, all.size()) ? all[index] : nullptr;
    }

    // The host's parameter with that name (as a DAW lists it); null when there is none.
    juce::AudioProcessorParameter* parameter_named (juce::String const& name)
    {
        for (auto* p : m_plugin->getParameters())
            if (p->getName (100) == name)
                return p;

        return nullptr;
    }

    // The item of a showing pop-up menu with that caption (one that ends in "*": the first
    // whose caption starts with what comes before it), where it came to rest: a menu window may
    // still move as it opens, so two layouts in a row must agree on its place.
    std::optional<Item> menu_item (juce::String const& caption)
    {
        std::optional<Item> last, settled;
        auto const prefix = caption.endsWithChar ('*') ? caption.dropLastCharacters (1) : juce::String();

        wait_for ([&] (Layout const& l) {
            auto const* item = prefix.isEmpty() ? l.with_text (caption, "PopupMenu")
                                                : l.find ([&] (Item const& i) { return i.kind.contains ("PopupMenu")
                                                                                       && i.text.startsWith (prefix); });

            if (item != nullptr && last && last->bounds == item->bounds)
                settled = *item;

            last = item != nullptr ? std::optional<Item> (*item) : std::nullopt;
            return settled.has_value();
        });

        return settled;
    }

    // Picks from the pop-up menu that shows, as a hand does: each submenu on the path is hovered
    // until the next one shows, and the last item is clicked.
    void pick (juce::StringArray const& path)
    {
        for (int i = 0; i < path.size(); ++i)
        {
            SCOPED_TRACE ("menu item \"" + path[i] + "\"");
            auto const item = menu_item (path[i]);
            ASSERT_TRUE (item.has_value()) << "the menu does not show it";
            auto const shown = juce::Time::getMillisecondCounter();
            screen().move_to (item->centre());

            if (i + 1 == path.size())
            {
                // A menu takes no release in its first moments: they pass before the click.
                run_loop_until ([&] { return juce::Time::getMillisecondCounter() - shown > 300; });
                screen().click (item->centre());
            }
        }

        auto const after = wait_for ([] (Layout const& l) { return l.of_kind ("PopupMenu") == nullptr; });
        ASSERT_EQ (after.of_kind ("PopupMenu"), nullptr) << "the menu stays open";
    }

    juce::TemporaryFile m_folder { juce::String(), juce::TemporaryFile::useHiddenFile };
    juce::File m_probe_file;
    int m_sequence = 0;
    std::unique_ptr<juce::AudioPluginInstance> m_plugin;
    std::unique_ptr<juce::AudioProcessorEditor> m_view;
    std::unique_ptr<HostWindow> m_window;
    HostRecord m_record;
    Layout m_layout;
};

// The events of one drag: one gesture of one parameter around its values, in order; the failure
// when they are not.
juce::String one_gesture (std::vector<HostEvent> const& events, int& index, std::vector<float>& values)
{
    if (events.size() < 3 || events.front().kind != HostEvent::Kind::begin || events.back().kind != HostEvent::Kind::end)
        return "not one gesture around the values: " + HostRecord::describe (events);

    index = events.front().index;

    for (size_t i = 1; i + 1 < events.size(); ++i)
    {
        if (events[i].kind != HostEvent::Kind::value || events[i].index != index)
            return "more than one gesture, or values of another parameter: " + HostRecord::describe (events);

        values.push_back (events[i].value);
    }

    if (events.back().index != index)
        return "the gesture ends on another parameter: " + HostRecord::describe (events);

    return {};
}

} // namespace

// A drag on a dial of the plug-in's own editor reaches the host as one gesture with the values in
// between, the host's automation pass recorded from it plays back into the plug-in without a
// word back, and a value the host sets moves the dial, again without a word back.
TEST_F (Vst3HostEditor, EditorDragIsOneHostGestureThatPlaysBackAndHostValuesMoveTheDial)
{
    auto const dial = *m_layout.with_name ("Res", "MySlider");
    auto const before = dial.text.getIntValue();
    m_record.take();

    // The drag: up from the dial's middle, in eight steps.
    drag (dial, { 0, -40 }, 8);
    auto const dragged = shown ("Res");
    ASSERT_NE (dragged, before) << "the drag did not move the dial";

    // (a) One gesture, its values in between, ending at the value the dial shows.
    int index = -1;
    std::vector<float> pass;
    auto const heard = m_record.take();
    auto const failure = one_gesture (heard, index, pass);
    ASSERT_EQ (failure, "");
    auto* p = parameter (index);
    ASSERT_NE (p, nullptr);
    SCOPED_TRACE (p->getName (100));
    EXPECT_TRUE (p->getName (100).endsWith ("Filter Res")) << "the dragged dial is not the host's Filter Res";
    EXPECT_GE (pass.size(), 2u) << "a drag of eight steps gave the host one value: " << HostRecord::describe (heard);
    EXPECT_EQ (units_of (*p, pass.back()), dragged) << HostRecord::describe (heard);
    EXPECT_EQ (units_of (*p, p->getValue()), dragged) << "the host's own value of the parameter";
    EXPECT_EQ (saved_value (*p), juce::String (dragged));

    // The editor after the drag, from the X server.
    save_screenshot ("vst3_editor_after_drag");

    // (b) The host plays the pass back from the value before the drag, as automation: the values
    // reach the plug-in through the host parameter and its audio block, one after another. After
    // each, the plug-in holds it, and tells the host nothing.
    auto const start_fraction = (float) (before - units_of (*p, 0.0f)) / (float) (units_of (*p, 1.0f) - units_of (*p, 0.0f));
    p->beginChangeGesture();
    p->setValueNotifyingHost (start_fraction);
    p->endChangeGesture();
    ASSERT_TRUE (run_loop_until ([&] { return saved_value (*p) == juce::String (before); })) << saved_value (*p);
    ASSERT_TRUE (dial_shows ("Res", before));
    m_record.take();

    m_plugin->prepareToPlay (k_rate, k_block);
    juce::AudioBuffer<float> buffer (juce::jmax (2, m_plugin->getTotalNumOutputChannels()), k_block);
    juce::MidiBuffer midi;

    for (size_t i = 0; i < pass.size(); ++i)
    {
        SCOPED_TRACE ("point " + juce::String ((int) i + 1) + " of " + juce::String ((int) pass.size()));
        p->setValue (pass[i]);
        buffer.clear();
        // A DAW's automation reaches the plug-in with the audio block, on its audio thread.
        std::thread audio ([&] { m_plugin->processBlock (buffer, midi); });
        audio.join();
        auto const expected = juce::String (units_of (*p, pass[i]));
        EXPECT_TRUE (run_loop_until ([&] { return saved_value (*p) == expected; })) << saved_value (*p) << " for " << expected;
        EXPECT_EQ (HostRecord::describe (m_record.take()), "") << "the plug-in answered the host's automation";
    }

    m_plugin->releaseResources();

    // The dial shows where the pass ended, and showing it told the host nothing either.
    EXPECT_TRUE (dial_shows ("Res", dragged)) << "the dial shows " << shown ("Res");
    EXPECT_EQ (HostRecord::describe (m_record.take()), "") << "the plug-in answered the host's automation";

    // (c) The host sets a value of its own while the window is open: the dial shows it, and the
    // host hears only its own set (its gesture and value), nothing back from the plug-in.
    auto const own = juce::jlimit (0, 127, dragged > 64 ? dragged - 30 : dragged + 30);
    auto const own_fraction = (float) (own - units_of (*p, 0.0f)) / (float) (units_of (*p, 1.0f) - units_of (*p, 0.0f));
    p->beginChangeGesture();
    p->setValueNotifyingHost (own_fraction);
    p->endChangeGesture();
    EXPECT_TRUE (dial_shows ("Res", own)) << "the dial shows " << shown ("Res") << ", not the host's value";
    EXPECT_EQ (saved_value (*p), juce::String (own));
    // A few more ticks of the window's 50 ms timer, in which an answer to the move would go out.
    run_loop_for (150);
    EXPECT_EQ (HostRecord::describe (m_record.take()),
               HostRecord::describe ({ { HostEvent::Kind::begin, index, 0.0f }, { HostEvent::Kind::value, index, own_fraction },
                                       { HostEvent::Kind::end, index, 0.0f } }))
        << "the host heard more than its own set";
}

namespace
{

enum class Move { drag_up, pick_another_choice, click };

// Controls of other kinds on the editor's first page, each moved as a hand does.
struct ControlCase
{
    char const* what;
    char const* name;   // the component's name
    char const* kind;   // part of its class name
    Move move;
};

ControlCase const k_controls[] = {
    { "the Mixer's Osc2 fader", "Osc2", "MySlider", Move::drag_up },
    { "the Filter's Routing menu", "Routing", "kel_gui::MultiCombo", Move::pick_another_choice },
    { "LFO 1's key sync button", "Key Sync", "MyTextButton", Move::click },
};

} // namespace

// Every kind of control of the editor tells the host its move as one gesture of its parameter,
// which ends at the value the control shows.
TEST_F (Vst3HostEditor, EveryKindOfControlTellsTheHostItsMoveAsOneGesture)
{
    for (auto const& control : k_controls)
    {
        SCOPED_TRACE (control.what);
        auto const l = layout();
        auto const* found = l.with_name (control.name, control.kind);
        ASSERT_NE (found, nullptr);
        auto const item = *found;
        ASSERT_FALSE (item.has_flag ("off"));
        auto const before = item.text + (item.has_flag ("on") ? " on" : "");
        m_record.take();

        switch (control.move)
        {
            case Move::drag_up:
                drag (item, { 0, -30 }, 6);
                break;

            case Move::click:
                screen().click (item.centre());
                break;

            case Move::pick_another_choice:
            {
                // The combo's choices show in a list over the page; each is a cell with its text.
                screen().click (item.centre());
                auto const menu = wait_for ([] (Layout const& m) { return m.of_kind ("SelectionComponent") != nullptr; });
                auto const shown_at = juce::Time::getMillisecondCounter();
                auto const* other = menu.find ([&] (Item const& i) {
                    return i.name == "cell" && i.text.isNotEmpty() && i.text != item.text && ! menu.ancestors (i).empty()
                           && menu.ancestors (i).front().kind.contains ("SelectionComponent");
                });
                ASSERT_NE (other, nullptr) << "the list shows no other choice";
                screen().move_to (other->centre());
                // A list takes no release in its first moments: they pass before the click.
                run_loop_until ([&] { return juce::Time::getMillisecondCounter() - shown_at > 300; });
                screen().click (other->centre());
                break;
            }
        }

        auto const after = wait_for ([&] (Layout const& m) {
            auto const* c = m.with_name (control.name, control.kind);
            return c != nullptr && c->text + (c->has_flag ("on") ? " on" : "") != before;
        });
        auto const* moved = after.with_name (control.name, control.kind);
        ASSERT_NE (moved, nullptr);
        auto const now = moved->text + (moved->has_flag ("on") ? " on" : "");
        ASSERT_NE (now, before) << "the control did not move";

        int index = -1;
        std::vector<float> values;
        auto const heard = m_record.take();
        ASSERT_EQ (one_gesture (heard, index, values), "");
        auto* p = parameter (index);
        ASSERT_NE (p, nullptr);
        SCOPED_TRACE (p->getName (100) + ": " + HostRecord::describe (heard) + "; shows " + now);

        if (control.move == Move::drag_up)
            EXPECT_GE (values.size(), 2u) << "a drag gave the host one value";
        else
            EXPECT_EQ (values.size(), 1u);

        // The host's own value is the last it heard, and it reads as what the control shows.
        EXPECT_EQ (p->getValue(), values.back());

        if (control.move != Move::click)
            EXPECT_EQ (p->getText (values.back(), 100), moved->text);
    }

    save_screenshot ("vst3_editor_after_controls");
}

// Map to Macro and Map to Mod, picked from the Cutoff dial's menu as a musician picks them: the
// host hears the destination's new value as one gesture of that one parameter, its own copy of
// the destination holds the plug-in's value, and so does the state it saves.
TEST_F (Vst3HostEditor, MapToMacroAndMapToModAreToldToTheHostInOneGesture)
{
    struct Route
    {
        char const* submenu;
        char const* item;   // a caption's start ("*")
    };

    Route const routes[] = {
        { "Map to Macro", "Map to Macro 3-Dest: 1:*" },
        { "Map to Mod", "Map to Mod 1:*" },
    };

    for (auto const& route : routes)
    {
        SCOPED_TRACE (route.submenu);
        auto const l = layout();
        auto const* dial = l.with_name ("Cutoff", "MySlider");
        ASSERT_NE (dial, nullptr);
        run_loop_for (150);
        m_record.take();

        screen().click (dial->centre(), 3);
        ASSERT_NO_FATAL_FAILURE (pick ({ route.submenu, route.item }));
        std::vector<HostEvent> heard;
        run_loop_until ([&] {
            auto const more = m_record.take();
            heard.insert (heard.end(), more.begin(), more.end());
            return ! heard.empty() && heard.back().kind == HostEvent::Kind::end;
        });
        // What a gesture's end would still bring has come.
        run_loop_for (150);
        auto const rest = m_record.take();
        heard.insert (heard.end(), rest.begin(), rest.end());

        int index = -1;
        std::vector<float> values;
        ASSERT_EQ (one_gesture (heard, index, values), "") << "the host heard nothing of the mapping, or more";
        auto* p = parameter (index);
        ASSERT_NE (p, nullptr);
        SCOPED_TRACE (p->getName (100) + ": " + HostRecord::describe (heard));
        // A destination is a list: the host's value is the number of its entry.
        auto const entry = juce::roundToInt (p->getValue() * (float) (p->getNumSteps() - 1));
        EXPECT_TRUE (p->getName (100).contains ("Dest")) << "the gesture is not of a destination";
        EXPECT_EQ (p->getValue(), values.back()) << "the host's own copy";
        EXPECT_NE (entry, 0) << "the destination still aims nowhere";
        EXPECT_EQ (saved_value (*p), juce::String (entry));
    }
}

namespace
{

// The events of one parameter among all the host heard.
std::vector<HostEvent> events_of (std::vector<HostEvent> const& events, int index)
{
    std::vector<HostEvent> of;

    for (auto const& e : events)
        if (e.index == index)
            of.push_back (e);

    return of;
}

// The value a host parameter holds in the plug-in's saved values of the performance controls
// ("host_values"), by the end of its key; empty when the state holds none.
juce::String host_value_saved (PluginState const& state, juce::String const& key_end)
{
    auto const* values = state.xml != nullptr ? state.xml->getChildByName ("host_values") : nullptr;

    if (values != nullptr)
        for (auto const* v : values->getChildWithTagNameIterator ("Value"))
            if (v->getStringAttribute ("key").endsWith (key_end))
                return v->getStringAttribute ("val");

    return {};
}

} // namespace

// The Cutoff mapped from its dial's menu to pad 1's X and to custom control 1 (and the Res to
// pad 1's Y, so that the pad plays). The host plays its automation of the Cutoff, a DAW in Play
// mode, whose every block sets the lane's value, while the musician drags the dial, or the pad:
// the automation overrides each step of the drag. Once the drag ends, what follows the Cutoff in
// the host holds the value the Cutoff ends at (the lane's), in the host and in the saved state,
// not the drag's last.
TEST_F (Vst3HostEditor, WhatFollowsAControlDraggedAgainstPlayingAutomationEndsWhereTheControlEnds)
{
    auto* cutoff = parameter_named ("S1 Filter Cutoff");
    auto* axis_x = parameter_named ("Xy1 X");
    auto* custom = parameter_named ("Custom 1");
    ASSERT_TRUE (cutoff != nullptr && axis_x != nullptr && custom != nullptr) << "the host lists no Cutoff, pad 1 X or custom 1";

    for (auto const& [dial, path] : { std::pair { "Cutoff", juce::StringArray { "Map to XY", "Map to XY 1-X:*" } },
                                      std::pair { "Cutoff", juce::StringArray { "Map to custom", "Map to custom 1:*" } },
                                      std::pair { "Res", juce::StringArray { "Map to XY", "Map to XY 1-Y:*" } } })
    {
        SCOPED_TRACE (dial + (": " + path.joinIntoString (" > ")));
        auto const l = layout();
        ASSERT_NE (l.with_name (dial, "MySlider"), nullptr);
        screen().click (l.with_name (dial, "MySlider")->centre(), 3);
        ASSERT_NO_FATAL_FAILURE (pick (path));
    }

    m_plugin->prepareToPlay (k_rate, k_block);
    juce::AudioBuffer<float> buffer (juce::jmax (2, m_plugin->getTotalNumOutputChannels()), k_block);
    juce::MidiBuffer midi;
    auto const lane = 40;
    auto const lane_fraction = (float) (lane - units_of (*cutoff, 0.0f)) / (float) (units_of (*cutoff, 1.0f) - units_of (*cutoff, 0.0f));

    // One block of the playing lane: its value set, the block run on the audio thread, and the
    // plug-in holding it.
    auto const play_lane = [&] {
        cutoff->setValue (lane_fraction);
        buffer.clear();
        std::thread audio ([&] { m_plugin->processBlock (buffer, midi); });
        audio.join();
        return run_loop_until ([&] { return saved_value (*cutoff) == juce::String (lane); });
    };

    enum class Dragged { dial, pad };

    // What follows the Cutoff in the host, and the end of its key in the saved state.
    struct Follower
    {
        juce::AudioProcessorParameter* host;
        char const* saved_key_end;
    };

    struct Road
    {
        char const* what;
        Dragged dragged;
        std::vector<Follower> followers;
    };

    Road const roads[] = {
        { "a drag of the dial", Dragged::dial, { { axis_x, "xy1/x" }, { custom, "custom/1" } } },
        { "a drag of the pad", Dragged::pad, { { axis_x, "xy1/x" } } },
    };

    for (auto const& road : roads)
    {
        SCOPED_TRACE (road.what);
        ASSERT_TRUE (play_lane());
        std::optional<Item> dragged;

        if (road.dragged == Dragged::pad)
        {
            dragged = show_xy_page();
        }
        else
        {
            ASSERT_TRUE (dial_shows ("Cutoff", lane));
            auto const before = layout();
            dragged = before.with_name ("Cutoff", "MySlider") != nullptr ? std::optional<Item> (*before.with_name ("Cutoff", "MySlider"))
                                                                         : std::nullopt;
        }

        ASSERT_TRUE (dragged.has_value()) << "nothing to drag";
        m_record.take();
        bool every_block_taken = true;

        // Up and right from the middle, in eight steps; the lane plays between the steps.
        screen().drag (dragged->centre(), dragged->centre() + juce::Point<int> (40, -60), 8, [&] {
            screen().sync();
            screen().sync();
            deliver_posted();
            every_block_taken = play_lane() && every_block_taken;
        });
        screen().sync();
        screen().sync();
        deliver_posted();
        ASSERT_TRUE (every_block_taken) << "the plug-in did not take the lane's value";

        // The drag moved the Cutoff away from the lane, each step, and what follows it too.
        auto const heard = m_record.take();
        auto const drag_moved = [&] (juce::AudioProcessorParameter& p) {
            auto const of = events_of (heard, p.getParameterIndex());
            return std::any_of (of.begin(), of.end(), [&] (HostEvent const& e) {
                return e.kind == HostEvent::Kind::value && units_of (p, e.value) != lane;
            });
        };
        ASSERT_TRUE (drag_moved (*cutoff)) << HostRecord::describe (events_of (heard, cutoff->getParameterIndex()));

        // What the drag's end tells the host has been told.
        run_loop_for (150);
        auto const state = read_state (*m_plugin);
        ASSERT_STATE_OK (state);

        for (auto const& follower : road.followers)
        {
            SCOPED_TRACE (follower.host->getName (100));
            EXPECT_TRUE (drag_moved (*follower.host)) << HostRecord::describe (events_of (heard, follower.host->getParameterIndex()));
            EXPECT_EQ (units_of (*follower.host, follower.host->getValue()), lane) << "the host's copy";
            EXPECT_EQ (host_value_saved (state, follower.saved_key_end), juce::String (lane)) << "the saved state's";
        }
    }

    m_plugin->releaseResources();
    save_screenshot ("vst3_editor_drag_against_automation");
}

// Pad 1 of the XY page, mapped by the musician to the Filter's Cutoff (X) and Res (Y): the
// host's automation of Cutoff moves the control and tells the host nothing, in particular no
// value of the pad's own X parameter (a DAW would mark the project changed after a pure playback,
// and a Write pass of that parameter would record a copy of the Cutoff curve); the puck follows.
// A drag of the pad by hand is heard as one gesture of each parameter it moves.
TEST_F (Vst3HostEditor, HostPlaybackOfAControlMappedToTheXYPadTellsTheHostNothing)
{
    auto* cutoff = parameter_named ("S1 Filter Cutoff");
    auto* res = parameter_named ("S1 Filter Res");
    auto* axis_x = parameter_named ("Xy1 X");
    auto* axis_y = parameter_named ("Xy1 Y");
    ASSERT_TRUE (cutoff != nullptr && res != nullptr && axis_x != nullptr && axis_y != nullptr)
        << "the host lists no Cutoff, Res or axis parameters of pad 1";

    // The XY page: the selector's sub panel ("Full") holds its item.
    {
        auto const l = layout();
        auto const* full = l.with_name ("expand", "Button");
        ASSERT_NE (full, nullptr);

        if (l.with_text ("XY Perf", "Button") == nullptr)
            screen().click (full->centre());
    }

    auto l = wait_for ([] (Layout const& m) { return m.with_text ("XY Perf", "Button") != nullptr; });
    ASSERT_NE (l.with_text ("XY Perf", "Button"), nullptr) << "the selector shows no XY page";

    if (l.of_kind ("XYPad") == nullptr)
        screen().click (l.with_text ("XY Perf", "Button")->centre());

    l = wait_for ([] (Layout const& m) { return m.of_kind ("XYPad") != nullptr; });
    ASSERT_NE (l.of_kind ("XYPad"), nullptr) << "the XY page shows no pad";
    // Pad 1 is listed first.
    auto const pad = *l.of_kind ("XYPad");

    // Its menu maps each axis, as a musician does.
    for (auto const& [axis, dial] : { std::pair { "Assign X", "Cutoff" }, std::pair { "Assign Y", "Res" } })
    {
        SCOPED_TRACE (juce::String (axis) + " " + dial);
        screen().click (pad.centre(), 3);
        ASSERT_NO_FATAL_FAILURE (pick ({ axis, "Synth 1", "Filter", dial }));
    }

    // The pad drives both: a drag on it by hand is one gesture of each driven parameter and of
    // each axis parameter, around values of its own.
    run_loop_for (150);
    m_record.take();
    drag (pad, { 40, -40 }, 8);
    auto const dragged = m_record.take();

    for (auto* p : { cutoff, res, axis_x, axis_y })
    {
        SCOPED_TRACE (p->getName (100));
        int index = -1;
        std::vector<float> values;
        ASSERT_EQ (one_gesture (events_of (dragged, p->getParameterIndex()), index, values), "");
    }

    // The host plays its automation of Cutoff: values reach the plug-in through the host
    // parameter and its audio block, one after another, each long past the window's 50 ms
    // timer and the plug-in's echo window.
    m_plugin->prepareToPlay (k_rate, k_block);
    juce::AudioBuffer<float> buffer (juce::jmax (2, m_plugin->getTotalNumOutputChannels()), k_block);
    juce::MidiBuffer midi;
    run_loop_for (150);
    m_record.take();

    for (auto const f : { 0.2f, 0.45f, 0.7f, 0.95f, 0.3f })
    {
        auto const expected = juce::String (units_of (*cutoff, f));
        SCOPED_TRACE ("Cutoff played to " + expected);
        cutoff->setValue (f);
        buffer.clear();
        // A DAW's automation reaches the plug-in with the audio block, on its audio thread.
        std::thread audio ([&] { m_plugin->processBlock (buffer, midi); });
        audio.join();
        EXPECT_TRUE (run_loop_until ([&] { return saved_value (*cutoff) == expected; })) << saved_value (*cutoff);
        run_loop_for (150);
        // The puck follows across the pad (the width of the puck aside).
        EXPECT_NEAR (puck_across (pad), f, 0.05f);
        auto const heard = m_record.take();
        EXPECT_EQ (HostRecord::describe (events_of (heard, axis_x->getParameterIndex())), "")
            << "the host heard the pad's X parameter";
        EXPECT_EQ (HostRecord::describe (events_of (heard, axis_y->getParameterIndex())), "")
            << "the host heard the pad's Y parameter";
        EXPECT_EQ (HostRecord::describe (heard), "") << "the plug-in answered the host's automation";
    }

    m_plugin->releaseResources();
    save_screenshot ("vst3_editor_xy_after_playback");
}

//==============================================================================================
// The editor closed while a box of it is open

namespace
{

// Every kind of box the editor opens: the dialogs (a name box, a question with a row of buttons,
// an alert, a file chooser), a pop-up menu, and the window's own modal parts (a combo's grid,
// the audition, a colour picker).
enum class Box { name, question, alert, file_chooser, menu, grid, audition, colour_picker };

struct Box_Case
{
    char const* name;   // the test's
    Box box;
};

void PrintTo (Box_Case const& c, std::ostream* os)
{
    *os << c.name;
}

Box_Case const k_boxes[] = {
    { "NameBox", Box::name },
    { "Question", Box::question },
    { "Alert", Box::alert },
    { "FileChooser", Box::file_chooser },
    { "Menu", Box::menu },
    { "ComboGrid", Box::grid },
    { "Audition", Box::audition },
    { "ColourPicker", Box::colour_picker },
};

} // namespace

class Vst3HostEditorBoxes : public Vst3HostEditor, public ::testing::WithParamInterface<Box_Case>
{
protected:
    // A press of the bar's button with that text, the keys held.
    void press_bar_button (juce::String const& text, juce::StringArray const& held = {})
    {
        auto l = layout();

        // The bar's other buttons stand behind its arrow.
        if (l.with_text_within (text, "Button", "Presets_UI") == nullptr)
            if (auto const* arrow = l.of_kind ("Expand_Arrow"))
                screen().click (arrow->centre());

        l = wait_for ([&] (Layout const& m) { return m.with_text_within (text, "Button", "Presets_UI") != nullptr; });
        auto const* button = l.with_text_within (text, "Button", "Presets_UI");
        ASSERT_NE (button, nullptr) << "the bar shows no " << text;
        click_holding (button->centre(), held);
    }

    void click_holding (juce::Point<int> at, juce::StringArray const& held, int button = 1)
    {
        if (! held.isEmpty())
            screen().hold (held, true);

        screen().click (at, button);

        if (! held.isEmpty())
            screen().hold (held, false);
    }

    void click_named (juce::String const& name, juce::String const& kind, juce::StringArray const& held = {}, int button = 1)
    {
        auto const l = layout();
        auto const* item = l.with_name (name, kind);
        ASSERT_NE (item, nullptr) << "no " << name;
        click_holding (item->centre(), held, button);
    }

    // Opens the box, and waits until the editor shows it over everything else.
    void open_box (Box box)
    {
        switch (box)
        {
            case Box::name:
                ASSERT_NO_FATAL_FAILURE (press_bar_button ("Store", { "Shift_L" }));
                break;
            case Box::question:
            {
                // An edit first, which the question asks about.
                ASSERT_NO_FATAL_FAILURE (click_named ("Synth 1", "MyTextButton"));
                auto const l = wait_for ([] (Layout const& m) { return m.with_name ("Res", "MySlider") != nullptr; });
                ASSERT_NE (l.with_name ("Res", "MySlider"), nullptr);
                drag (*l.with_name ("Res", "MySlider"), { 0, -30 }, 6);
                ASSERT_NO_FATAL_FAILURE (press_bar_button ("+"));
                break;
            }
            case Box::alert:
                // No device: the upload says it cannot reach one.
                ASSERT_NO_FATAL_FAILURE (press_bar_button ("Upload"));
                break;
            case Box::file_chooser:
                ASSERT_NO_FATAL_FAILURE (press_bar_button ("Load Sysex Patch"));
                break;
            case Box::menu:
                ASSERT_NO_FATAL_FAILURE (click_named ("Cutoff", "MySlider", {}, 3));
                break;
            case Box::grid:
                ASSERT_NO_FATAL_FAILURE (click_named ("Routing", "gui::MultiCombo"));
                break;
            case Box::audition:
                ASSERT_NO_FATAL_FAILURE (open_audition());
                break;
            case Box::colour_picker:
                ASSERT_NO_FATAL_FAILURE (click_named ("Synth 1", "MyTextButton", { "Shift_L" }));
                break;
        }

        auto const shown = wait_for ([box] (Layout const& l) { return l.modal() != nullptr && shows (l, box); });
        ASSERT_NE (shown.modal(), nullptr) << "no box opened";
        ASSERT_TRUE (shows (shown, box)) << "another box opened: " << shown.modal()->kind;

        if (box == Box::name)
            ASSERT_NO_FATAL_FAILURE (type_a_name());
    }

    // A name typed into the name box, once its field has the keys: its Cancel must not keep it.
    void type_a_name()
    {
        auto const field = wait_for ([] (Layout const& l) { auto const* f = l.with_name ("text", "TextEditor");
                                                            return f != nullptr && f->has_flag ("focus"); });
        ASSERT_NE (field.with_name ("text", "TextEditor"), nullptr);
        ASSERT_TRUE (field.with_name ("text", "TextEditor")->has_flag ("focus")) << "the name box's field has not the keys";
        screen().type (typed_name);
        auto const typed = wait_for ([] (Layout const& l) { auto const* f = l.with_name ("text", "TextEditor");
                                                            return f != nullptr && f->text == typed_name; });
        ASSERT_NE (typed.with_name ("text", "TextEditor"), nullptr);
        ASSERT_EQ (typed.with_name ("text", "TextEditor")->text, typed_name);
    }

    // Whether the layout shows the box (modal or not: an owner may leave it showing when its
    // modal state ends).
    static bool shows (Layout const& l, Box box)
    {
        auto const with_text = [&l] (juce::String const& kind, juce::String const& start) {
            return l.find ([&] (Item const& i) {
                       if (! i.kind.contains (kind))
                           return false;

                       auto const inside = l.descendants (i);
                       return std::any_of (inside.begin(), inside.end(), [&] (Item const& d) { return d.text.startsWith (start); });
                   }) != nullptr;
        };

        switch (box)
        {
            case Box::name:          return with_text ("AlertWindow", "Store Patch");
            case Box::question:      return with_text ("AlertWindow", "Discard Changes");
            case Box::alert:         return with_text ("AlertWindow", "Upload");
            case Box::file_chooser:  return l.of_kind ("FileChooserDialogBox") != nullptr;
            case Box::menu:          return with_text ("PopupMenu", "Map to Macro");
            case Box::grid:          return with_text ("SelectionComponent", "Osc 1 Bypass");
            case Box::audition:      return l.of_kind ("Audition") != nullptr;
            case Box::colour_picker: return l.of_kind ("ColourSelector") != nullptr;
        }

        return false;
    }

    // The audition of the favourites, from their page.
    void open_audition()
    {
        auto l = layout();

        if (auto const* full = l.with_name ("expand", "Button"); full != nullptr && l.with_text_within ("Faves", "Button", "Selector") == nullptr)
            screen().click (full->centre());

        l = wait_for ([] (Layout const& m) { return m.with_text_within ("Faves", "Button", "Selector") != nullptr; });
        ASSERT_NE (l.with_text_within ("Faves", "Button", "Selector"), nullptr) << "the selector shows no favourites";
        screen().click (l.with_text_within ("Faves", "Button", "Selector")->centre());
        l = wait_for ([] (Layout const& m) { return m.with_text ("Audition", "Button") != nullptr; });
        ASSERT_NE (l.with_text ("Audition", "Button"), nullptr) << "the favourites show no Audition";
        screen().click (l.with_text ("Audition", "Button")->centre());
    }

    // The editor shows no box, every part of it in one window; what the box was over is as it was.
    void expect_nothing_left (Box box, int res_before)
    {
        // A box's window goes once the message loop has handled its closing: the reopened editor
        // is judged once it shows a single window (or the bound has passed).
        auto const l = wait_for ([] (Layout const& m) { return m.window_count() == 1; });
        EXPECT_EQ (l.modal(), nullptr) << "the reopened editor shows a box: " << l.modal()->kind;
        EXPECT_FALSE (shows (l, box)) << "the reopened editor shows the box again";
        EXPECT_EQ (l.window_count(), 1) << "the reopened editor shows more than its window";
        EXPECT_EQ (HostRecord::describe (m_record.take()), "") << "the host heard a change";

        if (box == Box::grid)
        {
            auto const* routing = l.find ([] (Item const& i) { return i.name == "Routing" && i.kind == "kel_gui::MultiCombo"; });
            ASSERT_NE (routing, nullptr);
            EXPECT_EQ (routing->text, "Normal") << "the grid's Cancel picked";
        }

        auto const state = read_state (*m_plugin);
        ASSERT_STATE_OK (state);
        auto const* part = state.xml->getChildByName ("current_state_0");
        ASSERT_NE (part, nullptr);
        EXPECT_NE (part->getStringAttribute ("name"), typed_name) << "the name box's Cancel kept the name";

        if (box == Box::question)
            ASSERT_NO_FATAL_FAILURE (expect_the_guard_asks_again (res_before));
    }

    // The edit the question was about stays, and the guard asks again: its question did not stay
    // open out of sight. Escape answers it.
    void expect_the_guard_asks_again (int res_before)
    {
        EXPECT_EQ (shown ("Res"), res_before) << "the question's Cancel dropped the edit";
        ASSERT_NO_FATAL_FAILURE (press_bar_button ("+"));
        auto const asked = wait_for ([] (Layout const& m) { return m.modal() != nullptr; });
        ASSERT_TRUE (asked.modal() != nullptr && shows (asked, Box::question)) << "\"+\" asks nothing after the edit";
        screen().key ("Escape");
        auto const answered = wait_for ([] (Layout const& m) { return m.modal() == nullptr; });
        EXPECT_EQ (answered.modal(), nullptr) << "Escape left the question open";
        m_record.take();
    }

    static constexpr char const* typed_name = "Lost Name";
};

// The host closes the editor while a box of it is open, of each kind: the box closes with it, as
// Cancel. Nothing of the editor stays on the screen or holds the keyboard (a DAW's own keys,
// Ctrl+S, work on); the editor opened again shows no box and takes a hand at once; what the box
// was about is as it was.
TEST_P (Vst3HostEditorBoxes, ClosingTheEditorClosesItsBoxAsCancel)
{
    auto const box = GetParam().box;
    ASSERT_NO_FATAL_FAILURE (open_box (box));
    auto const res_before = shown ("Res");
    m_record.take();

    close_editor();
    EXPECT_TRUE (screen().viewable_top_levels().empty()) << "a window stays on screen";
    EXPECT_FALSE (screen().keys_held_by_a_window()) << "a window holds the keyboard";

    ASSERT_NO_FATAL_FAILURE (open_editor());
    ASSERT_NO_FATAL_FAILURE (expect_nothing_left (box, res_before));

    // The reopened editor takes a drag as one gesture for the host.
    ASSERT_NO_FATAL_FAILURE (click_named ("Synth 1", "MyTextButton"));
    auto const l = wait_for ([] (Layout const& m) { return m.with_name ("Res", "MySlider") != nullptr; });
    ASSERT_NE (l.with_name ("Res", "MySlider"), nullptr);
    m_record.take();
    drag (*l.with_name ("Res", "MySlider"), { 0, -30 }, 6);
    int index = -1;
    std::vector<float> values;
    EXPECT_EQ (one_gesture (m_record.take(), index, values), "");
}

INSTANTIATE_TEST_SUITE_P (EveryKindOfBox, Vst3HostEditorBoxes, ::testing::ValuesIn (k_boxes),
                          [] (::testing::TestParamInfo<Box_Case> const& box) { return std::string (box.param.name); });

//==============================================================================================
// A session reopened with "Load at startup" on

namespace
{

// The patch element of a synth part in the plug-in's state; null when the state holds none.
juce::XmlElement const* part_in (PluginState const& state, int part)
{
    return state.xml != nullptr ? state.xml->getChildByName ("current_state_" + juce::String (part)) : nullptr;
}

juce::String child_text (juce::XmlElement const* part, char const* tag)
{
    auto const* child = part != nullptr ? part->getChildByName (tag) : nullptr;
    return child != nullptr ? child->toString (juce::XmlElement::TextFormat().singleLine().withoutHeader()) : "(none)";
}

// The settings file of the plug-in in the run's HOME.
juce::File settings_file()
{
    return juce::File::getSpecialLocation (juce::File::userHomeDirectory)
        .getChildFile (".config/Knobforge-Reruzov/Knobforge-Reruzov.properties");
}

// The "Load at startup" switch of the settings page, as the file keeps it for the next instance.
void set_load_at_startup (bool on)
{
    juce::PropertiesFile::Options options;
    options.storageFormat = juce::PropertiesFile::storeAsXML;
    auto const file = settings_file();
    ASSERT_TRUE (file.getParentDirectory().createDirectory());
    juce::PropertiesFile settings (file, options);
    settings.setValue ("plugin_load_at_startup", on);
    ASSERT_TRUE (settings.save());
}

// The plug-in's log in the run's HOME.
juce::File plugin_log()
{
    auto docs = juce::File::getSpecialLocation (juce::File::userDocumentsDirectory);
    auto const home = juce::File::getSpecialLocation (juce::File::userHomeDirectory);

    if (docs == juce::File() || docs == home)
        docs = home.getChildFile ("Documents");

    return docs.getChildFile ("Tarnwick/knobforge.txt");
}

// The number of start-ups the log says have ended (each instance writes "Start-up complete"
// once, when its window's start-up command has run).
int startups_logged()
{
    juce::StringArray lines;
    lines.addLines (plugin_log().loadFileAsString());
    int count = 0;

    for (auto const& line : lines)
        if (line.endsWith (" Start-up complete"))
            ++count;

    return count;
}

juce::String log_tail()
{
    juce::StringArray lines;
    lines.addLines (plugin_log().loadFileAsString());
    lines.removeRange (0, lines.size() - 12);
    return plugin_log().getFullPathName() + ":\n" + lines.joinIntoString ("\n");
}

// When the host hands the state over: at once after making the instance (before the plug-in's
// own start-up has run its window), or once that start-up has run.
enum class Restore_At { before_startup, after_startup };
enum class Editor { never_opened, opened };

struct Reopen_Case
{
    Restore_At at;
    Editor editor;

    juce::String describe() const
    {
        return juce::String (at == Restore_At::before_startup ? "restored before the start-up ran"
                                                              : "restored after the start-up ran")
               + (editor == Editor::opened ? ", editor opened" : ", editor never opened");
    }
};

Reopen_Case const k_reopen_cases[] = {
    { Restore_At::before_startup, Editor::never_opened },
    { Restore_At::after_startup, Editor::never_opened },
    { Restore_At::before_startup, Editor::opened },
    { Restore_At::after_startup, Editor::opened },
};

} // namespace

class Vst3HostReopen : public Vst3HostEditor
{
protected:
    void TearDown() override
    {
        Vst3HostEditor::TearDown();
        // The run's later tests start their instances as a new user's would.
        set_load_at_startup (false);
    }

    // Whether a drag across the pad plays Cutoff and Res: each is heard as a gesture.
    juce::String pad_plays_cutoff_and_res (Item const& pad)
    {
        auto* cutoff = parameter_named ("S1 Filter Cutoff");
        auto* res = parameter_named ("S1 Filter Res");

        if (cutoff == nullptr || res == nullptr)
            return "the host lists no Cutoff or Res";

        run_loop_for (150);
        m_record.take();
        drag (pad, { 40, -40 }, 8);
        auto const dragged = m_record.take();
        juce::StringArray failures;

        for (auto* p : { cutoff, res })
        {
            int index = -1;
            std::vector<float> values;

            if (auto const failure = one_gesture (events_of (dragged, p->getParameterIndex()), index, values); failure.isNotEmpty())
                failures.add (p->getName (100) + ": " + failure);
        }

        return failures.joinIntoString ("; ");
    }
};

// Pad 1 mapped (X to Cutoff, Y to Res), the session saved, and reopened in a new instance with "Load at startup" on: whenever the host hands the state over and whether or
// not the editor is opened, a save right after the restore and a save once the start-up has run
// write both parts back as they were saved, and the editor's pad plays Cutoff and Res. (The
// window used to keep its own, empty, mapping and save it over the restored one.)
TEST_F (Vst3HostReopen, ReopenedSessionKeepsThePadMappingWithOrWithoutTheEditor)
{
    auto const first_pad = show_xy_page();
    ASSERT_TRUE (first_pad.has_value()) << "the XY page shows no pad";

    for (auto const& [axis, dial] : { std::pair { "Assign X", "Cutoff" }, std::pair { "Assign Y", "Res" } })
    {
        SCOPED_TRACE (juce::String (axis) + " " + dial);
        screen().click (first_pad->centre(), 3);
        ASSERT_NO_FATAL_FAILURE (pick ({ axis, "Synth 1", "Filter", dial }));
    }

    auto const saved = read_state (*m_plugin);
    ASSERT_STATE_OK (saved);

    // Both parts hold the mapping.
    for (int part = 0; part < 2; ++part)
    {
        auto const* element = part_in (saved, part);
        ASSERT_NE (element, nullptr) << saved.text;
        auto const* xy = element->getChildByName ("XY");
        ASSERT_TRUE (xy != nullptr && xy->hasAttribute ("id_0") && xy->hasAttribute ("id_1")) << child_text (element, "XY");
    }

    auto const host = saved.host;
    close_instance();
    ASSERT_NO_FATAL_FAILURE (set_load_at_startup (true));

    auto const expect_parts_as_saved = [&] (char const* when)
    {
        SCOPED_TRACE (when);
        auto const now = read_state (*m_plugin);
        ASSERT_STATE_OK (now);

        for (int part = 0; part < 2; ++part)
        {
            SCOPED_TRACE ("part " + juce::String (part + 1));
            auto const* before = part_in (saved, part);
            auto const* after = part_in (now, part);
            ASSERT_NE (after, nullptr) << now.text;
            EXPECT_EQ (child_text (after, "XY"), child_text (before, "XY"));
            EXPECT_TRUE (after->isEquivalentTo (before, false)) << after->toString() << "\nsaved:\n" << before->toString();
        }
    };

    for (auto const& c : k_reopen_cases)
    {
        SCOPED_TRACE (c.describe());
        auto const started = [before = startups_logged()] { return startups_logged() > before; };
        m_plugin = create();
        ASSERT_NE (m_plugin, nullptr);
        m_plugin->addListener (&m_record);

        if (c.at == Restore_At::after_startup)
            ASSERT_TRUE (settle_until (*m_plugin, started)) << "the instance never ended its start-up; " << log_tail();

        auto const blob = host.encode();
        m_plugin->setStateInformation (blob.getData(), (int) blob.getSize());
        expect_parts_as_saved ("a save right after the restore");

        // The host's loop runs on until the plug-in says its start-up has ended (its window's
        // start-up command has run, after the ports it finds none on).
        ASSERT_TRUE (settle_until (*m_plugin, started)) << "the instance never ended its start-up; " << log_tail();
        settle (*m_plugin);
        expect_parts_as_saved ("a save once the start-up has run");

        if (c.editor == Editor::opened)
        {
            ASSERT_NO_FATAL_FAILURE (open_editor());
            auto const pad = show_xy_page();
            ASSERT_TRUE (pad.has_value()) << "the XY page shows no pad";
            expect_parts_as_saved ("a save with the editor open");

            if (c.at == Restore_At::after_startup)
                save_screenshot ("vst3_editor_xy_reopened");

            EXPECT_EQ (pad_plays_cutoff_and_res (*pad), "") << "the reopened pad plays nothing it was mapped to";
        }

        close_instance();
    }
}

namespace
{

// The User Guide opened from a plug-in's settings page: the host then closes the instance and
// waits for none of what xdg-open started. The stand-in xdg-open (first on PATH) writes its
// process number and stays, as xdg-open does while it keeps a browser in the foreground.
class Vst3HostLauncher : public Vst3HostEditor
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE (m_programs.getFile().createDirectory());
        auto const script = m_programs.getFile().getChildFile ("xdg-open");
        ASSERT_TRUE (script.replaceWithText ("#!/bin/sh\necho $$ > '" + handler_file().getFullPathName()
                                                 + "'\nexec /bin/sleep 30\n", false, false, "\n"));
        ASSERT_TRUE (script.setExecutePermission (true));

        m_path = juce::SystemStats::getEnvironmentVariable ("PATH", {});
        ::setenv ("PATH", (m_programs.getFile().getFullPathName() + ":" + m_path).toRawUTF8(), 1);
        // Read when the settings page is built: "User Guide" is offered.
        ::setenv ("KF_USER_GUIDE_HOST", "guides.example", 1);
        Vst3HostEditor::SetUp();
    }

    void TearDown() override
    {
        Vst3HostEditor::TearDown();

        if (m_handler > 0)
            ::kill (m_handler, SIGKILL);

        ::setenv ("PATH", m_path.toRawUTF8(), 1);
        ::unsetenv ("KF_USER_GUIDE_HOST");
        m_programs.getFile().deleteRecursively();
    }

    juce::File handler_file() const { return m_programs.getFile().getChildFile ("handler.txt"); }

    juce::TemporaryFile m_programs { juce::String(), juce::TemporaryFile::useHiddenFile };
    juce::String m_path;
    pid_t m_handler = 0;
};

TEST_F (Vst3HostLauncher, ClosingTheInstanceDoesNotWaitForTheBrowserTheGuideOpened)
{
    // The settings page, through the selector's sub panel ("Full").
    {
        auto const l = layout();

        if (auto const* full = l.with_name ("expand", "Button");
            full != nullptr && l.with_text_within ("Settings", "Button", "Selector") == nullptr)
            screen().click (full->centre());
    }

    auto l = wait_for ([] (Layout const& m) { return m.with_text_within ("Settings", "Button", "Selector") != nullptr; });
    ASSERT_NE (l.with_text_within ("Settings", "Button", "Selector"), nullptr) << "the selector shows no settings";
    screen().click (l.with_text_within ("Settings", "Button", "Selector")->centre());

    l = wait_for ([] (Layout const& m) { auto const* b = m.with_text ("User Guide", "TextButton");
                                         return b != nullptr && ! b->has_flag ("off"); });
    auto const* guide = l.with_text ("User Guide", "TextButton");
    ASSERT_TRUE (guide != nullptr && ! guide->has_flag ("off")) << "the settings page offers no User Guide";
    screen().click (guide->centre());

    ASSERT_TRUE (run_loop_until ([this] { return handler_file().loadFileAsString().endsWith ("\n"); }))
        << "the guide was handed to xdg-open";
    m_handler = (pid_t) handler_file().loadFileAsString().getIntValue();
    ASSERT_GT (m_handler, 0);

    // The stand-in browser runs for half a minute: a close that waited for it would find it gone.
    close_instance();
    EXPECT_EQ (::kill (m_handler, 0), 0) << "the host did not wait for the browser, which runs on";
}

} // namespace
