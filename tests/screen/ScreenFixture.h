#pragma once

// The fixture of every screen test: the standalone started on a screen of its own (Session), its
// help, which shows at the first start, hidden, and the steps the tests take on it: wait for a
// layout, press a button, pick from a menu, turn a dial, read a value.
//
// A layout read from the screen is kept while its items are used: `last` keeps the one the last
// wait ended on, and a helper that reads a layout of its own keeps it while it looks and hands
// back copies (an item, a value, bounds), never a pointer into it. Layout's own lookups cannot be
// asked of a layout that is gone at the end of the line.
//
// Threads: the test's thread only.

#include "screen/ScreenDevice.h"
#include "screen/ScreenSession.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

namespace kf_screen
{

// Its steps are public: a route table's rows (ScreenRoutes.h) take them from outside.
class Fixture : public ::testing::Test
{
public:
    explicit Fixture (Options options = {});

    void SetUp() override;
    // The application quits as the desktop quits it: a crash on the way out fails the test.
    void TearDown() override;

    // Layouts until the condition holds; last keeps the one it ended on. The bound only ends a
    // test that went wrong (state_bound_ms): a check that something did NOT happen is made on
    // one layout after the input instead (Session::layout), never on a wait that runs out.
    bool wait (std::function<bool (Layout const&)> const& condition, int timeout_ms = state_bound_ms);
    // Layouts until one of the states shows; its index, or -1 when none did within the bound.
    // For a step that may take either of two ways (a question before a chooser, or the
    // chooser at once): the step waits for whichever comes, never for a time.
    int wait_for_either (std::vector<std::function<bool (Layout const&)>> const& states, int timeout_ms = state_bound_ms);

    // The showing item, copied; a failed expectation and an empty item when none shows.
    static Item need (Layout const& layout, juce::String const& text, juce::String const& kind);
    static Item need_named (Layout const& layout, juce::String const& name, juce::String const& kind);

    // A click on the item with this text (or name) once it shows.
    void press (juce::String const& text, juce::String const& kind = "Button");
    void click_named (juce::String const& name, juce::String const& kind);
    // A button of the selector bars (pages hold buttons of the same texts).
    void select (juce::String const& text);

    // Follows a path of captions through a pop-up menu and its submenus: hovers each submenu's
    // item until the submenu shows, then clicks the last caption.
    void pick (juce::StringArray const& path);
    // JUCE's menu window ignores a release that comes within 250 ms of the window's making
    // (MenuWindow::windowCreationTime, read from Time::getMillisecondCounter, the system's
    // monotonic clock, which this process reads too) and then forgets the press. The menu was
    // made before the layout that showed it, so `shown`, read after that layout, is later than
    // its making: what is left of 300 ms since then is past the menu's guard however slowly the
    // application runs. A time the application itself waits on, not a guess at its speed.
    static void wait_out_menu_opening (juce::uint32 shown);
    // The open menu's entry that matches, brought into the menu's view first with the wheel over
    // the menu, as a musician scrolls a long menu (an entry below its edge is listed at a place no
    // click reaches, and the pointer moved there would scroll the menu under it); an empty item
    // when the menu never shows it.
    Item menu_entry_in_view (std::function<bool (Item const&)> const& entry);

    // The Filter's "Res" dial one step up, with the Up key over it; its section shows the mark.
    void turn_resonance_up();
    // The value a page's slider shows (-1 when none shows).
    double slider_value (juce::String const& name);

    // Every slot file of the bank, by slot counted from 1.
    std::map<int, juce::MemoryBlock> slot_files() const;
    // Whether a dialog is open whose text field holds the keys (typing now reaches it).
    static bool name_field_takes_keys (Layout const& layout);
    // Waits until a dialog's name field takes the keys; when none does, saves the screen as
    // "name_field_missing" and says which dialog showed and what held the focus.
    bool wait_for_name_field (int timeout_ms = state_bound_ms);
    // The text field that holds the keys: inside the open dialog when one is open, else
    // anywhere (a label's editor, a filter box); null when none does.
    static Item const* field_with_keys (Layout const& layout);

    // What typing does to what a field holds.
    enum class Typing
    {
        replace,   // all of it selected and deleted first (Ctrl+A, BackSpace): the text takes its place
        append     // the text goes in at the caret
    };
    // Types text into the text field that holds the keys, once the probe says one does, and
    // waits until that field shows it (the whole field for replace, its end for append), so a
    // Return after it answers with the text typed. A failed expectation and false when no
    // field took the keys or the field never showed the text.
    bool type_into_field (juce::String const& text, Typing how = Typing::replace);

    // Slot n's file, counted from 1 (none when the bank has not written it).
    juce::File slot_file (int n) const;

    // The application quits and starts again on the same home folder; its help, shown at every
    // start, is put away as a musician puts it away.
    void restart();

    // The patch bar's button with this text, wherever the bar shows (status bar or sub-panel).
    static Item const* bar_button (Layout const& layout, juce::String const& text);
    // Whether a button drawn on the screen is filled with the changed red: a third of its face
    // at least (its caption and its rim take the rest) is a dark red, shaded as the look shades.
    static bool looks_red (juce::Image const& image, Item const& button);
    // The bar's Store drawn in the changed red, on a picture taken now.
    bool store_is_red();
    // The cell of a grid ("Org": the organiser, "Presets": the results) that shows slot n
    // ("n: name", counted from 1 as the grid counts), copied; an empty item when none shows.
    static Item cell_of (Layout const& layout, juce::String const& grid_name, int n);

    // The main window in last (an empty item when none shows).
    Item main_window() const;
    // The lowest bottom edge of the showing components below item.
    static int lowest_in (Layout const& layout, Item const& item);

    // The controller beside the device (Options::control_surface); a failed assertion in the
    // caller when there is none.
    Control_Surface& control_surface();
    // The emulated device (Options::device); a failed assertion in the caller when there is none.
    kf_test::EmulatedDevice& device();
    // The bytes of every message the device received, in order.
    std::vector<kf_test::EmulatedDevice::Bytes> device_received();
    // Waits (bounded) until the device has received a message with exactly these bytes.
    bool device_got (kf_test::EmulatedDevice::Bytes const& bytes, int timeout_ms = 10000);
    // Waits (bounded) until the device's record satisfies the predicate.
    bool device_wait (std::function<bool (std::vector<kf_test::EmulatedDevice::Bytes> const&)> const& predicate,
                      int timeout_ms = 10000);
    // The device once it has handled every message it received (bounded wait), for reading its
    // slots and edit buffers: it records a message when it arrives and applies it afterwards on
    // its own thread.
    kf_test::EmulatedDevice& settled_device();

private:
    // Made before the application starts (it connects at once) and ended after it quits.
    static std::unique_ptr<Device_Rig> make_rig (Options& options);
    std::unique_ptr<Device_Rig> m_rig;

public:
    Session session;
    Layout last;
};

} // namespace kf_screen
