/*
 * Builds the sections of a synth page and fits them to the desktop, tablet and phone layouts. Each
 * constructor collects the parameters under its prefix before it adjusts captions, followed values
 * or header buttons, since those work on the controls made there. Each resized() then places the
 * controls by index or path suffix, through simple_layout() or through flex boxes inside the area
 * that draw_label() returns. The header buttons of Env, LFO and Mixer act on the page that
 * selected_page() finds through the window, not on the section's own page pointer.
 */
#include "kel_kfmod_reruzov/gui/Sections_Synth.h"
#include "kel_gui/panels/Flex.h"
#include "kel_app/AppState.h"
#include "kel_gui/controls/UIControl.h"
#include "kel_gui/labelled/LabelSlider.h"
#include "kel_kfmod_reruzov/MIDIProcessor.h"
#include "kel_kfmod_reruzov/gui/MainGUI.h"
#include "kel_kfmod_reruzov/gui/SynthMain.h"
#include "kel_kfmod_reruzov/gui/SynthMain_Metrics.h"

namespace kel_kf::Reruzov
{

using kel_gui::flex_item;

namespace
{
    using Dir = juce::FlexBox::Direction;

    using Identity = Section_Identity;
    using M = SynthMain_Metrics;

    // The last number is the control count that collect() expects. A mismatch is only logged, so a
    // changed parameter set also needs the indexes and row patterns below brought into line.
    constexpr Identity osc_id { "Osc", "/osc", 0, 9 };
    constexpr Identity lfo_id { "LFO", "/lfo", 2, 13 };
    // Env takes its title from its constructor's argument; the title in this entry is not read.
    constexpr Identity env_id { "", "/env", 5, 5 };
    constexpr Identity filter_id { "Filter", "/filter", 4, 9 };
    constexpr Identity dist_id { "Dist", "/dist", 8, 3 };
    constexpr Identity chorus_id { "Chorus", "/chorus", 9, 7 };
    constexpr Identity eq_id { "EQ", "/eq", 10, 6 };
    constexpr Identity mixer_id { "Mixer", "/mixer", 11, 6 };
    constexpr Identity voice_id { "Voice", "/patch", 12, 4 };

    // A numbered section (index 0-based) or, with -1, a single one.
    kel_gui::Section_Options numbered (int index, bool number_in_title = true)
    {
        kel_gui::Section_Options o;
        o.number = index;
        // Env passes false here: its caller supplies the whole title, while the index still goes
        // into number.
        o.number_in_title = number_in_title;
        return o;
    }

    // The Voice section offers copy, paste and its presets only on desktop.
    kel_gui::Section_Options desktop_menus_only()
    {
        auto o = numbered (-1);
        // Both menus are switched together: on for desktop, off on touch layouts.
        o.copy_paste = o.load_save = ! kel_app::AppState::is_touch();
        return o;
    }

    // A section without a page counts as not full screen.
    bool full_screen (kel_gui::SynthMain_Interface* page) { return page != nullptr && page->is_full_screen(); }

    // Gives null when the window is not a MainGUI or its page is not a SynthMain, so callers must
    // test the result.
    SynthMain* selected_page (kel_gui::UIComponent_Base& section)
    {
        auto* window = dynamic_cast<MainGUI*> (section.get_main_gui());
        return window != nullptr ? dynamic_cast<SynthMain*> (window->get_synth_main (-1)) : nullptr;
    }
}

//==============================================================================================
// Osc

Osc::Osc (kel_gui::SynthMain_Interface* page, int index)
    : UIComponent_Section (page, osc_id.prefix, osc_id.title, osc_id.id, numbered (index))
{
    collect (osc_id.expected);
    // The pulse width control is enabled from waveform value 3 upwards: 2 leaves it disabled, 3
    // enables it. It must come after collect(), as the parameter and the control are looked up by
    // suffix.
    follow ("/wave", "/pulsew", Enable_When::at_least_3);
}

void Osc::resized()
{
    // Full screen stacks the nine controls as one and then four pairs. Otherwise they share one
    // row, where the order list swaps controls 1 and 2.
    if (full_screen (synth_page))
        simple_layout (Dir::column, { { 1 }, { 1, 1 }, { 1, 1 }, { 1, 1 }, { 1, 1 } }, {}, {}, {}, {});
    else
        simple_layout (Dir::row, { { M::osc_wave, 1, 1, 1, 1, 1, 1, 1, 1 } }, {}, { 0, 2, 1, 3, 4, 5, 6, 7, 8 }, {}, {});
}

//==============================================================================================
// Env

Env::Env (kel_gui::SynthMain_Interface* page, int index, juce::String const& title_text)
    : UIComponent_Section (page, env_id.prefix, title_text, env_id.id, numbered (index, false)), env_index (index)
{
    // Without a registry there is no curve, which is why the other methods test envelope for null.
    if (auto* registry = get_registry())
        envelope = std::make_unique<kel_gui::Envelope> (*registry, 10);

    collect (env_id.expected);

    // Only the sections after the first get the button, since it switches between the second and
    // third envelope; the first has no partner.
    if (kel_app::AppState::m_tablet && index > 0)
        set_custom_buttons ({ "Filt/Env3" }, true, {}, false, false, -1);

    // On phones the last control becomes a vertical slider, provided that it is a LabelSlider.
    if (kel_app::AppState::m_phone)
        if (auto* last = dynamic_cast<kel_gui::LabelSlider*> (get_control (4)))
            last->slider.setSliderStyle (juce::Slider::LinearVertical);

    if (envelope != nullptr)
    {
        addAndMakeVisible (*envelope);
        // Only index 2 has a delay stage, so it draws five stages and the others four. resized()
        // makes the same choice and must stay in step with this one.
        envelope->set_type (env_index == 2 ? kel_gui::EnvelopeDisplay::type_dadsr : kel_gui::EnvelopeDisplay::type_adsr,
                            get_prefix(), -1);
    }
}

Env::~Env()
{
    // The curve is destroyed first, while the section and its controls are still whole.
    envelope.reset();
}

void Env::resized()
{
    // Env 3 starts with its delay; the others end with velocity, which is no stage.
    auto const order = env_index == 2 ? std::vector<int> { 4, 0, 1, 2, 3 } : std::vector<int> { 0, 1, 2, 3, 4 };
    simple_layout (Dir::row, { { 1, 1, 1, 1, 1 } }, {}, order, {}, {});

    if (envelope == nullptr)
        return;

    // The curve lies over the stage controls; the list only lends them, it owns none.
    juce::OwnedArray<kel_gui::UIControl> stages;

    // A control that is not a UIControl goes in as null, so positions in the list still match the
    // control indexes used in order.
    for (int i = 0; i < num_controls(); ++i)
        stages.add (dynamic_cast<kel_gui::UIControl*> (get_control (i)));

    // With a count of 4 the curve uses controls 0 to 3 and leaves out velocity, control 4. With 5
    // it uses every control, starting from 4, the delay.
    envelope->set_bounds (stages, env_index == 2 ? 5 : 4, order);
    // juce::OwnedArray deletes what it holds when it goes out of scope. Clearing with false lets
    // go of the controls without deleting them, so no return may be added between the filling loop
    // and this line.
    stages.clear (false);
    colour_curve();
}

void Env::lookAndFeelChanged()
{
    UIComponent_Section::lookAndFeelChanged();
    colour_curve();
}

void Env::colour_curve()
{
    if (envelope == nullptr)
        return;

    // The curve takes the colour entry of its synth's instance, or entry 0 without a page. It is
    // set again after each layout and look change.
    envelope->display.foreground = colour_map_entry (synth_page != nullptr ? synth_page->get_instance (false) : 0);
    envelope->display.repaint();
}

void Env::process_ab (bool on, bool keep_values)
{
    UIComponent_Section::process_ab (on, keep_values);

    if (envelope != nullptr)
    {
        // The curve is disabled while A/B is on and enabled again on switching back, after the
        // base class has handled the values.
        envelope->setEnabled (! on);
        envelope->repaint();
    }
}

void Env::custom_button_pressed (int, bool)
{
    // Flips the view between 0 and 1; any value other than 0 goes back to 0.
    if (auto* page = selected_page (*this))
        page->set_env_in_view (page->env_in_view == 0 ? 1 : 0);

    // Runs even when no page was found, so a press has this effect in either case.
    show_mobile_options (false, false);
}

//==============================================================================================
// LFO

LFO::LFO (kel_gui::SynthMain_Interface* page, int index)
    : UIComponent_Section (page, lfo_id.prefix, lfo_id.title, lfo_id.id, numbered (index))
{
    collect (lfo_id.expected);
    // The free rate can be set only while the sync value is 0: a value of 1 or more disables the
    // "/rate" control.
    follow ("/ratesync", "/rate", Enable_When::zero);

    if (kel_app::AppState::m_tablet)
        set_custom_buttons ({ "LFO 1/2" }, true, {}, false, false, -1);

    // The three lists carry their captions at their left, where the column has the room.
    if (kel_app::AppState::m_phone && ! kel_app::AppState::m_tablet)
        set_captions ({ 4, 6, 12 }, false);
    else
        for (auto i : { 4, 6, 12 })
            set_has_label (i, true, kel_gui::LabeledControl::Pos::left, M::list_caption_w, -1, -1, -1);

    // The flag byte as a whole has no control of its own on the page.
    if (auto* type = control_of ("/type"))
        type->setVisible (false);
}

void LFO::resized()
{
    auto area = draw_label();

    if (area.isEmpty())
        return;

    // The phone flag is tested first, so the phone proportions win over the tablet ones.
    auto const phone = kel_app::AppState::m_phone;
    auto const tablet = kel_app::AppState::m_tablet && ! phone;
    juce::FlexItem::Margin const m { 0, M::control_gap, 0, M::control_gap };
    juce::FlexBox syncs, flags, row;
    syncs.flexDirection = flags.flexDirection = Dir::column;

    // Controls are found by suffix here, so this layout does not depend on their order. It places
    // twelve of them; the thirteenth, "/type", was hidden in the constructor.
    for (auto const* suffix : { "/delaysync", "/ratesync", "/fade" })
        syncs.items.add (flex_item (control_of (suffix), 1));

    for (auto const* suffix : { "/keysync", "/delaytrigger", "/oneshot", "/commonsync" })
        flags.items.add (flex_item (control_of (suffix), 1));

    // The margin m puts a gap at the left and right only, because JUCE takes margins as top,
    // right, bottom, left.
    row.items.add (flex_item (control_of ("/waveform"), phone ? M::lfo_wave_phone : M::lfo_wave, m));

    for (auto const* suffix : { "/phase", "/slew", "/delay" })
        row.items.add (flex_item (control_of (suffix), phone ? 1.0f : M::lfo_knob, m));

    // The lists' column is wide enough for their captions at the left: "Delay Sync" reads whole.
    row.items.add (flex_item (syncs, phone ? M::lfo_syncs_phone : tablet ? M::lfo_syncs_tablet : M::lfo_syncs, m));
    row.items.add (flex_item (control_of ("/rate"), 1, m));
    row.items.add (flex_item (flags, phone ? M::lfo_flags_phone : 1.0f, m));
    row.performLayout (area.toFloat());
}

void LFO::custom_button_pressed (int, bool)
{
    if (auto* page = selected_page (*this))
        page->set_lfo_in_view (page->lfo_in_view == 0 ? 1 : 0);

    show_mobile_options (false, false);
}

//==============================================================================================
// Filter

Filter::Filter (kel_gui::SynthMain_Interface* page)
    : UIComponent_Section (page, filter_id.prefix, filter_id.title, filter_id.id, numbered (-1))
{
    collect (filter_id.expected);

    // Controls 4, 5 and 6 are the lists that resized() stacks in one column. Phones drop their
    // captions; other layouts put them at the left.
    if (kel_app::AppState::m_phone)
        set_captions ({ 4, 5, 6 }, false);
    else
        for (auto i : { 4, 5, 6 })
            set_has_label (i, true, kel_gui::LabeledControl::Pos::left, M::filter_caption_w, -1, -1, -1);
}

void Filter::resized()
{
    auto area = draw_label();

    if (area.isEmpty())
        return;

    juce::FlexItem::Margin const m { 0, M::control_gap, 0, M::control_gap };
    juce::FlexBox upper, lower, combos, outer;
    outer.flexDirection = combos.flexDirection = Dir::column;

    // Controls 0 to 3 form the upper row. The lower one holds the list column and controls 7 and
    // 8, nine in all.
    for (int i = 0; i < 4; ++i)
        upper.items.add (flex_item (get_control (i), 1, m));

    combos.items.add (flex_item (get_control (4), 1));
    // Only the middle list has gaps above and below; that is enough to part all three.
    combos.items.add (flex_item (get_control (5), 1, { M::list_gap, 0, M::list_gap, 0 }));
    combos.items.add (flex_item (get_control (6), 1));
    lower.items.add (flex_item (combos, M::filter_lists, m));
    lower.items.add (flex_item (get_control (7), 1, m));
    lower.items.add (flex_item (get_control (8), 1, m));
    outer.items.add (flex_item (upper, M::filter_upper, { 0, 0, M::control_gap, 0 }));
    outer.items.add (flex_item (lower, M::filter_lower));
    outer.performLayout (area.toFloat());
}

//==============================================================================================
// Dist

Dist::Dist (kel_gui::SynthMain_Interface* page)
    : UIComponent_Section (page, dist_id.prefix, dist_id.title, dist_id.id, numbered (-1))
{
    collect (dist_id.expected);

    if (kel_app::AppState::m_phone)
        set_captions ({ 0 }, false);

    // Tablets keep the header on top; phones keep the side strip.
    if (kel_app::AppState::m_tablet)
        compact_header = false;

    // A narrow section: small header buttons, the title at the left.
    narrow_header = true;
    label_left = true;
}

void Dist::resized()
{
    // The desktop puts controls 0 and 1 side by side above control 2. Touch layouts stack all
    // three.
    if (! kel_app::AppState::is_touch())
        return simple_layout (Dir::column, { { 1, 1 }, { 1 } }, { M::dist_upper, 1.0f }, {}, {}, {});

    auto area = draw_label();

    if (area.isEmpty())
        return;

    juce::FlexBox column;
    column.flexDirection = Dir::column;
    column.items.add (flex_item (get_control (0), M::touch_head, { 0, M::control_gap, 0, M::control_gap }));
    column.items.add (flex_item (get_control (1), M::touch_middle));
    column.items.add (flex_item (get_control (2), M::touch_tail));
    column.performLayout (area.toFloat());
}

//==============================================================================================
// Chorus

Chorus::Chorus (kel_gui::SynthMain_Interface* page)
    : UIComponent_Section (page, chorus_id.prefix, chorus_id.title, chorus_id.id, numbered (-1))
{
    collect (chorus_id.expected);
    // As in the LFO, a sync value of 0 enables the rate and any other value disables it.
    follow ("/sync", "/rate", Enable_When::zero);

    if (kel_app::AppState::is_touch())
        label_left = true;

    // The base constructor turns compact_header on for touch layouts, so this has to be set after
    // it to have effect.
    if (kel_app::AppState::m_tablet)
        compact_header = false;

    // Desktop: the captions at the lists' left; a tablet's narrow column: above them.
    if (kel_app::AppState::m_phone)
        set_captions ({ 0, 1 }, false);
    else
        for (auto i : { 0, 1 })
            set_has_label (i, true, kel_app::AppState::is_touch() ? kel_gui::LabeledControl::Pos::above : kel_gui::LabeledControl::Pos::left,
                           M::chorus_caption_w, -1, -1, -1);
}

void Chorus::resized()
{
    // Excludes phones, so that a device with both flags set gets the phone layout below.
    if (kel_app::AppState::m_tablet && ! kel_app::AppState::m_phone)
        return tablet_layout();

    if (kel_app::AppState::m_phone)
        return phone_layout();

    // Both patterns place seven controls and need one height per row: 2 + 2 + 2 + 1 with four
    // heights in full screen, or 2 and five single rows with six.
    if (full_screen (synth_page))
        simple_layout (Dir::column, { { 1, 1 }, { 1, 1 }, { 1, 1 }, { 1 } }, { M::chorus_lists, 1, 1, 1 }, {}, {}, {});
    else
        simple_layout (Dir::column, { { 1, 1 }, { 1 }, { 1 }, { 1 }, { 1 }, { 1 } }, { M::chorus_lists, 1, 1, 1, 1, 1 }, {}, {}, {});
}

// Type over Sync and Depth over Level, beside Rate, Feedback and Delay.
void Chorus::tablet_layout()
{
    auto area = draw_label();

    if (area.isEmpty())
        return;

    // These boxes are nested three deep, lists and depth_level in left, left and right in row.
    // JUCE flex items only point to a nested box, so all of them must stay alive until the final
    // performLayout().
    juce::FlexBox lists, depth_level, left, right, row;
    lists.flexDirection = depth_level.flexDirection = left.flexDirection = right.flexDirection = Dir::column;
    lists.items.add (flex_item (get_control (0), 1));
    lists.items.add (flex_item (get_control (1), 1));
    depth_level.items.add (flex_item (get_control (4), M::chorus_tablet_depth));
    depth_level.items.add (flex_item (get_control (6), M::chorus_tablet_level));
    left.items.add (flex_item (lists, M::chorus_tablet_lists, { 0, 0, M::list_gap, M::control_gap }));
    left.items.add (flex_item (depth_level, M::chorus_tablet_levels));

    // Takes the controls the left side leaves over: 0, 1, 4 and 6 are there, 2, 3 and 5 here.
    for (auto i : { 2, 3, 5 })
        right.items.add (flex_item (get_control (i), 1));

    row.items.add (flex_item (left, M::chorus_tablet_left, { 0, 0, M::list_gap, 0 }));
    row.items.add (flex_item (right, 1, { 0, 0, M::list_gap, 0 }));
    row.performLayout (area.toFloat());
}

// Type, Sync and Level; Rate over Depth; Feedback over Delay.
void Chorus::phone_layout()
{
    auto area = draw_label();

    if (area.isEmpty())
        return;

    // Three columns of equal width hold 3 + 2 + 2 controls, grouped so that each pair shares a
    // column's height evenly.
    juce::FlexBox first, second, third, row;
    first.flexDirection = second.flexDirection = third.flexDirection = Dir::column;
    first.items.add (flex_item (get_control (0), M::chorus_phone_list));
    first.items.add (flex_item (get_control (1), M::chorus_phone_list));
    first.items.add (flex_item (get_control (6), M::chorus_phone_level));
    second.items.add (flex_item (get_control (2), 1));
    second.items.add (flex_item (get_control (4), 1));
    third.items.add (flex_item (get_control (3), 1));
    third.items.add (flex_item (get_control (5), 1));

    for (auto* column : { &first, &second, &third })
        row.items.add (flex_item (*column, 1, { 0, 0, M::list_gap, 0 }));

    row.performLayout (area.toFloat());
}

//==============================================================================================
// EQ

EQ::EQ (kel_gui::SynthMain_Interface* page) : UIComponent_Section (page, eq_id.prefix, eq_id.title, eq_id.id, numbered (-1))
{
    collect (eq_id.expected);
}

void EQ::resized()
{
    // On touch layouts the order list puts controls 0, 2 and 4 in the upper row and 1, 3 and 5
    // below, so 0 stands over 1, 2 over 3 and 4 over 5. The desktop keeps the plain order in one
    // row.
    if (kel_app::AppState::is_touch())
        simple_layout (Dir::row, { { 1, 1, 1 }, { 1, 1, 1 } }, { M::eq_touch_upper, M::eq_touch_lower }, { 0, 2, 4, 1, 3, 5 }, {}, {});
    else
        simple_layout (Dir::row, { { 1, 1, 1, 1, 1, 1 } }, {}, {}, {}, {});
}

//==============================================================================================
// Mixer

Mixer::Mixer (kel_gui::SynthMain_Interface* page)
    : UIComponent_Section (page, mixer_id.prefix, mixer_id.title, mixer_id.id, numbered (-1))
{
    collect (mixer_id.expected);
    populate_custom_buttons (false);
}

void Mixer::resized()
{
    simple_layout (Dir::row, { { 1, 1, 1, 1, 1, 1 } }, {}, {}, {}, {});
}

void Mixer::populate_custom_buttons (bool radio)
{
    // Without a Reruzov hub the two buttons are offered, as they are when the full synth is not
    // shown. The flag is read only when this runs, so a change of it needs another call.
    auto const* hub = dynamic_cast<MIDIProcessor const*> (get_hub());

    if (hub != nullptr && hub->show_full_synth)
        set_custom_buttons ({}, true, {}, false, radio, -1);
    else
        set_custom_buttons ({ "Macro", "Mod" }, true, { M::mixer_macro_button, 1.0f }, false, radio, -1);
}

void Mixer::custom_button_pressed (int index, bool)
{
    auto* page = selected_page (*this);

    if (page == nullptr)
        return;

    // The index follows the order of the names given to set_custom_buttons(): 0 is "Macro", 1 is
    // "Mod".
    if (index == 0)
        page->show_single_macro (true, -1, -1);
    else
        page->show_single_mod (true, 0, -1);
}

//==============================================================================================
// Voice

Voice::Voice (kel_gui::SynthMain_Interface* page)
    : UIComponent_Section (page, voice_id.prefix, voice_id.title, voice_id.id, desktop_menus_only())
{
    collect (voice_id.expected);

    if (kel_app::AppState::is_touch())
    {
        // Control 0 loses its caption on touch layouts, where resized() gives it the head of a
        // single column.
        set_captions ({ 0 }, false);
        label_left = true;
    }

    // Undoes the compact header that the base constructor sets on touch layouts; phones keep it.
    if (kel_app::AppState::m_tablet)
        compact_header = false;

    narrow_header = true;
    label_left = true;
}

void Voice::resized()
{
    if (kel_app::AppState::is_touch())
    {
        auto area = draw_label();

        if (area.isEmpty())
            return;

        // The glide box keeps the default row direction, so controls 2 and 3 sit side by side at
        // the foot of the column, under 0 and 1.
        juce::FlexBox glide, column;
        column.flexDirection = Dir::column;
        glide.items.add (flex_item (get_control (2), 1));
        glide.items.add (flex_item (get_control (3), 1));
        column.items.add (flex_item (get_control (0), M::touch_head, { 0, M::control_gap, 0, M::control_gap }));
        column.items.add (flex_item (get_control (1), M::touch_middle));
        column.items.add (flex_item (glide, M::touch_tail));
        column.performLayout (area.toFloat());
    }
    else if (full_screen (synth_page))
        simple_layout (Dir::column, { { 1, 1 }, { 1, 1 } }, { M::voice_upper, 1 }, {}, {}, {});
    else
        simple_layout (Dir::column, { { 1, 1 }, { 1 }, { 1 } }, { M::voice_upper, 1, 1 }, {}, {}, {});
}

} // namespace kel_kf::Reruzov
