#pragma once

#include "kel_kfmod_reruzov/gui/Section_Base.h"

namespace kel_kf::Reruzov
{

// The sections of the session page, over the session parameters under "/ss". Each arranges its
// controls by index, in the order the parameter set registers them, and takes its colours from
// the colour map: entry 2 for the session's own sections, 3 and 4 for the drum pairs.
//
// Threads: the message thread only.
class Session_Section : public UIComponent_Section
{
public:
    // colour: the colour-map entry; fixed: the controls keep that colour too.
    Session_Section (kel_app::AudioApp_Interface* app, juce::String const& prefix, juce::String const& title, int section_id,
                     Options const& options, int colour, bool fixed);
    void ui_post_create() override;

    int const colour;
    bool const fixed;
};

class Pan : public Session_Section
{
public:
    explicit Pan (kel_app::AudioApp_Interface* app);
    void resized() override;
};

// Time is enabled exactly while Sync is "Off".
class Delay : public Session_Section
{
public:
    explicit Delay (kel_app::AudioApp_Interface* app);
    void resized() override;
};

class RReverb : public Session_Section
{
public:
    explicit RReverb (kel_app::AudioApp_Interface* app);
    void resized() override;
};

// Sidechain 1 or 2 (instance 0 or 1); both share one preset store.
class SideChain : public Session_Section
{
public:
    SideChain (kel_app::AudioApp_Interface* app, int instance);
    void resized() override;
};

// Drum 1 to 4 (instance 0 to 3); all share one preset store.
class Drum : public Session_Section
{
public:
    Drum (kel_app::AudioApp_Interface* app, int instance);
    void resized() override;
};

// The synth levels of the session mixer, then the session filter's cutoff and resonance.
class Master : public Session_Section
{
public:
    explicit Master (kel_app::AudioApp_Interface* app);
    void resized() override;
};

} // namespace kel_kf::Reruzov
