#pragma once

#include "kel_gui/controls/UIControl.h"
#include "kel_midi/params/Parameter.h"

namespace kel_gui
{

// The check-box toggle that can be bound to a parameter (the keyboard panel's "Chords", "Arp",
// "Link" ...). In a mapping mode a left press goes to the mapping target instead of toggling,
// and the release that follows is swallowed; while a mapping target is set an overlay shows the
// button's mapping state.
//
// Threads: the message thread.
class MyToggleButton : public juce::ToggleButton,
                       public UIControl,
                       public XYSource_Interface,
                       public kel_midi::Parameter::Control_Interface
{
public:
    // A toggle button with that name and text; clicking flips its state.
    explicit MyToggleButton (juce::String const& name);

    int get_min() const override { return 0; }
    int get_max() const override { return 1; }

    void mouseDown (juce::MouseEvent const& e) override;
    void mouseUp (juce::MouseEvent const& e) override;
    void paint (juce::Graphics& g) override;

    // XYSource_Interface: the toggle state, notified on the next message-loop turn.
    void set_value (int v) override;

    // Parameter::Control_Interface
    void ci_set_value (int v) override { setToggleState (v != 0, juce::dontSendNotification); }
    bool ci_can_map() override { return can_map; }
    void ci_repaint() override { repaint(); }
    void ci_set_mapping_target (kel_app::Mapping_Interface* target, int mode, bool selected) override;

    bool is_mapping_press() const { return mapping_press; }

private:
    // A left press in a mapping mode; true when the mapping mode took it.
    bool take_mapping_press (juce::ModifierKeys mods);
    // Whether the exclusion and selection modes may pick the button: it needs a parameter that
    // allows it.
    bool selectable() const { return parameter != nullptr && parameter->allow_selection; }

    bool mapping_press = false;   // the last press went to the mapping target

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MyToggleButton)
};

} // namespace kel_gui
