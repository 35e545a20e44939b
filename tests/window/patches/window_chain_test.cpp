// A musician's evening as a chain: seeded chains of the actions a musician takes in the Reruzov
// window on the emulated device (pick, edit, store, favourites, browse, organise, randomise,
// morph, banks, views, restart, the device unplugged, a program change and an unasked dump from
// the device, a session stored on the session page, Settings Save and Load of everything), each step checked against the rules that must hold after every action: the bar
// names the patch in the editor and its slot is the one Store writes; values move only through
// an action that loads or edits; the marks and Store's colour say exactly whether the editor's
// part differs from the slot the bar names, as the test's own record of every slot has it;
// the bank holds what that record says; a start reopens the slot the bar showed; files change
// only through the actions that write them; every session holds what the test stored in it, also
// after a start; no dialog is left open. A failing chain is shrunk
// to its shortest form; the shortest forms found so far are replayed as named cases.
//
// The device keeps its slots in step with the application's at the start of an evening, holds
// the first slot's patch in both parts, follows the CCs and NRPNs it is sent (its address map)
// and tells the application of its program changes ("Track Prog Change" is on).
//
// Eight blocks of drawn chains run in every test run, spread over the window binary's test
// entries; KF_CHAIN_COUNT sets each block's number of chains (3 unless set, which keeps an entry
// within its time on two cores; `make soak` sets thousands, from the same first seed, so it plays
// the test run's chains and the rest), KF_CHAIN_SEED the first seed.

#include "kel_audio_app/AudioApp_Base.h"
#include "kel_gui/perform/MorphControls.h"
#include "kel_gui/perform/RandControls.h"
#include "kel_gui/presets/Favourites.h"
#include "kel_gui/presets/PresetBrowser.h"
#include "kel_gui/presets/Presets_UI.h"
#include "kel_gui/setup/Setup.h"
#include "kel_gui/vmod/VMacro.h"
#include "kel_gui/vmod/VMacroTab.h"
#include "kel_gui/vmod/VMacros.h"
#include "kel_kfmod_reruzov/Reruzov_Preset.h"
#include "kel_midi/Presets.h"
#include "kel_midi/patches/Preset.h"
#include "kel_midi/vmod/VMacro.h"
#include "platform/Paths.h"
#include "support/device/ReruzovAddressMap.h"
#include "support/views/ActionChain.h"
#include "support/views/ReruzovPages.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

namespace
{

using Window = kel_gui::MainGUI_Base;
using Name = kel_app::Preset_Interface::Name;
using Rename = kel_app::Preset_Interface::Rename;
using kf_test::Chain_Result;

enum class Act
{
    pick, next, prev, edit, edit_vmacro, store, store_to, rename, init, fetch, upload,
    fav_store, fav_recall, fav_clear, sub_panel, organise, organiser_drag, randomise, undo, ab, morph,
    load_bank, save_bank, view, part, restart, replug,
    full, settings, bar_arrow, store_to_press, device_pc, device_dump, organiser_copy,
    session_store, settings_load, first_start
};

// One step: what the musician does, with its numbers (a slot, a value, a choice) and the answer
// given to a question it raises.
struct Action
{
    Act act;
    int a = 0;
    int b = 0;
    bool yes = true;
};

juce::String describe (Action const& s)
{
    static char const* const names[] = {
        "pick", "+", "-", "edit", "edit V-Macro", "Store", "Store To", "rename", "Init", "Fetch", "Upload",
        "favourite +", "favourite recall", "favourite X", "sub-panel", "Organise", "organiser drag", "Rand",
        "Undo", "A/B", "morph", "Load Bank", "Save Bank", "view", "part", "restart", "device out and in",
        "Full", "Settings", "bar arrow", "Store To pressed",
        "program change from the device", "unasked dump from the device", "organiser Shift-drag",
        "session Store", "Settings Save and Load", "first start, then the other part"
    };

    return juce::String (names[(int) s.act]) + " " + juce::String (s.a) + " " + juce::String (s.b)
           + (s.yes ? "" : " (Cancel)");
}

juce::String describe (std::vector<Action> const& chain)
{
    juce::StringArray steps;

    for (auto const& s : chain)
        steps.add ("{ Act::" + describe (s) + " }");

    return steps.joinIntoString (", ");
}

// How often a musician takes each action, relative to the others.
struct Weight { Act act; int weight; };
Weight const weights[] = {
    { Act::pick, 10 }, { Act::next, 3 }, { Act::prev, 2 }, { Act::edit, 14 }, { Act::edit_vmacro, 4 },
    { Act::store, 7 }, { Act::store_to, 3 }, { Act::rename, 2 }, { Act::init, 2 }, { Act::fetch, 3 },
    { Act::upload, 2 }, { Act::fav_store, 3 }, { Act::fav_recall, 4 }, { Act::fav_clear, 1 },
    { Act::sub_panel, 6 }, { Act::organise, 2 }, { Act::organiser_drag, 2 }, { Act::randomise, 3 },
    { Act::undo, 2 }, { Act::ab, 2 }, { Act::morph, 2 }, { Act::load_bank, 2 }, { Act::save_bank, 2 },
    { Act::view, 4 }, { Act::part, 3 }, { Act::restart, 1 }, { Act::replug, 1 },
    { Act::full, 3 }, { Act::settings, 2 }, { Act::bar_arrow, 2 }, { Act::store_to_press, 3 },
    { Act::device_pc, 3 }, { Act::device_dump, 2 }, { Act::organiser_copy, 2 },
    { Act::session_store, 2 }, { Act::settings_load, 1 },
    { Act::first_start, 1 },
};

std::vector<Action> draw_chain (juce::int64 seed, int steps)
{
    juce::Random random (seed);
    int total = 0;

    for (auto const& w : weights)
        total += w.weight;

    std::vector<Action> chain;

    for (int i = 0; i < steps; ++i)
    {
        auto pick = random.nextInt (total);
        auto act = weights[0].act;

        for (auto const& w : weights)
        {
            if (pick < w.weight)
            {
                act = w.act;
                break;
            }

            pick -= w.weight;
        }

        Action step { act, random.nextInt (64), random.nextInt (128), random.nextInt (4) != 0 };
        chain.push_back (step);
    }

    return chain;
}

// The chains that broke a rule once, shrunk; each is replayed by every run.
std::vector<kf_test::Chain_Case<Action>> const found_chains = {
    { "recalling a favourite shows its name on the bar",
      { { Act::fav_store, 2 }, { Act::pick, 5 }, { Act::fav_recall, 2 } } },
    { "opening Browse loads nothing",
      { { Act::pick, 6 }, { Act::sub_panel, 0 } } },
    { "a recalled favourite, then Browse, then Store writes the favourite into the bar's slot",
      { { Act::fav_store, 1 }, { Act::pick, 3 }, { Act::fav_recall, 1 }, { Act::sub_panel, 0 }, { Act::store } } },
    { "Store takes the V-Macro marks away and Load Bank then asks nothing",
      { { Act::view, 3 }, { Act::edit_vmacro, 0, 5 }, { Act::store }, { Act::save_bank }, { Act::load_bank } } },
    { "a restart with nothing edited shows Store clean",
      { { Act::pick, 4 }, { Act::store }, { Act::restart } } },
    { "a pick from the bar's list asks before it replaces an edit",
      { { Act::edit, 0, 75 }, { Act::pick, 29 }, { Act::edit, 1, 12 }, { Act::pick, 30, 0, false } } },
    { "a randomised patch is not replaced unasked",
      { { Act::randomise }, { Act::pick, 10 } } },
    { "+ and - after an edit ask once and move",
      { { Act::edit, 2, 64 }, { Act::next }, { Act::edit, 3, 26 }, { Act::prev } } },
    { "Store To shows its target's number",
      { { Act::store_to, 31 } } },
    { "a pick of the slot on the bar loads it again while the editor holds a recalled favourite",
      { { Act::fav_store, 1 }, { Act::pick, 40 }, { Act::next }, { Act::fav_recall, 1 }, { Act::pick, 41 } } },
    { "a Store To still waiting does not let Init replace an edit unasked",
      { { Act::pick, 37 }, { Act::store_to, 37 }, { Act::edit, 0, 94 }, { Act::init } } },
    { "Load Bank on Synth 2 keeps the marks of Synth 2",
      { { Act::edit, 0, 102 }, { Act::part, 1 }, { Act::save_bank }, { Act::load_bank }, { Act::edit, 1, 35 } } },
    { "after the device was out, Synth 2 shows the name of its own patch",
      { { Act::replug }, { Act::part, 1 }, { Act::pick, 5 } } },
    { "a V-Macro edited on Synth 2 is stored with its patch",
      { { Act::part, 1 }, { Act::view, 3 }, { Act::edit_vmacro, 1, 5 }, { Act::store }, { Act::pick, 6 }, { Act::pick, 0 } } },
    { "a typed name, then a restart, shows the name of the patch in the editor",
      { { Act::rename, 0, 8 }, { Act::restart } } },
    { "a typed name is the editor's and its slot's",
      { { Act::rename, 0, 8 }, { Act::store }, { Act::pick, 3 }, { Act::pick, 0 } } },
    { "Store stays red in the full bar of Faves and Settings while the edit remains",
      { { Act::sub_panel, 3 }, { Act::edit, 0, 90 }, { Act::sub_panel, 1 }, { Act::edit, 1, 20 }, { Act::settings },
        { Act::sub_panel, 3 } } },
    { "a Store To left behind in Faves ends, and a pick from the compact bar loads",
      { { Act::sub_panel, 1 }, { Act::store_to_press }, { Act::sub_panel, 3 }, { Act::pick, 7 } } },
    { "a Store To ends with the sub-panel that showed it",
      { { Act::settings }, { Act::store_to_press }, { Act::full }, { Act::pick, 7 } } },
    { "the open Browse grid names the slot Store To wrote",
      { { Act::sub_panel, 0 }, { Act::edit, 0, 50 }, { Act::store_to, 12 } } },
    { "a part switch right after a start shows no change nobody made",
      { { Act::part, 1 } } },
    { "a part switch right after a start, then a pick, asks nothing",
      { { Act::part, 1 }, { Act::pick, 5 } } },
    { "a program change from the device, then a restart, shows its slot clean",
      { { Act::device_pc, 9, 0 }, { Act::restart } } },
    { "a renamed slot, then a restart, compares both parts with the slot",
      { { Act::rename, 0, 8 }, { Act::restart }, { Act::part, 1 } } },
    { "a start with the device answering first reopens the slot the bar showed, clean",
      { { Act::pick, 5 }, { Act::restart, 1 } } },
    { "a program change from the device, then a start with the device answering first, shows its slot clean",
      { { Act::device_pc, 9, 0 }, { Act::restart, 1 } } },
    { "a renamed slot, then a start with the device answering first, compares the device's patch with the slot",
      { { Act::rename, 0, 8 }, { Act::restart, 1 }, { Act::part, 1 } } },
    { "a stored V-Macro, then a start with the device answering first, is the reopened slot's, clean",
      { { Act::view, 3 }, { Act::edit_vmacro, 0, 5 }, { Act::store }, { Act::restart, 1 } } },
    { "an edited V-Macro destination, then a pick of a slot without one, shows that slot's start and end",
      { { Act::view, 3 }, { Act::edit_vmacro, 0, 10 }, { Act::pick, 2 } } },
    { "an edited V-Macro destination, then Init, shows the initialised patch's start and end",
      { { Act::view, 31, 33 }, { Act::edit_vmacro, 57, 33 }, { Act::init, 29, 97 } } },
    { "an edited V-Macro destination, then a favourite's recall, shows the favourite's start and end",
      { { Act::fav_store, 1 }, { Act::view, 3 }, { Act::edit_vmacro, 0, 10 }, { Act::fav_recall, 1 } } },
    { "a stored V-Macro edit, then a pick away and back, leaves the device's edit buffer as the editor",
      { { Act::view, 3, 54 }, { Act::pick, 19, 123 }, { Act::edit_vmacro, 47, 10 }, { Act::store, 46, 75 }, { Act::pick, 3, 68 }, { Act::pick, 19, 88 } } },
    { "a restart after Store To reopens the slot stored into",
      { { Act::store_to, 4 }, { Act::restart } } },
    { "Store after Store To and a restart writes the slot stored into",
      { { Act::edit, 0, 33 }, { Act::store_to, 4 }, { Act::restart }, { Act::edit, 1, 90 }, { Act::store } } },
    { "an unasked dump from the device changes nothing",
      { { Act::device_dump, 7, 0 }, { Act::part, 1 }, { Act::device_dump, 9, 1 } } },
    { "typing the name the bar already shows renames nothing",
      { { Act::rename, 0, 106 }, { Act::fav_store, 1 }, { Act::next }, { Act::fav_recall, 1 }, { Act::rename, 0, 106 } } },
    { "a typed name on Synth 2 makes the part its slot's again: the window says unchanged as Store does",
      { { Act::rename, 0, 8 }, { Act::part, 1 }, { Act::rename, 0, 8 } } },
    { "a stored session comes back after a start",
      { { Act::session_store, 0, 40 }, { Act::restart } } },
    { "Settings Save and Load leaves every slot and session as stored, also after a start",
      { { Act::edit, 0, 33 }, { Act::store }, { Act::session_store, 0, 90 }, { Act::settings_load }, { Act::restart } } },
    { "at a first start with the device silent Synth 2 shows the slot its bar names",
      { { Act::edit, 0, 40 }, { Act::store }, { Act::first_start } } },
    { "Store from Synth 2 after a first start writes the patch Synth 2 shows",
      { { Act::first_start }, { Act::edit, 2, 90 }, { Act::store }, { Act::part, 0 } } },
};

class WindowChainTest : public kf_test::ReruzovPagesTest
{
protected:
    using Values = std::map<juce::String, std::pair<int, juce::String>>;

    static constexpr int slots = 64;

    void SetUp() override { start_evening(); }

    void TearDown() override
    {
        m_dialogs->dismiss_all();
        kf_test::pump_pending();
    }

    // The window started on a device, every slot a patch of its own in its file and in the
    // device's slot of the same number, slot 0 in the editor and in both parts of the device.
    void start_evening()
    {
        start_pages_quiet();
        follow_device();

        for (int s = 0; s < slots; ++s)
        {
            auto& patch = slot (s);
            patch.set_val ("/s1/filter/cutoff", (s * 7) % 128, false);
            patch.set_val ("/s1/env1/attack", (s * 13) % 128, false);
            patch.set_name ("Slot " + juce::String (s), Rename::name_only);
            app().do_auto_save_new (s, kel_app::AudioApp_Interface::Auto_Save::slot_files_anyway);
            m_device->set_slot_patch (s, image_of (patch));
        }

        m_device->set_current_patch (1, image_of (slot (0)));
        bar().set_preset_names (true);
        bar().load_preset (0, true);
        exchange();
        m_device->clear_received();
        m_bank_file = juce::File (m_processor->get_app()->get_storage_root()).getSiblingFile ("Evening Bank.xml");
        m_bank_file.deleteFile();   // a fresh evening has saved no bank yet

        // What the test made the slots hold is its record from now on.
        m_record.clear();

        for (int s = 0; s < slots; ++s)
            m_record.push_back (record_of (slot (s)));

        m_saved_record.clear();
        m_session_record.clear();

        for (int i = 0; i < kel_kf::Reruzov::MainGUI::num_sessions; ++i)
            m_session_record.push_back (session_record_of (i));

        m_all_file = juce::File (m_processor->get_app()->get_storage_root()).getSiblingFile ("Evening All.xml");
        m_all_file.deleteFile();
    }

    //==========================================================================================
    // The test's record of the sessions: each one's name and Delay Fback.

    struct Session_Record
    {
        juce::String name;
        int fback = 0;

        bool operator== (Session_Record const& o) const { return name == o.name && fback == o.fback; }
    };

    static constexpr char const* fback_key = "/ss/delay/fback";

    kel_midi::Preset& session_slot (int index) const
    {
        return *dynamic_cast<kel_midi::Preset*> (gui()->get_session_bank().get (index, kel_app::Presets_Interface::Lookup::load));
    }

    Session_Record session_record_of (int index) const
    {
        auto& s = session_slot (index);
        auto const* p = m_params->get_param_ (fback_key);
        return { s.get_name (Name::plain), p != nullptr ? held (s.get_values(), *p, fback_key) : 0 };
    }

    juce::String check_sessions() const
    {
        for (int i = 0; i < (int) m_session_record.size(); ++i)
            if (auto const now = session_record_of (i); ! (now == m_session_record[(size_t) i]))
                return "session " + juce::String (i + 1) + " holds \"" + now.name + "\" Fback " + juce::String (now.fback)
                       + ", where the test stored \"" + m_session_record[(size_t) i].name + "\" Fback "
                       + juce::String (m_session_record[(size_t) i].fback);

        return {};
    }

    // The device follows the values it is sent, and the window follows the device's program
    // changes.
    void follow_device()
    {
        m_device->set_address_map (kf_test::reruzov_address_map (*m_params));
        app().get_app_state().set_setting ("track_pc", 1);
    }

    static Bytes image_of (kel_midi::Preset& patch)
    {
        patch.to_sysex();
        auto const* image = patch.sysex_buf.get_image();
        return Bytes (image, image + kf_test::EmulatedDevice::patch_size);
    }

    kel_audio_app::AudioApp_Base& app() const { return *dynamic_cast<kel_audio_app::AudioApp_Base*> (m_processor->get_app()); }
    kel_gui::Presets_UI& bar() const { return *gui()->get_patch_bar(); }
    kel_gui::Favourites& favourites() const { return gui()->get_favourites(); }
    kel_gui::PresetBrowser& browser() const { return gui()->get_browser(); }

    // The part the bar edits: 0 or 1.
    int part() const { return juce::jmax (0, gui()->get_current_synth_instance()); }
    juce::String prefix() const { return part() == 0 ? "/s1" : "/s2"; }

    // The registry's parameters of the part the bar stores, with the editor's own ones outside
    // the synth parts (the virtual macros), which go with either part.
    bool in_part (kel_midi::Parameter const& p) const
    {
        return p.sysex_part == 1 && (p.sysex_index == part() || m_params->is_shared_by_parts (p));
    }

    //==========================================================================================
    // The test's record of what each slot holds

    // A slot as the test has it: its name and a value for every key a slot keeps (the first
    // part's keys, and the virtual macros'), its default where the slot was given none.
    struct Slot_Record
    {
        juce::String name;
        std::map<juce::String, int> values;

        bool operator== (Slot_Record const& o) const { return name == o.name && values == o.values; }
    };

    // The values a slot keeps and the record compares: the numeric ones that count as changes.
    static bool kept_by_slot (kel_midi::Parameter const& p)
    {
        return ! p.no_dirty && p.sysex_type != kel_midi::SysexType::name && p.sysex_type != kel_midi::SysexType::text;
    }

    bool slot_param (kel_midi::Parameter const& p) const
    {
        return p.sysex_part == 1 && (p.sysex_index == 0 || m_params->is_shared_by_parts (p)) && kept_by_slot (p);
    }

    // The key under which a slot keeps a parameter of either part.
    static juce::String slot_key (kel_midi::Parameter const& p)
    {
        return p.key.startsWith ("/s2") ? "/s1" + p.key.substring (3) : p.key;
    }

    // A slot's record as the bank has it now.
    Slot_Record record_of (kel_midi::Preset& patch) const
    {
        Slot_Record r { patch.get_name (Name::plain), {} };

        for (auto* p : m_params->get_params())
            if (p != nullptr && slot_param (*p))
                r.values[p->key] = held (patch.get_values(), *p, p->key);

        return r;
    }

    // What a store of the editor's part writes, as the musician sees it on the screen.
    Slot_Record record_of_editor() const
    {
        Slot_Record r { editor_name(), {} };

        for (auto* p : m_params->get_params())
            if (p != nullptr && in_part (*p) && kept_by_slot (*p))
                r.values[slot_key (*p)] = (int) p->value_or_default();

        return r;
    }

    // An initialised slot: "Init Patch", every value its default.
    Slot_Record init_record() const
    {
        Slot_Record r { "Init Patch", {} };

        for (auto* p : m_params->get_params())
            if (p != nullptr && slot_param (*p))
                r.values[p->key] = kel_midi::Preset::patch_default (*p);

        return r;
    }

    static int recorded (Slot_Record const& r, kel_midi::Parameter const& p)
    {
        auto const it = r.values.find (slot_key (p));
        return it != r.values.end() ? it->second : kel_midi::Preset::patch_default (p);
    }

    // How the editor's part differs from what the test recorded for the slot the bar names
    // (empty: it holds that slot's patch).
    juce::String editor_change() const
    {
        auto const shown_slot = bar().m_current;

        if (! juce::isPositiveAndBelow (shown_slot, (int) m_record.size()))
            return {};

        auto const& r = m_record[(size_t) shown_slot];
        auto const of_slot = "slot " + juce::String (shown_slot + 1) + "'s ";

        if (editor_name() != r.name)
            return "the name is \"" + editor_name() + "\", " + of_slot + "\"" + r.name + "\"";

        for (auto* p : m_params->get_params())
            if (p != nullptr && in_part (*p) && kept_by_slot (*p))
                if (auto const value = (int) p->value_or_default(); value != recorded (r, *p))
                    return p->key + " is " + juce::String (value) + ", " + of_slot + juce::String (recorded (r, *p));

        return {};
    }

    // The bank holds what the test recorded: every slot's name, and its value for every key both
    // the record and a slot keep (as record_of would have it), the first that differs in the
    // record's order of keys. Checked after every step, so it reads the bank in place: the keys a
    // slot keeps are found once, in the record's order, not once a slot in a record of its own.
    juce::String check_record() const
    {
        std::vector<kel_midi::Parameter const*> kept;

        for (auto* p : m_params->get_params())
            if (p != nullptr && slot_param (*p))
                kept.push_back (p);

        std::sort (kept.begin(), kept.end(), [] (auto const* a, auto const* b) { return a->key < b->key; });

        for (int i = 0; i < slots; ++i)
        {
            auto& patch = slot (i);
            auto const& want = m_record[(size_t) i];
            auto const which = "slot " + juce::String (i + 1);

            if (auto const name = patch.get_name (Name::plain); name != want.name)
                return which + " holds \"" + name + "\", where the test put \"" + want.name + "\"";

            auto const& values = patch.get_values();
            auto next = kept.begin();

            for (auto const& [key, value] : want.values)
            {
                while (next != kept.end() && (*next)->key < key)
                    ++next;

                if (next == kept.end())
                    break;

                if ((*next)->key != key)
                    continue;

                if (auto const now = held (values, **next, key); now != value)
                    return which + " holds " + key + " = " + juce::String (now) + ", where the test put "
                           + juce::String (value);
            }
        }

        return {};
    }

    Values editor_values() const
    {
        Values v;

        for (auto* p : m_params->get_params())
            if (p != nullptr && p->sysex_part == 1)
                v[p->key] = { (int) p->val, p->text_val };

        return v;
    }

    juce::String editor_name() const
    {
        auto* p = m_params->get_param_ (prefix() + "/preset/name");
        return p != nullptr ? p->text_val : juce::String();
    }

    // The patch image the editor's part makes, as a send would make it.
    // Where two patch images differ: "byte: device/editor" for each byte that differs.
    static juce::String bytes_apart (Bytes const& device, Bytes const& editor)
    {
        juce::StringArray apart;

        for (size_t i = 0; i < juce::jmin (device.size(), editor.size()); ++i)
            if (device[i] != editor[i])
                apart.add (juce::String ((int) i) + ": " + juce::String ((int) device[i]) + "/" + juce::String ((int) editor[i]));

        return apart.joinIntoString (", ");
    }

    Bytes editor_image() const
    {
        kel_kf::Reruzov::Reruzov_Preset scratch (m_hub, -1, "Editor", "Reruzov Patch");
        scratch.save_gui (part(), kel_app::Preset_Interface::Save::keep_stored);
        scratch.to_sysex();
        auto const* image = scratch.sysex_buf.get_image();
        return Bytes (image, image + kf_test::EmulatedDevice::patch_size);
    }

    // What each file the evening writes holds: the slot files and the favourites.
    std::map<juce::String, juce::String> files() const
    {
        std::map<juce::String, juce::String> f;
        auto const root = juce::File (m_processor->get_app()->get_storage_root());

        for (auto const& file : root.getChildFile ("patches").findChildFiles (juce::File::findFiles, false, "*.xml"))
            f[file.getFileName()] = file.loadFileAsString();

        if (auto const fav = root.getChildFile ("favourites.xml"); fav.existsAsFile())
            f[fav.getFileName()] = fav.loadFileAsString();

        if (auto const sessions = gui()->get_sessions_file(); sessions.existsAsFile())
            f[sessions.getFileName()] = sessions.loadFileAsString();

        return f;
    }

    struct Slot_State { juce::String name; kel_midi::Preset::Values values; };

    std::vector<Slot_State> bank_state() const
    {
        std::vector<Slot_State> state;

        for (int s = 0; s < slots; ++s)
            state.push_back ({ slot (s).get_name (Name::plain), slot (s).get_values() });

        return state;
    }

    //==========================================================================================
    // The musician's hands

    // A click on a button the musician can press (a disabled one takes no click).
    void click (juce::Button& button)
    {
        if (! button.isEnabled())
            return;

        m_acted = true;
        button.triggerClick();
        kf_test::pump_pending();
    }

    // A pick in the combo: from its menu as JUCE's menu hands the choice to the combo; in a combo
    // whose drop-down is a grid, the click opens it (a guard may ask first) and a cell picks.
    void pick_in (kel_gui::MultiCombo& combo, int index)
    {
        if (! combo.isEnabled())
            return;

        m_acted = true;

        if (combo.popup_host == nullptr)
        {
            combo.setSelectedId (index + 1, juce::sendNotificationSync);
            kf_test::pump_pending();
            return;
        }

        combo.showPopup();
        kf_test::pump_pending();
        auto& grid = combo.get_grid();

        if (! grid.isVisible())
            return;

        combo.selection_clicked (&grid, index, grid.get_items()[index], 0);
        kf_test::pump_pending();
    }

    bool sub_shown (Window::Item item) const
    {
        auto& button = gui()->get_item (item);
        return shown (button) && button.getToggleState();
    }

    // Opens a sub-panel as the musician does: "Full" (when the bar is compact), then its button.
    void open_sub (Window::Item item)
    {
        auto& w = *gui();

        if (sub_shown (item))
            return;

        auto& button = w.get_item (item);

        // "Full" shows the sub-panel's buttons; pressed again it hides them.
        if (auto* full = w.get_expand_button(); full != nullptr && ! shown (button))
            click (*full);

        if (shown (button))
            click (button);
    }

    kel_gui::UIComponent_Section* section_of_part (juce::String const& title) const
    {
        auto* p = page (part());
        return p != nullptr ? section_titled (*p, title) : nullptr;
    }

    bool guarded (Act act) const
    {
        switch (act)
        {
            case Act::pick: case Act::next: case Act::prev: case Act::init: case Act::fetch: case Act::load_bank:
            case Act::part:
                return true;
            case Act::edit: case Act::edit_vmacro: case Act::store: case Act::store_to: case Act::rename:
            case Act::upload: case Act::fav_store: case Act::fav_recall: case Act::fav_clear: case Act::sub_panel:
            case Act::organise: case Act::organiser_drag: case Act::randomise: case Act::undo: case Act::ab:
            case Act::morph: case Act::save_bank: case Act::view: case Act::restart: case Act::replug: case Act::full:
            case Act::settings: case Act::bar_arrow: case Act::store_to_press: case Act::device_pc:
            case Act::device_dump: case Act::organiser_copy: case Act::session_store: case Act::settings_load: case Act::first_start:
            default:
                return false;
        }
    }

    // Whether the action may change what the editor holds.
    static bool loads_or_edits (Act act)
    {
        switch (act)
        {
            case Act::pick: case Act::next: case Act::prev: case Act::edit: case Act::edit_vmacro: case Act::init:
            case Act::rename: case Act::fetch: case Act::fav_recall: case Act::organiser_drag: case Act::randomise: case Act::undo:
            case Act::ab: case Act::morph: case Act::load_bank: case Act::part: case Act::restart: case Act::device_pc:
            case Act::organiser_copy: case Act::session_store: case Act::first_start:
                return true;
            case Act::store: case Act::store_to: case Act::upload: case Act::fav_store: case Act::fav_clear:
            case Act::sub_panel: case Act::organise: case Act::save_bank: case Act::view: case Act::replug:
            case Act::full: case Act::settings: case Act::bar_arrow: case Act::store_to_press: case Act::device_dump:
            case Act::settings_load:
            default:
                return false;
        }
    }

    // The files the action may write, by name prefix.
    static juce::StringArray writes (Act act)
    {
        switch (act)
        {
            case Act::store: case Act::store_to: case Act::rename: case Act::init: case Act::organiser_drag:
            case Act::load_bank: case Act::organiser_copy:
                return { "Patch_" };
            case Act::fav_store: case Act::fav_clear:
                return { "favourites" };
            case Act::session_store:
                return { "sessions" };
            case Act::settings_load:
                // The load writes back what the save wrote: no slot file changes.
                return { "sessions" };
            case Act::pick: case Act::next: case Act::prev: case Act::edit: case Act::edit_vmacro: case Act::fetch:
            case Act::upload: case Act::fav_recall: case Act::sub_panel: case Act::organise: case Act::randomise:
            case Act::undo: case Act::ab: case Act::morph: case Act::save_bank: case Act::view: case Act::part:
            case Act::restart: case Act::replug: case Act::full: case Act::settings: case Act::bar_arrow:
            case Act::store_to_press: case Act::device_pc: case Act::device_dump: case Act::first_start:
            default:
                return {};
        }
    }

    void answer_guard (bool yes)
    {
        if (m_params->is_dirty())
            m_dialogs->script (yes ? 0 : 1);
    }

    void do_step (Action const& s)
    {
        auto& w = *gui();

        switch (s.act)
        {
            case Act::pick:
                answer_guard (s.yes);
                pick_in (bar().m_patch_combo, s.a);
                break;

            case Act::next: answer_guard (s.yes); click (bar().m_next); break;
            case Act::prev: answer_guard (s.yes); click (bar().m_prev); break;

            case Act::edit:
            {
                static char const* const keys[] = { "/filter/cutoff", "/env1/attack", "/lfo1/rate", "/env2/decay" };
                auto* p = m_params->get_param_ (prefix() + keys[s.a % 4]);
                auto* labelled = p != nullptr ? dynamic_cast<kel_gui::LabelSlider*> (p->control) : nullptr;

                if (labelled != nullptr && shown (*labelled))
                    labelled->slider.setValue (s.b % 128, juce::sendNotificationSync);

                break;
            }

            case Act::edit_vmacro:
            {
                auto* vmacros = w.get_vmacros();

                if (vmacros == nullptr || ! shown (*vmacros))
                    break;

                auto* tab = vmacros->vmacros[s.a % 2]->get_tab (0);
                auto* control = tab != nullptr ? tab->get_dest_control() : nullptr;

                if (control == nullptr)
                    break;

                auto const dest = 1 + s.b % juce::jmax (1, vmacros->dest_names.size() - 1);
                auto& combo = control->combo;
                combo.selection_clicked (&combo.get_grid(), dest, vmacros->dest_names[dest], 0);
                kf_test::pump_pending();
                break;
            }

            case Act::store: click (bar().m_store); break;

            case Act::store_to:
                // Pressed again, Store To would end the wait: a waiting one takes the pick.
                if (! bar().is_storing_to())
                    press_store_to();

                if (bar().is_storing_to())
                    pick_in (bar().m_patch_combo, s.a);

                break;

            case Act::store_to_press:
                if (! bar().is_storing_to())
                    press_store_to();

                break;

            case Act::full:
                if (auto* full = w.get_expand_button(); full != nullptr && shown (*full))
                    click (*full);

                break;

            case Act::settings: open_sub (Window::item_settings); break;

            case Act::bar_arrow:
                if (shown (bar().m_expand))
                    click (bar().m_expand);

                break;

            case Act::rename:
            {
                // Text typed over the same text is no edit: the combo tells nobody, as on the screen.
                auto const name = "Renamed " + juce::String (s.b);
                m_acted = bar().m_patch_combo.getText() != name;
                bar().m_patch_combo.setText (name, juce::sendNotificationSync);
                kf_test::pump_pending();
                break;
            }

            case Act::init: answer_guard (s.yes); click (bar().m_init); break;
            case Act::fetch: answer_guard (s.yes); click (bar().m_fetch); break;

            case Act::upload:
                m_dialogs->script (s.yes ? 0 : 1);
                click (bar().m_upload);
                break;

            case Act::fav_store:
            case Act::fav_recall:
            case Act::fav_clear:
            {
                open_sub (Window::item_faves);
                auto& fav = *favourites().global_slots[s.a % 16];
                auto& button = s.act == Act::fav_store ? fav.store_button
                             : s.act == Act::fav_recall ? fav.name_button : fav.clear_button;

                if (button.isEnabled())
                    fav.buttonClicked (&button);

                break;
            }

            case Act::sub_panel:
            {
                static Window::Item const items[] = { Window::item_browse, Window::item_faves, Window::item_rand_morph,
                                                      Window::item_xy_perf };
                open_sub (items[s.a % 4]);
                break;
            }

            case Act::organise:
                open_sub (Window::item_browse);

                if (shown (browser().organise_button))
                    click (browser().organise_button);

                break;

            case Act::organiser_drag: organiser_drag (s.a, s.b % slots); break;
            case Act::organiser_copy: organiser_copy (s); break;

            case Act::randomise:
                open_sub (Window::item_rand_morph);
                click (w.get_rand_controls().m_rand_button);
                break;

            case Act::undo:
                open_sub (Window::item_rand_morph);

                if (w.get_rand_controls().m_undo_button.isEnabled())
                    click (w.get_rand_controls().m_undo_button);

                break;

            case Act::ab:
            {
                static char const* const titles[] = { "Filter", "Env 1", "LFO 1" };

                if (auto* section = section_of_part (titles[s.a % 3]); section != nullptr && shown (*section))
                    click (section->ab_btn);

                break;
            }

            case Act::morph:
                open_sub (Window::item_rand_morph);
                w.get_morph_controls().m_morph_slider.setValue (s.b % 127, juce::sendNotificationSync);
                break;

            case Act::load_bank:
                if (! m_bank_file.existsAsFile())
                    break;

                answer_guard (s.yes);
                m_dialogs->script (m_bank_file);
                m_dialogs->script (true);
                click (bar().m_load_bank);
                break;

            case Act::save_bank:
                m_dialogs->script (m_bank_file);
                click (bar().m_save_bank);
                break;

            case Act::view:
            {
                juce::Button* buttons[] = { &w.synth_button, &w.macro_button, &w.mod_button, &w.get_item (Window::item_vmacro) };
                auto& button = *buttons[s.a % 4];

                if (shown (button))
                    click (button);

                break;
            }

            case Act::part:
                if (s.a % 2 != part())
                    answer_guard (s.yes);

                click (s.a % 2 == 0 ? w.synth1_button : w.synth2_button);
                break;

            case Act::restart: restart (s.a % 2 == 1); break;
            case Act::replug: replug(); break;
            case Act::session_store: session_store (s.b % 128); break;
            case Act::settings_load: settings_save_and_load(); break;
            case Act::first_start: first_start_and_other_part(); break;

            case Act::device_pc:
            {
                // The musician turns the device's program knob: the part loads the device's
                // slot, and the device tells its channel's program change.
                auto const part_of_device = s.b % 2;
                auto const program = s.a % slots;

                if (auto const image = m_device->slot_patch (program); ! image.empty())
                    m_device->set_current_patch (part_of_device, image);

                m_device->send_unsolicited ({ (juce::uint8) (0xc0 | part_of_device), (juce::uint8) program });
                m_acted = true;
                break;
            }

            case Act::device_dump:
            {
                // The device loads a patch and sends a dump of it nobody asked for.
                auto const part_of_device = s.b % 2;
                auto image = m_device->slot_patch (s.a % slots);

                if (image.empty())
                    image = kf_test::EmulatedDevice::pushed_patch();

                m_device->set_current_patch (part_of_device, image);
                m_device->send_unsolicited (kf_test::EmulatedDevice::patch_dump (Mode::reruzov, part_of_device, image));
                break;
            }
        }

        exchange();
        ASSERT_TRUE (kf_test::pump_until ([this] { return requests_settled(); }));
        exchange();
    }

    // The session page: Delay Fback turned to value, Store, and back to the part the chain was on
    // (whose patch the way back fetches from the device).
    void session_store (int value)
    {
        auto& w = *gui();
        auto const was_part = part();

        // The musician stores sessions with the synth part stored (the page would ask first).
        if (! shown (w.session_button) || m_params->is_dirty())
            return;

        click (w.session_button);

        if (w.get_reruzov_view_mode() != ViewMode::session)
            return;

        auto* delay = section_titled (*session(), "Delay");
        auto* slider = delay != nullptr ? slider_of (*delay, "fback") : nullptr;

        if (slider != nullptr && shown (*slider))
            slider->setValue (value, juce::sendNotificationSync);

        click (bar().m_store);
        m_stored_session = bar().m_current;

        if (auto const* p = m_params->get_param_ (fback_key))
            m_stored_fback = (int) p->value_or_default();

        click (was_part == 0 ? w.synth1_button : w.synth2_button);
    }

    // Settings: Save of everything to a file, then Load of that file.
    void settings_save_and_load()
    {
        open_sub (Window::item_settings);
        auto* page = gui()->get_settings_page();

        if (page == nullptr || ! shown (page->save_all_button) || ! shown (page->load_all_button))
            return;

        m_dialogs->script (m_all_file);
        click (page->save_all_button);
        m_dialogs->clear_script();
        m_dialogs->script (true);
        m_dialogs->script (m_all_file);
        click (page->load_all_button);
        m_dialogs->clear_script();
    }

    // Store To as the musician presses it: on the compact bar its arrow shows the button first.
    void press_store_to()
    {
        auto& b = bar();

        if (! shown (b.m_store_to) && shown (b.m_expand) && ! b.is_expanded())
            click (b.m_expand);

        if (shown (b.m_store_to))
            click (b.m_store_to);
    }

    void organiser_drag (int from, int onto)
    {
        auto& b = browser();
        auto& grid = b.organiser_grid;

        if (! shown (grid) || from == onto)
            return;

        std::vector<bool> flags ((size_t) grid.get_items().size(), false);
        flags[(size_t) from] = true;
        grid.set_selected (flags);
        auto* grabbed = grid.get_cell (from - grid.get_first_index());
        auto* target = grid.get_cell (onto - grid.get_first_index());

        if (grabbed == nullptr || target == nullptr)
            return;

        auto const centre = gui()->getLocalArea (target, target->getLocalBounds()).getCentre();
        juce::DragAndDropTarget::SourceDetails const details (juce::var ("PresetOrganiser"), grabbed, centre);

        if (gui()->isInterestedInDragSource (details))
        {
            // A drop the organiser refuses (on a page arrow, say) moves nothing.
            auto const was = record_of (slot (from));
            gui()->itemDropped (details);
            m_dropped = ! (record_of (slot (from)) == was);
        }

        kf_test::pump_pending();
    }

    // A Shift-drag in the organiser: a block of one to three slots from slot a, picked as the
    // organiser shows it, Shift-dragged by its first cell onto slot b. A copy that replaces more
    // than one slot asks first, and the step answers as it says. The test works out itself what
    // the copy writes (m_copies, taken into the record) and whether it must ask.
    void organiser_copy (Action const& s)
    {
        auto& grid = browser().organiser_grid;
        auto const from = s.a % slots;
        auto const onto = s.b % slots;
        auto const count = juce::jmin (1 + (s.a + s.b) % 3, slots - from);
        m_copies.clear();
        m_copy_rule.clear();

        if (! shown (grid) || grid.get_items().size() != slots)
            return;

        std::vector<bool> flags ((size_t) slots, false);

        for (int i = 0; i < count; ++i)
            flags[(size_t) (from + i)] = true;

        grid.set_selected (flags);
        auto* grabbed = grid.get_cell (from - grid.get_first_index());
        auto* target = grid.get_cell (onto - grid.get_first_index());

        if (grabbed == nullptr || target == nullptr)
            return;

        // A block that runs past the bank copies nothing; one copied onto itself writes nothing.
        int replaced = 0;

        for (int i = 0; onto + count <= slots && i < count; ++i)
            replaced += onto + i != from + i ? 1 : 0;

        auto const asks = replaced > 1;
        auto const centre = gui()->getLocalArea (target, target->getLocalBounds()).getCentre();
        juce::DragAndDropTarget::SourceDetails const details (juce::var ("PresetOrganiser"), grabbed, centre);

        if (! gui()->isInterestedInDragSource (details))
            return;

        m_acted = true;

        if (asks)
            m_dialogs->script (s.yes);

        juce::ModifierKeys::currentModifiers = juce::ModifierKeys (juce::ModifierKeys::shiftModifier);
        gui()->itemDropped (details);
        juce::ModifierKeys::currentModifiers = {};
        m_dialogs->clear_script();

        auto const& records = m_dialogs->records();
        auto const asked = std::count_if (records.begin(), records.end(), [] (auto const& r)
        {
            return r.kind == kel_platform::Dialogs::Kind::question && r.title == "Organise";
        });

        if (asked != (asks ? 1 : 0))
            m_copy_rule = "the organiser asked " + juce::String ((int) asked) + " times before replacing "
                          + juce::String (replaced) + " slots";

        if (replaced > 0 && (! asks || s.yes))
            for (int i = 0; i < count; ++i)
                m_copies.push_back ({ onto + i, from + i });

        kf_test::pump_pending();
    }

    // The application quits and starts again on the same files; the device keeps what it holds.
    // device_first: the device answers before the window's start-up runs (plugged in before the
    // standalone starts); otherwise it appears once the window has started.
    void restart (bool device_first = false)
    {
        auto const edit_buffers = std::array<Bytes, 2> { m_device->current_patch (0), m_device->current_patch (1) };
        std::vector<Bytes> device_slots;

        for (int s = 0; s < m_device->num_slots(); ++s)
            device_slots.push_back (m_device->slot_patch (s));

        stop();
        m_device_answers_first = device_first;
        start_pages_quiet (Mode::reruzov, [&] (kf_test::EmulatedDevice& device)
        {
            device.set_current_patch (0, edit_buffers[0]);
            device.set_current_patch (1, edit_buffers[1]);

            for (int s = 0; s < (int) device_slots.size(); ++s)
                device.set_slot_patch (s, device_slots[(size_t) s]);
        });

        m_device_answers_first = false;
        follow_device();

        // The window is drawn once, as the screen draws it when it shows.
        gui()->createComponentSnapshot (gui()->getLocalBounds(), true, 0.25f);
        exchange();
    }

    // The device's cable is pulled and put back, and the musician opens its port again (the
    // port keeps its name, so it is closed first, as choosing "None" on the settings page does).
    void replug()
    {
        auto const edit_buffers = std::array<Bytes, 2> { m_device->current_patch (0), m_device->current_patch (1) };
        std::vector<Bytes> device_slots;

        for (int s = 0; s < m_device->num_slots(); ++s)
            device_slots.push_back (m_device->slot_patch (s));

        m_device.reset();
        auto& synth = *m_hub->get_port (0);
        kel_midi::MIDIPort::Scan_Options rescan;
        rescan.force = true;
        synth.scan_devices (rescan);
        synth.close_in (false);
        synth.close_out (false);
        kf_test::pump_pending();

        m_device = std::make_unique<kf_test::EmulatedDevice> (*m_loopback, Mode::reruzov);
        m_device->set_current_patch (0, edit_buffers[0]);
        m_device->set_current_patch (1, edit_buffers[1]);

        for (int s = 0; s < (int) device_slots.size(); ++s)
            m_device->set_slot_patch (s, device_slots[(size_t) s]);

        follow_device();
        synth.scan_devices (rescan);
        auto const name = kf_test::EmulatedDevice::port_name (Mode::reruzov);
        synth.open_in (name, false);
        synth.open_out (name, false);
        settle();
        ASSERT_TRUE (kf_test::pump_until ([&] { exchange(); return synth.status.load() == kel_midi::MIDIPort::CONNECTED; }));
    }

    // The application starts on an empty home folder (its first start on a new computer) while
    // the device is silent, and the musician switches to Synth 2. The slots are the first
    // start's, "Init P1" on; the part shown after the switch is judged at once, against that
    // record, before the device comes back: then nothing but the start can have filled the part.
    // The device comes back holding what the bank holds, slot 1's patch in both parts, as at the
    // start of an evening; its handshake fetches both parts, which changes nothing.
    void first_start_and_other_part()
    {
        auto const root = juce::File (m_processor->get_app()->get_storage_root());
        auto const settings = kel_platform::XdgPaths().settings_folder();
        stop();
        root.deleteRecursively();
        settings.deleteRecursively();
        m_first_start_rule.clear();
        m_acted = true;

        start (Mode::reruzov, [] (kf_test::EmulatedDevice& device) { device.silent = true; });
        ASSERT_TRUE (pump_passing_time ([this] { return gui() != nullptr && gui()->has_started(); }, 100));
        ASSERT_TRUE (pump_passing_time ([this] { return ! any_value_shielded() && requests_settled(); }, 500));
        follow_device();
        show_pending_values();

        // A first start's bank: slot n is "Init P<n>", every value its initial one.
        m_record.clear();

        for (int s = 0; s < slots; ++s)
        {
            auto r = init_record();
            r.name = "Init P" + juce::String (s + 1);
            m_record.push_back (r);
        }

        click (gui()->synth2_button);
        exchange();
        ASSERT_TRUE (pump_passing_time ([this] { return requests_settled(); }, 500));
        show_pending_values();

        if (auto const rule = check_bar(); rule.isNotEmpty())
            m_first_start_rule = "after a first start, Synth 2: " + rule;
        else if (auto const change = editor_change(); change.isNotEmpty())
            m_first_start_rule = "after a first start, Synth 2 differs from its slot: " + change;
        else if (auto const marks = check_marks(); marks.isNotEmpty())
            m_first_start_rule = "after a first start, Synth 2: " + marks;

        for (int s = 0; s < slots && s < m_device->num_slots(); ++s)
            m_device->set_slot_patch (s, image_of (slot (s)));

        m_device->set_current_patch (0, image_of (slot (0)));
        m_device->set_current_patch (1, image_of (slot (0)));
        replug();
        exchange();
    }

    //==========================================================================================
    // The rules

    struct Before
    {
        Values values;
        std::map<juce::String, juce::String> files;
        std::vector<Slot_State> bank;
        bool dirty = false;
        int slot = -1;
        bool storing_to = false;   // a Store To waits for its target: a pick stores
    };

    Before before() const
    {
        return { editor_values(), files(), bank_state(), m_params->is_dirty(), bar().m_current, bar().is_storing_to() };
    }

    // The test's record follows what the step did to the slots, as the test understands it.
    void follow_in_record (Action const& s, Before const& b)
    {
        auto const valid = [] (int slot) { return juce::isPositiveAndBelow (slot, slots); };
        auto const let_through = ! (b.dirty && ! s.yes);   // a guarded step that was not cancelled

        switch (effective (s, b))
        {
            case Act::store:
                if (m_acted && valid (b.slot))
                    m_record[(size_t) b.slot] = record_of_editor();
                break;

            case Act::store_to:
                // A pick of the slot on the bar leaves the Store To waiting, and stores nothing;
                // a wait that ended took its pick.
                if (m_acted && ! bar().is_storing_to() && valid (s.a))
                    m_record[(size_t) s.a] = record_of_editor();
                break;

            case Act::rename:
                if (m_acted && valid (b.slot))
                    m_record[(size_t) b.slot].name = "Renamed " + juce::String (s.b);
                break;

            case Act::init:
                if (m_acted && let_through && valid (b.slot))
                    m_record[(size_t) b.slot] = init_record();
                break;

            case Act::save_bank:
                if (m_acted)
                    m_saved_record = m_record;
                break;

            case Act::load_bank:
                if (m_acted && let_through && ! m_saved_record.empty())
                    m_record = m_saved_record;
                break;

            case Act::session_store:
                if (m_acted && juce::isPositiveAndBelow (m_stored_session, (int) m_session_record.size()))
                    m_session_record[(size_t) m_stored_session].fback = m_stored_fback;
                break;

            case Act::organiser_drag:
                if (m_dropped)
                    std::swap (m_record[(size_t) s.a], m_record[(size_t) (s.b % slots)]);
                break;

            case Act::organiser_copy:
            {
                auto const old = m_record;

                for (auto const& [to, from] : m_copies)
                    m_record[(size_t) to] = old[(size_t) from];

                break;
            }

            case Act::pick: case Act::next: case Act::prev: case Act::edit: case Act::edit_vmacro: case Act::fetch:
            case Act::upload: case Act::fav_store: case Act::fav_recall: case Act::fav_clear: case Act::sub_panel:
            case Act::organise: case Act::randomise: case Act::undo: case Act::ab: case Act::morph: case Act::view:
            case Act::part: case Act::restart: case Act::replug: case Act::full: case Act::settings:
            case Act::bar_arrow: case Act::store_to_press: case Act::device_pc: case Act::device_dump:
            case Act::settings_load: case Act::first_start:
            default:
                break;
        }
    }


    // What the step does: a pick while Store To waits is the Store To's pick.
    static Act effective (Action const& s, Before const& b)
    {
        return s.act == Act::pick && b.storing_to ? Act::store_to : s.act;
    }

    static juce::String changed_keys (Values const& a, Values const& b)
    {
        juce::StringArray keys;

        for (auto const& [key, value] : b)
            if (auto it = a.find (key); it == a.end() || it->second != value)
                keys.add (key);

        return keys.joinIntoString (" ", 0, 6);
    }

    juce::String check (Action const& step, Before const& b) const
    {
        auto const s = Action { effective (step, b), step.a, step.b, step.yes };

        if (m_dialogs->num_open() != 0)
            return "a dialog is left open: " + m_dialogs->last().title;

        bool asked = false;

        for (auto const& r : m_dialogs->records())
            asked = asked || r.title.startsWith ("Discard Changes");

        if (asked && ! b.dirty)
            return "asked to discard a clean editor";

        if (guarded (s.act) && m_acted && ! asked && b.dirty && editor_values() != b.values)
            return "replaced unsaved changes without asking";

        if (s.act == Act::organiser_copy && m_copy_rule.isNotEmpty())
            return m_copy_rule;

        if (s.act == Act::first_start && m_first_start_rule.isNotEmpty())
            return m_first_start_rule;

        if (auto const rule = check_bar(); rule.isNotEmpty())
            return rule;

        if (s.act == Act::restart && bar().m_current != b.slot)
            return "the start reopened slot " + juce::String (bar().m_current + 1) + ", the bar showed slot "
                   + juce::String (b.slot + 1);

        if (auto const rule = check_record(); rule.isNotEmpty())
            return rule;

        if (auto const rule = check_sessions(); rule.isNotEmpty())
            return rule;

        if (auto const rule = check_marks(); rule.isNotEmpty())
            return rule;

        if (auto const rule = check_bar_views(); rule.isNotEmpty())
            return rule;

        if (! loads_or_edits (s.act) && editor_values() != b.values)
            return "the editor changed unasked: " + changed_keys (b.values, editor_values());

        if (auto const rule = check_files (s, b); rule.isNotEmpty())
            return rule;

        // A Store To whose pick named the current slot again is still waiting (its button lit).
        if (m_acted && (s.act == Act::store || (s.act == Act::store_to && ! bar().m_store_to.getToggleState()))
            && bar().m_current >= 0)
            if (auto const rule = check_stored (bar().m_current); rule.isNotEmpty())
                return rule;

        if (s.act == Act::restart)
            if (auto const rule = check_bank_came_back (b.bank); rule.isNotEmpty())
                return rule;

        if (s.act == Act::restart)
            if (auto const rule = check_reopened_slot(); rule.isNotEmpty())
                return rule;

        if ((s.act == Act::pick || s.act == Act::init || s.act == Act::fav_recall) && ! sysex_got().empty())
            if (auto const device = m_device->current_patch (part()), editor = editor_image(); device != editor)
                return "the device's edit buffer is not what the editor holds (" + bytes_apart (device, editor) + ")";

        return {};
    }

    // What a slot holds for a key a patch keeps: a key it does not hold reads as the default.
    static int held (kel_midi::Preset::Values const& values, kel_midi::Parameter const& p, juce::String const& key)
    {
        auto const it = values.find (key);
        return it != values.end() ? it->second : kel_midi::Preset::patch_default (p);
    }

    // What the device's patch does not carry (the virtual macros) comes from the slot a start
    // reopens, whether the device answered before the window's start or after it.
    juce::String check_reopened_slot() const
    {
        auto const shown_slot = bar().m_current;

        if (! juce::isPositiveAndBelow (shown_slot, (int) m_record.size()))
            return {};

        auto const& r = m_record[(size_t) shown_slot];

        for (auto* p : m_params->get_params())
            if (p != nullptr && p->no_sysex && in_part (*p) && kept_by_slot (*p))
                if (auto const value = (int) p->value_or_default(); value != recorded (r, *p))
                    return "the start left " + p->key + " at " + juce::String (value) + ", slot "
                           + juce::String (shown_slot + 1) + " holds " + juce::String (recorded (r, *p));

        return {};
    }

    // After a restart every slot holds what it held before, for every value a patch keeps.
    juce::String check_bank_came_back (std::vector<Slot_State> const& was) const
    {
        for (int i = 0; i < slots; ++i)
        {
            auto const& before = was[(size_t) i];
            auto const name = slot (i).get_name (Name::plain);

            if (name != before.name)
                return "slot " + juce::String (i) + " came back from the restart as \"" + name + "\", not \"" + before.name + "\"";

            for (auto* p : m_params->get_params())
            {
                if (p == nullptr || ! p->in_bulk_a || p->sysex_type == kel_midi::SysexType::text || p->key.startsWith ("/s2"))
                    continue;

                auto const now = held (slot (i).get_values(), *p, p->key);
                auto const then = held (before.values, *p, p->key);

                if (now != then)
                    return "slot " + juce::String (i) + " came back from the restart with " + p->key + " = "
                           + juce::String (now) + ", not " + juce::String (then);
            }
        }

        return {};
    }

    // The bar names the patch in the editor, and its number is the slot Store writes.
    juce::String check_bar() const
    {
        auto& p = bar();
        auto const name = editor_name();

        if (p.m_current_name != name)
            return "the bar keeps \"" + p.m_current_name + "\" for the editor's \"" + name + "\"";

        auto const shown = p.m_patch_combo.getText();
        auto const label = juce::String (p.m_current + 1) + ": " + name;

        if (shown != label && shown != name)
            return "the bar shows \"" + shown + "\" for the editor's \"" + name + "\"";

        if (p.m_patch_num.getText() != juce::String (p.m_current + 1))
            return "the bar's number " + p.m_patch_num.getText() + " is not its slot " + juce::String (p.m_current + 1);

        return {};
    }

    // Every view of "changed" agrees with the test's record of the slot the bar names: the
    // registry, the window's own state, Store's and Store To's colour (in whichever form the bar
    // is) and every section's mark on the screen.
    juce::String check_marks() const
    {
        auto const change = editor_change();
        auto const dirty = change.isNotEmpty();
        auto const why = dirty ? change : "the part holds slot " + juce::String (bar().m_current + 1) + "'s patch";
        auto const over = juce::String (" over a ") + (dirty ? "changed" : "clean") + " editor (" + why + ")";
        auto const says = juce::String (dirty ? "clean" : "changed");

        if (m_params->is_dirty() != dirty)
            return "the registry says " + says + over;

        if (window_says_changed() != dirty)
            return "the window says " + says + over;

        auto const red = juce::Colour (kel_gui::Presets_UI::modified_colour);
        auto const form = juce::String (bar().m_minimal ? "the compact bar" : "the full bar");

        for (auto* button : { &bar().m_store, &bar().m_store_to })
            if ((button->findColour (juce::TextButton::buttonColourId) == red) != dirty)
                return button->getButtonText() + " in " + form + " shows " + (dirty ? "clean" : "changes") + over;

        for (auto* section : shown_sections())
        {
            auto const marked = section->title.getText().startsWith ("*");

            if (marked != section_changed (*section))
                return "the section \"" + section->title.getText() + "\" is " + (marked ? "marked" : "unmarked")
                       + " but its values are " + (marked ? "the slot's" : "not the slot's") + " (" + why + ")";
        }

        return {};
    }

    // What the window itself says of the part.
    bool window_says_changed() const { return gui()->is_patch_dirty(); }

    // The sections on the screen: the pages' and the V-Macro page's, with each macro's tabs.
    std::vector<kel_gui::UIComponent_Section*> shown_sections() const
    {
        std::vector<kel_gui::UIComponent_Section*> sections;

        for (auto* s : gui()->get_sections())
            if (s != nullptr && shown (*s))
                sections.push_back (s);

        if (auto* vmacros = gui()->get_vmacros())
            for (auto* m : vmacros->vmacros)
            {
                if (shown (*m))
                    sections.push_back (m);

                for (int k = 0; k < kel_gui::VMacro::num_tabs; ++k)
                    if (auto* tab = m->get_tab (k); tab != nullptr && shown (*tab))
                        sections.push_back (tab);
            }

        return sections;
    }

    // Whether one of the section's values differs from the slot the bar names, as the test
    // recorded that slot. A value the record keeps no copy of (a text) is compared with the
    // reference the editor's last load set; a V-Macro counts its tabs' values and its name,
    // which no slot of the evening holds.
    bool section_changed (kel_gui::UIComponent_Section const& section) const
    {
        auto const shown_slot = bar().m_current;
        auto const* r = juce::isPositiveAndBelow (shown_slot, (int) m_record.size()) ? &m_record[(size_t) shown_slot] : nullptr;

        for (auto* p : section.get_params())
        {
            if (p == nullptr)
                continue;

            auto const differs = r != nullptr && in_part (*p) && kept_by_slot (*p) ? (int) p->value_or_default() != recorded (*r, *p)
                                                                                   : kel_midi::Parameters::differs_from_stored (*p);
            if (differs)
                return true;
        }

        if (auto const* vmacro = dynamic_cast<kel_gui::VMacro const*> (&section))
        {
            for (int k = 0; k < kel_gui::VMacro::num_tabs; ++k)
                if (auto* tab = vmacro->get_tab (k); tab != nullptr && section_changed (*tab))
                    return true;

            auto const* engine = m_hub->get_vmacro (vmacro->vmacro_index);
            return engine != nullptr && engine->custom_name && engine->name.isNotEmpty();
        }

        return false;
    }

    // Every view of the bar says the same (Store's colour: check_marks): Store To is lit exactly
    // while it waits, and waits only while its button is on the screen; the open Browse grid
    // names the bar's slot as the bar's list does.
    juce::String check_bar_views() const
    {
        auto& p = bar();
        auto const form = juce::String (p.m_minimal ? "the compact bar" : "the full bar");

        if (p.m_store_to.getToggleState() != p.is_storing_to())
            return juce::String ("Store To is ") + (p.is_storing_to() ? "unlit while it waits" : "lit while it waits for nothing");

        if (p.is_storing_to() && ! shown (p.m_store_to))
            return "Store To waits with its button off the screen (" + form + ", sub-panel "
                   + juce::String (gui()->get_sub_mode()) + ")";

        auto& b = browser();
        auto const& entries = p.m_patch_combo.get_grid().get_items();

        if (shown (b.results_list) && ! b.storage && juce::isPositiveAndBelow (p.m_current, entries.size()))
            for (size_t i = 0; i < b.result_slots.size(); ++i)
                if (b.result_slots[i] == p.m_current && b.results_list.get_items()[(int) i] != entries[p.m_current])
                    return "the Browse grid names slot " + juce::String (p.m_current) + " \"" + b.results_list.get_items()[(int) i]
                           + "\", the bar \"" + entries[p.m_current] + "\"";

        return {};
    }

    juce::String check_files (Action const& s, Before const& b) const
    {
        auto const now = files();
        auto const allowed = writes (s.act);

        for (auto const& [name, text] : now)
        {
            auto const it = b.files.find (name);

            if (it != b.files.end() && it->second == text)
                continue;

            bool ok = s.act == Act::restart || s.act == Act::first_start;

            for (auto const& prefix : allowed)
                ok = ok || name.startsWith (prefix);

            if (! ok)
                return name + " was written by " + describe (s);
        }

        return {};
    }

    // The slot holds what the editor holds, under the editor's name.
    juce::String check_stored (int target) const
    {
        auto& patch = slot (target);

        if (patch.get_name (Name::plain) != editor_name())
            return "Store wrote \"" + patch.get_name (Name::plain) + "\" for the editor's \"" + editor_name() + "\"";

        auto const& values = patch.get_values();

        for (auto* p : m_params->get_params())
        {
            if (p == nullptr || ! in_part (*p) || p->sysex_type == kel_midi::SysexType::name
                || p->sysex_type == kel_midi::SysexType::text)
                continue;

            auto const key = p->key.startsWith ("/s2") ? "/s1" + p->key.substring (3) : p->key;
            auto const stored = held (values, *p, key);

            if (stored != (int) p->value_or_default())
                return "Store wrote " + key + " = " + juce::String (stored) + " for the editor's "
                       + juce::String ((int) p->value_or_default());
        }

        return {};
    }

    //==========================================================================================

    Chain_Result play (std::vector<Action> const& chain)
    {
        for (int i = 0; i < (int) chain.size(); ++i)
        {
            auto const b = before();
            m_dialogs->clear();
            m_dialogs->clear_script();
            m_device->clear_received();
            m_acted = false;
            m_dropped = false;
            m_stored_session = -1;
            do_step (chain[(size_t) i]);
            m_dialogs->clear_script();
            follow_in_record (chain[(size_t) i], b);

            if (::testing::Test::HasFatalFailure())
                return { i, "the step itself failed" };

            if (m_trace)
                std::cout << "  " << describe (chain[(size_t) i]) << ": bar \"" << bar().m_patch_combo.getText() << "\" slot "
                          << bar().m_current << (bar().is_dirty() ? " changed" : " clean") << ", sub-panel "
                          << gui()->get_sub_mode() << ", dialogs " << m_dialogs->records().size() << ", editor \"" << editor_name() << "\" of part " << part() << std::endl;

            if (auto const rule = check (chain[(size_t) i], b); rule.isNotEmpty())
                return { i, rule };
        }

        return {};
    }

    // Plays the chain from a fresh window on fresh files, as on a first start.
    Chain_Result replay (std::vector<Action> const& chain)
    {
        if (m_trace)
            std::cout << "  -- from a fresh window" << std::endl;

        m_dialogs->dismiss_all();
        auto const root = juce::File (m_processor->get_app()->get_storage_root());
        auto const settings = kel_platform::XdgPaths().settings_folder();
        stop();
        root.deleteRecursively();
        settings.deleteRecursively();
        start_evening();
        return play (chain);
    }

    // Plays the chain where the window is; a chain that breaks a rule is played again from a
    // fresh window, after the chains played before it (earlier) when it holds alone there, and
    // shrunk to its shortest failing form.
    void expect_chain_holds (std::vector<Action> const& chain, juce::String const& what,
                             std::vector<Action> const& earlier = {})
    {
        auto const full = play (chain);

        if (full.ok())
            return;

        auto whole = chain;
        auto result = replay (whole);

        if (result.ok() && ! earlier.empty())
        {
            whole = earlier;
            whole.insert (whole.end(), chain.begin(), chain.end());
            result = replay (whole);
        }

        auto const where = "step " + juce::String (full.failed_step) + " (" + describe (chain[(size_t) full.failed_step])
                           + "): " + full.failure;

        if (result.ok())
        {
            ADD_FAILURE() << what << ": " << where << "\nnot again from a fresh window: " << describe (whole);
            return;
        }

        auto const shortest = kf_test::shrink_chain<Action> (whole, result, [this] (auto const& c) { return replay (c); });
        ADD_FAILURE() << what << ": " << where << "\nshortest: " << describe (shortest) << "\n  breaks at step "
                      << result.failed_step << ": " << result.failure;
    }

    juce::File m_bank_file;
    juce::File m_all_file;     // where Settings saves everything and loads it from
    // What each session holds, as the test stored it; the session and the Fback a step stored.
    std::vector<Session_Record> m_session_record;
    int m_stored_session = -1;
    int m_stored_fback = 0;
    // What each slot holds, as the test stored, renamed, initialised, moved and loaded them.
    std::vector<Slot_Record> m_record;
    std::vector<Slot_Record> m_saved_record;   // the record when the bank file was last saved
    // Whether the step's control took the musician's press (a disabled one does not).
    bool m_acted = false;
    bool m_dropped = false;   // the organiser took the step's drop
    // What the step's Shift-drag should have copied (slot written, slot it took), and how its
    // question broke the rule (empty: it did not).
    std::vector<std::pair<int, int>> m_copies;
    juce::String m_copy_rule;
    // How the part shown after a first start broke a rule while the device was silent (empty:
    // it did not).
    juce::String m_first_start_rule;
    // KF_CHAIN_TRACE prints each step as it is played.
    bool const m_trace = juce::SystemStats::getEnvironmentVariable ("KF_CHAIN_TRACE", {}).isNotEmpty();
};

// Each chain found so far is a case of its own, from a fresh window: the test run's shards
// share them out.
class WindowFoundChain : public WindowChainTest, public ::testing::WithParamInterface<size_t>
{
};

TEST_P (WindowFoundChain, HoldsFromAFreshWindow)
{
    auto const& c = found_chains[GetParam()];
    SCOPED_TRACE (c.name);
    expect_chain_holds (c.actions, c.name);
}

INSTANTIATE_TEST_SUITE_P (FoundSoFar, WindowFoundChain, ::testing::Range<size_t> (0, found_chains.size()));

// The device follows the dials: edits on either part, by CC and by NRPN, reach the device's edit
// buffer, so Store and then Fetch bring back what was stored, and the part shows clean.
TEST_F (WindowChainTest, AStoredEditFetchesBackAsStored)
{
    for (int synth : { 0, 1 })
    {
        SCOPED_TRACE ("synth " + juce::String (synth + 1));
        auto const result = play ({ { Act::part, synth }, { Act::edit, 0, 77 }, { Act::edit, 3, 50 }, { Act::store },
                                    { Act::fetch } });
        ASSERT_TRUE (result.ok()) << "step " << result.failed_step << ": " << result.failure;

        EXPECT_EQ (m_device->current_patch (synth)[64], 77) << "the cutoff's CC reached the device";
        EXPECT_EQ ((int) param (prefix() + "/filter/cutoff").val, 77);
        EXPECT_EQ ((int) param (prefix() + "/env2/decay").val, 50) << "the decay's NRPN came back";
        EXPECT_FALSE (bar().is_dirty());
        EXPECT_FALSE (m_params->is_dirty());
    }
}

// The marks are posted to Store as the changes come, from the message thread and from the MIDI
// input thread; two posts can cross. Whichever comes last, Store shows what holds then.
TEST_F (WindowChainTest, StoreShowsWhatHoldsWhenItsMarksCross)
{
    play ({ { Act::edit, 0, 99 } });
    ASSERT_TRUE (bar().is_dirty());

    for (auto const late : { kel_gui::Presets_UI::mark_clean, kel_gui::Presets_UI::mark_modified })
    {
        SCOPED_TRACE (late);
        bar().postCommandMessage (late);
        kf_test::pump_pending();
        EXPECT_TRUE (bar().is_dirty()) << "the editor holds the edit";
    }

    play ({ { Act::store } });
    bar().postCommandMessage (kel_gui::Presets_UI::mark_modified);
    kf_test::pump_pending();
    EXPECT_FALSE (bar().is_dirty()) << "the edit is stored";
}

// The organiser's Shift-drag as the chains take it: three slots copied over three others, asked
// and answered Yes; two, asked and answered Cancel; one, asked nothing. The rules hold after each.
TEST_F (WindowChainTest, AnOrganiserShiftDragAsksBeforeItReplacesSeveralSlots)
{
    auto const result = play ({ { Act::organise }, { Act::organiser_copy, 10, 40 }, { Act::organiser_copy, 20, 50, false },
                                { Act::organiser_copy, 5, 31 } });
    ASSERT_TRUE (result.ok()) << "step " << result.failed_step << ": " << result.failure;

    auto const name = [this] (int s) { return slot (s).get_name (Name::plain); };
    EXPECT_EQ ((std::vector<juce::String> { name (40), name (41), name (42) }),
               (std::vector<juce::String> { "Slot 10", "Slot 11", "Slot 12" }));
    EXPECT_EQ (name (50), "Slot 50") << "Cancel copied nothing";
    EXPECT_EQ (name (51), "Slot 51");
    EXPECT_EQ (name (31), "Slot 5");
}

// Each block plays its own seeds: block b of chains_per_block() plays the seeds from
// KF_CHAIN_SEED + b * chains_per_block(). The window binary's shards run the blocks side by side.
constexpr int chain_blocks = 8;
constexpr int chain_steps = 30;

int chains_per_block()
{
    return juce::jmax (1, juce::SystemStats::getEnvironmentVariable ("KF_CHAIN_COUNT", "3").getIntValue());
}

class WindowChainBlock : public WindowChainTest, public ::testing::WithParamInterface<int>
{
};

TEST_P (WindowChainBlock, DrawnChainsHoldEveryRuleAfterEveryStep)
{
    auto const base = juce::SystemStats::getEnvironmentVariable ("KF_CHAIN_SEED", "1").getLargeIntValue();
    auto const count = chains_per_block();
    auto const first = base + (juce::int64) GetParam() * count;
    int failed = 0;
    std::vector<Action> evening;   // every step since the window was last fresh

    for (int n = 0; n < count && failed < 3; ++n)
    {
        auto const seed = first + n;
        SCOPED_TRACE ("seed " + juce::String (seed));

        // The evening goes on: each chain starts where the last one left the window, unless the
        // last one broke a rule (its shrinking left a window of its own).
        auto const* result = ::testing::UnitTest::GetInstance()->current_test_info()->result();
        auto const parts_before = result->total_part_count();
        auto const chain = draw_chain (seed, chain_steps);
        expect_chain_holds (chain, "seed " + juce::String (seed), evening);
        evening.insert (evening.end(), chain.begin(), chain.end());

        if (result->total_part_count() != parts_before)
        {
            ++failed;
            evening.clear();
            stop();
            start_evening();
        }
    }

    // The soak script adds these lines up.
    std::cout << "chains: " << count << " of " << chain_steps << " steps, seeds " << first << " to " << (first + count - 1)
              << ", " << failed << " broke a rule" << std::endl;
}

INSTANTIATE_TEST_SUITE_P (Seeds, WindowChainBlock, ::testing::Range (0, chain_blocks));

} // namespace
