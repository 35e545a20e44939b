#pragma once

#include "kel_gui/panels/UIComponent_Base.h"
#include "kel_gui/vmod/VMacro.h"

namespace kel_midi { class MIDIProcessor; class Parameter; class Parameters; class Preset; }

namespace kel_gui
{

class MainGUI_Base;

// The V-Macro page: the eight virtual macros the application runs, as sections in a 2 x 4 grid,
// or one of them alone over the whole page (the single view; the sections' header combo picks
// which). The page holds the destination list every tab offers: "None", then the registry's
// virtual-macro destinations.
//
// Threads: the message thread only (the sections say what reaches them from other threads).
class VMacros : public UIComponent_Base
{
public:
    static constexpr int num_macros = 8;

    VMacros (kel_app::AudioApp_Interface* app, kel_midi::Parameters& registry, int colour_index, int label_height_adjust,
             float button_width);
    ~VMacros() override;

    // Keeps the window and hub and shows the engine macros' names.
    void init (Toolkit_Window* window, kel_midi::MIDIProcessor* hub) override;

    // A patch was loaded into the parameters: its destinations, start, end, depth, position and
    // names reach the tabs and the engine macros (ready is false meanwhile).
    void load_patch (kel_midi::Preset const& patch);

    // One macro at a time (selected_vmacro, over the whole page) or all eight.
    void show_single (bool single);
    // Whether any macro's position, or any destination's parameters, differ from the patch,
    // or a macro's name does.
    bool is_component_dirty (bool) const override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    // The name a destination has in the list: line breaks as blanks; a parameter that travels
    // only in the patch image (no controller, no NRPN) in brackets when the option is on.
    static juce::String dest_name (kel_midi::Parameter const& p, bool bracket_midiless);

    kel_midi::Parameters& registry;
    juce::StringArray dest_names;                     // entry 0: "None"
    juce::Array<kel_midi::Parameter*> dest_params;    // entry 0: null
    int const colour_index;
    int const label_height_adjust;
    float const button_width;
    bool ready = false;            // cleared while a patch is applied, set afterwards
    bool single_view = false;
    int selected_vmacro = 0;
    bool const send_to_synth = true;
    juce::OwnedArray<VMacro> vmacros;

private:
    void build_dest_list();
    void apply_view();

    JUCE_DECLARE_NON_COPYABLE (VMacros)
};

class Toolkit_Window;

// The page of the "V-Macro" item, with the switch "has_vmacro": the window's create_vmacros
// (which a device window may override) makes it, the window hears each macro, and phones show
// one macro at a time; none without the switch or a registry.
std::unique_ptr<juce::Component> build_vmacros_page (Toolkit_Window& window);

} // namespace kel_gui
