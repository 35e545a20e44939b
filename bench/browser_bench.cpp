// The browser database over a large library: a scan of 1,000 to 20,000 patch files (single-patch
// XML files, single sysex files and multi-patch sysex files, 1,000 to a folder), a filter query
// with a search text, and the save and start-up reading of a 10,000-entry database. The
// libraries are written once per size, outside the timing.

#include "Bench_Brief.h"
#include "Reruzov_Bench_App.h"
#include "kel_audio_app/AudioApp_Base.h"
#include "kel_audio_app/BrowserDB.h"
#include "kel_kfmod_reruzov/AudioProcessor.h"
#include "kel_midi/MIDIProcessor.h"
#include "kel_midi/Presets.h"
#include "kel_midi/patches/FileIO.h"
#include "kel_midi/patches/Preset.h"
#include "kel_midi/sysex/Sysex_Processor.h"

#include <benchmark/benchmark.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <map>

namespace
{

using Bytes = std::vector<juce::uint8>;

constexpr int files_per_folder = 1000;
constexpr int dumps_per_multi_file = 8;

// One Reruzov application in a temporary HOME, its database, and the patch the files are made of.
struct Bench_App : kf_bench::Reruzov_Bench_App
{
    Bench_App()
    {
        bank = dynamic_cast<kel_midi::Presets*> (controller->get_presets());
        db = dynamic_cast<kel_audio_app::BrowserDB*> (controller->get_browser_db (false));
        make_templates();
    }

    // A single-patch XML text and a patch dump; each file gets its own name, so its own image.
    void make_templates()
    {
        auto& patch = *dynamic_cast<kel_midi::Preset*> (bank->get (0, kel_midi::Presets::Lookup::load_now));
        patch.set_name ("Template Name", kel_midi::Preset::Rename::name_only);
        patch.to_sysex();
        xml_template = kel_midi::FileIO::make_single (patch)->toString();
        dump_template = controller->get_hub()->get_sysex_processor()->get_preset_sysex_save_data (
            patch.sysex_buf.get_image(), -1, false);
        name_offset = patch.sysex_buf.get_header_length() + patch.sysex_buf.get_name_offset();
    }

    Bytes dump_named (juce::String const& name) const
    {
        auto dump = dump_template;
        auto const padded = name.paddedRight (' ', 16);

        for (int i = 0; i < 16; ++i)
            dump[(size_t) (name_offset + i)] = (juce::uint8) padded[i];

        return dump;
    }

    // Every twentieth file holds several patches, a quarter of the others are sysex files.
    void write_file (juce::File const& folder, int i) const
    {
        auto const name = "P" + juce::String (i);

        if (i % 20 == 0)
        {
            Bytes all;

            for (int d = 0; d < dumps_per_multi_file; ++d)
            {
                auto const one = dump_named (name + "-" + juce::String (d));
                all.insert (all.end(), one.begin(), one.end());
            }

            folder.getChildFile (name + ".syx").replaceWithData (all.data(), all.size());
        }
        else if (i % 4 == 1)
        {
            auto const one = dump_named (name);
            folder.getChildFile (name + ".syx").replaceWithData (one.data(), one.size());
        }
        else
        {
            folder.getChildFile (name + ".xml").replaceWithText (xml_template.replace ("Template Name", name));
        }
    }

    // The folders of a library of that many files, written on first use.
    juce::StringArray library (int files)
    {
        auto& folders = libraries[files];

        if (! folders.isEmpty())
            return folders;

        auto const root = home.getFile().getChildFile ("library_" + juce::String (files));

        for (int i = 0; i < files; ++i)
        {
            auto const folder = root.getChildFile ("Pack " + juce::String (i / files_per_folder));

            if (i % files_per_folder == 0)
            {
                folder.createDirectory();
                folders.add (folder.getFullPathName());
            }

            write_file (folder, i);
        }

        return folders;
    }

    void use_library (int files)
    {
        while (! db->get_paths().isEmpty())
            db->remove_path (0);

        for (auto const& folder : library (files))
            db->add_path (folder);
    }

    kel_midi::Presets* bank = nullptr;
    kel_audio_app::BrowserDB* db = nullptr;
    juce::String xml_template;
    Bytes dump_template;
    int name_offset = 0;
    std::map<int, juce::StringArray> libraries;
};

Bench_App& bench_app()
{
    static auto* app = new Bench_App();
    return *app;
}

} // namespace

static void BM_Scan (benchmark::State& s)
{
    auto& app = bench_app();
    auto const files = (int) s.range (0);
    app.use_library (files);

    for (auto _ : s)
        benchmark::DoNotOptimize (app.db->scan_now());

    s.counters["entries"] = (double) app.db->get_filtered_presets (-1, -1, -1, -3, -1, {}, {}).ids.size();
    s.SetComplexityN (files);
}
// A brief run (make test) writes and scans a hundredth of each library.
BENCHMARK (BM_Scan)->Arg (kf_bench::size (1000))->Arg (kf_bench::size (2500))->Arg (kf_bench::size (5000))
    ->Arg (kf_bench::size (10000))->Arg (kf_bench::size (20000))->Complexity (benchmark::oN)
    ->Iterations (kf_bench::iterations (3))->Unit (benchmark::kMillisecond)->UseRealTime();

// The database of a 10,000-file library, scanned once.
static kel_audio_app::BrowserDB& scanned_10k()
{
    auto& app = bench_app();
    static bool const scanned = [&app] { app.use_library ((int) kf_bench::size (10000)); return app.db->scan_now(); }();
    benchmark::DoNotOptimize (scanned);
    return *app.db;
}

static void BM_FilterWithSearch (benchmark::State& s)
{
    auto& db = scanned_10k();
    kel_app::BrowserDB_Interface::FilterOptions options;
    options.search = "p12";
    options.rating = -3;

    for (auto _ : s)
        benchmark::DoNotOptimize (db.get_filtered_presets (options).ids.size());
}
BENCHMARK (BM_FilterWithSearch)->Unit (benchmark::kMillisecond);

static void BM_SaveDatabase (benchmark::State& s)
{
    auto& db = scanned_10k();

    for (auto _ : s)
        db.save();
}
BENCHMARK (BM_SaveDatabase)->Unit (benchmark::kMillisecond);

static void BM_ReadDatabaseAtStartUp (benchmark::State& s)
{
    auto& app = bench_app();
    scanned_10k().save();

    for (auto _ : s)
    {
        kel_audio_app::BrowserDB fresh (*app.controller, "browserdb", "db");
        fresh.read_saved();
        benchmark::DoNotOptimize (fresh.size());
    }
}
BENCHMARK (BM_ReadDatabaseAtStartUp)->Unit (benchmark::kMillisecond);

// A library of copies of one patch: n entries of one name stored (each gets a numbered name), and
// a query over a saved database that lists n entries under one name (each gets a marked one).
// Both grow in proportion to n.
static void BM_StoreEntriesOfOneName (benchmark::State& s)
{
    auto& app = bench_app();
    auto const copies = (int) s.range (0);
    auto const file = app.home.getFile().getChildFile ("Copies").getChildFile ("a.xml");

    for (auto _ : s)
    {
        kel_audio_app::BrowserDB fresh (*app.controller, "one_name", "one_name");

        for (int i = 0; i < copies; ++i)
            fresh.store_entry (nullptr, { 0, file, "Init Patch", -1, "id" + juce::String (i) });

        benchmark::DoNotOptimize (fresh.size());
    }

    s.SetComplexityN (copies);
}
BENCHMARK (BM_StoreEntriesOfOneName)->Arg (kf_bench::size (1000))->Arg (kf_bench::size (2500))
    ->Arg (kf_bench::size (5000))->Arg (kf_bench::size (10000))->Arg (kf_bench::size (20000))
    ->Complexity (benchmark::oN)->Unit (benchmark::kMillisecond);

static void BM_FilterEntriesOfOneName (benchmark::State& s)
{
    auto& app = bench_app();
    auto const copies = (int) s.range (0);
    juce::String text ("<BrowserDB><Patches>");

    for (int i = 0; i < copies; ++i)
        text << "<Entry id=\"id" << i << "\" path=\"/lib/Copies/x.xml\" name=\"Init Patch\"/>";

    text << "</Patches></BrowserDB>";
    kel_audio_app::BrowserDB db (*app.controller, "one_name", "one_name");
    db.read_entries_text (juce::MemoryBlock (text.toRawUTF8(), text.getNumBytesAsUTF8()));

    for (auto _ : s)
        benchmark::DoNotOptimize (db.get_filtered_presets (-1, -1, -1, -3, -1, {}, {}).ids.size());

    s.SetComplexityN (copies);
}
BENCHMARK (BM_FilterEntriesOfOneName)->Arg (kf_bench::size (1000))->Arg (kf_bench::size (2500))
    ->Arg (kf_bench::size (5000))->Arg (kf_bench::size (10000))->Arg (kf_bench::size (20000))
    ->Complexity (benchmark::oN)->Unit (benchmark::kMillisecond);
