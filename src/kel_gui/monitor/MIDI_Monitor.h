#pragma once

#include "kel_gui/buttons/MyTextButton.h"
#include "kel_gui/controls/MyLabel.h"
#include "kel_gui/monitor/MIDI_Monitor_Listener.h"
#include "kel_gui/panels/UIComponent_Base.h"
#include "kel_midi/MIDIProcessor.h"

#include <array>
#include <deque>
#include <memory>

namespace kel_platform { class Dialogs; }

namespace kel_gui
{

// The MIDI monitor page: one row per entry of the hub's monitor (its number, direction, bytes as
// hexadecimal lines, the printable characters of a sysex message or the message's label, and its
// text) under a strip of buttons whose actions go to the listeners (the main window).
//
// The rows are built from copies the monitor hands out, never from its own list: the MIDI input
// thread adds (and trims) entries at any time. A refresh builds rows only for the entries added
// since the last one and deletes the rows of entries the monitor dropped; the others stay.
//
// Threads: the message thread only. The monitor list is read through its own lock, held only
// while the new entries are copied.
class MIDI_Monitor : public UIComponent_Base, public juce::Button::Listener
{
public:
    using Monitor_Message = kel_midi::MIDIProcessor::Monitor_Message;
    using Monitor_Messages = kel_midi::MIDIProcessor::Monitor_Messages;

    // Declared in MIDI_Monitor_Listener.h, which the window includes instead of this header.
    using Listener = MIDI_MonitorListener;

    enum ColourIds
    {
        textLineBackgroundColourId = 0x4b30100,   // a plain text line
        oddRowBackgroundColourId = 0x4b30101,     // MIDI rows alternate between these two
        evenRowBackgroundColourId = 0x4b30102
    };

    // One monitored entry, built from its own copy.
    class Row : public juce::Component
    {
    public:
        // number: the entry's running number since the monitor was last cleared (from 1, as the
        // saved file counts): its place in the list until a full monitor starts dropping its
        // oldest entries. Rows
        // keep their numbers (and colours) when older rows go.
        Row (Monitor_Message message, int number);

        void paint (juce::Graphics& g) override;
        void resized() override;
        void parentHierarchyChanged() override { apply_text_colour(); }
        void lookAndFeelChanged() override { apply_text_colour(); }

        int get_line_count() const { return line_count; }
        int get_number() const { return number; }
        juce::uint64 get_serial() const { return message.serial; }
        Monitor_Message const& get_message() const { return message; }
        juce::Colour get_background() const;

        MyLabel& get_index_label() { return index_label; }
        MyLabel& get_dir_label() { return dir_label; }
        MyLabel& get_desc_label() { return desc_label; }
        MyLabel& get_comment_label() { return comment_label; }
        juce::OwnedArray<MyLabel> const& get_hex_lines() const { return hex_lines; }
        juce::OwnedArray<MyLabel> const& get_text_lines() const { return text_lines; }

        // How many lines a message shows: one per started group of bytes_per_line bytes (the
        // stored count when there is one, never more lines than bytes); 1 for a text line.
        static int lines_for (Monitor_Message const& message);
        // The printable characters of line j of a sysex message ("." for the others).
        static juce::String text_line (Monitor_Message const& message, int line);

    private:
        void add_label (MyLabel& label, juce::String const& text);
        // The labels' text contrasts with the row's background; the direction is white.
        void apply_text_colour();
        void add_lines();
        void layout_text_line (juce::Rectangle<int> area);
        void layout_midi (juce::Rectangle<int> area);

        int const number;
        Monitor_Message const message;
        MyLabel index_label { "Index", nullptr };
        MyLabel dir_label { "Dir", nullptr };
        MyLabel desc_label { "Desc", nullptr };
        MyLabel comment_label { "Comment", nullptr };
        juce::OwnedArray<MyLabel> hex_lines;
        juce::OwnedArray<MyLabel> text_lines;
        int line_count = 0;

        JUCE_DECLARE_NON_COPYABLE (Row)
    };

    // The rows, stacked from the top in the monitor's order.
    class Rows : public juce::Component
    {
    public:
        // The monitor to show (null: none; the rows go).
        void set_messages (Monitor_Messages* list);
        Monitor_Messages* get_messages() const { return messages; }

        // Brings the rows in step with the monitor: rows for new entries, none for dropped ones.
        // Returns whether any row was added or removed.
        bool refresh();
        // Stacks the rows built at the current width; it builds none.
        void resized() override;

        int get_total_height() const { return total_height; }
        int size() const { return (int) rows.size(); }
        Row* get_row (int i) const { return juce::isPositiveAndBelow (i, size()) ? rows[(size_t) i].get() : nullptr; }
        // Rows built since this object was made.
        int get_rows_built() const { return rows_built; }

    private:
        bool drop_older_than (juce::uint64 oldest);
        void add_rows (std::vector<Monitor_Message>& added, juce::uint64 cleared_after);
        void stack_rows();

        Monitor_Messages* messages = nullptr;   // not owned; the hub outlives the view
        std::deque<std::unique_ptr<Row>> rows;
        juce::uint64 last_serial = 0;           // of the newest entry shown
        int total_height = 0;
        int rows_built = 0;
    };

    // dialogs: where Shift-"Load Sysex" asks for a file (null: the hub's platform dialogs).
    explicit MIDI_Monitor (kel_app::AudioApp_Interface* app, kel_platform::Dialogs* dialogs = nullptr);
    ~MIDI_Monitor() override;

    void add_listener (Listener* listener) { listeners.add (listener); }
    void remove_listener (Listener* listener) { listeners.remove (listener); }

    void set_messages (Monitor_Messages* list);
    // Takes the monitor's news into the rows and scrolls to the newest when rows came. The
    // window calls it after clearing the monitor and when its timer finds the monitor updated.
    void refresh();

    void resized() override;
    // Coming on screen, it takes the monitor's news and shows its newest row.
    void visibilityChanged() override;
    void buttonClicked (juce::Button* button) override;

    Rows& get_rows() { return rows; }
    juce::Viewport& get_viewport() { return viewport; }
    MyTextButton& get_button (juce::String const& text);

    MyTextButton clear_button { "Clear" };
    MyTextButton save_output_button { "Save Output" };
    MyTextButton diff_sysex_button { "Diff Sysex" };
    MyTextButton fetch_button { "Fetch" };
    MyTextButton scan_button { "Scan" };
    MyTextButton save_sysex_button { "Save Sysex" };
    MyTextButton load_sysex_button { "Load Sysex" };
    MyTextButton only_when_vis_button { "Only When Vis" };

private:
    void load_sysex();
    kel_platform::Dialogs* get_dialogs();
    std::array<MyTextButton*, 8> buttons();
    void place_rows();

    Rows rows;
    juce::Viewport viewport { "ViewPort" };
    juce::ListenerList<Listener> listeners;
    kel_platform::Dialogs* dialogs;   // not owned; may be null

    JUCE_DECLARE_NON_COPYABLE (MIDI_Monitor)
};

class Toolkit_Window;

// The page of the view-traits row "midi_monitor": a monitor whose buttons the window hears.
std::unique_ptr<juce::Component> build_midi_monitor_page (Toolkit_Window& window);

} // namespace kel_gui
