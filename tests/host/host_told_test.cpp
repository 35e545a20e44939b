// Every road by which the plug-in itself changes a value its host automates (outside a call of
// the host's) is told to the host: the macro and mod mappings of a control's menu, a section's
// Init, Reset and paste, randomise and its undo, morph, a user page's snapshot, a patch load.
// The host's copy of each value the road changed ends at the plug-in's value, heard as one
// gesture around its values; a value the road left alone is not heard of at all.

#include "kel_gui/main/MainGUI_Base.h"
#include "kel_midi/patches/UserLayout.h"
#include "support/device/ReruzovOnDevice.h"

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <map>
#include <mutex>

namespace
{

using kel_midi::Parameter;
using kel_midi::Parameters;

// What the host hears of each host parameter on its own (values and gestures that no call of
// the host's is making): 'b', 'v' and 'e' by parameter index, in order.
class Host_Book : public juce::AudioProcessorListener
{
public:
    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float) override { add (index, 'v'); }
    void audioProcessorChanged (juce::AudioProcessor*, ChangeDetails const&) override {}
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override { add (index, 'b'); }
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override { add (index, 'e'); }

    juce::String trail (int index) const
    {
        std::lock_guard<std::mutex> const lock (m_lock);
        auto const it = m_trails.find (index);
        return it != m_trails.end() ? it->second : juce::String();
    }

    void clear()
    {
        std::lock_guard<std::mutex> const lock (m_lock);
        m_trails.clear();
    }

private:
    void add (int index, char kind)
    {
        std::lock_guard<std::mutex> const lock (m_lock);
        m_trails[index] << juce::String::charToString (kind);
    }

    mutable std::mutex m_lock;
    std::map<int, juce::String> m_trails;   // guarded by m_lock: a host hears a plug-in on any thread
};

// One gesture around one or more values.
bool one_gesture (juce::String const& trail)
{
    return trail.length() >= 3 && trail.startsWith ("b") && trail.endsWith ("e")
           && trail.substring (1, trail.length() - 1).containsOnly ("v");
}

// The share of the parameter's range its value is, as the host holds it.
float share_of (Parameter const& p)
{
    auto const v = (int) p.val;

    if (v == p.min || p.max == p.min)
        return 0.0f;

    return (float) (v - p.min) / (float) (p.max - p.min);
}

class HostToldTest : public kf_test::ReruzovOnDeviceTest
{
protected:
    HostToldTest() { m_wrapper = juce::AudioProcessor::wrapperType_VST3; }

    void SetUp() override
    {
        start_and_fetch (Mode::reruzov);
        window = dynamic_cast<kel_gui::MainGUI_Base*> (m_processor->get_app()->get_main_gui_interface());
        ASSERT_NE (window, nullptr);
        cutoff = &param ("/s1/filter/cutoff");
        ASSERT_NE (cutoff->host_param, nullptr);
        ASSERT_NE (cutoff->macro_dest_index, -1);
        ASSERT_NE (cutoff->mod_dest_index, -1);
        exchange();
        m_processor->addListener (&book);
    }

    void TearDown() override { m_processor->removeListener (&book); }

    // The host sets the value, as a DAW's user or automation does; it holds it from then on.
    void host_sets (Parameter& p, int value)
    {
        auto& ranged = dynamic_cast<juce::RangedAudioParameter&> (*p.host_param);
        p.host_param->setValueNotifyingHost (ranged.getNormalisableRange().convertTo0to1 ((float) value));
        exchange();
        ASSERT_EQ ((int) p.val, value) << p.key;
    }

    std::map<Parameter*, int> published_values() const
    {
        std::map<Parameter*, int> values;

        for (auto* p : m_params->get_params())
            if (p != nullptr && p->host_param != nullptr)
                values[p] = p->val;

        return values;
    }

    // Runs the road from a quiet start, then checks every published value: each the road changed
    // (and the host follows in this remote mode) holds the plug-in's value in the host, heard as
    // one gesture; each it left alone was not heard of. The number of values it changed.
    int expect_told (std::function<void()> const& road)
    {
        exchange();
        book.clear();
        auto const before = published_values();
        road();
        exchange();
        int changed = 0;

        for (auto const& [p, was] : before)
        {
            SCOPED_TRACE (p->key + ": " + juce::String (was) + " -> " + juce::String ((int) p->val));
            auto const trail = book.trail (p->host_param->getParameterIndex());

            if ((int) p->val == was || ! m_params->takes_pushes (*p))
            {
                EXPECT_EQ (trail, "") << "the host heard of a value the road left alone";
                continue;
            }

            ++changed;
            EXPECT_TRUE (one_gesture (trail)) << trail;
            EXPECT_FLOAT_EQ (p->host_param->getValue(), share_of (*p)) << "the host's copy";
        }

        return changed;
    }

    // A macro's or mod slot's parameter of the Cutoff's part.
    Parameter& slot_param (juce::String const& key, int instance) const
    {
        auto* p = m_params->get_param_ (m_params->get_instance_param_name (key, instance));
        EXPECT_NE (p, nullptr) << key;
        return p != nullptr ? *p : *cutoff;
    }

    kel_gui::MainGUI_Base* window = nullptr;
    Parameter* cutoff = nullptr;
    Host_Book book;
};

// Map to Macro onto each destination of each macro, and Map to Mod onto each slot of the Cutoff's
// matrix, each in turn, then Unmap from it: the host holds the destination's number after the
// mapping, and after the unmapping the number and the depth cleared.
TEST_F (HostToldTest, EveryMacroAndModSlotMappedAndUnmappedIsToldInOneGesture)
{
    struct Slots
    {
        char const* what;
        int count;
        int instance;
        int number;   // the Cutoff's destination number in these slots
        std::function<juce::String (int slot, char const* field)> key;
        std::function<void (int slot, bool clear)> map;
    };

    auto const per_macro = juce::jmax (1, m_params->num_macro_dests);
    auto const matrix = cutoff->mod_dest_group;
    auto const mod_slots = m_params->mod_slots_per_group.find (matrix);
    ASSERT_NE (mod_slots, m_params->mod_slots_per_group.end());

    Slots const kinds[] = {
        { "macro", m_params->num_macros * m_params->num_macro_dests, cutoff->macro_dest_instance, cutoff->macro_dest_index,
          [&] (int i, char const* field) { return m_params->get_macro_param_name (i / per_macro, i % per_macro, field); },
          [&] (int i, bool clear) { window->uic_map_macro (cutoff, i, clear); } },
        { "mod", mod_slots->second, cutoff->mod_dest_instance, cutoff->mod_dest_index,
          [&] (int i, char const* field) { return m_params->get_mod_param_name (matrix, i, field); },
          [&] (int i, bool clear) { window->uic_map_mod (cutoff, i, clear); } },
    };

    for (auto const& kind : kinds)
    {
        ASSERT_GT (kind.count, 0) << kind.what;

        for (int slot = 0; slot < kind.count; ++slot)
        {
            SCOPED_TRACE (juce::String (kind.what) + " slot " + juce::String (slot + 1));
            auto& number = slot_param (kind.key (slot, "dest"), kind.instance);
            auto& depth = slot_param (kind.key (slot, "depth"), kind.instance);
            ASSERT_NE (number.host_param, nullptr) << number.key;

            EXPECT_EQ (expect_told ([&] { kind.map (slot, false); }), 1);
            EXPECT_EQ ((int) number.val, kind.number);

            host_sets (depth, 20);
            EXPECT_EQ (expect_told ([&] { kind.map (slot, true); }), 2);
            EXPECT_EQ ((int) number.val, 0);
            EXPECT_EQ ((int) depth.val, 0);

            if (HasFailure())
                return;   // the first slot that fails says what there is to say
        }
    }
}

// The roads of the section menus, the randomise and morph panels, the user page and the patch
// bar, each from values the host set away from where the road leaves them.
TEST_F (HostToldTest, EveryBulkRoadIsToldValueByValueInOneGestureEach)
{
    auto& res = param ("/s1/filter/res");
    auto const section = cutoff->get_ui_section();
    auto const filter = Parameters::Bulk_Options::of_section (section);
    auto const far_from_defaults = [&] {
        host_sets (*cutoff, cutoff->default_val == 3 ? 4 : 3);
        host_sets (res, res.default_val == 101 ? 102 : 101);
    };

    kel_midi::UserLayout user_page (m_processor->get_app()->get_app_state(), 6);
    user_page.init (6, 5);
    ASSERT_FALSE (user_page.pages.empty());
    ASSERT_FALSE (user_page.pages[0].snapshots.empty());
    user_page.pages[0].params = { cutoff, &res };
    user_page.pages[0].snapshots[0]->values = { { ":" + juce::String (cutoff->index), 90 }, { ":" + juce::String (res.index), 17 } };

    auto& other_bank_slot = slot (3);
    other_bank_slot.set_val (cutoff->key, 77, false);
    other_bank_slot.set_val (res.key, 55, false);
    // A morph reads both patches' images.
    slot (0).to_sysex();
    other_bank_slot.to_sysex();

    struct Road
    {
        char const* what;
        std::function<void()> prepare;
        std::function<void()> run;
    };

    Road const roads[] = {
        { "a section's Init", far_from_defaults,
          [&] { m_params->set_defaults (filter.sending().keeping_reference()); } },
        { "a section's Reset", far_from_defaults,
          [&] { m_params->reset (filter.sending()); } },
        { "a section's paste", [&] { m_params->copy (filter); far_from_defaults(); },
          [&] { m_params->paste (filter); } },
        { "a section's paste, sent", [&] { m_params->copy (filter); far_from_defaults(); },
          [&] { m_params->paste (filter.sending()); } },
        { "randomise of the section from a patch", far_from_defaults,
          [&] {
              Parameters::Rand_Args args;
              args.mode = 3;
              args.a = 4;     // a patch of the first four
              args.b = 100;   // every value from it
              Parameters::Rand_Options how;
              how.section = section;
              how.send = how.update = how.undo = true;
              m_params->rand (args, how);
          } },
        { "randomise undone", [&] {
              far_from_defaults();
              Parameters::Rand_Args args;
              args.a = 100;
              Parameters::Rand_Options how;
              how.section = section;
              how.send = how.update = how.undo = true;
              m_params->rand (args, how);
              exchange();
          },
          [&] { m_params->undo_rand (false); } },
        { "morph to another patch", far_from_defaults,
          [&] {
              Parameters::Morph_Options how;
              how.position = 127.0f;
              how.send = true;
              m_params->morph (slot (0), other_bank_slot, how);
          } },
        { "morph to another patch, sent as one image", far_from_defaults,
          [&] {
              m_params->morph_as_sysex = true;
              Parameters::Morph_Options how;
              how.position = 127.0f;
              how.send = true;
              m_params->morph (slot (0), other_bank_slot, how);
              m_params->morph_as_sysex = false;
          } },
        { "a user page's snapshot", far_from_defaults, [&] { user_page.load_snapshot (0); } },
        { "a patch loaded into the editor", far_from_defaults,
          [&] { other_bank_slot.load_gui (kel_midi::Preset::LoadGUIOptions::as_stored (0, nullptr)); } },
    };

    for (auto const& road : roads)
    {
        SCOPED_TRACE (road.what);
        road.prepare();
        EXPECT_GT (expect_told (road.run), 0) << "the road changed nothing";
    }
}

} // namespace
