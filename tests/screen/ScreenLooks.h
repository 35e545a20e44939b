#pragma once

// What the screen tests read off a layout and the X server's pictures beyond the fixture's own
// steps: the top-left combo of a name, a section's mark, Store's look, how far two pictures
// differ.
//
// Threads: the test's thread only.

#include "screen/ScreenFixture.h"

namespace kf_screen
{

// The first combo of that name, the top-left one (Osc 1's "Wave" before Osc 2's); null if none.
inline Item const* top_left_combo (Layout const& l, juce::String const& name)
{
    Item const* first = nullptr;

    for (auto const& i : l.items())
        if (i.name == name && i.kind.contains ("gui::MultiCombo")
            && (first == nullptr || std::make_pair (i.bounds.getY(), i.bounds.getX()) < std::make_pair (first->bounds.getY(), first->bounds.getX())))
            first = &i;

    return first;
}

// Whether the section's title shows the mark of an edit ("*Filter").
inline bool section_marked (Layout const& l, juce::String const& section)
{
    auto const* title = l.with_name ("Section:" + section, "MyLabel");
    return title != nullptr && title->text.startsWith ("*");
}

// How many pixels of two pictures of one size differ.
inline int pixels_apart (juce::Image const& a, juce::Image const& b)
{
    auto apart = 0;

    for (int y = 0; y < juce::jmin (a.getHeight(), b.getHeight()); ++y)
        for (int x = 0; x < juce::jmin (a.getWidth(), b.getWidth()); ++x)
            apart += a.getPixelAt (x, y) != b.getPixelAt (x, y);

    return apart + std::abs (a.getWidth() * a.getHeight() - b.getWidth() * b.getHeight());
}

// Store in the patch bar of the layout, as the screen shows it now.
inline juce::Image store_face (Session& session, Layout const& l)
{
    auto const* store = l.with_text_within ("Store", "Button", "Presets_UI");
    EXPECT_NE (store, nullptr);
    auto const image = session.stable_capture();
    return store != nullptr ? image.getClippedImage (store->bounds) : juce::Image();
}

} // namespace kf_screen
