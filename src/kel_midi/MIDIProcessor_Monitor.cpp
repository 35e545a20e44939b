// The MIDI monitor: the hub's log of traffic and engine events.

#include "kel_midi/MIDIProcessor.h"
#include "kel_app/SafeFile.h"

#include <algorithm>

namespace kel_midi
{

// A preset line count wins over the byte count; -1 means the count is worked out from the bytes.
// With 20 bytes and a width of 16 that gives 20 / 16 + 1 = 2, and an entry without bytes still has
// one line.
int MIDIProcessor::Monitor_Message::get_num_lines() const
{
    // A width of zero or less counts as 1, which keeps the division valid.
    auto const width = juce::jmax (1, line_width);
    return lines != -1 ? lines : static_cast<int> (bytes.size()) / width + 1;
}

namespace
{
    // The bytes of one line: [first, last).
    std::pair<size_t, size_t> line_range (MIDIProcessor::Monitor_Message const& m, int line)
    {
        auto const width = static_cast<size_t> (juce::jmax (1, m.line_width));
        // A preset line count also caps the bytes: 2 lines of 16 show the first 32, however many
        // are stored.
        auto const shown = m.lines != -1 ? juce::jmin (m.bytes.size(), static_cast<size_t> (m.lines) * width) : m.bytes.size();
        // A line past the end gives an empty range, since first is held to the shown size.
        auto const first = juce::jmin (shown, static_cast<size_t> (juce::jmax (0, line)) * width);
        return { first, juce::jmin (shown, first + width) };
    }
}

juce::String MIDIProcessor::Monitor_Message::get_hex_data (int line, bool pad) const
{
    if (bytes.empty())
        return {};

    juce::String result;

    // The line number appears only where a sysex entry wraps, so a single line carries no prefix.
    if (sysex && get_num_lines() >= 2)
        result << juce::String (line).paddedLeft ('0', 2) << ": ";

    auto const [first, last] = line_range (*this, line);

    for (auto i = first; i < last; ++i)
    {
        if (i > first)
            result << " ";

        result << juce::String::toHexString ((int) bytes[i]).paddedLeft ('0', 2);
    }

    // Each byte takes two digits and all but the last a space: a width of 16 pads to 3 * 16 - 1 =
    // 47 characters.
    if (pad)
        result = result.paddedRight (' ', 3 * line_width - 1);

    return result;
}

juce::String MIDIProcessor::Monitor_Message::get_text_data (int line, bool pad) const
{
    juce::String result;
    auto const [first, last] = line_range (*this, line);

    // Bytes outside 0x20 to 0x7a become a dot, so that one byte always takes one character.
    for (auto i = first; i < last; ++i)
        result << juce::String::charToString (bytes[i] >= 0x20 && bytes[i] <= 0x7a ? (juce::juce_wchar) bytes[i] : '.');

    // Only the last line can be short of bytes, so it alone needs filling up to the width.
    if (pad && line == get_num_lines() - 1 && result.length() < line_width)
        result = result.paddedRight (' ', line_width);

    return result;
}

void MIDIProcessor::Monitor_Messages::add (Monitor_Message message, bool force)
{
    // A held monitor drops the entry before it gets a serial, so a hold leaves no gap in the
    // numbers. A forced entry goes in all the same.
    if (hold && ! force)
        return;

    std::lock_guard<std::recursive_mutex> const lock (m_lock);

    // At capacity the oldest entry makes room for the new one.
    if (m_messages.size() >= capacity)
        m_messages.pop_front();

    // The serial is given under the same lock as the append. That keeps the numbers rising along
    // the list, which changes_since() depends on.
    message.serial = m_next_serial++;
    m_messages.push_back (std::move (message));
}

std::vector<MIDIProcessor::Monitor_Message> MIDIProcessor::Monitor_Messages::snapshot() const
{
    std::lock_guard<std::recursive_mutex> const lock (m_lock);
    return { m_messages.begin(), m_messages.end() };
}

MIDIProcessor::Monitor_Messages::Changes MIDIProcessor::Monitor_Messages::changes_since (juce::uint64 after) const
{
    std::lock_guard<std::recursive_mutex> const lock (m_lock);
    Changes changes;
    // With an empty list the next serial stands in as the oldest, which tells a reader that its
    // earlier entries are gone.
    changes.oldest = m_messages.empty() ? m_next_serial : m_messages.front().serial;
    changes.cleared_after = m_cleared_after;

    // Numbers rise along the list: the new entries are its tail.
    auto const first_new = std::find_if (m_messages.rbegin(), m_messages.rend(),
                                         [after] (Monitor_Message const& m) { return m.serial <= after; });
    // The search runs from the back, and base() is the element after the match. With serials 5 to
    // 9 and after = 7 it stops at 7 and copies 8 and 9; with no match the whole list is copied.
    changes.added.assign (first_new.base(), m_messages.end());
    return changes;
}

void MIDIProcessor::Monitor_Messages::clear()
{
    std::deque<Monitor_Message> released;   // freed after the lock is let go
    std::lock_guard<std::recursive_mutex> const lock (m_lock);
    m_messages.swap (released);
    // Serials run on across a clear instead of restarting, so a number a reader remembers stays
    // comparable. This keeps the last one given out before the clear.
    m_cleared_after = m_next_serial - 1;
}

template <typename Make_Entry>
void MIDIProcessor::add_monitor_entry (Monitor_Options const& options, Make_Entry&& make_entry)
{
    // The test comes before make_entry() runs, so a hidden monitor costs no copying of text or
    // bytes.
    if (! options.force && ! show_midi_monitor)
        return;

    Monitor_Message entry = make_entry();
    entry.incoming = options.incoming;
    entry.show_data = options.show_data;
    entry.lines = options.lines;
    // The entry keeps the width in force when it was logged, and its lines are split by that from
    // then on.
    entry.line_width = monitor.line_width;
    monitor.add (std::move (entry), options.force);
    m_listeners.call ([] (Listener& l) { l.midi_monitor_updated(); });
}

void MIDIProcessor::set_ui_needs_update (bool value)
{
    // Listeners hear only the change from false to true. Further requests are merged into the
    // first until someone sets the flag back to false.
    if (! value)
        ui_needs_update = false;
    else if (! ui_needs_update.exchange (true))
        m_listeners.call ([] (Listener& l) { l.midi_ui_needs_update(); });
}

void MIDIProcessor::add_monitor_message (juce::String const& text, Monitor_Options const& options)
{
    add_monitor_entry (options, [&]
    {
        Monitor_Message entry;
        entry.text = text;
        return entry;
    });
}

void MIDIProcessor::add_monitor_message (std::vector<juce::uint8> const& bytes, juce::String const& label,
                                         juce::String const& text, Monitor_Options const& options)
{
    add_monitor_entry (options, [&]
    {
        Monitor_Message entry;
        entry.midi = true;
        entry.label = label;
        entry.text = text;
        entry.bytes = bytes;
        return entry;
    });
}

void MIDIProcessor::add_sysex_monitor_message (std::vector<juce::uint8> const& bytes, juce::String const& text,
                                               Monitor_Options const& options)
{
    add_monitor_entry (options, [&]
    {
        Monitor_Message entry;
        entry.sysex = true;
        entry.midi = true;
        entry.text = text;

        // Incoming sysex bytes get the 0xf0 start byte put in front here, while outgoing bytes are
        // logged as passed.
        if (options.incoming)
            entry.bytes.push_back (0xf0);

        entry.bytes.insert (entry.bytes.end(), bytes.begin(), bytes.end());
        return entry;
    });
}

// Returns the written file, or an empty File when there is no documents folder to use or the write
// failed.
juce::File MIDIProcessor::save_monitored_messages()
{
    if (m_platform == nullptr || m_platform->paths == nullptr)
        return {};

    auto const file = m_platform->paths->documents_folder().getChildFile ("midi_mon.txt");
    juce::String text;
    // The entries and the last clear taken together: the file numbers its lines as the rows.
    auto const entries = monitor.changes_since (0);

    for (auto const& m : entries.added)
    {
        // Each form is three characters wide, which keeps the columns aligned.
        auto const direction = m.midi ? (m.incoming ? "in " : "out") : "   ";
        auto const start = juce::String (Monitor_Messages::row_number (m, entries.cleared_after)) + " " + direction;

        if (! m.sysex)
        {
            text << start << (m.bytes.empty() ? juce::String ("  ") : "  " + m.get_hex_data (0, false) + "  ") << m.text << "\n";
            continue;
        }

        // A sysex entry without data to show is left out entirely, its text included.
        if (! m.show_data || m.bytes.empty())
            continue;

        // Row number, direction and text stand on the first line only; later lines are indented by
        // the same length.
        for (int k = 0; k < m.get_num_lines(); ++k)
        {
            text << (k == 0 ? start : juce::String::repeatedString (" ", start.length()));
            text << "  " << m.get_hex_data (k, true) << "  " << m.get_text_data (k, true) << "  ";

            if (k == 0)
                text << m.text;

            text << "\n";
        }
    }

    // Written beside the target and renamed over it, so a failed write keeps the last file; the
    // musician is told it was not written.
    if (auto const written = kel_app::write_file_atomically (file, text); written.failed())
    {
        auto const reason = written.getErrorMessage();

        // The path is put before the reason only if the reason does not already name it.
        if (m_platform->dialogs != nullptr)
            m_platform->dialogs->show_info ("Cannot open for writing",
                                            reason.contains (file.getFullPathName()) ? reason : file.getFullPathName() + "\n" + reason);

        return {};
    }

    if (m_platform->dialogs != nullptr)
        m_platform->dialogs->show_info ("MIDI Monitor", "Output written to:\n" + file.getFullPathName());

    return file;
}

} // namespace kel_midi
