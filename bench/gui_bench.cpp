// A page of bound knobs in a desktop window (run under Xvfb): the cost of one value from the
// device reaching the screen. One change is: the value is stored as the hub stores it, the
// registry refreshes the controls (as the window's timer does), the window paints what is
// pending. Goal: a median of 1 ms or less per change, and a page of 200 knobs costing at most
// twice a page of 20: a change repaints its own knob, not the page.
//
// Arguments: knobs on the page; skin 0..3 (the vector knob styles) or 4 (the painted image
// skin). "median_us" is the median of the changes of one run; the aggregates are over runs.
// "deferred" counts changes whose paint the window put off because the X server had not yet
// taken the previous picture; they were measured again. Between changes the message loop runs
// for two frames of the window, outside the measurement (the CPU column counts that wait; the
// time column is the measured change alone).

#include "kel_app/AppState.h"
#include "kel_audio_app/AppState.h"
#include "kel_audio_app/AudioApp_Base.h"
#include "kel_gui/labelled/LabelSlider.h"
#include "kel_gui/laf/KnobforgeLookAndFeel.h"
#include "kel_gui/laf/SkinPainter.h"
#include "kel_midi/params/Parameters.h"
#include "platform/Platform.h"
#include "support/TestHub.h"

#include <benchmark/benchmark.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <vector>

namespace juce
{
// The platform's dispatch step of JUCE's message loop.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
}

namespace
{

template <typename Predicate>
bool pump_until (Predicate done, int timeout_ms = 5000)
{
    auto const end = juce::Time::getMillisecondCounter() + (juce::uint32) timeout_ms;

    while (! done())
    {
        if (juce::Time::getMillisecondCounter() >= end)
            return done();

        if (! juce::dispatchNextMessageOnSystemQueue (true))
            juce::Thread::yield();
    }

    return true;
}

// The controller with a hub that has no device and a registry, owned as in the application.
// Threads: the message thread.
class Bench_App : public kel_audio_app::AudioApp_Base
{
public:
    Bench_App() : AudioApp_Base (parts())
    {
        auto* hub = new kf_test::TestHub (this);
        registry = new kel_midi::Parameters (hub);
        hub->set_params (registry);
        set_midi_proc (hub);
        m_params = registry;
    }

    void create_gui (bool) override {}
    bool do_auto_save_new (int, Auto_Save) override { return true; }

    kel_midi::Parameters* registry = nullptr;

private:
    static Parts parts()
    {
        Parts parts;
        parts.version = "1.0.0";
        parts.app_state = new kel_audio_app::AppState (nullptr, { "Knobforge-Reruzov", "Reruzov", "Reruzov" });
        parts.platform = kel_platform::Platform::create_desktop();
        return parts;
    }
};

// A knob that counts its paints, so a change whose paint was put off is seen.
class Counting_Knob : public kel_gui::LabelSlider
{
public:
    using LabelSlider::LabelSlider;

    void paint (juce::Graphics& g) override
    {
        ++paints;
        LabelSlider::paint (g);
    }

    int paints = 0;
};

// Puts the skin in place for the run and the previous one back after it.
struct Current_Skin
{
    explicit Current_Skin (int choice)
    {
        auto& skin = kel_app::AppState::m_current_skin;

        if (choice == 4)
        {
            skin = kel_gui::make_painted_skin (4);
        }
        else
        {
            skin = kel_app::Skin();
            skin.m_id = skin.m_style = choice;
        }
    }

    ~Current_Skin() { kel_app::AppState::m_current_skin = saved; }

    kel_app::Skin const saved = kel_app::AppState::m_current_skin;
};

// A grid of bound knobs with captions and value boxes, shown on the desktop, with the macro
// markers on. Threads: the message thread.
class Knob_Page
{
public:
    static constexpr int columns = 20;
    static constexpr int knob_w = 64, knob_h = 84;

    Knob_Page (Bench_App& app, int count) : registry (*app.registry), page (&app, "Page")
    {
        auto& state = app.get_app_state();
        state.set_switch ("has_extended_macro_mod_map", true);
        state.set_setting ("show_macro_mod_map", true);
        registry.macro_dest_map.entries = { { "Knob", 0, 0 } };
        registry.num_macros = registry.num_macro_dests = 4;
        page.setLookAndFeel (&look);

        for (int i = 0; i < count; ++i)
            add_knob (i);

        page.setBounds (0, 0, columns * knob_w, (count + columns - 1) / columns * knob_h);
        page.addToDesktop (0);
        page.setVisible (true);
    }

    ~Knob_Page()
    {
        page.removeFromDesktop();
        knobs.clear();
        page.setLookAndFeel (nullptr);
    }

    bool shown()
    {
        return pump_until ([this] {
            return std::all_of (knobs.begin(), knobs.end(), [] (auto const& knob) { return knob->paints > 0; });
        });
    }

    void device_sets (int index, int value)
    {
        auto& p = *params[(size_t) index];
        p.set_awaiting_update();
        p.set_val (value, kel_midi::Set::no_dirty_notice);
        registry.update_ui (true);
        page.getPeer()->performAnyPendingRepaintsNow();
    }

    kel_gui::KnobforgeLookAndFeel look;
    kel_midi::Parameters& registry;
    kel_gui::UIComponent_Base page;
    int frames = 0;   // frames of the window (its paints of pending areas follow each)
    juce::VBlankAttachment frame_counter { &page, [this] { ++frames; } };
    std::vector<kel_midi::Parameter*> params;
    std::vector<std::unique_ptr<Counting_Knob>> knobs;

private:
    void add_knob (int i)
    {
        kel_midi::Parameter t ("synth/page/knob" + juce::String (i), i);
        t.macro_dest_index = i;
        t.add (registry);
        auto* p = registry.get_params().back();
        p->set_val (0);
        params.push_back (p);

        auto knob = std::make_unique<Counting_Knob> ("Knob " + juce::String (i + 1), false, p);
        knob->slider.setSliderStyle (juce::Slider::RotaryVerticalDrag);
        knob->slider.setTextBoxStyle (juce::Slider::TextBoxBelow, false, 50, 14);
        knob->set_has_label (true, kel_gui::LabeledControl::Pos::above, -1, 16, 13, -1, {});
        knob->setBounds (i % columns * knob_w, i / columns * knob_h, knob_w, knob_h);
        page.addAndMakeVisible (*knob);
        page.add_control_component (knob.get(), p->index, 0, 0);
        knobs.push_back (std::move (knob));
    }
};

using Clock = std::chrono::steady_clock;

} // namespace

static void BM_DeviceValueRepaint (benchmark::State& s)
{
    auto const count = (int) s.range (0);
    Current_Skin skin ((int) s.range (1));
    Bench_App app;
    Knob_Page page (app, count);

    if (! page.shown())
    {
        s.SkipWithError ("the page never appeared (no display?)");
        return;
    }

    std::vector<double> times;
    int index = 0, value = 0, deferred = 0;

    for (auto _ : s)
    {
        index = (index + 13) % count;
        auto& knob = *page.knobs[(size_t) index];
        double seconds = 0.0;

        for (;;)
        {
            // Outside the measurement: what the last change left queued, and the X server's
            // note that it has taken the last picture, which the window has read two frames
            // later; until then it puts off its paints. A paint put off all the same is
            // measured again.
            auto const frame = page.frames;
            pump_until ([&] { return page.frames > frame + 1; });
            value = (value + 37) % 128;

            if (value == page.params[(size_t) index]->val)
                value = (value + 1) % 128;

            auto const painted = knob.paints;
            auto const start = Clock::now();
            page.device_sets (index, value);
            seconds = std::chrono::duration<double> (Clock::now() - start).count();

            if (knob.paints > painted)
                break;

            ++deferred;
            pump_until ([&] { return knob.paints > painted; });
        }

        times.push_back (seconds);
        s.SetIterationTime (seconds);
    }

    std::sort (times.begin(), times.end());
    s.counters["median_us"] = times.empty() ? 0.0 : times[times.size() / 2] * 1e6;
    s.counters["deferred"] = deferred;
}
BENCHMARK (BM_DeviceValueRepaint)
    ->ArgNames ({ "knobs", "skin" })
    ->ArgsProduct ({ { 20, 200 }, { 0, 1, 2, 3, 4 } })
    ->Iterations (100)
    ->Repetitions (5)
    ->ReportAggregatesOnly (true)
    ->UseManualTime()
    ->Unit (benchmark::kMicrosecond);

// JUCE is set up once, as an application sets it up (with X's thread support and error
// handlers); the controller writes its files under a temporary HOME.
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
