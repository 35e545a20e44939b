#pragma once

#include "kel_app/Skin.h"
#include "platform/LayoutProbe.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace kel_app { class AudioApp_Interface; }

namespace kel_gui
{

// The application's look and feel: knobs in four vector styles or from an image skin, faders,
// buttons, toggles, combos, labels and windows in the application's own style. It reads the
// current skin (kel_app::AppState::m_current_skin) at each paint, so a skin change shows at the
// next repaint.
//
// Threads: the message thread.
class KnobforgeLookAndFeel : public juce::LookAndFeel_V3, public kel_platform::Text_Fit_Teller
{
public:
    // Builds the knob face; the integer is not read.
    explicit KnobforgeLookAndFeel (int = 0);
    ~KnobforgeLookAndFeel() override;

    // The face drawn under the pointer of knob styles 2 and 3; null when it did not parse (those
    // styles then draw as style 0). Each look owns its own.
    juce::Drawable const* get_knob_face() const { return knob_face.get(); }
    // Replaces the knob face; null makes styles 2 and 3 draw as style 0.
    void set_knob_face (std::unique_ptr<juce::Drawable> face) { knob_face = std::move (face); }

    // The film-strip frame (0 to 127) an image knob shows for the value: 64 for a bipolar knob at
    // exactly 0; a value outside the range shows the nearer end frame, an empty range frame 0.
    static int strip_frame (double value, double minimum, double maximum, bool bipolar);

    // The system's typeface for the font, quicker to load its glyphs than JUCE's own
    // (kel_platform::system_typeface_for).
    juce::Typeface::Ptr getTypefaceForFont (juce::Font const&) override;

    //==========================================================================
    // Sliders and knobs (KnobforgeLookAndFeel_Sliders.cpp)

    void drawRotarySlider (juce::Graphics&, int x, int y, int width, int height, float position,
                           float start_angle, float end_angle, juce::Slider&) override;
    void drawLinearSlider (juce::Graphics&, int x, int y, int width, int height, float position, float min_position,
                           float max_position, juce::Slider::SliderStyle, juce::Slider&) override;
    void drawLinearSliderBackground (juce::Graphics&, int x, int y, int width, int height, float position,
                                     float min_position, float max_position, juce::Slider::SliderStyle,
                                     juce::Slider&) override;
    void drawLinearSliderThumb (juce::Graphics&, int x, int y, int width, int height, float position,
                                float min_position, float max_position, juce::Slider::SliderStyle,
                                juce::Slider&) override;
    // min (7, width / 2, height / 2) + 2.
    int getSliderThumbRadius (juce::Slider&) override;
    // A MyLabel handed the slider's keyboard-avoidance components; the slider owns it.
    juce::Label* createSliderTextBox (juce::Slider&) override;
    // The value bubble sits above the slider.
    int getSliderPopupPlacement (juce::Slider&) override { return juce::BubbleComponent::above; }
    // Leaves room for a slider's caption and choice box; style 3 knobs hold their value inside
    // the arc.
    juce::Slider::SliderLayout getSliderLayout (juce::Slider&) override;

    // How far a combo's text may be squeezed across before it is cut short.
    static constexpr float combo_min_text_scale = 0.6f;

    // A menu window that closes has what lay under it drawn again (kel_platform).
    void preparePopupMenuWindow (juce::Component& window) override;

    //==========================================================================
    // Buttons, toggles, combos, labels and windows (KnobforgeLookAndFeel_Buttons.cpp)

    // Milliseconds from some fixed start; moves the busy progress bar's stripes.
    using Time_Source = std::function<juce::int64()>;

    // The sizes that differ between desktop, tablet and phone layouts.
    enum class Form_Factor
    {
        desktop,
        tablet,
        phone
    };

    // The form factor of this process (the application state's phone and tablet flags).
    static Form_Factor current_form_factor();
    // 24 on phones, else 32.
    static int alert_button_height (Form_Factor);
    // 20 on phones, else 25.
    static float alert_message_font_height (Form_Factor);
    // 15 on phones, else 20.
    static float alert_font_height (Form_Factor);
    // The combo text height for the combo's "font_size" property (-1: none) and the height left
    // under its caption: on touch layouts min (available, size) - 2 with a default size of 15
    // (phone) or 20 (tablet), on desktop min (0.85 available, size) - 2 with a default of 16;
    // clamped to 0.1..10000.
    static float combo_font_height (Form_Factor, int font_size, float available);

    // An empty source restores the real millisecond counter.
    void set_time_source (Time_Source source) { time_source = std::move (source); }

    // Arrow buttons ("left_arrow" / "right_arrow"), skin image sets with tints, and the vector
    // shape with square corners where the button is connected.
    void drawButtonBackground (juce::Graphics&, juce::Button&, juce::Colour const& background, bool highlighted,
                               bool down) override;
    // Plain, min (0.7 height, the button's own size or 20).
    juce::Font getTextButtonFont (juce::TextButton&, int button_height) override;
    // Centred within the indents; a MyTextButton's short text when the text does not fit.
    void drawButtonText (juce::Graphics&, juce::TextButton&, bool highlighted, bool down) override;
    void drawToggleButton (juce::Graphics&, juce::ToggleButton&, bool highlighted, bool down) override;
    void drawTickBox (juce::Graphics&, juce::Component&, float x, float y, float w, float h, bool ticked,
                      bool enabled, bool highlighted, bool down) override;
    // The tick a ticked box draws, inside the box it is given.
    static juce::Path tick_path (juce::Rectangle<float> box);

    // The framework's alert window without an icon, its buttons in alert_button_colour. The
    // caller owns it.
    juce::AlertWindow* createAlertWindow (juce::String const& title, juce::String const& message,
                                          juce::String const& button1, juce::String const& button2,
                                          juce::String const& button3, juce::MessageBoxIconType,
                                          int num_buttons, juce::Component* associated) override;
    int getAlertWindowButtonHeight() override { return alert_button_height (current_form_factor()); }
    juce::Font getAlertWindowMessageFont() override;
    juce::Font getAlertWindowFont() override;

    void drawProgressBar (juce::Graphics&, juce::ProgressBar&, int width, int height, double progress,
                          juce::String const& text) override;
    // The arrow points at the bubble's own origin.
    void drawBubble (juce::Graphics&, juce::BubbleComponent&, juce::Point<float> const& tip,
                     juce::Rectangle<float> const& body) override;

    void drawComboBox (juce::Graphics&, int width, int height, bool button_down, int button_x, int button_y,
                       int button_w, int button_h, juce::ComboBox&) override;
    juce::Font getComboBoxFont (juce::ComboBox&) override;
    void positionComboBoxText (juce::ComboBox&, juce::Label&) override;
    // JUCE's text box, except that an editable combo's text (the patch bar's name) opens its
    // editor only on a release whose press the box took through the input gate.
    juce::Label* createComboBoxTextBox (juce::ComboBox&) override;

    void drawLabel (juce::Graphics&, juce::Label&) override;
    // A text button's or a label's text drawn with characters lost (cut with an ellipsis, a line
    // left out, or no room at all), as drawButtonText and drawLabel would draw it now.
    bool cuts_text (juce::Component&) override;
    void drawTooltip (juce::Graphics&, juce::String const& text, int width, int height) override;

    // Colours an application option button from the application state's option colour: "on" in
    // that colour, off in it at 10/19 (0xff202020 for white), each text white or black by the
    // luminance under it. Nothing happens without an application.
    static void set_option_button_laf (kel_app::AudioApp_Interface* app, juce::TextButton& button, bool = false);
    // The same from the option colour itself.
    static void set_option_button_colours (juce::Colour option_colour, juce::TextButton& button);
    // The button's text, or its short text (MyTextButton) when the text is wider than the width.
    static juce::String fitting_button_text (juce::TextButton&, juce::Font const&, int available_width);
    // Where a text button's text is drawn, in up to max_button_text_lines lines (empty: no room).
    static juce::Rectangle<int> button_text_area (juce::TextButton&, juce::Font const&);
    static constexpr int max_button_text_lines = 2;
    // The font a text button's text is drawn in: its own (getTextButtonFont), made smaller in
    // steps down to min_fitted_button_font where the whole text would not show otherwise, as in a
    // short selector button whose two words would fit only on two lines.
    juce::Font fitted_button_font (juce::TextButton&);
    static constexpr float min_fitted_button_font = 10.0f;

    static constexpr juce::uint32 alert_button_colour = 0xff505050;
    static constexpr juce::uint32 white_option_off_colour = 0xff202020;
    static constexpr juce::uint32 vector_button_outer_colour = 0xff202020;
    static constexpr juce::uint32 pressed_image_overlay = 0x40303030;
    static constexpr juce::uint32 disabled_tick_box_colour = 0xff181818;
    static constexpr juce::uint32 disabled_tick_colour = 0xff808080;
    // Busy stripes move one pixel per this many milliseconds.
    static constexpr int busy_stripe_step_ms = 15;

private:
    //==========================================================================
    // Sliders and knobs: private

    std::unique_ptr<juce::Drawable> knob_face;

    // The face and arc styles, drawn with the knob face.
    void draw_face_or_arc_knob (juce::Graphics&, juce::Rectangle<int> area, float position, float start_angle,
                                float end_angle, juce::Slider&, kel_app::Skin::Knob_Style knob_style);

    //==========================================================================
    // Buttons, toggles, combos, labels and windows: private

    // Where a combo's box lies below or beside its caption.
    struct Combo_Box_Area
    {
        int left = 0;
        int top = 0;
        int height = 0;
        bool arrow = true;
    };

    Time_Source time_source;

    juce::int64 now_ms() const;
    bool draw_arrow_button (juce::Graphics&, juce::Button&);
    bool draw_image_button (juce::Graphics&, juce::Button&, bool highlighted, bool down);
    void draw_vector_button (juce::Graphics&, juce::Button&, juce::Colour base, bool highlighted, bool down);
    void draw_selected_outline (juce::Graphics&, juce::Button&, juce::Colour base, float w, float h, float corner);
    juce::Colour button_text_colour (juce::TextButton&);
    void draw_toggle_text (juce::Graphics&, juce::ToggleButton&, float font_size, int box_width, bool enabled_look);
    void draw_busy_stripes (juce::Graphics&, juce::ProgressBar&, int width, int height, juce::Colour foreground);
    static Combo_Box_Area combo_box_area (juce::ComboBox&);
    void draw_combo_outline (juce::Graphics&, juce::ComboBox&, juce::Rectangle<int> box);
    void draw_combo_arrow (juce::Graphics&, juce::ComboBox&, juce::Rectangle<int> block);
    void draw_label_text (juce::Graphics&, juce::Label&, float alpha);
    // How a label's text is drawn: in which font and box, in how many lines at most.
    struct Label_Text
    {
        juce::Font font;
        juce::Rectangle<int> area;
        juce::String text;
        int max_lines = 1;
    };
    Label_Text label_text (juce::Label&);
    void draw_vertical_label_text (juce::Graphics&, juce::Label&);
};

// The raised button shape: the outline filled in the colour (with gradient: from 0.2 brighter
// at the top to 0.25 darker at height), a white highlight inside the top edge and a black edge.
// The graphics colour is left at the black edge colour.
void drawButtonShape (juce::Graphics&, juce::Path const& outline, juce::Colour colour, float height, bool gradient);

} // namespace kel_gui
