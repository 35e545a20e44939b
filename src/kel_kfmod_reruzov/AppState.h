#pragma once

#include "kel_audio_app/AppState.h"

namespace kel_kf::Reruzov
{

// The application state of the Reruzov editor: its names, switches and device texts.
class AppState : public kel_audio_app::AppState
{
public:
    explicit AppState (juce::AudioProcessor* processor);

    bool is_beta() const override { return false; }
};

} // namespace kel_kf::Reruzov
