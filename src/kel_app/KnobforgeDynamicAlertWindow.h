#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace kel_app
{

// The application's text-entry and confirmation box: a framework alert window with a
// white-on-black text field, grey buttons and a placement of its own (centred on the user area
// and lifted towards the top; at the top on tablets). Built on the spot by every dialog that asks
// for a name. Use: construct, add_text_editor (with focus), add_button for each button,
// pre_launch, then enterModalState with keyboard focus; the modal callback reads the field by
// its name.
//
// Threads: the message thread.
class KnobforgeDynamicAlertWindow : public juce::AlertWindow
{
public:
    // Colours of the text field and the buttons.
    static constexpr juce::uint32 field_background_argb = 0xff000000;
    static constexpr juce::uint32 field_text_argb = 0xffffffff;
    static constexpr juce::uint32 field_highlight_argb = 0xffffffff;
    static constexpr juce::uint32 field_highlighted_text_argb = 0xff000000;
    static constexpr juce::uint32 field_caret_argb = 0xffffffff;
    static constexpr juce::uint32 button_argb = 0xff505050;

    // Where the window sits on a tablet, whatever the display.
    static constexpr int tablet_top = 50;

    KnobforgeDynamicAlertWindow (juce::String const& title, juce::String const& message);
    ~KnobforgeDynamicAlertWindow() override;

    // Adds and styles a text field. max_length -1: no limit; font_height -1: the alert's own
    // font. With focus set, this field takes the keyboard focus when the window opens (a later
    // field with focus set replaces it).
    void add_text_editor (juce::String const& name, juce::String const& initial_text, int max_length,
                          int font_height, bool focus);

    // Adds a button that ends the modal state with the result, and colours every button of
    // that name.
    void add_button (juce::String const& button_text, int result, juce::KeyPress const& key_1 = {},
                     juce::KeyPress const& key_2 = {});

    // Places the window on the primary display's user area (a fixed area when there is no
    // display), lets Escape cancel it and prepares the focus. Call before entering the modal
    // state. The flag is not read.
    void pre_launch (bool);
    // The same on the given user area.
    void pre_launch (bool, juce::Rectangle<int> user_area);

    // The field that takes the focus; null when none asked for it.
    juce::TextEditor* focus_editor() const { return m_focus_editor; }

private:
    // The window's top-left on a desktop user area, for a window of the given size.
    static juce::Point<int> desktop_position (juce::Rectangle<int> user_area, int width, int height);
    void style_editor (juce::TextEditor& editor, juce::String const& initial_text, int max_length, int font_height);

    juce::TextEditor* m_focus_editor = nullptr;   // one of this window's editors, not owned

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KnobforgeDynamicAlertWindow)
};

} // namespace kel_app
