#pragma once

#include "kel_midi/Presets.h"

namespace kel_kf::Reruzov
{

// The Reruzov patch bank; the window's session bank is one too.
class Presets : public kel_midi::Presets
{
public:
    using kel_midi::Presets::Presets;
    // The loader must not fetch through this bank while it is being taken apart.
    ~Presets() override { stop_background_loader(); }

    // Sends the patches selected for synth 1 and synth 2, and the window's current session, to
    // the device. Needs the bank's hub and the Reruzov window. Slots whose files have not been
    // read yet are read first. With load false, or without the window, nothing is sent and the
    // answer is false.
    bool reload (bool load) override;

    // The sessions' elements carry their patch-load mode, the patches' never: the session bank
    // holds only the one kind, the patch bank only the other, wherever a file put them.
    bool holds (juce::XmlElement const& patch) const override;

    juce::String get_category_param_name() const override { return "/s1/preset/category"; }
    juce::String get_genre_param_name() const override { return "/s1/preset/genre"; }
};

} // namespace kel_kf::Reruzov
