#pragma once

namespace juce
{
class Component;
}

namespace kel_app
{

// Receiver of control picks while the user maps controls to something.
class Mapping_Interface
{
public:
    // What a pick is for. The numbers are used as such by the controls and panels.
    enum MappingMode : int
    {
        MAPPING_NONE = -1,          // leave any mapping; also what a pick in MAPPING_PICK reports
        MAPPING_PICK = 0,           // pick one control for a control-bank slot, an XY axis or MIDI learn
        MAPPING_EXCLUDE_RAND = 1,   // toggle the control's parameter out of randomise
        MAPPING_EXCLUDE_MORPH = 2,  // toggle the control's parameter out of morph
        MAPPING_CUSTOM_CONTROL = 3, // choose which custom controls are shown
        MAPPING_MACRO = 4,
        MAPPING_MOD = 5,
        MAPPING_XY = 6,
        MAPPING_MIDI_LEARN = 7,
        MAPPING_AUDITION = 8,       // a patch slot picked in the audition grid
        MAPPING_SELECT = 9          // toggle a selection, as in the exclusion modes
    };

    virtual ~Mapping_Interface() = default;

    // Returns true when the pick was handled.
    virtual bool control_selected (juce::Component* control, MappingMode mode, int selected, int) = 0;
};

} // namespace kel_app
