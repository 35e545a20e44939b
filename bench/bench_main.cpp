// The main of every benchmark: JUCE is set up once, as an application sets it up (with X's
// thread support and error handlers), and the controller writes its files under a temporary
// HOME. It takes the place of benchmark_main's.
//
// With KF_BENCH_BRIEF set (make test) each benchmark runs only for a moment (see Bench_Brief.h).
//
// The program's verdict is its exit code: 1 when a benchmark stopped with an error, or (outside a
// brief run) when a counter named "..._goal_met" is 0; the last line says which.

#include "Bench_Brief.h"

#include <benchmark/benchmark.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace
{

// The console's report, which also keeps the runs that erred and the goals they missed.
class Judging_Reporter : public benchmark::ConsoleReporter
{
public:
    explicit Judging_Reporter (bool judge_goals) : m_judge_goals (judge_goals) {}

    void ReportRuns (std::vector<Run> const& runs) override
    {
        ConsoleReporter::ReportRuns (runs);

        for (auto const& run : runs)
        {
            if (run.error_occurred)
                m_failures.push_back (run.benchmark_name() + ": " + run.error_message);

            if (! m_judge_goals)
                continue;

            for (auto const& [name, counter] : run.counters)
                if (ends_with (name, "_goal_met") && counter.value == 0)
                    m_failures.push_back (run.benchmark_name() + ": " + name + " = 0");
        }
    }

    // Prints the verdict; true when nothing erred and no goal was missed.
    bool verdict() const
    {
        for (auto const& failure : m_failures)
            std::printf ("missed: %s\n", failure.c_str());

        std::printf ("verdict: %s\n", m_failures.empty() ? (m_judge_goals ? "every goal met" : "every benchmark ran")
                                                           : "MISSED");
        return m_failures.empty();
    }

private:
    static bool ends_with (std::string const& text, std::string const& end)
    {
        return text.size() >= end.size() && text.compare (text.size() - end.size(), end.size(), end) == 0;
    }

    bool const m_judge_goals;
    std::vector<std::string> m_failures;
};

} // namespace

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

    Judging_Reporter reporter (! kf_bench::brief());
    benchmark::RunSpecifiedBenchmarks (&reporter);
    benchmark::Shutdown();
    home.getFile().deleteRecursively();
    return reporter.verdict() ? 0 : 1;
}
