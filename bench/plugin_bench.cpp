// A plug-in instance in a host that plays nothing: what its own threads cost while it idles, how
// long a host note takes from the audio thread to the device, and what keeping the state copy
// current costs the message thread.
//
// Goals: the instance's own threads wake at most 5 times a second above the framework's floor
// and take at most 0.05% of a core above it while the host runs blocks without MIDI; a host note
// reaches the device within 2 ms; four instances on four tracks take at most 0.5% of a core
// above the host with four empty tracks.
// Floors: JUCE's timer thread, once any timer has run, wakes at least every 100 ms whether a
// timer is due or not (its wait is capped at 100 ms to keep the approximate millisecond counter
// fresh); that is about 10 wake-ups a second the application cannot remove. The idle benchmark
// measures that floor first, in the same process before the instance exists (the timer thread
// and the message thread with one timer run and nothing else), and prints the instance's figures
// beside it. A bare hand-over of a wake between two threads (the same signal the audio thread
// gives) is what any note pays before the instance's own work.

#include "Bench_Brief.h"
#include "Reruzov_Bench_App.h"
#include "kel_midi/Wake_Signal.h"
#include "kel_midi/params/Parameters.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <thread>
#include <vector>

#include <sys/syscall.h>
#include <unistd.h>

namespace juce
{
// The platform's dispatch step of JUCE's message loop.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
}

namespace
{

constexpr double goal_wakeups_above_floor_per_s = 5.0;
constexpr double goal_cpu_above_floor_percent = 0.05;
// JUCE's timer thread, as /proc names it.
juce::String const timer_thread_name = "JUCE Timer";
constexpr double goal_note_ms = 2.0;

// The process's threads: CPU nanoseconds and context switches (voluntary and not) of each.
struct Thread_Use
{
    juce::String name;
    juce::int64 cpu_ns = 0;
    juce::int64 switches = 0;
};

std::map<juce::String, Thread_Use> threads_now()
{
    std::map<juce::String, Thread_Use> threads;

    for (auto const& entry : juce::RangedDirectoryIterator (juce::File ("/proc/self/task"), false, "*", juce::File::findDirectories))
    {
        auto const dir = entry.getFile();
        Thread_Use use;
        use.name = dir.getChildFile ("comm").loadFileAsString().trim();
        use.cpu_ns = dir.getChildFile ("schedstat").loadFileAsString().upToFirstOccurrenceOf (" ", false, false).getLargeIntValue();

        for (auto const& line : juce::StringArray::fromLines (dir.getChildFile ("status").loadFileAsString()))
            if (line.contains ("ctxt_switches:"))
                use.switches += line.fromFirstOccurrenceOf (":", false, false).trim().getLargeIntValue();

        threads[dir.getFileName()] = use;
    }

    return threads;
}

// The host's audio thread: a block of 256 samples at 48 kHz every 5.3 ms, with no MIDI, for each
// of its tracks' instances in turn.
class Host_Audio
{
public:
    explicit Host_Audio (std::vector<juce::AudioProcessor*> processors) : m_processors (std::move (processors))
    {
        m_thread = std::thread ([this]
        {
            m_id = juce::String ((juce::int64) syscall (SYS_gettid));
            juce::AudioBuffer<float> audio (2, 256);
            juce::MidiBuffer midi;
            auto next = std::chrono::steady_clock::now();

            while (! m_stop)
            {
                for (auto* processor : m_processors)
                {
                    processor->processBlock (audio, midi);
                    midi.clear();
                }

                next += std::chrono::microseconds (5333);
                std::this_thread::sleep_until (next);
            }
        });
    }

    ~Host_Audio()
    {
        m_stop = true;
        m_thread.join();
    }

    // Its thread's id, as /proc names it.
    juce::String id() const
    {
        while (m_id.isEmpty())
            std::this_thread::yield();
        return m_id;
    }

private:
    juce::String m_id;   // set once by the thread, before anything reads it

    std::vector<juce::AudioProcessor*> m_processors;
    std::atomic<bool> m_stop { false };
    std::thread m_thread;
};

// An instance as a host makes it, its device connected, ready to play.
kf_bench::Reruzov_Device_Bench_App* new_plugin()
{
    auto* made = new kf_bench::Reruzov_Device_Bench_App (juce::AudioProcessor::wrapperType_VST3);
    made->processor->prepareToPlay (48000.0, 256);
    made->hub->midi_thru = true;
    return made;
}

kf_bench::Reruzov_Device_Bench_App& plugin()
{
    static auto* app = new_plugin();
    return *app;
}

// Runs the message loop, as a host's message thread, until a timer set for the time has run;
// returns the seconds it ran. The loop ends on that timer's own message: with an instance that
// posts nothing at rest, a check of the clock after some other message could come just before
// the time and leave the loop waiting for a message that never comes.
double run_message_loop (double seconds)
{
    auto const start = juce::Time::getMillisecondCounterHiRes();
    auto done = std::make_shared<bool> (false);
    juce::Timer::callAfterDelay ((int) (seconds * 1000.0), [done] { *done = true; });

    while (! *done)
        juce::dispatchNextMessageOnSystemQueue (false);

    return (juce::Time::getMillisecondCounterHiRes() - start) / 1000.0;
}

// Wake-ups a second and percent of a core of some threads between two looks, over seconds.
struct Idle_Cost
{
    double wakeups_per_s = 0.0;
    double cpu_percent = 0.0;
    std::map<juce::String, double> wakeups_by_thread;   // "<name> <id>"

    void add (juce::String const& id, Thread_Use const& was, Thread_Use const& now, double seconds)
    {
        auto const wakeups = (double) (now.switches - was.switches) / seconds;
        wakeups_per_s += wakeups;
        cpu_percent += 100.0 * (double) (now.cpu_ns - was.cpu_ns) / 1e9 / seconds;
        wakeups_by_thread[now.name + " " + id] = wakeups;
    }
};

// The threads between two looks for which counted says yes.
template <typename Counted>
Idle_Cost idle_cost (std::map<juce::String, Thread_Use> const& start, std::map<juce::String, Thread_Use> const& end,
                     double seconds, Counted counted)
{
    Idle_Cost cost;

    for (auto const& [id, use] : end)
        if (auto const was = start.find (id); was != start.end() && counted (id, use))
            cost.add (id, was->second, use, seconds);

    return cost;
}

juce::String message_thread_id()
{
    return juce::String ((juce::int64) getpid());
}

// The framework's floor: the message loop run by a process in which one JUCE timer has run and
// nothing else is left, counted on JUCE's timer thread and the message thread. Measured before
// the instance exists.
Idle_Cost framework_floor (double seconds)
{
    struct Once : juce::Timer
    {
        void timerCallback() override { stopTimer(); }
    } once;

    once.startTimer (1);
    run_message_loop (0.2);
    auto const start = threads_now();
    auto const ran = run_message_loop (seconds);
    auto const end = threads_now();

    return idle_cost (start, end, ran, [] (juce::String const& id, Thread_Use const& use)
                      { return id == message_thread_id() || use.name == timer_thread_name; });
}

double idle_seconds() { return kf_bench::brief() ? 0.1 : 5.0; }

// The floor, measured once, before any instance exists, and the threads the process had then.
struct Floor
{
    Idle_Cost cost;
    std::map<juce::String, Thread_Use> threads;
};

Floor const& floor_before_instances()
{
    static Floor const floor = []
    {
        Floor measured;
        measured.cost = framework_floor (idle_seconds());
        measured.threads = threads_now();
        return measured;
    }();
    return floor;
}

// Instances idle while the host plays empty blocks through them: the wake-ups and CPU of the
// threads they started, of the message thread, which runs their timers, and of JUCE's timer
// thread (the host's audio thread is left out).
Idle_Cost idle_instances (std::vector<juce::AudioProcessor*> const& processors)
{
    auto const& before_instances = floor_before_instances().threads;
    Host_Audio host (processors);
    // The host settles, and the instances' start-up ticks (their first second) are over.
    run_message_loop (kf_bench::brief() ? 0.1 : 2.0);
    auto const start = threads_now();
    auto const ran = run_message_loop (idle_seconds());
    auto const end = threads_now();
    auto const host_id = host.id();

    return idle_cost (start, end, ran, [&] (juce::String const& id, Thread_Use const& use)
    {
        return id != host_id
               && (id == message_thread_id() || use.name == timer_thread_name || before_instances.count (id) == 0);
    });
}

// One instance, printed beside the framework's floor measured first.
void BM_IdleInstance (benchmark::State& state)
{
    auto const floor = floor_before_instances().cost;
    auto& app = plugin();
    Idle_Cost instance;

    for (auto _ : state)
        instance = idle_instances ({ app.processor.get() });

    for (auto const& [thread, wakeups] : instance.wakeups_by_thread)
        state.counters[("wakeups/s " + thread).toStdString()] = wakeups;

    state.counters["wakeups_per_s"] = instance.wakeups_per_s;
    state.counters["floor_wakeups_per_s"] = floor.wakeups_per_s;
    state.counters["above_floor_wakeups_per_s"] = instance.wakeups_per_s - floor.wakeups_per_s;
    state.counters["goal_above_floor_wakeups_per_s"] = goal_wakeups_above_floor_per_s;
    state.counters["cpu_percent"] = instance.cpu_percent;
    state.counters["floor_cpu_percent"] = floor.cpu_percent;
    state.counters["above_floor_cpu_percent"] = instance.cpu_percent - floor.cpu_percent;
    state.counters["goal_above_floor_cpu_percent"] = goal_cpu_above_floor_percent;

    std::printf ("idle instance: %.1f wake-ups/s (floor %.1f: JUCE's timer thread and the message thread bare; "
                 "%.1f above, goal <= %.0f), %.3f%% of a core (floor %.3f%%; %.3f%% above, goal <= %.2f%%)\n",
                 instance.wakeups_per_s, floor.wakeups_per_s, instance.wakeups_per_s - floor.wakeups_per_s,
                 goal_wakeups_above_floor_per_s, instance.cpu_percent, floor.cpu_percent,
                 instance.cpu_percent - floor.cpu_percent, goal_cpu_above_floor_percent);
}
BENCHMARK (BM_IdleInstance)->Iterations (1)->Unit (benchmark::kMillisecond)->UseRealTime();

// Four instances on four tracks of one host, which plays empty blocks through each: their cost
// above the framework's floor, which is the host's with four empty tracks (the host's audio
// thread, left out, is all an empty track costs). Goal: at most 0.5% of a core above it. A brief
// run plays two (each instance's start-up, its device's fetch, is most of the brief run's time).
constexpr double goal_four_above_floor_cpu_percent = 0.5;

void BM_FourIdleInstances (benchmark::State& state)
{
    auto const floor = floor_before_instances().cost;
    std::vector<juce::AudioProcessor*> processors { plugin().processor.get() };
    static std::vector<std::unique_ptr<kf_bench::Reruzov_Device_Bench_App>> others;

    auto const tracks = kf_bench::brief() ? 2 : 4;

    while ((int) others.size() < tracks - 1)
        others.emplace_back (new_plugin());

    for (auto const& other : others)
        processors.push_back (other->processor.get());

    Idle_Cost four;

    for (auto _ : state)
        four = idle_instances (processors);

    state.counters["wakeups_per_s"] = four.wakeups_per_s;
    state.counters["above_floor_wakeups_per_s"] = four.wakeups_per_s - floor.wakeups_per_s;
    state.counters["cpu_percent"] = four.cpu_percent;
    state.counters["above_floor_cpu_percent"] = four.cpu_percent - floor.cpu_percent;
    state.counters["goal_above_floor_cpu_percent"] = goal_four_above_floor_cpu_percent;

    std::printf ("%d idle instances: %.1f wake-ups/s (%.1f above the floor), %.3f%% of a core (floor %.3f%%; "
                 "%.3f%% above, goal <= %.1f%%)\n",
                 tracks, four.wakeups_per_s, four.wakeups_per_s - floor.wakeups_per_s, four.cpu_percent, floor.cpu_percent,
                 four.cpu_percent - floor.cpu_percent, goal_four_above_floor_cpu_percent);
}
BENCHMARK (BM_FourIdleInstances)->Iterations (1)->Unit (benchmark::kMillisecond)->UseRealTime();

// A host note from the block that carries it to its arrival at the emulated device.
void BM_HostNoteToDevice (benchmark::State& state)
{
    auto& app = plugin();
    std::vector<double> took;
    juce::AudioBuffer<float> audio (2, 256);
    int note = 0;

    for (auto _ : state)
    {
        app.device->clear_received();
        juce::MidiBuffer midi;
        midi.addEvent (juce::MidiMessage::noteOn (1, 36 + note, (juce::uint8) 100), 0);
        note = (note + 1) % 48;
        auto const sent = juce::Time::getMillisecondCounterHiRes();
        app.processor->processBlock (audio, midi);
        app.device->wait_for_received ([] (auto const& got) { return ! got.empty(); }, 1000);
        auto const got = app.device->received();
        took.push_back (got.empty() ? 1000.0 : got.front().time_ms - sent);
        // Note offs are not sent: each iteration is one note on, as a host plays a chord.
    }

    std::sort (took.begin(), took.end());
    state.counters["median_ms"] = took[took.size() / 2];
    state.counters["worst_ms"] = took.back();
    state.counters["goal_ms"] = goal_note_ms;
}
BENCHMARK (BM_HostNoteToDevice)->Iterations (kf_bench::iterations (200))->Unit (benchmark::kMillisecond)->UseRealTime();

// What the state copy costs the message thread. After edits of what the host's saved state holds
// the message thread reads the state again, at most once every k_state_refresh_ms
// (AudioProcessor_Base): one read of the whole state, as a host's save with the message thread
// held makes it. Goal: at most 5 ms, a fiftieth of the refresh's period, so that a drag or a
// stream of automation keeps the message thread free for the window. A save answered from the
// copy, or a refresh that finds nothing changed, only compares the copy's state mark with the
// registry's: goal at most 0.1 ms.
constexpr double goal_state_read_ms = 5.0;
constexpr double goal_state_check_ms = 0.1;

// The median of the times run took, in milliseconds.
template <typename Run>
double median_ms (benchmark::State& state, Run&& run)
{
    std::vector<double> took;

    for (auto _ : state)
    {
        auto const start = juce::Time::getMillisecondCounterHiRes();
        run();
        took.push_back (juce::Time::getMillisecondCounterHiRes() - start);
    }

    std::sort (took.begin(), took.end());
    return took[took.size() / 2];
}

void BM_StateCopyRead (benchmark::State& state)
{
    auto& app = plugin();
    auto* cutoff = app.hub->get_params()->get_param_ ("/s1/filter/cutoff");
    int value = 40;

    auto const median = median_ms (state, [&]
    {
        value = value == 40 ? 41 : 40;
        cutoff->set_val (value, kel_midi::Set::notify_dirty);
        juce::MemoryBlock block;
        app.processor->getStateInformation (block);
        benchmark::DoNotOptimize (block.getSize());
    });

    state.counters["median_ms"] = median;
    state.counters["goal_ms"] = goal_state_read_ms;
    state.counters["read_goal_met"] = median <= goal_state_read_ms ? 1 : 0;
}
BENCHMARK (BM_StateCopyRead)->Iterations (kf_bench::iterations (200))->Unit (benchmark::kMillisecond)->UseRealTime();

void BM_StateCopyCheck (benchmark::State& state)
{
    auto& app = plugin();

    auto const median = median_ms (state, [&] { benchmark::DoNotOptimize (app.processor->is_state_copy_current()); });

    state.counters["median_ms"] = median;
    state.counters["goal_ms"] = goal_state_check_ms;
    state.counters["check_goal_met"] = median <= goal_state_check_ms ? 1 : 0;
}
BENCHMARK (BM_StateCopyCheck)->Iterations (kf_bench::iterations (2000))->Unit (benchmark::kMillisecond)->UseRealTime();

// The floor: a wake handed from one thread to a sleeping one through the same signal.
void BM_WakeHandOverFloor (benchmark::State& state)
{
    kel_midi::Wake_Signal wake;
    std::atomic<double> woken { 0.0 };
    std::atomic<bool> stop { false };
    std::thread sleeper ([&]
    {
        for (;;)
        {
            wake.wait();
            if (stop)
                return;
            woken = juce::Time::getMillisecondCounterHiRes();
        }
    });

    std::vector<double> took;

    for (auto _ : state)
    {
        woken = 0.0;
        auto const sent = juce::Time::getMillisecondCounterHiRes();
        wake.notify();
        while (woken.load() == 0.0)
            std::this_thread::yield();
        took.push_back (woken.load() - sent);
    }

    stop = true;
    wake.notify();
    sleeper.join();
    std::sort (took.begin(), took.end());
    state.counters["median_ms"] = took[took.size() / 2];
    state.counters["worst_ms"] = took.back();
}
BENCHMARK (BM_WakeHandOverFloor)->Iterations (kf_bench::iterations (200))->Unit (benchmark::kMillisecond)->UseRealTime();

} // namespace
