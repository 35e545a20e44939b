// The performance panels: the XY pads and their two assignment sets, the control bank's
// assignments, the randomise and morph panels' listeners, and a picture of the panels.

#include "kel_audio_app/AppState.h"
#include "kel_gui/laf/KnobforgeLookAndFeel.h"
#include "kel_gui/perform/CustomLayout.h"
#include "kel_gui/perform/MorphControls.h"
#include "kel_gui/perform/PerformanceView.h"
#include "kel_gui/perform/PerformControls.h"
#include "kel_gui/perform/RandControls.h"
#include "kel_gui/perform/XYPanel.h"
#include "kel_gui/perform/XYUI.h"
#include "kel_gui/sliders/MySlider.h"
#include "kel_midi/params/Parameters.h"
#include "kel_midi/patches/UserLayout.h"
#include "support/MessagePump.h"
#include "support/ReruzovOnDevice.h"
#include "support/Screenshots.h"

#include <gtest/gtest.h>

#include <set>

namespace
{

using kel_gui::PerformControls;
using kel_gui::XYPanel;

constexpr bool axis_x = false;
constexpr bool axis_y = true;

XYPanel::Assignments empty_set()
{
    return {};
}

//==============================================================================
// XY panel without a registry: the sets as data

class GuiXYPanelTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        panel.mappable_names = { "Cutoff", "Reso", "Drive" };
        panel.init (nullptr, nullptr);
    }

    XYPanel panel { nullptr };
};

TEST_F (GuiXYPanelTest, TheTwoSetsAreKeptApartAndThePadsShowTheChosenOne)
{
    ASSERT_TRUE (panel.map_control (true, 1, axis_y, "Cutoff").wasOk());
    ASSERT_TRUE (panel.map_control (false, 1, axis_y, "Reso").wasOk());
    ASSERT_TRUE (panel.map_control (false, 3, axis_x, "Drive").wasOk());

    EXPECT_EQ (panel.get_assignments (true)[(size_t) XYPanel::slot_index (1, axis_y)], "Cutoff");
    EXPECT_EQ (panel.get_assignments (false)[(size_t) XYPanel::slot_index (1, axis_y)], "Reso");
    EXPECT_EQ (panel.get_assignments (false)[6], "Drive") << "pad 3, X is slot 6";

    // The patch set is shown first.
    EXPECT_EQ (panel.xy_pads[1]->get_mapping (axis_y), "Reso");
    EXPECT_EQ (panel.xy_pads[3]->get_mapping (axis_x), "Drive");

    panel.use_global (true, true);
    EXPECT_TRUE (panel.global);
    EXPECT_EQ (panel.xy_pads[1]->get_mapping (axis_y), "Cutoff");
    EXPECT_EQ (panel.xy_pads[3]->get_mapping (axis_x), "") << "the global set has nothing there";

    // A change to the set not shown leaves the pads alone.
    ASSERT_TRUE (panel.map_control (false, 0, axis_x, "Drive").wasOk());
    EXPECT_EQ (panel.xy_pads[0]->get_mapping (axis_x), "");
}

TEST_F (GuiXYPanelTest, UnmapEmptiesOnlyTheShownSet)
{
    panel.map_control (true, 2, axis_x, "Cutoff");
    panel.map_control (false, 2, axis_x, "Reso");

    panel.use_global (true, false);
    ASSERT_TRUE (panel.unmap (2, axis_x).wasOk());
    EXPECT_EQ (panel.get_assignments (true)[4], "");
    EXPECT_EQ (panel.get_assignments (false)[4], "Reso");
    EXPECT_EQ (panel.xy_pads[2]->get_mapping (axis_x), "");
}

TEST_F (GuiXYPanelTest, ASlotOutsideTheFourPadsIsRefusedAndChangesNothing)
{
    panel.map_control (true, 0, axis_x, "Cutoff");
    auto const global_before = panel.get_assignments (true);
    auto const patch_before = panel.get_assignments (false);

    for (auto slot : { -1, 4, 100 })
    {
        SCOPED_TRACE (slot);
        auto const mapped = panel.map_control (true, slot, axis_y, "Reso");
        EXPECT_TRUE (mapped.failed());
        EXPECT_TRUE (mapped.getErrorMessage().contains (juce::String (slot)));
        EXPECT_TRUE (panel.unmap (slot, axis_x).failed());
    }

    EXPECT_EQ (panel.get_assignments (true), global_before);
    EXPECT_EQ (panel.get_assignments (false), patch_before);
}

TEST_F (GuiXYPanelTest, TheGlobalSetSurvivesStoreAndRestoreAndThePatchSetIsNotWritten)
{
    panel.map_control (true, 0, axis_x, "Cutoff");
    panel.map_control (true, 3, axis_y, "Drive");
    panel.map_control (false, 1, axis_x, "Reso");

    juce::XmlElement element ("xy_global");
    panel.store (element);

    XYPanel other (nullptr);
    other.mappable_names = panel.mappable_names;
    other.init (nullptr, nullptr);
    other.use_global (true, false);
    other.restore (element);

    EXPECT_EQ (other.get_assignments (true), panel.get_assignments (true));
    EXPECT_EQ (other.get_assignments (false), empty_set());
    EXPECT_EQ (other.xy_pads[3]->get_mapping (axis_y), "Drive") << "restoring the shown set refreshes the pads";
}

TEST_F (GuiXYPanelTest, RestoreLeavesTheSlotsItsElementDoesNotName)
{
    panel.map_control (true, 0, axis_x, "Cutoff");
    panel.map_control (true, 2, axis_y, "Reso");

    juce::XmlElement element ("xy_global");
    element.setAttribute ("y2", "Drive");
    element.setAttribute ("x0", "");
    panel.restore (element);

    EXPECT_EQ (panel.get_assignments (true)[0], "") << "an empty attribute empties its slot";
    EXPECT_EQ (panel.get_assignments (true)[5], "Drive");
}

TEST_F (GuiXYPanelTest, PasteCopiesTheSetShownAtCopyIntoTheSetShownNow)
{
    panel.map_control (true, 0, axis_x, "Cutoff");
    panel.map_control (true, 1, axis_y, "Reso");
    panel.use_global (true, true);
    EXPECT_FALSE (panel.paste_button.isEnabled()) << "nothing to paste yet";

    panel.copy_button.triggerClick();
    kf_test::pump_pending();
    EXPECT_TRUE (panel.paste_button.isEnabled());

    panel.use_global (false, true);
    panel.paste_button.triggerClick();
    kf_test::pump_pending();

    EXPECT_EQ (panel.get_assignments (false), panel.get_assignments (true));
    EXPECT_EQ (panel.xy_pads[1]->get_mapping (axis_y), "Reso");
}

TEST_F (GuiXYPanelTest, ThePlacementFlagKeepsRoomForTheBarAndShowsCopy)
{
    panel.setSize (660, 250);
    panel.leave_selector_room = true;
    panel.resized();
    EXPECT_TRUE (panel.copy_button.isVisible());
    EXPECT_GE (panel.xy_pads[0]->getX(), XYPanel::selector_room);

    panel.leave_selector_room = false;
    panel.resized();
    EXPECT_FALSE (panel.copy_button.isVisible());
    EXPECT_LT (panel.xy_pads[0]->getX(), XYPanel::selector_room);
    EXPECT_TRUE (panel.paste_button.isVisible());
}

//==============================================================================
// One pad

TEST (GuiXYUI, TheChoiceListIsNoneAndTheNamesAndKeepsAMappingStillListed)
{
    kel_gui::XYUI pad;
    pad.set_mappable_params ({ "Cutoff", "Reso" });
    EXPECT_EQ (pad.get_axis_choices(), (juce::StringArray { "[None]", "Cutoff", "Reso" }));
    EXPECT_EQ (pad.x_combo.getNumItems(), 3);

    pad.set_mapping (axis_x, "Reso");
    pad.set_mapping (axis_y, "Cutoff");
    pad.set_mappable_params ({ "Drive", "Reso" });
    EXPECT_EQ (pad.get_mapping (axis_x), "Reso");
    EXPECT_EQ (pad.get_mapping (axis_y), "") << "a name no longer listed falls back to [None]";

    pad.set_mapping (axis_x, "Not a parameter");
    EXPECT_EQ (pad.get_mapping (axis_x), "");
}

TEST (GuiXYUI, ControlsAndRangeFlagsTakeEffectAtTheNextLayout)
{
    kel_gui::XYUI pad;
    pad.setSize (300, 150);
    pad.show_controls = true;
    pad.show_range = false;
    EXPECT_FALSE (pad.map_x.isVisible()) << "not before the layout";

    pad.resized();
    EXPECT_TRUE (pad.map_x.isVisible());
    EXPECT_TRUE (pad.map_y.isVisible());
    EXPECT_FALSE (pad.range_x.isVisible());
    EXPECT_EQ (pad.pad.getWidth(), pad.pad.getHeight()) << "the pad area is square";

    pad.show_controls = false;
    pad.show_range = true;
    pad.resized();
    EXPECT_FALSE (pad.map_x.isVisible());
    EXPECT_TRUE (pad.range_y.isVisible());
}

// A pad as narrow as the sub-panel gives it keeps "Map X" and "Map Y" (and the range buttons) on
// one line, whether the pad is narrow and tall, wide, or roomy. Measured with the application's
// look and feel, which leaves 0.6 of the font height free at each side of a button's text.
TEST (GuiXYUI, MapButtonsKeepTheirTextOnOneLine)
{
    struct Case { int w, h; };
    kel_gui::KnobforgeLookAndFeel look;

    for (auto const c : { Case { 64, 185 }, Case { 56, 150 }, Case { 300, 150 }, Case { 200, 400 } })
    {
        SCOPED_TRACE (juce::String (c.w) + "x" + juce::String (c.h));
        kel_gui::XYUI pad;
        pad.setLookAndFeel (&look);
        pad.show_controls = true;
        pad.show_range = true;
        pad.setSize (c.w, c.h);
        pad.resized();

        for (auto* b : { &pad.map_x, &pad.map_y, &pad.range_x, &pad.range_y })
        {
            SCOPED_TRACE (b->getButtonText());
            auto const font = b->getLookAndFeel().getTextButtonFont (*b, b->getHeight());
            EXPECT_LE (font.getStringWidthFloat (b->getButtonText()), (float) b->getWidth() - 1.2f * font.getHeight());
            EXPECT_GE (font.getHeight(), 9.0f);
            EXPECT_TRUE (pad.getLocalBounds().contains (b->getBounds()));
            EXPECT_FALSE (b->getBounds().intersects (pad.pad.getBounds()));
        }

        EXPECT_FALSE (pad.map_x.getBounds().intersects (pad.x_combo.getBounds()));
        EXPECT_FALSE (pad.map_y.getBounds().intersects (pad.y_combo.getBounds()));
        EXPECT_GE (pad.x_combo.getWidth(), 40);
        pad.setLookAndFeel (nullptr);
    }
}

// Sixteen controls stay inside the bank: one row when it is wide enough, otherwise rows of equal
// length (two of eight in the sub-panel's width), none overlapping; a low strip keeps one row.
TEST (GuiPerformControls, AllControlsFitTheWidthInRowsOfEqualLength)
{
    struct Case { int w, h, rows, min_w; };

    for (auto const c : { Case { 1000, 120, 1, 40 }, Case { 368, 185, 2, 40 }, Case { 200, 300, 4, 40 },
                          Case { 450, 45, 1, 25 } })
    {
        SCOPED_TRACE (c.w);
        PerformControls bank (nullptr, "Controls");
        bank.frameless = true;
        bank.init (nullptr, nullptr, 16, false, false, {}, {});
        bank.setSize (c.w, c.h);

        std::set<int> tops;

        for (int i = 0; i < 16; ++i)
        {
            auto const r = bank.sliders[i]->getBounds();
            EXPECT_TRUE (bank.sliders[i]->isVisible());
            EXPECT_TRUE (bank.getLocalBounds().contains (r)) << i;
            EXPECT_GE (r.getWidth(), c.min_w) << i;
            tops.insert (r.getY());

            for (int j = 0; j < i; ++j)
                EXPECT_FALSE (r.intersects (bank.sliders[j]->getBounds())) << i << " " << j;
        }

        EXPECT_EQ ((int) tops.size(), c.rows);
        if (c.rows > 1)
            EXPECT_EQ (bank.sliders[16 / c.rows]->getX(), bank.sliders[0]->getX());   // each row starts at the left
    }
}

TEST (GuiXYPad, DraggingDrivesBothAxesAndAValueFromElsewhereMovesThePuck)
{
    kel_gui::MySlider x_slider ("X"), y_slider ("Y"), other ("Other");
    x_slider.setRange (0.0, 127.0, 1.0);
    y_slider.setRange (0.0, 127.0, 1.0);

    {
        kel_gui::XYPad pad;
        pad.setSize (100, 100);
        pad.set_axis (axis_x, { &x_slider, 0, 127 });
        pad.set_axis (axis_y, { &y_slider, 10, 20 });
        EXPECT_EQ (x_slider.xy_pad, &pad);

        pad.process_mouse (100, 0);   // right edge, top
        kf_test::pump_pending();
        EXPECT_EQ ((int) x_slider.getValue(), 127);
        EXPECT_EQ ((int) y_slider.getValue(), 20);

        pad.update_param (&y_slider, 15);
        EXPECT_FLOAT_EQ (pad.get_puck().y, 0.5f);
        pad.update_param (&other, 0);
        EXPECT_FLOAT_EQ (pad.get_puck().x, 1.0f) << "a source the pad does not use moves nothing";

        pad.set_axis (axis_x, { &x_slider, 5, 5 });
        pad.update_param (&x_slider, 5);
        EXPECT_FLOAT_EQ (pad.get_puck().x, 0.0f) << "an empty range does not divide by zero";

        pad.process_mouse (-50, 500);
        EXPECT_EQ (pad.get_puck(), juce::Point<float> (0.0f, 0.0f)) << "clamped to the pad";
    }

    EXPECT_EQ (x_slider.xy_pad, nullptr) << "a pad that goes releases its sources";
}

//==============================================================================
// Listener lists of the randomise and morph panels

struct Exclusion_Listener : kel_gui::RandControls::Listener, kel_gui::MorphControls::Listener
{
    void exclude_rand (bool on) override { rand_calls.push_back (on); }
    void exclude_morph (bool on) override { morph_calls.push_back (on); }
    std::vector<bool> rand_calls, morph_calls;
};

TEST (GuiExclusionPanels, EachToggleTellsEveryListenerOnceWhateverTimesItWasAdded)
{
    kel_gui::RandControls rand (nullptr);
    kel_gui::MorphControls morph (nullptr);
    Exclusion_Listener first, second;

    for (auto* l : { &first, &first, &second })
    {
        rand.add_listener (l);
        morph.add_listener (l);
    }

    EXPECT_EQ (rand.num_listeners(), 2);
    EXPECT_EQ (morph.num_listeners(), 2);

    rand.exclude_toggle.setToggleState (true, juce::sendNotificationSync);
    morph.exclude_toggle.setToggleState (true, juce::sendNotificationSync);
    morph.exclude_toggle.setToggleState (false, juce::sendNotificationSync);

    EXPECT_EQ (first.rand_calls, std::vector<bool> { true });
    EXPECT_EQ (second.rand_calls, std::vector<bool> { true });
    EXPECT_EQ (first.morph_calls, (std::vector<bool> { true, false }));

    rand.remove_listener (&first);
    rand.exclude_toggle.setToggleState (false, juce::sendNotificationSync);
    EXPECT_EQ (first.rand_calls, std::vector<bool> { true });
    EXPECT_EQ (second.rand_calls, (std::vector<bool> { true, false }));
}

TEST (GuiExclusionPanels, RandInitFillsTheModesAndADrawWithoutAHubDoesNothing)
{
    kel_gui::RandControls rand (nullptr);
    rand.init (false);
    EXPECT_EQ (rand.mode_combo.getNumItems(), kel_gui::RandControls::mode_names().size());
    EXPECT_EQ (rand.get_mode(), 0);
    EXPECT_EQ (rand.get_amount(), kel_gui::RandControls::default_amount);

    kel_midi::Parameters::forget_last_rand_args();
    rand.do_rand (kel_midi::Parameters::all_sections, {}, true, false);
    EXPECT_FALSE (kel_midi::Parameters::last_rand_args().has_value());
}

//==============================================================================
// The user layout page and the performance page without a hub

TEST (GuiCustomLayout, TheGridNamesEachCellAndAPageThatDoesNotExistShowsNothing)
{
    kel_audio_app::AppState state { nullptr, { "Knobforge-Reruzov", "Reruzov", "Reruzov" } };
    kel_midi::UserLayout layout { state, 6 };
    layout.init (12, 8);
    layout.pages[0].cells[1].param = 7;

    kel_gui::CustomLayout page (nullptr, layout, true);
    page.setSize (600, 400);
    auto const texts = page.cell_texts();
    ASSERT_EQ (texts.size(), 30);
    EXPECT_EQ (texts[0], "Empty");
    EXPECT_EQ (texts[1], "#7") << "a cell whose parameter is not resolved shows its index";
    EXPECT_EQ (page.title.getText(), "Page 1");

    for (auto bad : { -1, 6 })
    {
        SCOPED_TRACE (bad);
        layout.current_page = bad;
        page.resized();
        EXPECT_TRUE (page.cell_texts().isEmpty());
        EXPECT_EQ (page.title.getText(), "");
        page.createComponentSnapshot (page.getLocalBounds());   // paints without touching a page
    }
}

TEST (GuiPerformanceView, KeepsItsPanelsAndFlagsAndAddsNothingToTheBar)
{
    XYPanel xy (nullptr);
    PerformControls bank (nullptr, "Perform");
    kel_gui::PerformanceView view (nullptr, 0, &xy, &bank, nullptr, {}, {}, false, 0, false, 0);
    EXPECT_EQ (view.xy_panel, &xy);
    EXPECT_EQ (view.perform_controls, &bank);
    EXPECT_FALSE (view.active);
    EXPECT_EQ (view.macro_labels.size(), kel_gui::PerformanceView::num_macro_knobs);

    kel_gui::Selector_Base bar (juce::Colours::black);
    juce::Array<kel_gui::MyTextButton*> first, second, third;
    view.create_selector (bar, first, second, third, false);
    EXPECT_TRUE (first.isEmpty() && second.isEmpty() && third.isEmpty());

    view.set_vmacro_names();   // no hub: the labels keep their texts
    EXPECT_EQ (view.macro_labels[0]->getText(), "V-Macro 1");
}

//==============================================================================
// With the Reruzov registry: names resolve to parameters, assignments to controls

class GuiPerformDeviceTest : public kf_test::ReruzovOnDeviceTest
{
protected:
    void SetUp() override
    {
        start_and_fetch (Mode::reruzov);
        page = std::make_unique<kel_gui::UIComponent_Base> (app(), "Page");
        knob = std::make_unique<kel_gui::MySlider> ("Cutoff");
        page->addAndMakeVisible (*knob);
        ASSERT_TRUE (page->add_control_component (knob.get(), juce::String (cutoff), -1));
        show_pending_values();
    }

    void TearDown() override
    {
        knob.reset();
        page.reset();
    }

    kel_app::AudioApp_Interface* app() const { return m_processor->get_app(); }
    kel_midi::Parameter& param (char const* key) const { return *m_params->get_param_ (key); }

    // A bank of 16 controls as the window builds it, recording the callback.
    std::unique_ptr<PerformControls> make_bank (juce::String const& name)
    {
        auto bank = std::make_unique<PerformControls> (app(), name);
        bank->init (nullptr, m_hub, 16, false, false, {}, [this] (int c, double v) { moves.emplace_back (c, v); });
        bank->setSize (800, 120);
        return bank;
    }

    static constexpr char const* cutoff = "/s1/filter/cutoff";
    std::unique_ptr<kel_gui::UIComponent_Base> page;
    std::unique_ptr<kel_gui::MySlider> knob;
    std::vector<std::pair<int, double>> moves;
};

TEST_F (GuiPerformDeviceTest, MappedNamesResolveToTheRegistrysParameters)
{
    XYPanel panel (app());
    panel.init (nullptr, m_hub);
    auto const& name = param (cutoff).mapping_name;
    ASSERT_TRUE (name.isNotEmpty());

    panel.map_control (true, 0, axis_x, name);
    panel.map_control (true, 0, axis_y, "No such parameter");

    auto const global = panel.get_mapped (true);
    ASSERT_EQ (global.size(), (size_t) XYPanel::num_slots);
    EXPECT_EQ (global[0], &param (cutoff));
    EXPECT_EQ (global[1], nullptr);

    auto const patch = panel.get_mapped (false);
    EXPECT_EQ (std::count (patch.begin(), patch.end(), nullptr), XYPanel::num_slots);

    panel.use_global (true, false);
    EXPECT_EQ (panel.xy_pads[0]->x_param_id, param (cutoff).id);
    EXPECT_EQ (panel.xy_pads[0]->y_param_id, -1);
}

TEST_F (GuiPerformDeviceTest, TheBankAssignsClearsAndRefusesControlsOutsideIt)
{
    auto bank = make_bank ("Perform");
    ASSERT_EQ (bank->get_num_controls(), 16);
    EXPECT_EQ (bank->sliders.size(), 16);
    EXPECT_EQ (bank->map_buttons.size(), 16);
    EXPECT_EQ (bank->range_sliders.size(), 16);

    ASSERT_TRUE (bank->map_control (3, knob.get()).wasOk());
    EXPECT_EQ (bank->get_assigned (3), knob.get());
    EXPECT_EQ (bank->get_assigned_key (3), cutoff);
    EXPECT_TRUE (bank->map_buttons[3]->getToggleState()) << "the mapping mark follows";

    for (auto control : { -1, 16 })
    {
        SCOPED_TRACE (control);
        EXPECT_TRUE (bank->map_control (control, knob.get()).failed());
        EXPECT_TRUE (bank->clear_control (control).failed());
        EXPECT_EQ (bank->get_assigned (control), nullptr);
    }

    ASSERT_TRUE (bank->clear_control (3).wasOk());
    EXPECT_EQ (bank->get_assigned (3), nullptr);
    EXPECT_FALSE (bank->map_buttons[3]->getToggleState());
}

TEST_F (GuiPerformDeviceTest, AMovedBankSliderDrivesItsAssignedControl)
{
    auto bank = make_bank ("Perform");
    bank->map_control (3, knob.get());
    EXPECT_EQ (bank->sliders[3]->getMaximum(), knob->getMaximum()) << "the slider takes the control's range";

    bank->sliders[3]->setValue (42.0, juce::sendNotificationSync);
    kf_test::pump_pending();
    EXPECT_EQ ((int) knob->getValue(), 42);
    EXPECT_EQ (moves, (std::vector<std::pair<int, double>> { { 3, 42.0 } }));

    bank->sliders[5]->setValue (10.0, juce::sendNotificationSync);
    EXPECT_EQ ((int) knob->getValue(), 42) << "an unassigned slider drives nothing";
}

TEST_F (GuiPerformDeviceTest, APerformBankShowsOnlyAssignedControlsUnlessToldOtherwise)
{
    auto bank = make_bank ("Perform");
    bank->map_control (2, knob.get());

    auto const visible = [] (PerformControls const& b) {
        juce::Array<int> shown;
        for (int i = 0; i < b.get_num_controls(); ++i)
            if (b.sliders[i]->isVisible())
                shown.add (i);
        return shown;
    };

    EXPECT_EQ (visible (*bank), juce::Array<int> { 2 });

    bank->assigned_only = false;
    bank->resized();
    EXPECT_EQ (visible (*bank).size(), 16);

    auto other = make_bank ("Other");
    EXPECT_EQ (visible (*other).size(), 16) << "only a bank named Perform hides its unassigned controls";

    bank->range_mode = true;
    bank->resized();
    EXPECT_TRUE (bank->range_sliders[0]->isVisible());
}

TEST_F (GuiPerformDeviceTest, AssignmentsSurviveStoreAndRestoreAndUnknownKeysAreKept)
{
    auto bank = make_bank ("Perform");
    bank->map_control (3, knob.get());

    juce::XmlElement element ("perform_controls");
    bank->store (element);
    element.createNewChildElement ("control")->setAttribute ("key", "/no/such/parameter");
    element.getChildElement (1)->setAttribute ("index", 5);
    auto* outside = element.createNewChildElement ("control");
    outside->setAttribute ("index", 40);
    outside->setAttribute ("key", juce::String (cutoff));

    auto restored = make_bank ("Perform");
    restored->restore (element);
    EXPECT_EQ (restored->get_assigned (3), knob.get());
    EXPECT_EQ (restored->get_assigned (5), nullptr);
    EXPECT_EQ (restored->get_assigned_key (5), "/no/such/parameter");

    juce::XmlElement again ("perform_controls");
    restored->store (again);
    ASSERT_EQ (again.getNumChildElements(), 2) << "the unknown key is written again; index 40 was skipped";
    EXPECT_EQ (again.getChildElement (1)->getStringAttribute ("key"), "/no/such/parameter");
}

TEST_F (GuiPerformDeviceTest, AControlThatGoesAwayLeavesNoDanglingAssignment)
{
    auto bank = make_bank ("Perform");
    bank->map_control (1, knob.get());
    knob.reset();
    EXPECT_EQ (bank->get_assigned (1), nullptr);
}

TEST_F (GuiPerformDeviceTest, RandomisingUsesThePanelsModeAndAmount)
{
    kel_gui::RandControls rand (app());
    rand.init (false);
    rand.midi_hub = m_hub;
    rand.mode_combo.setSelectedItemIndex (1, juce::dontSendNotification);
    rand.amount_slider.setValue (30.0, juce::dontSendNotification);
    kel_midi::Parameters::forget_last_rand_args();
    auto const undo_before = m_params->num_rand_undo_steps();

    rand.do_rand (kel_midi::Parameters::all_sections, "cutoff", false, false);

    auto const args = kel_midi::Parameters::last_rand_args();
    ASSERT_TRUE (args.has_value());
    EXPECT_EQ (args->mode, 1);
    EXPECT_EQ (args->a, 30);
    EXPECT_TRUE (args->dials_only) << "without all, only dials";
    EXPECT_EQ (m_params->num_rand_undo_steps(), undo_before + 1) << "a randomise can be undone";
    kel_midi::Parameters::forget_last_rand_args();
}

TEST_F (GuiPerformDeviceTest, PictureOfThePanels)
{
    juce::Component host;
    host.setSize (700, 560);

    XYPanel xy (app());
    xy.mappable_names = { param (cutoff).mapping_name };
    xy.init (nullptr, m_hub);
    xy.map_control (false, 0, axis_x, param (cutoff).mapping_name);
    for (auto* pad : xy.xy_pads)
    {
        pad->show_controls = true;
        pad->show_range = false;
    }
    xy.setBounds (0, 0, 700, 250);

    auto bank = make_bank ("Bank");
    bank->setBounds (0, 260, 700, 150);
    bank->map_control (0, knob.get());
    kel_gui::RandControls rand (app());
    rand.init (false);
    rand.setBounds (0, 420, 700, 60);
    kel_gui::MorphControls morph (app());
    morph.setBounds (0, 490, 700, 60);

    for (juce::Component* c : { (juce::Component*) &xy, (juce::Component*) bank.get(), (juce::Component*) &rand,
                                (juce::Component*) &morph })
        host.addAndMakeVisible (c);

    auto const image = host.createComponentSnapshot (host.getLocalBounds());
    kf_test::save_png (image, "perform_panels.png");
    EXPECT_TRUE (xy.copy_button.isVisible());
    EXPECT_EQ (xy.xy_pads[0]->pad.getWidth(), xy.xy_pads[0]->pad.getHeight());
}

} // namespace
