#pragma once

#include "kel_gui/envelope/Envelope.h"
#include "kel_kfmod_reruzov/gui/Section_Base.h"

#include <memory>

namespace kel_kf::Reruzov
{

// The sections of a synth page. Each finds its controls under its prefix relative to the synth
// part ("/osc1"; the page's part puts "/s1" or "/s2" in front) and lays them out by control
// index, in the order the parameter set registers them.
//
// Threads: the message thread only.

// Oscillator 1 or 2 (index 0 or 1). Index is enabled exactly for waveforms after "Saw".
class Osc : public UIComponent_Section
{
public:
    Osc (kel_gui::SynthMain_Interface* page, int index);
    void resized() override;
};

// "Amp Env", "Filter Env" or "Env 3" (index 0 to 2), with the envelope's curve over its
// stage controls in the part's colour; the curve is disabled while A/B shows B.
class Env : public UIComponent_Section
{
public:
    Env (kel_gui::SynthMain_Interface* page, int index, juce::String const& title);
    ~Env() override;
    void resized() override;
    void lookAndFeelChanged() override;
    void custom_button_pressed (int index, bool state) override;
    void process_ab (bool on, bool keep_values) override;

    int const env_index;
    std::unique_ptr<kel_gui::Envelope> envelope;

private:
    void colour_curve();
};

// LFO 1 or 2 (index 0 or 1). Rate is enabled exactly while Rate Sync is "Off".
class LFO : public UIComponent_Section
{
public:
    LFO (kel_gui::SynthMain_Interface* page, int index);
    void resized() override;
    void custom_button_pressed (int index, bool state) override;
};

class Filter : public UIComponent_Section
{
public:
    explicit Filter (kel_gui::SynthMain_Interface* page);
    void resized() override;
};

class Dist : public UIComponent_Section
{
public:
    explicit Dist (kel_gui::SynthMain_Interface* page);
    void resized() override;
};

// Rate is enabled exactly while Sync is "Off".
class Chorus : public UIComponent_Section
{
public:
    explicit Chorus (kel_gui::SynthMain_Interface* page);
    void resized() override;

private:
    void tablet_layout();
    void phone_layout();
};

class EQ : public UIComponent_Section
{
public:
    explicit EQ (kel_gui::SynthMain_Interface* page);
    void resized() override;
};

// Its header offers "Macro" and "Mod", which open one macro or one mod slot in its place,
// unless the page shows macros and mods together anyway.
class Mixer : public UIComponent_Section
{
public:
    explicit Mixer (kel_gui::SynthMain_Interface* page);
    void resized() override;
    void populate_custom_buttons (bool radio) override;
    void custom_button_pressed (int index, bool state) override;
};

class Voice : public UIComponent_Section
{
public:
    explicit Voice (kel_gui::SynthMain_Interface* page);
    void resized() override;
};

} // namespace kel_kf::Reruzov
