#include "Bench_Brief.h"
#include "Reruzov_Bench_App.h"
#include "kel_gui/combos/MultiCombo.h"
#include "support/views/ReruzovWindow.h"

#include <benchmark/benchmark.h>

#include <functional>
#include <memory>

// The first open of the window's largest drop-down grid: the Reruzov window as it starts (its
// grids hold their items but have made no cells yet), the grid combo with the most cells (or
// with the most cells showing an item) opened
// as a click opens it (its cells made, filled, coloured and laid out) and painted once. A fresh
// window each run, outside the measurement. Goal: under 16 ms, one frame at 60 Hz. Run under
// Xvfb (make bench does).

namespace
{

enum class Largest { cells, shown_items };

int size_of (kel_gui::MultiCombo& combo, Largest by)
{
    auto& grid = combo.get_grid();
    return by == Largest::cells ? grid.get_num_cells() : juce::jmin (grid.get_num_cells(), grid.get_items().size());
}

// The grid combo with the most cells, or the most cells that show an item.
kel_gui::MultiCombo* largest_grid_combo (juce::Component& root, Largest by)
{
    kel_gui::MultiCombo* largest = nullptr;
    std::function<void (juce::Component&)> visit = [&] (juce::Component& c)
    {
        if (auto* combo = dynamic_cast<kel_gui::MultiCombo*> (&c);
            combo != nullptr && combo->popup_host != nullptr && combo->menu_entries.empty()
            && (largest == nullptr || size_of (*combo, by) > size_of (*largest, by)))
            largest = combo;

        for (auto* child : c.getChildren())
            visit (*child);
    };
    visit (root);
    return largest;
}

} // namespace

static void BM_FirstOpenOfTheLargestGrid (benchmark::State& s)
{
    int cells = 0, items = 0;
    juce::String name;

    for (auto _ : s)
    {
        s.PauseTiming();
        auto app = std::make_unique<kf_bench::Reruzov_Bench_App>();
        // Built and initialised as the application builds it.
        auto& window = kf_test::show_reruzov_window (*app->processor, 0);
        static_cast<kel_kf::Reruzov::App*> (app->controller)->create_gui (false);
        auto* combo = largest_grid_combo (window, (Largest) s.range (0));

        if (combo == nullptr || combo->get_grid().has_cells())
        {
            s.SkipWithError ("no unopened grid combo in the window");
            return;
        }

        auto& grid = combo->get_grid();
        s.ResumeTiming();

        combo->show_popup();
        juce::Image frame (juce::Image::ARGB, juce::jmax (1, grid.getWidth()), juce::jmax (1, grid.getHeight()), true);
        juce::Graphics g (frame);
        grid.paintEntireComponent (g, false);

        s.PauseTiming();
        cells = grid.get_num_cells();
        items = grid.get_items().size();
        name = combo->getName();
        combo->close_popup();
        app.reset();
        s.ResumeTiming();
    }

    s.SetLabel (name.toStdString());
    s.counters["cells"] = cells;
    s.counters["items"] = items;
}
BENCHMARK (BM_FirstOpenOfTheLargestGrid)->ArgName ("most_shown_items")->Arg (0)->Arg (1)->Iterations (kf_bench::iterations (5))->Unit (benchmark::kMillisecond)->UseRealTime();
