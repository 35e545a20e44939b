// A patch's XY mapping is part of the patch in the running Reruzov window on the emulated device:
// every route that changes the pads' patch set (a control's "Map to XY" and "Unmap from XY", the
// pad menu's "Assign X", "Assign Y" and "Clear", a Map button's pick, an axis window) makes Store
// red; every route that leaves the slot ("+", "-", the patch list, the patch grid) asks the
// discard question first and keeps mapping and slot on Cancel; Store writes the mapping into the
// slot file and shows clean, Store To too; the way back to the slot's mapping shows clean. The
// global set is no part of the patch. A patch file carries the mapping both ways.

#include "kel_gui/controls/UIControl.h"
#include "kel_gui/perform/XYPanel.h"
#include "kel_gui/presets/Presets_UI.h"
#include "support/views/MenuItems.h"
#include "support/views/ReruzovPages.h"

#include <gtest/gtest.h>

namespace
{

using kel_gui::UIControl;
using kel_gui::XYPad;
using kel_gui::XYPanel;
using kf_test::pump_pending;

// The slot whose stored mapping the tests start from: pad 2 X drives Cutoff.
constexpr int home_slot = 4;
constexpr size_t pad2_x = 2;

class WindowXYMappingChangedTest : public kf_test::ReruzovPagesTest
{
protected:
    void SetUp() override
    {
        start_pages();
        ASSERT_GT (names().size(), 0);
        cutoff_id = names().indexOf (param ("/s1/filter/cutoff").mapping_name);
        res_id = names().indexOf (param ("/s1/filter/res").mapping_name);
        ASSERT_GE (cutoff_id, 0);
        ASSERT_GE (res_id, 0);
    }

    XYPanel& xy() const { return gui()->get_xy_panel(); }
    juce::StringArray const& names() const { return xy().m_names; }
    kel_gui::Presets_UI& bar() const { return *gui()->get_patch_bar(); }
    XYPad& pad (int n) const { return xy().m_strips[(size_t) n]->m_pad; }

    // The slot keeps pad 2 X on Cutoff, and is loaded as a pick loads it: the editor is clean.
    void load_home (int s = home_slot)
    {
        auto& kept = slot (s).xy_slots[pad2_x];
        kept.param = cutoff_id;
        kept.min = 0;
        kept.max = 100;
        ASSERT_TRUE (bar().load_preset (s, false, false, false));
        exchange();
        pump_pending();
        m_dialogs->clear();
        ASSERT_EQ (xy().m_patch_xy.ids[pad2_x], cutoff_id);
        ASSERT_FALSE (m_params->is_dirty()) << "a loaded slot shows clean";
        ASSERT_FALSE (bar().is_dirty());
    }

    // The choice a control's right-click menu offers, taken as the menu hands it over.
    void choose_on_control (char const* key, int id)
    {
        auto* control = dynamic_cast<UIControl*> (param (key).control);
        ASSERT_NE (control, nullptr) << key;
        int learned = -1;
        auto const items = kf_test::items_of (control->build_map_menu (learned));
        ASSERT_EQ (items.count (id), 1u) << "the menu offers " << id;
        control->handle_map_choice (id, learned);
        pump_pending();
    }

    // Store red, the registry's flag (the discard question's) set: the whole changed state.
    bool shows_changed() const { return m_params->is_dirty() && bar().is_dirty() && gui()->is_patch_dirty(); }
    bool shows_clean() const { return ! m_params->is_dirty() && ! bar().is_dirty() && ! gui()->is_patch_dirty(); }

    // The XY records of a slot file (the patch's child, however deep the file puts the patch).
    static juce::XmlElement const* xy_of (juce::XmlElement const& file)
    {
        if (auto const* xy = file.getChildByName ("XY"))
            return xy;

        for (auto const* child : file.getChildIterator())
            if (auto const* xy = xy_of (*child))
                return xy;

        return nullptr;
    }

    int cutoff_id = -1, res_id = -1;
};

class XYRoutes;

// A route that changes the patch set, and the way back to the slot's mapping.
struct Mapping_Route
{
    char const* what;
    std::function<void (XYRoutes&)> apply, back;
    size_t slot_changed;     // the patch set's slot the route changes
    bool patch_changed;      // false: the global set, which Store does not write
};

// The rows, on the fixture's protected helpers.
class XYRoutes : public WindowXYMappingChangedTest
{
protected:
    std::vector<Mapping_Route> mapping_routes()
    {
        using T = XYRoutes;
        auto const res_index = param ("/s1/filter/res").index;
        auto const cutoff_index = param ("/s1/filter/cutoff").index;
        auto const menu = [] (T& t, char const* key, int id) { t.choose_on_control (key, id); };
        auto const pad_menu = [] (T& t, int pad, int id) { t.pad (pad).handle_menu (id); pump_pending(); };
        auto const window = [] (T& t, double low, double high)
        {
            auto& range = t.xy().m_strips[1]->m_range_x;
            range.setMinAndMaxValues (low, high, juce::dontSendNotification);
            t.xy().m_strips[1]->sliderDragEnded (&range);
            pump_pending();
        };

        return {
            { "Res: Map to XY 1-X", [=] (T& t) { menu (t, "/s1/filter/res", UIControl::id_xy + 0); },
              [=] (T& t) { menu (t, "/s1/filter/res", UIControl::id_unmap_xy + 0); }, 0, true },
            { "Cutoff: Unmap from XY 2-X", [=] (T& t) { menu (t, "/s1/filter/cutoff", UIControl::id_unmap_xy + 2); },
              [=] (T& t) { menu (t, "/s1/filter/cutoff", UIControl::id_xy + 2); }, pad2_x, true },
            { "Res: Map to XY 2-X over Cutoff", [=] (T& t) { menu (t, "/s1/filter/res", UIControl::id_xy + 2); },
              [=] (T& t) { menu (t, "/s1/filter/cutoff", UIControl::id_xy + 2); }, pad2_x, true },
            { "pad 1: Assign X > Res", [=] (T& t) { pad_menu (t, 0, XYPad::assign_x + res_index); },
              [=] (T& t) { pad_menu (t, 0, XYPad::clear_x); }, 0, true },
            { "pad 1: Assign Y > Res", [=] (T& t) { pad_menu (t, 0, XYPad::assign_y + res_index); },
              [=] (T& t) { pad_menu (t, 0, XYPad::clear_y); }, 1, true },
            { "pad 2: Clear X", [=] (T& t) { pad_menu (t, 1, XYPad::clear_x); },
              [=] (T& t) { pad_menu (t, 1, XYPad::assign_x + cutoff_index); }, pad2_x, true },
            { "pad 2: Clear X & Y", [=] (T& t) { pad_menu (t, 1, XYPad::clear_both); },
              [=] (T& t) { pad_menu (t, 1, XYPad::assign_x + cutoff_index); }, pad2_x, true },
            { "pad 1: Map X, then a click on Res", [] (T& t)
              {
                  t.xy().map (0, false, nullptr, false);
                  t.xy().control_selected (t.param ("/s1/filter/res").control, kel_app::Mapping_Interface::MAPPING_PICK, 0, 0);
                  pump_pending();
              },
              [=] (T& t) { pad_menu (t, 0, XYPad::clear_x); }, 0, true },
            { "pad 2: Range X 20..80", [=] (T& t) { window (t, 20, 80); }, [=] (T& t) { window (t, 0, 100); }, pad2_x, true },
            { "Copy on another slot, Paste here", [] (T& t)
              {
                  // The other slot keeps this one's mapping and Res on pad 1 X.
                  auto const here = t.bar().m_current;
                  auto const other = home_slot + 20;
                  t.slot (other).xy_slots[0].param = t.res_id;
                  t.slot (other).xy_slots[pad2_x].param = t.cutoff_id;
                  ASSERT_TRUE (t.bar().load_preset (other, false, false, false));
                  t.xy().m_copy.triggerClick();
                  pump_pending();
                  ASSERT_TRUE (t.xy().m_copy.getToggleState());
                  t.load_home (here);
                  t.xy().m_paste.triggerClick();
                  pump_pending();
              },
              [=] (T& t) { pad_menu (t, 0, XYPad::clear_x); }, 0, true },
            { "Res: Map to global XY 1-X", [=] (T& t) { menu (t, "/s1/filter/res", UIControl::id_global_xy + 0); },
              [=] (T& t) { menu (t, "/s1/filter/res", UIControl::id_unmap_global_xy + 0); }, 0, false },
        };
    }

    // The routes that leave the slot, with the slot each leads to.
    struct Leave_Route
    {
        char const* what;
        std::function<void (XYRoutes&)> leave;
        int target;
    };

    std::vector<Leave_Route> leave_routes()
    {
        using T = XYRoutes;
        return {
            { "+", [] (T& t) { t.bar().m_next.triggerClick(); pump_pending(); }, home_slot + 1 },
            { "-", [] (T& t) { t.bar().m_prev.triggerClick(); pump_pending(); }, home_slot - 1 },
            { "the patch list", [] (T& t)
              {
                  auto& combo = t.bar().m_patch_combo;

                  if (combo.popup_host == nullptr)
                      return combo.setSelectedId (home_slot + 3, juce::sendNotificationSync);

                  // The grid's drop-down asks as it opens; Cancel leaves it shut.
                  combo.showPopup();
                  pump_pending();

                  if (kel_gui::MultiCombo::is_popup_visible())
                      combo.selection_clicked (&combo.get_grid(), home_slot + 2, combo.get_grid().get_items()[home_slot + 2], 0);

                  pump_pending();
              }, home_slot + 2 },
            { "the patch grid", [] (T& t)
              {
                  auto& viewer = t.bar().m_viewer;
                  auto const cell = home_slot + 3 - viewer.m_offset;
                  ASSERT_TRUE (juce::isPositiveAndBelow (cell, viewer.m_labels.size()));
                  viewer.label_clicked (viewer.m_labels[cell], viewer.m_labels[cell]->getText(), 0, false);
                  pump_pending();
              }, home_slot + 3 },
        };
    }
};

TEST_F (XYRoutes, EveryMappingRouteShowsTheChangeAndEveryLeaveRouteAsksFirst)
{
    for (auto const& route : mapping_routes())
    {
        SCOPED_TRACE (route.what);

        for (auto const& leave : leave_routes())
        {
            SCOPED_TRACE (leave.what);
            load_home();
            auto const stored = xy().m_patch_xy;
            route.apply (*this);
            auto const mapped = xy().m_patch_xy;

            if (! route.patch_changed)
            {
                EXPECT_TRUE (shows_clean()) << "the global set is no part of the patch";
                route.back (*this);
                break;
            }

            ASSERT_FALSE (mapped.same_in_patch (stored)) << "the route changed the patch set";
            EXPECT_TRUE (shows_changed()) << "Store red after the mapping";

            // Cancel: the question was asked, and the mapping and the slot stay.
            m_dialogs->script (1);
            leave.leave (*this);
            exchange();
            ASSERT_EQ (m_dialogs->records().size(), 1u) << "leaving asks first";
            EXPECT_TRUE (m_dialogs->last().title.startsWith ("Discard Changes")) << m_dialogs->last().title;
            EXPECT_EQ (bar().m_current, home_slot) << "Cancel keeps the slot";
            EXPECT_TRUE (xy().m_patch_xy.same_in_patch (mapped)) << "Cancel keeps the mapping";
            EXPECT_TRUE (shows_changed());

            // Back to the slot's mapping: clean again, and leaving asks nothing.
            route.back (*this);
            EXPECT_TRUE (xy().m_patch_xy.same_in_patch (stored));
            EXPECT_TRUE (shows_clean()) << "the slot's own mapping again";
            m_dialogs->clear();
            leave.leave (*this);
            exchange();
            EXPECT_TRUE (m_dialogs->records().empty()) << "an unchanged patch is left without a question";
            EXPECT_TRUE (kf_test::pump_until ([&] { return bar().m_current == leave.target; })) << "left for " << leave.target;
        }
    }
}

// Ok to the question: the slot left shows its own mapping, clean; the mapping left is lost only
// after the musician said so.
TEST_F (XYRoutes, OkLoadsTheNextSlotWithItsOwnMapping)
{
    for (auto const& leave : leave_routes())
    {
        SCOPED_TRACE (leave.what);
        load_home();
        choose_on_control ("/s1/filter/res", UIControl::id_xy + 0);
        ASSERT_TRUE (shows_changed());
        m_dialogs->script (0);
        leave.leave (*this);
        exchange();
        ASSERT_EQ (m_dialogs->records().size(), 1u);
        ASSERT_TRUE (kf_test::pump_until ([&] { return bar().m_current == leave.target; }));
        exchange();
        EXPECT_EQ (xy().m_patch_xy.ids[0], slot (leave.target).xy_slots[0].param < 0 ? -1 : slot (leave.target).xy_slots[0].param);
        EXPECT_TRUE (shows_clean());
    }
}

// A program change from the device leaves the slot as it leaves a value edit, without a
// question (the device has changed its sound already): the new slot's mapping shows, clean.
TEST_F (XYRoutes, AProgramChangeFromTheDeviceShowsTheNewSlotsMapping)
{
    load_home();
    choose_on_control ("/s1/filter/res", UIControl::id_xy + 0);
    ASSERT_TRUE (shows_changed());
    auto const target = home_slot + 5;
    slot (target).xy_slots[1].param = res_id;
    m_processor->get_app()->get_app_state().set_setting ("track_pc", 1);
    dynamic_cast<kel_kf::Reruzov::MainGUI&> (*gui()).set_selected_synth (0);
    m_device->send_unsolicited ({ 0xc0, (juce::uint8) target });
    ASSERT_TRUE (kf_test::pump_until ([&] { settle(); return bar().m_current == target; }));
    exchange();
    EXPECT_EQ (xy().m_patch_xy.ids[0], -1) << "the mapping left is not carried into the new slot";
    EXPECT_EQ (xy().m_patch_xy.ids[1], res_id);
    EXPECT_TRUE (shows_clean());
}

// Store writes the mapping into the slot file and shows clean; the slot loaded afresh shows it.
TEST_F (XYRoutes, StoreWritesEachMappingAndALoadShowsItBack)
{
    auto s = home_slot + 10;

    for (auto const& route : mapping_routes())
    {
        SCOPED_TRACE (route.what);

        if (! route.patch_changed)
            continue;

        load_home (s);
        route.apply (*this);
        auto const mapped = xy().m_patch_xy;
        ASSERT_TRUE (shows_changed());

        bar().m_store.triggerClick();
        exchange();
        EXPECT_TRUE (shows_clean()) << "Store clears the mark";
        EXPECT_TRUE (m_dialogs->records().empty());

        auto const file = juce::parseXML (m_bank->get_slot_file (s));
        ASSERT_NE (file, nullptr) << m_bank->get_slot_file (s).getFullPathName();
        auto const* xy_element = xy_of (*file);
        ASSERT_NE (xy_element, nullptr) << file->toString();
        auto const key = "id_" + juce::String ((int) route.slot_changed);
        auto const id = mapped.ids[route.slot_changed];
        EXPECT_EQ (xy_element->getIntAttribute (key, 0), id + 1) << xy_element->toString();

        if (id != -1)
        {
            EXPECT_EQ (xy_element->getIntAttribute ("min_" + juce::String ((int) route.slot_changed)), mapped.mins[route.slot_changed]);
            EXPECT_EQ (xy_element->getIntAttribute ("max_" + juce::String ((int) route.slot_changed)), mapped.maxs[route.slot_changed]);
        }

        // Another slot, then this one again: its mapping shows, clean.
        ASSERT_TRUE (bar().load_preset (s + 1, false, false, false));
        ASSERT_TRUE (bar().load_preset (s, false, false, false));
        exchange();
        EXPECT_TRUE (xy().m_patch_xy.same_in_patch (mapped));
        auto const& strip = *xy().m_strips[route.slot_changed / 2];
        EXPECT_EQ (route.slot_changed % 2 == 1 ? strip.m_y_id : strip.m_x_id, id) << "the pad shows it";
        EXPECT_TRUE (shows_clean());
        ++s;
    }
}

// Store To another slot takes the mapping there: the bar names that slot, which holds the
// mapping in memory and in its file, and the editor shows clean against it.
TEST_F (XYRoutes, StoreToAnotherSlotTakesTheMappingThereAndShowsClean)
{
    load_home();
    choose_on_control ("/s1/filter/res", UIControl::id_xy + 0);
    ASSERT_TRUE (shows_changed());
    auto const target = home_slot + 7;

    if (! bar().m_store_to.isShowing() && bar().m_expand.isShowing() && ! bar().is_expanded())
    {
        bar().m_expand.triggerClick();
        pump_pending();
    }

    bar().m_store_to.triggerClick();
    pump_pending();
    ASSERT_TRUE (bar().is_storing_to());
    auto& viewer = bar().m_viewer;
    auto const cell = target - viewer.m_offset;
    ASSERT_TRUE (juce::isPositiveAndBelow (cell, viewer.m_labels.size()));
    viewer.label_clicked (viewer.m_labels[cell], viewer.m_labels[cell]->getText(), 0, false);
    exchange();

    ASSERT_EQ (bar().m_current, target);
    EXPECT_EQ (slot (target).xy_slots[0].param, res_id);
    auto const file = juce::parseXML (m_bank->get_slot_file (target));
    ASSERT_NE (file, nullptr);
    auto const* xy_element = xy_of (*file);
    ASSERT_NE (xy_element, nullptr) << file->toString();
    EXPECT_EQ (xy_element->getIntAttribute ("id_0"), res_id + 1);
    EXPECT_TRUE (shows_clean()) << "the editor is the slot it was stored to";
    EXPECT_TRUE (m_dialogs->records().empty());
}

// A patch file keeps the mapping as a Store does: Save writes the editor's mapping into the
// file, and Load puts the file's mapping on the pads, an edit of the slot that Store then writes.
TEST_F (XYRoutes, APatchFileCarriesTheMappingBothWays)
{
    load_home();
    choose_on_control ("/s1/filter/res", UIControl::id_xy + 0);
    auto const mapped = xy().m_patch_xy;
    auto const file = m_home.path().getChildFile ("Mapped.xml");
    m_dialogs->script (file);
    bar().save_patch_pressed (false);
    pump_pending();
    auto const saved = juce::parseXML (file);
    ASSERT_NE (saved, nullptr) << file.getFullPathName();
    auto const* saved_xy = xy_of (*saved);
    ASSERT_NE (saved_xy, nullptr) << saved->toString();
    EXPECT_EQ (saved_xy->getIntAttribute ("id_0"), res_id + 1);
    EXPECT_EQ (saved_xy->getIntAttribute ("id_2"), cutoff_id + 1);

    // The slot again, clean and without Res on pad 1; the file's patch loaded over it.
    load_home();
    ASSERT_EQ (xy().m_patch_xy.ids[0], -1);
    m_dialogs->script (file);
    bar().load_patch_pressed (false);
    exchange();
    EXPECT_TRUE (xy().m_patch_xy.same_in_patch (mapped)) << "the pads show the file's mapping";
    EXPECT_EQ (pad (0).m_x_param, &param ("/s1/filter/res"));
    EXPECT_TRUE (shows_changed()) << "the slot differs from the file's patch";

    bar().m_store.triggerClick();
    exchange();
    EXPECT_EQ (slot (home_slot).xy_slots[0].param, res_id);
    EXPECT_TRUE (shows_clean());
}

} // namespace
