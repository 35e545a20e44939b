#include "kel_audio_app/AppState.h"
#include "kel_audio_app/AudioApp_Base.h"
#include "kel_midi/Presets.h"
#include "kel_midi/params/Parameters.h"
#include "kel_midi/patches/Preset.h"
#include "support/device/FakePatch.h"
#include "support/platform/MessagePump.h"
#include "support/platform/TempHome.h"
#include "support/device/TestHub.h"
#include "support/platform/TestPlatform.h"

#include "support/device/StateOnlyApp.h"

#include <gtest/gtest.h>

using Fixed_Kind = kel_midi::Sysex_Buffer::Fixed_Kind;
#include <mutex>
#include <thread>
#include <typeinfo>

namespace
{

using kel_midi::Parameter;
using kel_midi::Parameters;
using kel_midi::Preset;
using kel_midi::Presets;
using kel_midi::Set;

using Test_App = kf_test::StateOnlyApp;

// Told when a patch has been loaded; notes the thread each call came on.
class Recording_Listener : public kel_app::Preset_Interface::Listener
{
public:
    struct Call
    {
        int image_type, index;
        juce::String name;
        bool on_message_thread;
    };

    void preset_changed (int image_type, int index, juce::String const& name, bool) override
    {
        std::lock_guard<std::mutex> const lock (m_lock);
        m_calls.push_back ({ image_type, index, name, juce::MessageManager::existsAndIsCurrentThread() });
    }

    void preset_renamed (int, int, juce::String const&) override {}

    std::vector<Call> calls() const
    {
        std::lock_guard<std::mutex> const lock (m_lock);
        return m_calls;
    }

private:
    mutable std::mutex m_lock;
    std::vector<Call> m_calls;
};

// A small patch world: an application whose short display name picks one- or two-part mode, a
// hub, a registry with two synth parts, a session part and a few patch-wide parameters, and the
// patch bank "Patches" (patch word "Patch").
//
// Per synth part n (keys /sn/..., sysex part 1, sysex index n-1):
//   osc1/wave      0..127, default 10
//   filter/cutoff  0..127, default 64
//   filter/fine    fine 14-bit, 0..16383, default 3 (patch default 384)
//   voice/glide    1..50, default 0 (outside its own range)
//   voice/bend     14-bit choice knob, 0..127 (0..16256 on the wire), default 64
//   voice/mode     global_a, default 1
//   patch/hidden   not in bulk, no sysex
//   patch/name     the patch-name parameter
//   patch/notes    text, default text "-"
// Session (sysex part 2): /ss/delay/time, default 20.
// Patch-wide (sysex part 1, index 0): /patch/category, /patch/genre, and /tempo/bpm (global_a,
// 20..300, default 120).
struct World
{
    explicit World (juce::String const& short_name = "Reruzov") : app (short_name)
    {
        // Short attribute names, and no virtual macros, unless a test asks for them.
        app.get_app_state().set_switch ("preset_storage_use_full_xml_name", false);
        app.get_app_state().set_switch ("has_vmacro", false);

        registry.instance_key_prefix = "/s";
        hub.set_params (&registry);

        // The images the parameters live in: both synth parts and the session.
        registry.get_sysex_buffers().add (1, 0);
        registry.get_sysex_buffers().add (1, 1);
        registry.get_sysex_buffers().add (2, 0);
        auto& c = registry.context;

        for (int part = 0; part < 2; ++part)
        {
            c.instance_prefix = "s" + juce::String (part + 1);
            c.sysex_part = 1;
            c.sysex_index = part;

            declare ("synth/oscs::osc1/wave", [] (Parameter& t) { t.default_val = 10; });
            declare ("synth/filter/cutoff", [] (Parameter& t) { t.default_val = 64; });
            declare ("synth/filter/fine", [] (Parameter& t)
            {
                t.nrpn_msb = 1;
                t.fourteen_bit = t.fourteen_bit_enabled = t.fine_range = true;
                t.max = 16383;
                t.default_val = 3;
            });
            declare ("synth/voice/glide", [] (Parameter& t) { t.min = 1; t.max = 50; t.default_val = 0; });
            declare ("synth/voice/bend", [] (Parameter& t)
            {
                t.nrpn_msb = 2;
                t.fourteen_bit = t.fourteen_bit_enabled = true;
                t.kind = kel_midi::Control_Kind::fine_choice_knob;
                t.default_val = 64;
            });
            declare ("synth/voice/mode", [] (Parameter& t) { t.global_a = true; t.default_val = 1; });
            declare ("synth/patch/hidden", [] (Parameter& t) { t.in_bulk_a = false; t.no_sysex = true; });
            declare ("synth/patch/name", [] (Parameter& t) { t.sysex_type = kel_midi::SysexType::name; });
            declare ("synth/patch/notes", [] (Parameter& t) { t.sysex_type = kel_midi::SysexType::text; t.text_a = "-"; });
        }

        c.instance_prefix = "ss";
        c.sysex_part = 2;
        c.sysex_index = 0;
        declare ("session/delay/time", [] (Parameter& t) { t.default_val = 20; });

        c.instance_prefix = "";
        c.sysex_part = 1;
        c.sysex_index = 0;
        declare ("bank/patch/category", {});
        declare ("bank/patch/genre", {});
        declare ("global/tempo/bpm", [] (Parameter& t) { t.global_a = true; t.min = 20; t.max = 300; t.default_val = 120; });
    }

    void declare (juce::String const& path, std::function<void (Parameter&)> const& setup)
    {
        Parameter t (path, 0);

        if (setup)
            setup (t);

        t.add (registry);
    }

    Parameter& param (juce::String const& key)
    {
        auto* p = registry.get_param_ (key);

        if (p == nullptr)
            throw std::runtime_error (("no parameter " + key).toStdString());

        return *p;
    }

    Preset& add_patch (juce::String const& name, Presets& in, juce::String const& image = "Reruzov Patch")
    {
        auto* patch = new Preset (&hub, in.size(), name, image);
        EXPECT_GE (in.add (patch, false), 0);
        return *patch;
    }

    Preset& add_patch (juce::String const& name) { return add_patch (name, bank); }

    // Values first, then texts, each in key order: "key=value ..." .
    static juce::String dump (Preset const& patch)
    {
        juce::StringArray out;

        for (auto const& [key, value] : patch.get_values())
            out.add (key + "=" + juce::String (value));

        for (auto const& [key, text] : patch.get_texts())
            out.add (key + "='" + text + "'");

        return out.joinIntoString (" ");
    }

    Test_App app;
    kf_test::TestHub hub { &app };
    Parameters registry { &hub };
    Presets bank { { "Patches", "Patch", "Patches" }, 64, 1, 1 };
};

juce::String one_line (juce::XmlElement const& element)
{
    return element.toString (juce::XmlElement::TextFormat().singleLine().withoutHeader());
}

std::unique_ptr<juce::XmlElement> parse (char const* text)
{
    auto element = juce::parseXML (juce::String (text));

    if (element == nullptr)
        throw std::runtime_error (std::string ("bad XML in test: ") + text);

    return element;
}

class PresetTest : public kf_test::TempHomeTest
{
};

//==============================================================================
// Value store

TEST_F (PresetTest, ValueLookupsByPartPrefixAndDefault)
{
    World w;
    auto& patch = w.add_patch ("Bass");
    patch.set_val ("/s2/osc1/wave", 5, false);
    patch.set_val ("/osc1/wave", 7, false);
    patch.set_val ("/x1/osc1/wave", 9, false);

    struct Case { char const* key; int part; char const* prefix; int expected; };
    Case const cases[] = {
        { "/osc1/wave", 1, "s", 5 },                           // part 1 reads /s2...
        { "/osc1/wave", -1, "s", 7 },                          // part -1 reads the key itself
        { "/osc1/wave", 0, "x", 9 },                           // another prefix
        { "/osc1/wave", 0, "s", Parameter::no_value },         // /s1/osc1/wave is absent
        { "/filter/cutoff", -1, "s", Parameter::no_value },
    };

    for (auto const& c : cases)
    {
        SCOPED_TRACE (juce::String (c.key) + " part " + juce::String (c.part) + " prefix " + c.prefix);
        EXPECT_EQ (patch.get_val (c.key, c.part, c.prefix), c.expected);
        EXPECT_EQ (patch.get_val0 (c.key, c.part, c.prefix), c.expected == Parameter::no_value ? 0 : c.expected);
    }

    EXPECT_EQ (patch.get_val_with_default ("/s2/osc1/wave", -3), 5);
    EXPECT_EQ (patch.get_val_with_default ("/s1/osc1/wave", -3), -3);
}

TEST_F (PresetTest, SetValReportsChangesOnlyWhenChecking)
{
    World w;
    auto& patch = w.add_patch ("Bass");

    // Each step runs on the state the previous steps left.
    struct Int_Step { int value; bool check; bool expected; };
    Int_Step const int_steps[] = {
        { 4, true, true },     // absent
        { 4, true, false },    // same value
        { 6, true, true },     // another value
        { 8, false, false },   // unchecked: stored, never reported
    };

    for (auto const& s : int_steps)
    {
        SCOPED_TRACE (juce::String (s.value) + (s.check ? " checked" : " unchecked"));
        EXPECT_EQ (patch.set_val ("/k", s.value, s.check), s.expected);
        EXPECT_EQ (patch.get_val ("/k"), s.value);
    }

    struct Text_Step { char const* text; bool check; bool expected; char const* held; };   // held null: key absent
    Text_Step const text_steps[] = {
        { "", false, false, nullptr },   // empty, unchecked: nothing stored
        { "", true, true, nullptr },     // empty on an absent key, checked: reported, nothing stored
        { "pad", true, true, "pad" },
        { "pad", true, false, "pad" },
        { "lead", false, false, "lead" },
        { "", false, false, "lead" },    // empty, unchecked: the text stays
        { "", true, true, nullptr },     // empty, checked: the text is removed
    };

    for (auto const& s : text_steps)
    {
        SCOPED_TRACE (juce::String ("'") + s.text + (s.check ? "' checked" : "' unchecked"));
        EXPECT_EQ (patch.set_val ("/t", juce::String (s.text), s.check), s.expected);
        EXPECT_EQ (patch.has_val ("/t"), s.held != nullptr);

        if (s.held != nullptr)
        {
            EXPECT_EQ (patch.get_texts().at ("/t"), s.held);
        }
    }

    // Texts are not integers.
    EXPECT_EQ (patch.get_val ("/t"), Parameter::no_value);
}

//==============================================================================
// Construction, names, set and swap

TEST_F (PresetTest, NewPatchStartsEmptyAndJoinsItsBank)
{
    World w;
    auto* patch = new Preset (&w.hub, 0, "Init", "Reruzov Patch");
    std::unique_ptr<Preset> session (new Preset (&w.hub, 0, "Init Session", "Session"));

    EXPECT_EQ (patch->owner, nullptr);
    EXPECT_EQ (patch->params, &w.registry);
    EXPECT_FALSE (patch->loaded);
    EXPECT_FALSE (patch->temporary);
    EXPECT_TRUE (patch->get_values().empty());
    EXPECT_TRUE (patch->get_texts().empty());
    EXPECT_TRUE (patch->fixed_sysex.empty());
    EXPECT_EQ (patch->vmacro_names, juce::StringArray ("", "", "", "", "", "", "", ""));

    for (auto const& slot : patch->xy_slots)
        EXPECT_EQ (slot, (Preset::XYSlot { -1, 0, 100, false }));

    EXPECT_EQ (patch->sysex_buf.get_type(), 1);
    EXPECT_EQ (session->sysex_buf.get_type(), 2);

    EXPECT_EQ (w.bank.add (patch, false), 0);
    EXPECT_EQ (patch->owner, &w.bank);
}

// A device patch that numbers its slots with bank letters.
class Lettered_Preset : public Preset
{
public:
    using Preset::Preset;
    juce::String get_preset_prefix (int n, bool) const override { return "A" + juce::String (n + 1); }
};

TEST_F (PresetTest, NamesAndNumbering)
{
    World w;
    auto& bass = w.add_patch ("Bass");
    Preset fifth (&w.hub, 4, "Lead", "Reruzov Patch");
    Lettered_Preset lettered (&w.hub, 2, "Pad", "Reruzov Patch");

    EXPECT_EQ (bass.get_name (Preset::Name::plain), "Bass");
    EXPECT_EQ (bass.get_name (Preset::Name::with_slot), "1: Bass");
    EXPECT_EQ (lettered.get_name (Preset::Name::with_slot), "A3: Pad");
    EXPECT_EQ (fifth.get_preset_name (-1, true), "5");
    EXPECT_EQ (fifth.get_preset_name (7, true), "7");
    EXPECT_EQ (fifth.get_preset_display_name (-1), "5");

    bass.set_name ("Sub Bass", Preset::Rename::name_only);
    EXPECT_EQ (bass.get_name (Preset::Name::with_slot), "1: Sub Bass");
    EXPECT_EQ (w.bank.get_names (-1, false), juce::StringArray ("Sub Bass"));
}

TEST_F (PresetTest, SetCopiesAndSwapExchangesOnlyTheirFields)
{
    World w;
    auto make = [&w] (char const* name, int wave, char const* notes, int xy_param, char const* macro, int start) -> Preset&
    {
        auto& p = w.add_patch (name);
        p.set_val ("/s1/osc1/wave", wave, false);
        p.set_val ("/s1/patch/notes", juce::String (notes), false);
        p.xy_slots[1] = { xy_param, 5, 50, true };
        p.vmacro_names.set (0, macro);
        p.fixed_sysex.push_back ({ start, { (juce::uint8) start } });
        return p;
    };

    auto& a = make ("A", 1, "from a", 3, "Macro A", 10);
    auto& b = make ("B", 2, "from b", 4, "Macro B", 20);
    b.set_val ("/s1/filter/cutoff", 99, false);

    b.set (a);
    EXPECT_EQ (b.name, "A");
    EXPECT_EQ (World::dump (b), World::dump (a));                        // values and texts, extra keys gone
    EXPECT_EQ (b.xy_slots[1], (Preset::XYSlot { 3, 5, 50, true }));
    EXPECT_EQ (b.vmacro_names[0], "Macro B");                            // not copied
    ASSERT_EQ (b.fixed_sysex.size(), 1u);
    EXPECT_EQ (b.fixed_sysex[0].start, 20);

    auto& c = make ("C", 3, "from c", 5, "Macro C", 30);
    auto& d = make ("D", 4, "from d", 6, "Macro D", 40);
    c.swap (d);
    EXPECT_EQ (c.name, "D");
    EXPECT_EQ (d.name, "C");
    EXPECT_EQ (World::dump (c), "/s1/osc1/wave=4 /s1/patch/notes='from d'");
    EXPECT_EQ (World::dump (d), "/s1/osc1/wave=3 /s1/patch/notes='from c'");
    EXPECT_EQ (c.xy_slots[1].param, 5);                                  // XY, macro names and sysex stay
    EXPECT_EQ (d.xy_slots[1].param, 6);
    EXPECT_EQ (c.vmacro_names[0], "Macro C");
    EXPECT_EQ (c.fixed_sysex[0].start, 30);

    // Only another patch object can be copied or swapped with.
    kf_test::FakePatch other;
    EXPECT_THROW (a.set (other), std::bad_cast);
    EXPECT_THROW (a.swap (other), std::bad_cast);
    EXPECT_EQ (a.name, "A");
}

//==============================================================================
// Category, genre and rating

TEST_F (PresetTest, CategoryGenreAndRatingLiveInTheBanksCustomAttributes)
{
    World w;
    auto& attributes = w.bank.get_custom_attributes();
    attributes.path = m_home.path().getChildFile ("Patches_custom.xml").getFullPathName();
    ASSERT_TRUE (attributes.load());   // no file yet: empty

    auto& bass = w.add_patch ("Bass");
    auto& lead = w.add_patch ("Lead");

    // Nothing recorded yet.
    EXPECT_EQ (bass.get_category (false), 0);
    EXPECT_EQ (bass.get_genre (false), 0);
    EXPECT_EQ (bass.get_rating(), -1);

    auto from_file = [&attributes] (char const* name)
    {
        kel_midi::Preset_CustomAttributes reread;
        reread.path = attributes.path;
        EXPECT_TRUE (reread.load()) << reread.last_error();
        auto const* entry = reread.find (name);
        return entry != nullptr ? *entry : kel_midi::Preset_CustomAttributes::Attributes { -9, -9, -9, {} };
    };

    // A new entry gets genre 0 and rating -1; save writes the file.
    bass.set_category (3, Preset::Attribute::save);
    auto const* entry = attributes.find ("Bass");
    ASSERT_NE (entry, nullptr);
    EXPECT_EQ (entry->category, 3);
    EXPECT_EQ (entry->genre, 0);
    EXPECT_EQ (entry->rating, -1);
    EXPECT_EQ (from_file ("Bass").category, 3);

    // Without save the file keeps what it had.
    bass.set_genre (5, Preset::Attribute::none);
    EXPECT_EQ (bass.get_genre (false), 5);
    EXPECT_EQ (from_file ("Bass").genre, 0);

    bass.set_rating (4, Preset::Attribute::save);
    EXPECT_EQ (bass.get_rating(), 4);
    EXPECT_EQ (from_file ("Bass").genre, 5);
    EXPECT_EQ (from_file ("Bass").rating, 4);

    // Attributes are per name: the other patch has none, and reads none from its values.
    EXPECT_EQ (lead.get_rating(), -1);
    EXPECT_EQ (lead.get_category (false), 0);
    EXPECT_EQ (bass.get_category (true), -1);
}

TEST_F (PresetTest, CategoryAsParameterReachesTheRegistryAndEveryNamesake)
{
    World w;
    auto& bass = w.add_patch ("Bass");
    auto& lead = w.add_patch ("Lead");
    auto& bass2 = w.add_patch ("Bass");
    auto& category = w.param ("/patch/category");
    w.hub.ui_needs_update = false;

    bass2.set_category (7, Preset::Attribute::as_parameter | Preset::Attribute::save);
    EXPECT_EQ ((int) category.val, 7);
    EXPECT_TRUE (category.awaiting_update);
    EXPECT_TRUE (w.hub.ui_needs_update);
    EXPECT_EQ (bass2.get_category (true), 7);
    EXPECT_EQ (bass2.get_category (false), 0);            // the custom attributes are not touched
    EXPECT_EQ (w.app.auto_saved, std::vector<int> { 2 });  // the slot is auto-saved

    bass2.set_genre (2, Preset::Attribute::as_parameter);
    EXPECT_EQ (bass2.get_genre (true), 2);
    EXPECT_EQ ((int) w.param ("/patch/genre").val, 2);
    EXPECT_EQ (w.app.auto_saved.size(), 1u);              // not without save

    // Every patch of the bank with the same name, and only those.
    bass.set_category (9, Preset::Attribute::as_parameter | Preset::Attribute::all_same_name);
    EXPECT_EQ (bass.get_category (true), 9);
    EXPECT_EQ (bass2.get_category (true), 9);
    EXPECT_EQ (lead.get_category (true), -1);

    lead.set_rating (2, Preset::Attribute::all_same_name);
    EXPECT_EQ (lead.get_rating(), 2);
    EXPECT_EQ (bass.get_rating(), -1);

    // Ratings have no parameter: asking for one still keeps the rating with the name.
    bass.set_rating (3, Preset::Attribute::as_parameter);
    EXPECT_EQ (bass.get_rating(), 3);
    EXPECT_FALSE (bass.has_val ("/patch/rating"));
}

//==============================================================================
// Defaults

TEST_F (PresetTest, SetDefaultsWritesTheKeysOfOnePartAndImage)
{
    struct Case { char const* image; int part; char const* expected; int count; };
    Case const cases[] = {
        { "Reruzov Patch", -1,
          "/patch/category=0 /patch/genre=0 /s1/filter/cutoff=64 /s1/filter/fine=384 /s1/osc1/wave=10 /s1/patch/name=0 "
          "/s1/voice/bend=64 /s1/voice/glide=0 /s1/voice/mode=1 /s2/voice/mode=1 /tempo/bpm=120 /s1/patch/notes='-'", 12 },
        { "Reruzov Patch", 0,
          "/s1/filter/cutoff=64 /s1/filter/fine=384 /s1/osc1/wave=10 /s1/patch/name=0 /s1/voice/bend=64 "
          "/s1/voice/glide=0 /s1/voice/mode=1 /s1/patch/notes='-'", 8 },
        // The second part's parameters have sysex index 1: only a global one passes.
        { "Reruzov Patch", 1, "/s2/voice/mode=1", 1 },
        // "/s10/..." cannot match: the fourth character must be "/".
        { "Reruzov Patch", 9, "", 0 },
        { "Session", -1, "/ss/delay/time=20", 1 },
    };

    for (auto const& c : cases)
    {
        SCOPED_TRACE (juce::String (c.image) + " part " + juce::String (c.part));
        World w;
        auto& patch = w.add_patch ("P", w.bank, c.image);
        Preset::DefaultsOptions options;
        options.check = true;
        options.part = c.part;
        EXPECT_EQ (patch.set_defaults (options), c.count);
        EXPECT_EQ (World::dump (patch), c.expected);
    }
}

TEST_F (PresetTest, SetDefaultsAppliesResetsXYAndRenames)
{
    World w;
    auto& patch = w.add_patch ("Old");
    patch.xy_slots[0] = { 3, 5, 60, true };
    patch.xy_slots[5] = { 0, 1, 2, false };
    patch.vmacro_names.set (1, "Keep");
    auto& wave = w.param ("/s1/osc1/wave");
    auto& notes = w.param ("/s1/patch/notes");
    wave.set_val (50);
    wave.awaiting_update = false;

    // 8 keys of part 0 and the two assigned XY slots.
    Preset::DefaultsOptions apply;
    apply.name = "Init";
    apply.apply = true;
    apply.check = true;
    apply.part = 0;
    EXPECT_EQ (patch.set_defaults (apply), 10);
    EXPECT_EQ (patch.name, "Init");
    EXPECT_EQ (patch.xy_slots[0], (Preset::XYSlot { -1, 5, 60, true }));   // range and inversion kept
    EXPECT_EQ (patch.xy_slots[5], (Preset::XYSlot { -1, 1, 2, false }));
    EXPECT_EQ (patch.vmacro_names[1], "Keep");
    EXPECT_EQ ((int) wave.val, 10);                                         // applied to the parameters
    EXPECT_TRUE (wave.awaiting_update);
    EXPECT_EQ (notes.text_val, "-");
    EXPECT_EQ ((int) w.param ("/s1/filter/fine").val, 384);

    // Nothing left to change.
    apply.name = {};
    EXPECT_EQ (patch.set_defaults (apply), 0);

    // Only the parameters that differ from their stored values take part.
    auto& fresh = w.add_patch ("Fresh");
    for (auto* p : w.registry.get_params())
    {
        p->stored_val = p->val;
        p->stored_text = p->text_val;
    }
    auto& cutoff = w.param ("/s1/filter/cutoff");
    cutoff.set_val (90);
    ASSERT_TRUE (cutoff.dirty);
    Preset::DefaultsOptions changed_only;
    changed_only.only_changed = true;
    changed_only.check = true;
    changed_only.part = 0;
    EXPECT_EQ (fresh.set_defaults (changed_only), 1);
    EXPECT_EQ (World::dump (fresh), "/s1/filter/cutoff=64");
    EXPECT_FALSE (cutoff.dirty);
    EXPECT_EQ ((int) cutoff.val, 90);   // not applied
}

//==============================================================================
// Loading into the registry and saving from it

TEST_F (PresetTest, LoadTakesValuesInRangeAndDefaultsForTheRest)
{
    struct Case { char const* key; int stored; int expected; };   // stored no_value: absent
    Case const cases[] = {
        { "/s1/osc1/wave", 42, 42 },
        { "/s1/osc1/wave", 127, 127 },                     // the bound itself is in range
        { "/s1/osc1/wave", 200, 10 },                      // above: the default
        { "/s1/osc1/wave", -1, 10 },                       // below: the default
        { "/s1/osc1/wave", Parameter::no_value, 10 },
        { "/s1/voice/glide", 99, 1 },                      // default 0 lies outside 1..50: clamped
        { "/s1/voice/glide", Parameter::no_value, 1 },
        { "/s1/voice/bend", 16000, 16000 },                // a 14-bit knob's range is 0..16256
        { "/s1/voice/bend", 16300, 64 },
        { "/tempo/bpm", 0, 120 },
    };

    World w;
    auto* port = w.hub.get_port (0);

    for (auto const& c : cases)
    {
        SCOPED_TRACE (juce::String (c.key) + " = " + juce::String (c.stored));
        auto& patch = w.add_patch ("P");

        if (c.stored != Parameter::no_value)
            patch.set_val (c.key, c.stored, false);

        auto& p = w.param (c.key);
        p.set_val (7);
        p.awaiting_update = false;
        port->last_values[5] = 42;

        EXPECT_GE (patch.load_gui ({ 0, nullptr, false, false }), 1);
        EXPECT_EQ ((int) p.val, c.expected);
        EXPECT_GE ((int) p.val, p.is_fourteen_bit_knob() ? 0 : p.min);
        EXPECT_TRUE (p.awaiting_update);
        EXPECT_EQ (port->last_values[5].load(), -1);   // the next send of anything goes out
    }
}

TEST_F (PresetTest, LoadCountsAndStoresByForceAndSetStored)
{
    struct Case { bool force, set_stored; int count; bool wave_marked; int wave_stored; int cutoff_stored; };
    Case const cases[] = {
        { false, false, 1, false, -7, -7 },
        { false, true, 1, false, 42, 100 },   // unchanged values still become the stored ones
        // Every numeric parameter of part 0: wave, cutoff, fine, glide, bend, mode, hidden,
        // category, genre, bpm. Names and texts are not counted.
        { true, false, 10, true, -7, -7 },
        { true, true, 10, true, 42, 100 },
    };

    for (auto const& c : cases)
    {
        SCOPED_TRACE (juce::String ("force ") + (c.force ? "on" : "off") + ", set_stored " + (c.set_stored ? "on" : "off"));
        World w;
        auto& patch = w.add_patch ("P");
        patch.set_val ("/s1/osc1/wave", 42, false);
        patch.set_val ("/s1/filter/cutoff", 100, false);
        patch.load_gui ({ 0, nullptr, false, false });

        for (auto* p : w.registry.get_params())
        {
            p->awaiting_update = false;
            p->stored_val = -7;
        }

        auto& wave = w.param ("/s1/osc1/wave");
        auto& cutoff = w.param ("/s1/filter/cutoff");
        cutoff.set_val (5);

        EXPECT_EQ (patch.load_gui ({ 0, nullptr, c.force, c.set_stored }), c.count);
        EXPECT_EQ ((int) cutoff.val, 100);
        EXPECT_TRUE (cutoff.awaiting_update);
        EXPECT_EQ ((bool) wave.awaiting_update, c.wave_marked);
        EXPECT_EQ ((int) wave.stored_val, c.wave_stored);
        EXPECT_EQ ((int) cutoff.stored_val, c.cutoff_stored);
        EXPECT_EQ ((int) w.param ("/s2/osc1/wave").stored_val, -7);   // the other part is not touched
    }
}

// A part compared with a slot: the slot's values, name and texts become the part's stored ones,
// as a load would make them (the second part's from the first part's keys, a value out of range
// as its default), and nothing the musician sees moves.
TEST_F (PresetTest, LoadAsReferenceSetsOnlyTheStoredValues)
{
    World w;
    auto& slot = w.add_patch ("Slot");
    slot.set_val ("/s1/osc1/wave", 42, false);
    slot.set_val ("/s1/filter/cutoff", 500, false);
    slot.set_val ("/s1/patch/notes", juce::String ("dark"), false);
    slot.set_name ("Slot", kel_app::Preset_Interface::Rename::name_only);

    for (auto* p : w.registry.get_params())
    {
        p->awaiting_update = false;
        p->stored_val = -7;
    }

    auto& wave = w.param ("/s2/osc1/wave");
    auto& cutoff = w.param ("/s2/filter/cutoff");
    auto& name = w.param ("/s2/patch/name");
    wave.set_val (5);
    cutoff.set_val (6);
    name.set_val (juce::String ("Live"), Set::no_dirty_notice);

    EXPECT_EQ (slot.load_gui (Preset::LoadGUIOptions::as_reference (1)), 0);
    EXPECT_EQ ((int) wave.val, 5);
    EXPECT_EQ ((int) cutoff.val, 6);
    EXPECT_EQ (name.text_val, "Live");
    EXPECT_FALSE (wave.awaiting_update);
    EXPECT_EQ ((int) wave.stored_val, 42);
    EXPECT_EQ (name.stored_text, "Slot");
    EXPECT_EQ (w.param ("/s2/patch/notes").stored_text, "dark");
    EXPECT_EQ ((int) w.param ("/s1/osc1/wave").stored_val, -7);   // the other part is not touched

    // The stored value is the value a load of the slot gives the part.
    auto const reference = (int) cutoff.stored_val;
    slot.load_gui ({ 1, nullptr, false, false });
    EXPECT_EQ ((int) cutoff.val, reference);
}

TEST_F (PresetTest, LoadSetsNameAndTextsPreferringTheBanksExtraFields)
{
    struct Case { char const* patch_name; char const* extra; char const* text; int part; char const* expected; };
    Case const cases[] = {
        { "Pad", "from attributes", "from patch", 0, "from attributes" },
        { "Pad", nullptr, "from patch", 0, "from patch" },
        { "Pad", nullptr, nullptr, 0, "" },
        // The second part reads the first part's key, in the attributes too.
        { "Pad", "from attributes", "from patch", 1, "from attributes" },
        { "Pad", nullptr, "from patch", 1, "from patch" },
    };

    for (auto const& c : cases)
    {
        SCOPED_TRACE (juce::String ("part ") + juce::String (c.part) + ", extra " + (c.extra != nullptr ? c.extra : "-")
                      + ", text " + (c.text != nullptr ? c.text : "-"));
        World w;
        auto& patch = w.add_patch (c.patch_name);

        if (c.extra != nullptr)
            w.bank.get_custom_attributes().get_or_create (c.patch_name).extra["/s1/patch/notes"] = c.extra;

        if (c.text != nullptr)
            patch.set_val ("/s1/patch/notes", juce::String (c.text), false);

        auto const prefix = "/s" + juce::String (c.part + 1);
        auto& notes = w.param (prefix + "/patch/notes");
        notes.set_val (juce::String ("old"), Set::no_dirty_notice);
        notes.stored_text = "old";

        patch.load_gui ({ c.part, nullptr, false, false });
        EXPECT_EQ (notes.text_val, c.expected);
        EXPECT_EQ (notes.stored_text, c.expected);
        EXPECT_EQ (w.param (prefix + "/patch/name").text_val, c.patch_name);
    }
}

// Shown modulation targets repaint after a load, whichever part they belong to.
TEST_F (PresetTest, LoadFlagsShownModulationTargetsForRepaint)
{
    struct Case { char const* key; bool visible; int macro_dest, mod_dest; bool repaint; };
    Case const cases[] = {
        { "/s2/filter/cutoff", true, 0, -1, true },
        { "/s1/osc1/wave", true, -1, 3, true },
        { "/s1/filter/cutoff", false, 0, -1, false },   // not shown
        { "/s2/osc1/wave", true, -1, -1, false },       // not a target
    };

    World w;
    std::vector<std::unique_ptr<juce::Slider>> sliders;

    for (auto const& c : cases)
    {
        auto& p = w.param (c.key);
        sliders.push_back (std::make_unique<juce::Slider>());
        sliders.back()->setVisible (c.visible);
        p.control = sliders.back().get();
        p.macro_dest_index = c.macro_dest;
        p.mod_dest_index = c.mod_dest;
    }

    w.add_patch ("P").load_gui ({ 0, nullptr, false, false });

    for (auto const& c : cases)
        EXPECT_EQ ((bool) w.param (c.key).needs_repaint, c.repaint) << c.key;

    for (auto const& c : cases)
        w.param (c.key).control = nullptr;
}

TEST_F (PresetTest, SessionPatchLoadsTheSessionWhateverThePartInTheSessionsBank)
{
    struct Case { char const* bank; int part; int expected; };
    Case const cases[] = {
        { "Sessions", 0, 33 },
        { "Sessions", 1, 33 },
        { "Other", 1, 0 },   // elsewhere part 1 selects nothing of the session
    };

    for (auto const& c : cases)
    {
        SCOPED_TRACE (juce::String (c.bank) + " part " + juce::String (c.part));
        World w;
        Presets sessions ({ c.bank, "Session", c.bank }, 32, 2, 1);
        auto& session = w.add_patch ("Init Session", sessions, "Session");
        session.set_val ("/ss/delay/time", 33, false);

        session.load_gui ({ c.part, nullptr, false, false });
        EXPECT_EQ ((int) w.param ("/ss/delay/time").val, c.expected);
        EXPECT_EQ ((int) w.param ("/s1/osc1/wave").val, 0);
    }
}

TEST_F (PresetTest, SaveTakesChangedValuesNamesAndMacroNames)
{
    World w;
    w.app.get_app_state().set_switch ("has_vmacro", true);
    auto& patch = w.add_patch ("Old");

    for (auto* p : w.registry.get_params())
    {
        p->set_val (p->default_val);
        p->stored_val = p->val;
        p->dirty = false;
    }

    auto& wave = w.param ("/s1/osc1/wave");
    wave.stored_val = 10;
    wave.set_val (50);
    ASSERT_TRUE (wave.dirty);

    // Only the parameters that differ from their stored values; they become clean.
    EXPECT_EQ (patch.save_gui (0, Preset::Save::only_changed), 1);
    EXPECT_EQ (World::dump (patch), "/s1/osc1/wave=50");
    EXPECT_FALSE (wave.dirty);
    EXPECT_EQ ((int) wave.stored_val, 50);
    EXPECT_EQ (patch.name, "Old");

    // Everything of part 0: an empty name parameter names the patch "<Empty>".
    auto* macro = w.hub.get_vmacro (4);
    macro->name = "Growl";
    macro->custom_name = true;
    w.param ("/s1/patch/notes").set_val (juce::String ("airy"), Set::no_dirty_notice);

    // Every value but wave (already held), and the notes text.
    EXPECT_EQ (patch.save_gui (0, Preset::Save::update_dirty), 10);
    EXPECT_EQ (patch.name, "<Empty>");
    EXPECT_EQ (World::dump (patch),
               "/patch/category=0 /patch/genre=0 /s1/filter/cutoff=64 /s1/filter/fine=3 /s1/osc1/wave=50 "
               "/s1/patch/hidden=0 /s1/voice/bend=64 /s1/voice/glide=0 /s1/voice/mode=1 /tempo/bpm=120 "
               "/s1/patch/notes='airy'");
    EXPECT_EQ (patch.vmacro_names[4], "Growl");
    EXPECT_EQ (patch.vmacro_names[3], "");

    // Saving the same again changes nothing.
    EXPECT_EQ (patch.save_gui (0, Preset::Save::all), 0);

    // A patch without a registry cannot be saved.
    Preset lone (nullptr, 0, "Lone", "Reruzov Patch");
    EXPECT_EQ (lone.save_gui (0, Preset::Save::all), -1);
    EXPECT_EQ (lone.name, "Lone");
}

// The second synth part round-trips through a patch: saved from part 1, loaded into part 1,
// and through XML into part 0. In two-part mode the patch keeps both parts under the first
// part's keys.
TEST_F (PresetTest, SecondPartRoundTrip)
{
    struct Case { char const* short_name; char const* stored_prefix; };
    Case const cases[] = {
        { "Reruzov", "/s1/" },
        { "Zezozi", "/s1/" },
        { "Knobforge", "/s2/" },   // one-part mode keeps each part's own keys
    };

    for (auto const& c : cases)
    {
        SCOPED_TRACE (c.short_name);
        World w (c.short_name);
        auto& patch = w.add_patch ("Two");

        w.param ("/s1/osc1/wave").set_val (11);
        w.param ("/s2/osc1/wave").set_val (77);
        w.param ("/s2/filter/cutoff").set_val (99);
        w.param ("/s2/patch/notes").set_val (juce::String ("dark"), Set::no_dirty_notice);
        w.param ("/s2/patch/name").set_val (juce::String ("Second"), Set::no_dirty_notice);

        patch.save_gui (1, Preset::Save::all);
        EXPECT_EQ (patch.name, "Second");

        for (auto const& [key, value] : patch.get_values())
            EXPECT_TRUE (key.startsWith (c.stored_prefix)) << key;

        EXPECT_EQ (patch.get_val (juce::String (c.stored_prefix) + "osc1/wave"), 77);
        // The second part's own key answers from where the parts store (a section's Reset asks so).
        EXPECT_EQ (patch.get_val ("/s2/osc1/wave"), 77);
        EXPECT_EQ (patch.get_texts().count (juce::String (c.stored_prefix) + "patch/notes"), 1u);

        // Loaded back into the second part.
        w.param ("/s2/osc1/wave").set_val (1);
        w.param ("/s2/filter/cutoff").set_val (2);
        w.param ("/s2/patch/notes").set_val (juce::String ("x"), Set::no_dirty_notice);

        EXPECT_GE (patch.load_gui ({ 1, nullptr, false, false }), 2);
        EXPECT_EQ ((int) w.param ("/s2/osc1/wave").val, 77);
        EXPECT_EQ ((int) w.param ("/s2/filter/cutoff").val, 99);
        EXPECT_EQ (w.param ("/s2/patch/notes").text_val, "dark");
        EXPECT_EQ ((int) w.param ("/s1/osc1/wave").val, 11);   // the first part is not touched
    }

    // Through a patch file, a sound saved from the second part loads into the first.
    World w;
    auto& saved = w.add_patch ("Two");
    w.param ("/s2/osc1/wave").set_val (77);
    w.param ("/s2/filter/cutoff").set_val (99);
    w.param ("/s2/patch/notes").set_val (juce::String ("dark"), Set::no_dirty_notice);
    saved.save_gui (1, Preset::Save::all);

    juce::XmlElement element ("Patch");
    saved.store (element);
    auto& reread = w.add_patch ("Two");
    reread.restore (element);
    reread.load_gui ({ 0, nullptr, false, false });
    EXPECT_EQ ((int) w.param ("/s1/osc1/wave").val, 77);
    EXPECT_EQ ((int) w.param ("/s1/filter/cutoff").val, 99);
    EXPECT_EQ (w.param ("/s1/patch/notes").text_val, "dark");
}

TEST_F (PresetTest, TemporaryPatchReportsSlotMinusOneAndLeavesNoSysexParameters)
{
    struct Case { bool temporary; int reported_index; int hidden; };
    Case const cases[] = {
        { false, 3, 9 },
        { true, -1, 0 },
    };

    for (auto const& c : cases)
    {
        SCOPED_TRACE (c.temporary ? "temporary" : "slot");
        World w;

        for (int i = 0; i < 3; ++i)
            w.add_patch ("Filler");

        auto& patch = w.add_patch ("Fourth");
        patch.temporary = c.temporary;
        patch.set_val ("/s1/patch/hidden", 9, false);

        Recording_Listener listener;
        patch.load_gui ({ 0, &listener, false, false });

        // On the message thread the listener hears at once.
        auto const calls = listener.calls();
        ASSERT_EQ (calls.size(), 1u);
        EXPECT_EQ (calls[0].image_type, 1);
        EXPECT_EQ (calls[0].index, c.reported_index);
        EXPECT_EQ (calls[0].name, "Fourth");
        EXPECT_TRUE (calls[0].on_message_thread);
        EXPECT_EQ ((int) w.param ("/s1/patch/hidden").val, c.hidden);
    }
}

TEST_F (PresetTest, LoadsOnAWorkerNotifyOnTheMessageThreadInOrder)
{
    World w;
    auto& patch = w.add_patch ("Take");
    Recording_Listener first, second;
    int const loads = 6;

    std::thread worker ([&]
    {
        for (int i = 0; i < loads; ++i)
        {
            patch.name = "Take " + juce::String (i);
            patch.load_gui ({ 0, i % 2 == 0 ? &first : &second, false, false });
        }
    });
    worker.join();

    // Nothing reached the listeners on the worker.
    EXPECT_TRUE (first.calls().empty());
    EXPECT_TRUE (second.calls().empty());

    ASSERT_TRUE (kf_test::pump_until ([&] { return first.calls().size() + second.calls().size() == (size_t) loads; }));
    kf_test::pump_pending();

    auto const check = [] (std::vector<Recording_Listener::Call> const& calls, std::vector<char const*> const& names)
    {
        ASSERT_EQ (calls.size(), names.size());

        for (size_t i = 0; i < calls.size(); ++i)
        {
            EXPECT_EQ (calls[i].name, names[i]);   // the name as it was when the load ran
            EXPECT_EQ (calls[i].index, 0);
            EXPECT_EQ (calls[i].image_type, 1);
            EXPECT_TRUE (calls[i].on_message_thread);
        }
    };

    check (first.calls(), { "Take 0", "Take 2", "Take 4" });
    check (second.calls(), { "Take 1", "Take 3", "Take 5" });
}

TEST_F (PresetTest, PatchGoingAwayDropsItsPendingNotifications)
{
    World w;
    Recording_Listener listener;
    {
        Preset patch (&w.hub, 0, "Gone", "Reruzov Patch");
        std::thread worker ([&] { patch.load_gui ({ 0, &listener, false, false }); });
        worker.join();
    }

    kf_test::pump_pending();
    EXPECT_TRUE (listener.calls().empty());
}

//==============================================================================
// Virtual macros

TEST_F (PresetTest, LoadVmacrosHandsDestinationsAndNamesToTheMacros)
{
    World w;
    w.app.get_app_state().set_switch ("has_vmacro", true);
    w.registry.collect_destinations();
    // Destination numbers count into the list the V-Macro page offers, after its "None".
    auto const& all = w.registry.vmacro_destinations;
    ASSERT_GE (all.size(), 5u);

    // Nothing stored: every destination empty, and the 32 destination keys read as 0 are added.
    auto& empty = w.add_patch ("Empty");
    empty.load_vmacros();
    EXPECT_EQ (empty.get_values().size(), 32u);
    EXPECT_EQ (empty.get_val ("/vm1/desta/dest"), 0);
    EXPECT_EQ (empty.get_val ("/vm8/destd/dest"), 0);

    for (int m = 0; m < 8; ++m)
    {
        EXPECT_EQ (w.hub.get_vmacro (m)->name, "[V-Macro " + juce::String (m + 1) + "]");

        for (auto const& dest : w.hub.get_vmacro (m)->dests)
            EXPECT_EQ (dest.param, nullptr);
    }

    auto& patch = w.add_patch ("Macros");
    patch.set_val ("/vm3/destb/dest", 5, false);
    patch.set_val ("/vm3/destb/start", 10, false);
    patch.set_val ("/vm3/destb/end", 90, false);
    patch.set_val ("/vm3/destb/depth", 64, false);
    patch.vmacro_names.set (2, "Sweep");
    patch.load_vmacros();

    auto* macro = w.hub.get_vmacro (2);
    EXPECT_EQ (macro->dests[1].param, all[4]);
    EXPECT_EQ (macro->dests[1].start, 10);
    EXPECT_EQ (macro->dests[1].end, 90);
    EXPECT_EQ (macro->dests[1].depth, 64);
    EXPECT_TRUE (macro->custom_name);
    EXPECT_EQ (macro->name, "Sweep");

    // An empty stored name clears the user's name: the macro is named after its destination.
    patch.vmacro_names.set (2, "");
    patch.load_vmacros();
    EXPECT_FALSE (macro->custom_name);
    EXPECT_EQ (macro->name, all[4]->mapping_name);
}

TEST_F (PresetTest, LoadVmacrosSkipsDestinationsNamingNoParameter)
{
    World w;
    w.app.get_app_state().set_switch ("has_vmacro", true);
    w.registry.collect_destinations();
    auto const size = (int) w.registry.vmacro_destinations.size();
    auto& patch = w.add_patch ("Broken");
    patch.set_val ("/vm1/desta/dest", size + 1, false);
    patch.set_val ("/vm1/destb/dest", 100000, false);
    patch.set_val ("/vm1/destc/dest", -2, false);
    patch.set_val ("/vm1/destd/dest", size, false);   // the last parameter is still fine
    patch.set_val ("/vm1/destd/start", 3, false);

    EXPECT_NO_THROW (patch.load_vmacros());

    auto const& dests = w.hub.get_vmacro (0)->dests;
    EXPECT_EQ (dests[0].param, nullptr);
    EXPECT_EQ (dests[1].param, nullptr);
    EXPECT_EQ (dests[2].param, nullptr);
    EXPECT_EQ (dests[3].param, w.registry.vmacro_destinations.back());
    EXPECT_EQ (dests[3].start, 3);
}

TEST_F (PresetTest, LoadVmacrosDoesNothingWithoutTheSwitch)
{
    World w;
    auto& patch = w.add_patch ("Off");
    patch.set_val ("/vm1/desta/dest", 1, false);
    patch.load_vmacros();

    EXPECT_EQ (World::dump (patch), "/vm1/desta/dest=1");
    EXPECT_EQ (w.hub.get_vmacro (0)->dests[0].param, nullptr);
}

//==============================================================================
// XML

TEST_F (PresetTest, StoredPatchDocumentIsByteExact)
{
    World w;
    auto& patch = w.add_patch ("Warm Pad");
    patch.set_val ("/nowhere", 9, false);                // no parameter: left out
    patch.set_val ("/patch/category", 3, false);
    patch.set_val ("/s1/filter/cutoff", 100, false);
    patch.set_val ("/s1/filter/fine", 384, false);       // the patch default: left out
    patch.set_val ("/s1/osc1/wave", 42, false);
    patch.set_val ("/s1/voice/glide", 0, false);         // the patch default: left out
    patch.set_val ("/s1/patch/hidden", 5, false);        // not in bulk: left out
    patch.set_val ("/tempo/bpm", 140, false);            // global: full name
    patch.set_val ("/s1/patch/notes", juce::String ("Warm & bright"), false);
    patch.set_val ("/s2/patch/notes", juce::String ("-"), false);   // the default text: left out
    patch.fixed_sysex.push_back ({ 12, { 0x01, 0x02, 0x03, 0x7f } });
    patch.xy_slots[1] = { 4, 10, 90, true };
    patch.xy_slots[6] = { 0, 0, 127, false };
    patch.vmacro_names.set (2, "Sweep");
    patch.vmacro_names.set (5, "Wobble");

    // As a bank writes a slot.
    juce::XmlElement root ("Knobforge-Patches");
    auto* element = root.createNewChildElement ("Patch");
    element->setAttribute ("index", patch.index);
    element->setAttribute ("name", patch.name);
    element->setAttribute ("version", 1);
    patch.store (*element);

    EXPECT_EQ (root.toString(),
               "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
               "\r\n"
               "<Knobforge-Patches>\r\n"
               "  <Patch index=\"0\" name=\"Warm Pad\" version=\"1\">\r\n"
               "    <Parameters Category=\"3\" Filter_Cutoff=\"100\" Osc1_Wave=\"42\" _Tempo_Bpm=\"140\"\r\n"
               "                Patch_Notes=\"Warm &amp; bright\"/>\r\n"
               "    <Sysex>\r\n"
               "      <Data start=\"12\" data=\"4.AHv.+A\"/>\r\n"
               "    </Sysex>\r\n"
               "    <XY id_1=\"5\" min_1=\"10\" max_1=\"90\" inv_1=\"1\" id_6=\"1\" min_6=\"0\" max_6=\"127\"\r\n"
               "        inv_6=\"0\"/>\r\n"
               "    <VMacros name_2=\"Sweep\" name_5=\"Wobble\"/>\r\n"
               "  </Patch>\r\n"
               "</Knobforge-Patches>\r\n");
    EXPECT_TRUE (patch.loaded);
}

TEST_F (PresetTest, StoreWritesOnlyWhatThePatchHolds)
{
    struct Case
    {
        char const* label;
        std::function<void (Preset&)> setup;
        bool full_names;
        char const* expected;
    };
    Case const cases[] = {
        { "empty", [] (Preset&) {}, false, "<Patch><XY/></Patch>" },
        { "all at defaults", [] (Preset& p) { p.set_defaults ({}); }, false,
          "<Patch><Parameters/><XY/></Patch>" },
        { "texts without values", [] (Preset& p) { p.set_val ("/s1/patch/notes", juce::String ("x"), false); }, false,
          "<Patch><XY/></Patch>" },
        { "full names", [] (Preset& p) { p.set_val ("/s1/osc1/wave", 42, false); p.set_val ("/tempo/bpm", 99, false); },
          true, "<Patch><Parameters Patch_Osc1_Wave=\"42\" _Tempo_Bpm=\"99\"/><XY/></Patch>" },
        { "second part, short names", [] (Preset& p) { p.set_val ("/s2/osc1/wave", 43, false); }, false,
          "<Patch><Parameters Osc1_Wave=\"43\"/><XY/></Patch>" },
        { "macro names only", [] (Preset& p) { p.vmacro_names.set (7, "Last"); }, false,
          "<Patch><XY/><VMacros name_7=\"Last\"/></Patch>" },
    };

    for (auto const& c : cases)
    {
        SCOPED_TRACE (c.label);
        World w;
        w.app.get_app_state().set_switch ("preset_storage_use_full_xml_name", c.full_names);
        auto& patch = w.add_patch ("P");
        c.setup (patch);

        juce::XmlElement element ("Patch");
        patch.store (element);
        EXPECT_EQ (one_line (element), c.expected);
    }
}

TEST_F (PresetTest, RestoreResolvesAttributeNamesThroughTheBank)
{
    auto const document = parse ("<Patch index=\"0\" name=\"P\" version=\"1\"><Parameters Osc1_Wave=\"42\" "
                                 "Patch_Osc1_Wave=\"43\" _Tempo_Bpm=\"140\" Delay_Time=\"33\" Bogus=\"1\"/></Patch>");

    struct Case
    {
        char const* bank;
        char const* patch_word;
        char const* image;
        bool full_names;
        int wave;          // /s1/osc1/wave
        int bpm;           // /tempo/bpm
        int delay;         // /ss/delay/time
    };
    Case const cases[] = {
        { "Patches", "Patch", "Reruzov Patch", false, 42, 140, Parameter::no_value },
        // The favourites' patch word finds nothing; "Patch_" is tried next.
        { "Favourites", "Favourite", "Reruzov Patch", false, 42, 140, Parameter::no_value },
        // Elsewhere there is no such fallback: the default stays.
        { "Others", "Favourite", "Reruzov Patch", false, 10, 140, Parameter::no_value },
        // Full names are looked up as they are.
        { "Patches", "Patch", "Reruzov Patch", true, 43, 140, Parameter::no_value },
        { "Favourites", "Favourite", "Reruzov Patch", true, 43, 140, Parameter::no_value },
        // Global names are the same in every bank.
        { "Sessions", "Session", "Session", false, Parameter::no_value, 140, 33 },
    };

    for (auto const& c : cases)
    {
        SCOPED_TRACE (juce::String (c.bank) + (c.full_names ? " full names" : " short names"));
        World w;
        w.app.get_app_state().set_switch ("preset_storage_use_full_xml_name", c.full_names);
        Presets bank ({ c.bank, c.patch_word, c.bank }, 16, 1, 1);
        auto& patch = w.add_patch ("P", bank, c.image);

        patch.restore (*document);
        EXPECT_EQ (patch.get_val ("/s1/osc1/wave"), c.wave);
        EXPECT_EQ (patch.get_val ("/tempo/bpm"), c.bpm);
        EXPECT_EQ (patch.get_val ("/ss/delay/time"), c.delay);
        EXPECT_TRUE (patch.loaded);
    }
}

// A device patch with a layout history: version-specific defaults and a legacy attribute name.
class Versioned_Preset : public Preset
{
public:
    using Preset::Preset;

    int get_default_val (Parameter const*, int version) const override { return 500 + version; }

    int convert_preset_val (Parameter const*, int version, int value) const override
    {
        versions_seen.push_back (version);
        return value;
    }

    juce::String mangle_param_name (juce::String const& attribute) const override
    {
        return attribute == "OldWave" ? juce::String ("Osc1_Wave") : attribute;
    }

    mutable std::vector<int> versions_seen;
};

TEST_F (PresetTest, RestoreReadsTheVersionForDefaultsAndConversion)
{
    struct Case { char const* version_attribute; int version; int cutoff_default; };
    Case const cases[] = {
        { nullptr, 1, 64 },    // absent: 1, the bank's own version, so the patch defaults
        { "1", 1, 64 },
        { "abc", 0, 500 },     // not a number: 0, an older layout's defaults
        { "2", 2, 502 },
        { "3rd", 3, 503 },     // leading digits
    };

    for (auto const& c : cases)
    {
        SCOPED_TRACE (c.version_attribute != nullptr ? c.version_attribute : "(absent)");
        World w;
        auto* patch = new Versioned_Preset (&w.hub, 0, "P", "Reruzov Patch");
        w.bank.add (patch, false);
        patch->set_val ("/s1/filter/cutoff", 99, false);

        juce::XmlElement element ("Patch");

        if (c.version_attribute != nullptr)
            element.setAttribute ("version", c.version_attribute);

        auto* parameters = element.createNewChildElement ("Parameters");
        parameters->setAttribute ("OldWave", "42");
        parameters->setAttribute ("Filter_Fine", "loud");   // not a number: 0

        patch->restore (element);
        EXPECT_EQ (patch->get_val ("/s1/osc1/wave"), 42);
        EXPECT_EQ (patch->get_val ("/s1/filter/cutoff"), c.cutoff_default);
        EXPECT_EQ (patch->get_val ("/s1/filter/fine"), 0);
        EXPECT_EQ (patch->versions_seen, (std::vector<int> { c.version, c.version }));
    }
}

TEST_F (PresetTest, RestoreRoundTripResetsToDefaultsButKeepsWhatTheDocumentLacks)
{
    World w;
    auto& source = w.add_patch ("Src");
    source.set_val ("/s1/osc1/wave", 42, false);
    source.set_val ("/s1/filter/cutoff", 64, false);   // default: not written, but comes back
    source.set_val ("/s1/patch/notes", juce::String ("airy"), false);
    source.xy_slots[2] = { 7, 1, 99, true };
    juce::XmlElement element ("Patch");
    source.store (element);

    auto& target = w.add_patch ("Dst");
    target.set_val ("/s1/filter/cutoff", 99, false);
    target.set_val ("/s1/voice/bend", 1, false);
    target.xy_slots[0] = { 3, 0, 100, false };
    target.restore (element);

    EXPECT_EQ (target.get_val ("/s1/osc1/wave"), 42);
    EXPECT_EQ (target.get_val ("/s1/filter/cutoff"), 64);
    EXPECT_EQ (target.get_val ("/s1/voice/bend"), 64);
    EXPECT_EQ (target.get_texts().at ("/s1/patch/notes"), "airy");
    EXPECT_EQ (target.xy_slots[2], (Preset::XYSlot { 7, 1, 99, true }));
    EXPECT_EQ (target.xy_slots[0].param, -1);   // reset with the values

    // A document without "Parameters" leaves the values alone.
    target.set_val ("/s1/osc1/wave", 5, false);
    target.restore (*parse ("<Patch><XY/></Patch>"));
    EXPECT_EQ (target.get_val ("/s1/osc1/wave"), 5);
}

TEST_F (PresetTest, RestoreReadsXYMacroNamesAndDropsUndeclaredSysex)
{
    World w;
    auto& patch = w.add_patch ("P");
    patch.xy_slots[0] = { 2, 1, 2, false };
    patch.xy_slots[5] = { 6, 7, 8, true };

    for (int i = 0; i < 8; ++i)
        patch.vmacro_names.set (i, "M" + juce::String (i));

    patch.fixed_sysex.push_back ({ 5, { 9 } });

    patch.restore (*parse ("<Patch><Sysex><Data start=\"12\" data=\"4.AHv.+A\"/></Sysex>"
                           "<xy id_3=\"5\" min_3=\"10\" max_3=\"90\" inv_3=\"1\" id_4=\"0\" min_4=\"7\" inv_4=\"2\"/>"
                           "<VMacros name_2=\"Sweep\"/></Patch>"));

    // No sysex region is declared for the fragment: it is dropped, and the old ones are gone.
    EXPECT_TRUE (patch.fixed_sysex.empty());
    EXPECT_EQ (patch.xy_slots[3], (Preset::XYSlot { 4, 10, 90, true }));
    EXPECT_EQ (patch.xy_slots[4], (Preset::XYSlot { 0, 7, 0, false }));   // id 0 kept as is, no max: 0
    EXPECT_EQ (patch.xy_slots[0], (Preset::XYSlot { 2, 1, 2, false }));   // no id: kept
    EXPECT_EQ (patch.xy_slots[5], (Preset::XYSlot { 6, 7, 8, true }));
    EXPECT_EQ (patch.vmacro_names, juce::StringArray ("M0", "M1", "Sweep", "M3", "M4", "M5", "M6", "M7"));
    EXPECT_TRUE (patch.get_values().empty());

    // An empty "Sysex" empties the fragments; no "Sysex" keeps them.
    patch.fixed_sysex.push_back ({ 5, { 9 } });
    patch.restore (*parse ("<Patch><XY/></Patch>"));
    EXPECT_EQ (patch.fixed_sysex.size(), 1u);
    patch.restore (*parse ("<Patch><Sysex/></Patch>"));
    EXPECT_TRUE (patch.fixed_sysex.empty());
}

TEST_F (PresetTest, SysexFragmentsSurviveOnlyWhereTheLayoutKeepsBytesWithThePatch)
{
    World w;
    auto& patch = w.add_patch ("P");
    patch.sysex_buf.fixed_data.add ({ Fixed_Kind::kept_with_patch, 12, 4, {} });   // kept with the patch
    patch.sysex_buf.fixed_data.add ({ Fixed_Kind::every_image, 20, 2, {} });   // written into every image, not stored

    patch.fixed_sysex = { { 12, { 1, 2, 3, 200 } }, { 20, { 7, 7 } }, { 30, { 5 } } };
    juce::XmlElement stored ("Patch");
    patch.store (stored);

    patch.fixed_sysex.clear();
    patch.restore (stored);

    ASSERT_EQ (patch.fixed_sysex.size(), 1u);
    EXPECT_EQ (patch.fixed_sysex[0].start, 12);
    EXPECT_EQ (patch.fixed_sysex[0].data, (std::vector<juce::uint8> { 1, 2, 3, 200 }));
}

TEST_F (PresetTest, ImageConversionWithoutADeviceLayerLeavesThePatchAlone)
{
    World w;
    auto& patch = w.add_patch ("Keep");
    patch.set_val ("/s1/synth/filter/cutoff", 99, false);
    patch.sysex_buf.set_name ("Other");

    EXPECT_EQ (patch.from_sysex (Preset::ImageName::take, -1), -1);
    EXPECT_EQ (patch.to_sysex(), -1);
    EXPECT_EQ (patch.get_val ("/s1/synth/filter/cutoff"), 99);
    EXPECT_EQ (patch.get_name (Preset::Name::plain), "Keep");
}

} // namespace
