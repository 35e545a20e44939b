/*
 * Lists the system's MIDI inputs and outputs, pairs them by display name and holds at most one
 * open device in each direction for a numbered port. Opening by name scans if needed, adapts the
 * name to the direction, looks up its index and opens that index, where 0 stands for no device.
 * Incoming messages go to the hub and then to the traffic listeners; outgoing ones are handed to
 * m_paced, and send_now writes to the output. m_io_lock guards the two device handles,
 * m_callback_lock the tables that tie ids to components and parameters.
 */
#include "kel_midi/MIDIPort.h"
#include "kel_midi/FixedMessages.h"
#include "kel_midi/MIDIProcessor.h"
#include "kel_app/AppState.h"
#include "kel_app/AudioApp_Interface.h"

#include <algorithm>

namespace kel_midi
{

namespace
{
    juce::String const none_name ("[None]");

    // The scan lines are written for the first scan of each direction in the process only.
    std::atomic<bool> g_inputs_scanned { false }, g_outputs_scanned { false };

    // Rewrites a direction word in a device name into its counterpart. A table is tried from its
    // first entry, and the first rule whose text occurs in the name is the one applied.
    struct Rule
    {
        char const* from;
        char const* to;
    };

    // With in_rules, "Reruzov out 1" asked for as an input becomes "Reruzov in 1". The leading
    // space keeps letters inside a word, such as the end of "Main", from matching.
    Rule const in_rules[] = { { " out", " in" }, { " Out", " In" }, { " out ", " in " }, { " Out ", " In " } };
    Rule const in_rules_reversed[] = { { " in", " out" }, { " In", " Out" }, { " in ", " out " }, { " In ", " Out " } };
    Rule const out_rules_reversed[] = { { " out", " in" }, { " Out", " In" }, { " out ", " in " }, { " Out ", " In " } };
    Rule const out_rules[] = { { " in", " out" }, { " In", " Out" }, { " in ", " out " }, { " In ", " Out " } };
}

// Keeps index 0 for "[None]", so real devices start at 1 and an index below 1 means that nothing
// is to be opened.
void MIDIPort::DeviceList::add_none()
{
    Device none;
    none.name = none.in_name = none.out_name = none_name;
    push_back (none);
}

MIDIPort::MIDIPort (MIDIProcessor* hub, int index, kel_platform::MidiBackend* backend)
    : midi_proc (hub),
      port_index (index),
      last_values (new std::atomic<int>[table_size]),
      m_backend (backend),
      m_channel_components ((size_t) table_size, nullptr),
      m_channel_parameters ((size_t) table_size, nullptr),
      m_any_channel_components ((size_t) stride, nullptr),
      m_any_channel_parameters ((size_t) stride, nullptr)
{
    // The array form of new may leave the atomics without a value, so each one is stored here. -1
    // lies outside the MIDI data values and marks an entry as unknown.
    for (int i = 0; i < table_size; ++i)
        last_values[(size_t) i] = -1;

    // -1 means that no channel was given yet. set_channel stores -2 for a slot that is switched
    // off, and get_channel reports both as -1.
    for (auto& c : m_slot_channels)
        c = -1;

    for (auto& s : m_channel_slots)
        s = -1;

    devices.add_none();
}

MIDIPort::~MIDIPort()
{
    // A rescan queued by set_filter_devices must not run once the port is being destroyed.
    cancelPendingUpdate();

    // Released without notifications: the input stops before the hub goes.
    std::unique_ptr<kel_platform::MidiBackend::Input> input;
    {
        juce::ScopedLock const lock (m_io_lock);
        input = std::move (m_input);
        m_output.reset();
    }

    if (input != nullptr)
        input->stop();
}

// Hands this port to each listener, so one that is registered with several ports can tell them
// apart. Runs on the calling thread; set_status does the hop to the message thread.
template <typename Call>
void MIDIPort::notify (Call call)
{
    m_listeners.call ([this, &call] (Listener& l) { call (l, this); });
}

void MIDIPort::set_status (MIDIStatus new_status, bool tell)
{
    // Stored at once on the calling thread, so a reader can see the new status before the
    // listeners hear of it.
    status = new_status;

    if (! tell)
        return;

    // Holds the status by value: a queued call reports the change it was made for, even if status
    // has moved on by then.
    auto const tell_listeners = [new_status] (MIDIPort& port)
    {
        port.notify ([new_status] (Listener& l, MIDIPort* p) { l.midi_port_status_update (p, new_status); });
    };

    if (juce::MessageManager::existsAndIsCurrentThread())
    {
        tell_listeners (*this);
        return;
    }

    // The port may be gone when the message thread gets to this call, so it holds a weak reference
    // and does nothing if that is empty.
    juce::MessageManager::callAsync ([self = m_self, tell_listeners]
    {
        if (auto* port = self.get())
            tell_listeners (*port);
    });
}

void MIDIPort::notify_status()
{
    auto const current = static_cast<MIDIStatus> (status.load());
    notify ([current] (Listener& l, MIDIPort* p) { l.midi_port_status_update (p, current); });
}

void MIDIPort::monitor (juce::String const& text, bool force) const
{
    if (midi_proc != nullptr)
        midi_proc->add_monitor_message (text, force ? Monitor_Options().forced() : Monitor_Options());
}

// True only for a setting that reads as the number 1; without a hub or an app the setting counts
// as off.
bool MIDIPort::setting_on (char const* key) const
{
    auto* app = midi_proc != nullptr ? midi_proc->get_app() : nullptr;
    return app != nullptr && app->get_app_state().get_setting (key).toString().getIntValue() == 1;
}

//==============================================================================
juce::Array<kel_platform::MidiBackend::Device> MIDIPort::get_raw_inputs()
{
    return m_backend != nullptr ? m_backend->list_inputs() : juce::Array<kel_platform::MidiBackend::Device>();
}

juce::Array<kel_platform::MidiBackend::Device> MIDIPort::get_raw_outputs()
{
    return m_backend != nullptr ? m_backend->list_outputs() : juce::Array<kel_platform::MidiBackend::Device>();
}

// Rebuilds the name lists and the device pairs, unless an earlier scan can stand. Without force a
// repeated call does not query the system, so a device plugged in since then stays unseen.
int MIDIPort::scan_devices (Scan_Options const& options)
{
    if (scanned && ! options.force)
        return in_names.size() + out_names.size();

    // Taken before the lists are replaced: the old index says nothing about the new order, so the
    // device is found again by name below.
    auto const old_in = in_index >= 0 ? in_names[in_index] : juce::String();
    auto const old_out = out_index >= 0 ? out_names[out_index] : juce::String();

    // The hub, when there is one, supplies the lists for this port's index; the port asks its own
    // backend only without a hub.
    auto const inputs = midi_proc != nullptr ? midi_proc->get_raw_inputs (port_index) : get_raw_inputs();
    auto const outputs = midi_proc != nullptr ? midi_proc->get_raw_outputs (port_index) : get_raw_outputs();

    if (options.log)
        log_system_devices (inputs, outputs);

    // Inputs first: they make the device list that the outputs complete.
    auto const in = scan_direction (inputs, true);
    auto const out = scan_direction (outputs, false);
    in_names = in.names;
    in_display_names = in.display_names;
    out_names = out.names;
    out_display_names = out.display_names;

    // scan_direction has already numbered equal names, so two devices of the same name keep
    // separate ids here.
    for (int k = 0; k < in.names.size(); ++k)
        in_ids[in.names[k]] = in.ids[k];

    for (int k = 0; k < out.names.size(); ++k)
        out_ids[out.names[k]] = out.ids[k];

    log_paired_devices();

    // Only the indices move and an open device stays open. If its name went from place 2 to place
    // 3, the index becomes 3; if the name is gone, it becomes -1.
    if (options.reselect)
    {
        in_index = old_in.isEmpty() ? -1 : in_names.indexOf (old_in);
        out_index = old_out.isEmpty() ? -1 : out_names.indexOf (old_out);
    }

    scanned = true;
    return in.count + out.count;
}

void MIDIPort::log_system_devices (juce::Array<kel_platform::MidiBackend::Device> const& inputs,
                                   juce::Array<kel_platform::MidiBackend::Device> const& outputs) const
{
    auto const desktop = kel_app::AppState::is_desktop();

    if (! desktop || midi_proc == nullptr || ! setting_on ("log_midi_ports"))
        return;

    for (auto const& d : inputs)
        monitor ("MIDI in: " + d.name);

    for (auto const& d : outputs)
        monitor ("MIDI Out: " + d.name);
}

void MIDIPort::log_paired_devices() const
{
    if (midi_proc == nullptr || ! setting_on ("log_port_scan") || has_role (Port_Role::control_surface))
        return;

    // Starts at 1 to leave out the "[None]" entry.
    for (size_t k = 1; k < devices.size(); ++k)
    {
        auto const& d = devices[k];
        monitor ("Device: port: " + juce::String (port_index) + ", " + juce::String ((int) k) + ": " + d.name
                 + ", in: " + d.in_name + " " + d.in_id + ", out: " + d.out_name + " " + d.out_id);
    }
}

// Filters one direction's system devices into name, display name and id lists that run in step and
// begin with "[None]". A matcher, when set, decides alone what gets through; otherwise the name
// list does. The connect_midi_to_max switch bypasses the matcher and puts the name list back in
// charge.
MIDIPort::Direction_Scan MIDIPort::scan_direction (juce::Array<kel_platform::MidiBackend::Device> const& system,
                                                   bool is_input)
{
    auto* app = midi_proc != nullptr ? midi_proc->get_app() : nullptr;
    auto const to_max = app != nullptr && app->get_app_state().get_switch ("connect_midi_to_max");
    auto& first_scan = is_input ? g_inputs_scanned : g_outputs_scanned;
    auto const verbose = midi_proc != nullptr && setting_on ("log_port_scan") && ! first_scan;
    auto const& matcher = is_input ? in_matcher : out_matcher;
    auto const& suffix = is_input ? in_suffix : out_suffix;
    auto const prefix = juce::String (is_input ? "Scanned input: " : "Scanned output: ");

    Direction_Scan scan;
    scan.names = { none_name };
    scan.display_names = { none_name };
    scan.ids = { "" };

    if (is_input)
    {
        // Only the input pass may clear the list. Clearing it in the output pass would drop the
        // entries that the outputs are about to complete.
        devices.clear();
        devices.add_none();
    }

    for (auto const& device : system)
    {
        auto const& raw = device.name;
        auto working = raw.trim();

        // Compares the untrimmed system name, and comes before the matcher and the name filter, so
        // neither of them can let an excluded device back in.
        if (exclude_names.contains (raw))
            continue;

        if (verbose && ! matcher)
            monitor (prefix + raw);

        auto use_list_filter = true;

        if (! to_max && matcher)
        {
            auto const [matched, display] = matcher (raw, filter_devices);

            if (verbose)
                monitor (prefix + raw + ", matched: " + (matched ? "1" : "0"));

            if (! matched)
                continue;

            working = display.trim();
            use_list_filter = false;
        }

        // Runs ahead of the name filter, so an output which that filter drops can still set the
        // default port. One that the matcher refused has already been skipped.
        if (! to_max && ! is_input)
            propose_default_port (raw, verbose);

        if (use_list_filter && ! accepts_device (raw, suffix))
            continue;

        // names keeps the system's spelling because opening searches it; the trimmed or
        // matcher-given form serves for pairing and display.
        scan.names.add (raw);
        scan.ids.add (device.id);
        enter_device (device, working, is_input);

        // A matcher may return a blank display name. Then the raw name is shown without its
        // suffix: "Reruzov in" with the suffix "in" becomes "Reruzov", once the space left at the
        // end is trimmed.
        auto const shown = working.isNotEmpty() ? working
                           : (suffix.isNotEmpty() && raw.endsWith (suffix)) ? raw.replace (suffix, {}) : raw;
        scan.display_names.add (shown.trimEnd());
        ++scan.count;
    }

    // Two devices called "X" become "X (1)" and "X (2)"; the second argument makes the first one
    // take a number too. Without this a search by name could reach only the first of them.
    scan.names.appendNumbersToDuplicates (false, true);
    scan.display_names.appendNumbersToDuplicates (false, true);
    first_scan = true;
    return scan;
}

bool MIDIPort::accepts_device (juce::String const& raw, juce::String const& suffix) const
{
    // With the filter off or no names to match, everything passes. A name containing "Bluetooth"
    // passes whatever the list says.
    if (! filter_devices || match_names.isEmpty() || raw.contains ("Bluetooth"))
        return true;

    // Here an entry is the device's full name, so the suffix is not added to it.
    if (exact_match)
        return match_names.contains (raw);

    // The entry "Reruzov" with the suffix "in" accepts "Reruzov in 2" but not "Reruzov out". Empty
    // entries are skipped, since without a suffix they would accept every device.
    for (auto const& entry : match_names)
        if (entry.isNotEmpty() && raw.contains (suffix.isNotEmpty() ? entry + " " + suffix : entry))
            return true;

    return false;
}

void MIDIPort::propose_default_port (juce::String const& raw, bool verbose)
{
    if (! default_port_hook)
        return;

    auto const [found, port_name] = default_port_hook (raw);

    if (! found)
        return;

    // A later output that the hook also recognises replaces this one, so the last in system order
    // wins.
    default_port = port_name.trimEnd();

    if (verbose)
        monitor ("Setting default port: " + default_port);
}

void MIDIPort::enter_device (kel_platform::MidiBackend::Device const& device, juce::String const& working, bool is_input)
{
    if (is_input)
    {
        // Inputs that share a display name give one entry, which keeps the system name and id of
        // the first.
        auto const exists = std::any_of (devices.begin(), devices.end(), [&] (Device const& d) { return d.name == working; });

        if (! exists)
        {
            Device d;
            d.name = working;
            d.in_name = device.name;
            d.in_id = device.id;
            devices.push_back (d);
        }

        return;
    }

    // A control surface's outputs are not paired with its inputs.
    if (has_role (Port_Role::control_surface))
        return;

    // The output completes the first entry of the same display name: "Reruzov in" and "Reruzov
    // out" pair up when the matcher shows both as "Reruzov". An output with no such entry adds
    // none.
    for (auto& d : devices)
    {
        if (d.name == working)
        {
            d.out_name = device.name;
            d.out_id = device.id;
            return;
        }
    }
}

juce::StringArray MIDIPort::get_in_devices (bool exclude_opened) const
{
    juce::StringArray names;

    for (auto const& d : devices)
        names.add (d.in_name);

    // Removes the devices that any port has open, this port's own included.
    if (exclude_opened)
        for (auto const& opened : MIDIPorts::opened_ins())
            names.removeString (opened);

    return names;
}

// Takes the name without its suffix: "Reruzov" with the suffix "in" is looked up as "Reruzov in".
// The answer is as old as the last scan.
bool MIDIPort::in_port_exists (juce::String const& name) const
{
    return in_names.contains (in_suffix.isNotEmpty() ? name + " " + in_suffix : name);
}

bool MIDIPort::out_port_exists (juce::String const& name) const
{
    return out_names.contains (out_suffix.isNotEmpty() ? name + " " + out_suffix : name);
}

void MIDIPort::set_filter_devices (bool filter)
{
    if (filter == filter_devices)
        return;

    // Must be set before the rescan, which reads it in accepts_device and passes it to the
    // matcher.
    filter_devices = filter;

    // Away from the message thread the rescan is queued, and several requests made before it runs
    // become one.
    if (juce::MessageManager::existsAndIsCurrentThread())
        handleAsyncUpdate();
    else
        triggerAsyncUpdate();
}

void MIDIPort::handleAsyncUpdate()
{
    Scan_Options options;
    // The existing lists were built under the old filter setting, so they must not be reused.
    options.force = true;
    options.reselect = true;
    scan_devices (options);
}

//==============================================================================
juce::String MIDIPort::display_name_for (juce::String const& device) const
{
    for (auto const& d : devices)
        if (d.in_name == device || d.out_name == device)
            return d.name;

    return device;
}

// Turns a name that may belong to either direction into the one to look for in this direction.
// Ports without paired names swap the suffix; paired ones swap the direction word by the rule
// tables.
juce::String MIDIPort::normalise_for_open (juce::String const& name, bool is_input) const
{
    if (! paired_names)
    {
        auto const& own = is_input ? in_suffix : out_suffix;

        // Without a suffix of its own, or when name_check turns the name down, the direction
        // searches for the name as given.
        if (own.isEmpty() || (name_check && ! name_check (name)))
            return name;

        auto n = name;

        // With the suffixes "in" and "out", "Reruzov out" asked for as an input loses "out", then
        // the space before it, and gets " in" added: "Reruzov in".
        if (in_suffix.isNotEmpty() && n.endsWith (in_suffix))
            n = n.replace (in_suffix, {});

        if (out_suffix.isNotEmpty() && n.endsWith (out_suffix))
            n = n.replace (out_suffix, {});

        return n.trimEnd() + " " + own;
    }

    auto const apply = [&name] (auto const& rules) -> juce::String
    {
        for (auto const& rule : rules)
            if (name.contains (rule.from))
                return name.replace (rule.from, rule.to);

        return name;
    };

    // With paired_reverse each direction looks for the opposite word: "Reruzov in" asked for as an
    // input is searched as "Reruzov out".
    if (is_input)
        return paired_reverse ? apply (in_rules_reversed) : apply (in_rules);

    if (paired_reverse)
        return apply (out_rules_reversed);

    for (auto const& rule : out_rules)
        if (name.contains (rule.from))
            return name.replace (rule.from, rule.to);

    // Outputs have one more form, used when no rule applied: "from Reruzov" becomes "to Reruzov".
    // The 5 skips "from" and its space.
    return name.startsWith ("from ") ? "to " + name.substring (5) : name;
}

int MIDIPort::find_device_index (juce::String const& wanted, bool is_input) const
{
    auto const& names = is_input ? in_names : out_names;
    // A device of exactly that name wins over one whose name merely contains it
    // ("Reruzov" is not "Reruzov Zezozi MIDI").
    auto found = names.indexOf (wanted);

    // A partial match is the second choice, and the first entry in list order wins. An empty
    // wanted name is contained in every string, so it ends at the first entry, "[None]".
    for (int i = 0; i < names.size() && found < 0 && ! exact_match; ++i)
        if (names[i].contains (wanted))
            found = i;

    return found;
}

// Scans, adapts the name, finds its index and opens that. On failure the direction ends closed,
// the listeners are told and the wanted name is kept in requested.
bool MIDIPort::open_by_name (juce::String const& name, bool tell, Side side)
{
    auto const is_input = side == Side::input;
    Scan_Options options;
    options.log = true;
    scan_devices (options);
    auto const wanted = normalise_for_open (name, is_input);
    auto& requested = is_input ? requested_in_name : requested_out_name;
    auto found = find_device_index (wanted, is_input);

    // The list may predate a device plugged in since: look once more before giving up.
    if (found < 0 && name.isNotEmpty() && name != none_name)
    {
        options.force = true;
        scan_devices (options);
        found = find_device_index (wanted, is_input);
    }

    if (found >= 0)
    {
        // Must be cleared before opening, because open_out records the name of the device it tries
        // in requested_out_name.
        requested = {};
        auto const opened = is_input ? open_in (found) : open_out (found);

        // "[None]" is found at index 0: the direction is closed, not connected.
        if (tell && opened)
            set_status (found > 0 ? CONNECTED : NO_DEVICE);

        return opened;
    }

    // A request that finds no device also closes what was open, so the port does not go on using
    // the previous one.
    if (is_input)
        close_in (true);
    else
        close_out (true);

    // Keeps the name as the caller gave it, not the adapted one, so the wanted device stays known
    // while nothing is open.
    requested = name;
    auto const display = display_name_for (name);
    notify ([&] (Listener& l, MIDIPort* p) { l.midi_port_open_failed (p, name, display, is_input); });
    monitor (juce::String (is_input ? "Open in: " : "Open out: ") + wanted + ": failed");
    // An empty name or "[None]" asked for no device, so it is not reported as an unavailable one.
    set_status (name.isEmpty() || name == none_name ? NO_DEVICE : NOT_AVAILABLE);
    (is_input ? in_open : out_open) = false;
    return false;
}

bool MIDIPort::open_in (juce::String const& name, bool tell)
{
    return open_by_name (name, tell, Side::input);
}

bool MIDIPort::open_out (juce::String const& name, bool tell)
{
    return open_by_name (name, tell, Side::output);
}

bool MIDIPort::open_in (int index)
{
    // Asking for the open device again succeeds without a reopen, which spares the listeners a
    // closed and an opened notice.
    if (in_open && in_index == index)
        return true;

    auto const in_range = juce::isPositiveAndBelow (index, (int) devices.size());
    // The id and the name are copies, so they stay valid if a listener called by close_in sets off
    // a rescan that replaces devices.
    auto const id = in_range ? devices[(size_t) index].in_id : juce::String();
    auto const name = in_range ? devices[(size_t) index].in_name : juce::String();

    // Closes before the index is judged: 0 or less therefore closes the input and counts as
    // success.
    close_in (true);

    if (index < 1)
        return true;

    std::unique_ptr<kel_platform::MidiBackend::Input> input;

    // An index outside devices leaves input null and ends as a failed open, just as a refusal by
    // the backend does.
    if (midi_proc != nullptr && m_backend != nullptr && in_range)
        input = m_backend->open_input (id, *this);

    if (input == nullptr)
    {
        auto const display = display_name_for (name);
        notify ([&] (Listener& l, MIDIPort* p) { l.midi_port_open_failed (p, name, display, true); });
        set_status (NOT_AVAILABLE);
        monitor ("Open in(" + juce::String (port_index) + "): " + juce::String (index) + ": " + in_names[index] + ": failed");
        in_open = false;
        return false;
    }

    auto const listed = in_names[index];
    auto const opened_name = input->device().name;

    // The backend must have opened the listed device. The listed name may be longer, as when
    // duplicates are numbered: "X" opened for "X (2)" passes. On a mismatch the input, not yet
    // started, is released on return.
    if (opened_name != listed && ! listed.startsWith (opened_name))
    {
        close_in (true);
        return false;
    }

    // Started before the handle is stored, so messages can reach handle_incoming while in_open is
    // still false.
    input->start();
    {
        juce::ScopedLock const lock (m_io_lock);
        m_input = std::move (input);
    }

    in_index = index;
    open_in_name = name;
    auto const display = display_name_for (name);
    notify ([&] (Listener& l, MIDIPort* p) { l.midi_port_opened (p, name, display, true); });
    monitor ("Open in(" + juce::String (port_index) + "): " + juce::String (index) + ": " + name + ": succeeded");
    in_open = true;
    MIDIPorts::add_opened_in (name);
    return true;
}

bool MIDIPort::open_out (int index)
{
    if (out_open && out_index == index)
        return true;

    set_status (NO_DEVICE);

    if (out_open)
        close_out (true);

    if (index < 1)
        return true;

    auto const in_range = juce::isPositiveAndBelow (index, (int) devices.size());
    juce::String id;

    if (in_range)
    {
        id = devices[(size_t) index].out_id;
        // Recorded before the attempt, so it names the wanted device even when opening fails.
        requested_out_name = devices[(size_t) index].out_name;
    }

    auto const name = in_range ? requested_out_name : juce::String();
    std::unique_ptr<kel_platform::MidiBackend::Output> output;

    if (m_backend != nullptr && in_range)
        output = m_backend->open_output (id);

    {
        // Replacing the handle under the lock keeps send_now from using one that is being
        // released. A failed open stores null here, which has_output then reports.
        juce::ScopedLock const lock (m_io_lock);
        m_output = std::move (output);
    }

    auto const display = display_name_for (name);

    if (! has_output())
    {
        notify ([&] (Listener& l, MIDIPort* p) { l.midi_port_open_failed (p, name, display, false); });
        set_status (OUT_OPEN_FAILED);
        monitor ("Open out(" + juce::String (port_index) + "): " + juce::String (index) + ": " + name + ": failed");
        out_open = false;
        return false;
    }

    out_index = index;
    open_out_name = name;
    notify ([&] (Listener& l, MIDIPort* p) { l.midi_port_opened (p, name, display, false); });
    monitor ("Open out(" + juce::String (port_index) + "): " + juce::String (index) + ": " + name + ": succeeded");

    // Sends below go through the output that is now in place.
    out_open = true;
    MIDIPorts::add_opened_out (name);

    if (has_role (Port_Role::synth) && midi_proc != nullptr)
        midi_proc->start_connection (*this);

    return true;
}

// Creates an input endpoint under the given name instead of opening a listed device. An empty name
// is refused like a backend failure, after the current input has been closed.
bool MIDIPort::open_virtual_in (juce::String const& name)
{
    if (in_open && m_virtual_in && open_in_name == name)
        return true;

    close_in (true);
    std::unique_ptr<kel_platform::MidiBackend::Input> input;

    if (m_backend != nullptr && name.isNotEmpty())
        input = m_backend->create_virtual_input (name, *this);

    auto const label = "Open virtual in(" + juce::String (port_index) + "): " + name;

    if (input == nullptr)
    {
        notify ([&] (Listener& l, MIDIPort* p) { l.midi_port_open_failed (p, name, name, true); });
        monitor (label + ": failed");
        return false;
    }

    input->start();
    {
        juce::ScopedLock const lock (m_io_lock);
        m_input = std::move (input);
    }

    // Set only now, because the close_in above clears it.
    m_virtual_in = true;
    open_in_name = name;
    in_open = true;
    MIDIPorts::add_opened_in (name);
    notify ([&] (Listener& l, MIDIPort* p) { l.midi_port_opened (p, name, name, true); });
    monitor (label + ": succeeded");
    return true;
}

// Works like open_virtual_in, but closes only when an output is open, so an idle direction sends
// no closed notice.
bool MIDIPort::open_virtual_out (juce::String const& name)
{
    if (out_open && m_virtual_out && open_out_name == name)
        return true;

    if (out_open)
        close_out (true);

    std::unique_ptr<kel_platform::MidiBackend::Output> output;

    if (m_backend != nullptr && name.isNotEmpty())
        output = m_backend->create_virtual_output (name);

    auto const label = "Open virtual out(" + juce::String (port_index) + "): " + name;

    if (output == nullptr)
    {
        notify ([&] (Listener& l, MIDIPort* p) { l.midi_port_open_failed (p, name, name, false); });
        monitor (label + ": failed");
        return false;
    }

    {
        juce::ScopedLock const lock (m_io_lock);
        m_output = std::move (output);
    }

    m_virtual_out = true;
    open_out_name = name;
    out_open = true;
    MIDIPorts::add_opened_out (name);
    notify ([&] (Listener& l, MIDIPort* p) { l.midi_port_opened (p, name, name, false); });
    monitor (label + ": succeeded");
    return true;
}

// Clears the state, tells the listeners, then stops the input. A listener already sees in_open
// false, yet messages may still arrive until the stop has returned. The notices go out even when
// nothing was open; the result tells whether there was an input to stop.
bool MIDIPort::close_in (bool forget)
{
    in_open = false;
    m_virtual_in = false;
    MIDIPorts::remove_opened_in (open_in_name);
    auto const name = open_in_name;
    auto const display = display_name_for (name);
    notify ([] (Listener& l, MIDIPort* p) { l.midi_port_status_update (p, NO_DEVICE); });
    notify ([&] (Listener& l, MIDIPort* p) { l.midi_port_closed (p, name, display, true); });

    // With forget false the index stays for a later reopening; open_in will not mistake it for an
    // open device, because in_open is false.
    if (forget)
        in_index = -1;

    return stop_detached_input();
}

void MIDIPort::stop_input()
{
    stop_detached_input();
}

bool MIDIPort::stop_detached_input()
{
    // The handle is moved out under the lock but stopped without it. Stopping may have to wait for
    // a message in progress, and if handling that message sends through this port it needs the
    // same lock: holding it here would block both.
    std::unique_ptr<kel_platform::MidiBackend::Input> input;
    {
        juce::ScopedLock const lock (m_io_lock);
        input = std::move (m_input);
    }

    if (input == nullptr)
        return false;

    // After stop returns no message of this input reaches the hub.
    input->stop();
    return true;
}

bool MIDIPort::close_out (bool forget)
{
    MIDIPorts::remove_opened_out (open_out_name);
    out_open = false;
    m_virtual_out = false;
    status = NO_DEVICE;
    auto const name = open_out_name;
    auto const display = display_name_for (name);
    notify ([] (Listener& l, MIDIPort* p) { l.midi_port_status_update (p, NO_DEVICE); });
    notify ([&] (Listener& l, MIDIPort* p) { l.midi_port_closed (p, name, display, false); });

    if (forget)
    {
        out_index = -1;
        open_out_name = {};
    }

    // Taken out under the lock, so a send_now on another thread either finishes first or finds no
    // output. The device itself is released when the method returns, after the paced messages are
    // dropped.
    std::unique_ptr<kel_platform::MidiBackend::Output> output;
    {
        juce::ScopedLock const lock (m_io_lock);
        output = std::move (m_output);
    }

    // What waited for a pause was meant for the device that went.
    m_paced.clear();
    return output != nullptr;
}

juce::String MIDIPort::get_in_name() const
{
    // in_open decides, not the name, since close_in leaves open_in_name set.
    return in_open ? open_in_name : none_name;
}

juce::String MIDIPort::get_out_name() const
{
    return out_open ? open_out_name : none_name;
}

bool MIDIPort::has_output() const
{
    juce::ScopedLock const lock (m_io_lock);
    return m_output != nullptr;
}

bool MIDIPort::send (juce::MidiMessage const& message)
{
    // The lock is free again once has_output returns, so the output can close before the message
    // is written; send_now checks for it a second time.
    return m_paced.send (message, has_output());
}

void MIDIPort::pause_output (int ms)
{
    // Without an output there is nothing to hold back, and a pause set now would delay the next
    // device instead.
    if (has_output())
        m_paced.pause (ms);
}

bool MIDIPort::send_now (juce::MidiMessage const& message)
{
    // Held through the whole send, so close_out can't release the output in the middle of it. The
    // traffic listeners are called under it too, so they must not wait for a thread that needs
    // this lock.
    juce::ScopedLock const lock (m_io_lock);

    if (m_output == nullptr)
        return false;

    m_output->send (message);
    m_traffic_listeners.call ([this] (Listener& l) { l.midi_port_msg_out (port_index); });
    return true;
}

// Puts a ready output in place and takes ownership of it, without a scan, a notice or an entry in
// MIDIPorts. Null detaches the output, and out_open becomes false, as it also does for an output
// with an empty name.
void MIDIPort::attach_output (std::unique_ptr<kel_platform::MidiBackend::Output> output)
{
    // The name must be read before the move below empties the pointer.
    auto const name = output != nullptr ? output->device().name : juce::String();
    {
        juce::ScopedLock const lock (m_io_lock);
        m_output = std::move (output);
    }
    open_out_name = name;
    out_open = name.isNotEmpty();
}

void MIDIPort::handle_incoming (juce::MidiMessage const& message)
{
    // The hub gets the message first; the traffic listeners then learn only which port it came
    // through. All of this runs on the thread on which the input delivers.
    if (midi_proc != nullptr)
        midi_proc->handle_incoming (port_index, message);

    m_traffic_listeners.call ([this] (Listener& l) { l.midi_port_msg_in (port_index); });
}

//==============================================================================
void MIDIPort::set_channel (int slot, int new_channel, bool tell)
{
    if (! juce::isPositiveAndBelow (slot, max_slots))
        return;

    if (new_channel == -1)
    {
        // -2 tells a slot that was switched off from one never set, which holds -1.
        m_slot_channels[(size_t) slot] = -2;
    }
    else if (new_channel >= 1 && new_channel <= 16)
    {
        if (m_slot_channels[(size_t) slot] != new_channel - 1)
            monitor ("Set MIDI Channel: " + juce::String (slot) + ", " + juce::String (new_channel));

        max_channel_slot = juce::jmax (max_channel_slot, slot);
        // Channels are 1 to 16 outside and 0 to 15 in this table. Slot 2 on channel 5 stores 4
        // here and slot 2 under entry 5 of m_channel_slots; get_channel (2) adds the 1 back and
        // gives 5.
        m_slot_channels[(size_t) slot] = new_channel - 1;
        m_channel_slots[(size_t) new_channel] = slot;
    }
    else
    {
        // Values such as 0 or 17 change nothing, and no listener is told.
        return;
    }

    if (tell)
        notify ([slot, new_channel] (Listener& l, MIDIPort* p) { l.midi_port_channel_changed (p, slot, new_channel); });
}

int MIDIPort::get_channel (int slot) const
{
    if (! juce::isPositiveAndBelow (slot, max_slots))
        return -1;

    auto const c = m_slot_channels[(size_t) slot].load();
    return c >= 0 ? c + 1 : -1;
}

int MIDIPort::get_slot_for_channel (int channel_number) const
{
    // The table is indexed by the channel number itself, hence 17 entries; set_channel writes
    // entries 1 to 16 and leaves entry 0 alone.
    return juce::isPositiveAndBelow (channel_number, 17) ? m_channel_slots[(size_t) channel_number].load() : -1;
}

namespace
{
    using Slots_Of = std::unordered_map<juce::Component*, std::vector<int>>;

    // Puts the component (or nothing) in the table's slot and keeps the index of slots in step.
    void place (std::vector<juce::Component*>& table, Slots_Of& slots_of, int id, juce::Component* component)
    {
        auto& slot = table[(size_t) id];

        if (slot == component)
            return;

        // The component leaving the slot loses this id from its list. A list that becomes empty is
        // erased, so the index names only components that are in the table. Empty slots are never
        // looked up as components.
        if (auto const it = slots_of.find (slot); slot != nullptr && it != slots_of.end())
        {
            auto& ids = it->second;
            ids.erase (std::remove (ids.begin(), ids.end(), id), ids.end());

            if (ids.empty())
                slots_of.erase (it);
        }

        if (component != nullptr)
            slots_of[component].push_back (id);

        slot = component;
    }

    // Goes by the index to clear just the slots that hold the component, with no search through
    // the whole table.
    void clear_from (std::vector<juce::Component*>& table, Slots_Of& slots_of, juce::Component* component)
    {
        auto const it = slots_of.find (component);

        if (it == slots_of.end())
            return;

        for (auto const id : it->second)
            table[(size_t) id] = nullptr;

        slots_of.erase (it);
    }
}

void MIDIPort::set_ch_callback (int id, juce::Component* component)
{
    if (! juce::isPositiveAndBelow (id, table_size))
        return;

    juce::ScopedLock const lock (m_callback_lock);
    // Read before place overwrites the slot, since clearing it needs to know which component was
    // there.
    auto* const slot = m_channel_components[(size_t) id];

    if (component != nullptr)
    {
        // One id for each component: after being placed at several ids it is known here by the
        // latest, while m_channel_slots_of keeps them all.
        m_component_ids[component] = id;
    }
    else if (slot != nullptr)
    {
        auto const it = m_component_ids.find (slot);
        if (it != m_component_ids.end())
            m_component_ids.erase (it);
    }

    place (m_channel_components, m_channel_slots_of, id, component);
}

// Reads both tables under one lock, so the parameter and the component flag belong to the same
// moment. Only the presence of a component is told, not its pointer. An id out of range gives an
// empty registration.
MIDIPort::Registration MIDIPort::get_registration (int id) const
{
    juce::ScopedLock const lock (m_callback_lock);

    if (! juce::isPositiveAndBelow (id, table_size))
        return {};

    return { m_channel_parameters[(size_t) id], m_channel_components[(size_t) id] != nullptr };
}

MIDIPort::Registration MIDIPort::get_any_channel_registration (int id) const
{
    juce::ScopedLock const lock (m_callback_lock);

    if (! juce::isPositiveAndBelow (id, stride))
        return {};

    return { m_any_channel_parameters[(size_t) id], m_any_channel_components[(size_t) id] != nullptr };
}

// The lock covers the lookup, not the component's life: the pointer is valid only as long as the
// caller knows the component has not been deleted.
juce::Component* MIDIPort::get_ch_callback (int id) const
{
    juce::ScopedLock const lock (m_callback_lock);
    return juce::isPositiveAndBelow (id, table_size) ? m_channel_components[(size_t) id] : nullptr;
}

void MIDIPort::set_ch_parameter (int id, Parameter* parameter)
{
    juce::ScopedLock const lock (m_callback_lock);

    if (juce::isPositiveAndBelow (id, table_size))
        m_channel_parameters[(size_t) id] = parameter;
}

Parameter* MIDIPort::get_ch_parameter (int id) const
{
    juce::ScopedLock const lock (m_callback_lock);
    return juce::isPositiveAndBelow (id, table_size) ? m_channel_parameters[(size_t) id] : nullptr;
}

void MIDIPort::set_any_channel (int id, juce::Component* component, Parameter* parameter)
{
    juce::ScopedLock const lock (m_callback_lock);

    if (juce::isPositiveAndBelow (id, stride))
    {
        // Component and parameter are replaced together, so a null for either one clears that
        // entry.
        place (m_any_channel_components, m_any_channel_slots_of, id, component);
        m_any_channel_parameters[(size_t) id] = parameter;
    }
}

juce::Component* MIDIPort::get_any_channel_component (int id) const
{
    juce::ScopedLock const lock (m_callback_lock);
    return juce::isPositiveAndBelow (id, stride) ? m_any_channel_components[(size_t) id] : nullptr;
}

Parameter* MIDIPort::get_any_channel_parameter (int id) const
{
    juce::ScopedLock const lock (m_callback_lock);
    return juce::isPositiveAndBelow (id, stride) ? m_any_channel_parameters[(size_t) id] : nullptr;
}

void MIDIPort::clear_last_values()
{
    for (int i = 0; i < table_size; ++i)
        last_values[(size_t) i] = -1;
}

// Takes the component out of both tables and out of the id map in one step under the lock, so that
// no lookup returns it afterwards. It must run before the component is deleted. Parameters stay
// registered.
void MIDIPort::forget_control (juce::Component* component)
{
    if (component == nullptr)
        return;

    juce::ScopedLock const lock (m_callback_lock);

    clear_from (m_channel_components, m_channel_slots_of, component);
    clear_from (m_any_channel_components, m_any_channel_slots_of, component);
    m_component_ids.erase (component);
}

//==============================================================================
void MIDIPort::Midi_Learn::arm (void const* owner, std::function<void (int)> on_learned)
{
    std::lock_guard<std::mutex> const lock (m_lock);
    m_owner = owner;
    m_on_learned = std::move (on_learned);
    m_armed = true;
    // Drops an id that was taken for the previous owner but not delivered yet, so it can't reach
    // the new callback.
    m_learned_id = -1;
}

void MIDIPort::Midi_Learn::disarm (void const* owner)
{
    std::lock_guard<std::mutex> const lock (m_lock);

    // A null owner disarms whoever is learning; any other owner can end only its own learning, not
    // one that someone else has armed since.
    if (owner != nullptr && owner != m_owner)
        return;

    m_owner = nullptr;
    m_on_learned = nullptr;
    m_armed = false;
    m_learned_id = -1;
}

bool MIDIPort::Midi_Learn::is_armed() const
{
    std::lock_guard<std::mutex> const lock (m_lock);
    return m_armed;
}

// Claims one id for the learner and returns true, or returns false when nobody is learning. The
// callback does not run here but later, in handleAsyncUpdate on the message thread.
bool MIDIPort::Midi_Learn::take (int id)
{
    {
        std::lock_guard<std::mutex> const lock (m_lock);

        if (! m_armed)
            return false;

        // Disarmed in the same locked step as the check, so of two messages arriving together only
        // one is learned.
        m_armed = false;
        m_learned_id = id;
    }

    triggerAsyncUpdate();
    return true;
}

void MIDIPort::Midi_Learn::handleAsyncUpdate()
{
    std::function<void (int)> call;
    int id = -1;

    {
        std::lock_guard<std::mutex> const lock (m_lock);

        // disarm or a new arm may have come between take and this call; both reset the id, and
        // then there is nothing to deliver.
        if (m_learned_id == -1 || ! m_on_learned)
            return;

        call = std::move (m_on_learned);
        id = m_learned_id;
        // A moved-from std::function has no defined content, so it is emptied explicitly for the
        // check above to work next time.
        m_on_learned = nullptr;
        m_owner = nullptr;
        m_learned_id = -1;
    }

    // Called without the lock, because the callback may arm or disarm again and std::mutex can't
    // be locked twice by one thread.
    call (id);
}

int MIDIPort::get_callback_id (juce::Component* component) const
{
    juce::ScopedLock const lock (m_callback_lock);
    auto const it = m_component_ids.find (component);
    // Only set_ch_callback fills this map, so a component placed through set_any_channel alone
    // gives -1 as well.
    return it != m_component_ids.end() ? it->second : -1;
}

} // namespace kel_midi
