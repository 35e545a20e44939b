/*
 * Builds the sections of the session page, each from a constant identity with its title, path
 * prefix, id and expected parameter count. A constructor passes these to Session_Section and then
 * calls collect(), which makes the controls; captions and followed values come after it because
 * they look controls up. Each resized() places the controls by fixed index, so the registration
 * order and the layouts must change together.
 */
#include "kel_kfmod_reruzov/gui/Sections_Session.h"
#include "kel_gui/panels/Flex.h"
#include "kel_app/AppState.h"
#include "kel_kfmod_reruzov/gui/SessionMain_Metrics.h"

namespace kel_kf::Reruzov
{

using kel_gui::flex_item;

namespace
{
    using Dir = juce::FlexBox::Direction;

    constexpr int session_colour = 2;
    // The two store numbers equal the section ids in sidechain_id and drum_id below.
    constexpr int sidechain_store = 79;
    constexpr int drum_store = 73;

    using Identity = Section_Identity;
    using M = SessionMain_Metrics;

    // The last number is the expected control count. collect() only logs a mismatch, while the
    // layouts go on using fixed indexes, so a new parameter needs both changed.
    constexpr Identity pan_id { "Pan", "/ss/pan", 81, 6 };
    constexpr Identity delay_id { "Delay", "/ss/delay", 78, 12 };
    constexpr Identity reverb_id { "Reverb", "/ss/reverb", 77, 9 };
    constexpr Identity sidechain_id { "Sidechain", "/ss/sc", 79, 5 };
    constexpr Identity drum_id { "Drum", "/ss/drum", 73, 6 };
    constexpr Identity master_id { "Master", "/ss/mixer", 82, 2 };
    constexpr char const* session_filter = "/ss/filter";
    constexpr int session_filter_count = 2;

    // The instance counts from 0; -1 marks a section that exists once.
    kel_gui::Section_Options numbered (int instance)
    {
        kel_gui::Section_Options o;
        o.number = instance;
        return o;
    }

}

Session_Section::Session_Section (kel_app::AudioApp_Interface* a, juce::String const& pre, juce::String const& title_text,
                                  int section_id, Options const& o, int colour_index, bool fixed_colours)
    : UIComponent_Section (a, pre, title_text, section_id, o), colour (colour_index), fixed (fixed_colours)
{
}

void Session_Section::ui_post_create()
{
    kel_gui::UIComponent_Base::ui_post_create();

    // Pan and Master pass fixed as false, so for them only the label colour is set here.
    if (fixed)
        set_fixed_control_colour (colour, 0.8f);

    set_label_colour (colour, 0.8f);
}

//==============================================================================================

Pan::Pan (kel_app::AudioApp_Interface* a)
    : Session_Section (a, pan_id.prefix, pan_id.title, pan_id.id, numbered (-1), session_colour, false)
{
    collect (pan_id.expected);
}

void Pan::resized()
{
    simple_layout (Dir::row, { { 1, 1, 1, 1, 1, 1 } }, {}, {}, {}, {});
}

Delay::Delay (kel_app::AudioApp_Interface* a)
    : Session_Section (a, delay_id.prefix, delay_id.title, delay_id.id, numbered (-1), session_colour, true)
{
    collect (delay_id.expected);

    // Controls 1 and 4 are the two lists that resized() stacks; phones hide their captions, other
    // layouts put them at the left.
    if (kel_app::AppState::m_phone)
        set_captions ({ 1, 4 }, false);
    else
        for (auto i : { 1, 4 })
            set_has_label (i, true, kel_gui::LabeledControl::Pos::left, M::delay_caption_w, -1, -1, -1);

    // Must follow collect(), which makes the controls looked up here. A "/sync" value of 0 enables
    // "/time", a value of 3 disables it.
    follow ("/sync", "/time", Enable_When::zero);
}

void Delay::resized()
{
    auto area = draw_label();

    if (area.isEmpty())
        return;

    // A juce::FlexItem keeps only a pointer to a nested box, so all four boxes must live until
    // performLayout() has run.
    juce::FlexBox lists, top, bottom, outer;
    lists.flexDirection = outer.flexDirection = Dir::column;
    lists.items.add (flex_item (get_control (1), 1));
    lists.items.add (flex_item (get_control (4), 1));
    // The lists keep room for their captions and a readable choice on narrow pages.
    top.items.add (juce::FlexItem (lists).withFlex (1.0f, 1.0f, 0.0f).withMinWidth ((float) M::delay_caption_w + M::delay_list_min_w));

    for (auto i : { 0, 2, 3, 5 })
        top.items.add (flex_item (get_control (i), 1));

    // Controls 6 to 11 fill the lower row; with the six above, that makes the expected 12.
    for (int i = 6; i < 12; ++i)
        bottom.items.add (flex_item (get_control (i), 1));

    outer.items.add (juce::FlexItem (top).withFlex (M::delay_upper, 1.0f, 0.0f));
    outer.items.add (juce::FlexItem (bottom).withFlex (M::delay_lower, 1.0f, 0.0f));
    outer.performLayout (area.toFloat());
}

RReverb::RReverb (kel_app::AudioApp_Interface* a)
    : Session_Section (a, reverb_id.prefix, reverb_id.title, reverb_id.id, numbered (-1), session_colour, true)
{
    collect (reverb_id.expected);
}

void RReverb::resized()
{
    simple_layout (Dir::row, { { 1, 1, 1 }, { 1, 1, 1, 1, 1, 1 } }, { M::reverb_upper, M::reverb_lower }, {}, {}, {});
}

SideChain::SideChain (kel_app::AudioApp_Interface* a, int instance)
    : Session_Section (a, sidechain_id.prefix, kel_app::AppState::m_phone ? "SC" : sidechain_id.title, sidechain_id.id,
                       numbered (instance), session_colour, true)
{
    collect (sidechain_id.expected);
    preset_kind = sidechain_store;
}

void SideChain::resized()
{
    if (! kel_app::AppState::m_phone)
    {
        simple_layout (Dir::row, { { 1, 1, 1, 1, 1 } }, {}, {}, {}, {});
        return;
    }

    show_label (0, false);
    auto area = draw_label();
    juce::FlexBox column, row;
    column.flexDirection = Dir::column;
    // Control 4 goes under control 0, so that a phone shows five controls in four columns.
    column.items.add (flex_item (get_control (0), 1));
    column.items.add (flex_item (get_control (4), M::sidechain_phone_amount));
    row.items.add (juce::FlexItem (column).withFlex (M::sidechain_phone_lists, 1.0f, 0.0f));

    for (auto i : { 1, 2, 3 })
        row.items.add (flex_item (get_control (i), 1));

    row.performLayout (area.toFloat());
}

// The colour comes from whole-number division: instances 0 and 1 give 3, instances 2 and 3 give 4.
Drum::Drum (kel_app::AudioApp_Interface* a, int instance)
    : Session_Section (a, drum_id.prefix, drum_id.title, drum_id.id, numbered (instance), instance / 2 + 3, true)
{
    collect (drum_id.expected);
    preset_kind = drum_store;
}

void Drum::resized()
{
    simple_layout (Dir::row, { { 1, 1, 1, 1, 1, 1 } }, {}, {}, {}, {});
}

Master::Master (kel_app::AudioApp_Interface* a)
    : Session_Section (a, master_id.prefix, master_id.title, master_id.id, numbered (-1), session_colour, false)
{
    // Expects 2 + 2 = 4 controls. The filter's controls are appended after the mixer's, so they
    // take indexes 2 and 3 in the row below.
    collect (master_id.expected + session_filter_count, session_filter);
}

void Master::resized()
{
    simple_layout (Dir::row, { { 1, 1, 1, 1 } }, {}, {}, {}, {});
}

} // namespace kel_kf::Reruzov
