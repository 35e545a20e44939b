// The look and feel's buttons, toggles, tick boxes, combo boxes, labels, progress bar, value
// bubble, tooltip and alert windows.

#include "kel_gui/laf/KnobforgeLookAndFeel.h"
#include "kel_gui/laf/FittedText.h"
#include "kel_gui/panels/Colours.h"
#include "kel_app/AppState.h"
#include "kel_app/AudioApp_Interface.h"
#include "kel_gui/buttons/MyTextButton.h"
#include "kel_gui/combos/MyCombo.h"
#include "kel_gui/controls/Input_Gate.h"
#include "kel_gui/controls/MyLabel.h"
#include "kel_gui/laf/Arrows.h"

#include <cmath>
#include <optional>
#include <utility>

namespace kel_gui
{

namespace
{
    constexpr float default_button_font = 20.0f;
    constexpr float max_toggle_font = 15.0f;
    // 76 of 255, so a tint covers about 30 percent of the image under it.
    constexpr juce::uint8 tint_alpha = 0x4c;
    constexpr float option_off_scale = 10.0f / 19.0f;
    constexpr int max_combo_arrow = 16;
    constexpr int arrow_button_x = 10;
    constexpr float tooltip_font = 13.0f;
    constexpr float tooltip_max_width = 400.0f;

    // Keeps a computed height positive: a very low button or combo can bring the sum to zero or
    // below, and this turns it into 0.1.
    float clamped_font (float height)
    {
        return juce::jlimit (0.1f, 10000.0f, height);
    }

    // Gives -1 when the component has no such property; callers compare with exactly -1 before
    // they fall back to their own default size.
    int font_size_property (juce::Component const& c)
    {
        return (int) c.getProperties().getWithDefault ("font_size", -1);
    }

    // Accepts null, since a label may have no parent: the cast of a null pointer gives null and
    // the answer is then false.
    bool keeps_enabled_look (juce::Component const* c)
    {
        auto const* control = dynamic_cast<UIControl const*> (c);
        return control != nullptr && control->keep_enabled_look;
    }

    // The skin button set a text button draws, when its index names one whose "off" image loaded.
    kel_app::Skin::Button const* image_set (juce::Button const& button)
    {
        auto const* text_button = dynamic_cast<MyTextButton const*> (&button);

        if (text_button == nullptr)
            return nullptr;

        // The result points into the current skin's own list, so it is good for the paint at hand
        // only and must not be kept across a skin change.
        auto const& sets = kel_app::AppState::m_current_skin.m_buttons;
        auto const index = text_button->image_index;

        // Both ends of the index are tested before the element is read; keep that order. An index
        // outside the list, or a set with no valid "off" image, gives null, and the button is then
        // drawn as a vector shape.
        if (index < 0 || index >= (int) sets.size() || ! sets[(size_t) index].off.isValid())
            return nullptr;

        return &sets[(size_t) index];
    }

    // Rounded except at the edges where the button is connected to a neighbour.
    juce::Path button_outline (juce::Button const& b, float inset, float w, float h, float corner)
    {
        auto const left = b.isConnectedOnLeft(), right = b.isConnectedOnRight();
        auto const top = b.isConnectedOnTop(), bottom = b.isConnectedOnBottom();
        juce::Path p;
        // A corner stays round only when neither of the two edges meeting there is connected. A
        // button connected on its left has both left corners square and both right ones round.
        p.addRoundedRectangle (inset, inset, w, h, corner, corner, ! (left || top), ! (right || top),
                               ! (left || bottom), ! (right || bottom));
        return p;
    }

    // Fills the whole area whatever the image's proportions. As a mask, the image's alpha channel
    // is filled with the current colour, so a tint covers the picture's opaque parts and leaves
    // its transparent ones alone.
    void stretch_image (juce::Graphics& g, juce::Image const& image, juce::Rectangle<int> area, bool as_mask)
    {
        g.drawImage (image, area.getX(), area.getY(), area.getWidth(), area.getHeight(), 0, 0, image.getWidth(),
                     image.getHeight(), as_mask);
    }
}

//==============================================================================
// Button shape

void drawButtonShape (juce::Graphics& g, juce::Path const& outline, juce::Colour colour, float height, bool gradient)
{
    auto const brightness = colour.getBrightness();
    auto const alpha = colour.getFloatAlpha();

    if (gradient)
        g.setGradientFill (juce::ColourGradient::vertical (colour.brighter (0.2f), 0.0f, colour.darker (0.25f), height));
    else
        g.setColour (colour);

    g.fillPath (outline);

    // The highlight squeezes the outline into the height; a flat shape has no room for it.
    if (height > 0.0f)
    {
        // The square of the brightness makes the highlight fade quickly on dark colours: an opaque
        // colour of brightness 1 gets alpha 0.4, one of 0.5 only 0.1, and black none.
        g.setColour (juce::Colours::white.withAlpha (0.4f * alpha * brightness * brightness));
        // Each point is moved down by 1 and then scaled towards y = 0. With height 32 the factor
        // is 30.4 / 32 = 0.95, so a top edge at 0.5 lands on 1.425 and a bottom edge at 32.5 on
        // 31.825: the light line shows just inside the top, and the bottom one lies mostly under
        // the black edge stroked next.
        g.strokePath (outline, juce::PathStrokeType (1.0f),
                      juce::AffineTransform::translation (0.0f, 1.0f).scaled (1.0f, (height - 1.6f) / height));
    }

    g.setColour (juce::Colours::black.withAlpha (0.4f * alpha));
    g.strokePath (outline, juce::PathStrokeType (1.0f));
}

//==============================================================================
// Form factors

KnobforgeLookAndFeel::Form_Factor KnobforgeLookAndFeel::current_form_factor()
{
    // The phone flag is tested first, so a process with both flags set counts as a phone.
    if (kel_app::AppState::m_phone)
        return Form_Factor::phone;

    return kel_app::AppState::m_tablet ? Form_Factor::tablet : Form_Factor::desktop;
}

int KnobforgeLookAndFeel::alert_button_height (Form_Factor form)
{
    return form == Form_Factor::phone ? 24 : 32;
}

float KnobforgeLookAndFeel::alert_message_font_height (Form_Factor form)
{
    return form == Form_Factor::phone ? 20.0f : 25.0f;
}

float KnobforgeLookAndFeel::alert_font_height (Form_Factor form)
{
    return form == Form_Factor::phone ? 15.0f : 20.0f;
}

float KnobforgeLookAndFeel::combo_font_height (Form_Factor form, int font_size, float available)
{
    if (form == Form_Factor::desktop)
    {
        // With no property, 20 pixels available give min (17, 16) - 2 = 14, and 10 give min (8.5,
        // 16) - 2 = 6.5. The property replaces only the default; the available height still limits
        // it.
        auto const size = font_size == -1 ? 16.0f : (float) font_size;
        return clamped_font (juce::jmin (0.85f * available, size) - 2.0f);
    }

    auto const touch_size = form == Form_Factor::phone ? 15.0f : 20.0f;
    auto const size = font_size == -1 ? touch_size : (float) font_size;
    // Touch layouts use the full available height: on a phone 20 pixels give min (20, 15) - 2 =
    // 13. With 1 pixel left the sum is -1, which the clamp raises to 0.1.
    return clamped_font (juce::jmin (available, size) - 2.0f);
}

juce::int64 KnobforgeLookAndFeel::now_ms() const
{
    // An empty function tests false, which is how an unset source falls back to the real counter.
    return time_source ? time_source() : (juce::int64) juce::Time::getMillisecondCounter();
}

//==============================================================================
// Button background

void KnobforgeLookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button,
                                                 juce::Colour const& background, bool highlighted, bool down)
{
    // An arrow button gets its glyph and no background at all, so this comes before the image and
    // vector drawing.
    if (draw_arrow_button (g, button))
        return;

    // The base colour serves the vector shape only; a skin image ignores it. Its alpha, 0.9 or 0.5
    // times the background's, also weakens the highlight, edge and selected outline worked out
    // from it, so a disabled button fades as a whole.
    auto const base = background.withMultipliedSaturation (button.hasKeyboardFocus (true) ? 1.3f : 0.9f)
                          .withMultipliedAlpha (button.isEnabled() ? 0.9f : 0.5f);

    if (! draw_image_button (g, button, highlighted, down))
        draw_vector_button (g, button, base, highlighted, down);
}

// Returns whether it drew, which tells drawButtonBackground to stop. When both properties are set,
// the left arrow wins.
bool KnobforgeLookAndFeel::draw_arrow_button (juce::Graphics& g, juce::Button& button)
{
    auto const& properties = button.getProperties();
    arrows::Direction direction;

    if ((bool) properties.getWithDefault ("left_arrow", false))
        direction = arrows::Direction::left;
    else if ((bool) properties.getWithDefault ("right_arrow", false))
        direction = arrows::Direction::right;
    else
        return false;

    auto const side = arrows::glyph_size;
    // The glyph keeps a fixed distance from the left edge and is centred only vertically, whatever
    // the button's width.
    juce::Rectangle<int> const area (arrow_button_x, (button.getHeight() - side) / 2, side, side);
    arrows::draw_arrow (g, direction, area.toFloat(), button.isEnabled() ? 1.0f : 0.5f);
    return true;
}

// Returns false, with nothing drawn, when the button has no usable image set; the caller then
// draws the vector shape.
bool KnobforgeLookAndFeel::draw_image_button (juce::Graphics& g, juce::Button& button, bool highlighted, bool down)
{
    auto const* set = image_set (button);

    if (set == nullptr)
        return false;

    // The reference cast would throw for another button class, but image_set gives a set for a
    // MyTextButton only, so it must stay after the null test.
    auto const& text_button = dynamic_cast<MyTextButton const&> (button);
    auto const on = button.getToggleState() || down;
    // A pressed button counts as on. A button tinted when on keeps its "off" image, since the tint
    // marks the state, and a set whose "on" image is not valid also falls back to "off".
    auto const use_on_image = on && ! text_button.tint_when_on && set->on.isValid();
    std::optional<juce::Colour> overlay;

    if ((text_button.tint_when_on && on) || (text_button.tint_when_off && ! on))
        overlay = text_button.on_colour.withAlpha (tint_alpha);

    // Replaces a tint chosen above rather than adding to it: while the pointer is over the button
    // or it is pressed, the tint is not seen.
    if (down || highlighted)
        overlay = juce::Colour (pressed_image_overlay);

    auto const area = button.getLocalBounds();
    // An image is drawn with the opacity the graphics hold at the time, so it is set to full
    // first.
    g.setOpacity (1.0f);
    stretch_image (g, use_on_image ? set->on : set->off, area, false);

    if (overlay.has_value())
    {
        g.setColour (*overlay);
        stretch_image (g, use_on_image ? set->on : set->off, area, true);
    }

    return true;
}

void KnobforgeLookAndFeel::draw_vector_button (juce::Graphics& g, juce::Button& button, juce::Colour base,
                                               bool highlighted, bool down)
{
    // Done before the shape is drawn so that gradient, highlight and edges all follow the changed
    // colour. A press counts over a hover: 0.2 rather than 0.1.
    if (down || highlighted)
        base = base.contrasting (down ? 0.2f : 0.1f);

    // One pixel less than the button, because the outline starts at 0.5: a one-pixel stroke
    // centred there covers whole pixels. A 100 by 30 button gives w = 99 and h = 29, so the outer
    // shape runs from 0.5 to 99.5 across.
    auto const w = (float) button.getWidth() - 1.0f;
    auto const h = (float) button.getHeight() - 1.0f;

    if (w <= 0.0f || h <= 0.0f)
        return;

    auto const corner = (float) juce::jmax (0, kel_app::AppState::m_current_skin.m_corner_size);
    drawButtonShape (g, button_outline (button, 0.5f, w, h, corner), juce::Colour (vector_button_outer_colour), h, false);

    // The coloured body lies one pixel inside the dark flat shape, which stays visible as a rim.
    // For w = 99 and h = 29 it is 97 by 27, starting at 1.5. A button too small for a body shows
    // the dark shape alone.
    if (w > 2.0f && h > 2.0f)
        drawButtonShape (g, button_outline (button, 1.5f, w - 2.0f, h - 2.0f, corner), base, h - 2.0f, true);

    draw_selected_outline (g, button, base, w, h, corner);
}

// Marks the chosen button of a radio group with a thicker dark line. It applies to a MyTextButton
// flagged as a selector, toggled on, with a group id other than 0 (JUCE's value for no group).
void KnobforgeLookAndFeel::draw_selected_outline (juce::Graphics& g, juce::Button& button, juce::Colour base,
                                                  float w, float h, float corner)
{
    auto const* text_button = dynamic_cast<MyTextButton const*> (&button);

    // The size test keeps the rectangle below from getting a zero or negative width or height.
    if (text_button == nullptr || ! text_button->selector || button.getRadioGroupId() == 0 || ! button.getToggleState()
        || w <= 4.0f || h <= 4.0f)
        return;

    juce::Path outline;
    outline.addRoundedRectangle (3.5f, 3.5f, w - 4.0f, h - 4.0f, corner);
    g.setColour (juce::Colours::black.withAlpha (0.4f * base.getFloatAlpha()));
    g.strokePath (outline, juce::PathStrokeType (2.0f));
}

//==============================================================================
// Button text

juce::Font KnobforgeLookAndFeel::getTextButtonFont (juce::TextButton& button, int button_height)
{
    auto size = default_button_font;

    // -1 stands for no size of its own; another negative size counts by its absolute value, so -14
    // gives 14.
    if (auto const* text_button = dynamic_cast<MyTextButton const*> (&button); text_button != nullptr)
        size = text_button->font_size == -1 ? default_button_font : (float) std::abs (text_button->font_size);

    // The height limits the size: a 24 pixel button gives 16.8 although the default is 20, while a
    // 40 pixel one would allow 28 and stays at 20.
    return juce::Font (clamped_font (juce::jmin (0.7f * (float) button_height, size)));
}

// Tries the button's own font first and takes off half a unit at a time until the text shows
// whole. The area and the choice between full and short text are worked out again for each size,
// as both depend on the font. A short text that fits at a large size therefore wins over the full
// text at a smaller one.
juce::Font KnobforgeLookAndFeel::fitted_button_font (juce::TextButton& button)
{
    constexpr float step = 0.5f;

    for (auto font = getTextButtonFont (button, button.getHeight());; font = font.withHeight (font.getHeight() - step))
    {
        auto const area = button_text_area (button, font);

        // The second test ends the loop and is made before the next step, so the size does not
        // pass below the minimum: 16.8 can go down to 10.3, where 9.8 would be too small. A button
        // whose own font is already under 10 keeps it.
        if (area.isEmpty() || font.getHeight() - step < min_fitted_button_font
            || Fitted_Text::fits (font, fitting_button_text (button, font, area.getWidth()), area, max_button_text_lines))
            return font;
    }
}

// Takes font, area and text from the same three helpers as cuts_text, which answers for what is
// drawn here; a change to one must be made to the other.
void KnobforgeLookAndFeel::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool, bool)
{
    auto const font = fitted_button_font (button);
    auto const area = button_text_area (button, font);

    if (area.isEmpty())
        return;

    g.setFont (font);
    g.setColour (button_text_colour (button).withMultipliedAlpha (button.isEnabled() ? 1.0f : 0.5f));
    Fitted_Text::draw (g, fitting_button_text (button, font, area.getWidth()), area, juce::Justification::centred,
                       max_button_text_lines);
}

juce::Rectangle<int> KnobforgeLookAndFeel::button_text_area (juce::TextButton& button, juce::Font const& font)
{
    auto const* text_button = dynamic_cast<MyTextButton const*> (&button);
    auto const width = button.getWidth(), height = button.getHeight();

    // For an unconnected 100 by 30 button with a font of 20: v = min (4, 9) = 4 and u = min (30 /
    // 2 / 2 + 2, 12) = 9, in whole-number division, so the text gets 82 by 22 pixels. Connected on
    // its left, the same button has u = min (5, 12) = 5, which leaves more room for the text.
    auto v = juce::jmin (4, juce::roundToInt (0.3f * (float) height));
    auto u = juce::jmin (juce::jmin (width, height) / 2 / (button.isConnectedOnLeft() ? 4 : 2) + 2,
                         juce::roundToInt (0.6f * font.getHeight()));

    // An indent of 0 or more replaces the computed one, each direction on its own; a negative one
    // leaves it.
    if (text_button != nullptr && text_button->text_indent_y >= 0)
        v = text_button->text_indent_y;

    if (text_button != nullptr && text_button->text_indent_x >= 0)
        u = text_button->text_indent_x;

    // Only the width is tested here. Indents that use up the height give a rectangle of zero or
    // negative height, which callers must catch with isEmpty().
    if (2 * u >= width)
        return {};

    return { u, v, width - 2 * u, height - 2 * v };
}

juce::Colour KnobforgeLookAndFeel::button_text_colour (juce::TextButton& button)
{
    auto const on = button.getToggleState();

    // The skin's text colour applies to the toggled-on state only; an image button that is off
    // uses its own off colour.
    if (auto const* set = image_set (button); set != nullptr && on)
        return set->on_text_colour;

    return find_colour (button, on ? juce::TextButton::textColourOnId : juce::TextButton::textColourOffId);
}

juce::String KnobforgeLookAndFeel::fitting_button_text (juce::TextButton& button, juce::Font const& font,
                                                        int available_width)
{
    auto const text = button.getButtonText();
    auto const* text_button = dynamic_cast<MyTextButton const*> (&button);

    // The width is that of the unsqueezed text, rounded up: 80.2 pixels count as 81 and do not fit
    // in 80. The short text is thus taken even where narrowing could have made the full text fit.
    if (text_button != nullptr && text_button->short_text.isNotEmpty()
        && (int) std::ceil (font.getStringWidthFloat (text)) > available_width)
        return text_button->short_text;

    return text;
}

//==============================================================================
// Toggles and tick boxes

void KnobforgeLookAndFeel::drawToggleButton (juce::Graphics& g, juce::ToggleButton& button, bool highlighted,
                                             bool down)
{
    // Sizes the box from the font when there is text, and from the component otherwise, then
    // leaves box and text to drawTickBox and draw_toggle_text.
    auto const width = (float) button.getWidth(), height = (float) button.getHeight();

    if (button.hasKeyboardFocus (true))
    {
        g.setColour (find_colour (button, juce::TextEditor::focusedOutlineColourId));
        g.drawRect (button.getLocalBounds());
    }

    auto const property = font_size_property (button);
    // Without a property the font follows the height up to 15: a 16 pixel toggle gets 12, a 24
    // pixel one 15 rather than 18. A property is taken as it is, without regard to the height.
    auto const font_size = property == -1 ? juce::jmin (0.75f * height, max_toggle_font) : (float) property;
    auto const has_text = button.getButtonText().isNotEmpty();
    auto box_w = width - 4.0f, box_h = height - 4.0f;

    // With a font of 15 the box is 16.5 each way. Without text the box is square unless the
    // "square" property is false, in which case it takes the component's size less 4 each way.
    if (has_text)
        box_w = box_h = 1.1f * font_size;
    else if ((bool) button.getProperties().getWithDefault ("square", true))
        box_w = box_h = juce::jmin (width - 4.0f, height);

    // One flag for both box and text, so a control told to keep its enabled look does not fade in
    // one part only.
    auto const enabled_look = button.isEnabled() || keeps_enabled_look (&button);
    drawTickBox (g, button, 4.0f, (height - box_h) / 2.0f, box_w, box_h, button.getToggleState(), enabled_look,
                 highlighted, down);

    if (has_text)
        draw_toggle_text (g, button, font_size, (int) box_w, enabled_look);
}

void KnobforgeLookAndFeel::draw_toggle_text (juce::Graphics& g, juce::ToggleButton& button, float font_size,
                                             int box_width, bool enabled_look)
{
    g.setColour (find_colour (button, juce::ToggleButton::textColourId).withMultipliedAlpha (enabled_look ? 1.0f : 0.5f));
    g.setFont (juce::Font (clamped_font (font_size)));
    // In a toggle 100 wide with a box of 16, the text starts at 21 and gets 77 pixels, ending 2
    // short of the right edge. The start leaves a gap after the box, which is drawn from x = 4 at
    // 0.9 of its width. Ten lines is only an upper limit; Fitted_Text lowers it to what the height
    // holds.
    Fitted_Text::draw (g, button.getButtonText(), { box_width + 5, 0, button.getWidth() - box_width - 7, button.getHeight() },
                       juce::Justification::centredLeft, 10);
}

void KnobforgeLookAndFeel::drawTickBox (juce::Graphics& g, juce::Component& component, float x, float y, float w,
                                        float h, bool ticked, bool enabled, bool, bool)
{
    // A square of 0.9 w, kept within the height it is given so that a wide box does not spill
    // over the component's top and bottom.
    auto const side = 0.9f * w;
    auto const box_h = juce::jmin (side, h);
    // Centred in the height given: w = h = 16.5 makes a 14.85 square, 0.825 below y. A box 96 wide
    // and 20 high becomes 86.4 by 20, since the height is capped on its own.
    juce::Rectangle<float> const box (x, y + (h - box_h) / 2.0f, side, box_h);

    auto fill = juce::Colour (disabled_tick_box_colour);

    if (enabled)
    {
        // The enabled argument may be true for a disabled component that keeps its enabled look,
        // so the component itself is asked here: a control that cannot be clicked does not light
        // up under the pointer.
        auto const hot = component.isEnabled() && component.isMouseOverOrDragging (true);
        fill = find_colour (component, juce::TextButton::buttonOnColourId).withAlpha (hot ? 1.0f : 0.4f);
    }

    g.setColour (fill);
    g.fillRect (box);

    if (! ticked)
        return;

    g.setColour (enabled ? find_colour (component, juce::ToggleButton::tickColourId) : juce::Colour (disabled_tick_colour));
    // The line grows with the smaller side, but not below 1.5: a side of 14.85 gives about 2.4,
    // while a side of 8 would give 1.28 and gets 1.5.
    g.strokePath (tick_path (box), juce::PathStrokeType (juce::jmax (1.5f, 0.16f * juce::jmin (box.getWidth(), box.getHeight())),
                                                         juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}

// A tick mark inside the box: down from the left to a point low of the centre, then up to the
// top right. The box shows through around it, so on and off never look alike.
juce::Path KnobforgeLookAndFeel::tick_path (juce::Rectangle<float> box)
{
    // The margin leaves room for the stroke's width and round ends. In a 20 by 20 box at the
    // origin the inner square runs from 3.6 to 16.4, and the tick goes from (3.6, 10.64) through
    // (8.46, 15.38) to (16.4, 4.62).
    auto const inner = box.reduced (0.18f * box.getWidth(), 0.18f * box.getHeight());
    juce::Path tick;
    tick.startNewSubPath (inner.getRelativePoint (0.0f, 0.55f));
    tick.lineTo (inner.getRelativePoint (0.38f, 0.92f));
    tick.lineTo (inner.getRelativePoint (1.0f, 0.08f));
    return tick;
}

//==============================================================================
// Alert windows

juce::AlertWindow* KnobforgeLookAndFeel::createAlertWindow (juce::String const& title, juce::String const& message,
                                                            juce::String const& button1, juce::String const& button2,
                                                            juce::String const& button3, juce::MessageBoxIconType,
                                                            int num_buttons, juce::Component* associated)
{
    // The icon type the caller asked for is dropped here, so the framework lays the window out
    // without an icon.
    auto* window = juce::LookAndFeel_V2::createAlertWindow (title, message, button1, button2, button3,
                                                            juce::MessageBoxIconType::NoIcon, num_buttons, associated);

    // The framework has already made the buttons as children of the window, so they are recoloured
    // afterwards. Only direct children that are text buttons are touched.
    for (auto* child : window->getChildren())
        if (auto* button = dynamic_cast<juce::TextButton*> (child))
            set_colour (*button, juce::TextButton::buttonColourId, juce::Colour (alert_button_colour));

    return window;
}

juce::Font KnobforgeLookAndFeel::getAlertWindowMessageFont()
{
    return juce::Font (alert_message_font_height (current_form_factor()));
}

juce::Font KnobforgeLookAndFeel::getAlertWindowFont()
{
    return juce::Font (alert_font_height (current_form_factor()));
}

//==============================================================================
// Progress bar, bubble and tooltip

void KnobforgeLookAndFeel::drawProgressBar (juce::Graphics& g, juce::ProgressBar& bar, int width, int height,
                                            double progress, juce::String const& text)
{
    auto const foreground = find_colour (bar, juce::ProgressBar::foregroundColourId);
    g.fillAll (find_colour (bar, juce::ProgressBar::backgroundColourId));
    g.setColour (foreground);

    // From 0 up to but not including 1 the bar fills in proportion: 0.25 in a bar 102 wide fills
    // 25 of its 100 inner pixels. A negative progress, 1 or more, or a value that is not a number
    // shows the busy stripes instead.
    if (progress >= 0.0 && progress < 1.0)
        g.fillRect (1, 1, (int) juce::jlimit (0.0, width - 2.0, progress * (width - 2.0)), height - 2);
    else
        draw_busy_stripes (g, bar, width, height, foreground);

    if (text.isNotEmpty())
    {
        g.setColour (juce::Colours::white);
        g.setFont ((float) height * 0.6f);
        g.drawText (text, 0, 0, width, height, juce::Justification::centred, false);
    }
}

void KnobforgeLookAndFeel::draw_busy_stripes (juce::Graphics& g, juce::ProgressBar&, int width, int height,
                                              juce::Colour foreground)
{
    // A bar with no inside has no stripes (and a zero stripe width would divide by zero).
    if (width <= 2 || height <= 2)
        return;

    auto const stripe = 2 * height;
    // The second remainder keeps the position in 0 to stripe - 1 even if a time source gives
    // negative times. With a height of 20 the stripe period is 40 pixels: 630 ms make 42 steps and
    // so position 2, and the pattern repeats every 600 ms.
    auto const position = (int) (((now_ms() / busy_stripe_step_ms) % stripe + stripe) % stripe);
    juce::Path stripes;

    // Starts at or left of the edge by the position, so the stripes move to the left as time
    // passes. Each one leans left by half a period towards the bottom, so the loop runs a period
    // past the right edge to cover the lower right corner as well.
    for (auto x = (float) -position; x < (float) (width + stripe); x += (float) stripe)
        stripes.addQuadrilateral (x, 0.0f, x + (float) stripe * 0.5f, 0.0f, x, (float) height,
                                  x - (float) stripe * 0.5f, (float) height);

    juce::Image lozenge (juce::Image::ARGB, width, height, true);

    {
        // The inner block ends the drawing into the image before the image is used as a fill. The
        // lozenge is drawn whole and the stripes then only choose which parts of it show, so its
        // shading stays still while they move.
        juce::Graphics lg (lozenge);
        drawGlassLozenge (lg, 1.0f, 1.0f, (float) (width - 2), (float) (height - 2), foreground, 0.5f, 0.0f, true,
                          true, true, true);
    }

    g.setTiledImageFill (lozenge, 0, 0, 0.85f);
    g.fillPath (stripes);
}

void KnobforgeLookAndFeel::drawBubble (juce::Graphics& g, juce::BubbleComponent& bubble, juce::Point<float> const&,
                                       juce::Rectangle<float> const& body)
{
    juce::Point<float> const tip;
    juce::Path outline;
    // The limits are widened to take in the arrow's end at the origin. The arrow's base shrinks
    // with the body: one of 60 by 25 gives min (15, 12, 5) = 5.
    outline.addBubble (body.reduced (0.5f), body.getUnion ({ tip.x, tip.y, 1.0f, 1.0f }), tip, 5.0f,
                       juce::jmin (15.0f, body.getWidth() * 0.2f, body.getHeight() * 0.2f));

    g.setColour (find_colour (bubble, juce::BubbleComponent::backgroundColourId));
    g.fillPath (outline);
    g.setColour (find_colour (bubble, juce::BubbleComponent::outlineColourId));
    g.strokePath (outline, juce::PathStrokeType (1.0f));
}

void KnobforgeLookAndFeel::drawTooltip (juce::Graphics& g, juce::String const& text, int width, int height)
{
    // No component is passed in, so the colours are looked up in the look and feel itself rather
    // than through a tooltip window.
    g.fillAll (findColour (juce::TooltipWindow::backgroundColourId));
    g.setColour (findColour (juce::TooltipWindow::outlineColourId));
    g.drawRect (0, 0, width, height, 1);

    juce::AttributedString s;
    s.setJustification (juce::Justification::centred);
    s.append (text, juce::Font (tooltip_font, juce::Font::bold), findColour (juce::TooltipWindow::textColourId));

    juce::TextLayout layout;
    layout.createLayoutWithBalancedLineLengths (s, tooltip_max_width);
    layout.draw (g, { (float) width, (float) height });
}

//==============================================================================
// Combo boxes

KnobforgeLookAndFeel::Combo_Box_Area KnobforgeLookAndFeel::combo_box_area (juce::ComboBox& box)
{
    Combo_Box_Area area;
    area.height = box.getHeight();
    auto const* combo = dynamic_cast<MyCombo const*> (&box);

    if (combo == nullptr)
        return area;

    // A caption on the left takes width only and leaves top at 0; one above takes its height plus
    // the margin and leaves left at 0.
    if (combo->has_label() && combo->is_label_left())
        area.left = combo->get_label_w();
    else if (combo->has_label())
        area.top = combo->get_label_h() + combo->caption_font_margin;

    auto const font_size = font_size_property (box);

    // The first height that is set wins: the combo's own, then one made from the font size, then
    // what is left under the caption. For example, a combo 60 high with a caption of 18 and a
    // margin of 4 has top 22 and height 38; with a font size of 16 the height is 16 + 4 = 20.
    if (combo->popup_offset_h != -1)
        area.height = combo->popup_offset_h;
    else if (font_size != -1)
        area.height = font_size + combo->caption_font_margin;
    else
        area.height = juce::jmax (0, box.getHeight() - area.top);

    area.arrow = combo->arrow_shown;
    return area;
}

void KnobforgeLookAndFeel::drawComboBox (juce::Graphics& g, int width, int height, bool, int, int, int, int,
                                         juce::ComboBox& box)
{
    auto const area = combo_box_area (box);
    juce::Rectangle<int> const rect (area.left, area.top, width - area.left, area.height);

    g.setColour (find_colour (box, juce::ComboBox::backgroundColourId));
    g.fillRect (rect);
    draw_combo_outline (g, box, rect);

    if (area.arrow)
    {
        // The arrow block is at most 16 wide and lies at the right end, over the outline already
        // drawn; in a combo lower than 16 it is as wide as the combo is high.
        auto const arrow_w = juce::jmin (height, max_combo_arrow);
        draw_combo_arrow (g, box, { width - arrow_w, area.top, arrow_w, area.height });
    }
}

void KnobforgeLookAndFeel::draw_combo_outline (juce::Graphics& g, juce::ComboBox& box, juce::Rectangle<int> rect)
{
    auto const enabled_look = box.isEnabled() || keeps_enabled_look (&box);

    // Focus replaces the thin outline with one of 2 pixels in the button colour. Only the combo's
    // own focus counts, not that of a child such as its text box while it is edited.
    if (enabled_look && box.hasKeyboardFocus (false))
    {
        g.setColour (find_colour (box, juce::ComboBox::buttonColourId));
        g.drawRect (rect, 2);
        return;
    }

    g.setColour (find_colour (box, juce::ComboBox::outlineColourId));
    g.drawRect (rect, 1);
}

void KnobforgeLookAndFeel::draw_combo_arrow (juce::Graphics& g, juce::ComboBox& box, juce::Rectangle<int> block)
{
    g.setColour (find_colour (box, juce::ComboBox::outlineColourId));
    g.drawRect (block, 1);

    auto const x = (float) block.getX(), top = (float) block.getY();
    // A height set on the combo may be negative; it counts as 0 here, which flattens the triangles
    // instead of turning them over.
    auto const w = (float) block.getWidth(), h = (float) juce::jmax (0, block.getHeight());
    juce::Path p;
    // Two triangles, one pointing up above one pointing down. In a block 16 by 20 at the origin,
    // the upper has its tip at (8, 5) and its base at y = 9 from 3.2 to 12.8; the lower has its
    // base at y = 11 and its tip at (8, 15).
    p.addTriangle (x + 0.5f * w, top + 0.25f * h, x + 0.2f * w, top + 0.45f * h, x + 0.8f * w, top + 0.45f * h);
    p.addTriangle (x + 0.5f * w, top + 0.75f * h, x + 0.2f * w, top + 0.55f * h, x + 0.8f * w, top + 0.55f * h);

    g.setColour (find_colour (box, juce::ComboBox::arrowColourId).withMultipliedAlpha (box.isEnabled() ? 1.0f : 0.3f));
    g.fillPath (p);
}

juce::Font KnobforgeLookAndFeel::getComboBoxFont (juce::ComboBox& box)
{
    // Only a caption above reduces the height; one beside the box leaves top at 0. A combo 60 high
    // with a top of 22 has 38 available, which on the desktop without a size property gives min
    // (32.3, 16) - 2 = 14.
    auto const available = (float) (box.getHeight() - combo_box_area (box).top);
    return juce::Font (combo_font_height (current_form_factor(), font_size_property (box), available));
}

namespace
{
    // A combo's text box. JUCE hands a release to the box whose press was not its own: the press
    // that closes an open grid is the grid's, and by the release the grid has gone. The box then
    // opens no editor.
    //
    // Threads: the message thread.
    class Combo_Text_Box : public juce::Label
    {
    public:
        void mouseDown (juce::MouseEvent const& e) override
        {
            // The gate is asked at the press, because by the release the popup that owned the
            // press may be gone and there would be nothing left to tell the two cases apart.
            press_taken = Input_Gate::takes_press (*this);
            juce::Label::mouseDown (e);
        }

        void mouseUp (juce::MouseEvent const& e) override
        {
            // The flag is read and cleared in one step before the label handles the release, so
            // one press allows at most one release, even if that release opens the editor.
            if (std::exchange (press_taken, false))
                juce::Label::mouseUp (e);
        }

    private:
        // True only between a press the gate gave to this box and its release.
        bool press_taken = false;
    };
}

juce::Label* KnobforgeLookAndFeel::createComboBoxTextBox (juce::ComboBox&)
{
    // The combo box takes ownership of the label it is handed.
    return new Combo_Text_Box();
}

void KnobforgeLookAndFeel::positionComboBoxText (juce::ComboBox& box, juce::Label& label)
{
    auto const area = combo_box_area (box);
    auto width = box.getWidth() - area.left;

    // Keeps the text clear of the arrow. A combo 100 wide and 24 high with a caption of 30 on its
    // left leaves 100 - 30 - 16 = 54 for the text.
    if (area.arrow)
        width -= juce::jmin (area.height, max_combo_arrow);

    // A caption and arrow wider than the combo leave a label of width 0, not a negative one.
    label.setBounds (area.left, area.top, juce::jmax (0, width), area.height);
    label.setFont (getComboBoxFont (box));
    // A long item name in a narrow combo is squeezed before it is cut short.
    label.setMinimumHorizontalScale (combo_min_text_scale);
}

//==============================================================================
// Labels

void KnobforgeLookAndFeel::drawLabel (juce::Graphics& g, juce::Label& label)
{
    g.fillAll (find_colour (label, juce::Label::backgroundColourId));
    auto const* clickable = dynamic_cast<MyLabel const*> (&label);
    auto const width = (float) label.getWidth(), height = (float) label.getHeight();

    // The outline takes the text colour, so it reads on the label's own background.
    if (clickable != nullptr && clickable->box_outline && width > 11.0f && height > 5.0f)
    {
        juce::Path outline;
        outline.addRoundedRectangle (5.5f, 2.5f, width - 11.0f, height - 5.0f, 2.0f);
        g.setColour (find_colour (label, juce::Label::textColourId));
        g.strokePath (outline, juce::PathStrokeType (1.0f));
    }

    // While the label is edited its editor shows the text, so none is drawn under it.
    if (label.isBeingEdited())
    {
        if (label.isEnabled())
            g.setColour (find_colour (label, juce::Label::outlineColourId));
    }
    else
    {
        // The parent is asked too, so that a label inside a control that keeps its enabled look
        // does not fade on its own.
        auto const enabled_look = label.isEnabled() || keeps_enabled_look (&label)
                                  || keeps_enabled_look (label.getParentComponent());
        draw_label_text (g, label, enabled_look ? 1.0f : 0.5f);
    }

    // Uses whatever colour the graphics hold by now. After text has been drawn that is the outline
    // colour draw_label_text sets as its last step, so drawing added in between must not leave
    // another colour behind.
    g.drawRect (label.getLocalBounds());
}

void KnobforgeLookAndFeel::draw_label_text (juce::Graphics& g, juce::Label& label, float alpha)
{
    g.setColour (find_colour (label, juce::Label::textColourId).withMultipliedAlpha (alpha));
    auto const* clickable = dynamic_cast<MyLabel const*> (&label);

    // Vertical text takes the label's font as it is: it is not broken, narrowed or made to fit,
    // which is also why cuts_text leaves it out.
    if (clickable != nullptr && clickable->vertical_text == 1)
    {
        g.setFont (getLabelFont (label));
        draw_vertical_label_text (g, label);
    }
    else
    {
        auto const text = label_text (label);
        g.setFont (text.font);
        Fitted_Text::draw (g, text.text, text.area, label.getJustificationType(), text.max_lines,
                           label.getMinimumHorizontalScale());
    }

    // Set for the border that drawLabel draws after this returns, with the same fading as the
    // text.
    g.setColour (find_colour (label, juce::Label::outlineColourId).withMultipliedAlpha (alpha));
}

// Decides font, box, wording and line count in one place for both draw_label_text and cuts_text,
// so that what is reported as cut is what is drawn.
KnobforgeLookAndFeel::Label_Text KnobforgeLookAndFeel::label_text (juce::Label& label)
{
    auto const* clickable = dynamic_cast<MyLabel const*> (&label);
    auto const label_font = getLabelFont (label);
    auto font = label_font;
    auto area = getLabelBorderSize (label).subtractedFrom (label.getLocalBounds());
    auto text = label.getText();

    // A caption strip lower than its font would lose the descenders ("Decay" read "Decav"):
    // the text then takes the label's whole height and, when that is still too low, a font
    // that fits it.
    if (font.getHeight() > (float) area.getHeight())
    {
        // With a font of 15 in a label 14 high and a border of 1 at top and bottom, the area is 12
        // high: it grows to 14, and as 15 is still too much the font becomes 14. The left and
        // right borders stay as they were.
        area = area.withY (0).withHeight (label.getHeight());

        if (font.getHeight() > (float) area.getHeight())
            font = font.withHeight ((float) area.getHeight());
    }

    // On touch layouts only. The width is measured in the label's own font, before any reduction
    // above, so a text that would fit in the reduced font can still give way to the short one.
    if (clickable != nullptr && current_form_factor() != Form_Factor::desktop && clickable->short_text.isNotEmpty()
        && (int) std::ceil (label_font.getStringWidthFloat (text)) > area.getWidth())
        text = clickable->short_text;

    // Whole lines only, and at least one: an area 38 high with a font of 15 holds 2. JUCE keeps
    // font heights above zero, so the division holds even for a label of no height.
    return { font, area, text, juce::jmax (1, (int) ((float) area.getHeight() / font.getHeight())) };
}

// Measures with the helpers the drawing uses and draws nothing. A short text shown in place of the
// full one does not count as cut if it fits itself. Components that are neither text buttons nor
// labels give false.
bool KnobforgeLookAndFeel::cuts_text (juce::Component& component)
{
    if (auto* button = dynamic_cast<juce::TextButton*> (&component))
    {
        // Tested before the area, so a button without text is not reported merely because it has
        // no room.
        if (button->getButtonText().isEmpty())
            return false;

        auto const font = fitted_button_font (*button);
        auto const area = button_text_area (*button, font);
        // An empty area means drawButtonText returns without drawing, so the whole text is lost;
        // it is tested first, as Fitted_Text::fits looks at the width before anything else and
        // could accept a text in a box of no height.
        return area.isEmpty()
               || ! Fitted_Text::fits (font, fitting_button_text (*button, font, area.getWidth()), area, max_button_text_lines);
    }

    auto* label = dynamic_cast<juce::Label*> (&component);
    auto const* clickable = dynamic_cast<MyLabel const*> (&component);

    // A label being edited shows its editor instead, and an empty one has nothing to lose.
    if (label == nullptr || label->isBeingEdited() || label->getText().isEmpty()
        || (clickable != nullptr && clickable->vertical_text == 1))
        return false;

    auto const text = label_text (*label);
    return text.area.isEmpty()
           || ! Fitted_Text::fits (text.font, text.text, text.area, text.max_lines, label->getMinimumHorizontalScale());
}

void KnobforgeLookAndFeel::draw_vertical_label_text (juce::Graphics& g, juce::Label& label)
{
    // A quarter turn clockwise about the point 5 pixels in from the top-left corner: the
    // baseline runs down the line x = 5 and the letters stand to its right.
    juce::Graphics::ScopedSaveState saved (g);
    // A point (x, y) goes to (5 - y, 5 + x): one 10 along the baseline lands on (5, 15), and one 8
    // above its start on (13, 5). The saved state undoes the turn on return, so the label's border
    // is drawn upright.
    g.addTransform (juce::AffineTransform::rotation (juce::MathConstants<float>::halfPi).translated (5.0f, 5.0f));
    g.drawSingleLineText (label.getText(), 0, 0, juce::Justification::left);
}

//==============================================================================
// Option buttons

void KnobforgeLookAndFeel::set_option_button_laf (kel_app::AudioApp_Interface* app, juce::TextButton& button, bool)
{
    if (app != nullptr)
        set_option_button_colours (app->get_app_state().m_option_colour, button);
}

void KnobforgeLookAndFeel::set_option_button_colours (juce::Colour option_colour, juce::TextButton& button)
{
    // Rounds down: 255 becomes 134 and 200 becomes 105. The option colour's alpha is passed on
    // unscaled.
    auto const scale = [] (juce::uint8 v) { return (juce::uint8) (int) ((float) v * option_off_scale); };
    // The comparison includes alpha, so only fully opaque white gets the fixed dark grey; a
    // translucent white is scaled like another colour.
    auto const off = option_colour == juce::Colours::white
                         ? juce::Colour (white_option_off_colour)
                         : juce::Colour (scale (option_colour.getRed()), scale (option_colour.getGreen()),
                                         scale (option_colour.getBlue()), option_colour.getAlpha());

    set_colour (button, juce::TextButton::buttonOnColourId, option_colour);
    set_colour (button, juce::TextButton::buttonColourId, off);
    // Each state's text is chosen against its own background, since the darker off colour may need
    // white text where the on colour needs black.
    set_colour (button, juce::TextButton::textColourOnId, MyLabel::contrasting_text (option_colour));
    set_colour (button, juce::TextButton::textColourOffId, MyLabel::contrasting_text (off));
}

} // namespace kel_gui
