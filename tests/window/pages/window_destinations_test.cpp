// Macro and mod destinations on the Reruzov window's own synth pages, started as the standalone
// starts it on an emulated device: every parameter a macro or a mod slot can aim at, mapped
// through its control's right-click menu, shows the device's name for it in the slot's
// destination combo, is stored under the device's number and reaches the device as that number
// (NRPN and the stored slot's image); a number from the device shows its name; a pick in the
// destination combo aims the slot at the parameter of that number; unmapping aims it nowhere.
//
// The names and numbers below are the device's own lists, written out here, not read from the
// editor's tables.

#include "kel_gui/labelled/LabelMultiCombo.h"
#include "kel_gui/presets/Presets_UI.h"
#include "kel_kfmod_reruzov/gui/Reruzov_Macros.h"
#include "support/device/ReruzovAddressMap.h"
#include "support/views/MenuItems.h"
#include "support/views/ReruzovPages.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

namespace
{

using Bytes = kf_test::EmulatedDevice::Bytes;
using Mode = kf_test::EmulatedDevice::Mode;
using kel_gui::UIControl;

// One destination: the parameter's key within its part, the device's name and number for it.
struct Dest
{
    juce::String key;
    juce::String name;
    int number;
};

// The device's macro destinations, 1 to 70 (0 is "Off").
std::vector<Dest> macro_dests()
{
    std::vector<Dest> dests {
        { "/patch/porto", "Portamento Rate", 1 },
        { "/mixer/postfx", "Mixer Post FX", 2 },
        { "/osc1/interpol", "Osc1 Wave Interp", 3 },
        { "/osc1/pulsew", "Osc1 PW Index", 4 },
        { "/osc1/vsync", "Osc1 VSync Depth", 5 },
        { "/osc1/density", "Osc1 Density", 6 },
        { "/osc1/densitydetune", "Osc1 Detune", 7 },
        { "/osc1/semi", "Osc1 Semitones", 8 },
        { "/osc1/cents", "Osc1 Cents", 9 },
        { "/osc2/interpol", "Osc2 Wave Interp", 10 },
        { "/osc2/pulsew", "Osc2 PW Index", 11 },
        { "/osc2/vsync", "Osc2 VSync Depth", 12 },
        { "/osc2/density", "Osc2 Density", 13 },
        { "/osc2/densitydetune", "Osc2 Detune", 14 },
        { "/osc2/semi", "Osc2 Semitones", 15 },
        { "/osc2/cents", "Osc2 Cents", 16 },
        { "/mixer/osc1", "Mixer Osc1 Level", 17 },
        { "/mixer/osc2", "Mixer Osc2 Level", 18 },
        { "/mixer/ringmod", "Mixer Ring Mod", 19 },
        { "/mixer/noise", "Mixer Noise Level", 20 },
        { "/filter/cutoff", "Filter Cutoff", 21 },
        { "/filter/res", "Filter Res", 22 },
        { "/filter/drive", "Filter Drive", 23 },
        { "/filter/track", "Filter Tracking", 24 },
        { "/filter/frqenv", "Filter Env2 Frq", 25 },
        { "/env1/attack", "Amp Attack", 26 },
        { "/env1/decay", "Amp Decay", 27 },
        { "/env1/sustain", "Amp Sustain", 28 },
        { "/env1/release", "Amp Release", 29 },
        { "/env2/attack", "Filter Attack", 30 },
        { "/env2/decay", "Filter Decay", 31 },
        { "/env2/sustain", "Filter Sustain", 32 },
        { "/env2/release", "Filter Release", 33 },
        { "/env3/delay", "Env3 Delay", 34 },
        { "/env3/attack", "Env3 Attack", 35 },
        { "/env3/decay", "Env3 Decay", 36 },
        { "/env3/sustain", "Env3 Sustain", 37 },
        { "/env3/release", "Env3 Release", 38 },
        { "/lfo1/rate", "LFO1 Rate", 39 },
        { "/lfo1/ratesync", "LFO1 Rate Sync", 40 },
        { "/lfo1/slew", "LFO1 Slew Rate", 41 },
        { "/lfo2/rate", "LFO2 Rate", 42 },
        { "/lfo2/ratesync", "LFO2 Rate Sync", 43 },
        { "/lfo2/slew", "LFO2 Slew Rate", 44 },
        { "/dist/level", "Distortion Level", 45 },
        { "/chorus/level", "Chorus Level", 46 },
        { "/chorus/rate", "Chorus Rate", 47 },
        { "/chorus/fback", "Chorus Feedback", 48 },
        { "/chorus/depth", "Chorus Mod Depth", 49 },
        { "/chorus/delay", "Chorus Delay", 50 },
    };

    // The depths of the 20 mod slots, "Mod1 Depth" 51 to "Mod20 Depth" 70.
    for (int n = 0; n < 20; ++n)
        dests.push_back ({ "/mod" + juce::String (n) + "/depth", "Mod" + juce::String (n + 1) + " Depth", 51 + n });

    return dests;
}

// The device's mod destinations, 1 to 17 (0 is "Osc1/2 Pitch").
std::vector<Dest> const mod_dests {
    { "/osc1/semi", "Osc1 Pitch", 1 },
    { "/osc2/semi", "Osc2 Pitch", 2 },
    { "/osc1/vsync", "Osc1 VSync", 3 },
    { "/osc2/vsync", "Osc2 VSync", 4 },
    { "/osc1/pulsew", "Osc1 PWId", 5 },
    { "/osc2/pulsew", "Osc2 PWId", 6 },
    { "/mixer/osc1", "Osc1 Level", 7 },
    { "/mixer/osc2", "Osc2 Level", 8 },
    { "/mixer/noise", "Noise Level", 9 },
    { "/mixer/ringmod", "RM Level", 10 },
    { "/filter/drive", "Filter Drive", 11 },
    { "/filter/cutoff", "Filter Cut", 12 },
    { "/filter/res", "Filter Res", 13 },
    { "/lfo1/rate", "LFO1 Rate", 14 },
    { "/lfo2/rate", "LFO2 Rate", 15 },
    { "/env1/decay", "Amp Decay", 16 },
    { "/env2/decay", "Mod Decay", 17 },
};

constexpr int num_macro_slots = 32;   // 8 macros, destinations A to D
constexpr int num_mod_slots = 20;

// Where a slot's destination lives on the device: its NRPN, its byte in the part's 340-byte
// image and its attribute in a stored patch.
struct Slot_Address
{
    int nrpn;
    int image_byte;
    juce::String attribute;
};

Slot_Address macro_slot_address (int slot)
{
    auto const macro = slot / 4, dest = slot % 4;
    auto const letter = juce::String::charToString ((juce::juce_wchar) ('a' + dest));
    return { 3 * 128 + 16 * macro + 4 * dest, 204 + 17 * macro + 1 + 4 * dest,
             "M" + juce::String (macro + 1) + "_Dest" + letter + "_Dest" };
}

Slot_Address mod_slot_address (int slot)
{
    return { 215 + 5 * slot, 124 + 4 * slot + 3, "Mod" + juce::String (slot) + "_Dest" };
}

std::vector<Bytes> nrpn_bytes (int part, int number, int value)
{
    auto const status = (juce::uint8) (0xb0 + part);
    return { { status, 0x63, (juce::uint8) (number / 128) },
             { status, 0x62, (juce::uint8) (number % 128) },
             { status, 0x06, (juce::uint8) value } };
}

enum class Kind
{
    macro,
    mod
};

class WindowDestinationsTest : public kf_test::ReruzovPagesTest
{
protected:
    void SetUp() override
    {
        start_pages();
        m_device->set_address_map (kf_test::reruzov_address_map (*m_params));
        // A Store also writes the slot on the device, from the patch's image.
        m_processor->get_app()->get_app_state().set_setting ("auto_upload", true);
    }

    // The part's button, as the musician clicks it; its fetch from the device has come in.
    void show_part (int part)
    {
        // An edit left on the part shown is kept: the switch does not ask about it then.
        if (gui()->is_patch_dirty())
        {
            int stored = -1;
            store_and_read (stored);
        }

        auto& button = part == 0 ? gui()->synth1_button : gui()->synth2_button;
        button.triggerClick();
        kf_test::pump_pending();
        exchange();
        ASSERT_TRUE (kf_test::pump_until ([this] { return requests_settled(); }));
        exchange();
        ASSERT_EQ (gui()->get_patch_bar()->m_synth, part) << "the bar edits the part shown";
        m_device->clear_received();
    }

    kel_midi::Parameter& part_param (int part, juce::String const& key) const
    {
        return param ("/s" + juce::String (part + 1) + key);
    }

    kel_midi::Parameter& slot_dest (Kind kind, int part, int slot) const
    {
        auto const key = kind == Kind::macro ? m_params->get_macro_param_name (slot / 4, slot % 4, "dest")
                                             : m_params->get_mod_param_name (0, slot, "dest");
        return *m_params->get_param_ (m_params->get_instance_param_name (key, part + 1));
    }

    kel_midi::Parameter& slot_depth (Kind kind, int part, int slot) const
    {
        auto const key = kind == Kind::macro ? m_params->get_macro_param_name (slot / 4, slot % 4, "depth")
                                             : m_params->get_mod_param_name (0, slot, "depth");
        return *m_params->get_param_ (m_params->get_instance_param_name (key, part + 1));
    }

    static Slot_Address address (Kind kind, int slot)
    {
        return kind == Kind::macro ? macro_slot_address (slot) : mod_slot_address (slot);
    }

    // The text the slot's destination combo on the page shows, without the device's trailing blanks.
    juce::String combo_text (Kind kind, int part, int slot)
    {
        show_pending_values();
        auto* combo = dynamic_cast<kel_gui::LabelMultiCombo*> (slot_dest (kind, part, slot).control);
        return combo != nullptr ? combo->combo.getText().trimEnd() : juce::String ("(no combo)");
    }

    // Every slot of the part aims nowhere (set here, not sent).
    void clear_slots (int part)
    {
        for (auto kind : { Kind::macro, Kind::mod })
            for (int s = 0; s < (kind == Kind::macro ? num_macro_slots : num_mod_slots); ++s)
            {
                slot_dest (kind, part, s).set_val (0);
                slot_depth (kind, part, s).set_val (0);
            }

        show_pending_values();
    }

    std::vector<Bytes> received()
    {
        exchange();
        auto got = device_got();
        m_device->clear_received();
        return got;
    }

    // The right-click menu of the parameter's own control on the page offers the slot; its
    // choice goes to the control's menu handler, as a click on the item does.
    void map_from_menu (kel_midi::Parameter& p, Kind kind, int slot, bool unmap = false)
    {
        auto* control = dynamic_cast<UIControl*> (p.control);
        ASSERT_NE (control, nullptr) << p.key << " has a control on the page";
        int learned = -1;
        auto const items = kf_test::items_of (control->build_map_menu (learned));
        auto const id = (kind == Kind::macro ? (unmap ? UIControl::id_unmap_macro : UIControl::id_macro)
                                             : (unmap ? UIControl::id_unmap_mod : UIControl::id_mod)) + slot;
        auto const label = kind == Kind::macro ? "Macro " + juce::String (slot / 4 + 1) + "-Dest: " + juce::String (slot % 4 + 1)
                                               : "Mod " + juce::String (slot + 1);
        ASSERT_EQ (items.count (id), 1u) << "the menu offers " << label;
        EXPECT_TRUE (items.at (id).first.startsWith ((unmap ? "Unmap from " : "Map to ") + label)) << items.at (id).first;
        control->handle_map_choice (id, learned);
    }

    // The bar's Store, then the stored slot file's Parameters element.
    std::unique_ptr<juce::XmlElement> store_and_read (int& slot)
    {
        auto& bar = *gui()->get_patch_bar();
        slot = bar.m_current;
        bar.buttonClicked (&bar.m_store);
        exchange();
        EXPECT_TRUE (kf_test::pump_until ([this] { return requests_settled(); }));
        exchange();
        m_device->clear_received();
        auto const file = m_bank->get_slot_file (slot);
        auto xml = juce::parseXML (file);
        EXPECT_NE (xml, nullptr) << file.getFullPathName();
        return xml;
    }

    static juce::XmlElement const* patch_values (juce::XmlElement const* root)
    {
        auto const* patch = root != nullptr ? root->getChildByName ("Patch") : nullptr;
        return patch != nullptr ? patch->getChildByName ("Parameters") : nullptr;
    }
};

// The table each kind is checked against, with the number the slot holds when aimed nowhere
// and the name the combo shows for it.
struct Kind_Table
{
    Kind kind;
    std::vector<Dest> dests;
    int slots;
    juce::String zero_name;
};

std::vector<Kind_Table> kind_tables()
{
    return { { Kind::macro, macro_dests(), num_macro_slots, "Off" }, { Kind::mod, mod_dests, num_mod_slots, "Osc1/2 Pitch" } };
}

// Every parameter the editor offers as a destination is in the device's list under the device's
// number, and every entry of the list is offered: the menus and the table cover the same ones.
TEST_F (WindowDestinationsTest, TheOfferedDestinationsAreTheDevicesLists)
{
    for (auto const& t : kind_tables())
        for (int part = 0; part < 2; ++part)
        {
            SCOPED_TRACE (juce::String (t.kind == Kind::macro ? "macro" : "mod") + " part " + juce::String (part));
            // Each parameter with the number a slot aiming at it holds.
            std::map<juce::String, int> offered, listed;

            for (auto* p : m_params->get_params())
            {
                auto const number = t.kind == Kind::macro ? p->macro_dest_index : p->mod_dest_index;
                auto const instance = t.kind == Kind::macro ? p->macro_dest_instance : p->mod_dest_instance;

                if (number != -1 && instance == part + 1)
                    offered[p->key] = number;
            }

            for (auto const& d : t.dests)
                listed["/s" + juce::String (part + 1) + d.key] = d.number;

            EXPECT_EQ (offered, listed);
        }
}

// Each destination mapped from its control's menu: the combo, the device's NRPN and edit buffer,
// and after Store the slot file's attribute and the device's stored slot image. Mapped in rounds
// of one destination per slot, so every slot of both kinds takes part, on both synth pages.
TEST_F (WindowDestinationsTest, MappingFromTheMenuAimsAtTheDevicesNumberEverywhere)
{
    for (int part = 0; part < 2; ++part)
    {
        show_part (part);

        for (auto const& t : kind_tables())
        {
            clear_slots (part);
            auto const count = std::max ((int) t.dests.size(), t.slots);

            for (int first = 0; first < count; first += t.slots)
            {
                std::map<int, Dest> round;   // slot -> destination

                for (int i = first; i < std::min (count, first + t.slots); ++i)
                {
                    auto const& d = t.dests[(size_t) (i % (int) t.dests.size())];
                    auto const slot = i % t.slots;
                    auto const where = address (t.kind, slot);
                    SCOPED_TRACE ("part " + juce::String (part) + ", " + d.key + " to "
                                  + (t.kind == Kind::macro ? "macro slot " : "mod slot ") + juce::String (slot));

                    map_from_menu (part_param (part, d.key), t.kind, slot);
                    EXPECT_EQ (combo_text (t.kind, part, slot), d.name);
                    EXPECT_EQ ((int) slot_dest (t.kind, part, slot).val, d.number);
                    EXPECT_EQ (received(), nrpn_bytes (part, where.nrpn, d.number));
                    EXPECT_EQ ((int) m_device->current_patch (part)[(size_t) where.image_byte], d.number);
                    round.insert_or_assign (slot, d);
                }

                int stored_slot = -1;
                auto const xml = store_and_read (stored_slot);
                auto const* values = patch_values (xml.get());
                ASSERT_NE (values, nullptr);
                auto const device_slot = m_device->slot_patch (stored_slot);
                ASSERT_EQ ((int) device_slot.size(), kf_test::EmulatedDevice::patch_size) << "Store wrote the device's slot";

                for (auto const& [slot, d] : round)
                {
                    SCOPED_TRACE (juce::String ("stored: part ") + juce::String (part) + ", " + d.key + " in slot "
                                  + juce::String (slot));
                    auto const where = address (t.kind, slot);
                    EXPECT_EQ (values->getIntAttribute (where.attribute, -1), d.number) << where.attribute;
                    EXPECT_EQ ((int) device_slot[(size_t) where.image_byte], d.number);
                }
            }
        }
    }
}

// The device sends its numbers (the dump a Fetch brings, and single NRPNs): each slot's combo
// shows the device's name for it, and the menu of the control aimed at offers to unmap the slot.
TEST_F (WindowDestinationsTest, ADeviceNumberShowsItsNameInTheCombo)
{
    for (int part = 0; part < 2; ++part)
    {
        show_part (part);

        for (auto const& t : kind_tables())
        {
            // Every number (0 too) once, over as many dumps as it takes.
            auto const numbers = (int) t.dests.size() + 1;

            for (int first = 0; first < numbers; first += t.slots)
            {
                auto image = m_device->current_patch (part);

                for (int slot = 0; slot < t.slots; ++slot)
                    image[(size_t) address (t.kind, slot).image_byte] = (juce::uint8) ((first + slot) % numbers);

                // The device's edit buffer holds them; the bar's Fetch brings its dump.
                m_device->set_current_patch (part, image);

                if (m_params->is_dirty())
                    m_dialogs->script (0);   // the question before the edit is replaced: yes

                auto& bar = *gui()->get_patch_bar();
                bar.m_fetch.triggerClick();
                exchange();
                ASSERT_TRUE (kf_test::pump_until ([&] { return requests_settled() && (int) slot_dest (t.kind, part, t.slots - 1).val
                                                                                         == (first + t.slots - 1) % numbers; }));

                for (int slot = 0; slot < t.slots; ++slot)
                {
                    auto const number = (first + slot) % numbers;
                    SCOPED_TRACE (juce::String ("dump: part ") + juce::String (part) + " slot " + juce::String (slot)
                                  + " number " + juce::String (number));
                    EXPECT_EQ ((int) slot_dest (t.kind, part, slot).val, number);
                    EXPECT_EQ (combo_text (t.kind, part, slot), number == 0 ? t.zero_name : t.dests[(size_t) number - 1].name);

                    // A macro destination that aims somewhere offers its Start, End and Depth.
                    if (t.kind == Kind::macro)
                        EXPECT_EQ (page (part)->macros()->macro (slot / 4)->tab (slot % 4)->get_control (1)->isEnabled(), number != 0);
                }
            }

            // One slot by NRPN, number by number; the control aimed at offers "Unmap" for it.
            for (auto const& d : t.dests)
            {
                SCOPED_TRACE (juce::String ("nrpn: part ") + juce::String (part) + " " + d.key);
                auto const slot = 1;
                slot_depth (t.kind, part, slot).set_val (10);

                for (auto const& bytes : nrpn_bytes (part, address (t.kind, slot).nrpn, d.number))
                    m_device->send_unsolicited (bytes);

                exchange();
                ASSERT_TRUE (kf_test::pump_until ([&] { return (int) slot_dest (t.kind, part, slot).val == d.number; }));
                EXPECT_EQ (combo_text (t.kind, part, slot), d.name);

                auto* control = dynamic_cast<UIControl*> (part_param (part, d.key).control);
                ASSERT_NE (control, nullptr);
                int learned = -1;
                auto const items = kf_test::items_of (control->build_map_menu (learned));
                auto const unmap = (t.kind == Kind::macro ? UIControl::id_unmap_macro : UIControl::id_unmap_mod) + slot;
                EXPECT_EQ (items.count (unmap), 1u) << "the control aimed at is the one of that number";
            }
        }
    }
}

// A pick in the slot's own destination combo aims the slot at the parameter of the picked
// device name: the device gets the number, the parameter's control offers to unmap it, and an
// unmap from that control's menu aims the slot nowhere again.
TEST_F (WindowDestinationsTest, APickInTheComboAndAnUnmapFromTheMenuAgree)
{
    for (int part = 0; part < 2; ++part)
    {
        show_part (part);
        clear_slots (part);

        for (auto const& t : kind_tables())
        {
            auto const slot = t.slots - 1;
            auto const where = address (t.kind, slot);
            auto* combo = dynamic_cast<kel_gui::LabelMultiCombo*> (slot_dest (t.kind, part, slot).control);
            ASSERT_NE (combo, nullptr);
            slot_depth (t.kind, part, slot).set_val (10);

            for (auto const& d : t.dests)
            {
                SCOPED_TRACE (juce::String ("part ") + juce::String (part) + " " + d.key);
                // The item of the device's name, picked as a click in the grid picks it.
                auto item = -1;

                for (int i = 0; i < combo->combo.getNumItems(); ++i)
                    if (combo->combo.getItemText (i).trimEnd() == d.name)
                        item = i;

                ASSERT_NE (item, -1) << "the combo lists " << d.name;
                combo->combo.setSelectedItemIndex (item, juce::sendNotificationSync);
                EXPECT_EQ (received(), nrpn_bytes (part, where.nrpn, d.number));
                EXPECT_EQ ((int) slot_dest (t.kind, part, slot).val, d.number);

                map_from_menu (part_param (part, d.key), t.kind, slot, true);
                EXPECT_EQ ((int) slot_dest (t.kind, part, slot).val, 0);
                EXPECT_EQ (combo_text (t.kind, part, slot), t.zero_name);
                auto const got = received();
                ASSERT_FALSE (got.empty());
                EXPECT_EQ (std::vector<Bytes> (got.begin(), got.begin() + 3), nrpn_bytes (part, where.nrpn, 0))
                    << "the unmap sends the slot's 0 first";
                slot_depth (t.kind, part, slot).set_val (10);
            }
        }
    }
}

// A slot loaded from the bar brings its destinations to the page: the combo names them and a
// macro destination that aims somewhere offers its dials; one that aims nowhere greys them.
TEST_F (WindowDestinationsTest, ALoadedPatchsDestinationsReachTheirPanels)
{
    show_part (0);

    struct Case
    {
        int slot;         // bank slot
        int macro_dest;   // of Macro 1, Dest A
        int mod_dest;     // of Mod 1
    };

    Case const cases[] = { { 2, 3, 3 }, { 3, 0, 0 }, { 4, 21, 12 }, { 2, 3, 3 } };

    for (auto const& c : cases)
    {
        SCOPED_TRACE ("slot " + juce::String (c.slot + 1));
        slot (c.slot).set_val ("/s1/m1/desta/dest", c.macro_dest, false);
        slot (c.slot).set_val ("/s1/mod0/dest", c.mod_dest, false);
        gui()->get_patch_bar()->load_preset (c.slot, false);
        exchange();

        auto const macro = macro_dests();
        EXPECT_EQ (combo_text (Kind::macro, 0, 0), c.macro_dest == 0 ? juce::String ("Off") : macro[(size_t) c.macro_dest - 1].name);
        EXPECT_EQ (combo_text (Kind::mod, 0, 0), c.mod_dest == 0 ? juce::String ("Osc1/2 Pitch") : mod_dests[(size_t) c.mod_dest - 1].name);

        auto& tab = *page (0)->macros()->macro (0)->tab (0);

        for (int i = 1; i < 4; ++i)
            EXPECT_EQ (tab.get_control (i)->isEnabled(), c.macro_dest != 0) << "control " << i;
    }
}

} // namespace
