#pragma once

#include <juce_core/juce_core.h>

namespace kel_kf::Reruzov
{

// The fixed name lists of the Reruzov's choice parameters. A parameter's value is the index of
// its setting in its list, so the order of every list is part of the MIDI protocol and of the
// patch and session files: never reorder, insert or remove entries.
// Built during static initialisation and never changed afterwards.

extern juce::StringArray const mod_source;          // 13 mod matrix sources
extern juce::StringArray const mod_dests;           // 18 mod matrix destinations
extern juce::StringArray const filter_drive_type;   // 7
extern juce::StringArray const filter_type;         // 6
extern juce::StringArray const filter_routing;      // 3
extern juce::StringArray const lfo_wave;            // 38
extern juce::StringArray const delay_lr;            // 13 delay left/right ratios
extern juce::StringArray const reverb_type;         // 6
extern juce::StringArray const sc_source;           // 5 sidechain sources
extern juce::StringArray const osc_names;           // 30 oscillator waveforms
// The patch categories and genres: each list alone sets its parameter's range and its grid's rows.
extern juce::StringArray const categories;
extern juce::StringArray const genres;
// 71 macro destinations: 0 is none, 1 to 50 single patch parameters,
// 51 to 70 the depths of mod matrix slots 1 to 20 (index = 50 + slot).
extern juce::StringArray const macro_dests;

} // namespace kel_kf::Reruzov
