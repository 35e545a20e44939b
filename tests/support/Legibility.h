#pragma once

// Whether the texts a page shows read whole: a label whose text the framework would squeeze
// past its least scale, break inside a word or end with an ellipsis is reported, with where it
// stands. Message thread.

#include "kel_gui/controls/MyLabel.h"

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
}

// "text (where)" for each label shown in top whose text does not read whole.
inline juce::StringArray cut_texts (juce::Component& top)
{
    juce::StringArray cut;

    std::function<void (juce::Component&)> visit = [&] (juce::Component& c)
    {
        for (auto* child : c.getChildren())
        {
            if (! legibility_detail::shown_within (*child, top))
                continue;

            if (auto* label = dynamic_cast<juce::Label*> (child);
                label != nullptr && label->getText().trim().isNotEmpty() && ! legibility_detail::reads_whole (*label))
            {
                auto const where = top.getLocalArea (label->getParentComponent(), label->getBounds());
                cut.add (label->getText() + " (" + label->getParentComponent()->getName() + " at " + where.toString() + ")");
            }

            visit (*child);
        }
    };

    visit (top);
    return cut;
}

// "item (combo)" for each item of a shown combo that would not read whole in the combo's text
// when picked.
inline juce::StringArray cut_items (juce::Component& top)
{
    juce::StringArray cut;

    std::function<void (juce::Component&)> visit = [&] (juce::Component& c)
    {
        for (auto* child : c.getChildren())
        {
            if (! legibility_detail::shown_within (*child, top))
                continue;

            if (auto* combo = dynamic_cast<juce::ComboBox*> (child))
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

            visit (*child);
        }
    };

    visit (top);
    return cut;
}

} // namespace kf_test
