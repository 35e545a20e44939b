// Replays every kept fuzz input through its target's entry point: inputs that once crashed or
// hung a target, and a few valid ones so that every entry point runs.

#include "fuzz/FuzzApp.h"
#include "fuzz/targets.h"

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

namespace
{

juce::Array<juce::File> corpus_of (char const* target)
{
    auto const folder = juce::File (KF_FUZZ_CORPUS_DIR).getChildFile (target);
    auto files = folder.findChildFiles (juce::File::findFiles, false, "*");
    files.removeIf ([] (juce::File const& f) { return f.getFileName().startsWithChar ('.'); });
    files.sort();
    return files;
}

TEST (FuzzReplay, EveryKeptInputPassesItsTarget)
{
    int replayed = 0;

    for (auto const& target : kf_fuzz::targets())
    {
        SCOPED_TRACE (target.name);

        for (auto const& file : corpus_of (target.name))
        {
            SCOPED_TRACE (file.getFileName().toStdString());
            juce::MemoryBlock bytes;
            ASSERT_TRUE (file.loadFileAsData (bytes));
            EXPECT_EQ (target.entry (static_cast<uint8_t const*> (bytes.getData()), bytes.getSize()), 0);
            ++replayed;
        }
    }

    kf_fuzz::release_apps();
    std::cout << "fuzz_replay: replayed " << replayed << " inputs of " << kf_fuzz::targets().size() << " targets\n";
}

TEST (FuzzReplay, TableNamesEveryCorpusFolder)
{
    auto const root = juce::File (KF_FUZZ_CORPUS_DIR);

    for (auto const& folder : root.findChildFiles (juce::File::findDirectories, false))
    {
        SCOPED_TRACE (folder.getFileName().toStdString());
        EXPECT_NE (kf_fuzz::find_target (folder.getFileName().toRawUTF8()), nullptr);
    }

    for (auto const& target : kf_fuzz::targets())
        EXPECT_TRUE (root.getChildFile (target.name).isDirectory()) << target.name;
}

// The build makes a libFuzzer executable, and `make fuzz` runs one, for each name of
// tests/fuzz/targets.cmake: the table and that list name the same targets.
TEST (FuzzReplay, TheBuildListsEveryTargetOfTheTable)
{
    juce::StringArray listed, table;
    listed.addTokens (KF_FUZZ_TARGET_NAMES, " ", "");
    listed.sort (false);

    for (auto const& target : kf_fuzz::targets())
        table.add (target.name);

    table.sort (false);
    EXPECT_EQ (listed, table);
}

} // namespace
