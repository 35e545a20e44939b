#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace kel_app
{

class Parameter_Interface;

// The parameter registry as the application core sees it. The first four slots are
// juce::AudioProcessorListener's: the two change callbacks stay abstract, the gesture
// callbacks keep the framework's empty defaults.
class Parameters_Interface : public juce::AudioProcessorListener
{
public:
    ~Parameters_Interface() override = default;

    // Whether the part in the editor differs from the slot the patch bar names: its values and
    // its name, compared with the reference the part's last load set. The one answer to
    // "changed": the window and the patch bar ask it, and the dirty flag is its last answer.
    // Message thread.
    virtual bool part_differs_from_slot() = 0;
    // Takes the answer again into the dirty flag after a change of `changed` (may be null);
    // returns it.
    virtual bool update_dirty_state (bool notify, Parameter_Interface* changed) = 0;
    virtual void refresh_dirty() = 0;
    virtual bool is_dirty() const = 0;
    virtual void set_bank_num (int bank) = 0;
    // Publishes the host parameters; returns their number, or -1 outside a plug-in.
    virtual int create_host_map (int reserved) = 0;
};

} // namespace kel_app
