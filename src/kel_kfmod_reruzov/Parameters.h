#pragma once

#include "kel_kfmod_reruzov/AppState.h"
#include "kel_midi/params/Parameters.h"

namespace kel_kf::Reruzov
{

class MainGUI;

// The Reruzov's parameter registry: both synth parts, the session, the performance controls and
// the virtual macros, tied to the device's patch and session images and to the part the main
// window shows. The declaration order is part of the protocol: registration indexes follow it.
//
// Threads: built on the message thread at start-up. The part rules (process_param and the
// section and default checks) also run on the MIDI input and host threads: they read the part
// the window shows from the controller, never from the window.
class Parameters : public kel_midi::Parameters
{
public:
    // Parameters per synth part: 97 of its own, 20 mod slots of 4, 8 macros of 17.
    static constexpr int synth_param_count = 313;
    static constexpr int session_param_count = 66;
    static constexpr int perf_param_count = 26;
    static constexpr int vmacro_param_count = 152;

    static constexpr int num_mod_slots = 20;
    static constexpr int patch_image_length = 340;
    static constexpr int session_image_length = 80;

    explicit Parameters (kel_midi::MIDIProcessor* hub = nullptr);

    // Lays out the two patch images and the session image the set is placed in.
    static void add_images (kel_midi::Sysex_Buffers& buffers);

    // Builds the set for the application state's set type; the registry's hub must belong to a
    // Reruzov application.
    void init_parameters() override;
    // Builds the set: the type comes from the application state, not from the argument.
    void init_parameters (AppState::Type);

    // The 20 tempo-sync names, index = value.
    static juce::StringArray get_sync_names();

    void create_reruzov_synth_parameters (int part);
    void create_reruzov_session_parameters();
    void create_reruzov_mod_parameters (int group, int image_base);
    void create_reruzov_macro_parameters (int synth, int macro, int sixteen_times_macro, int image_base);

    // kel_midi::Parameters
    bool add_data_entry (kel_midi::Parameter* parameter) override;
    void load (kel_app::Preset_Interface& patch, int type, int index, bool send) override;
    // A single section always sends its changes; the whole set never does, except on the macro
    // and mod pages, which reset and send their own sections of the part shown.
    int set_defaults (Bulk_Options const& how) override;
    bool store_param (kel_midi::Parameter const& parameter) const override;
    bool process_param (kel_midi::Parameter const& parameter) const override;
    juce::Colour get_colour (int index) const override;
    bool update_ui (kel_midi::Parameter& parameter, int value) override;
    using kel_midi::Parameters::update_ui;
    // The shown_part rule admits, while a window is open, only the part it shows.
    bool match_section (kel_midi::Parameter& parameter, std::vector<bool> const& mask, Bulk_Options const& which,
                        Part_Rule rule = Part_Rule::any_part) override;
    bool check_set_default (kel_midi::Parameter& parameter, int) override;
    bool check_osc_active (kel_midi::Parameter* parameter) override;
    juce::String get_mod_param_name (int, int slot, juce::String name) const override;
    juce::String get_macro_param_name (int macro, int destination, juce::String const& name) const override;
    void process_macro_mod_dests (int synth) override;

private:
    // Sets every session value, and what it is compared with, to its default. Only while the
    // set is built (the registry's build lock held, nothing bound yet).
    void start_session_at_defaults();
    // The window, for what only the message thread asks of it (the view mode).
    MainGUI* get_reruzov_gui() const;
    // The part the window shows, as the controller keeps it: safe on every thread.
    int get_shown_part() const;
    bool has_window() const;
    // The part the window shows; without a window, synth 1.
    int get_selected_part() const;
    AppState* get_reruzov_state() const;

    void create_performance_parameters();
    void create_vmacro_parameters();
    void set_default_section_masks();
    // The steps of set_defaults on the macro and mod pages.
    int set_page_defaults (bool macro_page, Bulk_Options const& how);
    // The steps of process_macro_mod_dests: the synth's two destination maps.
    kel_midi::ParameterMap make_macro_dest_map (int synth);
    kel_midi::ParameterMap make_mod_dest_map (int synth);
};

} // namespace kel_kf::Reruzov
