#pragma once

#include <array>
#include <optional>

#include "kel_gui/controls/Input_Gate.h"
#include "kel_gui/controls/MyLabel.h"
#include "kel_gui/controls/Touch_Base.h"
#include "kel_gui/controls/UIControl.h"
#include "kel_midi/params/Parameter.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace kel_gui
{

class Control_Wrapper;

// The slider or knob that shows and edits one parameter. It writes the value as the user reads
// it (choice names, 128ths, tenths, balance pairs, units and percent), reacts to presses in the
// mapping modes, can spring back to a home value in reset mode, and can carry a caption above
// it and an attached choice box that follows the value. Its creator (a labelled wrapper, a
// section, a panel) fills the display fields from the parameter.
//
// Threads: the message thread only. The device's values reach it through the registry's
// refresh (a value set without notification) or ci_set_value (asynchronous notification).
class MySlider : public juce::Slider,
                 public UIControl,
                 public XYSource_Interface,
                 public juce::ComboBox::Listener,
                 public Touch_Base,
                 public kel_midi::Parameter::Control_Interface
{
public:
    // How getTextFromValue writes a value (the parameter's display mode).
    enum Display_Mode : int
    {
        display_plain = 0,        // the framework's text; 128ths for fine or 14-bit fraction values
        display_fraction = 1,     // 128ths: 200 reads 1.56
        display_tenths = 2,       // tenths: 123 reads 12.3, rescaled over display_low..display_high
        display_balance = 3,      // "v : max - v"
        display_balance_rev = 4,  // "max - v : v"
        display_remainder = 5     // max - v
    };

    static constexpr int default_caption_font_size = 15;

    explicit MySlider (juce::String const& name = {});
    ~MySlider() override;

    // juce::Slider and juce::Component
    void mouseDown (juce::MouseEvent const& e) override;
    void mouseDrag (juce::MouseEvent const& e) override;
    void mouseUp (juce::MouseEvent const& e) override;
    void mouseDoubleClick (juce::MouseEvent const& e) override;
    // With the command key held, one notch of the wheel moves the value one step (as the fine
    // drag moves it slowly); without it the framework's move, a share of the range.
    void mouseWheelMove (juce::MouseEvent const& e, juce::MouseWheelDetails const& wheel) override;
    void lookAndFeelChanged() override;
    // The style and the text box in one step. JUCE's slider takes its look again (a new text
    // box, new colours) after each of setSliderStyle and setTextBoxStyle; here it does so once.
    void set_style (SliderStyle style, TextEntryBoxPosition box, bool read_only, int box_w, int box_h);
    // JUCE's slider makes a new text box for any colour change; only the text box's own
    // colours need one. The thumb and fill colours a parameter gives are drawn: a repaint.
    void colourChanged() override;
    void paint (juce::Graphics& g) override;
    void resized() override;
    void valueChanged() override;
    // A typed text that is not a number leaves the value as it was (see typed_number).
    double getValueFromText (juce::String const& text) override;
    juce::String getTextFromValue (double value) override;

    // The number a musician typed into a value box, read as the framework's slider reads it:
    // blanks and a leading '+' skipped, then the digits, points, commas and minus signs that
    // follow ("12 ms" is 12); none when they hold no digit ("abc", "-", ""), so that such a text
    // sets nothing.
    static std::optional<double> typed_number (juce::String const& text);

    // UIControl: set_param takes the parameter's colour for the thumb and the fill.
    void set_param (kel_midi::Parameter* p) override;
    void set_mapping_target (kel_app::Mapping_Interface* target, MappingMode mode, bool selected) override;
    void set_mapping_target_selected (bool selected) override;
    int get_min() const override { return (int) getMinimum(); }
    int get_max() const override { return (int) getMaximum(); }

    // The attached choice box changed: the slider takes its selected index.
    void comboBoxChanged (juce::ComboBox* box) override;

    // Parameter::Control_Interface
    void ci_show_step_auto (bool on) override { step_auto = on; }
    // The model sets the value; the asynchronous notice that follows is the model's own echo
    // (see take_model_echo).
    void ci_set_value (int value) override
    {
        model_echo = value;
        setValue (value, juce::sendNotificationAsync);
    }
    void ci_update_xy (Control_Interface* other, int value) override;
    bool ci_can_map() override { return can_map; }
    void ci_repaint() override { repaint(); }
    void ci_set_mapping_target (kel_app::Mapping_Interface* target, int mode, bool selected) override;
    void ci_set_double_click (bool enabled, double value) override;

    // Whether the slider's change notice is the echo of the model's last value (which the
    // model already holds) rather than a move. An echo that arrives after the parameter took a
    // newer value (from the device) must not write the old one back. The record lasts until the
    // slider shows another value: one model set is heard by several listeners. Message thread.
    bool take_model_echo()
    {
        if (model_echo.has_value() && (int) getValue() == *model_echo)
            return true;

        model_echo.reset();
        return false;
    }

    // XYSource_Interface: a pad drags the slider.
    void set_value (int value) override { setValue (value, juce::sendNotificationAsync); }

    // Touch_Base: timer 0 is the long press.
    void timerCallback (int id) override { Touch_Base::timerCallback (id); }

    std::optional<int> model_echo;   // message thread

    // Shows (or removes) the caption above the slider: layout_w is the width the caption and the
    // choice box are placed over (-1: the slider's own), font_h the caption font size (-1: keep);
    // a non-empty name becomes the caption's control name. The two integers are not read.
    void set_has_label (bool show, int layout_w, int font_h, int, int, juce::String const& name);

    // Attaches a choice box (a grid combo) that follows the value and sets it; the slider owns
    // it. Null removes the one attached.
    void set_choice_box (std::unique_ptr<juce::ComboBox> box);
    juce::ComboBox* get_choice_box() const { return choice_box.get(); }
    MyLabel* get_caption() const { return caption.get(); }

    // The caption's height in pixels: the integer, or the proportion of the caption font size.
    int caption_height_px() const;

    bool bipolar = false;                   // the look and feel draws the bipolar face
    bool step_auto = false;                 // driven by step automation (drawn by the look and feel)
    bool show_caption = false;
    bool reset_mode = false;                // a release springs back to reset_value
    int layout_width = -1;                  // -1: the slider's width
    juce::var caption_height { default_caption_font_size };   // int pixels, or double proportion
    int caption_colour_index = -1;          // registry colour of the caption text; -1: none
    int caption_font_size = default_caption_font_size;
    int reset_value = 0;                    // the home value of reset mode (Shift-press captures it)
    int release_value = 0;                  // the value at the last release in reset mode
    bool fine_display = false;              // 128ths in the plain display mode
    bool caption_space = true;              // the look and feel reserves room for a caption
    int display_mode = display_plain;
    int display_low = -1, display_high = -1;
    juce::StringArray choice_names;         // named values, when not empty
    juce::StringArray choice_box_names;     // what the creator loads into the choice box
    Control_Wrapper* owner_wrapper = nullptr;

    // The slider last picked in the XY mapping mode; only compared and overwritten.
    static MySlider* m_p_last_selected;

private:
    // The steps of a press, each true when it handled the press.
    bool handle_mapping_request (juce::ModifierKeys mods);
    bool handle_option_redirect (juce::ModifierKeys mods);
    bool handle_mapping_pick (juce::ModifierKeys mods);
    // A fired long press ends a drag or a release; a pending one is cancelled.
    bool long_press_ends_gesture();
    void toggle_selection();
    void report_pick (MappingMode mode, int selected);
    // A drag begun with the command key held moves the value fine_drag_slowdown times slower
    // than a plain drag, from where it started, whatever the slider's style.
    void fine_drag (juce::MouseEvent const& e);
    // The fine wheel: one step per notch in the wheel's direction; false when it does not apply.
    bool fine_wheel (juce::MouseEvent const& e, juce::MouseWheelDetails const& wheel);

    juce::String text_by_mode (int v, double value, juce::String const& default_text);
    // A 14-bit parameter with a second controller (other than the fine choice knob): it shows
    // 128ths or the plain integer, as its show_as_fraction says.
    bool is_fraction_parameter() const;
    // The plain mode shows (and reads typed text as) 128ths.
    bool shows_fraction() const;
    // The value the tenths are written from: rescaled over the display range when one is set.
    double tenths_source (double value) const;
    // Selects the choice box item at index (none when out of range), without notification.
    void select_choice (int index);
    juce::Colour registry_colour (int index) const;
    bool is_bar_style() const;
    std::array<juce::Colour, 4> text_box_colours() const;

    std::unique_ptr<MyLabel> caption;
    std::unique_ptr<juce::ComboBox> choice_box;
    std::array<juce::Colour, 4> made_text_box_colours;   // what the text box was last made with
    bool restyling = false;                 // within set_style: the look is taken at its end
    static constexpr double fine_drag_slowdown = 5.0;
    bool fine_dragging = false;             // this press began with the command key held
    double fine_drag_start = 0.0;           // the value at that press
    juce::Time last_fine_wheel;             // the framework may send one notch twice: one step
    Input_Gate::Click_Run click_run;        // a double-click resets only when this took both presses

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MySlider)
};

// The value texts shared with other controls.
namespace slider_text
{
    // 128ths: 200 reads 1.56, 129 reads 1.00, -64 reads -0.50.
    juce::String fraction (int v);
    // Tenths of x: 123 reads 12.3, -5 reads -0.5.
    juce::String tenths (double x);
    // A double in its shortest general form (six significant digits).
    juce::String shortest (double x);
}

} // namespace kel_gui
