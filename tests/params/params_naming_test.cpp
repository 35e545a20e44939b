#include "kel_audio_app/AppState.h"
#include "kel_audio_app/AudioApp_Base.h"
#include "kel_midi/params/Parameters.h"
#include "support/device/TestHub.h"
#include "support/device/StateOnlyApp.h"
#include "support/platform/TestPlatform.h"

#include <gtest/gtest.h>

namespace
{

using kel_midi::Parameter;
using kel_midi::Parameters;

// The six names a registered parameter carries, plus the title and list names.
struct Names
{
    juce::String key, mapping, full_xml, short_xml, section, display, title, list;
};

Names names_of (Parameter const& p)
{
    return { p.key, p.mapping_name, p.full_xml_name, p.short_xml_name, p.section_key, p.display_name, p.title_name,
             p.list_name };
}

void expect_names (Names const& got, Names const& want, juce::String const& label)
{
    EXPECT_EQ (got.key, want.key) << label;
    EXPECT_EQ (got.mapping, want.mapping) << label;
    EXPECT_EQ (got.full_xml, want.full_xml) << label;
    EXPECT_EQ (got.short_xml, want.short_xml) << label;
    EXPECT_EQ (got.section, want.section) << label;
    EXPECT_EQ (got.display, want.display) << label;
    EXPECT_EQ (got.title, want.title) << label;
    EXPECT_EQ (got.list, want.list) << label;
}

// Declares a parameter the way the device layer does: a template, the context's instance
// prefix, then add. Returns the registry's copy.
Parameter* declare (Parameters& registry, juce::String const& path, juce::String const& prefix,
                    std::function<void (Parameter&)> const& setup = {})
{
    registry.context.instance_prefix = prefix;
    Parameter t (path, 0);

    if (setup)
        setup (t);

    t.add (registry);
    return registry.get_params().back();
}

struct Naming_Case
{
    char const* path;
    char const* prefix;
    char const* key;
    char const* mapping;
    char const* full_xml;
    char const* short_xml;
    char const* section;
    char const* display;
    std::function<void (Parameter&)> setup = {};
    char const* title = nullptr;   // null: the display name
    char const* list = nullptr;    // null: the mapping name
};

// Without a hub the registry names as the Reruzov application does, capitals switch off.
TEST (ParamNaming, NamesDerivedAtRegistration)
{
    Naming_Case const cases[] = {
        { "synth/oscs::osc1/wave", "s1", "/s1/osc1/wave", "S1 Osc1 Wave", "Patch_Osc1_Wave", "Osc1_Wave", "oscs_wave", "Wave" },
        { "synth/envs::env_1/attack", "s2", "/s2/env1/attack", "S2 Env1 Attack", "Patch_Env1_Attack", "Env1_Attack",
          "envs_attack", "Attack" },
        { "synth/filter/frq_env", "s1", "/s1/filter/frqenv", "S1 Filter Frqenv", "Patch_Filter_Frqenv", "Filter_Frqenv",
          "filter_frq_env", "Frq Env" },
        // "Ss" stays out of the mapping name and becomes "Session" in the full XML name.
        { "session/delay/synth1_send", "ss", "/ss/delay/s1send", "Delay S1send", "Session_Delay_S1send", "Delay_S1send",
          "delay_synth1_send", "Synth1 Send" },
        { "synth/patch/poly", "s1", "/s1/patch/poly", "S1 Patch Poly", "Patch_Patch_Poly", "Patch_Poly", "patch_poly", "Poly" },
        // The group word goes first, then the "sidechain" left behind becomes "sc".
        { "session/sidechains::sidechain_1/attack", "ss", "/ss/sc1/attack", "Sc1 Attack", "Session_Sc1_Attack",
          "Sc1_Attack", "sidechains_attack", "Attack" },
        // Underscores go before the substitutions, so "macro_1" meets "macro1".
        { "macros/macro_1/pos", "s1", "/s1/m1/pos", "S1 M1 Pos", "Patch_M1_Pos", "M1_Pos", "macro_1_pos", "Pos" },
        // Only the first occurrence of a substitution source or group word is touched.
        { "synth/macro_1/macro_1_amt", "s1", "/s1/m1/macro1amt", "S1 M1 Macro1amt", "Patch_M1_Macro1amt", "M1_Macro1amt",
          "macro_1_macro_1_amt", "Macro 1 Amt" },
        { "synth/envs::env1/envs_depth", "s1", "/s1/env1/envsdepth", "S1 Env1 Envsdepth", "Patch_Env1_Envsdepth",
          "Env1_Envsdepth", "envs_envs_depth", "Envs Depth" },
        // A group word ending in "-" is removed before the separators become "/".
        { "synth/oscs-mix/level", "s1", "/s1/mix/level", "S1 Mix Level", "Patch_Mix_Level", "Mix_Level", "oscs_level", "Level" },
        // No instance prefix: the first token is kept in the short XML name's place, and a group
        // word at the very start has no "/" before it, so it stays.
        { "perf/arp/gate_len", "", "/arp/gatelen", "Arp Gatelen", "Arp_Gatelen", "Gatelen", "arp_gate_len", "Gate Len" },
        { "synth/lfos::lfo2/rate", "", "/lfos/lfo2/rate", "Lfos Lfo2 Rate", "Lfos_Lfo2_Rate", "Lfo2_Rate",
          "lfos::lfo2_rate", "Rate" },
        { "synth/arp/rate", "mono", "/mono/arp/rate", "Arp Rate", "Mono_Arp_Rate", "Arp_Rate", "arp_rate", "Rate" },
        // Tokens starting with a digit or a capital are left alone; the display name still
        // capitalises each part.
        { "synth/Arp/2nd_note", "s1", "/s1/Arp/2ndnote", "S1 Arp 2ndnote", "Patch_Arp_2ndnote", "Arp_2ndnote",
          "Arp_2nd_note", "2nd Note" },
        // ">_" is dropped from both XML names.
        { "synth/fx>/mix", "s1", "/s1/fx>/mix", "S1 Fx> Mix", "Patch_FxMix", "FxMix", "fx>_mix", "Mix" },
        // Builder-given names win; the title keeps the derived display name.
        { "synth/mixer/glide_pre", "s1", "/s1/mixer/glidepre", "S1 Mixer Glidepre", "Patch_Mixer_Glidepre",
          "Mixer_Glidepre", "mixer_glide_pre", "Pre-Glide",
          [] (Parameter& t) { t.display_name_override = "Pre-Glide"; }, "Glide Pre" },
        { "synth/oscs::osc2/pitch", "s2", "/s2/osc2/pitch", "S2 Osc2 Pitch", "Patch_Osc2_Pitch", "Osc2_Pitch",
          "osc_pitch", "Pitch",
          [] (Parameter& t) { t.section_key = "osc_pitch"; t.title_name = "Osc Pitch"; t.list_name = "Pitch 2"; },
          "Osc Pitch", "Pitch 2" },
        // Application-wide parameters: a leading "_" on both XML names, whichever flag says so.
        { "global/tempo/bpm", "", "/tempo/bpm", "Tempo Bpm", "_Tempo_Bpm", "_Bpm", "tempo_bpm", "Bpm",
          [] (Parameter& t) { t.global_a = true; } },
        { "synth/patch/volume", "s1", "/s1/patch/volume", "S1 Patch Volume", "_Patch_Patch_Volume", "_Patch_Volume",
          "patch_volume", "Volume", [] (Parameter& t) { t.global_b = true; } },
    };

    Parameters registry;

    for (auto const& c : cases)
        declare (registry, c.path, c.prefix, c.setup);

    ASSERT_EQ (registry.size(), (int) std::size (cases));

    for (size_t i = 0; i < std::size (cases); ++i)
    {
        auto const& c = cases[i];
        auto* p = registry.get_params()[i];
        auto const label = juce::String (c.path) + " [" + c.prefix + "]";

        expect_names (names_of (*p), { c.key, c.mapping, c.full_xml, c.short_xml, c.section, c.display,
                                       c.title != nullptr ? c.title : c.display,
                                       c.list != nullptr ? c.list : c.mapping },
                      label);
        EXPECT_EQ (p->key_copy, c.key) << label;
        EXPECT_EQ (p->get_name(), c.key) << label;
        EXPECT_EQ (p->index, (int) i) << label;

        // The registry finds it under each of its names.
        EXPECT_EQ (registry.get_param_ (c.key), p) << label;
        EXPECT_EQ (registry.get_param_ (c.mapping, Parameters::Find_By::mapping_name), p) << label;
        EXPECT_EQ (registry.get_param_ (c.full_xml, Parameters::Find_By::xml_name), p) << label;
    }
}

TEST (ParamNaming, DisplayNameFrontEnd)
{
    Parameters registry;

    struct Case { char const* display_in; char const* display_out; };
    Case const cases[] = {
        { "", "" },                      // stays empty
        { "frq_env", "Frq Env" },
        { "lfo_2_rate", "Lfo 2 Rate" },
        { "Pre_glide", "Pre Glide" },
        { "wave", "Wave" },
    };

    for (auto const& c : cases)
    {
        auto const names = registry.format_entry_name ("s1::osc::wave", c.display_in, "osc_wave");

        EXPECT_EQ (names.display, c.display_out) << c.display_in;
        // The section key is kept without a group word.
        EXPECT_EQ (names.key, "/s1/osc/wave");
        EXPECT_EQ (names.mapping_name, "S1 Osc Wave");
        EXPECT_EQ (names.full_xml, "Patch_Osc_Wave");
        EXPECT_EQ (names.short_xml, "Osc_Wave");
        EXPECT_EQ (names.section_key, "osc_wave");
    }
}

using Naming_App = kf_test::StateOnlyApp;

TEST (ParamNaming, CapitalsSwitchAndShortDisplayName)
{
    struct Case
    {
        char const* short_name;
        bool capitalise;
        char const* path;
        char const* prefix;
        char const* key;
        char const* mapping;
        char const* full_xml;
        char const* short_xml;
    };
    Case const cases[] = {
        { "Reruzov", false, "synth/lfos::lfo1/rate", "s1", "/s1/lfo1/rate", "S1 Lfo1 Rate", "Patch_Lfo1_Rate", "Lfo1_Rate" },
        // The switch capitalises names only; the key keeps its case.
        { "Reruzov", true, "synth/lfos::lfo1/rate", "s1", "/s1/lfo1/rate", "S1 LFO1 Rate", "Patch_LFO1_Rate", "LFO1_Rate" },
        { "Reruzov", true, "synth/vco_mix/vco1_vco2", "s2", "/s2/vcomix/vco1vco2", "S2 VCOmix VCO1VCO2",
          "Patch_VCOmix_VCO1VCO2", "VCOmix_VCO1VCO2" },
        { "Reruzov", true, "session/fx_a/fx_to_fx", "ss", "/ss/fxa/fxtofx", "FXa FXtoFX", "Session_FXa_FXtoFX",
          "FXa_FXtoFX" },
        // Only a token that begins with the acronym is changed.
        { "Reruzov", true, "synth/mod/to_lfo", "s1", "/s1/mod/tolfo", "S1 Mod Tolfo", "Patch_Mod_Tolfo", "Mod_Tolfo" },
        { "Zezozi", false, "synth/oscs::osc1/wave", "s1", "/s1/osc1/wave", "S1 Osc1 Wave", "Patch_Osc1_Wave", "Osc1_Wave" },
        { "Zezozi", false, "session/delay/synth1_send", "ss", "/ss/delay/s1send", "Delay S1send", "Session_Delay_S1send",
          "Delay_S1send" },
        // Another application keeps the instance token in the full XML name.
        { "Knobforge", false, "synth/oscs::osc1/wave", "s1", "/s1/osc1/wave", "S1 Osc1 Wave", "S1_Osc1_Wave", "Osc1_Wave" },
        { "Knobforge", false, "session/delay/synth1_send", "ss", "/ss/delay/s1send", "Delay S1send", "Ss_Delay_S1send",
          "Delay_S1send" },
    };

    for (auto const& c : cases)
    {
        Naming_App app (c.short_name);
        app.get_app_state().set_switch ("capitalise_acronymns", c.capitalise);
        kf_test::TestHub hub (&app);
        Parameters registry (&hub);

        auto* p = declare (registry, c.path, c.prefix);
        auto const label = juce::String (c.short_name) + (c.capitalise ? " caps " : " ") + c.path;

        EXPECT_EQ (p->key, c.key) << label;
        EXPECT_EQ (p->mapping_name, c.mapping) << label;
        EXPECT_EQ (p->full_xml_name, c.full_xml) << label;
        EXPECT_EQ (p->short_xml_name, c.short_xml) << label;
    }
}

} // namespace
