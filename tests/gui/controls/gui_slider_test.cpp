// The parameter-bound slider and the note slider: value texts, typed text, the caption and the
// attached choice box, presses in reset and mapping modes, and a slider bound on a panel
// against the emulated device.

#include "kel_app/AppState.h"
#include "kel_gui/laf/KnobforgeLookAndFeel.h"
#include "kel_gui/panels/UIComponent_Base.h"
#include "kel_gui/sliders/MySlider.h"
#include "kel_gui/sliders/NoteSlider.h"
#include "kel_midi/params/Parameters.h"
#include "support/platform/MessagePump.h"
#include "support/device/ReruzovOnDevice.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace
{

using kel_gui::MySlider;
using kel_gui::NoteSlider;
using kel_midi::Parameter;
using Mapping = kel_app::Mapping_Interface;
using Bytes = kf_test::EmulatedDevice::Bytes;

//==============================================================================
// Gestures

// Holds keys and buttons for the scope, as the code reads them.
struct Held
{
    explicit Held (juce::ModifierKeys mods) { juce::ModifierKeys::currentModifiers = mods; }
    // The destructor clears the modifiers and does not restore earlier ones, so a Held inside
    // another one would also end the outer one's keys.
    ~Held() { juce::ModifierKeys::currentModifiers = juce::ModifierKeys(); }
};

juce::MouseEvent mouse_at (juce::Component& c, juce::Point<float> at, juce::ModifierKeys mods)
{
    auto const now = juce::Time::getCurrentTime();
    // The press position passed here is the event's own position, so a drag event by itself
    // reports no distance from its start. The slider has to measure the move against the position
    // it kept from mouseDown.
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), at, mods,
                             juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f, &c, &c, now, at, now, 1, false);
}

auto const left = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier);
auto const right = juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier);
auto const shift_left = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::shiftModifier);

// A knob whose vertical drag moves the value by one per pixel over 0..127.
void make_knob (MySlider& s)
{
    s.setSliderStyle (juce::Slider::RotaryVerticalDrag);
    s.setTextBoxStyle (juce::Slider::NoTextBox, true, 0, 0);
    s.setRange (0.0, 127.0, 1.0);
    // The sensitivity is the number of pixels for the full range, so 127 pixels over 127 steps
    // make one step per pixel. The expected values in the press tests rest on this.
    s.setMouseDragSensitivity (127);
    // This size puts the centre at (30, 30), the point where press_drag_release presses.
    s.setBounds (0, 0, 60, 60);
}

// Press at the centre, drag up by `up` pixels (none: no drag), release.
void press_drag_release (MySlider& s, juce::ModifierKeys mods, float up)
{
    // Stays alive over the press, the drag and the release, so code that reads the global
    // modifiers and code that reads the event's agree during the press and the drag.
    Held held (mods);
    juce::Point<float> const centre (30.0f, 30.0f);
    s.mouseDown (mouse_at (s, centre, mods));

    // With no distance the drag event is left out, so the slider sees a plain click.
    if (up != 0.0f)
        s.mouseDrag (mouse_at (s, centre.translated (0.0f, -up), mods));

    // The release comes at the point where the drag ended; y grows downwards, so up is negative.
    // The event loses its mouse buttons as a real release does, but keeps shift.
    s.mouseUp (mouse_at (s, centre.translated (0.0f, -up), mods.withoutMouseButtons()));
}

// Records the picks a mapping target receives.
struct Picks : Mapping
{
    struct Pick
    {
        juce::Component* control;
        MappingMode mode;
        int selected;
        // Lets googletest compare whole lists of picks with one EXPECT_EQ. Controls are compared
        // by address.
        bool operator== (Pick const& o) const { return control == o.control && mode == o.mode && selected == o.selected; }
    };

    bool control_selected (juce::Component* control, MappingMode mode, int selected, int) override
    {
        // Stores the pick and accepts it by returning true; the fourth argument is not recorded.
        got.push_back ({ control, mode, selected });
        return true;
    }

    std::vector<Pick> got;
};

// Counts what the mapping menu asks of the window.
struct Menu_Listener : kel_gui::UIControl::Listener
{
    void uic_map_xy (Parameter const*, bool, int, bool, bool) override {}
    void uic_map_custom (Parameter*, int, bool) override {}
    void uic_map_macro (Parameter*, int, bool) override {}
    void uic_map_mod (Parameter*, int, bool) override {}
    kel_gui::UIControl::MappedInfo uic_get_mapped_info (Parameter const*) override
    {
        // The right-click test reads this count as the number of menus opened, since building the
        // mapping menu asks for the mapped info.
        ++info_asked;
        return {};
    }

    int info_asked = 0;
};

struct Option_Listener : kel_gui::Touch_Base::Listener
{
    // Returning true tells the slider that the press has been taken, which the option button test
    // confirms by the value staying at 40.
    bool option_button_clicked (juce::Component* c, juce::String const& name) override
    {
        got.emplace_back (c, name);
        return true;
    }

    std::vector<std::pair<juce::Component*, juce::String>> got;
};

bool near (juce::Colour a, juce::Colour b)
{
    // Allows a difference of 2 per channel, so rounding while the colour is painted does not fail
    // the comparison.
    auto const close = [] (int x, int y) { return std::abs (x - y) <= 2; };
    return close (a.getAlpha(), b.getAlpha()) && close (a.getRed(), b.getRed()) && close (a.getGreen(), b.getGreen())
           && close (a.getBlue(), b.getBlue());
}

//==============================================================================
// Value texts

TEST (SliderText, DisplayModes)
{
    struct Case
    {
        char const* name;
        int mode;
        bool fine;
        double value;
        char const* text;
    };

    // 128ths are cut and not rounded: 134 / 128 is 1.0469 and shows as 1.04. The sign survives
    // when the whole part is zero, as in -64 to -0.50. The balance modes pair the value with 127
    // minus the value, so 100 goes with 27.
    Case const cases[] = {
        { "128ths", 1, false, 200, "1.56" },
        { "128ths, one-digit fraction", 1, false, 134, "1.04" },
        { "128ths, whole", 1, false, 129, "1.00" },
        { "128ths, negative", 1, false, -200, "-1.56" },
        { "128ths, negative below one", 1, false, -64, "-0.50" },
        { "fine display in the plain mode", 0, true, 200, "1.56" },
        { "plain, no parameter", 0, false, 100, "100 Hz" },
        { "tenths", 2, false, 123, "12.3" },
        { "tenths, negative", 2, false, -12, "-1.2" },
        { "tenths, negative below one", 2, false, -5, "-0.5" },
        { "balance", 3, false, 100, "100 : 27" },
        { "balance reversed", 4, false, 100, "27 : 100" },
        { "remainder", 5, false, 100, "27" },
        { "an unknown mode", 9, false, 100, "100 Hz" },
    };

    for (auto const& c : cases)
    {
        SCOPED_TRACE (c.name);
        MySlider s ("s");
        // The value 200 lies above this range and still shows as 1.56, so the text comes from the
        // value as given, without clamping it to the slider.
        s.setRange (-255.0, 127.0, 1.0);
        // The suffix is expected in the plain text and in that of an unknown mode; the texts of
        // the other modes come without it.
        s.setTextValueSuffix (" Hz");
        s.display_mode = c.mode;
        s.fine_display = c.fine;
        EXPECT_EQ (s.getTextFromValue (c.value), c.text);
    }
}

TEST (SliderText, TenthsRescaledOverTheParameterRange)
{
    struct Case
    {
        char const* name;
        int min, max, low, high;
        double value;
        char const* text;
    };

    // The value's place in min to max is carried over to low to high and shown in tenths. For 25
    // in 0..100 over -500..500 that is -500 + 25 * 1000 / 100 = -250, shown as -25.0. A value of
    // 150 above the parameter's range gives 0.0 and not the top. An empty range gives the low end,
    // 10, shown as 1.0, without dividing by zero.
    Case const cases[] = {
        { "top", 0, 127, 0, 1000, 127, "100.0" },
        { "bottom", 0, 127, 0, 1000, 0, "0.0" },
        { "above the parameter's range", 0, 127, 0, 1000, 150, "0.0" },
        { "below the parameter's range", 10, 127, 0, 1000, 5, "0.0" },
        { "offset display range", 0, 100, -500, 500, 25, "-25.0" },
        { "an empty range sits at the bottom", 5, 5, 10, 1000, 5, "1.0" },
    };

    for (auto const& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Declared before the slider that points to it, so the parameter is destroyed after the
        // slider.
        Parameter p ("synth/test/p", 0);
        p.min = c.min;
        p.max = c.max;
        MySlider s ("s");
        // Wider than the parameter's range, so the out-of-range rows show that the parameter's
        // limits decide and not the slider's.
        s.setRange (-10.0, 200.0, 1.0);
        s.set_param (&p);
        s.display_mode = MySlider::display_tenths;
        s.display_low = c.low;
        s.display_high = c.high;
        EXPECT_EQ (s.getTextFromValue (c.value), c.text);
    }
}

TEST (SliderText, FourteenBitParametersAndTypedText)
{
    // A 14-bit parameter with a second controller shows 128ths or the plain integer; any other
    // parameter gets the framework's text (with its suffix).
    struct Case
    {
        char const* name;
        int other_control;
        bool enabled;
        kel_midi::Control_Kind kind;
        bool fraction;
        char const* text;
        double typed_1_5;
    };

    using K = kel_midi::Control_Kind;
    // The first row meets the conditions for 128ths: 200 / 128 = 1.5625 reads as 1.56, and typed
    // 1.5 becomes 1.5 * 128 = 192. The other rows change one condition at a time, and typed text
    // then goes back to being read as it stands.
    Case const cases[] = {
        { "as 128ths", 40, true, K::rotary_knob, true, "1.56", 192.0 },
        { "as an integer", 40, true, K::rotary_knob, false, "200", 1.5 },
        { "no second controller", -1, true, K::rotary_knob, true, "200 Hz", 1.5 },
        { "14-bit not enabled", 40, false, K::rotary_knob, true, "200 Hz", 1.5 },
        { "the fine choice knob", 40, true, K::fine_choice_knob, true, "200 Hz", 1.5 },
    };

    for (auto const& c : cases)
    {
        SCOPED_TRACE (c.name);
        Parameter p ("synth/test/p", 0);
        p.other_control = c.other_control;
        p.fourteen_bit = true;
        p.fourteen_bit_enabled = c.enabled;
        p.kind = c.kind;
        p.show_as_fraction = c.fraction;
        MySlider s ("s");
        // 16383 is 2^14 - 1, the highest value of a 14-bit parameter.
        s.setRange (0.0, 16383.0, 1.0);
        s.setTextValueSuffix (" Hz");
        s.set_param (&p);
        EXPECT_EQ (s.getTextFromValue (200), c.text);
        EXPECT_DOUBLE_EQ (s.getValueFromText ("1.5"), c.typed_1_5);
    }
}

TEST (SliderText, TypedTextFollowsTheDisplayMode)
{
    struct Case
    {
        char const* name;
        int mode;
        bool fine;
        char const* typed;
        double value;
    };

    // Reading is the reverse of showing: tenths multiply by 10 and 128ths by 128, so a fine 2
    // becomes 256. A unit after the number is ignored. The balance mode has no reverse, so 5 stays
    // 5.
    Case const cases[] = {
        { "tenths", 2, false, "12.3", 123.0 },
        { "tenths with a unit", 2, false, "-1.2 dB", -12.0 },
        { "128ths", 1, false, "1.5", 192.0 },
        { "fine plain", 0, true, "2", 256.0 },
        { "plain", 0, false, "7", 7.0 },
        { "balance", 3, false, "5", 5.0 },
    };

    for (auto const& c : cases)
    {
        SCOPED_TRACE (c.name);
        MySlider s ("s");
        s.display_mode = c.mode;
        s.fine_display = c.fine;
        EXPECT_DOUBLE_EQ (s.getValueFromText (c.typed), c.value);
    }
}

// What a musician types into a slider's value box, committed as the box commits it: a number
// sets the value, read as the display shows it; a text that is not a number (nothing typed, a
// word, a sign alone, a note's name in a note box) leaves the value as it was (it read as 0, the
// lowest value), and the box shows that value again.
TEST (SliderText, ATypedTextThatIsNotANumberLeavesTheValue)
{
    struct Case
    {
        char const* name;
        // A factory and not a slider, because JUCE components cannot be copied into a table. It
        // also lets plain sliders and note sliders share the rows through the base pointer.
        std::function<std::unique_ptr<MySlider>()> make;
        char const* typed;
        double value;   // the value after the text is committed
    };

    auto const dial = [] (int mode) {
        // Captures the mode by value, since the factory runs long after dial has returned.
        return [mode] {
            auto s = std::make_unique<MySlider> ("s");
            s->display_mode = mode;
            s->setRange (-200.0, 200.0, 1.0);
            return s;
        };
    };
    auto const note = [] {
        auto s = std::make_unique<NoteSlider> ("n", 0);
        s->setRange (0.0, 127.0, 1.0);
        return std::unique_ptr<MySlider> (std::move (s));
    };

    // A kept value shows as 64, the start value, which none of the typed numbers produces. A sign
    // set apart by a space and a trailing unit are accepted, so "+ 12 ms" gives 12, and in tenths
    // 1.5 gives 15.
    Case const cases[] = {
        { "plain: a word", dial (0), "abc", 64.0 },        { "plain: nothing", dial (0), "", 64.0 },
        { "plain: a sign alone", dial (0), "-", 64.0 },    { "plain: a point alone", dial (0), ".", 64.0 },
        { "plain: a number", dial (0), "-12", -12.0 },     { "plain: a number and a unit", dial (0), "+ 12 ms", 12.0 },
        { "tenths: a word", dial (2), "loud", 64.0 },      { "tenths: a number", dial (2), "1.5", 15.0 },
        { "note: a note's name", note, "C4", 64.0 },       { "note: a number", note, "61", 61.0 },
    };

    for (auto const& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto s = c.make();
        // The false makes the box editable; 60 by 20 is its size.
        s->setTextBoxStyle (juce::Slider::TextBoxBelow, false, 60, 20);
        s->setValue (64.0, juce::dontSendNotification);
        juce::Label* box = nullptr;

        // The slider does not hand out its value box, so it is found among the children by its
        // type.
        for (auto* child : s->getChildren())
            if (auto* label = dynamic_cast<juce::Label*> (child))
                box = label;

        ASSERT_NE (box, nullptr);
        // The synchronous notification makes the label report its new text at once, as it does at
        // the end of an edit, so the value can be checked on the next line without pumping.
        box->setText (c.typed, juce::sendNotificationSync);
        EXPECT_DOUBLE_EQ (s->getValue(), c.value);
        EXPECT_EQ (box->getText(), s->getTextFromValue (c.value)) << "the box shows the value";
    }
}

TEST (SliderText, ChoiceNamesUnitsAndPercent)
{
    struct Case
    {
        char const* name;
        bool names;
        bool percent;
        char const* unit;
        int mode;
        double value;
        char const* text;
    };

    // With three names, index 3 is the first one past the end and gives N/A, while a negative
    // index gives an empty text. The percent sign comes before the unit, and both are added after
    // the name or the number.
    Case const cases[] = {
        { "a name", true, false, "", 0, 1, "Saw" },
        { "past the names", true, false, "", 0, 3, "N/A" },
        { "no choice", true, false, "", 0, -1, "" },
        { "a name with percent and unit", true, true, " dB", 0, 1, "Saw% dB" },
        { "percent after tenths", false, true, "", 2, 123, "12.3%" },
        { "unit after the plain text", false, false, " ms", 0, 20, "20 ms" },
    };

    for (auto const& c : cases)
    {
        SCOPED_TRACE (c.name);
        Parameter p ("synth/test/p", 0);
        p.percent = c.percent;
        p.unit_text = c.unit;
        MySlider s ("s");
        // Starts at -1 so that the "no choice" value is a legal slider value.
        s.setRange (-1.0, 127.0, 1.0);
        s.set_param (&p);
        s.display_mode = c.mode;

        if (c.names)
            s.choice_names = { "Sine", "Saw", "Square" };

        EXPECT_EQ (s.getTextFromValue (c.value), c.text);
    }
}

//==============================================================================
// Caption and choice box

TEST (SliderLayout, CaptionAboveTheSlider)
{
    MySlider s ("Cutoff");
    s.setBounds (0, 0, 100, 80);
    s.set_has_label (true, -1, 20, 0, 0, "cutoff_caption");

    auto* caption = s.get_caption();
    ASSERT_NE (caption, nullptr);
    EXPECT_EQ (caption->getParentComponent(), &s);
    EXPECT_TRUE (caption->isVisible());
    EXPECT_EQ (caption->getText(), "Cutoff");
    EXPECT_EQ (caption->control_name, "cutoff_caption");
    EXPECT_FLOAT_EQ (caption->getFont().getHeight(), 20.0f);
    EXPECT_EQ (caption->findColour (juce::Label::textColourId), juce::Colours::white);
    EXPECT_FALSE (caption->hitTest (10, 5)) << "the caption lets presses through to the slider";
    // The side margins are 3 percent of the width, so 100 leaves 3 on each side and 94 between.
    // The height is the font height plus 2.
    EXPECT_EQ (caption->getBounds(), juce::Rectangle<int> (3, 0, 94, 22));

    // The layout width wins over the slider's; a proportional height scales the font size.
    s.layout_width = 200;
    s.caption_height = 1.2;
    // The two fields are plain members and setting them moves nothing, so the layout is run by
    // hand.
    s.resized();
    // 1.2 times the font height of 20 gives 24. Below, a width of 200 gives margins of 6 and a
    // caption 188 wide and 24 + 2 high.
    EXPECT_EQ (s.caption_height_px(), 24);
    EXPECT_EQ (caption->getBounds(), juce::Rectangle<int> (6, 0, 188, 26));

    // Turning the label off drops the caption, so the pointer taken above must not be used after
    // this call.
    s.set_has_label (false, -1, -1, 0, 0, {});
    EXPECT_EQ (s.get_caption(), nullptr);
}

TEST (SliderLayout, VerticalBarCaptionIsTurned)
{
    MySlider s ("Level");
    s.setSliderStyle (juce::Slider::LinearBarVertical);
    s.setBounds (0, 0, 30, 120);
    s.set_has_label (true, -1, 15, 0, 0, {});

    ASSERT_NE (s.get_caption(), nullptr);
    EXPECT_EQ (s.get_caption()->vertical_text, 1);
    // The caption is 122 wide on a slider of width 30: a turned caption is not cut down to the
    // slider's width.
    EXPECT_EQ (s.get_caption()->getBounds(), juce::Rectangle<int> (0, 0, 122, 120));
}

TEST (SliderLayout, ChoiceBoxSitsBelowTheCaption)
{
    for (auto const with_caption : { false, true })
    {
        SCOPED_TRACE (with_caption ? "with caption" : "without caption");
        MySlider s ("Wave");
        s.setBounds (0, 0, 100, 80);
        s.set_has_label (with_caption, -1, 15, 0, 0, {});
        s.set_choice_box (std::make_unique<juce::ComboBox>());

        EXPECT_EQ (s.get_choice_box()->getParentComponent(), &s);
        // The box has the caption's side margins. Its top is at 15 + 2 = 17, the bottom edge of
        // the caption, or at 0 when there is none.
        EXPECT_EQ (s.get_choice_box()->getBounds(), juce::Rectangle<int> (3, with_caption ? 17 : 0, 94, 20));
    }
}

TEST (SliderLayout, ChoiceBoxFollowsTheValueAcrossTheRange)
{
    MySlider s ("Wave");
    s.setRange (10.0, 20.0, 1.0);
    s.set_choice_box (std::make_unique<juce::ComboBox>());
    auto& box = *s.get_choice_box();

    // Item ids start at 1 because JUCE uses id 0 for "nothing selected"; the tests below work with
    // indexes, which start at 0.
    for (int i = 0; i < 6; ++i)
        box.addItem ("w" + juce::String (i), i + 1);

    // The index runs over the box from the range's minimum to its maximum.
    struct Case { double value; int index; };
    // The index is the place in the range times the last index, cut to a whole number: 15 is
    // halfway, 0.5 * 5 = 2.5, which gives 2. The value 10 comes last because setRange has already
    // put the slider there, and setting an unchanged value sends no notification.
    for (auto const c : { Case { 15, 2 }, Case { 20, 5 }, Case { 12, 1 }, Case { 10, 0 } })
    {
        SCOPED_TRACE (c.value);
        s.setValue (c.value, juce::sendNotificationSync);
        EXPECT_EQ (box.getSelectedItemIndex(), c.index);
    }

    // A choice in the box sets the slider to its index (asynchronously), as a choice knob has it.
    s.setRange (0.0, 5.0, 1.0);
    box.setSelectedItemIndex (4, juce::sendNotificationSync);
    // The box's choice reaches the slider through the message loop, so the value is not there
    // until it has been pumped.
    kf_test::pump_pending();
    EXPECT_EQ (s.getValue(), 4.0);
    EXPECT_EQ (box.getSelectedItemIndex(), 4);

    // The value text selects by the value itself; past the items it selects nothing.
    s.getTextFromValue (3);
    // Asking for the text has a side effect: it moves the selection in the attached box. Code that
    // formats a value on such a slider also changes what the box shows.
    EXPECT_EQ (box.getSelectedItemIndex(), 3);
    s.getTextFromValue (40);
    EXPECT_EQ (box.getSelectedItemIndex(), -1);
}

TEST (SliderLayout, ChoiceBoxWithoutItemsSelectsNothing)
{
    MySlider s ("Wave");
    s.setRange (0.0, 10.0, 1.0);
    s.set_choice_box (std::make_unique<juce::ComboBox>());
    s.setValue (5.0, juce::sendNotificationSync);
    // With no items there is no valid index, and a value halfway up the range must not select one.
    EXPECT_EQ (s.get_choice_box()->getSelectedItemIndex(), -1);
}

//==============================================================================
// Colours

// The colours a parameter gives (thumb, fill) are drawn: the value box stays as it is, an edit
// typed into it included. A text-box colour reaches the value box, which keeps its value.
TEST (SliderColours, DrawnColoursLeaveTheValueBoxAndTextColoursReachIt)
{
    MySlider slider ("Coloured");
    slider.setRange (0, 127, 1);
    slider.setTextBoxStyle (juce::Slider::TextBoxBelow, false, 40, 20);
    slider.setValue (42, juce::dontSendNotification);
    // Searches again on each call, because a JUCE slider can delete its value box and build a new
    // one; a pointer kept across a colour change could be left dangling.
    auto const value_box = [&slider] () -> juce::Label* {
        for (auto* child : slider.getChildren())
            if (auto* label = dynamic_cast<juce::Label*> (child))
                return label;
        return nullptr;
    };

    auto* box = value_box();
    ASSERT_NE (box, nullptr);
    box->setEditable (true);
    box->showEditor();
    ASSERT_NE (box->getCurrentTextEditor(), nullptr);
    // The false keeps the editor from announcing the change, so the 9 stays an open edit and the
    // slider's value is still 42.
    box->getCurrentTextEditor()->setText ("9", false);

    slider.setColour (juce::Slider::thumbColourId, juce::Colours::red);
    slider.setColour (juce::Slider::rotarySliderFillColourId, juce::Colours::red);
    ASSERT_EQ (value_box(), box) << "a drawn colour keeps the value box";
    ASSERT_NE (box->getCurrentTextEditor(), nullptr) << "and the edit typed into it";
    EXPECT_EQ (box->getCurrentTextEditor()->getText(), "9");
    // The true discards the typed 9, which is why the box reads 42 at the end.
    box->hideEditor (true);

    slider.setColour (juce::Slider::textBoxTextColourId, juce::Colours::yellow);
    // Looks the box up afresh and does not reuse the earlier pointer, since a text colour may
    // bring a new label.
    ASSERT_NE (value_box(), nullptr);
    EXPECT_EQ (value_box()->findColour (juce::Label::textColourId), juce::Colours::yellow);
    EXPECT_EQ (value_box()->getText(), "42");
}

// set_style leaves a slider as setSliderStyle then setTextBoxStyle leave it: the style, the
// value box (or none) with its place, size, text and read-only state, and the colours the
// parameter gives.
TEST (SliderColours, SetStyleInOneStepLeavesWhatTheTwoStepsLeave)
{
    using S = juce::Slider;
    struct Case { S::SliderStyle style; S::TextEntryBoxPosition box; bool read_only; };
    // The rows cover a slider without a box, three box positions and one read-only box.
    Case const cases[] = {
        { S::RotaryVerticalDrag, S::NoTextBox, false },
        { S::LinearHorizontal, S::TextBoxRight, false },
        { S::LinearVertical, S::TextBoxBelow, true },
        { S::IncDecButtons, S::TextBoxAbove, false },
    };

    auto value_box = [] (MySlider& slider) -> juce::Label* {
        for (auto* child : slider.getChildren())
            if (auto* label = dynamic_cast<juce::Label*> (child))
                return label;
        return nullptr;
    };

    for (auto const& c : cases)
    {
        SCOPED_TRACE ((int) c.style);
        MySlider one ("One"), two ("Two");

        for (auto* slider : { &one, &two })
        {
            slider->setRange (0, 127, 1);
            // Set before the style, so the value box that the style creates has to pick up 42 by
            // itself.
            slider->setValue (42, juce::dontSendNotification);
            slider->setBounds (0, 0, 120, 90);
        }

        one.set_style (c.style, c.box, c.read_only, 40, 20);
        two.setSliderStyle (c.style);
        two.setTextBoxStyle (c.box, c.read_only, 40, 20);

        EXPECT_EQ (one.getSliderStyle(), two.getSliderStyle());
        EXPECT_EQ (one.getTextBoxPosition(), two.getTextBoxPosition());
        EXPECT_EQ (one.isTextBoxEditable(), two.isTextBoxEditable());
        // Both sliders must have a box or both must lack one. Stopping here on a difference keeps
        // the block below from dereferencing a null pointer for the second slider.
        ASSERT_EQ (value_box (one) == nullptr, value_box (two) == nullptr);
        EXPECT_EQ (one.getNumChildComponents(), two.getNumChildComponents());

        if (auto* box = value_box (one))
        {
            EXPECT_EQ (box->getBounds(), value_box (two)->getBounds());
            EXPECT_EQ (box->getText(), "42");
            EXPECT_EQ (box->isEditable(), ! c.read_only);
        }
    }
}

//==============================================================================
// Presses

TEST (SliderPress, ResetModeSpringsBackToTheShiftCapturedValue)
{
    MySlider s ("s");
    make_knob (s);
    s.reset_mode = true;
    s.setValue (40.0, juce::dontSendNotification);

    std::vector<int> heard;
    s.onValueChange = [&] { heard.push_back ((int) s.getValue()); };

    // The shift press at 40 stores 40 as the home value. The drag of 50 pixels reaches 90, which
    // is kept as the release value, and the release returns the slider to 40.
    press_drag_release (s, shift_left, 50.0f);
    EXPECT_EQ (s.reset_value, 40);
    EXPECT_EQ (s.release_value, 90);
    EXPECT_EQ (s.getValue(), 40.0);
    ASSERT_FALSE (heard.empty());
    EXPECT_EQ (heard.back(), 40) << "the spring-back is told at once";

    // A plain press keeps the home value.
    press_drag_release (s, left, 30.0f);
    EXPECT_EQ (s.reset_value, 40);
    // 40 + 30: the drag starts from the home value, to which the previous release had returned the
    // slider.
    EXPECT_EQ (s.release_value, 70);
    EXPECT_EQ (s.getValue(), 40.0);

    // Outside reset mode the slider stays where it was left.
    s.reset_mode = false;
    press_drag_release (s, left, 10.0f);
    EXPECT_EQ (s.getValue(), 50.0);
}

TEST (SliderPress, MappingModesPickInsteadOfMoving)
{
    using M = Mapping::MappingMode;
    using Pick = Picks::Pick;

    struct Case
    {
        char const* name;
        M mode;
        bool with_parameter;
        bool allow_selection;
        // Holds mode and selected state only; the control is added in the loop, where the slider
        // exists.
        std::vector<std::pair<M, int>> picks;   // after two presses
        bool moves;
        bool selected;
    };

    // Pick mode reports MAPPING_NONE with state 0 on both presses, while the exclusion and
    // selection modes flip the state from 1 to 0. A parameter that does not allow selection gives
    // no report. XY reports once for two presses and is the one row in which the drags still move
    // the value.
    Case const cases[] = {
        { "pick reports once per press", M::MAPPING_PICK, true, true, { { M::MAPPING_NONE, 0 }, { M::MAPPING_NONE, 0 } }, false, false },
        { "exclusion toggles", M::MAPPING_EXCLUDE_RAND, true, true, { { M::MAPPING_EXCLUDE_RAND, 1 }, { M::MAPPING_EXCLUDE_RAND, 0 } }, false, false },
        { "exclusion refused", M::MAPPING_EXCLUDE_MORPH, true, false, {}, false, false },
        { "pick without parameter", M::MAPPING_PICK, false, true, { { M::MAPPING_NONE, 0 }, { M::MAPPING_NONE, 0 } }, false, false },
        { "selection without parameter", M::MAPPING_SELECT, false, true, { { M::MAPPING_SELECT, 1 }, { M::MAPPING_SELECT, 0 } }, false, false },
        { "XY reports a new slider once and moves", M::MAPPING_XY, false, true, { { M::MAPPING_XY, 0 } }, true, false },
    };

    for (auto const& c : cases)
    {
        SCOPED_TRACE (c.name);
        Parameter p ("synth/test/p", 0);
        p.allow_selection = c.allow_selection;
        Picks target;
        MySlider s ("s");
        make_knob (s);
        s.setValue (40.0, juce::dontSendNotification);

        if (c.with_parameter)
            s.set_param (&p);

        // The false starts the slider unselected, so the first accepted toggle reports 1.
        s.ci_set_mapping_target (&target, c.mode, false);
        press_drag_release (s, left, 10.0f);
        press_drag_release (s, left, 10.0f);

        std::vector<Pick> expected;
        for (auto const& [mode, selected] : c.picks)
            expected.push_back ({ &s, mode, selected });

        EXPECT_EQ (target.got, expected);
        EXPECT_EQ (s.getValue() != 40.0, c.moves);
        // False throughout, because the rows that toggle have been pressed twice and are back
        // where they began.
        EXPECT_EQ (s.mapping_target_selected, c.selected);
    }

    // The pointer is static and outlives the sliders. The last row's slider has been destroyed by
    // now, so any value but null would point to freed memory.
    EXPECT_EQ (MySlider::m_p_last_selected, nullptr) << "a deleted slider is forgotten";
}

TEST (SliderPress, SelectionShowsInTheMappingColour)
{
    // The skin is global to the application. Its style is put back on the last line, and the
    // EXPECT checks in between do not leave the test early, so that line is reached even when one
    // of them fails.
    auto const saved = kel_app::AppState::m_current_skin.m_style;
    kel_app::AppState::m_current_skin.m_style = -1;

    Parameter p ("synth/test/p", 0);
    Picks target;
    MySlider s ("s");
    make_knob (s);
    s.set_param (&p);
    s.ci_set_mapping_target (&target, Mapping::MAPPING_EXCLUDE_RAND, false);

    // Paints the slider into an image and reads a pixel near the corner, away from the knob, so
    // the colour is that of the mapping overlay alone.
    auto const corner = [&] { return s.createComponentSnapshot (s.getLocalBounds()).getPixelAt (1, 1); };
    EXPECT_TRUE (near (corner(), juce::Colour (kel_gui::UIControl::mapping_off_colour)));

    // No drag is needed: the press by itself toggles the selection.
    press_drag_release (s, left, 0.0f);
    EXPECT_TRUE (s.mapping_target_selected);
    EXPECT_TRUE (near (corner(), juce::Colour (kel_gui::UIControl::mapping_on_colour)));

    s.ci_set_mapping_target (nullptr, Mapping::MAPPING_NONE, false);
    EXPECT_EQ (corner().getAlpha(), 0) << "no mapping, no overlay";

    kel_app::AppState::m_current_skin.m_style = saved;
}

//==============================================================================
// Control operations

TEST (SliderControl, OperationsOfTheParameterContract)
{
    MySlider s ("s");
    s.setRange (-64.0, 63.0, 1.0);
    std::vector<int> heard;
    s.onValueChange = [&] { heard.push_back ((int) s.getValue()); };

    EXPECT_EQ (s.get_min(), -64);
    EXPECT_EQ (s.get_max(), 63);
    EXPECT_EQ (s.ci_get_real_control(), nullptr);
    EXPECT_EQ (s.xy_kind, kel_gui::XYSource_Interface::Kind::slider);
    EXPECT_EQ (s.xy_control, &s);

    // Values from the model and from an XY pad notify later, on the message loop.
    s.ci_set_value (12);
    EXPECT_EQ (s.getValue(), 12.0);
    // The value is already in place while the listener has not been told, so code that reacts to
    // onValueChange runs later than the caller.
    EXPECT_TRUE (heard.empty());
    kf_test::pump_pending();
    EXPECT_EQ (heard, (std::vector<int> { 12 }));

    // Calls set_value through the interface, the way an XY pad holds the slider.
    kel_gui::XYSource_Interface& source = s;
    source.set_value (-20);
    kf_test::pump_pending();
    EXPECT_EQ (heard, (std::vector<int> { 12, -20 }));

    s.ci_set_double_click (true, 5.0);
    EXPECT_TRUE (s.isDoubleClickReturnEnabled());
    EXPECT_EQ (s.getDoubleClickReturnValue(), 5.0);

    s.ci_show_step_auto (true);
    EXPECT_TRUE (s.step_auto);
    s.can_map = false;
    EXPECT_FALSE (s.ci_can_map());

    // A mapping target disables the attached choice box until the mode ends.
    Picks target;
    s.set_choice_box (std::make_unique<juce::ComboBox>());
    // The last argument sets the selected state directly, so the slider counts as selected without
    // a press.
    s.ci_set_mapping_target (&target, Mapping::MAPPING_EXCLUDE_RAND, true);
    EXPECT_EQ (s.mapping_target, &target);
    EXPECT_EQ (s.mapping_mode, Mapping::MAPPING_EXCLUDE_RAND);
    EXPECT_TRUE (s.mapping_target_selected);
    EXPECT_FALSE (s.get_choice_box()->isEnabled());
    s.ci_set_mapping_target (nullptr, Mapping::MAPPING_NONE, false);
    EXPECT_TRUE (s.get_choice_box()->isEnabled());
}

//==============================================================================
// Note slider

TEST (NoteSliderText, NoteNames)
{
    struct Case
    {
        int value;
        int offset;
        char const* text;
    };

    // Twelve values make an octave and value 0 is C-2, so 60 / 12 - 2 = 3 gives C3. The offset is
    // added to the octave: 127 is G in octave 10 - 2 + 1 = 9. A negative value has no name,
    // whatever the offset.
    Case const cases[] = {
        { 0, 0, "C-2" }, { 60, 0, "C3" }, { 61, 0, "C#3" }, { 127, 0, "G8" }, { 127, 1, "G9" },
        { 11, -3, "B-5" }, { -1, 0, "" }, { -7, 0, "" }, { -13, 2, "" },
    };

    for (auto const& c : cases)
    {
        SCOPED_TRACE (juce::String (c.value) + " offset " + juce::String (c.offset));
        NoteSlider s ("Note", c.offset);
        EXPECT_EQ (s.getTextFromValue (c.value), c.text);
    }

    // However long the octave, the text stays within five characters.
    EXPECT_EQ (NoteSlider::note_text (120000, -2), "C9998");
    // 120000 / 12 is octave 10000, so "C10000" is cut to five characters. The second argument is
    // added to the octave as it is, without the -2 that the slider shows at offset 0. In the next
    // line "C#-20000" is cut the same way.
    EXPECT_EQ (NoteSlider::note_text (120000, 0), "C1000");
    EXPECT_EQ (NoteSlider::note_text (1, -20000), "C#-20");
}

TEST (NoteSliderText, OwnLookAndFeelAndPlainTypedNumbers)
{
    NoteSlider s ("Note", 0);
    // Includes -1, the value that shows as an empty text at the end of the test.
    s.setRange (-1.0, 127.0, 1.0);
    s.setTextBoxStyle (juce::Slider::TextBoxBelow, false, 80, 20);
    s.setValue (60.0, juce::dontSendNotification);

    EXPECT_NE (dynamic_cast<kel_gui::NoteSliderLAF*> (&s.getLookAndFeel()), nullptr);
    // The note slider's look and feel must also be a KnobforgeLookAndFeel, so that it still passes
    // as the application's own.
    EXPECT_NE (dynamic_cast<kel_gui::KnobforgeLookAndFeel*> (&s.getLookAndFeel()), nullptr);
    EXPECT_DOUBLE_EQ (s.getValueFromText ("64"), 64.0);

    juce::Label* box = nullptr;
    for (auto* child : s.getChildren())
        if (auto* label = dynamic_cast<juce::Label*> (child))
            box = label;

    ASSERT_NE (box, nullptr);
    EXPECT_EQ (box->getText(), "C3");
    EXPECT_TRUE (box->getFont().isBold());
    EXPECT_FLOAT_EQ (box->getFont().getHeight(), 14.0f);
    EXPECT_EQ (box->findColour (juce::Label::textColourId), juce::Colours::white);

    // The box follows the value even when no listener is told.
    s.setValue (-1.0, juce::dontSendNotification);
    EXPECT_EQ (box->getText(), "");
}

//==============================================================================
// Bound on a panel, against the emulated device

class SliderOnDevice : public kf_test::ReruzovOnDeviceTest
{
protected:
    void SetUp() override
    {
        // The device and the application must be running first, because the panel is built on the
        // application.
        start_and_fetch (Mode::reruzov);
        panel = std::make_unique<kel_gui::UIComponent_Base> (m_processor->get_app(), "Test");
        panel->setBounds (0, 0, 400, 300);
        panel->addAndMakeVisible (slider);
        make_knob (slider);
    }

    void TearDown() override
    {
        // Open menus are closed and the loop is pumped while the slider and the panel still exist,
        // so no pending menu callback meets a deleted control.
        juce::PopupMenu::dismissAllActiveMenus();
        kf_test::pump_pending();
        // Turned off again so that the right-click test does not leave the switch on.
        state().set_switch ("has_control_rhm", false);
        panel.reset();
    }

    kel_app::AppState& state() { return m_processor->get_app()->get_app_state(); }
    // The lookup is not checked, so a key has to exist in the fetched set.
    Parameter& param (char const* key) const { return *m_params->get_param_ (key); }

    bool bind (char const* key) { return panel->add_control_component (&slider, juce::String (key), -1); }

    MySlider slider { "Cutoff" };
    std::unique_ptr<kel_gui::UIComponent_Base> panel;
};

TEST_F (SliderOnDevice, MovesReachTheDeviceAndDeviceValuesComeBackSilently)
{
    struct Case
    {
        char const* key;
        std::vector<Bytes> sent;        // for a move to 100
        std::vector<Bytes> from_device;
        int shown;
    };

    // The cutoff is a single control change, 0x4a, with 0x64 = 100. The release takes three: 0x63
    // and 0x62 select the parameter number and 0x06 carries the value. The device answers with
    // 0x21, which is 33.
    std::vector<Case> const cases {
        { "/s1/filter/cutoff", { { 0xb0, 0x4a, 0x64 } }, { { 0xb0, 0x4a, 0x21 } }, 33 },
        { "/s1/env3/release", { { 0xb0, 0x63, 0x00 }, { 0xb0, 0x62, 0x13 }, { 0xb0, 0x06, 0x64 } },
          { { 0xb0, 0x63, 0x00 }, { 0xb0, 0x62, 0x13 }, { 0xb0, 0x06, 0x21 } }, 33 },
    };

    for (auto const& c : cases)
    {
        SCOPED_TRACE (c.key);
        // Page and slider are made anew for each row, so one row's binding does not carry over to
        // the next.
        kel_gui::UIComponent_Base page (m_processor->get_app(), "Page");
        MySlider s ("s");
        page.addAndMakeVisible (s);
        ASSERT_TRUE (page.add_control_component (&s, juce::String (c.key), -1));
        EXPECT_EQ (s.parameter, &param (c.key));
        EXPECT_EQ (s.findColour (juce::Slider::thumbColourId), m_params->get_colour (param (c.key).colour_index));

        m_device->clear_received();
        // With JUCE's default the change is announced asynchronously, so nothing has been sent
        // when this returns.
        s.setValue (100.0);
        // The move is delivered on the message loop, which a busy machine may take longer to run.
        EXPECT_TRUE (kf_test::pump_until ([this, &c] { settle(); return device_got().size() >= c.sent.size(); }));
        exchange();
        // The whole list is compared, so a repeated or additional message fails the test too.
        EXPECT_EQ (device_got(), c.sent);
        EXPECT_EQ (value (c.key), 100);

        m_device->clear_received();
        for (auto const& bytes : c.from_device)
            m_device->port().send_to_app (kf_test::EmulatedDevice::to_message (bytes));
        settle();
        // A device value reaches the control through this refresh, after settle has taken the
        // messages in.
        m_params->update_ui (false);
        exchange();
        EXPECT_EQ ((int) s.getValue(), c.shown);
        EXPECT_TRUE (device_got().empty()) << "a device value is not echoed";
    }
}

TEST_F (SliderOnDevice, ResetModeSendsTheSpringBack)
{
    ASSERT_TRUE (bind ("/s1/filter/cutoff"));
    slider.setValue (40.0);
    // The move is delivered on the message loop, which a busy machine may take longer to run.
    ASSERT_TRUE (kf_test::pump_until ([this] { exchange(); return value ("/s1/filter/cutoff") == 40; }));
    // Drops the messages of the move to 40, so that what is read below comes from the gesture
    // alone.
    m_device->clear_received();

    slider.reset_mode = true;
    press_drag_release (slider, shift_left, 50.0f);
    exchange();

    auto const got = device_got();
    ASSERT_FALSE (got.empty());
    // 0x28 is 40. The number of messages sent during the drag is left open, but the last one has
    // to be the home value, or the device would stay at 90.
    EXPECT_EQ (got.back(), (Bytes { 0xb0, 0x4a, 0x28 }));
    EXPECT_EQ (value ("/s1/filter/cutoff"), 40);
    EXPECT_EQ (slider.release_value, 90);
}

TEST_F (SliderOnDevice, RightClickOpensTheMappingMenuOrTheCallback)
{
    ASSERT_TRUE (bind ("/s1/filter/cutoff"));
    Menu_Listener window;
    slider.listener = &window;

    struct Case
    {
        char const* name;
        bool switch_on;
        bool callback;
        bool can_map;
        int menus;
        int callbacks;
        bool moves;
    };

    // The switch comes first: when it is off, neither the menu nor the callback gets the press.
    // When it is on, the callback wins over the menu and does not need can_map. If nothing takes
    // the press, the right-button drag moves the value like a left one.
    Case const cases[] = {
        { "the menu", true, false, true, 1, 0, false },
        { "the callback instead of the menu", true, true, true, 0, 1, false },
        { "the callback even when it cannot map", true, true, false, 0, 1, false },
        { "cannot map: a plain press", true, false, false, 0, 0, true },
        { "switch off: a plain press", false, true, true, 0, 0, true },
    };

    for (auto const& c : cases)
    {
        SCOPED_TRACE (c.name);
        state().set_switch ("has_control_rhm", c.switch_on);
        MySlider s ("s");
        panel->addAndMakeVisible (s);
        make_knob (s);
        // The parameter is attached directly and not through the panel, as the rows look at the
        // press and not at what is sent.
        s.set_param (&param ("/s1/filter/cutoff"));
        s.listener = &window;
        s.can_map = c.can_map;
        s.setValue (40.0, juce::dontSendNotification);
        int callbacks = 0;

        if (c.callback)
            s.right_click_callback = [&] { ++callbacks; };

        // The listener is shared by the rows, so its count starts again for each.
        window.info_asked = 0;
        press_drag_release (s, right, 10.0f);
        // The menu must be gone before this row's slider is destroyed at the end of the loop body.
        juce::PopupMenu::dismissAllActiveMenus();
        kf_test::pump_pending();

        EXPECT_EQ (window.info_asked, c.menus);
        EXPECT_EQ (callbacks, c.callbacks);
        EXPECT_EQ (s.getValue() != 40.0, c.moves);
    }
}

TEST_F (SliderOnDevice, OptionButtonsTakeThePress)
{
    Option_Listener options;
    // Names the option buttons that this slider answers to; option_name below is the one it
    // reports itself on a shift press.
    slider.option_button_names = { "select_xy" };
    slider.long_press_listener = &options;
    slider.option_name = "seq_auto";
    slider.setValue (40.0, juce::dontSendNotification);

    // Shift reports the slider's own option; a held option button reports itself.
    press_drag_release (slider, shift_left, 10.0f);
    // The value 1 marks the option button as held, and the 0 set after the press releases it for
    // the last part of the test.
    state().add_option_button ("select_xy", 1);
    press_drag_release (slider, left, 10.0f);
    state().set_option_button_val ("select_xy", 0);

    using Got = std::vector<std::pair<juce::Component*, juce::String>>;
    EXPECT_EQ (options.got, (Got { { &slider, "seq_auto" }, { &slider, "select_xy" } }));
    // Two drags of 10 pixels have left the value alone, since the listener took both presses.
    EXPECT_EQ (slider.getValue(), 40.0);

    // With no option held the press moves the slider.
    press_drag_release (slider, left, 10.0f);
    // 40 + 10 at one step per pixel.
    EXPECT_EQ (slider.getValue(), 50.0);
}

} // namespace
