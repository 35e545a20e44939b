#pragma once

#include "kel_gui/panels/UIComponent_Base.h"
#include "kel_gui/vmod/VMacro.h"

namespace kel_midi { class MIDIProcessor; class Parameters; }

namespace kel_gui
{

class MainGUI_Base;

// The virtual macro editor: the hub's eight virtual macros side by side, or one at a time.
// Editing destinations belongs to the full editor; this one shows names and positions.
//
// Threads: the message thread only.
class VMacros : public UIComponent_Base
{
public:
    static constexpr int num_macros = 8;

    // The two numbers and the ratio are kept for the full editor and not read yet.
    VMacros (kel_app::AudioApp_Interface* app, kel_midi::Parameters& registry, int, int, float);
    ~VMacros() override;

    // Keeps the window and hub and shows the hub's macro names.
    void init (MainGUI_Base* window, kel_midi::MIDIProcessor* hub) override;

    // One macro at a time (true: the one at single_index) or all eight.
    void show_single (bool single);
    // Whether any macro is marked dirty. The flag is not read.
    bool is_component_dirty (bool) const override;

    // juce::Component: the shown macros in a row.
    void resized() override;

    kel_midi::Parameters& registry;
    bool ready = false;            // cleared while a patch is applied, set afterwards
    bool single = false;           // one macro at a time
    int single_index = 0;          // the macro shown alone
    juce::OwnedArray<VMacro> macros;

private:
    JUCE_DECLARE_NON_COPYABLE (VMacros)
};

} // namespace kel_gui
