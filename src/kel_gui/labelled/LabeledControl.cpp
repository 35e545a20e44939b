/*
 * Splits a panel between a caption and the one control a subclass supplies, and draws the outline,
 * dirty highlight and mapping markers. set_has_label stores the caption's settings and ends in
 * resized(), which reads them back to divide the area. Dirty marks go through the mailbox to
 * show_dirty_mark. Mapping refreshes wait on a timer, then reach the side given by mapping_side()
 * and, up the parent chain, the main window.
 */
#include "kel_gui/labelled/LabeledControl.h"
#include "kel_gui/panels/Colours.h"
#include "kel_app/AppState.h"
#include "kel_app/AudioApp_Interface.h"
#include "kel_gui/panels/Value_Attachment.h"
#include "kel_midi/MIDIProcessor.h"
#include "kel_midi/params/Parameter.h"
#include "kel_midi/params/Parameters.h"

namespace kel_gui
{

namespace
{
    constexpr juce::uint32 marker_grey = 0xff808080;
    constexpr juce::uint32 marker_green = 0xff00c000;
    constexpr juce::uint32 marker_red = 0xffc00000;
}

// m_dirty_marks is declared after the caption, so it is destroyed first and its callback can't
// outlive the label it colours.
LabeledControl::LabeledControl (kel_app::AudioApp_Interface* application, juce::String const& name,
                                kel_midi::Parameter* parameter)
    : UIComponent_Base (application, name),
      m_dirty_marks (std::make_unique<Value_Mailbox> (parameter, [this] (int dirty) { show_dirty_mark (dirty != 0); }))
{
    caption.setText (name, juce::dontSendNotification);
    caption.setJustificationType (juce::Justification::centredTop);
    addAndMakeVisible (caption);
}

LabeledControl::~LabeledControl()
{
    // timerCallback calls mapping_side(), which is pure in this class, so no tick may arrive once
    // the subclass part is gone.
    stopTimer();
}

juce::Colour LabeledControl::caption_colour() const
{
    auto* a = const_cast<LabeledControl*> (this)->get_app();

    if (caption_colour_index == -1 || a == nullptr)
        return juce::Colours::white;

    auto const& state = a->get_app_state();
    // An empty palette has no entry to look up and gives white, like index -1.
    return state.get_num_colours() == 0 ? juce::Colours::white : state.get_colour (caption_colour_index);
}

void LabeledControl::set_has_label (bool show, Pos pos, int width, int height, int font_size, int colour_index,
                                    juce::String const& name)
{
    caption_pos = pos;
    caption_width = width;
    caption_colour_index = colour_index;
    caption_present = caption_visible = show;
    caption.setVisible (show);
    caption.vertical_text = pos == Pos::rotated ? 1 : 0;

    if (show)
    {
        if (font_size != -1)
        {
            caption_font_size = font_size;

            // A font size given without a height sets the height too: font size 12 with height -1
            // makes a caption 12 pixels high.
            if (height == -1)
                height = font_size;
        }

        if (height != -1)
            caption_height = height;

        caption.setJustificationType (juce::Justification::centredTop);
        set_colour (caption, juce::Label::textColourId, caption_colour());
        caption.setText (getName(), juce::dontSendNotification);
        // The limit keeps the font height positive even for a size of 0 or less.
        caption.setFont (juce::Font ((float) juce::jlimit (0.1, 10000.0, (double) caption_font_size)));
        caption.ignore_mouse = true;

        // The text comes from getName(); the name argument goes to control_name, and an empty one
        // keeps the previous value.
        if (name.isNotEmpty())
            caption.control_name = name;
    }

    resized();
}

int LabeledControl::caption_pixels() const
{
    // A proportion of 1.5 with font size 15 gives 22.5, cut to 22.
    if (caption_height.isDouble())
        return (int) ((double) caption_height * caption_font_size);

    return (int) caption_height;
}

void LabeledControl::resized()
{
    auto* control = get_control();

    if (control == nullptr)
        return;

    if (! caption_visible)
    {
        control->setBounds (getLocalBounds());
        return;
    }

    juce::FlexBox box;
    box.flexDirection = caption_pos == Pos::above ? juce::FlexBox::Direction::column : juce::FlexBox::Direction::row;
    auto item = juce::FlexItem (caption).withFlex (1.0f, 1.0f);

    // Caption and control grow with equal weight, so the maximum is what holds the caption to its
    // size and leaves the rest to the control. Turned text has its height across the row, which is
    // why rotated limits the width by caption_pixels().
    if (caption_pos == Pos::left)
        item = item.withMaxWidth ((float) caption_width);
    else if (caption_pos == Pos::rotated)
        item = item.withMaxWidth ((float) caption_pixels());
    else
        item = item.withMaxHeight ((float) caption_pixels());

    box.items.add (item);
    box.items.add (juce::FlexItem (*control).withFlex (1.0f, 1.0f));
    box.performLayout (getLocalBounds());
}

void LabeledControl::paint (juce::Graphics& g)
{
    if (outline)
    {
        g.setColour (isEnabled() ? outline_colour : outline_colour.withMultipliedAlpha (0.5f));
        g.drawRect (getLocalBounds(), 1);
    }

    paint_markers (g);
}

void LabeledControl::paint_markers (juce::Graphics& g)
{
    auto* side = mapping_side();
    auto* a = get_app();
    auto* registry = get_registry();
    auto const* p = side != nullptr ? side->parameter : nullptr;

    if (p == nullptr || a == nullptr || registry == nullptr || ! a->get_app_state().get_switch ("has_extended_macro_mod_map")
        || ! a->get_app_state().get_setting ("show_macro_mod_map", false)
        || (p->macro_dest_index == -1 && p->mod_dest_index == -1))
        return;

    auto const has_macros = ! registry->macro_dest_map.entries.empty();
    // find() rather than operator[], so that painting never inserts an empty map under key 0.
    auto const mods = registry->mod_dest_maps.find (0);
    auto const has_mods = mods != registry->mod_dest_maps.end() && ! mods->second.entries.empty();

    if (has_macros || has_mods)
        side->update_mapping_status (false);

    auto const marker = [&g] (int y, bool possible, bool live)
    {
        // Grey: the parameter has no destination of this kind. Green or red: it has one, and the
        // side's indicator is on or off.
        g.setColour (juce::Colour (! possible ? marker_grey : live ? marker_green : marker_red));
        g.fillRect (2, y, 4, 5);
    };

    if (has_macros)
        marker (1, p->macro_dest_index != -1, side->macro_indicator);

    // With both markers the macro one covers y 1 to 5 and this one 7 to 11; alone it moves up to
    // 1.
    if (has_mods)
        marker (has_macros ? 7 : 1, p->mod_dest_index != -1, side->mod_indicator);
}

void LabeledControl::show_dirty_mark (bool dirty)
{
    set_colour (caption, juce::Label::backgroundColourId, dirty ? juce::Colour (dirty_colour) : juce::Colours::transparentBlack);
}

void LabeledControl::set_dirty (bool dirty)
{
    m_dirty_marks->post (dirty ? 1 : 0);
}

void LabeledControl::lookAndFeelChanged()
{
    // Index -1 is fixed white, so a new palette can't change it.
    if (caption_colour_index != -1 && get_app() != nullptr)
        set_colour (caption, juce::Label::textColourId, caption_colour());
}

void LabeledControl::request_mapping_refresh()
{
    // Each call restarts the countdown: requests at 0, 100 and 200 ms give one refresh at about
    // 450 ms.
    post_to_main_window = true;
    startTimer (mapping_refresh_ms);
}

void LabeledControl::timerCallback()
{
    // JUCE timers repeat until stopped; this makes it a single shot.
    stopTimer();

    if (auto* side = mapping_side())
        side->update_mapping_status (true);

    if (! post_to_main_window)
        return;

    // The nearest ancestor with that name gets the command, which it handles later from the
    // message loop. Without such an ancestor nothing is posted.
    for (auto* c = getParentComponent(); c != nullptr; c = c->getParentComponent())
        if (c->getName() == "Main_GUI")
            return c->postCommandMessage (command_mapping_changed);
}

} // namespace kel_gui
