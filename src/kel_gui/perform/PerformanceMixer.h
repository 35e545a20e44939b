#pragma once

#include "kel_gui/buttons/MyTextButton.h"
#include "kel_gui/controls/MyLabel.h"
#include "kel_gui/panels/UIComponent_Base.h"
#include "kel_gui/sliders/MySlider.h"

namespace kel_gui
{

class PerformanceMixer;

// One strip of the performance mixer: a caption, a vertical level bar and, when the owner binds
// them, pan, reverb-send and delay-send knobs and a mute button. The owner decides what the
// controls drive; the strip only builds, colours and lays them out.
//
// Threads: the message thread only.
class PerformanceMixer_Channel : public UIComponent_Base, public juce::Button::Listener
{
public:
    PerformanceMixer_Channel (kel_app::AudioApp_Interface* app, PerformanceMixer& mixer, int index);
    ~PerformanceMixer_Channel() override;

    void paint (juce::Graphics&) override {}
    void resized() override;
    // Mirrors the strip's mute and the linked one, when there is one.
    void buttonClicked (juce::Button* button) override;

    PerformanceMixer& mixer;
    int const index;
    MyLabel caption { "Label", nullptr };
    MySlider level { "Level" };
    MySlider pan { "Pan" };
    MySlider reverb { "Reverb" };
    MySlider delay { "Delay" };
    MyTextButton mute { "Mute" };
    // The knobs' captions, above each knob and clear of it; none on phones or without captions.
    MyLabel pan_caption { "Pan caption", nullptr }, reverb_caption { "Reverb caption", nullptr },
        delay_caption { "Delay caption", nullptr };
    juce::Button* linked_mute = nullptr;   // not owned

private:
    // The knob, under its caption when it has one.
    juce::FlexItem knob_item (MySlider& knob, MyLabel& text, juce::FlexBox& box);

    JUCE_DECLARE_NON_COPYABLE (PerformanceMixer_Channel)
};

// The performance page's mixer: a row of channel strips of equal width. A device mixer derives
// from it and binds the strips to the device's mixer controls.
//
// Threads: the message thread only.
class PerformanceMixer : public UIComponent_Base
{
public:
    struct Options
    {
        bool show_captions = true;   // pan, reverb and delay knobs get captions (never on phones)
        int level_min = 0, level_max = 127;
        int caption_font_size = 15;
    };

    explicit PerformanceMixer (kel_app::AudioApp_Interface* app);
    PerformanceMixer (kel_app::AudioApp_Interface* app, Options const& options);
    ~PerformanceMixer() override;

    // Adds a strip named name (its caption, centred, 20-pixel text).
    PerformanceMixer_Channel& add_channel (juce::String const& name);
    // Colours strip i with colour i (strips past the list keep theirs): level thumb, caption
    // background with contrasting text, the knobs' fill.
    void set_colours (juce::Array<juce::Colour> const& colours);
    // The strips in area, one equal share each.
    void layout (juce::Rectangle<int> area);

    void paint (juce::Graphics& g) override;
    void resized() override { layout (getLocalBounds()); }

    Options options;
    juce::OwnedArray<PerformanceMixer_Channel> channels;
    int caption_h = 25;   // the height of each strip's caption

private:
    JUCE_DECLARE_NON_COPYABLE (PerformanceMixer)
};

} // namespace kel_gui
