/*
 * Carries values from a plug-in host to the device parameters. The Int and Choice classes give
 * JUCE their own m_range, which turns the host's 0 to 1 into a whole number. JUCE then calls
 * valueChanged, and host_changed turns that number into a fraction of the bound parameter's range
 * and passes it to the registry with host_position. The two ranges are separate, so this fraction
 * can differ from the one the host set.
 */
#include "kel_midi/params/KnobforgeHost.h"
#include "kel_midi/params/Parameter.h"
#include "kel_midi/params/Parameters.h"

#include <cmath>

namespace kel_midi
{

namespace
{
    // Halves go to the even neighbour, as the device values are rounded everywhere else.
    float snap (float start, float end, float v)
    {
        return std::nearbyint (juce::jlimit (start, end, v));
    }

    juce::ParameterID id_of (juce::String const& id)
    {
        return { id, 0 };
    }
}

//==============================================================================
void KnobforgeHostParameter::host_changed (int value) const
{
    auto* registry = parameter != nullptr ? parameter->owner : nullptr;

    if (registry == nullptr)
        return;

    auto const min = parameter->min, max = parameter->max;
    // With a range of 0 to 128, 32 gives 0.25. A value outside goes to 0, not to the nearer end:
    // 160 gives 1.25 and then 0.
    auto fraction = value == min || max == min ? 0.0f : (float) (value - min) / (float) (max - min);

    if (fraction > 1.0f || fraction < 0.0f)
        fraction = 0.0f;

    registry->audioProcessorParameterChanged (nullptr, host_position, fraction);
}

juce::String KnobforgeHostParameter::name_of (int max_length) const
{
    if (max_length <= 0 || parameter == nullptr)
        return {};

    // The host sees mapping_name as it is at the time of the call, not the name given to the
    // constructor.
    return parameter->mapping_name.substring (0, max_length);
}

//==============================================================================
KnobforgeHostInt::KnobforgeHostInt (Parameter* bound, juce::String const& id, juce::String const& param_name, int min, int max,
                                    int default_value, juce::String const& param_label)
    : juce::AudioParameterInt (id_of (id), param_name, min, max, default_value, juce::AudioParameterIntAttributes().withLabel (param_label)),
      KnobforgeHostParameter (bound)
{
    set_range (min, max);
}

void KnobforgeHostInt::set_range (int min, int max)
{
    // With 10 to 20, a host value of 0.25 gives 12.5, which snap makes 12; 12 goes back as 0.2.
    m_range = { (float) min, (float) max,
                [] (float start, float end, float v) { return juce::jlimit (start, end, start + (end - start) * v); },
                [] (float start, float end, float v) { return juce::jlimit (0.0f, 1.0f, (v - start) / (end - start)); },
                snap };
    m_range.interval = 1.0f;
}

void KnobforgeHostInt::valueChanged (int value)
{
    // Values outside the bound range are dropped here, where host_changed would report them as 0.
    if (parameter == nullptr || value < parameter->min || value > parameter->max)
        return;

    host_changed (value);
}

//==============================================================================
KnobforgeHostChoice::KnobforgeHostChoice (Parameter* bound, juce::String const& id, juce::String const& param_name,
                                          juce::StringArray const& param_choices, int default_item, juce::String const& param_label)
    : juce::AudioParameterChoice (
          id_of (id), param_name, param_choices, default_item,
          juce::AudioParameterChoiceAttributes()
              .withLabel (param_label)
              .withStringFromValueFunction ([param_choices] (int index, int) { return juce::isPositiveAndBelow (index, param_choices.size()) ? param_choices[index] : juce::String(); })
              .withValueFromStringFunction ([param_choices] (juce::String const& text) { return param_choices.indexOf (text); })),
      KnobforgeHostParameter (bound),
      m_choices (param_choices)
{
    // m_choices must be filled first, as its size sets the end: five choices give 0 to 4, so 0.3
    // becomes 1.2 and then item 1.
    set_range();
}

void KnobforgeHostChoice::set_range()
{
    m_range = { 0.0f, (float) (m_choices.size() - 1),
                [] (float, float end, float v) { return juce::jlimit (0.0f, end, v * end); },
                [] (float, float end, float v) { return juce::jlimit (0.0f, 1.0f, v / end); },
                snap };
    m_range.interval = 1.0f;
}

void KnobforgeHostChoice::valueChanged (int index)
{
    // The index counts as a value in the bound range: 3 in 0 to 4 gives 0.75.
    host_changed (index);
}

//==============================================================================
KnobforgeHostBool::KnobforgeHostBool (Parameter* bound, juce::String const& id, juce::String const& param_name, bool default_on)
    : juce::AudioParameterBool (id_of (id), param_name, default_on), KnobforgeHostParameter (bound)
{
}

void KnobforgeHostBool::valueChanged (bool on)
{
    host_changed (on ? 1 : 0);
}

} // namespace kel_midi
