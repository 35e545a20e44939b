/*
 * Fills the two port lists from the devices the ports hold, opens the device that a choice names,
 * and turns a port's status number into text and colours. A choice runs through select_midi, which
 * closes both directions before it opens anything, and then through finish_select, which keeps the
 * result or closes the port again. Reports from a port go the other way: the listener methods take
 * plain values out of the port and pass them through m_calls to the methods that touch the
 * controls. The lists are refilled without notification, so a refill is not taken for a choice by
 * the user.
 */
#include "kel_gui/setup/Setup.h"
#include "kel_app/App_Base.h"
#include "kel_app/AppState.h"
#include "kel_app/AudioApp_Interface.h"
#include "kel_audio_app/AppState.h"
#include "kel_gui/main/MainGUI_Base.h"
#include "kel_gui/panels/Async_Calls.h"

// The settings page's port lists, the choice of a port's device, the port status and the MIDI
// activity lamps. Lists, labels and colours change on the message thread only; reports from
// the MIDI input thread are handed over there.

namespace kel_gui
{

namespace
{
    // Serves both as a list entry and as the name compared for a port that is closed, so choosing
    // it on a closed port counts as already done.
    juce::String const none_name ("[None]");

    SelectionComponent::Options port_grid (int cell_w)
    {
        SelectionComponent::Options o;
        o.cell_w = cell_w;
        o.cell_h = 25;
        o.font_size = 16;
        o.fit_width = false;
        o.justification = juce::Justification::centredLeft;
        return o;
    }

    int port_grid_rows() { return kel_app::AppState::m_phone ? 10 : 5; }

    // Fills the list and shows the entry named shown ("[None]" when it is not listed).
    void fill_list (MultiCombo& combo, juce::StringArray items, juce::String const& shown, int cell_w)
    {
        // With no devices the list still needs one entry, since the fallback below looks up the
        // row of "[None]". For the items A, B, "[None]" and a shown name C, the first search gives
        // -1 and row 2 is selected instead.
        if (items.isEmpty())
            items.add (none_name);

        combo.init (4, port_grid_rows(), items, port_grid (cell_w));
        auto const index = items.indexOf (shown);
        combo.select_grid_index (index >= 0 ? index : items.indexOf (none_name), juce::dontSendNotification);
    }
}

//==============================================================================
// Port lists

// The grid opens over the whole window: it hangs on the window's own component.
void Setup::attach_grid (MultiCombo& combo)
{
    auto* w = window();
    // Without a window the page itself carries the grid, so popup_host is set in either case.
    combo.popup_host = w != nullptr ? static_cast<juce::Component*> (w) : static_cast<juce::Component*> (this);
}

void Setup::get_midi_outputs (int, bool, std::vector<juce::String> const&)
{
    // The arguments are not used: the list is rebuilt from the synth port's current devices. A
    // device has a list name and an output name that may differ, so the open output is matched by
    // out_name but shown by name.
    attach_grid (synth_midi_combo);
    auto* synth = port (synth_port);
    juce::StringArray items;
    juce::String shown = none_name;

    if (synth != nullptr)
    {
        auto const open_out = synth->is_out_open() ? synth->get_out_name() : none_name;

        for (auto const& d : synth->devices)
        {
            items.add (d.name);

            // The check for an open output matters here: for a closed port open_out is "[None]",
            // which would otherwise match a device whose out_name is that same text.
            if (synth->is_out_open() && d.out_name == open_out)
                shown = d.name;
        }
    }

    fill_list (synth_midi_combo, items, shown, 100);
}

void Setup::get_midi_inputs (int)
{
    fill_control_surface_list (100, {});
}

void Setup::fill_control_surface_list (int cell_w, juce::String const& opening)
{
    // The argument opening names an input whose opening is just being reported, which the port may
    // not yet count as open; an empty one removes nothing from the list.
    attach_grid (control_surface_combo);
    auto* surface = port (control_port);
    juce::StringArray items;

    if (surface != nullptr)
        items = surface->get_in_devices (true);

    // Taking "[None]" out here and inserting it at 0 below leaves exactly one such entry, at the
    // top, whether or not the port listed it.
    items.removeString (none_name);

    if (opening.isNotEmpty())
        items.removeString (opening);

    items.insert (0, none_name);
    auto const shown = surface != nullptr && surface->is_in_open() ? surface->get_in_name() : none_name;
    // A name missing from the items makes fill_list select "[None]", so the open input's name has
    // to be set as text after this call, not before it.
    fill_list (control_surface_combo, items, shown, cell_w);

    // The open input is left out of the items yet shown as the list's text.
    if (shown != none_name)
        control_surface_combo.setText (shown, juce::dontSendNotification);
}

int Setup::find_device_position (int port_index, juce::String const& name, bool input_only) const
{
    auto* hub = midi_proc;
    auto* p = hub != nullptr ? hub->get_port (port_index) : nullptr;

    if (p == nullptr || name.isEmpty())
        return -1;

    // The first match wins. With input_only only the input name counts; otherwise the list name or
    // the output name will do. A missing port, an empty name and a name that is not found all give
    // -1.
    for (int i = 0; i < (int) p->devices.size(); ++i)
    {
        auto const& d = p->devices[(size_t) i];

        if (input_only ? d.in_name == name : (d.name == name || d.out_name == name))
            return i;
    }

    return -1;
}

//==============================================================================
// Choosing a device

bool Setup::select_midi (int port_index, int index, juce::String const& name, bool input_only, bool& changed)
{
    // Lets the caller tell "already open" from "opened now", as both return true. It is cleared
    // before the first early return and set just before the old connection is closed, so after a
    // failed opening it is true while the result is false.
    changed = false;
    auto* hub = get_hub();
    auto* p = port (port_index);

    if (hub == nullptr || p == nullptr)
        return false;

    // The position was chosen from a list that may be older than the device list.
    auto const listed = juce::isPositiveAndBelow (index, (int) p->devices.size());
    // An index out of range yields an empty Device, so the list is not read past its end. The
    // reference binds to a temporary copy and keeps it alive for the test below.
    auto const& entry = listed ? p->devices[(size_t) index] : kel_midi::MIDIPort::Device {};
    auto const holds = listed && (input_only ? entry.in_name == name : (entry.name == name || entry.out_name == name));

    if (! holds)
    {
        // The entry at this position is no longer the one chosen, so its place is looked up again
        // by name: a device chosen at 2 that has moved to 3 is opened at 3. If the name is gone,
        // both lists are refilled and the open connection is left alone.
        index = find_device_position (port_index, name, input_only);

        if (index < 0)
        {
            get_midi_outputs();
            get_midi_inputs();
            return false;
        }
    }

    auto const& device = p->devices[(size_t) index];
    auto const open_in = p->is_in_open() ? p->get_in_name() : none_name;

    // Choosing the device whose input is already open must not close and reopen it. The second
    // test covers a list name that differs from the input's own name.
    if (name.isEmpty() || name == open_in || (p->is_in_open() && device.in_name == open_in))
        return true;

    changed = true;
    hub->close_in (port_index, true);
    hub->close_out (port_index, true);
    // The input is opened first, and the output is not tried once the input has failed. With
    // input_only the output counts as opened, so that it cannot cause a failure.
    auto const in_ok = hub->open_in (port_index, index);
    auto const out_ok = input_only ? true : (in_ok && hub->open_out (port_index, index));
    // Position 0 is passed on as the choice of no device; the overload by name compares with
    // "[None]" instead.
    return finish_select (port_index, name, in_ok, out_ok, input_only, index == 0);
}

bool Setup::select_midi (int port_index, juce::String const& name, bool input_only, bool& changed)
{
    // This overload hands the name to the hub without looking it up in the port's devices, so
    // there is no position to go stale and no refill of the lists.
    changed = false;
    auto* hub = get_hub();
    auto* p = port (port_index);

    if (hub == nullptr || p == nullptr)
        return false;

    auto const open_in = p->is_in_open() ? p->get_in_name() : none_name;

    if (name.isEmpty() || name == open_in)
        return true;

    changed = true;
    hub->close_in (port_index, true);
    hub->close_out (port_index, true);
    auto const in_ok = hub->open_in (port_index, name, false);
    auto const out_ok = input_only ? true : (in_ok && hub->open_out (port_index, name, false));
    return finish_select (port_index, name, in_ok, out_ok, input_only, name == none_name);
}

// Steps after the opening: remember a custom device, or report the failure and close again.
bool Setup::finish_select (int port_index, juce::String const& name, bool in_ok, bool out_ok, bool input_only, bool none)
{
    // Precondition: both overloads of select_midi have already found the hub and this port, so
    // neither pointer is tested again here.
    auto* hub = get_hub();
    auto* p = port (port_index);

    if (in_ok && out_ok)
    {
        // A device the port finds by its own names needs no custom name; any other is kept.
        p->selected_name = p->default_names.contains (name) ? juce::String() : name;
        return true;
    }

    // Choosing "[None]" asks for no device, so an opening that did not succeed is no error: no
    // dialog appears, and selected_name keeps its value.
    if (none)
        return true;

    report_failed_open (port_index, name, in_ok, out_ok, input_only);
    hub->close_in (port_index, true);
    hub->close_out (port_index, true);

    // Closing reports "nothing selected"; the failure stays on show until the next choice.
    p->set_status (in_ok ? kel_midi::MIDIPort::OUT_OPEN_FAILED : kel_midi::MIDIPort::NOT_AVAILABLE);
    return false;
}

void Setup::report_failed_open (int, juce::String const& name, bool in_ok, bool out_ok, bool input_only)
{
    auto* d = dialogs();
    auto* s = state();

    // Without dialogs the message is dropped, but finish_select still closes the port and sets the
    // failure status.
    if (d == nullptr)
        return;

    juce::String text;

    if (! in_ok && (! out_ok || ! input_only))
        text = input_only ? "Unable to open MIDI in: \n\n" : "Unable to open MIDI in & MIDI out: \n\n";
    else
        text = "Unable to open MIDI out: \n\n";

    d->show_warning ("Connect " + (s != nullptr ? s->get_short_app_display_name (true) : juce::String()), text + name);
}

// A rescan that lists no device says so, and why when the MIDI system itself is missing.
void Setup::report_no_ports()
{
    auto* synth = port (synth_port);
    auto* d = dialogs();

    if (synth == nullptr || d == nullptr)
        return;

    // A single device with a real name ends the method silently; empty names and "[None]" do not
    // count as devices.
    for (auto const& device : synth->devices)
        if (device.name.isNotEmpty() && device.name != none_name)
            return;

    auto* platform_app = dynamic_cast<kel_app::App_Base*> (get_app());
    // An application that is not an App_Base, or one without a MIDI layer, gives an empty reason,
    // and the sentence below then ends without the colon part.
    auto const* backend = platform_app != nullptr ? platform_app->get_platform_layers().midi.get() : nullptr;
    auto const reason = backend != nullptr ? backend->get_unavailable_reason() : juce::String();
    auto const* s = state();
    auto const name = s != nullptr ? s->get_short_app_display_name (true) : juce::String ("the synth");

    d->show_info ("Rescan", "No MIDI port was found" + (reason.isEmpty() ? juce::String() : ": " + reason)
                                + ".\n\nConnect " + name + " and press Rescan again"
                                + (synth->filter_devices ? ", or turn on Show all MIDI to list ports under other names."
                                                         : "."));
}

//==============================================================================
// Status

Setup::Status_Look Setup::status_look (int status)
{
    // Each look is the text, the list's colour and the status line's colour. Status 0 is the one
    // that also colours the line; the other numbers leave it idle, and a number outside 0 to 7
    // reads as "Unknown".
    auto const failed = juce::String ("Failed to open MIDI input/output");
    auto const line = juce::Colour (colour_line_idle);

    switch (status)
    {
        case 0: return { "Connected", juce::Colour (colour_connected), juce::Colour (colour_connected) };
        case 1: return { failed, juce::Colour (colour_none), line };
        case 2:
        case 3: return { failed, juce::Colour (colour_failed), line };
        case 4: return { "Handshake failed", juce::Colour (colour_handshake_failed), line };
        case 5: return { failed, juce::Colour (colour_status_5), line };
        case 6: return { "Sending handshake", juce::Colour (colour_handshaking), line };
        case 7:
            return { "Please select synth MIDI port in Synth MIDI - Control Surface MIDI port is for control surface",
                     juce::Colour (colour_none), line };
        default: return { "Unknown", juce::Colour (colour_none), line };
    }
}

juce::String Setup::get_status_msg (int status)
{
    return status_look (status).text;
}

void Setup::set_status (int port_index, juce::String const& text)
{
    // The page's status line belongs to the synth port; text for another port is ignored, and that
    // port shows its state by the colour of its list.
    if (port_index == synth_port)
        status_label.setText (text, juce::dontSendNotification);
}

void Setup::set_midi_status (int port_index, int status)
{
    auto look = status_look (status);

    // For screenshots the synth port is shown as connected under the first stored port name.
    // Changing the look is not enough: status must become 0 too, because the window's connected
    // mark further down is taken from it.
    if (has_switch ("do_screenshots") && port_index == synth_port)
    {
        auto const* device_state = dynamic_cast<kel_audio_app::AppState const*> (state());
        auto const name = device_state != nullptr && ! device_state->m_port_names.isEmpty() ? device_state->m_port_names[0]
                                                                                            : juce::String();
        synth_midi_combo.setText (name, juce::dontSendNotification);
        look = status_look (0);
        status = 0;
    }

    if (look.text.isNotEmpty())
        set_status (port_index, look.text);

    if (port_index == synth_port)
    {
        synth_midi_combo.setColour (juce::ComboBox::backgroundColourId, look.list);
        synth_midi_combo.repaint();

        if (auto* a = get_app())
            if (auto* w = a->get_main_gui_interface())
                w->set_midi_connected (status == 0);

        status_label.setColour (juce::Label::backgroundColourId, look.line);
        status_label.repaint();
    }
    else if (port_index == control_port)
    {
        control_surface_combo.setColour (juce::ComboBox::backgroundColourId, look.list);
        control_surface_combo.repaint();
    }
}

void Setup::handleCommandMessage (int id)
{
    // Tested before the decoding below, so this command is not read as a port and a status.
    if (id == command_refresh_channels)
        return refresh_channel_selectors();

    // One number carries both values as port * 16 + status: 22 gives port 1 and status 6. Negative
    // numbers are ignored.
    if (id >= 0)
        set_midi_status (id / 16, id % 16);
}

// The channel selectors show port 0's slots; nothing is sent or saved.
void Setup::refresh_channel_selectors()
{
    auto* synth = port (synth_port);

    for (int i = 0; i < (int) channel_combos.size(); ++i)
    {
        auto const slot = synth != nullptr ? synth->get_slot_channel_raw (i) : -1;
        // Slots count from 0 like the grid. A negative slot, or no synth port, shows the
        // selector's own position: selector 2 then shows index 2, which is channel 3.
        channel_combos[(size_t) i]->select_grid_index (slot >= 0 ? slot : i, juce::dontSendNotification);
    }
}

//==============================================================================
// Port listener: any thread

void Setup::midi_port_status_update (kel_midi::MIDIPort* p, kel_midi::MIDIPort::MIDIStatus status)
{
    if (p == nullptr)
        return;

    // The index is read now, so the posted call carries plain values and does not go back to the
    // port later.
    auto const index = p->get_index();
    m_calls->run_or_post ([this, index, status] { set_midi_status (index, status); });
}

void Setup::midi_port_opened (kel_midi::MIDIPort* p, juce::String const& device, juce::String const& display, bool is_input)
{
    if (p == nullptr)
        return;

    auto const index = p->get_index();
    m_calls->run_or_post ([this, index, device, display, is_input] { show_port_opened (index, device, display, is_input); });
}

void Setup::show_port_opened (int index, juce::String const& device, juce::String const& display, bool is_input)
{
    // The synth port is shown by its output and the control port by its input; reports of the two
    // other directions change nothing here.
    if (index == synth_port && ! is_input)
        synth_midi_combo.setText (display, juce::dontSendNotification);
    else if (index == control_port && is_input)
    {
        // The port reports the opening before it lists the input as open: leave it out here.
        fill_control_surface_list (150, device);
        // The refill shows "[None]" while the port still counts as closed, so the text has to be
        // set after it.
        control_surface_combo.setText (device, juce::dontSendNotification);
    }
}

void Setup::midi_port_msg_in (int)
{
    // The lamp and the number beside it must name the same position, since flash() uses the number
    // to find that lamp's entry in m_lamp_shown.
    flash (activity_indicators[0], 0);
}

void Setup::midi_port_msg_out (int)
{
    flash (activity_indicators[1], 1);
}

// Any thread: reads only the atomic copy of the lamp's visibility; the lamp hops to the
// message thread itself.
void Setup::flash (Indicator& lamp, int lamp_index)
{
    if (m_lamp_shown[(size_t) lamp_index].load())
        lamp.light();
}

// Message thread: the lamps' visibility as the traffic reports read it.
void Setup::lamp_visibility_changed()
{
    // Has to be called after a lamp is shown or hidden, because the copy does not follow
    // setVisible() by itself. isVisible() is the lamp's own flag, whether or not the page is on
    // screen.
    for (size_t i = 0; i < activity_indicators.size(); ++i)
        m_lamp_shown[i] = activity_indicators[i].isVisible();
}

} // namespace kel_gui
