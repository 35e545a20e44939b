/*
 * Holds the setting names of the choice parameters in value order, so a value finds its name by
 * index. The two destination lists also have to agree with the numbers in the group tables of
 * Parameters.cpp, which refer to the same destinations. The header must be included here: its
 * extern declarations give these const arrays external linkage, and without them other files could
 * not link to them. Code that runs during another file's static initialisation must not read them,
 * because the order between files is not fixed.
 */
#include "kel_kfmod_reruzov/NameLists.h"

namespace kel_kf::Reruzov
{

juce::StringArray const mod_source {
    "Direct", "ModWheel", "AftTouch", "Expression", "Velocity", "Keyboard", "Lfo1+", "Lfo1+/-",
    "Lfo2+", "Lfo2+/-", "Env1Amp", "Env2Filt", "Env3"
};

// Index 0 moves both oscillators and has no single parameter behind it; 1 to 17 match
// mod_dest_groups in Parameters.cpp. For example, "Filter Cut" is entry 12, the number given there
// to "cutoff" of /filter.
juce::StringArray const mod_dests {
    "Osc1/2 Pitch", "Osc1 Pitch", "Osc2 Pitch", "Osc1 VSync", "Osc2 VSync", "Osc1 PWId", "Osc2 PWId",
    "Osc1 Level", "Osc2 Level", "Noise Level", "RM Level", "Filter Drive", "Filter Cut", "Filter Res",
    "LFO1 Rate", "LFO2 Rate", "Amp Decay", "Mod Decay"
};

juce::StringArray const filter_drive_type {
    "Diode", "Valve", "Clipper", "Crossover", "Rectify", "Bit Depth", "Sample Rate"
};

juce::StringArray const filter_type {
    "Low 12dB", "Low 24dB", "Band 6dB", "Band 12dB", "Hi 12dB", "Hi 24dB"
};

juce::StringArray const filter_routing { "Normal", "Osc 1 Bypass", "Osc 1/2 Bypass" };

// The numbered runs do not start at round values: "Seq 1" is value 7 and "Alternative 1" is 14, so
// a number in a name is not its index.
juce::StringArray const lfo_wave {
    "Sine", "Triangle", "Sawtooth", "Square", "Random S/H", "Time S/H", "Piano Env",
    "Seq 1", "Seq 2", "Seq 3", "Seq 4", "Seq 5", "Seq 6", "Seq 7",
    "Alternative 1", "Alternative 2", "Alternative 3", "Alternative 4", "Alternative 5", "Alternative 6",
    "Alternative 7", "Alternative 8", "Chromatic", "Chromatic 16", "Major", "Major 7", "Minor 7",
    "Min Arp 1", "Min Arp 2", "Diminished", "Dec Minor", "Minor 3rd", "Pedal", "4ths", "4ths x 12",
    "1625 Maj", "1625 Min", "2511"
};

juce::StringArray const delay_lr {
    "1-1", "4-3", "3-4", "3-2", "2-3", "2-1", "1-2", "3-1", "1-3", "4-1", "1-4", "1-Off", "Off-1"
};

juce::StringArray const reverb_type {
    "Chamber", "Small Room", "Large Room", "Small Hall", "Large Hall", "Great Hall"
};

// "Off" comes last, so it is value 4; a value of 0 selects "Drum 1" and does not switch the source
// off.
juce::StringArray const sc_source { "Drum 1", "Drum 2", "Drum 3", "Drum 4", "Off" };

// The nine "Saw [x:y] PW" entries take values 3 to 11, from [9:1] down to [1:9]; [5:5] is
// therefore value 7.
juce::StringArray const osc_names {
    "Sine", "Triangle", "Saw", "Saw [9:1] PW", "Saw [8:2] PW", "Saw [7:3] PW", "Saw [6:4] PW",
    "Saw [5:5] PW", "Saw [4:6] PW", "Saw [3:7] PW", "Saw [2:8] PW", "Saw [1:9] PW", "Pulse Width",
    "Square", "Sine Table", "Analogue Pulse", "Analogue Sync", "Tri-Saw Blend", "Digital Nasty 1",
    "Digital Nasty 2", "Digital Saw-Sq", "Digital Vocal 1", "Digital Vocal 2", "Digital Vocal 3",
    "Digital Vocal 4", "Digital Vocal 5", "Digital Vocal 6", "Collection 1", "Collection 2", "Collection 3"
};

juce::StringArray const categories {
    "None", "Arp", "Bass", "Bell", "Classic", "Drum", "Keyboard", "Lead", "Movement", "Pad", "Poly",
    "SFX", "String", "User", "Voc/Tune"
};

// Some names also occur in categories at another index: "Classic" is 1 here but 4 there, so a
// value must be looked up in its own list.
juce::StringArray const genres {
    "None", "Classic", "D&B/Breaks", "House", "Industrial", "Jazz", "R&B/HHop", "Rock/Pop", "Techno", "Dubstep"
};

// "Mixer Post FX " keeps its trailing space: the device's own name for it.
juce::StringArray const macro_dests {
    "Off", "Portamento Rate", "Mixer Post FX ", "Osc1 Wave Interp", "Osc1 PW Index", "Osc1 VSync Depth",
    "Osc1 Density", "Osc1 Detune", "Osc1 Semitones", "Osc1 Cents", "Osc2 Wave Interp", "Osc2 PW Index",
    "Osc2 VSync Depth", "Osc2 Density", "Osc2 Detune", "Osc2 Semitones", "Osc2 Cents", "Mixer Osc1 Level",
    "Mixer Osc2 Level", "Mixer Ring Mod", "Mixer Noise Level", "Filter Cutoff", "Filter Res", "Filter Drive",
    "Filter Tracking", "Filter Env2 Frq", "Amp Attack", "Amp Decay", "Amp Sustain", "Amp Release",
    "Filter Attack", "Filter Decay", "Filter Sustain", "Filter Release", "Env3 Delay", "Env3 Attack",
    "Env3 Decay", "Env3 Sustain", "Env3 Release", "LFO1 Rate", "LFO1 Rate Sync", "LFO1 Slew Rate",
    "LFO2 Rate", "LFO2 Rate Sync", "LFO2 Slew Rate", "Distortion Level", "Chorus Level", "Chorus Rate",
    "Chorus Feedback", "Chorus Mod Depth", "Chorus Delay", "Mod1 Depth", "Mod2 Depth", "Mod3 Depth",
    "Mod4 Depth", "Mod5 Depth", "Mod6 Depth", "Mod7 Depth", "Mod8 Depth", "Mod9 Depth", "Mod10 Depth",
    "Mod11 Depth", "Mod12 Depth", "Mod13 Depth", "Mod14 Depth", "Mod15 Depth", "Mod16 Depth",
    "Mod17 Depth", "Mod18 Depth", "Mod19 Depth", "Mod20 Depth"
};

} // namespace kel_kf::Reruzov
