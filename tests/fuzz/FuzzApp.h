#pragma once

#include "kel_kfmod_reruzov/AudioProcessor.h"
#include "kel_kfmod_reruzov/MIDIProcessor.h"
#include "kel_kfmod_reruzov/Parameters.h"
#include "kel_kfmod_reruzov/Sysex_Processor.h"
#include "kel_midi/Presets.h"

#include <juce_core/juce_core.h>
#include <optional>

namespace kf_fuzz
{

// One Reruzov application as the fuzz entry points drive it: built once per process and
// operation mode on test platforms (fake clock, fake dialogs, no MIDI devices) in a temporary
// HOME, handshake done, start-up complete. Lives until the process ends.
//
// Threads: the message thread only (the thread that calls the entry points).
struct App
{
    enum class Mode { reruzov, zezozi, vst3 };

    kel_kf::Reruzov::AudioProcessor* processor = nullptr;
    kel_kf::Reruzov::MIDIProcessor* hub = nullptr;
    kel_kf::Reruzov::Sysex_Processor* layer = nullptr;
    kel_kf::Reruzov::Parameters* params = nullptr;
    kel_midi::Presets* bank = nullptr;
    Mode mode = Mode::reruzov;
};

// Initialises JUCE on the calling thread unless it already runs (the replay test's main does it).
void ensure_juce();

// The application of the mode, built on first use. vst3 is a plug-in instance in Reruzov mode.
App& app (App::Mode mode);

// A folder of the temporary HOME that the entry points may fill and empty.
juce::File scratch_folder (juce::String const& name);

// The temporary HOME of the process.
juce::File home();

// The bytes as the settings file hands a value over: text its check let through (strict UTF-8,
// no zero bytes), of at most max_bytes; nothing when the bytes are not such text.
std::optional<juce::String> settings_text (uint8_t const* data, size_t size, size_t max_bytes = (size_t) 1 << 16);

// Delivers every message already queued to the message thread.
void pump();

// Ends every application built so far, and JUCE when ensure_juce started it (the replay test
// and the seed writer call it before they return).
void release_apps();

// The process-wide wrapper flags as the plug-in instance set them, for the duration of a scope.
class Plugin_Flags
{
public:
    Plugin_Flags();
    ~Plugin_Flags();

private:
    bool m_standalone, m_vst, m_vst3, m_au;
};

} // namespace kf_fuzz
