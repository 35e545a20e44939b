/*
 * Builds a mixer whose strip controls have no values of their own once bound: each one refers to
 * the same juce::Value as a slider on the session page. The constructor makes the channels and
 * buttons, then bind_to_session joins strips to session sliders and records each pair in bindings.
 * A moved strip is looked up there and its session section is told, so sending stays with the
 * session page. Cutoff and Res are joined in resized instead, while FX and the mutes go straight
 * to the hub.
 */
#include "kel_kfmod_reruzov/gui/PerfMixer.h"
#include "kel_kfmod_reruzov/gui/PerfMixer_Metrics.h"
#include "kel_gui/perform/PerformanceMixer_Metrics.h"
#include "kel_kfmod_reruzov/MIDIProcessor.h"
#include "kel_kfmod_reruzov/gui/SessionMain.h"
#include "kel_app/AppState.h"
#include "kel_app/AudioApp_Interface.h"
#include "kel_gui/labelled/LabelSlider.h"
#include "kel_midi/params/Parameters.h"

namespace kel_kf::Reruzov
{

namespace
{
    using M = PerfMixer_Metrics;
    using Strip_M = kel_gui::PerformanceMixer_Metrics;

    // The order matters: a name's position is the strip index that bind_to_session and the mute
    // buttons count by.
    char const* const strip_names[PerfMixer::num_strips] = { "Synth 1", "Synth 2", "Drum 1", "Drum 2", "Drum 3", "Drum 4" };
}

juce::Slider* PerfMixer::slider_of (kel_gui::UIComponent_Section& section, int control)
{
    if (! juce::isPositiveAndBelow (control, section.num_controls()))
        return nullptr;

    auto* labelled = dynamic_cast<kel_gui::LabelSlider*> (section.get_control (control));
    return labelled != nullptr ? &labelled->slider : nullptr;
}

PerfMixer::PerfMixer (kel_app::AudioApp_Interface* application, Session& session_page)
    : kel_gui::PerformanceMixer (application), session (session_page)
{
    for (auto const* name : strip_names)
        add_channel (name);

    for (auto* knob : { &cutoff_knob, &res_knob })
    {
        knob->set_style (juce::Slider::RotaryVerticalDrag, juce::Slider::NoTextBox, true, Strip_M::value_box_w, Strip_M::value_box_h);
        // Zero is the resting point of the cutoff's -64 to 63 range and the bottom of the
        // resonance's 0 to 127.
        knob->setDoubleClickReturnValue (true, 0.0);
        knob->setColour (juce::Slider::rotarySliderFillColourId, juce::Colour (knob_colour));
        addAndMakeVisible (*knob);
    }

    cutoff_knob.setRange (-64.0, 63.0, 1.0);
    cutoff_knob.bipolar = true;
    res_knob.setRange (0.0, 127.0, 1.0);

    fx_button.setClickingTogglesState (true);
    fx_button.setToggleState (true, juce::dontSendNotification);
    fx_button.addListener (this);
    addAndMakeVisible (fx_button);

    for (int i = 0; i < num_strips; ++i)
    {
        auto* mute = mute_buttons.add (new kel_gui::MyTextButton ("Mute"));
        mute->setClickingTogglesState (true);
        mute->setColour (juce::TextButton::buttonOnColourId, juce::Colours::red);
        mute->addListener (this);
        addAndMakeVisible (mute);
    }

    cutoff_knob.set_has_label (true, -1, -1, -1, -1, "Cutoff");
    res_knob.set_has_label (true, -1, -1, -1, -1, "Res");
}

PerfMixer::~PerfMixer()
{
    // The strips sit in the base class's channels, which still exist while this body runs, so the
    // recorded pointers can be used here.
    fx_button.removeListener (this);

    for (auto* mute : mute_buttons)
        mute->removeListener (this);

    for (auto const& b : bindings)
        b.strip->removeListener (this);
}

void PerfMixer::bind (juce::Slider& strip, kel_gui::UIComponent_Section& section, int control)
{
    auto* source = slider_of (section, control);

    // A session control that is not a slider leaves the strip control on its own value.
    if (source == nullptr)
        return;

    // The range is set before the value is shared, so any clamping falls on the strip's old value
    // and not on the session's. jmax keeps the upper end from dropping below the lower.
    strip.setRange (source->getMinimum(), juce::jmax (source->getMinimum(), source->getMaximum()), 1.0);
    strip.getValueObject().referTo (source->getValueObject());
    strip.addListener (this);

    // The strip keeps its colour when the control has no parameter, or the parameter's colour
    // index is negative or past the last application colour.
    if (auto const* p = section.get_params()[control]; p != nullptr && p->colour_index >= 0)
        if (auto* a = get_app())
            if (juce::isPositiveAndBelow (p->colour_index, a->get_app_state().get_num_colours()))
            {
                auto const c = a->get_app_state().get_colour (p->colour_index);
                strip.setColour (juce::Slider::thumbColourId, c);
                strip.setColour (juce::Slider::rotarySliderFillColourId, c);
            }

    // These are plain pointers, so the section and its slider must outlive their use here.
    bindings.push_back ({ &strip, &section, source });
}

void PerfMixer::bind_to_session (juce::Array<juce::Colour> const& colours)
{
    kel_gui::UIComponent_Section* drums[] = { &session.drum_1, &session.drum_2, &session.drum_3, &session.drum_4 };

    for (int i = 0; i < juce::jmin (num_strips, channels.size()); ++i)
    {
        auto& strip = *channels[i];

        // Strips 0 and 1 take master controls 0 and 1; a drum strip takes control 5 of its own
        // section, so strip 3 uses drum_2.
        if (i < 2)
            bind (strip.level, session.master_section, i);
        else
            bind (strip.level, *drums[i - 2], 5);

        bind (strip.pan, session.pan_section, i);
        // The offsets skip the controls ahead of the sends: strip 2 gets delay control 8 and
        // reverb control 5.
        bind (strip.delay, session.delay_section, i + 6);
        bind (strip.reverb, session.reverb_section, i + 3);
        strip.pan.setDoubleClickReturnValue (true, 0.0);

        for (auto* knob : { &strip.pan, &strip.delay, &strip.reverb })
            knob->setVisible (true);
    }

    set_colours (colours);
}

void PerfMixer::sliderValueChanged (juce::Slider* slider)
{
    for (auto const& b : bindings)
        if (b.strip == slider)
        {
            // The shared value already holds the new position, so the section gets its own slider,
            // not the strip. Returning at the first match reports a move once.
            b.section->slider_moved (b.source);
            return;
        }
}

void PerfMixer::resized()
{
    // The session filter's cutoff and resonance.
    for (auto [knob, control] : { std::pair<juce::Slider*, int> { &cutoff_knob, 2 }, { &res_knob, 3 } })
        if (auto* source = slider_of (session.master_section, control))
            knob->getValueObject().referTo (source->getValueObject());

    auto const w = getWidth(), h = getHeight();
    auto const strips_w = juce::jmax (0, (int) (M::strips_w * w));
    layout ({ 0, 0, strips_w, juce::jmax (0, (int) (M::strips_h * h)) });

    auto const k = juce::jmin ((int) (M::filter_w * w), w);
    juce::FlexBox right;
    right.flexDirection = juce::FlexBox::Direction::column;
    right.items.add (juce::FlexItem (cutoff_knob).withFlex (1.0f));
    right.items.add (juce::FlexItem (res_knob).withFlex (1.0f));
    right.items.add (juce::FlexItem (fx_button).withFlex (1.0f).withMaxHeight (M::fx_max_h));
    right.performLayout (juce::Rectangle<int> (w - k, 0, k, h));

    // The mute row sits on the bottom edge, only as wide as the strips; capping it at h keeps its
    // top from going negative.
    auto const m = juce::jmin (h, (int) (M::mutes_h * h));
    juce::FlexBox mutes;

    for (auto* mute : mute_buttons)
        mutes.items.add (juce::FlexItem (*mute).withFlex (1.0f).withMaxHeight (M::mute_max_h).withMargin ({ 0.0f, M::mute_gap, 0.0f, M::mute_gap }));

    mutes.performLayout (juce::Rectangle<int> (0, h - m, strips_w, m));
}

void PerfMixer::buttonClicked (juce::Button* button)
{
    // The button has already toggled by now, so without a hub only its look changes.
    auto* hub = dynamic_cast<MIDIProcessor*> (get_hub());

    if (hub == nullptr)
        return;

    if (button == &fx_button)
    {
        auto* registry = hub->get_params();

        if (auto* p = registry != nullptr ? registry->get_param_ ("/fx/enable") : nullptr)
        {
            kel_midi::Control_Address const address { 0, 16, p->index };
            hub->output_control (address, fx_button.getToggleState() ? 0 : 1,
                                 kel_midi::Send_Flags::apply | kel_midi::Send_Flags::force);
        }

        return;
    }

    // Buttons were added in strip order, so the third gives 2, the "Drum 1" strip. An unknown
    // button gives -1 and is ignored.
    auto const i = mute_buttons.indexOf (dynamic_cast<kel_gui::MyTextButton*> (button));

    if (i >= 0)
        hub->set_mute (i, button->getToggleState());
}

} // namespace kel_kf::Reruzov
