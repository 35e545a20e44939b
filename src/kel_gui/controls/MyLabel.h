#pragma once

#include "kel_gui/controls/Touch_Base.h"
#include "kel_gui/controls/UIControl.h"

#include <array>

namespace kel_gui
{

// A clickable, optionally editable label: reports clicks and releases to its listener (a
// selection grid, a section's title), can report itself to a mapping target, shows other texts
// and colours while modifier keys are held, brightens under the pointer and can start a drag.
//
// Threads: the message thread.
class MyLabel : public juce::Label, public UIControl, public Touch_Base
{
public:
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void label_clicked (MyLabel* label, juce::String const& text, int modifiers, bool) = 0;
        virtual void label_released (MyLabel* label, juce::String const& text, bool long_press_fired) = 0;
        // The picture a drag from the label shows; an empty one shows the label itself.
        virtual juce::ScaledImage drag_image (MyLabel*) { return {}; }
    };

    // The texts by the keys held; drag is the drag-and-drop description.
    enum Text_Index
    {
        text_base = 0,
        text_shift = 1,
        text_cmd = 2,
        text_shift_cmd = 3,
        text_alt = 4,
        text_alt_cmd = 5,
        text_shift_alt_cmd = 6,
        text_drag = 7
    };

    // No listener; the second argument is not kept.
    MyLabel (juce::String const& name, Listener*);
    MyLabel (juce::String const& name, juce::String const& text, bool hover_highlight, Listener* listener);

    // The text for those keys (the first rule whose text is set); apply_colours also sets the
    // background and the contrasting text colour.
    juce::String get_text (juce::ModifierKeys mods, bool apply_colours);
    void set_text_for (Text_Index which, juce::String const& text) { texts[(size_t) which] = text; }

    // White text on a background of luminance 0.5 or less, else black.
    static juce::Colour contrasting_text (juce::Colour background);
    // Each channel c becomes 255 - (255 - c) / 1.3.
    static juce::Colour hover_brightened (juce::Colour colour);

    void mouseEnter (juce::MouseEvent const&) override;
    void mouseExit (juce::MouseEvent const&) override;
    void mouseDown (juce::MouseEvent const&) override;
    void mouseDrag (juce::MouseEvent const&) override;
    void mouseUp (juce::MouseEvent const&) override;
    void mouseDoubleClick (juce::MouseEvent const&) override {}
    void modifierKeysChanged (juce::ModifierKeys const& mods) override;
    bool hitTest (int x, int y) override { return ! ignore_mouse && juce::Label::hitTest (x, y); }
    void textWasChanged() override;
    // Whether the press that is down (or was last) started a drag.
    bool drag_started() const { return m_drag_started; }
    void editorShown (juce::TextEditor* editor) override;
    void editorAboutToBeHidden (juce::TextEditor* editor) override;
    void timerCallback (int id) override { Touch_Base::timerCallback (id); }

    // Hides UIControl::listener on purpose: a label reports its clicks to its own kind of listener.
    JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wshadow-field")
    Listener* listener = nullptr;
    JUCE_END_IGNORE_WARNINGS_GCC_LIKE
    MappingMode selection_mode = kel_app::Mapping_Interface::MAPPING_NONE;
    int selection_index = -1;
    std::array<juce::String, 8> texts;
    std::array<juce::Colour, 6> alt_colours {};             // for texts 1 to 6
    std::array<juce::Colour, 2> base_colours { juce::Colours::black, juce::Colours::black };
    int selected = 0;                                       // which base colour
    bool right_click_clicks = false;
    bool report_base_text = false;
    bool box_outline = false;                               // the look and feel strokes an outline
    int vertical_text = 0;                                  // 1: the text is drawn turned
    bool ignore_mouse = false;
    bool hover_requested = false;

private:
    bool has_modifier_texts() const;
    bool hover_on() const { return hover_requested && texts[text_base].isNotEmpty(); }
    bool enabled_with_parents() const;
    void show_text (juce::String const& text);
    void set_background (juce::Colour colour);

    juce::Colour m_saved_colour;
    bool m_updating_text = false;
    bool m_drag_started = false;
    bool m_press_taken = false;   // the press of the gesture going on reached the label's mouseDown
    juce::Point<int> m_press_position;
};

} // namespace kel_gui
