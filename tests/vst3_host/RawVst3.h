#pragma once

// A host that drives the bundle through the bare VST3 interfaces, call by call, the way a DAW
// such as Ardour does: its own copy of every parameter value (what the DAW shows and saves),
// values handed to the edit controller at once and to the processor with the next block, and
// the two states (component and controller) saved and restored as separate streams.

#include <juce_core/juce_core.h>

#include <map>
#include <memory>
#include <mutex>
#include <vector>

namespace kf_vst3_host
{

class RawVst3
{
public:
    // What a DAW keeps of an instance in its project.
    struct Project
    {
        juce::MemoryBlock component;
        juce::MemoryBlock controller;
        std::map<juce::uint32, double> values;   // every parameter, by its id
    };

    // Loads the bundle, makes the component and its controller and connects them; processing
    // starts with the first block. failure() says what went wrong.
    explicit RawVst3 (juce::File const& bundle);
    ~RawVst3();

    juce::String failure() const;

    // The id of the parameter with this title, or -1.
    juce::int64 find (juce::String const& title) const;

    // The host moves a parameter: the controller hears it now, the processor with the next block.
    void set_parameter (juce::uint32 id, double value);

    // The value the host shows for the parameter (its own copy, kept up to date by the
    // plug-in's edits and restarts).
    double shown (juce::uint32 id) const;

    // The value the plug-in's controller reports.
    double reported (juce::uint32 id) const;

    // Runs blocks with a note-on every hundredth; true while every block stays silent.
    bool process (int blocks);

    Project save() const;

    // Hands both saved states to the plug-in (component, then controller) and reads every
    // value back, as a DAW does after loading a state.
    void load_state (Project const& project);

    // Waits until the plug-in's own message thread has run what the plug-in posted before now
    // (its restart requests and edits reach the host from there): reading the component's state
    // takes that thread's lock, which JUCE grants only once the messages queued before the
    // request have run.
    void settle() const;

private:
    juce::MemoryBlock component_state() const;

    void start();

    struct Module;
    struct Objects;

    std::unique_ptr<Module> m_module;
    std::unique_ptr<Objects> m_objects;
    juce::String m_failure;
};

} // namespace kf_vst3_host
