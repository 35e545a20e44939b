#include "kel_kfmod_reruzov/gui/Reruzov_PerformanceView.h"
#include "kel_app/AppState.h"
#include "kel_kfmod_reruzov/MIDIProcessor.h"
#include "kel_kfmod_reruzov/gui/MainGUI.h"
#include "kel_kfmod_reruzov/gui/PerfMixer.h"
#include "kel_kfmod_reruzov/gui/Reruzov_Macros.h"
#include "kel_kfmod_reruzov/gui/SynthMain.h"

namespace kel_kf::Reruzov
{

namespace
{
    constexpr int vmacro_colour_index = 5;
    // Map colour of each channel button: the synths their own, drums 1-2 and 3-4 a pair each.
    constexpr int channel_colour[] = { 0, 1, 3, 3, 4, 4 };
    char const* const channel_names[] = { "Synth 1", "Synth 2", "Drum 1", "Drum 2", "Drum 3", "Drum 4" };

    bool dark (juce::Colour c)
    {
        return 0.299f * c.getFloatRed() + 0.587f * c.getFloatGreen() + 0.114f * c.getFloatBlue() <= 0.5f;
    }
}

Reruzov_PerformanceView::Reruzov_PerformanceView (kel_app::AudioApp_Interface* application, MainGUI& window,
                                                  bool has_vmacro_row, bool has_vmod_row)
    : PerformanceView (application, kel_app::AppState::m_tablet ? 35 : 25, &window.get_xy_panel(),
                       &window.get_perform_controls(), window.get_perf_mixer(), macro_keys(), mod_keys(),
                       has_vmacro_row, vmacro_colour_index, has_vmod_row, vmacro_colour_index),
      reruzov_window (window)
{
    for (int i = 0; i < num_channels; ++i)
    {
        auto* b = channel_buttons.add (new kel_gui::MyTextButton (channel_names[i]));
        b->setClickingTogglesState (true);
        b->addListener (this);
        addChildComponent (b);
    }
}

juce::StringArray Reruzov_PerformanceView::macro_keys()
{
    juce::StringArray keys;

    for (int i = 0; i < 2 * macros_per_synth; ++i)
        keys.add (juce::String::formatted ("/s%d/m%d/pos", i / macros_per_synth + 1, i % macros_per_synth + 1));

    return keys;
}

juce::StringArray Reruzov_PerformanceView::mod_keys()
{
    juce::StringArray keys;

    for (int synth = 1; synth <= 2; ++synth)
        for (int k = first_mod_slot; k < first_mod_slot + 8; ++k)
            keys.add (juce::String::formatted ("/s%d/mod%d/depth", synth, k));

    return keys;
}

juce::StringArray Reruzov_PerformanceView::mod_labels()
{
    juce::StringArray labels;

    for (int synth = 1; synth <= 2; ++synth)
        for (int k = first_mod_slot; k < first_mod_slot + 8; ++k)
            labels.add ("S" + juce::String (synth) + " Mod " + juce::String (k + 1));

    return labels;
}

void Reruzov_PerformanceView::init (kel_gui::MainGUI_Base* window, kel_midi::MIDIProcessor* hub)
{
    PerformanceView::init (window, hub);

    juce::Array<juce::Colour> colours;

    for (int i = 0; i < 2 * macros_per_synth; ++i)
        colours.add (reruzov_window.get_map_colour (i / macros_per_synth));

    for (auto r : { KnobRow::macro, KnobRow::mod })
        if (auto* knobs = row (r))
            knobs->set_colours (colours);

    if (auto* mods = row (KnobRow::mod))
        mods->set_labels (mod_labels());

    set_macro_names();

    for (int i = 0; i < num_channels; ++i)
        colour_button (i);

    startTimer (blink_ms);
}

void Reruzov_PerformanceView::colour_button (int channel)
{
    auto& b = *channel_buttons[channel];
    auto const c = reruzov_window.get_map_colour (channel_colour[channel]);
    auto const text = dark (c) ? juce::Colours::white : juce::Colours::black;
    b.on_colour = c;
    b.setColour (juce::TextButton::buttonColourId, c);
    b.setColour (juce::TextButton::buttonOnColourId, c);
    b.setColour (juce::TextButton::textColourOffId, text);
    b.setColour (juce::TextButton::textColourOnId, text);
}

void Reruzov_PerformanceView::set_child_visibility()
{
    PerformanceView::set_child_visibility();

    // The mixer has mute buttons of its own and takes the whole page.
    for (auto* b : channel_buttons)
        b->setVisible (active && get_layout() != Layout::mixer);
}

void Reruzov_PerformanceView::resized()
{
    PerformanceView::resized();

    juce::FlexBox row;

    for (auto* b : channel_buttons)
        row.items.add (juce::FlexItem (*b).withFlex (1.0f).withMargin ({ 0.0f, 1.0f, 0.0f, 1.0f }));

    row.performLayout (getLocalBounds().withHeight (juce::jmin (row_height, getHeight())));
}

void Reruzov_PerformanceView::buttonClicked (juce::Button* button)
{
    auto const i = channel_buttons.indexOf (dynamic_cast<kel_gui::MyTextButton*> (button));

    if (i < 0)
        return;

    auto const on = button->getToggleState();

    if (auto* hub = dynamic_cast<MIDIProcessor*> (get_hub()))
        hub->set_mute (i, on);

    if (on)
        button->setColour (juce::TextButton::textColourOnId, juce::Colours::white);
    else
        colour_button (i);

    if (auto* mixer = reruzov_window.get_perf_mixer(); mixer != nullptr && i < mixer->mute_buttons.size())
        mixer->mute_buttons[i]->setToggleState (on, juce::dontSendNotification);
}

void Reruzov_PerformanceView::timerCallback()
{
    blink = ! blink;

    for (auto* b : channel_buttons)
        if (b->getToggleState())
        {
            b->setColour (juce::TextButton::buttonOnColourId, blink ? juce::Colours::red : juce::Colours::black);
            b->setColour (juce::TextButton::textColourOnId, juce::Colours::white);
        }
}

void Reruzov_PerformanceView::set_vmacro_names()
{
    PerformanceView::set_vmacro_names();
    set_macro_names();
}

void Reruzov_PerformanceView::set_macro_names()
{
    auto* macros = row (KnobRow::macro);

    if (macros == nullptr)
        return;

    juce::StringArray names;

    for (int k = 0; k < 2 * macros_per_synth; ++k)
    {
        auto const n = k % macros_per_synth;
        auto* page = reruzov_window.get_synth_page (k / macros_per_synth);
        auto* panel = page != nullptr ? page->macros() : nullptr;
        auto* macro = panel != nullptr ? panel->macro (n) : nullptr;
        auto const name = macro != nullptr ? macro->macro_name.trim() : juce::String();
        names.add (name.isNotEmpty() ? name : "Macro " + juce::String (n + 1));
    }

    macros->set_labels (names);
}

} // namespace kel_kf::Reruzov
