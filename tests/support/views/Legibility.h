#pragma once

// Whether the texts a page shows read whole: a label or a text button whose text the framework
// would squeeze past its least scale, break inside a word or end with an ellipsis is reported,
// with where it stands. Message thread.

#include "kel_gui/controls/MyLabel.h"
#include "kel_gui/laf/FittedText.h"
#include "kel_gui/laf/KnobforgeLookAndFeel.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace kf_test
{

namespace legibility_detail
{
    // The framework's least horizontal squeeze of a fitted text when a label sets none.
    constexpr float default_least_scale = 0.7f;
    // A side header's turned title may be squeezed further.
    constexpr float turned_title_least_scale = 0.6f;

    inline bool shown_within (juce::Component const& c, juce::Component const& top)
    {
        for (auto const* p = &c; p != nullptr && p != &top; p = p->getParentComponent())
            if (! p->isVisible() || p->getBounds().isEmpty())
                return false;

        return true;
    }

    // Lines the text takes at the least scale when it may break between words only; a word
    // wider than a line makes it unreadable (-1).
    inline int lines_needed (juce::String const& text, juce::Font const& font, float width, float scale)
    {
        auto words = juce::StringArray::fromTokens (text, " ", "");
        words.removeEmptyStrings();
        auto const space = font.getStringWidthFloat (" ") * scale;
        int lines = 1;
        float used = 0.0f;

        for (auto const& word : words)
        {
            auto const w = font.getStringWidthFloat (word) * scale;

            if (w > width)
                return -1;

            if (used > 0.0f && used + space + w > width)
            {
                ++lines;
                used = w;
            }
            else
                used += (used > 0.0f ? space : 0.0f) + w;
        }

        return lines;
    }

    inline bool reads_whole (juce::Label const& label)
    {
        auto const text = label.getText().trim();
        auto const font = label.getFont();
        auto const* my = dynamic_cast<kel_gui::MyLabel const*> (&label);

        if (my != nullptr && my->vertical_text == 1)
            return font.getStringWidthFloat (text) * turned_title_least_scale <= (float) label.getHeight();

        auto const area = label.getBorderSize().subtractedFrom (label.getLocalBounds());
        auto const least = label.getMinimumHorizontalScale() > 0.0f ? label.getMinimumHorizontalScale() : default_least_scale;

        if (font.getStringWidthFloat (text) * least <= (float) area.getWidth())
            return true;

        auto const max_lines = juce::jmax (1, (int) ((float) area.getHeight() / font.getHeight()));
        auto const lines = lines_needed (text, font, (float) area.getWidth(), least);
        return max_lines > 1 && lines != -1 && lines <= max_lines;
    }

    // A text button as the application's look and feel draws it (others are not judged): the
    // lines it draws, in the font it draws them in, keep every character.
    inline bool reads_whole (juce::TextButton& button)
    {
        using Look = kel_gui::KnobforgeLookAndFeel;
        auto* look = dynamic_cast<Look*> (&button.getLookAndFeel());

        if (look == nullptr)
            return true;

        auto const font = look->fitted_button_font (button);
        auto const area = Look::button_text_area (button, font);
        auto const text = Look::fitting_button_text (button, font, area.getWidth());
        return ! area.isEmpty() && kel_gui::Fitted_Text::fits (font, text, area, Look::max_button_text_lines);
    }

    // Every component shown below top, parents before their children.
    inline void for_each_shown (juce::Component& top, std::function<void (juce::Component&)> const& act)
    {
        std::function<void (juce::Component&)> visit = [&] (juce::Component& c)
        {
            for (auto* child : c.getChildren())
                if (shown_within (*child, top))
                {
                    act (*child);
                    visit (*child);
                }
        };

        visit (top);
    }
}

// "text (where)" for each label and text button shown in top whose text does not read whole.
inline juce::StringArray cut_texts (juce::Component& top)
{
    juce::StringArray cut;

    legibility_detail::for_each_shown (top, [&] (juce::Component& child)
    {
        if (auto* label = dynamic_cast<juce::Label*> (&child);
            label != nullptr && label->getText().trim().isNotEmpty() && ! legibility_detail::reads_whole (*label))
        {
            auto const where = top.getLocalArea (label->getParentComponent(), label->getBounds());
            cut.add (label->getText() + " (" + label->getParentComponent()->getName() + " at " + where.toString() + ")");
        }

        if (auto* button = dynamic_cast<juce::TextButton*> (&child);
            button != nullptr && button->getButtonText().trim().isNotEmpty() && ! legibility_detail::reads_whole (*button))
        {
            auto const where = top.getLocalArea (button->getParentComponent(), button->getBounds());
            cut.add (button->getButtonText() + " (button at " + where.toString() + ")");
        }
    });

    return cut;
}

// "text (where)" for each toggle shown in top whose caption does not fit beside its tick box as
// the application's look and feel draws it: at the toggle's "font_size" (else three quarters of
// its height, at most the look's largest toggle font), on one line, squeezed at most to the
// framework's least scale.
inline juce::StringArray cut_toggles (juce::Component& top)
{
    using Look = kel_gui::KnobforgeLookAndFeel;
    // The look's largest toggle font when a toggle sets none.
    constexpr float max_toggle_font = 15.0f;
    juce::StringArray cut;

    legibility_detail::for_each_shown (top, [&] (juce::Component& child)
    {
        auto* toggle = dynamic_cast<juce::ToggleButton*> (&child);

        if (toggle == nullptr || toggle->getButtonText().trim().isEmpty()
            || dynamic_cast<Look*> (&toggle->getLookAndFeel()) == nullptr)
            return;

        auto const property = (int) toggle->getProperties().getWithDefault ("font_size", -1);
        auto const size = property == -1 ? juce::jmin (0.75f * (float) toggle->getHeight(), max_toggle_font)
                                         : (float) property;
        auto const box_w = (int) (1.1f * size);
        // The look draws the caption from 5 pixels right of the tick box to 2 short of the right edge.
        auto const text_w = toggle->getWidth() - box_w - 7;
        auto const needed = juce::Font (size).getStringWidthFloat (toggle->getButtonText().trim())
                            * legibility_detail::default_least_scale;

        if (needed > (float) text_w || (float) toggle->getHeight() < size)
        {
            auto const where = top.getLocalArea (toggle->getParentComponent(), toggle->getBounds());
            cut.add (toggle->getButtonText() + " (toggle at " + where.toString() + ")");
        }
    });

    return cut;
}

// "item (combo)" for each item of a shown combo that would not read whole in the combo's text
// when picked.
inline juce::StringArray cut_items (juce::Component& top)
{
    juce::StringArray cut;

    legibility_detail::for_each_shown (top, [&] (juce::Component& child)
    {
        auto* combo = dynamic_cast<juce::ComboBox*> (&child);

        if (combo == nullptr)
            return;

        for (auto* inner : combo->getChildren())
            if (auto* shown = dynamic_cast<juce::Label*> (inner))
                for (int i = 0; i < combo->getNumItems(); ++i)
                {
                    juce::Label trial;
                    trial.setBounds (shown->getBounds());
                    trial.setFont (shown->getFont());
                    trial.setBorderSize (shown->getBorderSize());
                    trial.setMinimumHorizontalScale (shown->getMinimumHorizontalScale());
                    trial.setText (combo->getItemText (i), juce::dontSendNotification);

                    if (! legibility_detail::reads_whole (trial))
                        cut.add (combo->getItemText (i) + " (" + combo->getName() + ")");
                }
    });

    return cut;
}

// The bands of rows in area that hold ink brighter than brightness: one per line of light text
// drawn on a dark ground.
inline int ink_bands (juce::Image const& image, juce::Rectangle<int> area, float brightness = 0.5f)
{
    area = area.getIntersection (image.getBounds());
    auto bands = 0;
    auto previous = false;

    for (int y = area.getY(); y < area.getBottom(); ++y)
    {
        auto inked = false;

        for (int x = area.getX(); x < area.getRight() && ! inked; ++x)
            inked = image.getPixelAt (x, y).getBrightness() > brightness;

        bands += inked && ! previous;
        previous = inked;
    }

    return bands;
}

} // namespace kf_test
