#pragma once

#include "kel_midi/Presets.h"

namespace kel_kf::Reruzov
{

// The Reruzov patch bank.
class Presets : public kel_midi::Presets
{
public:
    using kel_midi::Presets::Presets;
    // The loader must not fetch through this bank while it is being taken apart.
    ~Presets() override { stop_background_loader(); }
};

} // namespace kel_kf::Reruzov
