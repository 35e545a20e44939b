#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace kel_gui
{

// The face of the application's knobs: a black disc, a grey disc lit from the top by a linear
// gradient, and a thin highlight crescent along its upper edge, on a square of 1213 units.
//
// Threads: the message thread (drawables are made and drawn there).
struct KnobFace
{
    // The side of the face's square, in the document's units.
    static constexpr float side = 1213.0f;

    // The face as the text of an SVG document.
    static juce::String svg_text();

    // The drawable of an SVG document: null when the text is no XML or its outer element is not
    // "svg" (in any case). The drawable is in the document's units.
    static std::unique_ptr<juce::Drawable> parse (juce::String const& text);
};

} // namespace kel_gui
