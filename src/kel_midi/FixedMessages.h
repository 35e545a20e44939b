#pragma once

#include <juce_core/juce_core.h>
#include <vector>

// The universal identity request: F0 7E 7F 06 01 F7.
extern std::vector<juce::uint8> const SYSEX_ENQUIRY;

namespace kel_midi
{

// The engine's messages whose bytes never change (tuning messages get their program byte
// written into a copy at each use).
extern std::vector<juce::uint8> const FETCH_TUNING;
extern std::vector<juce::uint8> const FETCH_TUNING_REPLY;
extern std::vector<juce::uint8> const UPLOAD_TUNING;
extern std::vector<juce::uint8> const ENTER_BOOTLOAD;
extern std::vector<juce::uint8> const SESSION_DUMP_START;
extern std::vector<juce::uint8> const SESSION_HEADER;
extern std::vector<juce::uint8> const SAMPLE_HEADER;
extern std::vector<juce::uint8> const ZAMOZ_SESSION_HEADER;

// The system names of the devices any port has open, each at most once.
// Threads: used from the message thread and read by scans; guarded by its own lock.
class MIDIPorts
{
public:
    static void add_opened_in (juce::String const& name);
    static void add_opened_out (juce::String const& name);
    static void remove_opened_in (juce::String const& name);
    static void remove_opened_out (juce::String const& name);
    static juce::StringArray opened_ins();
    static juce::StringArray opened_outs();

private:
    static juce::CriticalSection& lock();
    static juce::StringArray m_opened_ins;    // guarded by lock()
    static juce::StringArray m_opened_outs;   // guarded by lock()
};

} // namespace kel_midi
