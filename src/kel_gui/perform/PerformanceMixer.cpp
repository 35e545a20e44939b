/*
 * Lays out and colours a row of mixer strips, each with a caption, a vertical level bar, optional
 * pan, delay and reverb knobs, extra knobs and a mute button. Strips made by add_channel read
 * their options and caption height through a reference to the mixer, so it must outlive them.
 * layout shares out the width, and the new bounds make each strip's resized stack its controls.
 * Only visible knobs and mutes get room there, so a change of visibility needs another layout
 * pass.
 */
#include "kel_gui/perform/PerformanceMixer.h"
#include "kel_gui/perform/PerformanceMixer_Metrics.h"
#include "kel_app/AppState.h"
#include "kel_gui/perform/PerformanceView.h"
#include "kel_midi/MIDIProcessor.h"

namespace kel_gui
{

namespace
{
    using M = PerformanceMixer_Metrics;

    bool phone() { return kel_app::AppState::m_phone; }

    // Picks white or black text by the weighted brightness of the background. The weights add up
    // to 1, so luma stays within 0 to 1: pure red gives 0.299 and white text, pure green 0.587 and
    // black text. Alpha plays no part.
    juce::Colour text_for (juce::Colour background)
    {
        auto const luma = 0.299f * background.getFloatRed() + 0.587f * background.getFloatGreen()
                          + 0.114f * background.getFloatBlue();
        return luma <= 0.5f ? juce::Colours::white : juce::Colours::black;
    }
}

//==============================================================================================
// A strip

PerformanceMixer_Channel::PerformanceMixer_Channel (kel_app::AudioApp_Interface* application, PerformanceMixer& owner,
                                                    int position)
    : UIComponent_Base (application, "PerformanceMixer_Channel"), mixer (owner), index (position)
{
    auto const& o = owner.options;
    level.setRange (o.level_min, o.level_max, 1.0);
    level.set_style (juce::Slider::LinearBarVertical, juce::Slider::NoTextBox, true, M::value_box_w, M::value_box_h);
    addAndMakeVisible (level);

    // These knobs start hidden, unlike the level bar; resized gives them a place only once they
    // have been made visible.
    for (auto* knob : { &pan, &reverb, &delay })
    {
        knob->set_style (juce::Slider::RotaryVerticalDrag, juce::Slider::NoTextBox, true, M::value_box_w, M::value_box_h);
        addChildComponent (*knob);
    }

    // Separate labels, not the knobs' own captions: a look that draws a knob over its whole
    // area would draw the knob's top under its caption.
    for (auto* text : { &pan_caption, &reverb_caption, &delay_caption })
    {
        text->setText (text == &pan_caption ? "Pan" : text == &reverb_caption ? "Reverb" : "Delay",
                       juce::dontSendNotification);
        text->setJustificationType (juce::Justification::centredBottom);
        text->setFont (juce::Font ((float) o.caption_font_size));
        text->setColour (juce::Label::textColourId, juce::Colours::white);
        text->setInterceptsMouseClicks (false, false);
        addChildComponent (*text);
    }

    for (int m = 0; m < o.num_extra_knobs; ++m)
    {
        auto* knob = extra_knobs.add (new MySlider ("custom_" + juce::String (m)));
        knob->set_style (juce::Slider::RotaryVerticalDrag, juce::Slider::NoTextBox, true, M::value_box_w, M::value_box_h);
        // Extra knobs start visible but disabled, so they take up room in the strip yet ignore the
        // mouse until enabled.
        knob->setEnabled (false);
        addAndMakeVisible (knob);
    }

    pan.bipolar = true;
    caption.setJustificationType (juce::Justification::centred);
    caption.setFont (juce::Font (M::strip_caption_font));
    addAndMakeVisible (caption);
    addChildComponent (mute);
    mute.setClickingTogglesState (true);
}

PerformanceMixer_Channel::~PerformanceMixer_Channel()
{
    mute.removeListener (this);

    // The linked button belongs to someone else and must still exist here, or linked_mute must
    // have been set to null before.
    if (linked_mute != nullptr)
        linked_mute->removeListener (this);
}

void PerformanceMixer_Channel::buttonClicked (juce::Button* button)
{
    if (linked_mute == nullptr)
        return;

    // Keeps the two buttons equal. A change of the linked button is copied silently; a click on
    // this strip's mute is passed on with notification, so that the linked button's listeners act
    // on it. If that notification comes back here, the silent copy finds equal states and the
    // exchange ends.
    if (button == linked_mute)
        mute.setToggleState (linked_mute->getToggleState(), juce::dontSendNotification);
    else if (button == &mute)
        linked_mute->setToggleState (mute.getToggleState(), juce::sendNotification);
}

void PerformanceMixer_Channel::resized()
{
    using Item = juce::FlexItem;
    auto const phone_layout = phone();
    juce::FlexBox column;
    column.flexDirection = juce::FlexBox::Direction::column;
    column.items.add (Item (caption).withHeight ((float) mixer.caption_height()).withFlex (0.0f));

    // The gap below the level bar is there only when a standard knob or the mute follows; extra
    // knobs alone don't bring it.
    auto const knobs = pan.isVisible() || reverb.isVisible() || delay.isVisible() || mute.isVisible();
    auto const side = phone_layout ? M::phone_level_side_share : M::level_side_share;
    juce::FlexBox level_row;
    // Empty items on both sides centre the bar; its width is level_share / (level_share + 2 *
    // side) of the strip.
    level_row.items.add (Item().withFlex (side, 1.0f, 0.0f));
    level_row.items.add (Item (level).withFlex (M::level_share, 1.0f, 0.0f));
    level_row.items.add (Item().withFlex (side, 1.0f, 0.0f));
    auto const bottom = knobs ? (phone_layout ? M::phone_level_bottom_gap : M::level_bottom_gap) : 0.0f;
    column.items.add (Item (level_row).withFlex (phone_layout ? M::phone_level_row_share : M::level_row_share, 1.0f, 0.0f)
                          .withMargin ({ M::level_top_gap, 0.0f, bottom, 0.0f }));

    // Rows: pan and extra knob 0; delay and extra knob 1; reverb and extra knob 2 on touch
    // layouts, while the desktop puts reverb after delay and has no place for a third extra.
    auto const touch = kel_app::AppState::m_tablet || phone_layout;
    // A FlexItem refers to its nested FlexBox by pointer, so these rows and boxes must stay alive
    // until performLayout at the end.
    juce::FlexBox pan_row, send_row, reverb_row;
    juce::FlexBox boxes[3];
    // An index past the last extra knob yields null and adds nothing, so the rows can ask for
    // knobs 0 to 2 whatever num_extra_knobs is.
    auto extra = [this] (juce::FlexBox& row, int m) {
        if (auto* knob = extra_knobs[m]; knob != nullptr && knob->isVisible())
            row.items.add (Item (*knob).withFlex (1.0f, 1.0f, 0.0f).withMargin ({ M::knob_top_gap, 0.0f, 0.0f, 0.0f }));
    };

    if (pan.isVisible())
        pan_row.items.add (knob_item (pan, pan_caption, boxes[0]));

    extra (pan_row, 0);

    if (delay.isVisible())
        send_row.items.add (knob_item (delay, delay_caption, boxes[1]));

    extra (send_row, 1);
    auto& reverb_target = touch ? reverb_row : send_row;

    if (reverb.isVisible())
        reverb_target.items.add (knob_item (reverb, reverb_caption, boxes[2]));

    if (touch)
        extra (reverb_row, 2);
    else if (auto* third = extra_knobs[2])
        third->setVisible (false);

    // Empty rows are left out so that they claim no height: with only pan showing, its row shares
    // the space with the level row and the mute alone.
    for (auto* row : { &pan_row, &send_row, &reverb_row })
        if (! row->items.isEmpty())
            column.items.add (Item (*row).withFlex (1.0f, 1.0f, 0.0f));

    if (mute.isVisible())
        column.items.add (Item (mute).withFlex (1.0f, 1.0f, 0.0f).withMaxHeight (phone_layout ? M::phone_mute_max_h : M::mute_max_h));

    column.performLayout (getLocalBounds());
}

// Returns the knob's item for a row, with its caption above it when captions are on and the device
// isn't a phone. The caption's visibility is set here too, so it follows the knob's at each
// layout. The caller supplies the box because the returned item points to it.
juce::FlexItem PerformanceMixer_Channel::knob_item (MySlider& knob, MyLabel& text, juce::FlexBox& box)
{
    auto const captioned = mixer.options.show_captions && ! phone();
    juce::FlexItem::Margin const margin { M::knob_top_gap, 0.0f, 0.0f, 0.0f };
    text.setVisible (captioned && knob.isVisible());

    if (! captioned)
        return juce::FlexItem (knob).withFlex (1.0f, 1.0f, 0.0f).withMargin (margin);

    box.flexDirection = juce::FlexBox::Direction::column;
    box.items.add (juce::FlexItem (text).withHeight ((float) mixer.options.caption_font_size + M::caption_room));
    box.items.add (juce::FlexItem (knob).withFlex (1.0f).withMargin ({ (float) M::knob_caption_gap, 0.0f, 0.0f, 0.0f }));
    return juce::FlexItem (box).withFlex (1.0f, 1.0f, 0.0f).withMargin (margin);
}

//==============================================================================================
// The mixer

PerformanceMixer::PerformanceMixer (kel_app::AudioApp_Interface* application)
    : PerformanceMixer (application, Options())
{
}

PerformanceMixer::PerformanceMixer (kel_app::AudioApp_Interface* application, Options const& o)
    : UIComponent_Base (application, "PerformanceMixer"), options (o)
{
}

PerformanceMixer::~PerformanceMixer()
{
    // The strips go last first.
    while (! channels.isEmpty())
        channels.removeLast();
}

PerformanceMixer_Channel& PerformanceMixer::add_channel (juce::String const& name)
{
    // The size is read before the strip is added, so the first strip gets index 0 and each index
    // matches the place in channels.
    auto* strip = channels.add (new PerformanceMixer_Channel (app, *this, channels.size()));
    strip->caption.setText (name, juce::dontSendNotification);
    addAndMakeVisible (strip);
    return *strip;
}

void PerformanceMixer::set_colours (juce::Array<juce::Colour> const& colours)
{
    // Surplus colours are ignored and surplus strips keep theirs; strips added later need another
    // call.
    for (int i = 0; i < juce::jmin (channels.size(), colours.size()); ++i)
    {
        auto& strip = *channels[i];
        auto const c = colours[i];
        strip.level.setColour (juce::Slider::thumbColourId, c);
        strip.caption.setColour (juce::Label::backgroundColourId, c);
        strip.caption.setColour (juce::Label::textColourId, text_for (c));

        for (auto* knob : { &strip.pan, &strip.delay, &strip.reverb })
            knob->setColour (juce::Slider::rotarySliderFillColourId, c);
    }
}

void PerformanceMixer::layout (juce::Rectangle<int> area)
{
    juce::FlexBox row;
    auto const gap = phone() ? M::phone_strip_gap : M::strip_gap;

    // The gap is a right margin on every strip, the last included: four strips in 400 pixels with
    // a gap of 2 would each be 98 wide.
    for (auto* strip : channels)
        row.items.add (juce::FlexItem (*strip).withFlex (1.0f, 1.0f, 0.0f).withMargin ({ 0.0f, gap, 0.0f, 0.0f }));

    row.performLayout (area);
}

void PerformanceMixer::paint (juce::Graphics& g)
{
    auto const* hub = get_hub();
    g.fillAll (hub != nullptr && hub->skin.load() == dark_skin ? juce::Colour (dark_skin_fill) : juce::Colours::transparentBlack);
}

int PerformanceMixer::caption_height() const
{
    // Without a view the captions get no height, so the view has to be set before the strips are
    // laid out.
    return view != nullptr ? view->get_row_height() : 0;
}

} // namespace kel_gui
