#pragma once

#include "kel_midi/Presets.h"

namespace kel_kf::Reruzov
{

// The Reruzov patch bank.
class Presets : public kel_midi::Presets
{
public:
    using kel_midi::Presets::Presets;
};

} // namespace kel_kf::Reruzov
