/*
 * Lays out four envelope sections in a row, each with its controls and a graph over the first four
 * of them. On a resize a section runs its flex layout first and place_graph second, because the
 * graph takes its place from the bounds the layout has just set. The graph setting is read again
 * on each resize, so a change to it shows at the next layout.
 */
#include "kel_gui/vmod/Envs.h"
#include "kel_gui/vmod/VModSections.h"
#include "kel_app/AppState.h"
#include "kel_app/AudioApp_Interface.h"
#include "kel_gui/labelled/LabelSlider.h"

namespace kel_gui
{

namespace
{
    // A null control comes out as null too, since dynamic_cast passes null through, so callers
    // need to test only the result.
    juce::Slider* slider_of (juce::Component* control)
    {
        if (auto* labelled = dynamic_cast<LabelSlider*> (control))
            return &labelled->slider;

        return dynamic_cast<juce::Slider*> (control);
    }
}

//==============================================================================================
// A section

Env::Env (kel_app::AudioApp_Interface* application, Envs& strip, int index)
    : UIComponent_Section (application, "/venv", "Env ", 0, vmod_section_options (index)), envs_page (strip)
{
    key_filter = prefix + "/";

    if (auto* registry = get_registry())
    {
        envelope = std::make_unique<Envelope> (*registry);

        // The layout in resized has six cells, one for each expected parameter. Any other count is
        // dumped, and the section is still built.
        if (set_parameters (*registry, prefix, false) != num_params)
            dump();

        addAndMakeVisible (*envelope);
        envelope->set_type (EnvelopeDisplay::type_adsr, prefix, -1);
    }

    set_label_colour (envs_page.colour_index, 1.0f);
}

Env::~Env()
{
    envelope.reset();
}

bool Env::graph_shown()
{
    auto* a = get_app();
    // On unless the user turned it off, as for the synth pages' envelopes.
    return a == nullptr || (bool) a->get_app_state().get_setting_with_default ("show_env", true);
}

void Env::resized()
{
    simple_layout (juce::FlexBox::Direction::column, { { 1 }, { 1 }, { 1 }, { 1 }, { 1, 1 } }, {}, {}, {}, {});
    place_graph (graph_shown());
}

void Env::place_graph (bool shown)
{
    if (envelope == nullptr)
        return;

    auto* first = get_control (0);

    if (first == nullptr)
    {
        envelope->setVisible (false);
        return;
    }

    // For a first control 100 pixels high the graph takes the top 35, and each knob keeps the 65
    // below.
    auto const first_area = first->getBounds();
    auto const graph_h = juce::roundToInt ((float) first_area.getHeight() * graph_share);
    // Four control widths: to the right edge of the fourth column when it is there.
    auto* fourth = get_control (graph_columns - 1);
    auto const right = fourth != nullptr ? fourth->getRight() : first_area.getX() + graph_columns * first_area.getWidth();
    envelope->setBounds (first_area.getX(), first_area.getY(), right - first_area.getX(), graph_h);
    envelope->setVisible (shown);

    // The trim works on the current bounds, so it is right only straight after simple_layout. A
    // second call without a new layout would cut another share off controls already shortened.
    for (int i = 0; i < graph_columns; ++i)
    {
        auto* control = get_control (i);
        auto* slider = slider_of (control);

        if (slider == nullptr)
            continue;

        if (shown)
        {
            slider->setSliderStyle (juce::Slider::RotaryVerticalDrag);
            control->setBounds (control->getBounds().withTrimmedTop (graph_h));
        }
        else
            slider->setSliderStyle (juce::Slider::LinearVertical);

        // Called outright because JUCE sends no resized when the bounds stay the same, as they do
        // with the graph hidden, although the slider style may have changed.
        control->resized();
    }
}

//==============================================================================================
// The strip

Envs::Envs (kel_app::AudioApp_Interface* application, int colour, int, float)
    : UIComponent_Base (application, "Envs"), colour_index (colour)
{
    for (int i = 0; i < num_envs; ++i)
        addAndMakeVisible (env_sections.add (new Env (application, *this, i)));
}

Envs::~Envs() = default;

void Envs::resized()
{
    lay_out_strip (env_sections, getLocalBounds(), gap);
}

} // namespace kel_gui
