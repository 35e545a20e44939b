#pragma once

#include "kel_gui/buttons/MyTextButton.h"
#include "kel_gui/controls/MyLabel.h"
#include "kel_gui/panels/UIComponent_Base.h"
#include "kel_gui/sliders/MySlider.h"

namespace kel_gui
{

class PerformanceMixer;
class PerformanceView;

// One strip of the performance mixer: a caption, a vertical level bar and, when the owner binds
// them, pan, reverb-send and delay-send knobs, a mute button and the options' extra knobs
// ("custom_" + n, built disabled for an owner to bind). The owner decides what the controls
// drive; the strip only builds, colours and lays them out.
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
    juce::OwnedArray<MySlider> extra_knobs;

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
        // Knobs added to every strip. The desktop strip places two, beside pan and delay; touch
        // strips three, beside pan, delay and reverb. A desktop strip hides a third.
        int num_extra_knobs = 0;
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

    // The skin with the dark panels (3) fills the mixer; other skins show what lies behind.
    void paint (juce::Graphics& g) override;
    void resized() override { layout (getLocalBounds()); }
    // The strips' caption height: the top band of the page that shows the mixer (0 before a
    // page took it).
    int caption_height() const;

    static constexpr int dark_skin = 3;
    static constexpr juce::uint32 dark_skin_fill = 0xff202020;

    Options options;
    juce::OwnedArray<PerformanceMixer_Channel> channels;
    PerformanceView* view = nullptr;   // the page that shows the mixer; not owned

private:
    JUCE_DECLARE_NON_COPYABLE (PerformanceMixer)
};

} // namespace kel_gui
