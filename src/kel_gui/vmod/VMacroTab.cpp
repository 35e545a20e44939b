/*
 * Keeps three things in step for one destination of a macro: four parameters, their controls and
 * the engine macro's record in dests. A parameter's new value comes in through its attachment to
 * apply_value, which hands a destination to apply_dest and a start, end or depth to apply_field. A
 * changed destination first gives start and end the range of the parameter it drives, then fills
 * the record. A patch load goes through load_from instead, which sets ranges and values itself and
 * then makes apply_dest run in full.
 */
#include "kel_gui/vmod/VMacroTab.h"
#include "kel_gui/vmod/VMacro_Metrics.h"
#include "kel_app/AppState.h"
#include "kel_app/AudioApp_Interface.h"
#include "kel_gui/labelled/LabelMultiCombo.h"
#include "kel_gui/labelled/LabelSlider.h"
#include "kel_gui/panels/Value_Attachment.h"
#include "kel_gui/vmod/VMacro.h"
#include "kel_gui/vmod/VMacros.h"
#include "kel_midi/MIDIProcessor.h"
#include "kel_midi/patches/Preset.h"
#include "kel_midi/vmod/VMacro.h"

#include <tuple>

namespace kel_gui
{

namespace
{
    using M = VMacro_Metrics;

    constexpr float header_factor = 0.8f;
    // The kinds of followed values: the destination, then start, end and depth.
    constexpr int dest_kind = 0;
    // Start, end and depth become kinds 1, 2 and 3, leaving 0 for the destination; apply_value
    // subtracts the 1 again.
    constexpr int field_kind (VMacroTab::Field field) { return 1 + (int) field; }

    juce::String letter (int tab, bool capital)
    {
        return juce::String::charToString ((juce::juce_wchar) ((capital ? 'A' : 'a') + tab));
    }

    UIComponent_Section::Options tab_options()
    {
        UIComponent_Section::Options o;
        o.copy_paste = o.load_save = o.ab_button = o.has_menu = false;
        return o;
    }

    // Keep k within 0 to 1: a larger factor could push a channel past 255, which a uint8 cannot
    // hold. Fractions are cut off and alpha stays as it was.
    juce::Colour scaled (juce::Colour c, float k)
    {
        return juce::Colour ((juce::uint8) (c.getRed() * k), (juce::uint8) (c.getGreen() * k), (juce::uint8) (c.getBlue() * k),
                             c.getAlpha());
    }
}

// Macro index 0 with tab 1 gives the path "/vm1/destb" and the title "Dest B". The destinations
// array is kept by reference, so it must outlive the tab.
VMacroTab::VMacroTab (kel_app::AudioApp_Interface& application, VMacro& owner, int macro_index, int tab, int section_number,
                      juce::StringArray const& dest_names, juce::Array<kel_midi::Parameter*> const& destinations,
                      Listener* listener)
    : UIComponent_Section (&application, "/vm" + juce::String (macro_index + 1) + "/dest" + letter (tab, false),
                           "Dest " + letter (tab, true), section_number, tab_options()),
      vmacro (owner),
      dest_params (destinations),
      vmacro_index (macro_index),
      tab_index (tab),
      dest_listener (listener)
{
    key_filter = get_prefix() + "/";

    if (auto* registry = get_registry())
        set_parameters (*registry, key_filter, true);

    if (num_controls() != 4)
        dump();

    dest_param = get_param ("/dest");
    start_param = get_param ("/start");
    end_param = get_param ("/end");
    depth_param = get_param ("/depth");

    // The ranges start and end have without a destination, before any destination re-ranges them.
    for (auto const& [target, range] : { std::pair { start_param, &start_range }, std::pair { end_param, &end_range } })
        if (target != nullptr)
            *range = { target->min.load(), target->max.load(), target->bipolar, target->value_offset };

    if (auto* dest = get_dest_control())
    {
        dest->combo.init (M::dest_columns, M::dest_rows, dest_names, dest->combo.get_options());
        dest->combo.setSelectedItemIndex (0, juce::dontSendNotification);
    }

    // A new tab has no destination, so its three values stay disabled until apply_dest gets a
    // non-zero index.
    enable_values (false);

    if (dest_param != nullptr)
    {
        // The parameter's value is an index into dest_names: 101 names give the range 0 to 100,
        // and an empty list gives 0 to 0.
        dest_param->min = 0;
        dest_param->max = juce::jmax (0, dest_names.size() - 1);
        dest_param->scale = 1.0;
        dest_param->keep_range = true;
    }

    // Comes after the ranges are saved and the combo is filled, so a delivered value meets a
    // complete tab. The lambda needs its own copy of kind, since the loop's binding is gone when a
    // value arrives.
    for (auto const& [p, kind] : { std::pair { dest_param, dest_kind }, std::pair { start_param, field_kind (Field::start) },
                                   std::pair { end_param, field_kind (Field::end) },
                                   std::pair { depth_param, field_kind (Field::depth) } })
        if (p != nullptr)
            attachments.push_back (std::make_unique<Value_Attachment> (p, [this, kind = kind] (int value) { apply_value (kind, value); }));
}

// The attachments go first, so no value reaches a tab that is gone.
VMacroTab::~VMacroTab() = default;

void VMacroTab::apply_value (int kind, int value)
{
    // A grid pick runs the callback inside the pick, on the message thread: it is the user's.
    if (kind == dest_kind)
        return apply_dest (value, picking);

    if (kind > dest_kind && kind <= field_kind (Field::depth))
        apply_field (static_cast<Field> (kind - 1), value);
}

void VMacroTab::handleCommandMessage (int command)
{
    // Tested first so that the section's own command is not taken for a destination index.
    if (command == command_dirty)
        return UIComponent_Section::handleCommandMessage (command);

    if (command < 0)
        return;

    // A destination sent as a command counts as no user choice, so start and end are kept where
    // they fit.
    apply_dest (command, false);
}

//==============================================================================
// The engine record

kel_midi::VMacro* VMacroTab::engine_macro()
{
    auto* hub = get_hub();
    return hub != nullptr && juce::isPositiveAndBelow (vmacro_index, kel_midi::MIDIProcessor::num_vmacros) ? hub->get_vmacro (vmacro_index)
                                                                                                          : nullptr;
}

// Reads the parameter, not the engine record or current_dest, so it can be ahead of both until
// apply_dest has run.
bool VMacroTab::has_dest() const
{
    return dest_param != nullptr && dest_param->value_or_default() != 0;
}

void VMacroTab::enable_values (bool on)
{
    for (auto const c : { control_start, control_end, control_depth })
        if (auto* control = get_control (c))
            control->setEnabled (on);
}

// Bipolar means that zero lies strictly inside the range. A destination of -64 to 63 gives an
// offset of 64; one of 0 to 127 is not bipolar and gives -1.
VMacroTab::Range VMacroTab::range_of (kel_midi::Parameter const& dest)
{
    auto const bipolar = dest.min < 0 && dest.max > 0;
    return { dest.min.load(), dest.max.load(), bipolar, bipolar ? -dest.min.load() : -1 };
}

// The caller passes a value that already lies inside the range. The limits are set before the
// value, because a juce::Slider clips what it is given to its current range. The slider is updated
// silently, so its listeners do not hear of the change.
void VMacroTab::set_range (kel_midi::Parameter& target, Control control, Range const& range, int value)
{
    target.min = range.min;
    target.max = range.max;
    target.scale = 1.0;
    target.bipolar = range.bipolar;
    target.value_offset = range.value_offset;

    if (value != target.val)
        target.set_val (value);

    if (auto* slider = get_slider (control))
    {
        slider->setRange (range.min, range.max, 1.0);
        slider->setValue (value, juce::dontSendNotification);
    }
}

// For a destination of -64 to 63 and a start parameter holding 100, a user's choice gives -64 (the
// fresh value), while other sources give 63, the nearest value in range. The result is returned
// for the engine record.
int VMacroTab::take_range (kel_midi::Parameter& target, Control control, kel_midi::Parameter const& dest, int fresh_value,
                           bool user_choice)
{
    auto const value = user_choice ? fresh_value : juce::jlimit (dest.min.load(), dest.max.load(), target.value_or_default());
    set_range (target, control, range_of (dest), value);
    return value;
}

void VMacroTab::load_from (kel_midi::Preset const& patch)
{
    if (dest_param == nullptr)
        return;

    auto const dest = dest_param->value_or_default();
    auto* p = dest != 0 && juce::isPositiveAndBelow (dest, dest_params.size()) ? dest_params[dest] : nullptr;
    // While this is set, a value that reaches apply_field is written to the record but does not
    // drive the macro.
    juce::ScopedValueSetter<bool> const load (loading, true);

    // The load checked start and end against the range the tab had before (the destination it
    // showed last); the patch's own values count (its defaults where it holds none), in the
    // range of the patch's destination, or in their own range when the patch has none.
    for (auto const& [target, control, own] : { std::tuple { start_param, control_start, start_range },
                                                std::tuple { end_param, control_end, end_range } })
    {
        if (target == nullptr)
            continue;

        auto const range = p != nullptr ? range_of (*p) : own;
        auto const stored = patch.get_val_with_default (target->key, kel_midi::Parameter::no_value);
        auto const wanted = stored != kel_midi::Parameter::no_value ? stored : kel_midi::Preset::patch_default (*target);
        auto const value = juce::jlimit (range.min, range.max, wanted);
        set_range (*target, control, range, value);
        // The limited value is stored, not the patch's raw one: a 100 cut to 63 is stored as 63,
        // matching what the parameter was just given.
        target->stored_val = value;
    }

    // Applied afresh, whatever the tab showed before.
    current_dest = -1;
    // With user_choice false, take_range keeps the start and end set above; with true they would
    // jump to the destination's limits.
    apply_dest (dest, false);
}

// Choosing the destination already shown leaves the ranges and the record alone; only the enabling
// and the name are refreshed. Depth keeps its own range and value whatever the destination.
void VMacroTab::apply_dest (int dest, bool user_choice)
{
    enable_values (dest != 0);

    if (dest != current_dest)
    {
        auto* macro = engine_macro();
        auto* p = juce::isPositiveAndBelow (dest, dest_params.size()) ? dest_params[dest] : nullptr;

        if (dest != 0 && p != nullptr)
        {
            auto const start = start_param != nullptr ? take_range (*start_param, control_start, *p, p->min, user_choice) : p->min;
            auto const end = end_param != nullptr ? take_range (*end_param, control_end, *p, p->max, user_choice) : p->max;
            // The depth the parameter holds, which its knob shows.
            auto const depth_value = depth_param != nullptr ? depth_param->value_or_default() : 127;

            if (macro != nullptr)
            {
                auto& record = macro->dests[(size_t) tab_index];
                record.param = p;
                record.start = start;
                record.end = end;
                record.depth = depth_value;
                macro->generate_macro_name();
            }

            repaint();
        }
        else if (dest == 0 && macro != nullptr)
        {
            // Only the pointer is cleared. The record's numbers stay, and the start and end
            // parameters keep the last destination's range until another destination or a patch
            // load replaces it.
            macro->dests[(size_t) tab_index].param = nullptr;
            macro->generate_macro_name();
        }

        // During this call current_dest still holds the previous index, or -1 in a load, so a
        // listener should not rely on it.
        if (dest_listener != nullptr)
            dest_listener->dest_changed();

        current_dest = dest;
    }

    vmacro.update_name();
}

// After the record is written, the macro is set to the position it already has, so that the new
// start, end or depth takes effect without the knob being moved.
void VMacroTab::apply_field (Field field, int value)
{
    auto* macro = engine_macro();

    if (macro == nullptr)
        return;

    auto& record = macro->dests[(size_t) tab_index];

    switch (field)
    {
        case Field::start: record.start = value; break;
        case Field::end: record.end = value; break;
        case Field::depth: record.depth = value; break;
    }

    // A load brings the destinations' values as the patch holds them: it drives none.
    if (! loading)
        macro->set_pos (macro->pos, vmacro.vmacros_page.send_to_synth);
}

//==============================================================================
// Controls

juce::Slider* VMacroTab::get_slider (Control control) const
{
    // Gives null when the control is not a LabelSlider, so callers test the result.
    if (auto* wrapped = dynamic_cast<LabelSlider*> (get_control (control)))
        return &wrapped->slider;

    return nullptr;
}

LabelMultiCombo* VMacroTab::get_dest_control() const
{
    return dynamic_cast<LabelMultiCombo*> (get_control (control_dest));
}

// The base class passes the pick on to the parameter, and apply_value reads picking during that
// call. The earlier value is put back rather than false, so a nested call does not end an outer
// pick early.
void VMacroTab::comboBoxChanged (juce::ComboBox* box)
{
    auto const* dest = get_dest_control();
    auto const own = dest != nullptr && box == &dest->combo;
    auto const was = picking;
    picking = own;
    UIComponent_Section::comboBoxChanged (box);
    picking = was;
}

int VMacroTab::control_changed (int index, int value)
{
    auto const changed = UIComponent_Section::control_changed (index, value);

    if (changed != 0)
        vmacro.update_dirty_state (true, false);

    return changed;
}

void VMacroTab::update_dirty_state (bool show, bool)
{
    UIComponent_Section::update_dirty_state (show, false);
    vmacro.update_dirty_state (show, true);
}

//==============================================================================
// Layout

void VMacroTab::resized()
{
    set_label_colour (vmacro.vmacros_page.colour_index, header_factor);
    set_label_colour (scaled (colour_map_entry (vmacro.vmacros_page.colour_index), header_factor));

    // The layouts below place exactly four controls; with another number the base class arranges
    // them.
    if (num_controls() != 4)
        return UIComponent_Section::resized();

    auto const linear = kel_app::AppState::m_tablet && single_view;

    // The style is set in both cases, so sliders made linear turn back into knobs when the tab
    // leaves the single view.
    for (auto const c : { control_start, control_end, control_depth })
        if (auto* slider = get_slider (c))
            slider->setSliderStyle (linear ? juce::Slider::LinearHorizontal : juce::Slider::RotaryVerticalDrag);

    // Leaving gaps aside, the linear shares add up to 3.5: a width of 700 gives the destination
    // 100 and each slider 200. In the other layout, a width of 300 gives the destination 100 and
    // the three knobs together 200.
    if (linear)
        simple_layout (juce::FlexBox::Direction::row, { { 1 }, { 1 }, { 1 }, { 1 } }, { M::linear_dest_share, 1, 1, 1 }, {}, {}, {});
    else
        simple_layout (juce::FlexBox::Direction::row, { { 1 }, { 1, 1, 1 } }, { M::dest_share, M::values_share }, {}, {}, {});
}

} // namespace kel_gui
