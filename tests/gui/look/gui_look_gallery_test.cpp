// The application's look on one sheet for review (build/test/screenshots/gallery_look.png): knobs and
// faders in every skin, then buttons, toggles, combos, labels, a selector bar beside a paged
// panel, a progress bar, an alert window and the small widgets, with probes at flat colours.

#include "kel_audio_app/AudioApp_Base.h"
#include "kel_gui/buttons/MyToggleButton.h"
#include "kel_gui/combos/MyCombo.h"
#include "kel_gui/controls/MyLabel.h"
#include "kel_gui/laf/KnobforgeLookAndFeel.h"
#include "kel_gui/laf/SkinPainter.h"
#include "kel_gui/panels/Selector_Base.h"
#include "kel_gui/panels/UIComponent_Paged.h"
#include "kel_gui/sliders/MySlider.h"
#include "kel_gui/widgets/DraggableButton.h"
#include "kel_gui/widgets/Indicator.h"
#include "kel_gui/widgets/TouchSelectButton.h"
#include "support/platform/MessagePump.h"
#include "support/views/Screenshots.h"

#include <gtest/gtest.h>

namespace
{

using kel_app::Skin;
using kel_gui::MyTextButton;

// Shared by the knob rows, the controls board and the finished sheet, so a part drawn at x 0 spans
// the full width.
constexpr int sheet_width = 1200;
// Serves both as the height of a strip and as the step between strips. Five rows make 600 pixels,
// so the board begins at y 600, and style 3's row, which a probe reads, begins at y 360.
constexpr int skin_row_height = 120;
constexpr juce::uint32 sheet_colour = 0xff181818;

// Rows 0 to 3 become vector skins whose style is the row number; row 4 carries images instead. The
// row count in knob_rows() and the titles in row_title() rely on this split.
Skin skin_for_row (int row)
{
    if (row == 4)
        return kel_gui::make_painted_skin (100);

    Skin skin;
    skin.m_id = row;
    skin.m_style = row;
    return skin;
}

juce::String row_title (int row) { return row == 4 ? "Image skin" : "Style " + juce::String (row); }

// One row of knobs and faders, drawn under whichever skin is current when it is painted.
struct Skin_Row : juce::Component
{
    // Children are configured and added first and the size is set last, because setSize() triggers
    // resized(), which lays them out.
    Skin_Row()
    {
        title.setColour (juce::Label::textColourId, juce::Colours::white);
        addAndMakeVisible (title);

        for (auto* k : { &plain, &disabled, &bipolar })
        {
            k->setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
            k->setTextBoxStyle (juce::Slider::TextBoxBelow, false, 60, 18);
            addAndMakeVisible (*k);
        }

        plain.setRange (0, 127, 1);
        plain.setValue (90);
        disabled.setRange (0, 127, 1);
        disabled.setValue (40);
        disabled.setEnabled (false);
        bipolar.setRange (-64, 63, 1);
        bipolar.setValue (-30);

        fader.setSliderStyle (juce::Slider::LinearVertical);
        fader.setTextBoxStyle (juce::Slider::NoTextBox, true, 0, 0);
        fader.setRange (0, 127, 1);
        fader.setValue (80);
        across.setSliderStyle (juce::Slider::LinearHorizontal);
        across.setTextBoxStyle (juce::Slider::NoTextBox, true, 0, 0);
        across.setRange (0, 127, 1);
        across.setValue (50);
        level.setSliderStyle (juce::Slider::LinearBar);
        level.setRange (-64, 63, 1);
        level.setValue (20);

        for (auto* s : { &fader, &across, &level })
            addAndMakeVisible (*s);

        setSize (sheet_width, skin_row_height);
    }

    // Positions are fixed pixels within a 120 pixel strip: the knobs take y 8 to 112. The test's
    // black ring probe starts at x 132, just inside the left edge of plain at 130, so moving that
    // knob means moving the probe.
    void resized() override
    {
        title.setBounds (10, 10, 110, 20);
        plain.setBounds (130, 8, 90, 104);
        disabled.setBounds (240, 8, 90, 104);
        bipolar.setBounds (350, 8, 90, 104);
        fader.setBounds (470, 8, 40, 104);
        across.setBounds (540, 20, 200, 36);
        level.setBounds (540, 70, 200, 24);
    }

    juce::Label title;
    kel_gui::MySlider plain { "Cutoff" }, disabled { "Drive" }, bipolar { "Pan" };
    kel_gui::MySlider fader { "Level" }, across { "Mix" }, level { "Detune" };
};

// A paged panel whose page is its caption.
struct Pages : kel_gui::UIComponent_Paged
{
    // set_page (0) is called here directly, so the caption has its text before a page button is
    // pressed.
    Pages() : UIComponent_Paged (nullptr, "Pages")
    {
        caption.setJustificationType (juce::Justification::centred);
        caption.setColour (juce::Label::textColourId, juce::Colours::white);
        addAndMakeVisible (caption);
        set_num_pages (3);
        set_page (0);
    }

    // Pages count from 0 while the caption counts from 1: page 0 reads "Patch page 1".
    void set_page (int page) override
    {
        caption.setText ("Patch page " + juce::String (page + 1), juce::dontSendNotification);
    }

    // Both lines start from a fresh copy of the local bounds, so they must agree on the 34 pixel
    // strip. At a height of 140 the caption gets 106 pixels, and the buttons get the strip less 4
    // on each side, 26 high.
    void resized() override
    {
        caption.setBounds (getLocalBounds().withTrimmedBottom (34));
        set_page_buttons_bounds (getLocalBounds().removeFromBottom (34).reduced (4));
    }

    void paint (juce::Graphics& g) override { g.fillAll (juce::Colour (0xff262626)); }

    juce::Label caption;
};

// Everything but the knobs, placed by hand.
struct Controls_Board : juce::Component
{
    // There is no resized() here: place() fixes each bounds once. The height of 330 must therefore
    // hold the lowest control, the progress bar, which ends at y 252.
    Controls_Board()
    {
        add_buttons();
        add_combos_and_labels();
        add_selector();
        add_widgets();
        setSize (sheet_width, 330);
    }

    // Returns the control under its own type, so a caller can chain a setter onto the placement.
    // The board's members own the controls; adding them as children passes on no ownership.
    template <typename C>
    C& place (C& c, int x, int y, int w, int h)
    {
        c.setBounds (x, y, w, h);
        addAndMakeVisible (c);
        return c;
    }

    void add_buttons()
    {
        place (play, 10, 10, 90, 30);
        // The two buttons touch, since 110 + 70 = 180 is where osc2 starts, and their facing edges
        // are marked as connected so that they read as one pair.
        place (osc1, 110, 10, 70, 30).setConnectedEdges (juce::Button::ConnectedOnRight);
        place (osc2, 180, 10, 70, 30).setConnectedEdges (juce::Button::ConnectedOnLeft);
        osc2.setToggleState (true, juce::dontSendNotification);
        // These two buttons have empty captions; a property on each is what tells left from right.
        place (previous, 260, 10, 40, 30).getProperties().set ("left_arrow", true);
        place (next, 305, 10, 40, 30).getProperties().set ("right_arrow", true);
        place (off, 355, 10, 90, 30).setEnabled (false);
        place (chords, 10, 50, 110, 24);
        place (arp, 130, 50, 110, 24).setToggleState (true, juce::dontSendNotification);
        place (tick, 250, 50, 40, 24).setToggleState (true, juce::dontSendNotification);

        for (auto* t : { &chords, &arp, &tick })
            t->setColour (juce::ToggleButton::textColourId, juce::Colours::white);
    }

    void add_combos_and_labels()
    {
        for (auto* c : { &wave, &shape })
        {
            // Item ids start at 1 because JUCE keeps id 0 for "nothing selected". Selection below
            // goes by index instead, so 0 is Sawtooth and 3 is Sine.
            c->addItemList ({ "Sawtooth", "Square", "Triangle", "Sine" }, 1);
            c->setSelectedItemIndex (0, juce::dontSendNotification);
        }

        place (wave, 10, 90, 150, 26);
        shape.arrow_shown = false;
        shape.setSelectedItemIndex (3, juce::dontSendNotification);
        place (shape, 170, 90, 150, 26);

        name.setText ("Deep Bass", juce::dontSendNotification);
        name.setJustificationType (juce::Justification::centred);
        name.box_outline = true;
        place (name, 10, 130, 150, 28);
        turned.setText ("Filter", juce::dontSendNotification);
        turned.vertical_text = 1;
        place (turned, 170, 130, 24, 80);
    }

    void add_selector()
    {
        // Equal flex and margins give the three buttons the same claim on the bar's space.
        for (auto* b : { &synth1, &synth2, &session })
            bar.add (juce::FlexItem (*b).withFlex (1.0f).withMargin (2.0f), 1, juce::Colour (0xff3070c0));

        // The selection is made by caption, so this text has to match the one synth2 is built
        // with.
        bar.select ("Synth 2", false, false);
        place (bar, 460, 10, 110, 140);
        place (pages, 580, 10, 200, 140);
    }

    void add_widgets()
    {
        place (progress, 10, 230, 300, 22);
        // Sets the colour alone; the test switches the lamp on later with light(), and leaves
        // unlit as it is for comparison.
        lit.lit_colour = juce::Colours::green;
        place (lit, 460, 170, 24, 24);
        place (unlit, 500, 170, 24, 24);
        place (drag, 540, 168, 110, 28);
        list.setButtonText ("Sine");
        place (list, 660, 168, 110, 28);
    }

    void paint (juce::Graphics& g) override { g.fillAll (juce::Colour (sheet_colour)); }

    MyTextButton play { "Play" }, osc1 { "Osc 1" }, osc2 { "Osc 2" }, previous { "" }, next { "" }, off { "Disabled" };
    kel_gui::MyToggleButton chords { "Chords" }, arp { "Arp" }, tick { "" };
    kel_gui::MyCombo wave { "wave" }, shape { "shape" };
    kel_gui::MyLabel name { "name", nullptr }, turned { "turned", nullptr };
    MyTextButton synth1 { "Synth 1" }, synth2 { "Synth 2" }, session { "Session" };
    // Declared after the buttons it is given, so it is destroyed before them.
    kel_gui::Selector_Base bar { juce::Colour (0xff101010) };
    Pages pages;
    // The progress bar keeps a reference to this number, so it has to be declared before the bar
    // and outlive it. 0.65 shows as 65 percent.
    double progress_value = 0.65;
    juce::ProgressBar progress { progress_value };
    kel_gui::Indicator lit { "In" }, unlit { "Out" };
    kel_gui::DraggableButton drag { "Drag Patch", [] (int) {} };
    kel_gui::TouchSelectButton list { "List" };
};

void draw_at (juce::Image& sheet, juce::Image const& part, int x, int y)
{
    juce::Graphics g (sheet);
    g.drawImageAt (part, x, y);
}

class GuiLookGallery : public ::testing::Test
{
protected:
    // The look gets its colours before it becomes the default, and both happen before a test body
    // builds its components, which then pick it up without being told.
    GuiLookGallery()
    {
        kel_audio_app::AudioApp_Base::apply_laf_colours (look);
        juce::LookAndFeel::setDefaultLookAndFeel (&look);
    }

    // The default look is cleared while the member look still exists; otherwise JUCE would be left
    // pointing at a destroyed object. The skin is global too, so it goes back for the tests that
    // follow.
    ~GuiLookGallery() override
    {
        juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
        kel_app::AppState::m_current_skin = saved_skin;
    }

    // The knob rows, each drawn under its own skin, one below the other.
    juce::Image knob_rows()
    {
        juce::Image rows (juce::Image::RGB, sheet_width, 5 * skin_row_height, true);

        for (int row = 0; row < 5; ++row)
        {
            // The skin has to be current before the strip is painted, and stay so until the
            // snapshot inside with_background() is taken. A new strip for each row carries no
            // state over.
            kel_app::AppState::m_current_skin = skin_for_row (row);
            Skin_Row strip;
            strip.title.setText (row_title (row), juce::dontSendNotification);
            draw_at (rows, with_background (strip), 0, row * skin_row_height);
        }

        return rows;
    }

    // A snapshot may have transparent pixels, which an RGB image cannot hold, so the sheet colour
    // goes down first. The component must already have its size, because the image takes its
    // dimensions from it.
    static juce::Image with_background (juce::Component& c)
    {
        juce::Image image (juce::Image::RGB, c.getWidth(), c.getHeight(), true);
        juce::Graphics g (image);
        g.fillAll (juce::Colour (sheet_colour));
        g.drawImageAt (c.createComponentSnapshot (c.getLocalBounds()), 0, 0);
        return image;
    }

    juce::Image alert_window()
    {
        // The look hands back a raw pointer that the caller owns. The 2 is the button count, so
        // the empty third caption goes unused. The window is painted into an image without being
        // shown.
        std::unique_ptr<juce::AlertWindow> alert (look.createAlertWindow (
            "Store Patch", "Store the patch in slot 12?", "OK", "Cancel", {},
            juce::MessageBoxIconType::QuestionIcon, 2, nullptr));
        return alert->createComponentSnapshot (alert->getLocalBounds());
    }

    kel_gui::KnobforgeLookAndFeel look;
    // Copied while the fixture is being built, before a test body can change the current skin.
    Skin const saved_skin = kel_app::AppState::m_current_skin;
};

// Compares red, green and blue separately and ignores alpha. With the default tolerance a channel
// of 0x20, or 32, accepts 28 to 36.
bool near (juce::Colour a, juce::Colour b, int tolerance = 4)
{
    auto close = [tolerance] (int x, int y) { return std::abs (x - y) <= tolerance; };
    return close (a.getRed(), b.getRed()) && close (a.getGreen(), b.getGreen()) && close (a.getBlue(), b.getBlue());
}

TEST_F (GuiLookGallery, EveryControlInTheApplicationsLook)
{
    auto const rows = knob_rows();

    // knob_rows() leaves the image skin of row 4 current, so style 0 is put back before the board
    // and the alert are drawn.
    kel_app::AppState::m_current_skin = skin_for_row (0);
    Controls_Board board;
    // The lamp is lit and pending messages are run before the snapshot, so that the green probe
    // reads the lit state.
    board.lit.light();
    kf_test::pump_pending();
    auto const controls = with_background (board);
    auto const alert = alert_window();

    juce::Image sheet (juce::Image::RGB, sheet_width, rows.getHeight() + controls.getHeight(), true);
    sheet.clear (sheet.getBounds(), juce::Colour (sheet_colour));
    draw_at (sheet, rows, 0, 0);
    auto const board_top = rows.getHeight();
    draw_at (sheet, controls, 0, board_top);
    // Ten pixels in from the right edge and from the top of the board. The alert is drawn after
    // the controls and covers whatever lies beneath it, so the board keeps its controls to the
    // left.
    auto const alert_origin = juce::Point<int> (sheet_width - alert.getWidth() - 10, board_top + 10);
    draw_at (sheet, alert, alert_origin.x, alert_origin.y);
    kf_test::save_png (sheet, "gallery_look.png");

    // Style 3's knob has a black ring round its arc: a point on the ring at the knob's left.
    auto const arc_row = 3 * skin_row_height;
    // The background's channels are 0x18, or 24, well outside the tolerance of 2, so bare sheet
    // does not count as black.
    EXPECT_GT (kf_test::pixels_near (sheet, { 132, arc_row + 8, 14, 70 }, juce::Colours::black, 2), 20);

    // The combo's own background, away from its text.
    EXPECT_TRUE (near (sheet.getPixelAt (10 + 140, board_top + 90 + 3), juce::Colour (0xff202020)));

    // The lamps: lit green, unlit dark grey.
    EXPECT_TRUE (near (sheet.getPixelAt (460 + 12, board_top + 170 + 12), juce::Colours::green));
    // 12 is half the lamp's side of 24, so the probe reads its centre.
    EXPECT_TRUE (near (sheet.getPixelAt (500 + 12, board_top + 170 + 12), juce::Colours::darkgrey));

    // The alert's buttons are dark grey.
    EXPECT_GT (kf_test::pixels_near (alert, alert.getBounds().removeFromBottom (60), juce::Colour (0xff505050), 1), 200);
}

} // namespace
