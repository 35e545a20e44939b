/*
 * Checks that the kel_gui colour helpers and JUCE's own colour calls work on the same stored
 * property of a component. One test sets, repeats, overwrites and removes a colour from both
 * sides, counting the change notices on the way. The other pins the key that an id maps to.
 */
#include "kel_gui/panels/Colours.h"

#include <gtest/gtest.h>

namespace
{

struct Counting_Component : juce::Component
{
    int changes = 0;
    void colourChanged() override { ++changes; }
};

// The quick colour calls keep JUCE's own key: what either sets, either reads, and a component
// hears of a change exactly when JUCE's setColour would tell it.
TEST (ComponentColoursTest, QuickAndJuceCallsShareEveryColour)
{
    // The ids range over zero, one and two hex digits, real JUCE ids, the largest int and a
    // negative one, because the key is spelt from the id's hex digits.
    for (int const id : { 0, 1, 0xf, 0x10, 0x1000280, (int) juce::Label::textColourId, (int) juce::Slider::thumbColourId,
                          (int) juce::TextEditor::highlightColourId, 0x7fffffff, -1 })
    {
        SCOPED_TRACE (id);
        Counting_Component component;
        EXPECT_EQ (kel_gui::find_colour (component, id), component.findColour (id)) << "unset: the look's";

        kel_gui::set_colour (component, id, juce::Colours::red);
        EXPECT_EQ (component.findColour (id), juce::Colours::red);
        EXPECT_TRUE (component.isColourSpecified (id));
        EXPECT_EQ (component.changes, 1);

        kel_gui::set_colour (component, id, juce::Colours::red);
        EXPECT_EQ (component.changes, 1) << "the same colour again changes nothing";

        component.setColour (id, juce::Colours::blue);
        EXPECT_EQ (kel_gui::find_colour (component, id), juce::Colours::blue);

        component.removeColour (id);
        EXPECT_EQ (kel_gui::find_colour (component, id), component.getLookAndFeel().findColour (id));
    }
}

TEST (ComponentColoursTest, OneKeyPerColourId)
{
    EXPECT_EQ (&kel_gui::colour_key (juce::Label::textColourId), &kel_gui::colour_key (juce::Label::textColourId));
    EXPECT_EQ (kel_gui::colour_key (0x1000280).toString(), "jcclr_1000280");
    // A negative id is spelt as its unsigned 32-bit pattern.
    EXPECT_EQ (kel_gui::colour_key (-1).toString(), "jcclr_ffffffff");
}

} // namespace
