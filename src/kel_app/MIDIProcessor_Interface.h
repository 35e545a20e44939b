#pragma once

namespace kel_app
{

class Parameters_Interface;

// The MIDI hub as the application core sees it.
class MIDIProcessor_Interface
{
public:
    virtual ~MIDIProcessor_Interface() = default;

    virtual bool is_startup_complete() const = 0;
    virtual void set_loopback (bool loopback) = 0;
    // Sends a whole sysex message (F0 ... F7) on the port; with resend_interval_ms above 0 it is
    // kept as the request that is sent again when no reply comes in time.
    virtual bool output_sysex_msg (int port, unsigned char const* data, int size, int resend_interval_ms) = 0;
    virtual void set_ui_needs_update (bool needs_update) = 0;
    virtual void send_all_notes_off (bool) = 0;
    virtual Parameters_Interface* get_parameters_interface() = 0;
    virtual void set_startup_complete() = 0;
    virtual void fetch_full_synth_state() = 0;
    virtual void set_active (bool active) = 0;
    virtual bool is_show_val() const = 0;
    virtual bool is_show_vals() const = 0;
    virtual bool is_show_vals_above() const = 0;
};

} // namespace kel_app
