// Readers of outside input take time in proportion to what they read: a hostile file ten or a
// hundred times larger costs ten or a hundred times more, never the square of it. Each reader
// runs at 1x, 10x and 100x a size a real file may have.

#include "kel_app/AppState.h"
#include "kel_app/App_Base.h"
#include "kel_app/SettingsFile.h"
#include "kel_app/XmlText.h"
#include "platform/Paths.h"
#include "support/StateOnlyApp.h"
#include "support/TestHub.h"

#include <benchmark/benchmark.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace
{

// JUCE on this thread, and the settings files under a fresh HOME, away from the user's own.
struct Settings_Bench_Setup
{
    Settings_Bench_Setup()
    {
        static juce::TemporaryFile home;
        home.getFile().createDirectory();
        setenv ("HOME", home.getFile().getFullPathName().toRawUTF8(), 1);
        juce::MessageManager::getInstance()->setCurrentThreadAsMessageThread();
    }

    juce::ScopedJuceInitialiser_GUI juce_init;
};

// One element of count attributes whose names no text has used before (each run has its own
// prefix), written in a shuffled order: a file made to be slow to read.
std::string element_of_new_names (int count, int run)
{
    char prefix[16];
    std::snprintf (prefix, sizeof (prefix), "r%08d_", run);
    std::string text = "<a";

    for (int i = 0; i < count; ++i)
    {
        auto const shuffled = (int) (((long long) i * 7919) % count);   // 7919 is prime: every index once
        text += " ";
        text += prefix;
        text += std::to_string (shuffled) + "=\"" + std::to_string (i) + "\"";
    }

    return text + "/>";
}

// The application's settings file under the name, empty.
std::unique_ptr<kel_app::Settings_File> fresh_settings_file (juce::String const& name)
{
    auto const options = kel_app::App_Base::make_properties_options (name, ".properties", kel_platform::XdgPaths());
    options.getDefaultFile().deleteFile();
    return std::make_unique<kel_app::Settings_File> (options);
}

// A controller with a device-less hub that carries settings both ways, on the settings file,
// which outlives it.
class Settings_App : public kf_test::StateOnlyApp
{
public:
    explicit Settings_App (juce::PropertiesFile& file) : StateOnlyApp ("Reruzov")
    {
        set_midi_proc (new kf_test::TestHub (this));
        get_hub()->restore_settings = true;
        get_hub()->store_settings = true;
        get_app_state().load_settings (&file);
    }
};

// Reads the text as every XML reader does; a text that does not read ends the benchmark.
void parse_or_skip (benchmark::State& s, std::string const& text)
{
    std::unique_ptr<juce::XmlElement> root;

    if (auto const parsed = kel_app::parse_xml (text.data(), text.size(), root); parsed.failed())
        s.SkipWithError (parsed.getErrorMessage().toRawUTF8());
}

// A whole-state file carrying count settings.
std::unique_ptr<juce::XmlElement> state_of_settings (int count)
{
    auto root = std::make_unique<juce::XmlElement> ("Knobforge-Reruzov");
    auto* properties = root->createNewChildElement ("General")->createNewChildElement ("Properties");

    for (int i = count; --i >= 0;)
    {
        auto* property = new juce::XmlElement ("Property");
        property->setAttribute ("name", "setting_" + juce::String ((i * 7919) % count));
        property->setAttribute ("val", juce::String (i));
        properties->prependChildElement (property);
    }

    return root;
}

} // namespace

// One element of 256, 2,560 and 25,600 attributes of names never seen before.
static void BM_ParseElementOfNewAttributeNames (benchmark::State& s)
{
    auto const count = (int) s.range (0);
    static int run = 0;

    for (auto _ : s)
    {
        s.PauseTiming();
        auto const text = element_of_new_names (count, run++);
        s.ResumeTiming();
        parse_or_skip (s, text);
    }

    s.SetComplexityN (count);
}
BENCHMARK (BM_ParseElementOfNewAttributeNames)->Arg (256)->Arg (2560)->Arg (25600)->Complexity (benchmark::oN)
    ->Unit (benchmark::kMillisecond);

// A whole-state file of 100, 1,000 and 10,000 settings restored into a settings file that holds
// none of them, and saved at once as the restore does.
static void BM_RestoreSettingsFromState (benchmark::State& s)
{
    Settings_Bench_Setup const setup;
    auto const count = (int) s.range (0);
    auto const state = state_of_settings (count);

    for (auto _ : s)
    {
        s.PauseTiming();
        auto file = fresh_settings_file ("restore");
        auto app = std::make_unique<Settings_App> (*file);
        s.ResumeTiming();

        app->restore (*state);

        s.PauseTiming();
        if (file->getAllProperties().size() < count)
            s.SkipWithError ("settings missing");
        app.reset();
        file.reset();
        s.ResumeTiming();
    }

    s.SetComplexityN (count);
}
BENCHMARK (BM_RestoreSettingsFromState)->Arg (100)->Arg (1000)->Arg (10000)->Complexity (benchmark::oN)
    ->Unit (benchmark::kMillisecond);

// Every save of a settings file of 100, 1,000 and 10,000 values, and the whole state carrying
// them.
static void BM_SaveSettings (benchmark::State& s)
{
    Settings_Bench_Setup const setup;
    auto const count = (int) s.range (0);
    auto const file = fresh_settings_file ("save");
    Settings_App app (*file);
    app.restore (*state_of_settings (count));

    int changes = 0;

    for (auto _ : s)
    {
        app.get_app_state().set_setting ("changed", ++changes);
        kel_app::save_properties_if_needed (*file);

        juce::XmlElement whole ("Knobforge-Reruzov");
        app.store (whole);
        benchmark::DoNotOptimize (whole.getNumChildElements());
    }

    s.SetComplexityN (count);
}
BENCHMARK (BM_SaveSettings)->Arg (100)->Arg (1000)->Arg (10000)->Complexity (benchmark::oN)->Unit (benchmark::kMillisecond);

// The control bank's settings value as the window reads it back, its banks holding 256, 2,560
// and 25,600 values (names the window has read before, in a shuffled order).
static void BM_ReadLongControlBankValue (benchmark::State& s)
{
    auto const count = (int) s.range (0);
    std::string text = "<perform_controls><Perform><Controls/><Banks";

    for (int i = 0; i < count; ++i)
        text += " val_" + std::to_string ((int) (((long long) i * 7919) % count)) + "=\"" + std::to_string (i) + "\"";

    text += "/></Perform></perform_controls>";

    for (auto _ : s)
        parse_or_skip (s, text);

    s.SetComplexityN (count);
}
BENCHMARK (BM_ReadLongControlBankValue)->Arg (256)->Arg (2560)->Arg (25600)->Complexity (benchmark::oN)
    ->Unit (benchmark::kMillisecond);
