// The section builder (one control per parameter, by kind), the row layout, the section presets
// and a picture of sections with every control kind.

#include "kel_app/AppState.h"
#include "kel_audio_app/AppState.h"
#include "kel_audio_app/AudioApp_Base.h"
#include "kel_gui/main/MainGUI_Base.h"
#include "kel_gui/envelope/Envelope.h"
#include "kel_gui/laf/KnobforgeLookAndFeel.h"
#include "kel_gui/labelled/LabelMultiCombo.h"
#include "kel_gui/labelled/LabelSlider.h"
#include "kel_gui/labelled/Radio.h"
#include "kel_gui/section/UIComponent_Section.h"
#include "kel_midi/params/Parameters.h"
#include "support/device/ReruzovOnDevice.h"
#include "support/views/Screenshots.h"

namespace
{

using Bytes = kf_test::EmulatedDevice::Bytes;
using kel_gui::UIComponent_Section;
using Kind = kel_midi::Control_Kind;

// Fixture for tests that build real sections over the parameters of an emulated device. Tests look
// parameters up by key, overwrite fields such as kind or hidden, pass them to a section's
// set_parameters, and then inspect the controls, their bounds, the MIDI bytes the device received
// or the painted pixels. The parameters outlive the sections made here, so tests that build
// several sections in a loop set the fields they depend on again in each round.
class GuiSectionBuildTest : public kf_test::ReruzovOnDeviceTest
{
protected:
    void SetUp() override { start_and_fetch (Mode::reruzov); }

    kel_app::AudioApp_Interface* app() const { return m_processor->get_app(); }
    kel_midi::Parameter* param (juce::String const& key) const { return m_params->get_param_ (key); }
    // The cast to a reference throws std::bad_cast if the app's state is of another type, so
    // callers can use the result without a null check.
    kel_audio_app::AppState& state() const { return dynamic_cast<kel_audio_app::AppState&> (app()->get_app_state()); }

    // Builds an empty section for synth instance 0 and gives the caller ownership. The 600 by 260
    // size matters: the layout tests derive their pixel numbers from the body it yields, x 3, y
    // 24, 594 wide and 233 high.
    std::unique_ptr<UIComponent_Section> section (juce::String const& name, int index = 4)
    {
        UIComponent_Section::Options o;
        o.synth_instance = 0;
        auto s = std::make_unique<UIComponent_Section> (app(), "/filter", name, index, o);
        s->setSize (600, 260);
        return s;
    }

    // One parameter of each kind, 0 to 10, then kind 11 and an empty entry.
    juce::Array<kel_midi::Parameter*> every_kind() const
    {
        struct Row { char const* key; Kind kind; };
        // The order counts: a row's position here becomes its control's slot, and the tests
        // address controls by that number. The kinds are forced onto the parameters, so a key need
        // not have that kind by itself.
        Row const rows[] = {
            { "/s1/filter/drive", Kind::bare_slider },      { "/s1/filter/track", Kind::rotary_knob },
            { "/s1/filter/frqenv", Kind::vertical_slider }, { "/s1/filter/drivetype", Kind::combo },
            { "/s1/osc1/wave", Kind::fine_choice_knob },    { "/s1/lfo1/keysync", Kind::button },
            { "/s1/osc2/wave", Kind::choice_knob },         { "/s1/patch/poly", Kind::label_slider_buttons },
            { "/s1/patch/octave", Kind::horizontal_slider }, { "/vm1/name", Kind::label },
            { "/s1/filter/cutoff", Kind::note_slider },
        };

        juce::Array<kel_midi::Parameter*> list;

        for (auto const& r : rows)
        {
            auto* p = m_params->get_param_ (r.key);
            p->kind = r.kind;
            list.add (p);
        }

        // Entries 11 and 12 of the list differ in effect. This one has a parameter but a kind
        // without a control, while the null one has no parameter at all.
        auto* skipped = m_params->get_param_ ("/s1/filter/res");
        skipped->kind = static_cast<Kind> (11);
        list.add (skipped);
        list.add (nullptr);
        return list;
    }
};

//==============================================================================
// The builder

TEST_F (GuiSectionBuildTest, EveryKindMakesItsControlKind11IsSkippedAndAnEmptyEntryKeepsItsSlot)
{
    auto s = section ("Kinds");
    auto const list = every_kind();
    // The return value counts controls made, not slots. Of 13 entries, 11 give a control, the null
    // entry adds an empty slot and kind 11 adds nothing, hence 11 here and 12 below.
    EXPECT_EQ (s->set_parameters (list, UIComponent_Section::Build::clear), 11);
    ASSERT_EQ (s->num_controls(), 12) << "kind 11 takes no slot, the empty entry does";
    // List and slot numbers agree for 0 to 10 and then part: list entry 11 is dropped, so the null
    // entry at 12 lands in slot 11.
    EXPECT_EQ (s->get_control (11), nullptr);

    // A case pairs a slot with a predicate that recognises the control by type and style, since
    // several kinds share LabelSlider and differ in slider style or choice box. The child flag
    // says whether the section itself is the control's parent; for the bare slider it is not.
    struct Case { int index; std::function<bool (juce::Component*)> is; bool child; };
    Case const cases[] = {
        { 0, [] (juce::Component* c) { return dynamic_cast<kel_gui::MySlider*> (c) != nullptr; }, false },
        { 1, [] (juce::Component* c) { auto* l = dynamic_cast<kel_gui::LabelSlider*> (c); return l != nullptr && l->slider.getSliderStyle() == juce::Slider::RotaryVerticalDrag; }, true },
        { 2, [] (juce::Component* c) { auto* l = dynamic_cast<kel_gui::LabelSlider*> (c); return l != nullptr && l->slider.getSliderStyle() == juce::Slider::LinearVertical; }, true },
        { 3, [] (juce::Component* c) { return dynamic_cast<kel_gui::LabelMultiCombo*> (c) != nullptr; }, true },
        { 4, [] (juce::Component* c) { auto* l = dynamic_cast<kel_gui::LabelSlider*> (c); return l != nullptr && l->slider.get_choice_box() != nullptr && l->slider.isRotary(); }, true },
        { 5, [] (juce::Component* c) { auto* b = dynamic_cast<kel_gui::MyTextButton*> (c); return b != nullptr && b->getClickingTogglesState(); }, true },
        { 6, [] (juce::Component* c) { auto* l = dynamic_cast<kel_gui::LabelSlider*> (c); return l != nullptr && l->slider.get_choice_box() != nullptr && l->slider.getSliderStyle() == juce::Slider::LinearHorizontal; }, true },
        { 7, [] (juce::Component* c) { auto* r = dynamic_cast<kel_gui::Radio*> (c); return r != nullptr && r->num_buttons() == 3; }, true },
        { 8, [] (juce::Component* c) { auto* l = dynamic_cast<kel_gui::LabelSlider*> (c); return l != nullptr && l->slider.getSliderStyle() == juce::Slider::LinearHorizontal; }, true },
        { 9, [] (juce::Component* c) { auto* l = dynamic_cast<kel_gui::MyLabel*> (c); return l != nullptr && l->isEditableOnSingleClick(); }, true },
        { 10, [] (juce::Component* c) { return dynamic_cast<kel_gui::LabelNoteSlider*> (c) != nullptr; }, true },
    };

    for (auto const& c : cases)
    {
        SCOPED_TRACE (c.index);
        auto* control = s->get_control (c.index);
        ASSERT_NE (control, nullptr);
        EXPECT_TRUE (c.is (control));
        EXPECT_EQ (control->getParentComponent() == s.get(), c.child);
        EXPECT_FALSE (control->getWantsKeyboardFocus()) << "arrow keys reach the section";
        // A cross-cast: UIControl is a separate base beside juce::Component, so a static_cast from
        // the component pointer would not do. The cast gives null if a control lacks that side.
        auto* side = dynamic_cast<kel_gui::UIControl*> (control);
        ASSERT_NE (side, nullptr);
        EXPECT_EQ (side->section, s.get());
        EXPECT_EQ (side->parameter, list[c.index]);
        EXPECT_EQ (list[c.index]->control != nullptr, true) << "bound";
    }

    // Rebuilding with clear deletes the old controls and binds the new ones.
    // The old control is followed by a safe pointer: the allocator may hand its address to the new one.
    juce::Component::SafePointer<juce::Component> old_cutoff (list[10]->control);
    // Guards the check after the rebuild: a pointer that was null from the start would pass it
    // without showing that anything had been deleted.
    ASSERT_NE (old_cutoff, nullptr);
    s->set_parameters (list, UIComponent_Section::Build::clear);
    EXPECT_EQ (old_cutoff, nullptr) << "the old control is deleted";
    EXPECT_NE (list[10]->control, nullptr);
    EXPECT_EQ (list[10]->control, s->get_control (10));
    // Lets traffic still under way finish before the record is cleared, so that what the device
    // holds afterwards comes from the slider move alone.
    exchange();
    m_device->clear_received();
    dynamic_cast<kel_gui::LabelSlider*> (s->get_control (1))->slider.setValue (3.0, juce::sendNotificationSync);
    exchange();
    // Comparing the whole list, not searching it, also proves that the value went out once. The
    // bytes are a control change on MIDI channel 1, controller 69, value 3.
    EXPECT_EQ (device_got(), (std::vector<Bytes> { { 0xb0, 69, 3 } }));

    // Empty slots are skipped by every walk over the controls.
    s->show_label (11, false);
    s->set_has_label (11, true, kel_gui::LabeledControl::Pos::above, 10, -1, -1, -1);
    s->process_ab (true, true);
    s->process_ab (false, true);
    s->set_label_colour (1, 0.1f);
    // Twelve weights for twelve slots, so the layout walk really reaches the empty slot 11 and has
    // to cope with its null control.
    s->simple_layout (juce::FlexBox::Direction::row, { std::vector<float> (12, 1.0f) }, {}, {}, {}, {});
}

// The main section must be built first: its knob takes the parameter's binding, and the mirror
// then has something to leave alone. The captions are checked afterwards through the control's
// name.
TEST_F (GuiSectionBuildTest, MirrorsFollowTheMainControlsAndCaptionsMarkParametersWithoutMidi)
{
    auto main = section ("Main");
    auto* track = param ("/s1/filter/track");
    main->set_parameters ({ track }, UIComponent_Section::Build::clear);
    auto* main_knob = dynamic_cast<kel_gui::LabelSlider*> (main->get_control (0));
    ASSERT_NE (main_knob, nullptr);

    auto mirror = section ("Mirror");
    mirror->set_parameters ({ track }, UIComponent_Section::Build::mirror | UIComponent_Section::Build::clear);
    auto* copy = dynamic_cast<kel_gui::LabelSlider*> (mirror->get_control (0));
    ASSERT_NE (copy, nullptr);
    EXPECT_FALSE (copy->can_map);
    EXPECT_EQ (track->control, main_knob) << "a mirror does not take the binding";
    // The main knob is moved with a synchronous notification, so the mirror must have followed by
    // the time the call returns; no message pump runs before the next check.
    main_knob->slider.setValue (77.0, juce::sendNotificationSync);
    EXPECT_EQ ((int) copy->slider.getValue(), 77);

    // Brackets: the marking setting and the parameter's own flag, for a parameter without MIDI.
    struct Case { bool setting, own_flag; char const* caption; };
    // Brackets need both conditions. With the setting off or the parameter's flag off the plain
    // name stays, so the two mixed cases catch a builder that looks at just one of them.
    Case const cases[] = { { true, true, "[Name]" }, { false, true, "Name" }, { true, false, "Name" } };
    auto* text = param ("/vm1/name");

    for (auto const& c : cases)
    {
        SCOPED_TRACE (c.caption);
        // Setting, flag, kind and name are all in place before the section is built, because the
        // caption is checked straight after the build with no refresh between.
        app()->get_app_state().set_setting ("mark_midiless_params", c.setting);
        text->bracket_name = c.own_flag;
        text->kind = Kind::rotary_knob;
        text->display_name = "Name";
        auto s = section ("Brackets");
        s->set_parameters ({ text }, UIComponent_Section::Build::clear);
        EXPECT_EQ (s->get_control (0)->getName(), c.caption);
        // Drops the pointer to this round's control before the section at the end of the loop body
        // goes and takes the control with it.
        text->control = nullptr;
    }
}

// Checks the size of the choice popup, which is a grid of columns times rows. The grid is reached
// by two routes, since a choice knob keeps its combo inside the slider and a labelled combo holds
// it as a member.
TEST_F (GuiSectionBuildTest, PopupGridsTakeTheirColumnsAndRows)
{
    auto* wave = param ("/s1/osc1/wave");
    auto const choices = wave->choice_names.size();
    wave->selection_options.columns = 3;
    wave->selection_options.rows = -1;

    struct Case { Kind kind; int rows_given; int rows; };
    // With three columns, (choices + 2) / 3 is the row count rounded up: 7 choices give 9 / 3 = 3
    // rows and 6 give 8 / 3 = 2. A row count of -1 asks for this computed number. The last case
    // shows that a plain combo uses the computed number even when 2 rows are given.
    Case const cases[] = {
        { Kind::fine_choice_knob, -1, (choices + 2) / 3 },
        { Kind::fine_choice_knob, 2, 2 },
        { Kind::combo, 2, (choices + 2) / 3 },
    };

    for (auto const& c : cases)
    {
        // Folds kind and row count into one number, so a failure message tells the two
        // fine_choice_knob cases apart.
        SCOPED_TRACE ((int) c.kind * 10 + c.rows_given);
        wave->kind = c.kind;
        wave->selection_options.rows = c.rows_given;
        wave->control = nullptr;
        auto s = section ("Grid");
        s->set_parameters ({ wave }, UIComponent_Section::Build::clear);
        kel_gui::MultiCombo* combo = nullptr;

        if (auto* knob = dynamic_cast<kel_gui::LabelSlider*> (s->get_control (0)))
            combo = dynamic_cast<kel_gui::MultiCombo*> (knob->slider.get_choice_box());
        else if (auto* box = dynamic_cast<kel_gui::LabelMultiCombo*> (s->get_control (0)))
            combo = &box->combo;

        ASSERT_NE (combo, nullptr);
        // The grid counts cells, not choices: an explicit 2 rows means 6 cells however many names
        // the parameter has.
        EXPECT_EQ (combo->get_grid().get_num_cells(), 3 * c.rows);
    }
}

// Each kind is built twice, shown and then hidden. The shown round proves that the visibility
// check can tell the difference, and the hidden round that parent, slot and binding stay the same.
TEST_F (GuiSectionBuildTest, HiddenParametersKeepABoundControlThatIsNeverShown)
{
    struct Case { char const* key; Kind kind; };
    Case const cases[] = {
        { "/s1/filter/track", Kind::rotary_knob },     { "/s1/filter/frqenv", Kind::vertical_slider },
        { "/s1/filter/drivetype", Kind::combo },       { "/s1/osc1/wave", Kind::fine_choice_knob },
        { "/s1/lfo1/keysync", Kind::button },          { "/s1/patch/poly", Kind::label_slider_buttons },
        { "/vm1/name", Kind::label },                  { "/s1/filter/cutoff", Kind::note_slider },
    };

    for (auto const& c : cases)
    {
        SCOPED_TRACE (c.key);

        for (auto const hidden : { false, true })
        {
            SCOPED_TRACE (hidden ? "hidden" : "shown");
            auto* p = param (c.key);
            p->kind = c.kind;
            p->hidden = hidden;
            p->control = nullptr;
            auto s = section ("Hidden");
            // A hidden parameter still counts as a control made, so the slot numbers of the
            // parameters after it do not shift.
            ASSERT_EQ (s->set_parameters ({ p }, UIComponent_Section::Build::clear), 1);
            auto* control = s->get_control (0);
            ASSERT_NE (control, nullptr);
            EXPECT_EQ (control->isVisible(), ! hidden);
            EXPECT_EQ (control->getParentComponent(), s.get());
            EXPECT_NE (p->control, nullptr) << "still bound: it follows the value";
            p->hidden = false;
        }
    }
}

TEST_F (GuiSectionBuildTest, TheValuePopupFollowsTheHubsSettingsAndTheAlwaysValueBoxFlag)
{
    struct Case
    {
        char const* name;
        bool show_vals, show_val, always_box;
        bool popup;
    };

    // The popup appears in one combination: show_val on, show_vals off and no permanent box on the
    // parameter. Each of the other rows breaks at least one of these conditions.
    Case const cases[] = {
        { "value boxes under all: no popup", true, true, false, false },
        { "value boxes under all, no popup asked", true, false, false, false },
        { "popup on demand", false, true, false, true },
        { "popup on demand, the parameter always has a box", false, true, true, false },
        { "neither", false, false, false, false },
    };

    auto* track = param ("/s1/filter/track");
    track->kind = Kind::rotary_knob;

    for (auto const& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Hub settings and parameter flag are set before the section is made, so a fresh knob
        // meets them both when it is built and when it is laid out.
        m_hub->set_show_vals (c.show_vals);
        m_hub->set_show_val (c.show_val);
        track->always_show_value = c.always_box;
        auto s = section ("Popup");
        s->set_parameters ({ track }, UIComponent_Section::Build::clear);
        // A control has no size until it is laid out. The press below is aimed at the slider's
        // centre, so the knob needs real bounds first.
        s->simple_layout (juce::FlexBox::Direction::row, { { 1 } }, {}, {}, {}, {});
        auto* knob = dynamic_cast<kel_gui::LabelSlider*> (s->get_control (0));
        ASSERT_NE (knob, nullptr);

        // A press on the knob, as the user makes it: the popup shows while it is held.
        auto& slider = knob->slider;
        auto const at = slider.getLocalBounds().getCentre().toFloat();
        auto const now = juce::Time::getCurrentTime();
        // JUCE keeps the modifier state in a static that code may read instead of the event. It is
        // set to match the event's left button and cleared again before the release, or later code
        // would believe the button is still down.
        juce::ModifierKeys::currentModifiers = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier);
        // The event names the slider as both target and originator, with its position in the
        // slider's own coordinates. It is a first click that has not been dragged, and press and
        // current position are equal.
        juce::MouseEvent const press (juce::Desktop::getInstance().getMainMouseSource(), at,
                                      juce::ModifierKeys::currentModifiers, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, &slider, &slider,
                                      now, at, now, 1, false);
        slider.mouseDown (press);
        EXPECT_EQ (slider.getCurrentPopupDisplay() != nullptr, c.popup);
        juce::ModifierKeys::currentModifiers = juce::ModifierKeys();
        // The release ends the drag that mouseDown began, so the knob is not destroyed in the
        // middle of a gesture when the round ends.
        slider.mouseUp (press.withNewPosition (at));
    }

    // Parameter and hub are put back to no box and no popup, because they outlive the sections of
    // this test.
    track->always_show_value = false;
    m_hub->set_show_vals (false);
    m_hub->set_show_val (false);
}

// Follows a mark through its life by counting red pixels in the fader's picture: drawn at first,
// kept when the device changes the value, gone once the fader itself sends the parameter. Flag and
// picture are both checked, as either could change without the other.
TEST_F (GuiSectionBuildTest, ALevelMarkIsDrawnUntilAControlSendsTheParameter)
{
    // The current skin is a static shared by the whole process, so it is saved here and restored
    // as the last step.
    auto const saved_skin = kel_app::AppState::m_current_skin;
    kel_app::Skin vector;
    vector.m_style = 2;
    kel_app::AppState::m_current_skin = vector;
    kel_gui::KnobforgeLookAndFeel look;

    auto* level = param ("/s1/filter/frqenv");
    level->kind = Kind::vertical_slider;
    level->level_mark = true;
    level->mark_level = 100;
    // With mark_white off the line is red, which is what the pixel count below looks for.
    level->mark_white = false;

    auto s = section ("Mark");
    s->setLookAndFeel (&look);
    s->set_parameters ({ level }, UIComponent_Section::Build::clear);
    s->simple_layout (juce::FlexBox::Direction::row, { { 1 } }, {}, {}, {}, {});
    auto* fader = dynamic_cast<kel_gui::LabelSlider*> (s->get_control (0));
    ASSERT_NE (fader, nullptr);
    // Pixels of the fader where red stands clearly above green and blue (the one-pixel line is
    // smoothed over two columns at a half-pixel position).
    auto const red_pixels = [&s, &fader]
    {
        // The slider's bounds are relative to its LabelSlider, while the snapshot is taken from
        // the section. Adding the fader's position moves the rectangle into section coordinates.
        auto const area = fader->slider.getBounds() + fader->getPosition();
        auto const image = s->createComponentSnapshot (area);
        int count = 0;

        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                if (auto const c = image.getPixelAt (x, y); c.getRed() - juce::jmax (c.getGreen(), c.getBlue()) > 60)
                    ++count;

        return count;
    };

    EXPECT_GT (red_pixels(), 100) << "a red line up the groove";

    // A value from the device moves the parameter but leaves the mark.
    auto const before = (int) level->val;
    auto const cc = (juce::uint8) level->cc;
    m_device->port().send_to_app (kf_test::EmulatedDevice::to_message ({ 0xb0, cc, 70 }));
    settle();
    EXPECT_TRUE (kf_test::pump_until ([&] { return (int) level->val != before; }));
    EXPECT_TRUE (level->level_mark.load());
    m_params->update_ui (false);   // the window's refresh brings the fader along
    kf_test::pump_pending();
    // Shows that the fader has caught up with the device's value. The mark must survive this
    // refresh too, since moving the fader from the parameter is not the same as the user sending
    // it.
    EXPECT_EQ ((int) fader->slider.getValue(), (int) level->val);
    EXPECT_GT (red_pixels(), 100);

    // The fader sends the parameter: the hub clears the mark and the line goes.
    exchange();
    m_device->clear_received();
    // JUCE sends no notification when a slider is set to the value it already has. The target is
    // therefore 20, or 21 if the fader stands at 20, so that a message does go out.
    fader->slider.setValue (fader->slider.getValue() == 20.0 ? 21.0 : 20.0, juce::sendNotificationSync);
    exchange();
    ASSERT_EQ (device_got().size(), 1u);
    EXPECT_FALSE (level->level_mark.load());
    EXPECT_EQ (red_pixels(), 0);

    s->setLookAndFeel (nullptr);
    kel_app::AppState::m_current_skin = saved_skin;
}

//==============================================================================
// The layout

TEST_F (GuiSectionBuildTest, SimpleLayoutRowsWeightsOrderMarginsAndSpacers)
{
    auto s = section ("Layout");
    juce::Array<kel_midi::Parameter*> knobs;

    for (auto const* key : { "/s1/filter/drive", "/s1/filter/track", "/s1/filter/qnorm", "/s1/filter/res" })
        knobs.add (param (key));

    s->set_parameters (knobs, UIComponent_Section::Build::clear);
    auto bounds = [&s] (int i) { return s->get_control (i)->getBounds(); };
    // The rectangle in the comment follows from the 600 by 260 section. The checks below read it
    // from get_body() and spell out just the cell sizes that come from it.
    auto const body = s->get_body();   // (3, 24, 594, 233)
    using Dir = juce::FlexBox::Direction;

    // One row of three equal knobs with 2-pixel side gaps.
    s->simple_layout (Dir::row, { { 1, 1, 1 } }, {}, {}, {}, {});
    // The arithmetic: 594 / 3 = 198 per cell, less 2 on either side gives 194. The first knob
    // spans x 5 to 199 and the next starts at 203, since two side gaps of 2 meet between
    // neighbours.
    EXPECT_EQ (bounds (0), juce::Rectangle<int> (body.getX() + 2, body.getY(), 194, body.getHeight()));
    EXPECT_EQ (bounds (1).getX(), bounds (0).getRight() + 4);

    // A zero weight is a spacer that takes no control.
    s->simple_layout (Dir::row, { { 1, 0, 1 } }, {}, {}, {}, {});
    // The spacer has no width but keeps its own side gaps: 2 after the first knob, 2 + 2 around
    // the spacer and 2 before the second knob make 8. The second control moves on to the third
    // cell.
    EXPECT_EQ (bounds (1).getX(), bounds (0).getRight() + 2 + 4 + 2);

    // Two rows of two: the second row holds the third and fourth control, row weights split it.
    s->simple_layout (Dir::row, { { 1, 1 }, { 1, 1 } }, { 1.0f, 3.0f }, {}, { 0, 5 }, {});
    // The 2 pixels are the gap between rows. The height check allows 4 pixels because gaps and
    // rounding keep the 1 to 3 split from being exact.
    EXPECT_EQ (bounds (2).getY(), bounds (0).getBottom() + 2);
    EXPECT_NEAR (bounds (2).getHeight(), 3 * bounds (0).getHeight(), 4);
    EXPECT_EQ (bounds (1).getHeight(), bounds (0).getHeight() - 5) << "cell margin 5 at position 1";

    // An order list: the first cell shows the third control; past its end there is no control.
    s->get_control (3)->setBounds (1, 1, 1, 1);
    s->simple_layout (Dir::row, { { 1, 1, 1, 1 } }, {}, { 2, 0, 1 }, {}, {});
    // With the order 2, 0, 1 the cells hold control 2, then 0, then 1, and the fourth cell stays
    // empty although a fourth control exists.
    EXPECT_LT (bounds (2).getX(), bounds (0).getX());
    EXPECT_EQ (bounds (3), juce::Rectangle<int> (1, 1, 1, 1)) << "not placed";

    // Columns side by side.
    s->simple_layout (Dir::column, { { 1, 1 }, { 1, 1 } }, {}, {}, {}, {});
    // With Direction::column each inner list is a column: controls 0 and 1 are stacked in the
    // first, and control 2 opens the second to the right.
    EXPECT_EQ (bounds (0).getX(), bounds (1).getX());
    EXPECT_LT (bounds (0).getY(), bounds (1).getY());
    EXPECT_GT (bounds (2).getX(), bounds (0).getX());

    // More rows than the sixteen boxes: the extra ones are ignored.
    std::vector<std::vector<float>> many (20, std::vector<float> { 0.0f });
    // Twenty rows hold just spacers and use up no control, so control 0 would first be placed by
    // this twenty-first row, which lies beyond the sixteenth.
    many.push_back ({ 1.0f });
    s->get_control (0)->setBounds (1, 1, 1, 1);
    s->simple_layout (Dir::row, many, {}, {}, {}, {});
    EXPECT_EQ (bounds (0), juce::Rectangle<int> (1, 1, 1, 1));

    // Explicit bounds; a header that leaves no room moves nothing.
    s->simple_layout (Dir::row, { { 1 } }, {}, {}, {}, { 10, 100, 50, 50 });
    // Explicit bounds replace the body, with the same side gaps: x 10 + 2 = 12 and width 50 - 4 =
    // 46. Top and height carry over unchanged, as a single row has no gap above or below.
    EXPECT_EQ (bounds (0), juce::Rectangle<int> (12, 100, 46, 50));
    // The body starts at y 24, so a height of 20 leaves nothing below the header. The controls
    // must then keep their last bounds and not collapse to an empty or negative size.
    s->setSize (600, 20);
    s->simple_layout (Dir::row, { { 1 } }, {}, {}, {}, {});
    EXPECT_EQ (bounds (0), juce::Rectangle<int> (12, 100, 46, 50));
}

// Combos and buttons get a height from their text size instead of filling the row, and a bare
// slider is not placed at all. The sign of a weight decides whether a combo keeps its natural
// height or stretches.
TEST_F (GuiSectionBuildTest, SimpleLayoutKindRulesForCombosAndButtons)
{
    auto s = section ("Rules");
    auto* type = param ("/s1/filter/drivetype");
    auto* sync = param ("/s1/lfo1/keysync");
    auto* drive = param ("/s1/filter/drive");
    drive->kind = Kind::bare_slider;
    s->set_parameters ({ type, sync, drive }, UIComponent_Section::Build::clear);
    auto* button = dynamic_cast<kel_gui::MyTextButton*> (s->get_control (1));
    ASSERT_NE (button, nullptr);
    // Set before the layout call, which derives the button's height from it.
    button->font_size = 16;
    auto* combo = dynamic_cast<kel_gui::LabelMultiCombo*> (s->get_control (0));
    ASSERT_NE (combo, nullptr);
    s->get_control (2)->setBounds (1, 1, 1, 1);

    s->simple_layout (juce::FlexBox::Direction::row, { { 1, 1, 1 } }, {}, {}, { 0, 4 }, {});
    EXPECT_EQ (combo->getHeight(), combo->combo.get_label_h() + 16 + 4) << "the window's combo text size, plus 4";
    EXPECT_EQ (button->getHeight(), 21);
    EXPECT_EQ (button->getY(), s->get_body().getY() + 2) << "top margin: the vertical gap";
    EXPECT_EQ (s->get_control (2)->getBounds(), juce::Rectangle<int> (1, 1, 1, 1)) << "kind 0 is placed by its page";

    s->simple_layout (juce::FlexBox::Direction::row, { { -1, -1, 1 } }, {}, {}, {}, {});
    // The weight -1 still gives the cell its share of the row's width; the sign turns off the
    // fixed height, so the combo fills all 233 pixels of the body.
    EXPECT_EQ (combo->getHeight(), s->get_body().getHeight()) << "a negative weight stretches";
}

TEST_F (GuiSectionBuildTest, SimpleLayoutLeavesOutHiddenSlidersAndCombos)
{
    auto s = section ("Hidden");
    juce::Array<kel_midi::Parameter*> list;

    for (auto const* key : { "/s1/filter/track", "/s1/filter/drivetype", "/s1/filter/qnorm", "/s1/filter/res" })
        list.add (param (key));

    list[0]->kind = Kind::rotary_knob;
    list[1]->kind = Kind::combo;
    // The flags are set before the build, so the controls exist and hold slots 0 and 1 but are
    // hidden when the layout runs.
    list[0]->hidden = list[1]->hidden = true;
    s->set_parameters (list, UIComponent_Section::Build::clear);

    for (int i : { 0, 1 })
        s->get_control (i)->setBounds (1, 1, 1, 1);

    // The hidden knob and combo take no room: the two shown knobs share the row, in order.
    s->simple_layout (juce::FlexBox::Direction::row, { { 1, 1, 1, 1 } }, {}, {}, {}, {});
    auto const body = s->get_body();
    EXPECT_EQ (s->get_control (0)->getBounds(), juce::Rectangle<int> (1, 1, 1, 1));
    EXPECT_EQ (s->get_control (1)->getBounds(), juce::Rectangle<int> (1, 1, 1, 1));
    // Four weights are given but two knobs take part, so the cells are 594 / 2 = 297 wide, less 4
    // for the gaps: 293. The first spans x 5 to 298 and the second 302 to 595, which is the body's
    // right edge less 2.
    EXPECT_EQ (s->get_control (2)->getBounds(), juce::Rectangle<int> (body.getX() + 2, body.getY(), 293, body.getHeight()));
    EXPECT_EQ (s->get_control (3)->getX(), s->get_control (2)->getRight() + 4);
    EXPECT_EQ (s->get_control (3)->getRight(), body.getRight() - 2);

    list[0]->hidden = list[1]->hidden = false;
}

//==============================================================================
// Section presets

TEST_F (GuiSectionBuildTest, PresetsSaveByNameLoadOnEitherSynthRenameAndClear)
{
    UIComponent_Section::Options o;
    o.synth_instance = 0;
    UIComponent_Section synth1 (app(), "/filter", "Filter", 4, o);
    synth1.set_parameters (*m_params, synth1.get_prefix(), true);
    o.synth_instance = 1;
    UIComponent_Section synth2 (app(), "/filter", "Filter", 4, o);
    synth2.set_parameters (*m_params, synth2.get_prefix(), true);
    // A reference into the array, not a copy, so the checks below see names as the sections store,
    // change and clear them.
    auto& names = state().m_section_names.getReference (4);

    // Load mode: empty slots are disabled; save mode: clickable.
    synth1.show_load_save_popup (true);
    ASSERT_TRUE (synth1.preset_list.isVisible());
    EXPECT_EQ (synth1.preset_list.getWidth(), kel_app::AppState::m_tablet ? 200 : 100);
    EXPECT_FALSE (synth1.preset_list.get_cell (0)->isEnabled());
    // Index -1 means the popup was left without a choice, which closes it and picks no slot.
    synth1.selection_clicked (&synth1.preset_list, -1, {}, 0);
    EXPECT_FALSE (synth1.preset_list.isVisible());

    // The flag is true for load and false for save, and it decides what the next click on a slot
    // does. That is why the popup is opened again before the clicks that follow.
    synth1.show_load_save_popup (false);
    EXPECT_TRUE (synth1.preset_list.get_cell (0)->isEnabled());

    // Saving into an empty slot asks for a name.
    param ("/s1/filter/cutoff")->set_val (42, kel_midi::Set::no_dirty_notice);
    // The scripted answer must be queued before the click, because the name dialog takes it while
    // selection_clicked runs.
    m_dialogs->script (juce::String ("Bright"));
    synth1.selection_clicked (&synth1.preset_list, 2, {}, 0);
    EXPECT_EQ (m_dialogs->last().title, "Load/Save Section");
    EXPECT_EQ (m_dialogs->last().text, "Please enter name");
    EXPECT_EQ (names[2], "Bright");
    auto& file = *state().get_settings_file();
    EXPECT_EQ (file.getValue ("_section:4:2"), "Bright");
    juce::String cutoff_key;

    // Looks the key up by its slot prefix and the word cutoff instead of spelling out the whole
    // key. If nothing was stored, the default of -1 below cannot equal 42 and the check fails.
    for (auto const& key : file.getAllProperties().getAllKeys())
        if (key.startsWith ("_section:4:2:") && key.contains ("cutoff"))
            cutoff_key = key;

    EXPECT_EQ (file.getIntValue (cutoff_key, -1), 42);
    EXPECT_FALSE (cutoff_key.contains ("/s1")) << "stored without the synth part";

    // Loading it into synth 2 sends synth 2's cutoff.
    m_hub->set_current_sysex_buf (1, 1);
    // Starts from a value other than the stored 42, so the load has to change the parameter and
    // send it.
    param ("/s2/filter/cutoff")->set_val (100, kel_midi::Set::no_dirty_notice);
    exchange();
    m_device->clear_received();
    synth2.show_load_save_popup (true);
    EXPECT_TRUE (synth2.preset_list.get_cell (2)->isEnabled());
    synth2.selection_clicked (&synth2.preset_list, 2, "Bright", 0);
    exchange();
    EXPECT_EQ ((int) param ("/s2/filter/cutoff")->val, 42);
    auto const sent = device_got();
    // A search, not a comparison of the whole list, because loading a section may send its other
    // parameters as well. Status 0xb1 is a control change on MIDI channel 2, here controller 74
    // with value 42.
    EXPECT_NE (std::find (sent.begin(), sent.end(), Bytes { 0xb1, 74, 42 }), sent.end());
    m_hub->set_current_sysex_buf (1, 0);

    // Shift renames (the dialog shows the old name); Cmd clears; the next save drops it.
    synth1.show_load_save_popup (false);
    m_dialogs->script (juce::String ("Brighter"));
    synth1.selection_clicked (&synth1.preset_list, 2, "Bright", juce::ModifierKeys::shiftModifier);
    EXPECT_EQ (names[2], "Brighter");

    synth1.show_load_save_popup (false);
    synth1.selection_clicked (&synth1.preset_list, 2, "Brighter", juce::ModifierKeys::commandModifier);
    EXPECT_TRUE (names[2].isEmpty());

    synth1.show_load_save_popup (false);
    m_dialogs->script (juce::String ("Dark"));
    synth1.selection_clicked (&synth1.preset_list, 5, {}, 0);
    // Clearing emptied the name in memory; the file is checked after another slot has been saved,
    // since that save is what removes the old entry.
    EXPECT_FALSE (file.containsKey ("_section:4:2"));
    EXPECT_EQ (file.getValue ("_section:4:5"), "Dark");

    // Cancel stores nothing; an occupied slot is overwritten without asking.
    synth1.show_load_save_popup (false);
    auto const asked = m_dialogs->records().size();
    synth1.selection_clicked (&synth1.preset_list, 6, {}, 0);   // no scripted answer: cancel
    EXPECT_TRUE (names[6].isEmpty());
    synth1.show_load_save_popup (false);
    synth1.selection_clicked (&synth1.preset_list, 5, "Dark", 0);
    // Two clicks but one more dialog: the cancelled save into empty slot 6 asked for a name, and
    // the save over slot 5 reused the name it was given.
    EXPECT_EQ (m_dialogs->records().size(), asked + 1);
}

//==============================================================================
// Picture

TEST_F (GuiSectionBuildTest, ScreenshotOfSectionsWithEveryKindAndADirtyOne)
{
    if (kel_app::AppState::m_tablet || kel_app::AppState::m_phone)
        GTEST_SKIP() << "the desktop picture";

    // In the application's look, which outlives the page.
    kel_gui::KnobforgeLookAndFeel look;
    kel_audio_app::AudioApp_Base::apply_laf_colours (look);
    juce::Component page;
    page.setLookAndFeel (&look);
    page.setSize (900, 480);
    // One colour per synth instance: index 0 for synth 1 and index 1 for synth 2. The pixel checks
    // at the end are derived from these two values.
    app()->get_app_state().set_colour (0, juce::Colour (0xff4a7fd0));
    app()->get_app_state().set_colour (1, juce::Colour (0xffd08a3a));

    auto kinds = section ("Every Kind");
    auto list = every_kind();
    // Takes off the kind 11 entry and the null entry, leaving the 11 that make controls, so slots
    // and kinds agree.
    list.removeLast (2);
    kinds->set_parameters (list, UIComponent_Section::Build::clear);
    page.addAndMakeVisible (*kinds);
    kinds->setBounds (0, 0, 900, 250);
    kinds->ui_post_create();

    if (auto* toggle = dynamic_cast<kel_gui::MyTextButton*> (kinds->get_control (5)))
        toggle->font_size = 16;

    // The layout places knobs, sliders, combos, buttons and radio groups; the page places the
    // plain slider (kind 0) and the text label (kind 9) itself.
    auto const body = kinds->get_body();
    // The two rows have 5 and 4 cells for the 9 controls in the order list, which leaves out 0 and
    // 9. The body is narrowed by 170 to keep a strip on the right, where those two go: 150 wide,
    // with 10 pixels free on either side.
    kinds->simple_layout (juce::FlexBox::Direction::row, { { 1, 0.6f, 1.4f, 1, 1.4f }, { 1, 1.2f, 1.4f, 1 } }, { 1.0f, 1.0f },
                          { 1, 2, 3, 4, 6, 5, 7, 8, 10 }, {}, body.withWidth (body.getWidth() - 170));
    // The builder did not make the bare slider a child of the section, so it has to be added here
    // before it can be painted. The text label is already a child and just needs bounds.
    kinds->addAndMakeVisible (kinds->get_control (0));
    kinds->get_control (0)->setBounds (body.getRight() - 160, body.getY() + 10, 150, 24);
    kinds->get_control (9)->setBounds (body.getRight() - 160, body.getY() + 60, 150, 24);

    UIComponent_Section::Options o;
    o.synth_instance = 1;
    UIComponent_Section filter2 (app(), "/filter", "Filter", 4, o);
    juce::Array<kel_midi::Parameter*> knobs;

    for (auto const* key : { "/s2/filter/drive", "/s2/filter/track", "/s2/filter/qnorm", "/s2/filter/res", "/s2/filter/cutoff" })
        knobs.add (param (key));

    filter2.set_parameters (knobs, UIComponent_Section::Build::clear);
    page.addAndMakeVisible (filter2);
    filter2.setBounds (0, 260, 560, 200);
    filter2.ui_post_create();
    filter2.set_custom_buttons ({ "LP", "HP" }, true, {}, false, true, 0);
    filter2.simple_layout (juce::FlexBox::Direction::row, { { 1, 1, 1, 1, 1 } }, {}, {}, {}, {});

    // Making the stored values equal to the current ones leaves the section unchanged, so the star
    // in the title can come from the cutoff set next.
    for (auto* p : filter2.get_params())
        p->stored_val = (int) p->val;

    // Picks a value sure to differ from the stored one: 3, or 4 if 3 is what is stored.
    param ("/s2/filter/cutoff")->set_val (param ("/s2/filter/cutoff")->stored_val == 3 ? 4 : 3);
    filter2.update_dirty_state (true, false);
    ASSERT_EQ (filter2.title.getText(), "*Filter");

    // An envelope section: synth 1's amp envelope stages as faders, the curve laid over them.
    auto& settings = app()->get_app_state();
    settings.set_setting ("show_env", true);
    settings.set_setting ("show_env_controls", true);
    struct Stage { char const* key; int value; };
    Stage const stages[] = { { "/s1/env1/attack", 20 }, { "/s1/env1/decay", 80 }, { "/s1/env1/sustain", 90 },
                             { "/s1/env1/release", 60 } };
    juce::Array<kel_midi::Parameter*> stage_params;

    for (auto const& st : stages)
    {
        auto* p = param (st.key);
        p->kind = Kind::vertical_slider;
        p->set_val (st.value, kel_midi::Set::no_dirty_notice);
        // Value and stored value are set together, so these stages do not count as edited.
        p->stored_val = st.value;
        stage_params.add (p);
    }

    kel_gui::Envelope envelope (*m_params);
    o.synth_instance = 0;
    UIComponent_Section amp (app(), "/env1", "Amp Envelope", 6, o);
    amp.set_parameters (stage_params, UIComponent_Section::Build::clear);
    page.addAndMakeVisible (amp);
    amp.setBounds (570, 260, 330, 200);
    envelope.set_type (kel_gui::EnvelopeDisplay::type_adsr, "/s1/env1", -1);
    amp.add_component (&envelope);
    amp.ui_post_create();
    envelope.display.foreground = juce::Colour (0xff4a7fd0);   // the section's colour
    amp.simple_layout (juce::FlexBox::Direction::row, { { 1, 1, 1, 1 } }, {}, {}, {}, {});
    {
        // The envelope lays the section's faders out; it reads them, the section owns them.
        juce::OwnedArray<kel_gui::UIControl> dials;

        for (int i = 0; i < amp.num_controls(); ++i)
            dials.add (dynamic_cast<kel_gui::UIControl*> (amp.get_control (i)));

        envelope.set_bounds (dials, dials.size(), {});
        // The argument false empties the array without deleting. Without this call the array's
        // destructor would delete faders that the section still holds, and they would be deleted a
        // second time with it.
        dials.clear (false);
    }

    // The window's refresh brings every control to its parameter's value.
    m_params->update_ui (false);
    kf_test::pump_pending();
    ASSERT_TRUE (envelope.isVisible());
    EXPECT_EQ (envelope.display.values[kel_gui::EnvelopeDisplay::Stage::sustain_level], 90.0);

    for (int i = 0; i < amp.num_controls(); ++i)
        EXPECT_EQ (dynamic_cast<kel_gui::LabelSlider*> (amp.get_control (i))->slider.getValue(), (double) stages[i].value);

    // The refresh must not wipe the star: the cutoff still differs from its stored value.
    EXPECT_EQ (filter2.title.getText(), "*Filter");

    auto const image = page.createComponentSnapshot (page.getLocalBounds());
    kf_test::save_png (image, "sections.png");

    // The envelope's frame in the section colour, its faders in the strip under the curve.
    auto const frame = envelope.getBounds() + amp.getPosition();
    EXPECT_EQ (image.getPixelAt (frame.getCentreX(), frame.getY()), juce::Colour (0xff4a7fd0));
    EXPECT_EQ (image.getPixelAt (frame.getX(), frame.getCentreY()), juce::Colour (0xff4a7fd0));

    for (int i = 0; i < amp.num_controls(); ++i)
    {
        SCOPED_TRACE (i);
        EXPECT_TRUE (amp.get_control (i)->isVisible());
        // The envelope's layout came after simple_layout and replaced its positions, so the faders
        // now share one top edge, 2 pixels below the curve.
        EXPECT_EQ (amp.get_control (i)->getY(), envelope.getBottom() + 2);
    }

    // The header strip of synth 2's section is its colour, halved, over black.
    auto const strip = juce::Colours::black.overlaidWith (juce::Colour (0xbf68451d)).overlaidWith (juce::Colour (0xbf68451d));
    // The sampled area holds 40 x 10 = 400 pixels, 6 below the section's top edge and so inside
    // its header. More than 300 of them must be near the colour, with 8 as the tolerance.
    EXPECT_GT (kf_test::pixels_near (image, { 100, 266, 40, 10 }, strip, 8), 300);
}

} // namespace
