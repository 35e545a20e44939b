/*
 * Builds the modulator page and the destination lists its sections share. The constructor
 * completes dest_names and dest_params before it makes the sections, which fill their grids from
 * the names and keep a reference to the parameters. resized() nests two rows of modulators and the
 * two strips in one column, and is_component_dirty() stops at the first dirty section it meets.
 */
#include "kel_gui/vmod/VMods.h"
#include "kel_gui/main/MainGUI_Base.h"
#include "kel_app/AppState.h"
#include "kel_app/AudioApp_Interface.h"
#include "kel_midi/params/Parameters.h"

namespace kel_gui
{

VMods::VMods (kel_app::AudioApp_Interface* application, kel_midi::Parameters& params, int colour, int, float ratio)
    : UIComponent_Base (application, "VMods"),
      registry (params),
      colour_index (colour),
      lfos (application, params, colour, -1, ratio),
      envs (application, colour, -1, ratio)
{
    addAndMakeVisible (lfos);
    addAndMakeVisible (envs);

    // Names without their line breaks (nothing in their place).
    dest_names.add ("None");
    // The null partner of "None" keeps both lists in step: dest_params[i] belongs to
    // dest_names[i].
    dest_params.add (nullptr);

    for (auto* p : registry.vmod_destinations)
    {
        // A null entry is left out of both lists, so A, null, B become indices 1 and 2.
        if (p == nullptr)
            continue;

        dest_names.add (p->display_name.removeCharacters ("\r\n"));
        dest_params.add (p);
    }

    for (int i = 0; i < num_mods; ++i)
        addAndMakeVisible (vmods.add (new VMod (application, *this, i, dest_names, dest_params)));
}

VMods::~VMods()
{
    // The sections go first: their callbacks read the destination list.
    vmods.clear();
}

void VMods::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colours::black);
}

bool VMods::is_component_dirty (bool) const
{
    for (auto* s : vmods)
        if (s->is_dirty (true))
            return true;

    for (auto* s : lfos.lfo_sections)
        if (s->is_dirty (true))
            return true;

    for (auto* s : envs.env_sections)
        if (s->is_dirty (true))
            return true;

    return false;
}

void VMods::resized()
{
    auto row_of = [this] (int first) {
        juce::FlexBox row;

        // With first at 4 this takes modulators 4 to 7; the last one gets no right margin.
        for (int i = first; i < first + num_mods / 2 && i < vmods.size(); ++i)
            row.items.add (juce::FlexItem (*vmods[i]).withFlex (1.0f).withMargin ({ 0, i + 1 < first + num_mods / 2 ? (float) gap : 0.0f, 0, 0 }));

        return row;
    };

    // A FlexItem only points to its nested box, so both rows must live until performLayout().
    auto top = row_of (0);
    auto bottom = row_of (num_mods / 2);
    juce::FlexBox column;
    column.flexDirection = juce::FlexBox::Direction::column;
    column.items.add (juce::FlexItem (top).withFlex (1.0f).withMargin ({ 0, 0, (float) gap, 0 }));
    column.items.add (juce::FlexItem (bottom).withFlex (1.0f));
    // The shares add up to 3.5: a height of 705 less the gap of 5 gives rows of 200 and strips of
    // 150.
    column.items.add (juce::FlexItem (lfos).withFlex (0.75f));
    column.items.add (juce::FlexItem (envs).withFlex (0.75f));
    column.performLayout (getLocalBounds());
}

std::unique_ptr<juce::Component> build_vmods_page (Toolkit_Window& window)
{
    auto* application = window.get_app();

    if (application == nullptr || ! application->get_app_state().get_switch ("has_vmod"))
        return nullptr;

    return window.main_window()->create_vmods();
}

} // namespace kel_gui
