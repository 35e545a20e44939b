#include "Bench_Brief.h"
#include "kel_audio_app/AppState.h"

#include <benchmark/benchmark.h>

// Panels read settings and switches on every refresh; these lookups must stay cheap.

static kel_audio_app::AppState& bench_state()
{
    static kel_audio_app::AppState state (nullptr, { "Knobforge-Reruzov", "Reruzov", "Reruzov" });
    static bool filled = [] {
        for (int i = 0; i < 400; ++i)
            state.set_setting ("key_" + juce::String (i), i);
        return true;
    }();
    juce::ignoreUnused (filled);
    return state;
}

static void BM_GetSetting (benchmark::State& s)
{
    auto& state = bench_state();
    juce::String const key ("key_399");

    for (auto _ : s)
        benchmark::DoNotOptimize (state.get_setting (key, juce::String ("0")));
}
BENCHMARK (BM_GetSetting);

static void BM_GetSwitch (benchmark::State& s)
{
    auto& state = bench_state();
    juce::String const name ("has_control_rhm");

    for (auto _ : s)
        benchmark::DoNotOptimize (state.get_switch (name));
}
BENCHMARK (BM_GetSwitch);

// Tuning texts, user layouts and custom scales are split at their separators in one pass:
// the time grows in proportion to the number of separators.
#include "kel_app/SettingsText.h"

static void BM_SplitSettingsText (benchmark::State& s)
{
    auto const separators = (int) s.range (0);
    auto const text = juce::String::repeatedString ("60:61:0;", separators);

    for (auto _ : s)
        benchmark::DoNotOptimize (kel_app::SettingsText::split_keep_empty (text, ';').size());

    s.SetComplexityN (separators);
}
BENCHMARK (BM_SplitSettingsText)->Arg (1000)->Arg (10000)->Arg (25000)->Arg (100000)->Complexity (benchmark::oN)
    ->Unit (benchmark::kMillisecond);

//==============================================================================
// The host's audio thread: one block of 512 samples carrying 64 host events (notes,
// controllers, program changes and sysex). The block must only queue them: no lock, no
// sleep, no device traffic. "worst_us" is the slowest block seen; "blocks_over_20us" counts the
// blocks the scheduler or an interrupt slowed (run with a real-time priority, as a host's audio
// thread has: chrt -f 80).

#include "kel_audio_app/AudioApp_Base.h"
#include "kel_kfmod_reruzov/AudioProcessor.h"
#include "kel_midi/MIDIProcessor.h"
#include "platform/LoopbackMidiBackend.h"
#include "platform/Platform.h"

#include <chrono>
#include <cstdlib>
#include <juce_gui_basics/juce_gui_basics.h>

namespace
{

// The processor builds its files under HOME: a fresh folder keeps the bench from touching the
// user's own.
void use_temporary_home()
{
    static juce::TemporaryFile home;
    home.getFile().createDirectory();
    setenv ("HOME", home.getFile().getFullPathName().toRawUTF8(), 1);
}

std::unique_ptr<kel_platform::Platform> bench_platform()
{
    auto platform = kel_platform::Platform::create_desktop();
    platform->midi = std::make_unique<kel_platform::LoopbackMidiBackend>();
    return platform;
}

juce::MidiBuffer host_events()
{
    juce::MidiBuffer midi;
    juce::uint8 const sysex[] = { 0x00, 0x20, 0x29, 0x01, 0x11, 0x01, 0x00, 0x00 };

    for (int i = 0; i < 64; ++i)
    {
        auto const at = i * 8;
        switch (i % 8)
        {
            case 0: midi.addEvent (juce::MidiMessage::programChange (1 + i % 2, i % 64), at); break;
            case 1: midi.addEvent (juce::MidiMessage::createSysExMessage (sysex, (int) sizeof (sysex)), at); break;
            case 2: midi.addEvent (juce::MidiMessage::controllerEvent (1, 74, i), at); break;
            case 3: midi.addEvent (juce::MidiMessage::pitchWheel (1, 8192 + i), at); break;
            default: midi.addEvent (juce::MidiMessage::noteOn (1, 36 + i, (juce::uint8) 90), at); break;
        }
    }

    return midi;
}

} // namespace

static void BM_ProcessBlockWithHostMidi (benchmark::State& s)
{
    juce::ScopedJuceInitialiser_GUI juce_init;
    use_temporary_home();
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_VST3);
    kel_kf::Reruzov::AudioProcessor processor (bench_platform());
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
    processor.init();
    processor.prepareToPlay (48000.0, 512);

    auto* hub = processor.get_app()->get_hub();
    hub->midi_thru = true;

    auto const events = host_events();
    juce::AudioBuffer<float> audio (2, 512);
    double worst_us = 0.0;
    int over_20us = 0;

    // A host runs blocks before the first one that counts: the rings and buffers are touched once.
    for (int i = 0; i < 100; ++i)
    {
        auto midi = events;
        processor.processBlock (audio, midi);
    }

    for (auto _ : s)
    {
        auto midi = events;
        auto const start = std::chrono::steady_clock::now();
        processor.processBlock (audio, midi);
        auto const took = std::chrono::duration<double, std::micro> (std::chrono::steady_clock::now() - start).count();
        worst_us = std::max (worst_us, took);
        over_20us += took > 20.0 ? 1 : 0;
        benchmark::DoNotOptimize (midi.getNumEvents());
    }

    s.counters["worst_us"] = worst_us;
    s.counters["blocks_over_20us"] = over_20us;
    processor.releaseResources();
}
BENCHMARK (BM_ProcessBlockWithHostMidi)->Iterations (kf_bench::iterations (20000));

//==============================================================================
// An SD-state reply that says the card holds banks grows the Zezozi bank from 128 to 2048
// slots. The message thread must stay free while that happens: "blocked_ms" is the longest it
// was kept busy by one message (it must stay under 100 ms); the time per iteration runs from
// the reply to the bank holding all 2048 slots. "shrink_blocked_ms": the same for the reply
// that takes it back to 128 (not timed).

#include "kel_app/App_Base.h"
#include "kel_kfmod_reruzov/Sysex_Processor.h"
#include "kel_midi/Presets.h"

namespace juce
{
// The platform's dispatch step of JUCE's message loop.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
}

namespace
{

void write_startup_mode (juce::String const& mode)
{
    juce::PropertiesFile startup (kel_app::App_Base::make_properties_options (
        "Knobforge-Reruzov", ".startup", kel_platform::XdgPaths()));
    startup.setValue ("startup", mode);
    startup.save();
}

std::vector<juce::uint8> sd_reply (kel_kf::Reruzov::Sysex_Processor& layer, juce::uint8 state)
{
    auto reply = layer.get_sysex_header (false);
    reply.insert (reply.end(), kel_kf::Reruzov::CHECK_ZEZOZI_SD.begin(), kel_kf::Reruzov::CHECK_ZEZOZI_SD.end());
    reply.push_back (state);
    return reply;
}

// Delivers messages until the bank has size slots; the longest single message, in ms.
double pump_until_size (kel_midi::Presets const& bank, int size)
{
    double worst_ms = 0.0;

    while (bank.size() != size)
    {
        auto const start = std::chrono::steady_clock::now();

        if (! juce::dispatchNextMessageOnSystemQueue (true))
            juce::Thread::sleep (1);   // nothing queued: the work is elsewhere

        auto const took = std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now() - start).count();
        worst_ms = std::max (worst_ms, took);
    }

    return worst_ms;
}

} // namespace

static void BM_ZezoziBankGrowsOnSdReply (benchmark::State& s)
{
    juce::ScopedJuceInitialiser_GUI juce_init;
    juce::MessageManager::getInstance()->setCurrentThreadAsMessageThread();
    use_temporary_home();
    write_startup_mode ("zezozi");
    kel_kf::Reruzov::AudioProcessor processor (bench_platform());
    processor.init();

    auto* app = processor.get_app();
    app->get_app_state().set_switch ("zezozi_has_banks", true);
    auto& bank = *dynamic_cast<kel_midi::Presets*> (app->get_presets());
    auto& layer = *dynamic_cast<kel_kf::Reruzov::Sysex_Processor*> (app->get_hub()->get_sysex_processor());
    auto const grow = sd_reply (layer, 3), shrink = sd_reply (layer, 1);

    // What the start-up queued (the window among it) is not the bank's doing.
    while (juce::dispatchNextMessageOnSystemQueue (true)) {}

    double worst_ms = 0.0, shrink_ms = 0.0;

    for (auto _ : s)
    {
        s.PauseTiming();
        layer.handle_incoming_sysex (0, shrink.data(), (int) shrink.size());
        shrink_ms = std::max (shrink_ms, pump_until_size (bank, 128));
        s.ResumeTiming();

        layer.handle_incoming_sysex (0, grow.data(), (int) grow.size());
        worst_ms = std::max (worst_ms, pump_until_size (bank, 2048));
    }

    s.counters["blocked_ms"] = worst_ms;
    s.counters["shrink_blocked_ms"] = shrink_ms;
}
BENCHMARK (BM_ZezoziBankGrowsOnSdReply)->Iterations (kf_bench::iterations (5))->Unit (benchmark::kMillisecond)->UseRealTime();

//==============================================================================
// Start-up of the Zezozi editor, to its model being complete: the first start also writes one
// file per patch slot (128), a later start only points the bank at them. Each iteration starts
// in a fresh HOME ("first") or in the one the first start left ("later").

static void BM_StartUp (benchmark::State& s)
{
    juce::ScopedJuceInitialiser_GUI juce_init;
    auto const first = s.range (0) != 0;
    juce::TemporaryFile home;

    for (auto _ : s)
    {
        s.PauseTiming();

        if (first)
            home.getFile().deleteRecursively();

        home.getFile().createDirectory();
        setenv ("HOME", home.getFile().getFullPathName().toRawUTF8(), 1);
        write_startup_mode ("zezozi");
        s.ResumeTiming();

        kel_kf::Reruzov::AudioProcessor processor (bench_platform());
        processor.init();
        benchmark::DoNotOptimize (processor.get_app()->get_presets()->size());
    }

    home.getFile().deleteRecursively();
}
BENCHMARK (BM_StartUp)->ArgName ("first")->Arg (1)->Arg (0)->Iterations (kf_bench::iterations (5))->Unit (benchmark::kMillisecond)->UseRealTime();

//==============================================================================
// The first start writes every slot's file: 128 files of a patch's size, each synced, or the
// batch synced once at its end.

#include "kel_app/SafeFile.h"

static void BM_FirstStartSlotFiles (benchmark::State& s)
{
    auto const batched = s.range (0) == 1;
    auto const folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("kf_slots", {}, false);
    juce::String const patch = juce::String::repeatedString ("<Value key=\"/s1/filter/cutoff\" val=\"64\"/>\n", 150);

    for (auto _ : s)
    {
        for (int i = 0; i < 128; ++i)
            kel_app::write_file_atomically (folder.getChildFile ("Patch_" + juce::String (i) + ".xml"), patch,
                                            batched ? kel_app::Durability::batched : kel_app::Durability::synced);

        if (batched)
            kel_app::sync_folder (folder);
    }

    folder.deleteRecursively();
    s.SetLabel (batched ? "batched, one sync" : "each synced");
}
BENCHMARK (BM_FirstStartSlotFiles)->Arg (0)->Arg (1)->Unit (benchmark::kMillisecond)->Iterations (kf_bench::iterations (5));
