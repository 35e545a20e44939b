/*
 * Sets up a screen test's application session, with an emulated MIDI device when the options ask
 * for one, and gives tests the steps that drive and read the screen. The rig is built first,
 * because its socket paths must be in the options before the session takes them; SetUp then waits
 * out the start-up and hides the help. Most steps share one pattern: wait until a condition holds,
 * keep that layout in last, and aim the mouse at an item found there. Each wait replaces last, so
 * item pointers taken from it must be looked up again or copied first.
 */
#include "screen/ScreenFixture.h"

#include <algorithm>
#include <iostream>
#include <unistd.h>

namespace kf_screen
{

namespace
{
    // Only picks a name and creates no file. With process 4711, "midi" gives
    // /tmp/kf_midi_4711_.sock, and a number is added before the suffix if that name is taken. The
    // process id keeps test processes running side by side apart.
    juce::File socket_file (juce::String const& what)
    {
        return juce::File ("/tmp").getNonexistentChildFile ("kf_" + what + "_" + juce::String (::getpid()) + "_", ".sock", false);
    }
}

Control_Surface::Control_Surface (kel_platform::LoopbackMidiBackend& backend)
    : m_port (backend.add_device (port_name)), bridge (backend, m_port, socket_file ("controller"))
{
    // The lambda holds this, so the receiver must be taken off before the object ends. It runs on
    // the bridge's thread, hence the lock around the record.
    m_port.set_receiver ([this] (juce::MidiMessage const& message) {
        std::lock_guard<std::mutex> lock (m_lock);
        m_received.push_back (kf_test::EmulatedDevice::bytes_of (message));
    });
}

// The receiver goes before the record it writes to.
Control_Surface::~Control_Surface() { m_port.set_receiver (nullptr); }

void Control_Surface::send (kf_test::EmulatedDevice::Bytes const& bytes)
{
    m_port.send_to_app (kf_test::EmulatedDevice::to_message (bytes));
}

std::vector<kf_test::EmulatedDevice::Bytes> Control_Surface::received()
{
    // The copy is made under the lock, so the caller can walk it while more messages arrive. The
    // record only grows.
    std::lock_guard<std::mutex> lock (m_lock);
    return m_received;
}

// The device and the controller share one backend, and each has its own port and socket. A model
// other than zezozi becomes a reruzov here; make_rig has already turned none away.
Device_Rig::Device_Rig (Device_Model model, bool control_surface)
    : device (backend, model == Device_Model::zezozi ? kf_test::EmulatedDevice::Mode::zezozi
                                                     : kf_test::EmulatedDevice::Mode::reruzov),
      bridge (backend, device.port(), socket_file ("midi")),
      surface (control_surface ? std::make_unique<Control_Surface> (backend) : nullptr)
{
}

// The synth's socket first: the application lists its devices in this order.
juce::String Device_Rig::environment() const
{
    // The controller adds just its path after a colon, so one environment line carries both
    // sockets.
    auto line = bridge.environment();
    return surface != nullptr ? line + ":" + surface->environment_path() : line;
}

// Changes the caller's options, which the constructor then moves into the session. With no device
// there is no rig, and so no controller either, whatever control_surface says.
std::unique_ptr<Device_Rig> Fixture::make_rig (Options& options)
{
    if (options.device == Device_Model::none)
        return nullptr;

    auto rig = std::make_unique<Device_Rig> (options.device, options.control_surface);
    options.environment.add (rig->environment());
    return rig;
}

// m_rig is declared before session: it is made first, and options carries its socket by then.
Fixture::Fixture (Options options) : m_rig (make_rig (options)), session (std::move (options)) {}

Control_Surface& Fixture::control_surface()
{
    EXPECT_TRUE (m_rig != nullptr && m_rig->surface != nullptr) << "the test runs without a controller";
    return *m_rig->surface;
}

kf_test::EmulatedDevice& Fixture::device()
{
    EXPECT_NE (m_rig, nullptr) << "the test runs without a device";
    return m_rig->device;
}

std::vector<kf_test::EmulatedDevice::Bytes> Fixture::device_received()
{
    std::vector<kf_test::EmulatedDevice::Bytes> all;

    for (auto const& r : device().received())
        all.push_back (kf_test::EmulatedDevice::bytes_of (r.message));

    return all;
}

// Looks through the whole log it is handed for exactly equal bytes, so an equal message logged
// earlier counts too. To check for a repeat, count the matches through device_wait.
bool Fixture::device_got (kf_test::EmulatedDevice::Bytes const& bytes, int timeout_ms)
{
    return device_wait ([&bytes] (std::vector<kf_test::EmulatedDevice::Bytes> const& all) {
        return std::find (all.begin(), all.end(), bytes) != all.end();
    }, timeout_ms);
}

// The byte list is built anew for each call, so the predicate should judge the list as a whole and
// keep no count between calls.
bool Fixture::device_wait (std::function<bool (std::vector<kf_test::EmulatedDevice::Bytes> const&)> const& predicate,
                           int timeout_ms)
{
    return device().wait_for_received ([&predicate] (std::vector<kf_test::EmulatedDevice::Received> const& log) {
        std::vector<kf_test::EmulatedDevice::Bytes> all;
        for (auto const& r : log)
            all.push_back (kf_test::EmulatedDevice::bytes_of (r.message));
        return predicate (all);
    }, timeout_ms);
}

// Use it before reading the device's state after an action. A device that stays busy fails the
// test, but the reference is returned all the same.
kf_test::EmulatedDevice& Fixture::settled_device()
{
    EXPECT_TRUE (device().wait_idle()) << "the device handled what it received";
    return device();
}

void Fixture::SetUp()
{
    // A fatal failure here makes gtest skip the test's body, but TearDown still runs.
    ASSERT_TRUE (session.started()) << session.failure().toStdString();
    // The help shows at the first start, once the start-up has run; its button hides it.
    ASSERT_TRUE (wait ([] (Layout const& l) { auto const* h = l.with_text ("Help", "Button");
                                              return h != nullptr && h->has_flag ("on"); }, 60000));
    // The button toggles, so it is pressed only once the help is seen to be on; the next wait
    // confirms that the press hid it.
    press ("Help");
    ASSERT_TRUE (wait ([] (Layout const& l) { auto const* h = l.with_text ("Help", "Button");
                                              return h != nullptr && ! h->has_flag ("on"); }));
}

void Fixture::TearDown()
{
    // A run that does not end within the bound is killed with the session, which is no crash.
    constexpr int quit_bound_ms = 30000;

    // A test may have ended the application itself; then there is nothing to quit, and the check
    // below judges that earlier end.
    if (session.app_running())
        session.quit_app (quit_bound_ms);

    EXPECT_FALSE (session.last_run_crashed()) << "the application's run ended with " << session.last_end();
}

// The layout is kept in last whether or not the condition was met, so a failed wait leaves what
// the screen showed. The condition runs once more on that layout to tell success from a timeout,
// so it must depend on the layout alone.
bool Fixture::wait (std::function<bool (Layout const&)> const& condition, int timeout_ms)
{
    last = session.wait_for (condition, timeout_ms);
    return condition (last);
}

// Returns the index of the first state that holds, or -1 if none does in time. When states 0 and 1
// both hold, the answer is 0, so put the more specific state first.
int Fixture::wait_for_either (std::vector<std::function<bool (Layout const&)>> const& states, int timeout_ms)
{
    auto const which = [&states] (Layout const& l) {
        for (size_t i = 0; i < states.size(); ++i)
            if (states[i] (l))
                return (int) i;
        return -1;
    };

    wait ([&which] (Layout const& l) { return which (l) >= 0; }, timeout_ms);
    return which (last);
}

// Returns a copy, which outlives the layout. A missing item fails the test without stopping it,
// since gtest's fatal checks need a void function, and the caller goes on with a blank Item.
Item Fixture::need (Layout const& layout, juce::String const& text, juce::String const& kind)
{
    auto const* item = layout.with_text (text, kind);
    EXPECT_NE (item, nullptr) << "no " << kind << " showing \"" << text << "\"";
    return item != nullptr ? *item : Item {};
}

Item Fixture::need_named (Layout const& layout, juce::String const& name, juce::String const& kind)
{
    auto const* item = layout.with_name (name, kind);
    EXPECT_NE (item, nullptr) << "no " << kind << " named \"" << name << "\"";
    return item != nullptr ? *item : Item {};
}

// The click aims at the same layout that met the condition. A failed ASSERT leaves only this
// method, not the test that called it.
void Fixture::press (juce::String const& text, juce::String const& kind)
{
    ASSERT_TRUE (wait ([&] (Layout const& l) { return l.with_text (text, kind) != nullptr; }))
        << "no " << kind << " showing \"" << text << "\"";
    session.click (last.with_text (text, kind)->centre());
}

void Fixture::click_named (juce::String const& name, juce::String const& kind)
{
    ASSERT_TRUE (wait ([&] (Layout const& l) { return l.with_name (name, kind) != nullptr; }))
        << "no " << kind << " named \"" << name << "\"";
    session.click (last.with_name (name, kind)->centre());
}

// Only buttons inside a Selector count, so the same text on a button elsewhere is not clicked.
void Fixture::select (juce::String const& text)
{
    ASSERT_TRUE (wait ([&] (Layout const& l) { return l.with_text_within (text, "Button", "Selector") != nullptr; }))
        << "no selector button \"" << text << "\"";
    session.click (last.with_text_within (text, "Button", "Selector")->centre());
}

// Walks a menu path: for { "A", "B" } the pointer rests on A until B shows in a menu, and only B
// is clicked.
void Fixture::pick (juce::StringArray const& path)
{
    for (int i = 0; i < path.size(); ++i)
    {
        SCOPED_TRACE (path[i].toStdString());
        ASSERT_TRUE (wait ([&] (Layout const& l) { return l.with_text (path[i], "PopupMenu") != nullptr; }));
        auto const shown = juce::Time::getMillisecondCounter();
        // A menu window may still move as it opens: the item is found where it came to rest,
        // in the menu's view.
        auto const caption = path[i];
        // The kind is checked as well as the text, so a control with the same caption outside the
        // menu is not taken.
        auto const item = menu_entry_in_view ([&caption] (Item const& e) { return e.kind.contains ("PopupMenu") && e.text == caption; });
        ASSERT_FALSE (item.bounds.isEmpty()) << "the menu shows " << caption;
        session.move_to (item.centre());

        if (i + 1 == path.size())
        {
            // The time counts from when this last entry was first seen, not from the start of the
            // path.
            wait_out_menu_opening (shown);
            session.click (item.centre());
        }
    }

    // The next step must not meet a menu that is still closing, as it could take the click.
    ASSERT_TRUE (wait ([] (Layout const& l) { return l.of_kind ("PopupMenu") == nullptr; }));
}

// Turns the wheel until the entry can be pointed at, for at most 100 notches. A blank Item means
// the entry is absent or never came into view; pick tells this by its empty bounds.
Item Fixture::menu_entry_in_view (std::function<bool (Item const&)> const& entry)
{
    // Where the pointer scrolls a menu that holds more than it shows: a band at its top and its
    // bottom edge (the toolkit's scroll zone, with a margin).
    constexpr int scroll_band = 28;
    juce::Rectangle<int> const screen { 0, 0, session.screen_w(), session.screen_h() };

    for (int step = 0; step < 100; ++step)
    {
        // Each notch moves the entries, so the layout is read afresh, at rest, on every pass.
        last = session.settled();
        auto const* item = last.find (entry);

        if (item == nullptr)
            return {};

        auto const chain = last.ancestors (*item);
        auto const window = std::find_if (chain.begin(), chain.end(), [] (Item const& i) { return i.kind.contains ("MenuWindow"); });

        if (window == chain.end())
            return *item;

        // A long menu can reach past the screen, so only the part of its window on the screen
        // counts as visible.
        auto const view = window->bounds.getIntersection (screen);
        auto const inside = last.descendants (*window);
        auto const scrolls = std::any_of (inside.begin(), inside.end(), [&view] (Item const& i) {
            return i.kind.contains ("PopupMenu") && ! i.bounds.isEmpty() && ! view.contains (i.bounds);
        });
        // With a view from y 100 to 500, a scrolling menu leaves 128 to 472 clear. An entry
        // centred at 480 is visible but gets another notch, because resting the pointer there
        // would scroll the menu away from under it.
        auto const clear = scrolls ? view.reduced (0, scroll_band) : view;

        if (clear.contains (item->bounds.getCentre()) && view.contains (item->bounds))
            return *item;

        // One notch of the wheel over the menu's middle, towards the entry.
        auto const down = item->bounds.getCentreY() > view.getCentreY();
        session.move_to (view.getCentre());
        // Buttons 4 and 5 are the wheel's up and down notches in X11.
        session.click (view.getCentre(), down ? 5 : 4);
    }

    return {};
}

void Fixture::wait_out_menu_opening (juce::uint32 shown)
{
    // The menu's own guard is 250 ms; the rest covers the counter's rounding.
    constexpr juce::uint32 menu_guard_ms = 300;
    // Unsigned subtraction stays right when the millisecond counter wraps to zero. If 120 ms have
    // passed, the sleep below lasts 180.
    auto const since = juce::Time::getMillisecondCounter() - shown;

    if (since < menu_guard_ms)
        juce::Thread::sleep ((int) (menu_guard_ms - since));
}

// Makes an edit: the key goes to the dial under the pointer, and the asterisk in the section's
// title shows it was taken. If Filter is already marked, the wait is met by the earlier edit.
void Fixture::turn_resonance_up()
{
    last = session.layout();
    auto const* res = last.with_name ("Res", "MySlider");
    ASSERT_NE (res, nullptr) << "no Res dial";
    session.move_to (res->centre());
    session.key ("Up");
    ASSERT_TRUE (wait ([] (Layout const& l) { auto const* t = l.with_name ("Section:Filter", "MyLabel");
                                              return t != nullptr && t->text == "*Filter"; }));
}

// Reads the number at the start of the dial's text from a fresh layout and leaves last alone. A
// missing dial fails the test and gives -1.
double Fixture::slider_value (juce::String const& name)
{
    auto const layout = session.layout();
    auto const* slider = layout.with_name (name, "MySlider");
    EXPECT_NE (slider, nullptr) << name;
    return slider != nullptr ? slider->text.getDoubleValue() : -1.0;
}

std::map<int, juce::MemoryBlock> Fixture::slot_files() const
{
    std::map<int, juce::MemoryBlock> files;

    for (auto const& f : session.home().findChildFiles (juce::File::findFiles, true, "Patch_*.xml"))
    {
        juce::MemoryBlock bytes;
        f.loadFileAsData (bytes);
        // File names count from 0 and slots from 1: Patch_0.xml is slot 1. Files of the same
        // number in different folders share a key, and the last one read stays.
        files[f.getFileNameWithoutExtension().fromFirstOccurrenceOf ("_", false, false).getIntValue() + 1] = bytes;
    }

    return files;
}

// Goes the other way from slot_files: slot 5 is Patch_4.xml. A slot without a file gives a blank
// File.
juce::File Fixture::slot_file (int n) const
{
    auto const found = session.home().findChildFiles (juce::File::findFiles, true, "Patch_" + juce::String (n - 1) + ".xml");
    return found.isEmpty() ? juce::File() : found.getFirst();
}

void Fixture::restart()
{
    ASSERT_TRUE (session.restart_app()) << session.failure().toStdString();
    // The inner lambda copies the flag, so it can be used after this call returns.
    auto const help_on = [] (bool on) {
        return [on] (Layout const& l) { auto const* h = l.with_text ("Help", "Button");
                                        return h != nullptr && h->has_flag ("on") == on; };
    };
    ASSERT_TRUE (wait (help_on (true), 60000));
    press ("Help");
    ASSERT_TRUE (wait (help_on (false)));
    last = session.settled();
}

// Only an editor inside the modal dialog counts; one that holds the focus behind it does not.
bool Fixture::name_field_takes_keys (Layout const& layout)
{
    auto const* dialog = layout.modal();

    if (dialog == nullptr)
        return false;

    auto const inside = layout.descendants (*dialog);
    return std::any_of (inside.begin(), inside.end(), [] (Item const& i) {
        return i.kind.contains ("TextEditor") && i.has_flag ("focus");
    });
}

// A timeout is reported but does not fail the test by itself, so the caller must check the result.
bool Fixture::wait_for_name_field (int timeout_ms)
{
    if (wait (name_field_takes_keys, timeout_ms))
        return true;

    // What the window showed instead, for the failure's reader.
    session.save ("name_field_missing");
    auto const* dialog = last.modal();
    auto const* focused = last.find ([] (Item const& i) { return i.has_flag ("focus"); });
    std::cerr << "no name field took the keys; modal: " << (dialog != nullptr ? dialog->kind + " \"" + dialog->text + "\"" : juce::String ("none"))
              << ", focus: " << (focused != nullptr ? focused->kind + " \"" + focused->name + "\"" : juce::String ("none")) << std::endl;
    return false;
}

// With a modal dialog, the field must lie within its bounds; without one, the empty rectangle
// means no limit.
Item const* Fixture::field_with_keys (Layout const& layout)
{
    auto const* dialog = layout.modal();
    juce::Rectangle<int> const within = dialog != nullptr ? dialog->bounds : juce::Rectangle<int>();

    return layout.find ([&within] (Item const& i) {
        return i.kind.contains ("TextEditor") && i.has_flag ("focus") && (within.isEmpty() || within.contains (i.bounds));
    });
}

bool Fixture::type_into_field (juce::String const& text, Typing how)
{
    // Keys sent before a field holds them go to whatever held them before.
    if (! wait ([] (Layout const& l) { return field_with_keys (l) != nullptr; }))
    {
        ADD_FAILURE() << "no text field took the keys for \"" << text << "\"";
        return false;
    }

    // A copy, because the waits below replace last.
    auto const field = *field_with_keys (last);

    // All of it selected, then taken away: an empty text leaves the field empty too.
    if (how == Typing::replace)
    {
        session.key ("a", { "Control_L" });
        session.key ("BackSpace");
    }

    session.type (text);
    // The field is found again by kind and place, as its text is what changes. Typing " 2" after
    // "Bass" passes on the ending alone, while replace needs the whole text to match.
    auto const shows = [&] (Layout const& l) {
        auto const* now = l.find ([&field] (Item const& i) { return i.kind == field.kind && i.bounds == field.bounds; });
        return now != nullptr && (how == Typing::replace ? now->text == text : now->text.endsWith (text));
    };

    if (wait (shows))
        return true;

    auto const* now = field_with_keys (last);
    ADD_FAILURE() << "the field shows \"" << (now != nullptr ? now->text : juce::String ("(no field holds the keys)"))
                  << "\", not the typed \"" << text << "\"";
    return false;
}

Item const* Fixture::bar_button (Layout const& layout, juce::String const& text)
{
    return layout.with_text_within (text, "Button", "Presets_UI");
}

// Red means at least 0x60 and over three times both green and blue: (200, 60, 60) counts, (200,
// 70, 60) does not. A third of the area is enough, which leaves room for lettering. A 40 by 20
// button is judged on 36 by 16 pixels and needs 192 red ones.
bool Fixture::looks_red (juce::Image const& image, Item const& button)
{
    auto const area = button.bounds.reduced (2).getIntersection (image.getBounds());
    auto red = 0;

    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
        {
            auto const c = image.getPixelAt (x, y);
            red += c.getRed() >= 0x60 && c.getRed() > 3 * c.getGreen() && c.getRed() > 3 * c.getBlue();
        }

    return red * 3 >= area.getWidth() * area.getHeight();
}

bool Fixture::store_is_red()
{
    // The layout is settled before the picture is taken, so the button's bounds fit the pixels
    // read.
    auto const layout = session.settled();
    auto const* store = bar_button (layout, "Store");
    EXPECT_NE (store, nullptr);

    if (store == nullptr)
        return false;

    auto const button = *store;
    return looks_red (session.stable_capture(), button);
}

Item Fixture::cell_of (Layout const& layout, juce::String const& grid_name, int n)
{
    auto const* grid = layout.with_name (grid_name, "SelectionComponent");

    if (grid == nullptr)
        return {};

    // The colon is part of the match, so cell 1 is not mistaken for "12: ". A closed grid or a
    // missing cell gives a blank Item without failing the test.
    for (auto const& i : layout.descendants (*grid))
        if (i.kind.contains ("Label") && i.text.startsWith (juce::String (n) + ": "))
            return i;

    return {};
}

// Reads last and not the screen, so it is as fresh as the latest wait.
Item Fixture::main_window() const
{
    auto const windows = last.windows();
    return windows.empty() ? Item {} : windows.front();
}

int Fixture::lowest_in (Layout const& layout, Item const& item)
{
    // Starts at the item's top edge, so the result tells how far down its contents reach, not
    // where the item ends. Children ending at 140 and 180 give 180.
    auto lowest = item.bounds.getY();

    for (auto const& child : layout.descendants (item))
        lowest = juce::jmax (lowest, child.bounds.getBottom());

    return lowest;
}

} // namespace kf_screen
