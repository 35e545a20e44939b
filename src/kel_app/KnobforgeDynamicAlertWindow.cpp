/*
 * Builds a modal alert in steps: fields and buttons go to the framework's alert window first, then
 * are found again and recoloured. Adding a field may also record it as the one to focus, and
 * pre_launch acts on that record last. The position is worked out from the window's size at that
 * moment, so fields and buttons must be in place before pre_launch runs.
 */
#include "kel_app/KnobforgeDynamicAlertWindow.h"

#include "kel_app/AppState.h"
#include "platform/PlatformInfo.h"

namespace kel_app
{

namespace
{
    constexpr float min_font_height = 0.1f;
    constexpr float max_font_height = 10000.0f;

    // How far above the centre the window goes, and the smaller lift when the centred top is
    // too close to the top of the area.
    constexpr int lift = 60;
    constexpr int small_lift = 30;
}

KnobforgeDynamicAlertWindow::KnobforgeDynamicAlertWindow (juce::String const& title, juce::String const& message)
    : juce::AlertWindow (title, message, juce::MessageBoxIconType::NoIcon, nullptr)
{
}

KnobforgeDynamicAlertWindow::~KnobforgeDynamicAlertWindow() = default;

void KnobforgeDynamicAlertWindow::add_text_editor (juce::String const& name, juce::String const& initial_text,
                                                   int max_length, int font_height, bool focus)
{
    addTextEditor (name, initial_text, {}, false);

    // The framework's add call returns nothing, so the new field is fetched by its name.
    auto* editor = getTextEditor (name);

    if (editor == nullptr)
        return;

    style_editor (*editor, initial_text, max_length, font_height);

    if (focus)
        m_focus_editor = editor;
}

void KnobforgeDynamicAlertWindow::style_editor (juce::TextEditor& editor, juce::String const& initial_text,
                                                int max_length, int font_height)
{
    // The -1 test comes before the clamp, which would otherwise turn -1 into a height of 0.1, as
    // it does 0.
    if (font_height != -1)
        editor.applyFontToAllText (juce::Font (juce::jlimit (min_font_height, max_font_height, (float) font_height)));

    editor.setColour (juce::TextEditor::backgroundColourId, juce::Colour (field_background_argb));
    editor.setColour (juce::TextEditor::textColourId, juce::Colour (field_text_argb));
    editor.setColour (juce::TextEditor::highlightColourId, juce::Colour (field_highlight_argb));
    editor.setColour (juce::TextEditor::highlightedTextColourId, juce::Colour (field_highlighted_text_argb));
    editor.setColour (juce::CaretComponent::caretColourId, juce::Colour (field_caret_argb));

    if (max_length != -1)
        editor.setInputRestrictions (max_length);

    if (initial_text.isNotEmpty())
    {
        // Typing goes on after the name instead of replacing a selection.
        editor.setText (initial_text, false);
        editor.setCaretPosition (initial_text.length());
    }
}

void KnobforgeDynamicAlertWindow::add_button (juce::String const& button_text, int result, juce::KeyPress const& key_1,
                                              juce::KeyPress const& key_2)
{
    addButton (button_text, result, key_1, key_2);

    // The caption contrasts with the grey, as text on every coloured background does.
    auto const grey = juce::Colour (button_argb);
    // The weights add up to 1, so a grey keeps its own level: 0x50 is 80 / 255, about 0.31, which
    // gives a white caption.
    auto const luminance = 0.299f * grey.getFloatRed() + 0.587f * grey.getFloatGreen() + 0.114f * grey.getFloatBlue();
    auto const caption = luminance <= 0.5f ? juce::Colours::white : juce::Colours::black;

    // The button just added is found among the window's children by its name, which is its text.
    for (auto* child : getChildren())
        if (auto* button = dynamic_cast<juce::TextButton*> (child); button != nullptr && button->getName() == button_text)
        {
            button->setColour (juce::TextButton::buttonColourId, grey);
            button->setColour (juce::TextButton::textColourOffId, caption);
            button->setColour (juce::TextButton::textColourOnId, caption);
        }
}

juce::Point<int> KnobforgeDynamicAlertWindow::desktop_position (juce::Rectangle<int> user_area, int width, int height)
{
    auto const x = user_area.getX() + user_area.getWidth() / 2 - width / 2;
    auto const centred_top = user_area.getY() + user_area.getHeight() / 2 - height / 2;
    // A centred top of 61 is lifted by 60 to 1; one of 60 is lifted by 30 to 30.
    auto const y = centred_top < lift + 1 ? centred_top - small_lift : centred_top - lift;
    return { x, y };
}

void KnobforgeDynamicAlertWindow::pre_launch (bool unused)
{
    pre_launch (unused, kel_platform::LinuxPlatformInfo().user_area());
}

void KnobforgeDynamicAlertWindow::pre_launch (bool, juce::Rectangle<int> user_area)
{
    auto position = desktop_position (user_area, getWidth(), getHeight());

    // Only the top is replaced; the window stays centred from left to right.
    if (AppState::m_tablet)
        position.y = tablet_top;

    setBounds (position.x, position.y, getWidth(), getHeight());
    // Cancelling this way ends the modal state with 0, so a button needs another result to be told
    // apart from it.
    setEscapeKeyCancels (true);

    // Fields without an explicit order come after those with one, so this field is first in line
    // for the focus.
    if (m_focus_editor != nullptr)
        m_focus_editor->setExplicitFocusOrder (1);
}

} // namespace kel_app
