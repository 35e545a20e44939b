#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace kel_midi
{

class Parameter;

// The device parameter a host parameter stands for (not owned).
class KnobforgeHostParameter
{
public:
    explicit KnobforgeHostParameter (Parameter* bound) : parameter (bound) {}

    Parameter* parameter;
    // Its place among the host parameters, as the registry published it (the processor's index
    // of it once added).
    int host_position = -1;

protected:
    // A value the host set, as a fraction of the bound parameter's range (0 outside it), handed
    // to its registry with the host parameter's place. Nothing without a registry.
    void host_changed (int value) const;
    // The bound parameter's mapping name, cut to at most max_length characters.
    juce::String name_of (int max_length) const;
};

// Host parameters over the device parameters published to a plug-in host. The processor owns
// them once added; each keeps a plain pointer to its parameter, which keeps one back.
//
// Threads: valueChanged runs on whatever thread the host sets parameters from; it takes no lock
// and touches no component (see Parameters::audioProcessorParameterChanged).
class KnobforgeHostInt : public juce::AudioParameterInt, public KnobforgeHostParameter
{
public:
    KnobforgeHostInt (Parameter* bound, juce::String const& id, juce::String const& name, int min, int max,
                      int default_value, juce::String const& label);

    juce::String getName (int max_length) const override { return name_of (max_length); }
    juce::NormalisableRange<float> const& getNormalisableRange() const override { return m_range; }

protected:
    void valueChanged (int value) override;

private:
    void set_range (int min, int max);

    juce::NormalisableRange<float> m_range;
};

class KnobforgeHostChoice : public juce::AudioParameterChoice, public KnobforgeHostParameter
{
public:
    KnobforgeHostChoice (Parameter* bound, juce::String const& id, juce::String const& name,
                         juce::StringArray const& choices, int default_item, juce::String const& label);

    juce::String getName (int max_length) const override { return name_of (max_length); }
    juce::NormalisableRange<float> const& getNormalisableRange() const override { return m_range; }

protected:
    void valueChanged (int index) override;

private:
    void set_range();

    juce::StringArray m_choices;
    juce::NormalisableRange<float> m_range;
};

class KnobforgeHostBool : public juce::AudioParameterBool, public KnobforgeHostParameter
{
public:
    KnobforgeHostBool (Parameter* bound, juce::String const& id, juce::String const& name, bool default_on);

    juce::String getName (int max_length) const override { return name_of (max_length); }

protected:
    void valueChanged (bool on) override;
};

} // namespace kel_midi
