#pragma once

#include "kel_gui/envelope/Envelope.h"
#include "kel_gui/section/UIComponent_Section.h"

namespace kel_gui
{

class Envs;

// One virtual envelope's section, "Env  1" to "Env  4" (section index 0..3), over the six
// parameters "/venv" + 1..4 in their registration order, with the toolkit's envelope graph
// following its attack, decay, sustain and release. With the setting "show_env" on, the graph
// lies over the upper 35% of the first four columns and their sliders are knobs below it;
// off, the graph is hidden and the four are vertical sliders filling their columns.
//
// Threads: the message thread only (the graph posts its own values, see Envelope).
class Env : public UIComponent_Section
{
public:
    static constexpr int num_params = 6;
    static constexpr int graph_columns = 4;
    static constexpr float graph_share = 0.35f;

    Env (kel_app::AudioApp_Interface* app, Envs& strip, int index);
    ~Env() override;

    // Controls 1 to 4 each in a column, 5 and 6 stacked in the fifth; then the graph.
    void resized() override;
    // Nothing of its own beyond the section's commands.
    void handleCommandMessage (int command) override { UIComponent_Section::handleCommandMessage (command); }

    Envs& envs_page;
    std::unique_ptr<Envelope> envelope;   // null without a registry

private:
    bool graph_shown();
    void place_graph (bool shown);

    JUCE_DECLARE_NON_COPYABLE (Env)
};

// The strip of the four envelope sections under the V-Mod page's LFOs.
//
// Threads: the message thread only.
class Envs : public UIComponent_Base
{
public:
    static constexpr int num_envs = 4;
    static constexpr int gap = 5;

    // The last two arguments are not used. The parameters are the application hub's.
    Envs (kel_app::AudioApp_Interface* app, int colour_index, int, float);
    ~Envs() override;

    // One row of the four sections, 5 pixels apart.
    void resized() override;

    int const colour_index;
    juce::OwnedArray<Env> env_sections;

private:
    JUCE_DECLARE_NON_COPYABLE (Envs)
};

} // namespace kel_gui
