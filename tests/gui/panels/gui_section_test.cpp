// Parameter sections: options, header layout, colours, the dirty mark, value routing and arrow
// keys, the header menu and its actions against the emulated device, title clicks in the
// exclusion modes, custom buttons and the touch option strip.

#include "kel_app/AppState.h"
#include "kel_gui/main/MainGUI_Base.h"
#include "kel_gui/labelled/LabelMultiCombo.h"
#include "kel_gui/labelled/LabelSlider.h"
#include "kel_gui/section/UIComponent_Section.h"
#include "kel_midi/params/Parameters.h"
#include "support/device/ReruzovOnDevice.h"
#include "support/views/Screenshots.h"

#include <thread>

namespace
{

using Bytes = kf_test::EmulatedDevice::Bytes;
using kel_gui::UIComponent_Section;

// A section that records what it passes on.
struct Recording_Section : UIComponent_Section
{
    using UIComponent_Section::UIComponent_Section;
    // Both overrides only append to a list in order of arrival, so a test reads back() for the
    // latest report and compares the whole list when no extra report may have come in.
    void custom_button_pressed (int index, bool state) override { pressed.emplace_back (index, state); }
    void combo_changed (int index) override { combo_picks.push_back (index); }
    std::vector<std::pair<int, bool>> pressed;
    std::vector<int> combo_picks;
};

// Sections under test are real ones attached to the running app and its window. What they send
// ends up at the emulated device, so most behaviour is checked by comparing the bytes it received.
class GuiSectionTest : public kf_test::ReruzovOnDeviceTest
{
protected:
    void SetUp() override { start_and_fetch (Mode::reruzov); }

    kel_app::AudioApp_Interface* app() const { return m_processor->get_app(); }
    // Precondition: the app's main GUI exists and derives from MainGUI_Base, because the result of
    // the cast is dereferenced directly.
    kel_gui::MainGUI_Base& window() const { return *dynamic_cast<kel_gui::MainGUI_Base*> (app()->get_main_gui_interface()); }

    // Sets nothing but the instance, so every other option keeps its default.
    static UIComponent_Section::Options part (int instance)
    {
        UIComponent_Section::Options o;
        o.synth_instance = instance;
        return o;
    }

    // The filter section of a synth part, built from its parameters and laid out.
    std::unique_ptr<Recording_Section> filter (int instance = 0, int width = 500, int height = 220)
    {
        auto s = std::make_unique<Recording_Section> (app(), "/filter", "Filter", 4, part (instance));
        // The prefix is read back from the section instead of repeating "/filter": the constructor
        // has already qualified it with the instance, so instance 0 binds to keys such as
        // "/s1/filter/cutoff".
        s->set_parameters (*m_params, s->get_prefix(), true);
        s->setSize (width, height);
        s->ui_post_create();
        return s;
    }

    // The section's live values become the patch's, so that only the test's edits differ.
    void align_to_patch (UIComponent_Section const& s) const
    {
        for (auto* p : s.get_params())
            p->set_val (patch_value (p->key), kel_midi::Set::no_dirty_notice);
    }

    // The stored patch holds the live values: nothing is dirty.
    static void mark_clean (UIComponent_Section& s)
    {
        // Dirtiness is a comparison of val with stored_val, so copying one into the other makes
        // every parameter of the section count as unedited.
        for (auto* p : s.get_params())
            p->stored_val = (int) p->val;

        // Changing stored_val by hand tells the section nothing. It has to re-evaluate here, or
        // the title could keep a mark from before.
        s.update_dirty_state (true, false);
    }

    // What Init sends: the default of every parameter that differs from it, in registry order.
    static std::vector<Bytes> defaults_of (UIComponent_Section const& s)
    {
        // Has to be called before Init runs, since it compares the live values with the defaults
        // and values that Init has already put back would drop out of the list. Each entry is a
        // three-byte control change on the first MIDI channel: 0xb0, the controller number, the
        // default converted to its MIDI value.
        std::vector<Bytes> sent;

        for (auto* p : s.get_params())
            if (p->value_or_default() != p->default_val)
                sent.push_back ({ 0xb0, (juce::uint8) p->cc, (juce::uint8) p->get_midi_val (p->default_val) });

        return sent;
    }

    // The patch's value of a parameter: what Reset and A/B return to.
    int patch_value (juce::String const& key) const { return m_params->get_current_patch()->get_val (key, -1, "t"); }

    // In the expected byte lists cutoff appears as controller 74 and res as controller 71. Where
    // both are sent, res comes first, because sending follows registry order.
    static constexpr char const* cutoff = "/s1/filter/cutoff";
    static constexpr char const* res = "/s1/filter/res";
};

//==============================================================================
// Options and registration

TEST_F (GuiSectionTest, OptionsNumberThePrefixTitleAndIndexAndTheInstanceQualifiesThem)
{
    struct Case
    {
        char const* label;
        int number, instance, windows_synths;
        bool space, in_title, in_prefix;
        char const* prefix;
        char const* title;
        int index, colour_index;
    };

    // The number counts from zero and is shown from one: number 2 gives "/ss/sc3" and "Sidechain
    // 3", while the index becomes 77 + 2 = 79. A second synth instance adds 200, so 77 becomes 277
    // and the prefix gains "/s2", but only if the window has more than one synth. Number and title
    // text are independent: with both flags off, number 1 still moves the index to 78.
    Case const cases[] = {
        { "plain", -1, -1, 2, true, true, true, "/ss/sc", "Sidechain", 77, -1 },
        { "number 2 shows 3", 2, -1, 2, true, true, true, "/ss/sc3", "Sidechain 3", 79, -1 },
        { "no space", 2, -1, 2, false, true, true, "/ss/sc3", "Sidechain3", 79, -1 },
        { "number kept out of title and prefix", 1, -1, 2, true, false, false, "/ss/sc", "Sidechain", 78, -1 },
        { "synth 2 of two", -1, 1, 2, true, true, true, "/s2/ss/sc", "Sidechain", 277, -1 },
        { "synth 2 of one", -1, 1, 1, true, true, true, "/ss/sc", "Sidechain", 77, -1 },
    };

    for (auto const& c : cases)
    {
        SCOPED_TRACE (c.label);
        // Set before the section is constructed, because this count decides whether instance 1 is
        // qualified at all.
        window().set_num_synth_instances (c.windows_synths);
        UIComponent_Section::Options o;
        o.number = c.number;
        o.synth_instance = c.instance;
        o.number_space = c.space;
        o.number_in_title = c.in_title;
        o.number_in_prefix = c.in_prefix;
        UIComponent_Section s (app(), "/ss/sc", "Sidechain", 77, o);
        EXPECT_EQ (s.get_prefix(), c.prefix);
        EXPECT_EQ (s.title.getText(), c.title);
        EXPECT_EQ (s.title.getName(), juce::String ("Section:") + c.title);
        EXPECT_EQ (s.get_section_index(), c.index);
        EXPECT_EQ (s.get_preset_kind(), 77) << "the preset kind is the constructor's index";
        EXPECT_EQ (s.get_control_label_size(), 14) << "the device window's caption size";
    }

    window().set_num_synth_instances (-1);
    UIComponent_Section::Options no_presets;
    // Without load and save the section has no preset kind, so -1 is expected in place of the
    // constructor's 78. The explicit text size likewise replaces the window's 14.
    no_presets.load_save = false;
    no_presets.label_text_size = 13;
    UIComponent_Section s (app(), "/ss/delay", "Delay", 78, no_presets);
    EXPECT_EQ (s.get_preset_kind(), -1);
    EXPECT_EQ (s.get_control_label_size(), 13);
}

TEST_F (GuiSectionTest, TheWindowListsASectionAndItsTitleUntilTheSectionGoes)
{
    // The window may already hold sections of its own, so the test compares against these counts
    // instead of fixed numbers.
    auto const sections_before = window().get_sections().size();
    auto const titles_before = window().get_section_titles().size();
    {
        // The inner scope ends the section's life. The counts checked after it show that
        // destruction takes both the section and its title out of the window's lists.
        auto s = filter();
        ASSERT_EQ (window().get_sections().size(), sections_before + 1);
        EXPECT_EQ (window().get_sections().back(), s.get());
        EXPECT_EQ (window().get_section_titles().back(), &s->title);
        EXPECT_EQ (s->title.selection_index, 4) << "the title's section index before the synth offset";
        EXPECT_EQ (s->title.texts[kel_gui::MyLabel::text_shift], "Rand Dials");
        EXPECT_EQ (s->title.texts[kel_gui::MyLabel::text_cmd], "Rand All");
        // The list is a child of the window's content and not of the section, because a JUCE child
        // is clipped to its parent's bounds and a small section would cut it off.
        EXPECT_EQ (s->preset_list.getParentComponent(), &window().get_content_component());
    }
    EXPECT_EQ (window().get_sections().size(), sections_before);
    EXPECT_EQ (window().get_section_titles().size(), titles_before);
    window().highlight_section_labels (true, 1);   // touches no freed title
    window().show_dirty_state (true);
}

//==============================================================================
// Header layout, paint and colours

TEST_F (GuiSectionTest, TheTopHeaderPlacesTitleButtonsAndBody)
{
    if (kel_app::AppState::m_tablet || kel_app::AppState::m_phone)
        GTEST_SKIP() << "desktop sizes and the desktop paste";

    auto s = filter (0, 400, 200);
    EXPECT_EQ (s->header_height(), 21);
    // The body keeps a margin of 3 pixels on all sides below the header: y = 21 + 3 = 24, width =
    // 400 - 2 * 3 = 394, height = 200 - 24 - 3 = 173.
    EXPECT_EQ (s->get_body(), juce::Rectangle<int> (3, 24, 394, 173));
    EXPECT_TRUE (s->opt_btn.isVisible());
    EXPECT_TRUE (s->ab_btn.isVisible());
    EXPECT_EQ (s->opt_btn.getRight(), 400 - 4) << "the options button ends the right group";
    EXPECT_EQ (s->opt_btn.getWidth(), 48) << "1.2 x the button width of 40";
    EXPECT_EQ (s->ab_btn.getWidth(), 34) << "0.85 x the button width";
    EXPECT_EQ (s->get_header_left(), s->ab_btn.getX());
    // By default the title spans the whole header less 2 pixels at each edge, 400 - 4 = 396 wide
    // and 21 - 4 = 17 high, and so runs underneath the buttons.
    EXPECT_EQ (s->title.getBounds(), juce::Rectangle<int> (2, 2, 396, 17));

    // The header flags are plain fields that trigger no layout, so each change needs an explicit
    // resized(). Two rows of 21 give 42, and the margin of 3 puts the body at 45.
    s->double_header = true;
    s->resized();
    EXPECT_EQ (s->header_height(), 42);
    EXPECT_EQ (s->get_body().getY(), 45);

    s->double_header = false;
    // The compact header swaps the axes: the 21 pixels now come off the left side, so x = 21 + 3 =
    // 24, width = 400 - 24 - 3 = 373 and height = 200 - 2 * 3 = 194.
    s->compact_header = true;
    s->resized();
    EXPECT_EQ (s->get_body(), juce::Rectangle<int> (24, 3, 373, 194)) << "the side strip takes the header height";
    EXPECT_EQ (s->title.vertical_text, 1);
    EXPECT_EQ (s->opt_btn.getButtonText(), ">");

    s->compact_header = false;
    // At 6 pixels the two side margins of 3 use up the full width, so the body is empty but must
    // not turn negative.
    s->setSize (6, 200);
    EXPECT_EQ (s->get_body().getWidth(), 0) << "narrower than 7 pixels";
    s->setSize (0, 200);
    EXPECT_TRUE (s->draw_label().isEmpty());
}

// Checks the placement twice, first through the title's bounds and then through the pixels drawn,
// since a correct rectangle alone does not show where the letters land.
TEST_F (GuiSectionTest, ARightJustifiedTitleEndsBeforeTheHeaderButtons)
{
    if (kel_app::AppState::m_tablet || kel_app::AppState::m_phone)
        GTEST_SKIP() << "desktop sizes";

    using J = juce::Justification;

    struct Case
    {
        char const* name;
        bool left, right, twice;
        int justification;
        bool ends_before_buttons;
    };

    // The rows also fix the precedence between the flags: a double header overrides both sides,
    // and left overrides right. Only a title that really ends up right-justified is shortened,
    // because only its letters would otherwise run into the buttons.
    Case const cases[] = {
        { "centred", false, false, false, J::centred, false },
        { "right", false, true, false, J::centredRight, true },
        { "left wins over right", true, true, false, J::centredLeft, false },
        { "a double header keeps its top-left title", false, true, true, J::topLeft, false },
    };

    auto s = filter (0, 400, 200);

    for (auto const& c : cases)
    {
        SCOPED_TRACE (c.name);
        s->label_left = c.left;
        s->label_right = c.right;
        s->double_header = c.twice;
        s->resized();
        EXPECT_EQ (s->title.getJustificationType().getFlags(), c.justification);
        EXPECT_EQ (s->title.getX(), 2);
        // The full-width title ends at 2 + 396 = 398. The shortened one stops 4 pixels before the
        // A/B button, which is the leftmost of the right group.
        EXPECT_EQ (s->title.getRight(), c.ends_before_buttons ? s->ab_btn.getX() - 4 : 398);
    }

    // Drawn: the title's letters stand just left of "A/B", none in the left half.
    s->label_left = s->double_header = false;
    s->label_right = true;
    s->resized();
    auto const image = s->createComponentSnapshot (s->getLocalBounds());
    kf_test::save_png (image, "section_title_right.png");
    auto const text = s->title.findColour (juce::Label::textColourId);
    auto const row = s->title.getBounds();
    // The left 200 pixels of the title row must hold no pixel close to the text colour, which a
    // centred or left-justified title would break.
    EXPECT_EQ (kf_test::pixels_near (image, row.withWidth (200), text, 40), 0);
    // The search area is the 60 pixels up to the A/B button and ends exactly at its edge, so the
    // button's own letters cannot be counted as title text.
    EXPECT_GT (kf_test::pixels_near (image, row.withLeft (s->ab_btn.getX() - 60).withRight (s->ab_btn.getX()), text, 40), 20);
}

// The menu flag takes precedence over the single offers: with it off the menu stays empty as well,
// although the options for its items keep their defaults.
TEST_F (GuiSectionTest, WithoutTheMenuFlagThereIsNoOptionsButton)
{
    UIComponent_Section::Options o;
    o.has_menu = false;   // copy/paste and load/save stay offered
    UIComponent_Section s (app(), "/ss/delay", "Delay", 78, o);
    s.setSize (300, 100);
    EXPECT_FALSE (s.opt_btn.isVisible());
    EXPECT_EQ (s.get_menu().getNumItems(), 0);
}

TEST_F (GuiSectionTest, HeaderColoursFollowTheColourMapTheDimmingAndTheLuminance)
{
    auto& state = app()->get_app_state();
    state.set_colour (0, juce::Colour (0xff80a0c0));
    state.set_colour (1, juce::Colour (0xfff0f0f0));

    struct Case { int index; float ui_dim; juce::uint32 background; juce::Colour text; };
    // All backgrounds carry the alpha 0xbf, about three quarters. Full dimming halves each
    // channel, so 80a0c0 becomes 405060, and a dimming of 0 leaves the colour as it is. The text
    // follows the brightness of the result: white on the dark 405060, black on the two lighter
    // backgrounds.
    Case const cases[] = {
        { 0, 1.0f, 0xbf405060, juce::Colours::white },
        { 0, 0.0f, 0xbf80a0c0, juce::Colours::black },
        { 1, 0.0f, 0xbff0f0f0, juce::Colours::black },
    };

    for (auto const& c : cases)
    {
        SCOPED_TRACE (c.index * 10 + (int) c.ui_dim);
        // The dimming is static and is set before filter() builds the section, so that the colours
        // come from this row's value.
        UIComponent_Section::m_ui_dim = c.ui_dim;
        // The row's index doubles as the synth instance, since a synth part takes the colour map
        // entry of its instance.
        auto s = filter (c.index);
        EXPECT_EQ (s->get_header_colour(), state.get_colour (c.index));
        EXPECT_EQ (s->title.findColour (juce::Label::backgroundColourId), juce::Colour (c.background));
        EXPECT_EQ (s->title.findColour (juce::Label::textColourId), c.text);

        // The strip under the title, left of the text, shows the background over black (the strip's,
        // then the title's own).
        auto const image = s->createComponentSnapshot (s->getLocalBounds());
        auto const bg = juce::Colour (c.background);
        // The background is translucent, so painting it twice gives a brighter result than once.
        // For a channel of 0x40 = 64, the first layer over black gives about 48 and the second
        // about 60.
        auto const expected = juce::Colours::black.overlaidWith (bg).overlaidWith (bg);
        // The area is 20 x 10 = 200 pixels. More than 150 have to match within the tolerance,
        // which leaves some room for edges.
        EXPECT_GT (kf_test::pixels_near (image, { 5, 6, 20, 10 }, expected, 6), 150);
    }

    // Every section shares this static value, so it goes back to 1.0 before other tests build
    // theirs.
    UIComponent_Section::m_ui_dim = 1.0f;
}

TEST_F (GuiSectionTest, ColourIndexesFixedColoursAndControlColours)
{
    auto& state = app()->get_app_state();
    state.set_colour (0, juce::Colour (0xff3050ff));
    state.set_colour (2, juce::Colour (0xffe0e0e0));

    // A session section (no colour index) takes entry 0; a fixed colour is kept.
    UIComponent_Section plain (app(), "/ss/delay", "Delay", 78, {});
    plain.ui_post_create();
    EXPECT_EQ (plain.get_header_colour(), state.get_colour (0));

    UIComponent_Section pinned (app(), "/ss/delay", "Delay", 78, {});
    // Fixed before ui_post_create(), which otherwise leaves a section without a colour index on
    // entry 0, as the one above shows.
    pinned.set_fixed_control_colour (2, 0.0f);
    pinned.ui_post_create();
    EXPECT_EQ (pinned.get_header_colour(), state.get_colour (2));

    // Toggles of the section take the entry at 5/7 as their on colour.
    UIComponent_Section lfo (app(), "/s1/lfo1", "LFO", 102, {});
    lfo.set_parameters (*m_params, "/s1/lfo1", true);
    // The toggles must exist by now: set_parameters() creates the controls, and the label colour
    // is then checked on one of them.
    lfo.set_label_colour (2, 0.1f);
    kel_gui::MyTextButton* toggle = nullptr;

    for (int i = 0; i < lfo.num_controls() && toggle == nullptr; ++i)
        toggle = dynamic_cast<kel_gui::MyTextButton*> (lfo.get_control (i));

    ASSERT_NE (toggle, nullptr);
    // Entry 2 has channels of 0xe0 = 224, and 224 * 5 / 7 = 160 = 0xa0. That is light enough for
    // the black text checked next.
    EXPECT_EQ (toggle->on_colour, juce::Colour (0xffa0a0a0));
    EXPECT_EQ (toggle->findColour (juce::TextButton::textColourOnId), juce::Colours::black);
}

//==============================================================================
// The dirty mark

TEST_F (GuiSectionTest, AnEditMarksTheTitleAndRefreshesTheWindow)
{
    auto s = filter();
    mark_clean (*s);
    // Controls are fetched by position, so the assertion on the parameter pins down that position
    // 8 really is cutoff before the test relies on it.
    auto* knob = dynamic_cast<kel_gui::LabelSlider*> (s->get_control (8));
    ASSERT_NE (knob, nullptr);
    ASSERT_EQ (knob->parameter, &param (cutoff));
    auto const refreshes = window().get_dirty_refreshes();
    auto const stored = (int) param (cutoff).stored_val;

    // The value must differ from the stored one, since a JUCE slider sends no notification when
    // set to the value it already has. Hence 5, or 6 if 5 is what is stored.
    knob->slider.setValue (stored == 5 ? 6 : 5, juce::sendNotificationSync);
    exchange();
    EXPECT_EQ (s->title.getText(), "*Filter");
    EXPECT_TRUE (s->is_dirty_reported());
    EXPECT_GT (window().get_dirty_refreshes(), refreshes);
    EXPECT_TRUE (window().is_patch_dirty());

    // Going back to the stored value removes the mark again: the mark reflects a comparison with
    // the stored patch, not the fact that something was moved.
    knob->slider.setValue (stored, juce::sendNotificationSync);
    exchange();
    EXPECT_EQ (s->title.getText(), "Filter");

    // The flag marks the title even though every value equals its stored one at this point.
    s->dirty = true;   // forced by a subclass
    s->show_dirty();
    EXPECT_EQ (s->title.getText(), "*Filter");
}

// Components may only be touched on the message thread, while values can arrive on another one.
// The section therefore posts the update from there, and the test separates the two halves by
// deciding itself when messages are pumped.
TEST_F (GuiSectionTest, FromAnotherThreadTheSectionOnlyPostsAndTheMessageThreadShows)
{
    auto s = filter();
    mark_clean (*s);
    auto& p = param (cutoff);
    p.set_val ((int) p.stored_val == 9 ? 10 : 9, kel_midi::Set::no_dirty_notice);   // as the MIDI input thread does
    auto const refreshes = window().get_dirty_refreshes();

    std::thread input ([&s] { s->update_dirty_state (true, false); });
    // Joining without pumping leaves the posted command waiting, so anything that changed by now
    // would have been done directly by the other thread.
    input.join();
    EXPECT_EQ (s->title.getText(), "Filter") << "nothing shown from the other thread";
    EXPECT_FALSE (s->is_dirty_reported());
    EXPECT_EQ (window().get_dirty_refreshes(), refreshes);

    kf_test::pump_pending();
    EXPECT_EQ (s->title.getText(), "*Filter");
    EXPECT_TRUE (s->is_dirty_reported());
    // Exactly one refresh is expected, so the count also catches an update that is delivered
    // twice.
    EXPECT_EQ (window().get_dirty_refreshes(), refreshes + 1);

    // A command that arrives after the section went is dropped.
    std::thread late ([&s] { s->update_dirty_state (true, false); });
    late.join();
    // The order matters: after the join the command is already queued, and only then does the
    // section go, so the pump meets a command whose target no longer exists. The thread also uses
    // s by reference and must have finished before the reset.
    s.reset();
    kf_test::pump_pending();
}

//==============================================================================
// Value routing and arrow keys

TEST_F (GuiSectionTest, AToggleMovesItsParameterOnlyAcrossZero)
{
    UIComponent_Section lfo (app(), "/s1/lfo1", "LFO", 102, {});
    lfo.set_parameters (*m_params, "/s1/lfo1", true);
    kel_gui::MyTextButton* toggle = nullptr;

    // Picks the toggle by its parameter's key and not by position, so the test does not depend on
    // the order of the controls.
    for (int i = 0; i < lfo.num_controls() && toggle == nullptr; ++i)
        if (auto* b = dynamic_cast<kel_gui::MyTextButton*> (lfo.get_control (i)); b != nullptr && b->parameter->key == "/s1/lfo1/keysync")
            toggle = b;

    ASSERT_NE (toggle, nullptr);
    auto& p = *toggle->parameter;

    struct Case { int value; bool on; int after; };
    // The parameter changes only when the toggle disagrees with it: 0 switched on becomes 1 and 1
    // switched off becomes 0, while the other two rows already agree and stay.
    Case const cases[] = { { 0, true, 1 }, { 1, true, 1 }, { 1, false, 0 }, { 0, false, 0 } };

    for (auto const& c : cases)
    {
        SCOPED_TRACE (c.value * 10 + c.on);
        p.set_val (c.value);
        // The button is switched silently and the listener is then called by hand with the
        // button's own Value, so the effect can be checked at once without waiting for a message.
        toggle->setToggleState (c.on, juce::dontSendNotification);
        lfo.valueChanged (toggle->getToggleStateValue());
        EXPECT_EQ ((int) p.val, c.after);
    }
}

// The section decides which slider to move by asking JUCE what lies under the pointer, so the test
// needs a real desktop window and a real mouse event, not just a call to keyPressed().
TEST_F (GuiSectionTest, ArrowKeysNudgeTheSliderUnderThePointer)
{
    juce::Component host;
    host.setBounds (100, 100, 500, 220);
    // Without a place on the desktop the host would have no peer, and the mouse events below go
    // through that peer.
    host.addToDesktop (0);
    host.setVisible (true);
    auto s = filter();
    host.addAndMakeVisible (*s);
    auto* knob = dynamic_cast<kel_gui::LabelSlider*> (s->get_control (8));
    ASSERT_NE (knob, nullptr);
    // A known place and size keep the pointer target well away from the empty corner used at the
    // end of the test.
    knob->setBounds (10, 40, 80, 80);
    auto& slider = knob->slider;

    // The pointer moves over the knob (a real mouse event through the window).
    auto const centre = slider.getScreenBounds().getCentre() - host.getScreenPosition();
    // The peer expects positions relative to its window, which is why the host's screen position
    // was subtracted from the slider's centre.
    host.getPeer()->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, centre.toFloat(), {}, 0.0f, 0.0f,
                                      juce::Time::currentTimeMillis());
    ASSERT_EQ (juce::Desktop::getInstance().getMainMouseSource().getComponentUnderMouse(), &slider);

    struct Case { int from; int key; juce::ModifierKeys mods; int to; };
    // A plain arrow moves by 1 and shift by 10. The last row hits the upper limit: 120 + 10 would
    // be 130 and is held at 127.
    Case const cases[] = {
        { 60, juce::KeyPress::upKey, {}, 61 },
        { 60, juce::KeyPress::downKey, {}, 59 },
        { 60, juce::KeyPress::upKey, juce::ModifierKeys::shiftModifier, 70 },
        { 120, juce::KeyPress::upKey, juce::ModifierKeys::shiftModifier, 127 },
    };

    for (auto const& c : cases)
    {
        SCOPED_TRACE (c.from * 1000 + c.key);
        slider.setValue (c.from, juce::sendNotificationSync);
        exchange();
        // Setting the start value may itself send a message. It is flushed by the exchange and
        // discarded here, so that only the key's own message is compared.
        m_device->clear_received();
        EXPECT_TRUE (s->keyPressed (juce::KeyPress (c.key, c.mods, 0), s.get()));
        exchange();
        EXPECT_EQ ((int) slider.getValue(), c.to);
        EXPECT_EQ (device_got(), (std::vector<Bytes> { { 0xb0, 74, (juce::uint8) c.to } }));
    }

    // An unhandled key must return false, so that JUCE can offer it to other listeners and
    // components.
    EXPECT_FALSE (s->keyPressed (juce::KeyPress (juce::KeyPress::leftKey), s.get()));

    // Nothing under the pointer: the key is still swallowed.
    host.getPeer()->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, { 480.0f, 210.0f }, {}, 0.0f, 0.0f,
                                      juce::Time::currentTimeMillis());
    EXPECT_TRUE (s->keyPressed (juce::KeyPress (juce::KeyPress::upKey), s.get()));
    host.removeFromDesktop();
}

//==============================================================================
// Header menu

TEST_F (GuiSectionTest, TheMenuListsItsItemsAndA_BDisablesTheEditingOnes)
{
    auto s = filter();

    // Asks for the menu afresh on each call, so that it reflects the current state, and leaves
    // separators out so that the rows hold real items alone.
    auto read = [&s]
    {
        std::vector<std::tuple<int, juce::String, bool, bool>> items;

        for (juce::PopupMenu::MenuItemIterator it (s->get_menu()); it.next();)
            if (! it.getItem().isSeparator)
                items.emplace_back (it.getItem().itemID, it.getItem().text, it.getItem().isEnabled, it.getItem().isTicked);

        return items;
    };

    using Row = std::tuple<int, juce::String, bool, bool>;
    EXPECT_EQ (read(), (std::vector<Row> { { 1, "Copy", true, false }, { 2, "Paste", true, false }, { 3, "Load", true, false },
                                           { 4, "Save", true, false }, { 5, "Init", true, false }, { 6, "Reset", true, false },
                                           { 7, "Rand Dials", true, false }, { 8, "Rand All", true, false } }));

    s->no_ab_entry = false;   // a touch page offers A/B in the menu
    s->process_ab (true, true);
    // While A/B is on the live values are the patch's, so the items that would edit or store them
    // are disabled. Copy and Paste stay enabled, and the tick on A/B shows the state.
    EXPECT_EQ (read(), (std::vector<Row> { { 9, "A/B", true, true }, { 1, "Copy", true, false }, { 2, "Paste", true, false },
                                           { 3, "Load", false, false }, { 4, "Save", false, false }, { 5, "Init", false, false },
                                           { 6, "Reset", false, false }, { 7, "Rand Dials", false, false },
                                           { 8, "Rand All", false, false } }));
    // The same menu item switches A/B on and off. Here it was on, so choosing it ends the
    // comparison.
    s->process_menu (UIComponent_Section::id_ab);
    EXPECT_FALSE (s->is_ab_on());

    // A kind of section without preset slots offers no "Load" and "Save".
    UIComponent_Section slotless (app(), "/x", "Slotless", 90, {});
    for (juce::PopupMenu::MenuItemIterator it (slotless.get_menu()); it.next();)
        EXPECT_TRUE (it.getItem().itemID != 3 && it.getItem().itemID != 4);

    // Asking for the popup directly must have no effect either, since this kind has nothing to
    // list.
    slotless.show_load_save_popup (true);
    EXPECT_FALSE (slotless.preset_list.isVisible());
}

// The steps run in order on one section and build on each other: the paste steps use what the copy
// step put on the clipboard, so they cannot be rearranged.
TEST_F (GuiSectionTest, InitResetCopyAndPasteSendExactlyTheSectionsChanges)
{
    if (kel_app::AppState::m_tablet || kel_app::AppState::m_phone)
        GTEST_SKIP() << "desktop sizes and the desktop paste";

    auto s = filter();
    auto& registry = *m_params;
    auto const defaults = Bytes { 0xb0, 71, (juce::uint8) param (res).default_val };

    struct Step
    {
        char const* label;
        std::function<void()> action;
        std::vector<Bytes> expected;
    };

    // Changes a value behind the device's back: nothing is sent for it, which is why a step can
    // call it inside its action and still expect only the bytes of the menu item.
    auto set = [this] (char const* key, int v) { param (key).set_val (v, kel_midi::Set::no_dirty_notice); };

    set (res, 50);
    set (cutoff, 10);
    // Taken while res and cutoff are still off their defaults. After the first step the
    // differences that make up this list are gone.
    auto const init_bytes = defaults_of (*s);
    ASSERT_GE (init_bytes.size(), (size_t) 2);
    EXPECT_EQ (init_bytes[init_bytes.size() - 2], defaults);

    // Copy stores cutoff 33, then 90 is set, so the paste sends 33. The second paste finds 33 in
    // place and sends nothing. For Reset all values are first aligned to the patch and cutoff
    // alone is moved off it, to 1 or to 2 if the patch has 1, so a single message is due. The
    // expected patch value is read while this list is built, before any step runs.
    std::vector<Step> const steps = {
        { "init sends the defaults of what differs", [&] { s->process_menu (UIComponent_Section::id_init); }, init_bytes },
        { "copy sends nothing", [&] { set (cutoff, 33); s->process_menu (UIComponent_Section::id_copy); }, {} },
        { "paste sends the copied values", [&] { set (cutoff, 90); s->process_menu (UIComponent_Section::id_paste); },
          { { 0xb0, 74, 33 } } },
        { "a paste that changes nothing sends nothing", [&] { s->process_menu (UIComponent_Section::id_paste); }, {} },
        { "reset returns to the patch", [&] { align_to_patch (*s); set (cutoff, patch_value (cutoff) == 1 ? 2 : 1); s->process_menu (UIComponent_Section::id_reset); },
          { { 0xb0, 74, (juce::uint8) patch_value (cutoff) } } },
    };

    for (auto const& step : steps)
    {
        SCOPED_TRACE (step.label);
        // Delivers whatever the previous step left pending before the record is cleared, so no
        // late byte is counted for this step.
        exchange();
        m_device->clear_received();
        step.action();
        exchange();
        EXPECT_EQ (device_got(), step.expected);
    }

    // The clipboard takes the whole section, including values that equal the current ones. Leaving
    // out unchanged values is the paste's work, not the copy's.
    EXPECT_EQ (registry.get_clipboard().size(), (size_t) 9) << "the nine filter parameters";
}

TEST_F (GuiSectionTest, A_BSendsThePatchLocksTheControlsAndBringsTheEditsBack)
{
    auto s = filter();
    align_to_patch (*s);
    auto const patch_cutoff = patch_value (cutoff), patch_res = patch_value (res);
    // Each edit is chosen to differ from the patch's value. Were they equal, switching A/B would
    // send nothing for that parameter and the byte lists would not match.
    auto const edit_cutoff = patch_cutoff == 20 ? 21 : 20, edit_res = patch_res == 40 ? 41 : 40;
    s->control_moved (param (cutoff).index, edit_cutoff, false);
    s->control_moved (param (res).index, edit_res, false);
    s->get_control (0)->setEnabled (false);   // already disabled before A/B
    exchange();
    m_device->clear_received();

    // triggerClick() only posts the click, so the state is valid after the exchange and not right
    // after this call.
    s->ab_btn.triggerClick();   // on
    exchange();
    EXPECT_TRUE (s->is_ab_on());
    EXPECT_EQ (device_got(), (std::vector<Bytes> { { 0xb0, 71, (juce::uint8) patch_res }, { 0xb0, 74, (juce::uint8) patch_cutoff } }));

    for (int i = 0; i < s->num_controls(); ++i)
        EXPECT_FALSE (s->get_control (i)->isEnabled()) << i;

    // Switching on again must not save a second time: the patch's values and the locked controls
    // would replace the remembered edits and enablement, and switching off could no longer bring
    // them back.
    s->process_ab (true, false);   // on twice: nothing
    m_device->clear_received();
    s->ab_btn.triggerClick();   // off
    exchange();
    EXPECT_FALSE (s->is_ab_on());
    EXPECT_EQ (device_got(), (std::vector<Bytes> { { 0xb0, 71, (juce::uint8) edit_res }, { 0xb0, 74, (juce::uint8) edit_cutoff } }));
    EXPECT_FALSE (s->get_control (0)->isEnabled()) << "stays as it was";

    for (int i = 1; i < s->num_controls(); ++i)
        EXPECT_TRUE (s->get_control (i)->isEnabled()) << i;
}

TEST_F (GuiSectionTest, TheButtonsActOnTheSectionsKeysAndRefreshTheDirtyMark)
{
    // The Init and Reset buttons of the strip and A/B use the section's key filter, as the menu does.
    auto s = filter();
    align_to_patch (*s);
    // The filter matches the cutoff key but not "/s1/filter/res", so res serves as the control
    // that must stay untouched.
    s->key_filter = "/s1/filter/cut";
    auto const refreshes = window().get_dirty_refreshes();
    // Both parameters are moved off their defaults. An Init that ignored the filter would also
    // send the default of res and show up in the byte list.
    param (res).set_val (50, kel_midi::Set::no_dirty_notice);
    param (cutoff).set_val (10, kel_midi::Set::no_dirty_notice);
    s->update_dirty_state (true, false);
    exchange();
    m_device->clear_received();

    s->buttonClicked (&s->init_btn);
    exchange();
    EXPECT_EQ (device_got(), (std::vector<Bytes> { { 0xb0, 74, 127 } })) << "only the keys of the filter";
    EXPECT_EQ ((int) param (res).val, 50);
    EXPECT_GT (window().get_dirty_refreshes(), refreshes);

    param (cutoff).set_val (11, kel_midi::Set::no_dirty_notice);
    m_device->clear_received();
    // Forces the mark independently of the values, so the later check shows that Reset clears the
    // flag itself and not just the differences.
    s->dirty = true;
    s->buttonClicked (&s->reset_btn);
    exchange();
    EXPECT_EQ (device_got(), (std::vector<Bytes> { { 0xb0, 74, (juce::uint8) patch_value (cutoff) } }));
    EXPECT_FALSE (s->dirty) << "Reset clears the forced mark";

    // An application without randomise: Rand does nothing.
    app()->get_app_state().set_switch ("has_rand", false);
    m_device->clear_received();
    // Three ways lead to randomising: the strip's button, the menu item and a title click carrying
    // one of the alternative captions. Each has to respect the switch on its own.
    s->buttonClicked (&s->rand_btn);
    s->process_menu (UIComponent_Section::id_rand_all);
    s->label_clicked (&s->title, "Rand Dials", 0, false);
    exchange();
    EXPECT_TRUE (device_got().empty());
}

// Both synths share one mask entry per kind of section, so a click on either title changes the
// setting for both.
TEST_F (GuiSectionTest, TitleClicksInTheExclusionModesToggleTheSharedMaskEntry)
{
    auto synth1 = filter (0);
    auto synth2 = filter (1);
    UIComponent_Section reverb (app(), "/ss/reverb", "Reverb", 77, {});
    auto& masks = *m_params;

    struct Case
    {
        char const* label;
        kel_app::Mapping_Interface::MappingMode mode;
        UIComponent_Section* section;
        std::vector<bool>* mask;
        size_t entry;
    };

    // The entry is the index without the synth offset: both filters use 4, even though a second
    // synth's section index is raised by 200. The session section simply uses its own 77.
    Case const cases[] = {
        { "synth 1 filter, randomise", kel_app::Mapping_Interface::MAPPING_EXCLUDE_RAND, synth1.get(), &masks.rand_section_mask, 4 },
        { "synth 2 filter, same entry", kel_app::Mapping_Interface::MAPPING_EXCLUDE_RAND, synth2.get(), &masks.rand_section_mask, 4 },
        { "session reverb", kel_app::Mapping_Interface::MAPPING_EXCLUDE_RAND, &reverb, &masks.rand_section_mask, 77 },
        { "morph", kel_app::Mapping_Interface::MAPPING_EXCLUDE_MORPH, synth2.get(), &masks.morph_section_mask, 4 },
    };

    auto& state = app()->get_app_state();
    auto const set_mode = [&state] (kel_app::Mapping_Interface::MappingMode mode)
    {
        // The two flags are derived from one mode, so at most one is set at a time, and
        // MAPPING_NONE clears both.
        state.m_exclude_rand = mode == kel_app::Mapping_Interface::MAPPING_EXCLUDE_RAND;
        state.m_exclude_morph = mode == kel_app::Mapping_Interface::MAPPING_EXCLUDE_MORPH;
    };

    for (auto const& c : cases)
    {
        SCOPED_TRACE (c.label);
        set_mode (c.mode);
        ASSERT_LT (c.entry, c.mask->size());
        auto const before = (bool) (*c.mask)[c.entry];
        c.section->label_clicked (&c.section->title, c.section->get_name(), 0, false);
        EXPECT_NE ((bool) (*c.mask)[c.entry], before);
        // before holds the state ahead of the click, so the colours look reversed: an entry that
        // was on has just been switched off and gets the off colour.
        auto const expected = juce::Colour (before ? UIComponent_Section::mask_off_colour : UIComponent_Section::mask_on_colour);
        EXPECT_EQ (c.section->title.findColour (juce::Label::backgroundColourId), expected);
        EXPECT_EQ (c.section->title.findColour (juce::Label::textColourId),
                   kel_gui::MyLabel::contrasting_text (expected));
        // The second click puts the entry back, which matters because the first two rows share
        // entry 4 and the masks outlive each row.
        c.section->label_clicked (&c.section->title, c.section->get_name(), 0, false);
        EXPECT_EQ ((bool) (*c.mask)[c.entry], before);
    }

    // The window marks both synth titles by the entry they share; off restores them.
    masks.rand_section_mask[4] = true;
    window().highlight_section_labels (true, 1);
    EXPECT_EQ (synth1->title.findColour (juce::Label::backgroundColourId), juce::Colour (UIComponent_Section::mask_on_colour));
    EXPECT_EQ (synth2->title.findColour (juce::Label::backgroundColourId), juce::Colour (UIComponent_Section::mask_on_colour));
    // Ending the highlight returns the title to the background kept in base_colours[0], so the
    // section's own colour is not lost while the mask colours are shown.
    window().highlight_section_labels (false, 1);
    EXPECT_EQ (synth1->title.findColour (juce::Label::backgroundColourId), synth1->title.base_colours[0]);

    // Outside the exclusion modes a title click does nothing to the masks.
    set_mode (kel_app::Mapping_Interface::MAPPING_NONE);
    // auto makes a copy here, not a reference. With a reference the comparison below would hold
    // whatever the click did.
    auto const kept = masks.rand_section_mask;
    synth1->label_clicked (&synth1->title, "Filter", 0, false);
    EXPECT_EQ (masks.rand_section_mask, kept);
}

//==============================================================================
// Custom buttons and the header combo

TEST_F (GuiSectionTest, CustomButtonsComboAndTheirMenuItems)
{
    if (kel_app::AppState::m_tablet || kel_app::AppState::m_phone)
        GTEST_SKIP() << "desktop sizes and the desktop paste";

    auto s = filter();
    s->set_custom_buttons ({ "LP", "HP", "BP" }, true, { 1.0f, 1.5f }, false, true, 7);   // 7: no such button

    ASSERT_EQ (s->num_custom_buttons(), 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE (s->get_custom_button (i)->getToggleState());

    // 1.5 times the button width of 40. The third button has no factor in the list.
    EXPECT_EQ (s->get_custom_button (1)->getWidth(), 60) << "width factor 1.5";
    EXPECT_LT (s->get_custom_button (0)->getX(), s->title.getX() + 100) << "in the left group";

    // A second call replaces the earlier set, leaving two buttons. A valid preselected index not
    // only sets the toggle but also reports it through custom_button_pressed().
    s->set_custom_buttons ({ "LP", "HP" }, true, {}, false, true, 1);
    EXPECT_TRUE (s->get_custom_button (1)->getToggleState());
    EXPECT_EQ (s->pressed.back(), std::make_pair (1, true));

    s->get_custom_button (0)->triggerClick();
    // The click is posted, so it reaches the hook only when messages are pumped.
    kf_test::pump_pending();
    EXPECT_EQ (s->pressed.back(), std::make_pair (0, true));

    s->enable_custom_button ("HP", false);
    EXPECT_FALSE (s->get_custom_button (1)->isEnabled());
    s->enable_custom_button ("XX", false);   // neither button nor item: nothing

    s->set_combo_contents ({ "A", "B", "C" }, 1, 3, true, 70);
    EXPECT_TRUE (s->combo.isVisible());
    EXPECT_EQ (s->combo.getWidth(), 70);
    s->combo.setSelectedItemIndex (2, juce::sendNotificationSync);
    // The pick is reported as a zero-based index. Comparing the full list also shows that filling
    // the combo reported nothing.
    EXPECT_EQ (s->combo_picks, std::vector<int> { 2 });
    // An empty list hides the combo, whatever width is asked for.
    s->set_combo_contents ({}, 1, 1, true, 55);
    EXPECT_FALSE (s->combo.isVisible());

    // A side header turns them into menu items 100 + i, kept through an A/B rebuild.
    auto side = filter();
    // Set before the buttons are handed over, so that they are created as menu items for the side
    // header.
    side->compact_header = true;
    side->set_custom_buttons ({ "One", "Two" }, true, {}, false, false, -1);
    side->enable_custom_button ("Two", false);
    // Switching A/B builds the menu again, so the disabled state of "Two" has to be remembered
    // outside the menu items to survive.
    side->process_ab (true, true);
    std::vector<std::pair<int, bool>> items;

    for (juce::PopupMenu::MenuItemIterator it (side->get_menu()); it.next();)
        if (it.getItem().itemID >= 100)
            items.emplace_back (it.getItem().itemID, it.getItem().isEnabled);

    EXPECT_EQ (items, (std::vector<std::pair<int, bool>> { { 100, true }, { 101, false } }));
    // The id maps back to the button's index, 101 - 100 = 1, and arrives at the same hook as a
    // click on a real button.
    side->process_menu (101);
    EXPECT_EQ (side->pressed.back(), std::make_pair (1, true));
}

//==============================================================================
// The touch strip

TEST_F (GuiSectionTest, TabletTheStripAndA_BKeepTheirOwnRecordsOfEnablement)
{
    // The device class is a static flag for the whole process, so touch behaviour is tested in a
    // separate run and skipped here otherwise.
    if (! kel_app::AppState::m_tablet)
        GTEST_SKIP() << "runs in the tablet process (gui_tablet)";

    auto s = filter();
    // One control starts disabled, so that restoring the former state can be told apart from
    // simply enabling everything.
    s->get_control (0)->setEnabled (false);

    auto enabled = [&s]
    {
        std::vector<bool> states;
        for (int i = 0; i < s->num_controls(); ++i)
            states.push_back (s->get_control (i)->isEnabled());
        return states;
    };

    auto const before = enabled();
    // Reads as an implication: if the strip is open, its Init button has to be visible.
    EXPECT_TRUE (s->init_btn.isVisible() || ! s->is_strip_open());

    // The window's option button opens the strips of the sections that follow it.
    window().show_section_options (true);
    ASSERT_TRUE (s->is_strip_open());
    EXPECT_TRUE (s->rand_btn.isVisible());
    EXPECT_EQ (enabled(), std::vector<bool> ((size_t) s->num_controls(), false));

    struct Order { char const* label; bool ab_off_first; };
    // The strip and A/B both disable all controls and can overlap. The strip opens first, then A/B
    // starts and finds everything disabled. With one shared record that second, all-disabled state
    // would overwrite the first and the controls would stay locked. Ending the two in either order
    // must bring back the initial state, with control 0 still disabled.
    for (auto const& order : { Order { "A/B ends before the strip", true }, Order { "the strip ends before A/B", false } })
    {
        SCOPED_TRACE (order.label);

        // The first pass finds the strip open from the check above. The second has to open it
        // again, since the first pass closed it.
        if (! s->is_strip_open())
            window().show_section_options (true);

        s->process_ab (true, true);

        if (order.ab_off_first)
        {
            s->process_ab (false, true);
            window().show_section_options (false);
        }
        else
        {
            window().show_section_options (false);
            s->process_ab (false, true);
        }

        EXPECT_EQ (enabled(), before);
    }

    // A section's own long press only acts when it does not follow the window.
    s->long_press_clicked (&s->title);
    EXPECT_FALSE (s->is_strip_open());
    // Once the section no longer follows the window, a long press on its title opens the strip
    // only for as long as the press lasts: the release closes it.
    s->window_options = false;
    s->long_press_clicked (&s->title);
    EXPECT_TRUE (s->is_strip_open());
    s->long_press_released (&s->title);
    EXPECT_FALSE (s->is_strip_open());
}

// On a tablet the paste goes through a confirmation, so its effect depends on the answer the test
// scripts in advance.
TEST_F (GuiSectionTest, TabletPasteAsksFirstAndCancelLeavesTheValues)
{
    if (! kel_app::AppState::m_tablet)
        GTEST_SKIP() << "runs in the tablet process (gui_tablet)";

    auto s = filter();
    param (cutoff).set_val (33, kel_midi::Set::no_dirty_notice);
    s->process_menu (UIComponent_Section::id_copy);

    struct Case { bool ok; int after; };
    for (auto const& c : { Case { false, 90 }, Case { true, 33 } })
    {
        SCOPED_TRACE (c.ok);
        // Set again for each answer, so that there is always a difference from the copied 33:
        // cancelling leaves 90, confirming brings 33 back.
        param (cutoff).set_val (90, kel_midi::Set::no_dirty_notice);
        // The answer must be in place before the menu action, because the dialog is raised from
        // within the paste.
        m_dialogs->script (c.ok);
        s->process_menu (UIComponent_Section::id_paste);
        exchange();
        EXPECT_EQ (m_dialogs->last().title, "Confirm Paste");
        EXPECT_EQ (m_dialogs->last().text, "Are you sure you want to paste the current buffer?");
        EXPECT_EQ ((int) param (cutoff).val, c.after);
    }
}

} // namespace
