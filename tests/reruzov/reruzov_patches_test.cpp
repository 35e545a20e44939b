// Reruzov patches and sessions: slot labels, key folding, legacy names, macro names, the session's
// store mode and image, and reloading both parts and the session.
#include "kel_kfmod_reruzov/App.h"
#include "kel_kfmod_reruzov/AppState.h"
#include "kel_kfmod_reruzov/gui/MainGUI.h"
#include "kel_kfmod_reruzov/Parameters.h"
#include "kel_kfmod_reruzov/Presets.h"
#include "kel_kfmod_reruzov/Reruzov_Preset.h"
#include "kel_kfmod_reruzov/Reruzov_Session.h"
#include "kel_midi/patches/FileIO.h"
#include "support/device/ProcessorFixture.h"
#include "support/views/ReruzovWindow.h"
#include "support/device/StubSysexProcessor.h"

#include <gtest/gtest.h>

using kel_midi::Set;

namespace
{
using Lookup = kel_midi::Presets::Lookup;

using kel_kf::Reruzov::Reruzov_Preset;
using kel_kf::Reruzov::Reruzov_Session;
using Gui = kel_kf::Reruzov::MainGUI;
using Registry = kel_kf::Reruzov::Parameters;
using RzState = kel_kf::Reruzov::AppState;

// Bytes of the images, as the registry lays them out.
constexpr int env1_decay_byte = 71;     // "/s1/env1/decay", default 90
constexpr int drum2_level_byte = 42;    // "/ss/drum2/level", default 100
constexpr int drum2_eq_byte = 46;       // "/ss/drum2/eq", bipolar
constexpr int pan_synth1_byte = 59;     // "/ss/pan/synth1", bipolar

class ReruzovPatchesTest : public kf_test::ProcessorTest
{
protected:
    ReruzovPatchesTest()
        : m_processor (make_processor()),
          m_hub (hub_of (m_processor)),
          m_params (*dynamic_cast<Registry*> (m_processor.get_app()->get_params())),
          m_state (*dynamic_cast<RzState*> (&m_processor.get_app()->get_app_state())),
          m_bank (*dynamic_cast<kel_kf::Reruzov::Presets*> (m_processor.get_app()->get_presets()))
    {
    }

    Gui& show (int part = Gui::part_synth1) { return kf_test::show_reruzov_window (m_processor, part); }

    kf_test::SendingSysexProcessor& install_sysex_layer() { return kf_test::install_sending_sysex_layer (m_hub, m_params); }

    int val (juce::String const& key) const { return (int) m_params.get_param_ (key)->val; }

    juce::File slot_folder() const { return m_home.documents().getChildFile ("Tarnwick/Knobforge-Reruzov/patches"); }

    // The application's bank, named, with its slot folder; no slot file is read yet, as on a
    // start after the first (the first start writes every slot's file from memory).
    void fill_bank (int count)
    {
        ASSERT_GE (m_bank.size(), count);

        for (int i = 0; i < count; ++i)
        {
            slot (i)->set_name ("Slot " + juce::String (i), kel_midi::Preset::Rename::name_only);
            slot (i)->loaded = false;
        }

        slot_folder().createDirectory();
        m_bank.set_folder (slot_folder().getFullPathName());
    }

    // A slot file whose patch has synth 1's envelope 1 decay at decay.
    void write_slot_file (int slot, int decay)
    {
        Reruzov_Preset writer (&m_hub, slot, "From file " + juce::String (slot), "Reruzov Patch");
        writer.owner = &m_bank;
        writer.set_val ("/s1/env1/decay", decay, false);
        auto const document = kel_midi::FileIO::make_single (writer);
        ASSERT_NE (document, nullptr);
        ASSERT_TRUE (document->writeTo (m_bank.get_slot_file (slot)));
    }

    kel_midi::Preset* slot (int index) { return dynamic_cast<kel_midi::Preset*> (m_bank.get (index, Lookup::in_memory)); }

    kel_kf::Reruzov::AudioProcessor& m_processor;
    kel_midi::MIDIProcessor& m_hub;
    Registry& m_params;
    RzState& m_state;
    kel_kf::Reruzov::Presets& m_bank;
};

//==============================================================================
TEST_F (ReruzovPatchesTest, SlotLabelsFollowTheOperationMode)
{
    struct Case
    {
        int mode;
        bool banks;
        int slot;
        bool letter;
        char const* expected;
    };

    Case const cases[] = {
        { RzState::mode_zezozi, true, 300, true, "C044" },
        { RzState::mode_zezozi, true, 300, false, "044" },
        { RzState::mode_zezozi, true, 0, true, "A000" },
        { RzState::mode_zezozi, true, 127, true, "A127" },
        { RzState::mode_zezozi, true, 128, true, "B000" },
        { RzState::mode_zezozi, true, 2047, true, "P127" },
        { RzState::mode_zezozi, true, -1, true, "B002" },       // the patch's own slot, 130
        { RzState::mode_zezozi, true, -1, false, "002" },
        { RzState::mode_zezozi, true, -5, true, "-5" },         // no bank for a negative slot
        { RzState::mode_zezozi, false, 300, true, "300" },
        { RzState::mode_reruzov, true, 5, true, "5" },
        { RzState::mode_reruzov, false, 5, false, "5" },
        { RzState::mode_reruzov, false, -1, true, "130" },
        { RzState::mode_none, true, 300, true, "300" },
    };

    Reruzov_Preset patch (&m_hub, 130, "Bright", "Reruzov Patch");

    for (auto const& c : cases)
    {
        SCOPED_TRACE (juce::String (c.mode) + " " + juce::String ((int) c.banks) + " " + juce::String (c.slot) + " "
                      + juce::String ((int) c.letter));
        m_state.m_operation_mode = c.mode;
        m_state.set_switch ("zezozi_has_banks", c.banks);
        EXPECT_EQ (patch.get_preset_name (c.slot, c.letter), c.expected);
        EXPECT_EQ (patch.get_preset_prefix (c.slot, c.letter), c.expected);
        EXPECT_EQ (patch.get_preset_display_name (c.slot), patch.get_preset_name (c.slot, true));
    }
}

TEST_F (ReruzovPatchesTest, SecondPartKeysFoldOntoTheFirst)
{
    Reruzov_Preset patch (&m_hub, 0, "Bright", "Reruzov Patch");

    std::pair<char const*, char const*> const cases[] = {
        { "/s2/lfo1/fade", "/s1/lfo1/fade" },
        { "/s2/m3/desta/depth", "/s1/m3/desta/depth" },
        { "/s1/lfo1/fade", "/s1/lfo1/fade" },
        { "/ss/pan/synth2", "/ss/pan/synth2" },
        { "/fx/enable", "/fx/enable" },
        { "s2/lfo1/fade", "s2/lfo1/fade" },
    };

    for (auto const& [key, expected] : cases)
        for (int part : { -1, 0, 1 })
            EXPECT_EQ (patch.massage_param_name (key, part), expected) << key << " part " << part;
}

TEST_F (ReruzovPatchesTest, LegacyNamesAreConverted)
{
    Reruzov_Preset patch (&m_hub, 0, "Old", "Reruzov Patch");

    std::pair<char const*, char const*> const cases[] = {
        { "Modtab01Modb/depth", "Mod1/depth" },
        { "Modc", "Mod2" },
        { "Moda_Dest", "Mod0_Dest" },
        { "Modz", "Mod25" },
        { "ModX1", "ModX1" },
        { "Mod0_Source1", "Mod0_Source1" },
        { "Mod", "Mod" },
        { "Modtab01", "" },
        { "Modtab", "" },
        { "Modtab12Mod7_Depth", "Mod7_Depth" },
        { "Filter_Cutoff", "Filter_Cutoff" },
        { "modb", "modb" },
    };

    for (auto const& [name, expected] : cases)
        EXPECT_EQ (patch.mangle_param_name (name), expected) << name;

    // An old patch file reaches the current parameters.
    juce::XmlElement element ("Patch");
    auto* values = element.createNewChildElement ("Parameters");
    values->setAttribute ("Modtab01Modb_Depth", -20);
    values->setAttribute ("Modc_Dest", 5);
    patch.restore (element);
    EXPECT_EQ (patch.get_val ("/s1/mod1/depth"), -20);
    // An old file's destination is its place in the list: the fifth after "Osc 1/2 Pitch" is
    // Osc 2's VSync, the device's number 4.
    EXPECT_EQ (patch.get_val ("/s1/mod2/dest"), 4);
}

// A stored destination is the device's number for it, marked as such; a patch stored before
// holds the destination's place in its list, and loads as the number the device played then.
TEST_F (ReruzovPatchesTest, StoredDestinationsAreTheDevicesNumbers)
{
    struct Case
    {
        char const* attribute;
        char const* key;
        int stored;     // in the file
        int old_file;   // the value taken from a file without the mark (a place in the list)
    };

    // The numbers and places as the device's lists have them (mod: "Osc1/2 Pitch", "Osc1
    // Pitch", "Osc2 Pitch", "Osc1 VSync", ...; macro: "Off", "Portamento Rate", "Mixer Post FX",
    // "Osc1 Wave Interp", ...) against the order the editor lists them in.
    Case const cases[] = {
        { "Mod0_Dest", "/s1/mod0/dest", 2, 3 },        // place 2: Osc 1 VSync, number 3
        { "Mod5_Dest", "/s1/mod5/dest", 4, 2 },        // place 4: Osc 2 Semi, number 2 ("Osc2 Pitch")
        { "Mod19_Dest", "/s1/mod19/dest", 12, 12 },    // the mixer on: places and numbers agree
        { "M1_Desta_Dest", "/s1/m1/desta/dest", 2, 3 },     // place 2: Osc 1 Interpol, number 3
        { "M4_Destc_Dest", "/s1/m4/destc/dest", 16, 2 },    // place 16: Mixer Post FX, number 2
        { "M8_Destd_Dest", "/s1/m8/destd/dest", 70, 70 },   // Mod Depth 20
        { "M2_Destb_Dest", "/s1/m2/destb/dest", 5, 6 },     // place 5: Osc 1 Density, number 6
    };

    for (auto const marked : { false, true })
    {
        SCOPED_TRACE (marked ? "stored with the mark" : "an older file");
        juce::XmlElement element ("Patch");
        auto* values = element.createNewChildElement ("Parameters");

        if (marked)
            element.setAttribute ("destinations", "numbers");

        for (auto const& c : cases)
            values->setAttribute (c.attribute, c.stored);

        Reruzov_Preset patch (&m_hub, 0, "Dests", "Reruzov Patch");
        patch.restore (element);

        for (auto const& c : cases)
        {
            SCOPED_TRACE (c.key);
            EXPECT_EQ (patch.get_val (c.key), marked ? c.stored : c.old_file);
        }

        // Stored again: the numbers, with the mark; read back: the same.
        juce::XmlElement again ("Patch");
        patch.store (again);
        EXPECT_EQ (again.getStringAttribute ("destinations"), "numbers");
        auto const* stored = again.getChildByName ("Parameters");
        ASSERT_NE (stored, nullptr);

        Reruzov_Preset copy (&m_hub, 1, "Copy", "Reruzov Patch");
        copy.restore (again);

        for (auto const& c : cases)
        {
            SCOPED_TRACE (c.key);
            auto const number = marked ? c.stored : c.old_file;
            EXPECT_EQ (stored->getIntAttribute (c.attribute, -1), number);
            EXPECT_EQ (copy.get_val (c.key), number);
        }
    }

    // A patch without a destination carries no mark: nothing in it depends on one.
    Reruzov_Preset plain (&m_hub, 2, "Plain", "Reruzov Patch");
    plain.set_val ("/s1/filter/cutoff", 40, false);
    juce::XmlElement element ("Patch");
    plain.store (element);
    EXPECT_FALSE (element.hasAttribute ("destinations"));
}

TEST_F (ReruzovPatchesTest, MacroNamesTravelWithTheXml)
{
    Reruzov_Preset patch (&m_hub, 0, "Bright", "Reruzov Patch");

    // None set: the element is still written, empty.
    juce::XmlElement empty ("Patch");
    patch.store (empty);
    auto const* macros = empty.getChildByName ("Macros");
    ASSERT_NE (macros, nullptr);
    EXPECT_EQ (macros->getNumAttributes(), 0);

    patch.set_macro_name (0, "Wobble");
    patch.set_macro_name (7, "Last");
    patch.set_macro_name (8, "Nowhere");      // ignored
    patch.set_macro_name (-1, "Nowhere");
    EXPECT_EQ (patch.get_macro_name (8), "");

    juce::XmlElement element ("Patch");
    patch.store (element);
    macros = element.getChildByName ("Macros");
    ASSERT_NE (macros, nullptr);
    EXPECT_EQ (macros->getNumAttributes(), 2);
    EXPECT_EQ (macros->getStringAttribute ("name_0"), "Wobble");
    EXPECT_EQ (macros->getStringAttribute ("name_7"), "Last");

    // Names without an attribute keep their value.
    Reruzov_Preset copy (&m_hub, 1, "Other", "Reruzov Patch");
    copy.set_macro_name (3, "Kept");
    copy.set_macro_name (7, "Replaced");
    copy.restore (element);
    EXPECT_EQ (copy.macro_names[0], "Wobble");
    EXPECT_EQ (copy.macro_names[3], "Kept");
    EXPECT_EQ (copy.macro_names[7], "Last");

    // The tag is found in any case; a later "Macros" child is ignored; none changes nothing.
    juce::XmlElement odd ("Patch");
    odd.createNewChildElement ("MACROS")->setAttribute ("name_1", "First");
    odd.createNewChildElement ("Macros")->setAttribute ("name_2", "Second");
    copy.restore (odd);
    EXPECT_EQ (copy.macro_names[1], "First");
    EXPECT_EQ (copy.macro_names[2], "");

    copy.restore (juce::XmlElement ("Patch"));
    EXPECT_EQ (copy.macro_names[1], "First");
}

//==============================================================================
TEST_F (ReruzovPatchesTest, SessionStoreModeAndPrograms)
{
    using kel_kf::Reruzov::PatchStoreMode;

    struct Case
    {
        PatchStoreMode mode;
        bool programs_written;
    };

    for (auto const c : { Case { kel_kf::Reruzov::patch_store_off, false }, Case { kel_kf::Reruzov::patch_store_patch, false },
                          Case { kel_kf::Reruzov::patch_store_prog, true } })
    {
        SCOPED_TRACE ((int) c.mode);
        Reruzov_Session session (&m_hub, 0, "Live", "Session");
        session.patch_store_mode = c.mode;
        session.program_1 = 3;
        session.program_2 = 7;

        juce::XmlElement element ("Patch");
        session.store (element);
        EXPECT_EQ (element.getIntAttribute ("psm", -1), (int) c.mode);
        EXPECT_EQ (element.hasAttribute ("pc1"), c.programs_written);
        EXPECT_EQ (element.hasAttribute ("pc2"), c.programs_written);

        Reruzov_Session restored (&m_hub, 1, "Other", "Session");
        restored.program_1 = 11;
        restored.program_2 = 12;
        restored.restore (element);
        EXPECT_EQ (restored.patch_store_mode, (int) c.mode);
        EXPECT_EQ (restored.program_1, c.programs_written ? 3 : 11);
        EXPECT_EQ (restored.program_2, c.programs_written ? 7 : 12);
    }

    // Programs are not read outside the Prog mode, even when present; absent ones read 0.
    Reruzov_Session session (&m_hub, 0, "Live", "Session");
    session.program_1 = 4;
    session.program_2 = 5;
    juce::XmlElement patch_mode ("Patch");
    patch_mode.setAttribute ("psm", 1);
    patch_mode.setAttribute ("pc1", 9);
    patch_mode.setAttribute ("pc2", 9);
    session.restore (patch_mode);
    EXPECT_EQ (session.patch_store_mode, 1);
    EXPECT_EQ (session.program_1, 4);
    EXPECT_EQ (session.program_2, 5);

    juce::XmlElement prog_mode ("Patch");
    prog_mode.setAttribute ("psm", 2);
    prog_mode.setAttribute ("pc1", 9);
    session.restore (prog_mode);
    EXPECT_EQ (session.program_1, 9);
    EXPECT_EQ (session.program_2, 0);

    session.restore (juce::XmlElement ("Patch"));
    EXPECT_EQ (session.patch_store_mode, 0);
}

TEST_F (ReruzovPatchesTest, RestoredSessionShowsInItsImageAndTheRegistry)
{
    install_sysex_layer();
    auto& sessions = show (Gui::part_synth2).get_session_bank();
    auto& session = *dynamic_cast<Reruzov_Session*> (sessions.get (4, Lookup::load));
    ASSERT_EQ (session.sysex_buf.get_image_length(), Registry::session_image_length);

    // A new session's image holds the defaults.
    EXPECT_EQ (session.sysex_buf.get_image()[drum2_level_byte], 100);
    EXPECT_EQ (session.sysex_buf.get_image()[pan_synth1_byte], 64);

    // The window shows synth 2; its values and image are not the session's.
    m_hub.set_current_sysex_buf (1, 1);
    m_params.get_param_ ("/s2/env1/decay")->set_val (12, Set::no_dirty_notice);

    juce::XmlElement element ("Patch");
    element.setAttribute ("psm", 0);
    auto* values = element.createNewChildElement ("Parameters");
    values->setAttribute ("Drum2_Level", 55);
    values->setAttribute ("Drum2_Eq", -10);
    values->setAttribute ("Pan_Synth1", 20);
    session.restore (element);

    auto const* image = session.sysex_buf.get_image();
    EXPECT_EQ (image[drum2_level_byte], 55);
    EXPECT_EQ (image[drum2_eq_byte], 54);
    EXPECT_EQ (image[pan_synth1_byte], 84);
    EXPECT_EQ (val ("/ss/drum2/level"), 55);
    EXPECT_EQ (val ("/ss/drum2/eq"), -10);
    EXPECT_EQ (val ("/ss/pan/synth1"), 20);
    EXPECT_EQ (session.get_val ("/ss/pan/synth1"), 20);

    EXPECT_EQ (m_hub.get_current_part(), 1);
    EXPECT_EQ (m_hub.get_current_instance(), 1);
    EXPECT_EQ (val ("/s2/env1/decay"), 12);

    // A session that leaves a value at its default takes the default, not the previous value.
    juce::XmlElement next ("Patch");
    next.createNewChildElement ("Parameters")->setAttribute ("Drum2_Level", 30);
    session.restore (next);
    EXPECT_EQ (image[drum2_level_byte], 30);
    EXPECT_EQ (image[pan_synth1_byte], 64);
    EXPECT_EQ (val ("/ss/pan/synth1"), 0);
    EXPECT_EQ (val ("/ss/drum2/eq"), 0);
}

// A damaged or hand-edited session: numbers too large for any range, or for 32 bits, are never
// converted (that overflowed on the way to the image); their values take the defaults.
TEST_F (ReruzovPatchesTest, ASessionWithImpossibleValuesTakesTheDefaults)
{
    install_sysex_layer();
    auto& sessions = show (Gui::part_synth2).get_session_bank();
    auto& session = *dynamic_cast<Reruzov_Session*> (sessions.get (4, Lookup::load));

    for (auto const* stored : { "2147483647", "-2147483648", "99999999999999999999", "65" })
    {
        SCOPED_TRACE (stored);
        juce::XmlElement element ("Patch");
        auto* values = element.createNewChildElement ("Parameters");
        values->setAttribute ("Pan_Synth1", stored);
        values->setAttribute ("Drum2_Level", 55);
        session.restore (element);

        EXPECT_EQ (session.sysex_buf.get_image()[pan_synth1_byte], 64);
        EXPECT_EQ (val ("/ss/pan/synth1"), 0);
        EXPECT_EQ (session.sysex_buf.get_image()[drum2_level_byte], 55) << "the rest of the session is taken";
    }
}

TEST_F (ReruzovPatchesTest, WithoutASysexLayerTheRegistryStillTakesTheSession)
{
    m_hub.set_sysex_processor (nullptr, true);
    auto& sessions = show().get_session_bank();
    ASSERT_EQ (sessions.size(), Gui::num_sessions);
    auto& session = *dynamic_cast<Reruzov_Session*> (sessions.get (0, Lookup::load));
    EXPECT_EQ (session.get_name (kel_midi::Preset::Name::plain), "Init Session");
    ASSERT_EQ (session.sysex_buf.get_image_length(), Registry::session_image_length);
    std::vector<juce::uint8> const before (session.sysex_buf.get_image(), session.sysex_buf.get_image() + 80);

    juce::XmlElement element ("Patch");
    element.createNewChildElement ("Parameters")->setAttribute ("Drum2_Level", 55);
    session.restore (element);

    EXPECT_EQ (val ("/ss/drum2/level"), 55);
    EXPECT_EQ (std::vector<juce::uint8> (session.sysex_buf.get_image(), session.sysex_buf.get_image() + 80), before);
}

//==============================================================================
TEST_F (ReruzovPatchesTest, SelectedSlotsPerSynth)
{
    auto& gui = show (Gui::part_synth1);
    EXPECT_EQ (gui.get_selected_preset (0), -1);
    EXPECT_EQ (gui.get_selected_preset (1), -1);

    gui.set_selected_preset (4, 0);
    gui.set_selected_preset (9, 1);
    EXPECT_EQ (gui.get_selected_preset (0), 4);
    EXPECT_EQ (gui.get_selected_preset (1), 9);

    // -1 is the part in view.
    EXPECT_EQ (gui.get_selected_preset (-1), 4);
    gui.set_selected_synth (Gui::part_synth2);
    gui.set_selected_preset (11, -1);
    EXPECT_EQ (gui.get_selected_preset (1), 11);
    EXPECT_EQ (gui.get_selected_preset (0), 4);
}

TEST_F (ReruzovPatchesTest, ReloadSendsBothPartsAndTheSession)
{
    auto& layer = install_sysex_layer();
    fill_bank (8);
    write_slot_file (2, 33);
    write_slot_file (5, 44);

    auto& gui = show (Gui::part_session);
    gui.set_selected_preset (2, 0);
    gui.set_selected_preset (5, 1);

    auto& sessions = gui.get_session_bank();
    auto* session = dynamic_cast<Reruzov_Session*> (sessions.get (3, Lookup::make_current | Lookup::load));
    ASSERT_NE (session, nullptr);
    session->set_val ("/ss/drum2/level", 77, false);

    // Nothing is asked for.
    EXPECT_FALSE (m_bank.reload (false));
    EXPECT_TRUE (layer.sent.empty());

    // Neither slot has been read from its file yet.
    ASSERT_FALSE (slot (2)->loaded);
    ASSERT_FALSE (slot (5)->loaded);

    EXPECT_TRUE (m_bank.reload (true));
    ASSERT_EQ (layer.sent.size(), 3u);
    EXPECT_EQ (layer.sent[0].type, 1);
    EXPECT_EQ (layer.sent[0].index, 0);
    EXPECT_EQ (layer.sent[0].image.size(), (size_t) Registry::patch_image_length);
    EXPECT_EQ (layer.sent[0].image[env1_decay_byte], 33);
    EXPECT_EQ (layer.sent[1].type, 1);
    EXPECT_EQ (layer.sent[1].index, 1);
    EXPECT_EQ (layer.sent[1].image[env1_decay_byte], 44);
    EXPECT_EQ (layer.sent[2].type, 2);
    EXPECT_EQ (layer.sent[2].index, 0);
    EXPECT_EQ (layer.sent[2].image.size(), (size_t) Registry::session_image_length);
    EXPECT_EQ (layer.sent[2].image[drum2_level_byte], 77);

    EXPECT_TRUE (slot (2)->loaded);
    EXPECT_EQ (slot (2)->get_name (kel_midi::Preset::Name::plain), "From file 2");
    EXPECT_EQ (gui.get_selected_synth(), Gui::part_session) << "the part in view is given back";
    EXPECT_EQ (sessions.get_current(), 3);
}

TEST_F (ReruzovPatchesTest, ReloadWithUnselectedOrMissingSlots)
{
    auto& layer = install_sysex_layer();
    fill_bank (3);
    write_slot_file (0, 21);

    // No window: nothing to reload from.
    EXPECT_FALSE (m_bank.reload (true));
    EXPECT_TRUE (layer.sent.empty());

    // Unselected slots count as slot 0; a slot beyond the bank sends nothing for its part.
    auto& gui = show (Gui::part_synth2);
    gui.set_selected_preset (100, 1);
    EXPECT_TRUE (m_bank.reload (true));
    ASSERT_EQ (layer.sent.size(), 2u);
    EXPECT_EQ (layer.sent[0].type, 1);
    EXPECT_EQ (layer.sent[0].index, 0);
    EXPECT_EQ (layer.sent[0].image[env1_decay_byte], 21);
    EXPECT_EQ (layer.sent[1].type, 2);
    EXPECT_EQ (gui.get_selected_synth(), Gui::part_synth2);
}

TEST_F (ReruzovPatchesTest, CategoryAndGenreKeysNameRealParameters)
{
    EXPECT_EQ (m_bank.get_category_param_name(), "/s1/preset/category");
    EXPECT_EQ (m_bank.get_genre_param_name(), "/s1/preset/genre");
    EXPECT_NE (m_params.get_param_ (m_bank.get_category_param_name()), nullptr);
    EXPECT_NE (m_params.get_param_ (m_bank.get_genre_param_name()), nullptr);
}

} // namespace
