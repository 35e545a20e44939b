// The main of the benchmarks that open windows: JUCE is set up once, as an application sets it
// up (with X's thread support and error handlers), and the controller writes its files under a
// temporary HOME. It takes the place of benchmark_main's.

#include <benchmark/benchmark.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdlib>

int main (int argc, char** argv)
{
    juce::TemporaryFile home;
    home.getFile().createDirectory();
    setenv ("HOME", home.getFile().getFullPathName().toRawUTF8(), 1);

    juce::JUCEApplicationBase::createInstance = [] () -> juce::JUCEApplicationBase* { return nullptr; };
    juce::ScopedJuceInitialiser_GUI juce_init;
    juce::MessageManager::getInstance()->setCurrentThreadAsMessageThread();

    benchmark::Initialize (&argc, argv);

    if (benchmark::ReportUnrecognizedArguments (argc, argv))
        return 1;

    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    home.getFile().deleteRecursively();
    return 0;
}
