// The header menus of the Reruzov window's sections on the emulated device: each acts on its
// own values and on nothing else. A macro's destination tab shares its macro's section number,
// and its Init and Reset change that destination alone (the device hears those four values
// only), leave the other destinations' edits and their marks and keep Store red; it offers no
// randomise, since none of its values may be randomised. A macro's own menu leaves the patch's
// name, category and genre, which the registry files under the last macro's number.

#include "kel_gui/labelled/LabelMultiCombo.h"
#include "kel_gui/labelled/LabelSlider.h"
#include "kel_gui/presets/Presets_UI.h"
#include "kel_gui/vmod/VMacros.h"
#include "kel_kfmod_reruzov/gui/Reruzov_Macros.h"
#include "support/device/ReruzovAddressMap.h"
#include "support/views/ReruzovPages.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

namespace
{

using Section = kel_gui::UIComponent_Section;
using Bytes = kf_test::EmulatedDevice::Bytes;

// Every section inside c, c itself first when it is one.
void sections_in (juce::Component& c, std::vector<Section*>& out)
{
    if (auto* s = dynamic_cast<Section*> (&c))
        out.push_back (s);

    for (auto* child : c.getChildren())
        sections_in (*child, out);
}

// Macro m's destination d (both from 0): where the device keeps it, as NRPN 3:(16m + 4d + k)
// and byte 205 + 17m + 4d + k of the part's image, for k = destination, start, end, depth.
constexpr int dest_nrpn (int macro, int dest) { return 3 * 128 + 16 * macro + 4 * dest; }
constexpr int dest_byte (int macro, int dest) { return 204 + 17 * macro + 1 + 4 * dest; }
constexpr int pos_byte (int macro) { return 204 + 17 * macro; }

class WindowSectionMenusTest : public kf_test::ReruzovPagesTest
{
protected:
    void SetUp() override
    {
        start_pages_quiet();
        m_device->set_address_map (kf_test::reruzov_address_map (*m_params));
        // The editor and the device hold the bar's slot: nothing is marked.
        bar().load_preset (bar().m_current, true);
        settle_device();
        ASSERT_FALSE (gui()->is_patch_dirty());
        m_device->clear_received();
    }

    kel_kf::Reruzov::Macro& macro (int m) const { return *page (0)->macros()->macro (m); }
    kel_kf::Reruzov::MacroTab& tab (int m, int d) const { return *macro (m).tab (d); }

    // A destination aimed at the device's number, with its depth turned, as the musician does it
    // on the tab's list and knob.
    void aim (int m, int d, int number, double depth)
    {
        auto& t = tab (m, d);
        auto* list = dynamic_cast<kel_gui::LabelMultiCombo*> (t.get_control (0));
        auto* knob = dynamic_cast<kel_gui::LabelSlider*> (t.get_control (3));
        ASSERT_TRUE (list != nullptr && knob != nullptr);
        list->combo.select_grid_index (number, juce::sendNotificationSync);
        knob->slider.setValue (depth, juce::sendNotificationSync);
        kf_test::pump_pending();
    }

    void set_pos (int m, double value)
    {
        auto* pos = dynamic_cast<kel_gui::LabelSlider*> (macro (m).get_control (0));
        ASSERT_NE (pos, nullptr);
        pos->slider.setValue (value, juce::sendNotificationSync);
        kf_test::pump_pending();
    }

    // Every value of macro m by key.
    std::map<juce::String, int> values_of_macro (int m) const
    {
        std::map<juce::String, int> values;
        auto const prefix = "/s1/m" + juce::String (m + 1) + "/";

        for (auto* p : m_params->get_params())
            if (p != nullptr && p->key.startsWith (prefix))
                values[p->key] = p->val.load();

        return values;
    }

    // The NRPN numbers the device received on synth 1's channel, in order.
    std::vector<int> nrpns_received() const
    {
        std::vector<int> numbers;
        int msb = -1;

        for (auto const& b : device_got())
        {
            if (b.size() == 3 && b[0] == 0xb0 && b[1] == 0x63)
                msb = b[2];
            else if (b.size() == 3 && b[0] == 0xb0 && b[1] == 0x62 && msb >= 0)
                numbers.push_back (msb * 128 + b[2]);
        }

        return numbers;
    }

    static bool marked (Section const& s) { return s.title.getText().startsWith ("*"); }

    static bool menu_enabled (Section const& s, int id)
    {
        for (juce::PopupMenu::MenuItemIterator it (s.get_menu()); it.next();)
            if (it.getItem().itemID == id)
                return it.getItem().isEnabled;

        ADD_FAILURE() << s.get_name() << " offers no item " << id;
        return false;
    }
};

//==============================================================================================
// What each menu acts on

TEST_F (WindowSectionMenusTest, EverySectionMenuActsOnItsOwnValuesAndItsInnerSectionsOnly)
{
    // The part a section belongs to must be shown for its operations to reach it.
    struct Page { char const* what; std::function<juce::Component&()> shown; };
    Page const pages[] = {
        { "Synth 1", [this]() -> juce::Component& { return *page (0); } },
        { "Synth 2", [this]() -> juce::Component& { click (gui()->synth2_button); return *page (1); } },
        // Synth 2 holds the device's patch, not its slot's: leaving it is Ok'd.
        { "Session", [this]() -> juce::Component& { m_dialogs->script (0); click (gui()->session_button); return *session(); } },
    };

    for (auto const& p : pages)
    {
        std::vector<Section*> all;
        sections_in (p.shown(), all);
        ASSERT_GE (all.size(), 10u) << p.what;

        for (auto* s : all)
        {
            SCOPED_TRACE (std::string (p.what) + " / " + s->getName().toStdString() + " " + s->get_prefix().toStdString());

            if (! s->get_options().has_menu)
                continue;

            std::set<juce::String> own, acted_on;
            std::vector<Section*> inner;
            sections_in (*s, inner);

            for (auto* i : inner)
                for (auto* param : i->get_params())
                    if (param != nullptr)
                        own.insert (param->key);

            m_params->iterate_parameters ("menu's reach", [&] (kel_midi::Parameter& param) -> kel_midi::Parameters::Visit {
                acted_on.insert (param.key);
                return { false, 0, true };
            }, s->section_ops().notifying());

            EXPECT_FALSE (acted_on.empty());

            for (auto const& key : acted_on)
                EXPECT_EQ (own.count (key), 1u) << "the menu reaches " << key;
        }
    }
}

//==============================================================================================
// A macro's destination tab

TEST_F (WindowSectionMenusTest, ADestinationTabsInitAndResetChangeThatDestinationAloneAndTheMarksFollow)
{
    auto const clean = values_of_macro (0);

    // Macro 1 as a musician leaves it: Pos 50; B at Filter Res (22), depth 10; C at Portamento
    // Rate (1), depth -10; A at Filter Cutoff (21), depth 3.
    set_pos (0, 50);
    aim (0, 1, 22, 10);
    aim (0, 2, 1, -10);
    aim (0, 0, 21, 3);
    settle_device();
    auto const edited = values_of_macro (0);
    auto const device_before = m_device->current_patch (0);
    ASSERT_NE (edited, clean);
    ASSERT_EQ (param ("/s1/m1/destb/dest").val.load(), 22);
    ASSERT_EQ (param ("/s1/m1/desta/dest").val.load(), 21);

    auto const a_keys = std::set<juce::String> { "/s1/m1/desta/dest", "/s1/m1/desta/start", "/s1/m1/desta/end", "/s1/m1/desta/depth" };

    struct Case
    {
        char const* what;
        int id;
        // Dest A's values after it, by key.
        std::function<int (kel_midi::Parameter const&)> a_value;
    };

    Case const cases[] = {
        { "Init: Dest A takes the defaults", Section::id_init,
          [] (kel_midi::Parameter const& p) { return kel_midi::Parameters::stored_default (p); } },
        { "Reset: Dest A takes the slot's values", Section::id_reset,
          [&] (kel_midi::Parameter const& p) { return clean.at (p.key); } },
    };

    for (auto const& c : cases)
    {
        SCOPED_TRACE (c.what);
        aim (0, 0, 21, 3);
        settle_device();
        m_device->clear_received();
        ASSERT_TRUE (marked (tab (0, 0)));

        tab (0, 0).process_menu (c.id);
        kf_test::pump_pending();
        settle_device();

        auto const now = values_of_macro (0);

        for (auto const& [key, value] : edited)
            if (a_keys.count (key) == 0)
                EXPECT_EQ (now.at (key), value) << key << " keeps its edit";

        for (auto const& key : a_keys)
            EXPECT_EQ (now.at (key), c.a_value (param (key))) << key;

        // The device hears Dest A's values and no other.
        auto const numbers = nrpns_received();
        EXPECT_FALSE (numbers.empty());

        for (auto n : numbers)
            EXPECT_TRUE (n >= dest_nrpn (0, 0) && n < dest_nrpn (0, 1)) << "NRPN 3:" << n - 3 * 128;

        auto const device_now = m_device->current_patch (0);
        EXPECT_EQ (device_now[(size_t) pos_byte (0)], device_before[(size_t) pos_byte (0)]) << "Pos";

        for (int byte = dest_byte (0, 1); byte < dest_byte (0, 4); ++byte)
            EXPECT_EQ (device_now[(size_t) byte], device_before[(size_t) byte]) << "Dest B to D's byte " << byte;

        EXPECT_EQ (device_now[(size_t) dest_byte (0, 0)], (juce::uint8) c.a_value (param ("/s1/m1/desta/dest")));

        // The marks: Dest A is the slot's again, the rest of the macro is not.
        EXPECT_FALSE (marked (tab (0, 0))) << tab (0, 0).title.getText();
        EXPECT_TRUE (marked (tab (0, 1))) << tab (0, 1).title.getText();
        EXPECT_TRUE (marked (tab (0, 2))) << tab (0, 2).title.getText();
        EXPECT_FALSE (marked (tab (0, 3))) << tab (0, 3).title.getText();
        EXPECT_TRUE (marked (macro (0))) << macro (0).title.getText();
        EXPECT_TRUE (gui()->is_patch_dirty());
        EXPECT_TRUE (bar().is_dirty()) << "Store shows the edits left";
    }
}

TEST_F (WindowSectionMenusTest, ADestinationTabOffersNoRandomiseItsMacroDoes)
{
    struct Case { char const* what; Section* section; bool offers; };
    Case const cases[] = {
        { "Macro 1", &macro (0), true },
        { "Macro 1 / Dest A", &tab (0, 0), false },
        { "Macro 8 / Dest D", &tab (7, 3), false },
        { "Filter", section_titled (*page (0), "Filter"), true },
    };

    for (auto const& c : cases)
    {
        SCOPED_TRACE (c.what);
        ASSERT_NE (c.section, nullptr);
        EXPECT_EQ (menu_enabled (*c.section, Section::id_rand_dials), c.offers);
        EXPECT_EQ (menu_enabled (*c.section, Section::id_rand_all), c.offers);
        EXPECT_TRUE (menu_enabled (*c.section, Section::id_init));
        EXPECT_TRUE (menu_enabled (*c.section, Section::id_reset));
    }
}

//==============================================================================================
// A macro's own menu

TEST_F (WindowSectionMenusTest, AMacrosInitAndResetLeaveThePatchsNameCategoryAndGenre)
{
    auto& name = param ("/s1/preset/name");
    auto& category = param ("/s1/preset/category");
    auto& genre = param ("/s1/preset/genre");

    struct Case { char const* what; int id; };
    Case const cases[] = { { "Init", Section::id_init }, { "Reset", Section::id_reset } };

    for (auto const& c : cases)
    {
        SCOPED_TRACE (c.what);
        name.set_val (juce::String ("Haze Pad"), kel_midi::Set::notify_dirty);
        category.set_val (3, kel_midi::Set::notify_dirty);
        genre.set_val (2, kel_midi::Set::notify_dirty);
        set_pos (7, 90);
        kf_test::pump_pending();

        macro (7).process_menu (c.id);
        kf_test::pump_pending();
        settle_device();

        EXPECT_EQ (param ("/s1/m8/pos").val.load(), c.id == Section::id_init ? kel_midi::Parameters::stored_default (param ("/s1/m8/pos"))
                                                                             : param ("/s1/m8/pos").stored_val)
            << "the macro's own value";
        EXPECT_EQ (name.text_val, "Haze Pad");
        EXPECT_EQ (category.val.load(), 3);
        EXPECT_EQ (genre.val.load(), 2);
    }
}

} // namespace
