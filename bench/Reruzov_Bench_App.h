#pragma once

#include "kel_audio_app/AudioApp_Base.h"
#include "kel_kfmod_reruzov/AudioProcessor.h"
#include "platform/LoopbackMidiBackend.h"
#include "platform/Platform.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdlib>
#include <memory>

namespace kf_bench
{

// The Reruzov application as the user starts it, in a temporary HOME, with in-process MIDI
// devices and no device attached. Threads: the message thread (the benchmark's).
struct Reruzov_Bench_App
{
    Reruzov_Bench_App()
    {
        home.getFile().createDirectory();
        setenv ("HOME", home.getFile().getFullPathName().toRawUTF8(), 1);
        auto platform = kel_platform::Platform::create_desktop();
        platform->midi = std::make_unique<kel_platform::LoopbackMidiBackend>();
        processor = std::make_unique<kel_kf::Reruzov::AudioProcessor> (std::move (platform));
        processor->init();
        controller = dynamic_cast<kel_audio_app::AudioApp_Base*> (processor->get_app());
    }

    ~Reruzov_Bench_App() { home.getFile().deleteRecursively(); }

    juce::ScopedJuceInitialiser_GUI juce_init;
    juce::TemporaryFile home;
    std::unique_ptr<kel_kf::Reruzov::AudioProcessor> processor;
    kel_audio_app::AudioApp_Base* controller = nullptr;
};

} // namespace kf_bench
