// The main of every benchmark: JUCE is set up once, as an application sets it up (with X's
// thread support and error handlers), and the controller writes its files under a temporary
// HOME. It takes the place of benchmark_main's.
//
// With KF_BENCH_BRIEF set (make test) each benchmark runs only for a moment (see Bench_Brief.h).

#include "Bench_Brief.h"

#include <benchmark/benchmark.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdlib>
#include <vector>

int main (int argc, char** argv)
{
    juce::TemporaryFile home;
    home.getFile().createDirectory();
    setenv ("HOME", home.getFile().getFullPathName().toRawUTF8(), 1);

    juce::JUCEApplicationBase::createInstance = [] () -> juce::JUCEApplicationBase* { return nullptr; };
    juce::ScopedJuceInitialiser_GUI juce_init;
    juce::MessageManager::getInstance()->setCurrentThreadAsMessageThread();

    std::vector<char*> args (argv, argv + argc);
    char brief_time[] = "--benchmark_min_time=0.001";

    if (kf_bench::brief())
        args.push_back (brief_time);

    auto count = (int) args.size();
    benchmark::Initialize (&count, args.data());

    if (benchmark::ReportUnrecognizedArguments (count, args.data()))
        return 1;

    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    home.getFile().deleteRecursively();
    return 0;
}
