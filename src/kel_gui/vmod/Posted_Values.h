#pragma once

#include "kel_midi/params/Parameter.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

namespace kel_gui
{

// The value callbacks through which an editor section writes the application's modulation
// engine. A value set on the message thread is applied at once; a value set on any other thread
// (incoming MIDI, the host, a worker) is posted to the section as a command message and applied
// when the message arrives, so the engine is only written on the message thread, in the order
// the values came.
//
// A posted value travels in the command id: base + kind * kind_span + value + value_offset, so it
// never meets the ids the section handles for itself (those below base). Values beyond
// ±value_offset stop at its ends.
//
// Threads: follow, forget and apply on the message thread; the callbacks run on any thread and
// only post there. The owner calls forget (or lets the destructor do it) before anything apply
// reaches is destroyed: removal waits for a callback in progress, and a message posted before
// is dropped with the owner's weak reference.
class Posted_Values
{
public:
    using Apply = std::function<void (int kind, int value)>;

    static constexpr int base = 1 << 24;
    static constexpr int kind_span = 1 << 20;
    static constexpr int value_offset = 1 << 19;
    static constexpr int max_kinds = 64;

    static int command_id (int kind, int value);
    // Whether the id carries a value; if so, its kind and value.
    static bool decode (int id, int& kind, int& value);

    // The owner receives the posted ids in its handleCommandMessage and hands them to handle.
    Posted_Values (juce::Component& owner, Apply apply);
    ~Posted_Values();

    // Follows the parameter (none: nothing) with the kind; with call_now the value it holds is
    // applied at once.
    void follow (kel_midi::Parameter* parameter, int kind, bool call_now);
    // Removes every callback.
    void forget();
    // A command id from the owner: true when it carried a value, which is then applied.
    bool handle (int id);

    // The parameters followed, in order.
    juce::StringArray followed_keys() const;

private:
    struct Registration
    {
        kel_midi::Parameter* parameter;
        kel_midi::Parameter::Callback_Token token;
    };

    bool arrived (int kind, int value);

    juce::Component& owner;
    Apply apply;
    std::vector<Registration> registrations;   // message thread

    JUCE_DECLARE_NON_COPYABLE (Posted_Values)
};

} // namespace kel_gui
