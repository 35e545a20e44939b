#pragma once

#include "kel_gui/controls/Touch_Base.h"
#include "kel_gui/controls/UIControl.h"
#include "kel_midi/params/Parameter.h"

#include <functional>

namespace kel_app { class AppState; }

namespace kel_gui
{

// Sets a button's toggle state as an XY pad does. The state and its click and state notices
// all arrive on the next turn of the message loop: a button cannot send its click notice
// asynchronously by itself. A button deleted meanwhile is skipped.
void set_toggle_async (juce::Button& button, bool on);

// The application's push and toggle button: a parameter-bound toggle, a radio-group choice,
// a page or selector-bar button, a section header button or an application option button.
// On top of the framework button it shows other texts while Shift or Cmd is held (desktop),
// redirects a press to an application option button, can itself be an option button (held
// state 1 from press to release), starts a drag of its description, takes part in the mapping
// modes and opens the mapping menu, steps through an option list, keeps its text in step with
// its toggle state, pulses with every other pulsing button on one shared timer, switches its
// text colours by command message, and reports a long press on touch layouts. Timer 0 is the
// long press, timer 1 the pulse.
//
// Threads: the message thread only, both timers and the class-wide pulse state included.
class MyTextButton : public juce::TextButton,
                     public UIControl,
                     public Touch_Base,
                     public XYSource_Interface,
                     public kel_midi::Parameter::Control_Interface
{
public:
    using Option_Callback = std::function<void (int index)>;
    // Asked with the toggle state before each option step; false leaves the option unchanged.
    using Option_Gate = std::function<bool (bool toggle_state)>;

    static constexpr int pulse_timer = 1;
    static constexpr int pulse_period_ms = 100;
    // Both text colours while a command message marks the button (purple at half alpha).
    static constexpr juce::uint32 marked_text_colour = 0x80800080;

    // Component name, button text and base text are the text. The listener is not kept: owners
    // set long_press_listener themselves.
    MyTextButton (juce::String const& text, Touch_Base::Listener* = nullptr);
    // The same; the second text is both the short text the look and feel shows when the text
    // does not fit, and the control name of the mapping side.
    MyTextButton (juce::String const& text, juce::String const& short_text, Touch_Base::Listener* = nullptr);
    ~MyTextButton() override;

    // Installs an option list that each click steps through (clicking no longer toggles).
    // recolour: the button takes on_colour and a contrasting text colour. The same list again
    // keeps the current option and callbacks.
    void set_options (juce::StringArray const& names, Option_Callback on_select, bool recolour, Option_Gate gate);
    // Shows option index, or toggle text index (-1: the one of the current toggle state).
    void update_label (int index);
    // A toggle whose text follows its state (texts: off, on); false or no texts clears the
    // click handler.
    void set_toggle (bool toggle, juce::StringArray const& texts);
    // Starts (on) or stops the pulse of this button. Stopping sets the button colour to colour,
    // or to on_colour at 5/7 when colour is transparent black. The last argument is not read.
    void pulse (bool on, juce::Colour colour, float level, float = 0.0f);

    bool is_pulsing() const { return pulsing; }
    bool is_pulse_master() const { return pulse_master; }
    // The class-wide pulse: the value (0 to 1), its direction and the pulsing buttons in the
    // order they started.
    static float pulse_value() { return m_pulse_val; }
    static bool pulse_rising() { return m_pulse_inc; }
    static juce::Array<MyTextButton*> const& pulsing_buttons() { return m_timer_callbacks; }

    // The text for the keys held, desktop only; empty when no text applies.
    juce::String modifier_text (juce::ModifierKeys mods) const;

    // juce::Component / juce::Button
    void mouseEnter (juce::MouseEvent const& e) override;
    void mouseExit (juce::MouseEvent const& e) override;
    void mouseDown (juce::MouseEvent const& e) override;
    void mouseDrag (juce::MouseEvent const& e) override;
    void mouseUp (juce::MouseEvent const& e) override;
    void paint (juce::Graphics& g) override;
    // Under a look that does not know the short text (the framework's), the short text is drawn
    // where the text does not fit, as that look places its text.
    void paintButton (juce::Graphics& g, bool highlighted, bool down) override;
    void modifierKeysChanged (juce::ModifierKeys const& mods) override;
    void handleCommandMessage (int id) override;
    void buttonStateChanged() override {}

    // Touch_Base: timer 0 the long press, timer 1 the pulse tick.
    void timerCallback (int id) override;

    // UIControl
    void set_mapping_target_selected (bool selected) override;

    // XYSource_Interface: the toggle state, notified on the next message-loop turn.
    void set_value (int v) override { set_toggle_async (*this, v != 0); }

    // Parameter::Control_Interface
    void ci_set_value (int v) override { setToggleState (v != 0, juce::dontSendNotification); }
    void ci_update_xy (Control_Interface* other, int v) override;
    bool ci_can_map() override { return can_map; }
    void ci_repaint() override { repaint(); }
    void ci_set_mapping_target (kel_app::Mapping_Interface* target, int mode, bool selected) override;

    juce::String text;                     // the base text: shown when no modifier text applies
    juce::String shift_text, cmd_text, shift_cmd_text;
    juce::String drag_description;         // not empty: dragging starts a drag and drop of it
    int image_index = 0;                   // the skin button set the look and feel draws
    bool selector = false;                 // a selector-bar button
    int font_size = -1;                    // -1: the look and feel's size
    int text_indent_x = -1, text_indent_y = -1;   // -1: computed
    // Set: an application option button, its value 1 from press to release.
    juce::String option_button_name;
    bool joins_radio_group = true;         // the selector bar gives it a radio group
    bool tint_when_on = false, tint_when_off = false;
    juce::Colour on_colour { 0x00000000 };  // the button's own colour (tint, recolour, pulse end)
    juce::StringArray toggle_texts;        // off, on
    juce::StringArray options;
    int option_index = 0;
    Option_Callback on_option;

private:
    void set_caption (juce::String const& caption);
    // A modifier text over the owner's text, and the owner's text back when the keys go.
    void show_modifier_caption (juce::String const& chosen);
    void show_base_caption();
    juce::String shown_modifier_caption;   // the modifier text on the button now (empty: none)
    kel_app::AppState* app_state();
    bool take_mapping_request (juce::MouseEvent const& e);
    bool take_mapping_pick (juce::MouseEvent const& e, juce::ModifierKeys mods);
    void press_option_button (juce::MouseEvent const& e);
    void pass_to_parent (juce::MouseEvent const& e);
    void step_option (Option_Gate const& gate);

    void start_pulse (juce::Colour colour, float level);
    void leave_pulse();
    void pulse_tick();
    static void advance_pulse();
    void show_pulse();

    juce::Colour pulse_colour { juce::Colours::white };
    float pulse_scale = 1.0f;              // the top of the pulse range
    float pulse_alpha = 0.8f;              // opacity at the brightest
    bool pulsing = false;
    bool pulse_master = false;
    bool mapping_click_consumed = false;   // a mapping pick took the press; its release is swallowed
    juce::Point<float> press_position;
    bool press_taken = false;   // the press of the gesture going on was one the mouse could make

    // The shared pulse (message thread).
    static float m_pulse_val;
    static bool m_pulse_inc;
    static bool m_master_timer;
    static juce::Array<MyTextButton*> m_timer_callbacks;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MyTextButton)
};

} // namespace kel_gui
