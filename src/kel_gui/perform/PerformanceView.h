#pragma once

#include "kel_gui/controls/MyLabel.h"
#include "kel_gui/panels/Selector_Base.h"
#include "kel_gui/panels/UIComponent_Base.h"
#include "kel_gui/sliders/MySlider.h"

namespace kel_midi { class MIDIProcessor; }

namespace kel_gui
{

class MainGUI_Base;
class XYPanel;
class PerformControls;
class PerformanceMixer;

// The performance page: eight knobs for the virtual macros, each under its macro's name, above
// the area the XY panel and the control bank take while the page is shown. The page does not
// own the XY panel, the bank or the mixer; it keeps the visibility the window gives them on
// this page. Turning a knob moves its virtual macro and sends the macro's destinations.
//
// Threads: the message thread only.
class PerformanceView : public UIComponent_Base,
                        public Selector_Base::Listener
{
public:
    static constexpr int num_macro_knobs = 8;

    // The row height, the knob rows' key lists and the V-Macro and V-Mod rows with their colour
    // indexes are not read yet; the panels are not owned.
    PerformanceView (kel_app::AudioApp_Interface* app, int row_height, XYPanel* xy_panel, PerformControls* controls,
                     PerformanceMixer* mixer, juce::StringArray const& macro_keys, juce::StringArray const& mod_keys,
                     bool has_vmacro_row, int vmacro_colour, bool has_vmod_row, int vmod_colour);
    ~PerformanceView() override;

    // Keeps the window and hub and shows the virtual macros' names and positions.
    void init (MainGUI_Base* window, kel_midi::MIDIProcessor* hub) override;

    // Copies the hub's eight virtual macro names onto the knob labels; an unnamed macro shows
    // its default name (no hub: nothing changes).
    void set_vmacro_names();
    // "V-Macro " and the macro's number.
    static juce::String default_name (int index) { return "V-Macro " + juce::String (index + 1); }

    // Selector_Base::Listener: the page adds no items of its own to the bar yet.
    void create_selector (Selector_Base& bar, juce::Array<MyTextButton*>& first, juce::Array<MyTextButton*>& second,
                          juce::Array<MyTextButton*>& third, bool) override;
    // Remembers the pressed button in last_pressed; the page has no items that act yet.
    void selector_pressed (juce::Button* button) override;

    // juce::Slider::Listener: a macro knob moves its virtual macro.
    void sliderValueChanged (juce::Slider* slider) override;
    // juce::Component: the knob row at the top.
    void resized() override;

    bool active = false;          // the page is the window's current view
    bool show_xy = true;          // the XY panel is shown while the page is active
    bool show_controls = true;    // the control bank is shown while the page is active
    juce::Button* last_pressed = nullptr;   // not owned

    XYPanel* xy_panel;                      // not owned
    PerformControls* perform_controls;      // not owned
    PerformanceMixer* mixer;                // not owned
    juce::OwnedArray<MyLabel> macro_labels;
    juce::OwnedArray<MySlider> macro_knobs;

private:
    JUCE_DECLARE_NON_COPYABLE (PerformanceView)
};

} // namespace kel_gui
