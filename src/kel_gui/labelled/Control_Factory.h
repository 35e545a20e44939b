#pragma once

#include "kel_gui/labelled/LabelMultiCombo.h"
#include "kel_gui/labelled/LabelSlider.h"
#include "kel_gui/labelled/Radio.h"

#include <memory>

namespace kel_gui
{

class Toolkit_Window;

// What a section hands the factories of its composite controls.
struct Control_Build
{
    UIComponent_Base* section = nullptr;   // the control's parent and the panel that binds it
    Toolkit_Window* window = nullptr;      // global sizes and colours, the menu listener
    juce::String name;                     // the control's name (its caption shows it)
    int caption_height = -1;               // the section's caption height; -1 automatic
    int caption_font_size = -1;            // -1: the caption keeps its own
    bool user_layout = false;              // a user layout page: copies share the values
    bool second_view = false;              // the section is built a second time
};

// The controls of choice parameters, notes and grids, built from the parameter, added to the
// section and bound to the parameter. A factory returns the control it made; the section owns
// it. A parameter already bound elsewhere gives a control that is shown but not bound, unless
// the build is a user layout page, where the copy shares the bound control's value.
//
// Threads: the message thread.
std::unique_ptr<Radio> make_radio (kel_midi::Parameter& p, Control_Build const& build);
std::unique_ptr<LabelNoteSlider> make_label_note_slider (kel_midi::Parameter& p, Control_Build const& build);
std::unique_ptr<LabelMultiCombo> make_label_multi_combo (kel_midi::Parameter& p, Control_Build const& build);

} // namespace kel_gui
