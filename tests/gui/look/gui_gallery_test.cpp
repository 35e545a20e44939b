// One of each control on a panel, rendered in the application's look for review
// (build/test/screenshots/gallery_controls.png), with probes of the panel's background and of the
// mapping overlays.

#include "kel_audio_app/AudioApp_Base.h"
#include "kel_gui/buttons/MyToggleButton.h"
#include "kel_gui/labelled/LabelMultiCombo.h"
#include "kel_gui/labelled/LabelSlider.h"
#include "kel_gui/labelled/Radio.h"
#include "kel_gui/laf/KnobforgeLookAndFeel.h"
#include "support/platform/MessagePump.h"
#include "support/views/Screenshots.h"
#include "support/device/StateOnlyApp.h"

#include <gtest/gtest.h>

namespace
{

using kel_app::Mapping_Interface;

// Builds a panel of controls at fixed positions, paints it into images and reads single pixels and
// texts from the result. Gallery sets the controls up in its constructor and places them in
// resized(); the test makes the look the default before it builds the gallery, since the gallery
// is given no look of its own. Null_Target has no state and answers true to any selection, which
// is enough to put two sliders into mapping modes. The coordinates the test probes follow from the
// bounds in resized(), so the two must change together.
struct Null_Target : Mapping_Interface
{
    bool control_selected (juce::Component*, MappingMode, int, int) override { return true; }
};

// Every control family once, placed by hand on a panel of the application's background.
struct Gallery : kel_gui::UIComponent_Base
{
    // Values, ranges and texts come first, then the controls are added as children. setSize comes
    // last because it triggers resized(), which gives the children their bounds.
    Gallery() : UIComponent_Base (nullptr, "Gallery")
    {
        play.setSize (100, 30);
        arp.set_toggle (true, { "Arp Off", "Arp On" });
        arp.setClickingTogglesState (true);
        // The two texts are in place before the state turns on, and the synchronous notification
        // reaches the listeners before the call returns. The test then expects the text "Arp On".
        arp.setToggleState (true, juce::sendNotificationSync);
        link.setColour (juce::ToggleButton::textColourId, juce::Colours::white);

        knob.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
        knob.setTextBoxStyle (juce::Slider::TextBoxBelow, false, 70, 18);
        knob.setRange (0, 127, 1);
        knob.setValue (90);
        bar.setSliderStyle (juce::Slider::LinearBar);
        bar.setRange (-64, 63, 1);
        bar.setValue (-12);
        note.setSliderStyle (juce::Slider::LinearBar);
        note.setRange (-1, 127, 1);
        note.setValue (60);
        mapped_pick.setRange (0, 127, 1);
        mapped_off.setRange (0, 127, 1);

        labelled.slider.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
        labelled.slider.setTextBoxStyle (juce::Slider::TextBoxBelow, false, 70, 18);
        labelled.slider.setRange (0, 127, 1);
        labelled.slider.setValue (64);
        labelled.set_has_label (true, kel_gui::LabeledControl::Pos::above, 100, 20, 15, -1, {});
        root.note_slider.setSliderStyle (juce::Slider::LinearBar);
        root.note_slider.setRange (-1, 127, 1);
        root.note_slider.setValue (48);
        root.set_has_label (true, kel_gui::LabeledControl::Pos::left, 60, 20, 15, -1, {});

        radio.direction = juce::FlexBox::Direction::column;
        radio.rows = { { 1.0f, 1.0f, 1.0f } };

        for (auto const* text : { "Mono", "Autoglide", "Poly" })
            radio.add_button (new kel_gui::MyTextButton (text));

        kel_gui::Selection_Options options;
        options.fit_width = false;
        options.cell_w = 90;
        wave.combo.init (2, 3, { "Saw", "Square", "Triangle", "Sine", "Noise", "Wavetable" }, options);
        // Indices count from 0, so 3 picks "Sine", the text the test reads back. The 2 by 3 layout
        // has one cell for each of the six items.
        wave.combo.setSelectedItemIndex (3, juce::dontSendNotification);
        wave.set_has_label (true, kel_gui::LabeledControl::Pos::above, -1, 18, 15, -1, {});
        kel_gui::Selection_Options grid_options;
        grid_options.fit_width = false;
        grid.init (4, 2, grid_options, 8);
        grid.set_selected_item_index (2, false);

        caption.setText ("Clickable label", juce::dontSendNotification);
        caption.setColour (juce::Label::backgroundColourId, juce::Colour (0xff303030));
        caption.setJustificationType (juce::Justification::centred);

        // The element type is spelled out because the pointers have different classes, from which
        // a bare braced list could deduce no common type.
        for (auto* c : std::initializer_list<juce::Component*> { &play, &arp, &link, &knob, &bar, &note, &labelled,
                                                                  &root, &radio, &caption, &mapped_pick, &mapped_off,
                                                                  &wave, &grid })
            addAndMakeVisible (c);

        mapped_pick.set_mapping_target (&target, Mapping_Interface::MAPPING_PICK, false);
        mapped_off.set_mapping_target (&target, Mapping_Interface::MAPPING_EXCLUDE_RAND, false);
        setSize (900, 320);
    }

    // The mapping probes lie 4 pixels inside their sliders: (664, 24) in mapped_pick and (774, 24)
    // in mapped_off. No control reaches row 300, where the test reads the bare panel.
    void resized() override
    {
        play.setBounds (20, 20, 110, 30);
        arp.setBounds (20, 60, 110, 30);
        link.setBounds (20, 100, 110, 30);
        caption.setBounds (20, 140, 140, 26);
        knob.setBounds (180, 20, 90, 110);
        bar.setBounds (180, 150, 160, 24);
        note.setBounds (180, 190, 160, 24);
        labelled.setBounds (360, 20, 110, 140);
        root.setBounds (360, 180, 200, 28);
        radio.setBounds (500, 20, 130, 120);
        mapped_pick.setBounds (660, 20, 90, 90);
        mapped_off.setBounds (770, 20, 90, 90);
        wave.setBounds (660, 150, 200, 50);
        grid.setBounds (20, 230, 420, 70);
    }

    // Declared before the sliders that are handed its address, so it is destroyed after them.
    Null_Target target;
    kel_gui::MyTextButton play { "Play" };
    kel_gui::MyTextButton arp { "Arp" };
    kel_gui::MyToggleButton link { "Link" };
    kel_gui::MySlider knob { "Cutoff" };
    kel_gui::MySlider bar { "Balance" };
    kel_gui::NoteSlider note { "Note", 0 };
    kel_gui::MySlider mapped_pick { "Pick" };
    kel_gui::MySlider mapped_off { "Excluded" };
    kel_gui::LabelSlider labelled { "Resonance", false, nullptr };
    kel_gui::LabelNoteSlider root { "Root", 0 };
    kel_gui::Radio radio { "Poly" };
    kel_gui::MyLabel caption { "Caption", nullptr };
    kel_gui::LabelMultiCombo wave { "Wave" };
    kel_gui::SelectionComponent grid { "Steps" };
};

// Blue must exceed red by more than 30 here, while greyish needs a difference below 12. A colour
// between the two limits is neither, so a faint tint fails both probes.
bool bluish (juce::Colour c) { return c.getBlue() > c.getRed() + 30; }
bool greyish (juce::Colour c) { return std::abs ((int) c.getBlue() - (int) c.getRed()) < 12; }

TEST (GuiGallery, OneOfEachControlRendersOnThePanelBackground)
{
    kel_gui::KnobforgeLookAndFeel look;
    kel_audio_app::AudioApp_Base::apply_laf_colours (look);
    juce::LookAndFeel::setDefaultLookAndFeel (&look);
    // Restores the framework's default look on any exit from the test. It is declared after the
    // look and before the gallery, so the gallery goes first, then the default is reset, then the
    // look is destroyed.
    struct Default_Back
    {
        ~Default_Back() { juce::LookAndFeel::setDefaultLookAndFeel (nullptr); }
    } default_back;

    Gallery gallery;
    kf_test::pump_pending();
    auto const image = gallery.createComponentSnapshot (gallery.getLocalBounds());
    kf_test::save_png (image, "gallery_controls.png");

    // The panel: black frame, lighter on the right than on the left.
    EXPECT_EQ (image.getPixelAt (0, 300), juce::Colours::black);
    // Columns 3 and 896 lie just inside the frame at either side. Red must be 13 to 19 on the left
    // and 37 to 43 on the right.
    auto const left = image.getPixelAt (3, 300);
    auto const right = image.getPixelAt (896, 300);
    EXPECT_LT (left.getBrightness(), right.getBrightness());
    EXPECT_NEAR (right.getRed(), 0x28, 3);
    EXPECT_NEAR (left.getRed(), 0x10, 3);

    // The mapping overlays: the pick mode is blue over the slider, an unselected control in an
    // exclusion mode grey; selecting it turns it blue.
    EXPECT_TRUE (bluish (image.getPixelAt (664, 24)));
    EXPECT_TRUE (greyish (image.getPixelAt (774, 24)));

    // The first image keeps the unselected state, so a second snapshot is needed to see the change
    // at the same pixel.
    gallery.mapped_off.set_mapping_target_selected (true);
    auto const selected = gallery.createComponentSnapshot (gallery.getLocalBounds());
    EXPECT_TRUE (bluish (selected.getPixelAt (774, 24)));

    // Texts the controls show.
    EXPECT_EQ (gallery.arp.getButtonText(), "Arp On");
    // Octaves are numbered as note / 12 - 2: 60 gives 3 and 48 gives 2.
    EXPECT_EQ (gallery.note.getTextFromValue (60), "C3");
    EXPECT_EQ (gallery.root.note_slider.getTextFromValue (48), "C2");
    EXPECT_TRUE (gallery.radio.get_button (0)->getToggleState());
    EXPECT_EQ (gallery.wave.combo.getText(), "Sine");
}

} // namespace
