/*
 * Connects the two axes of each XY pad to parameters and keeps two sets of such mappings, one for
 * the patch and one global, of which one is shown at a time. A mapping is stored as an index into
 * the list of mappable names, so set_names has to come before anything is mapped. Assignments by
 * index, by name, at random or by picking a control all end in map_control, which updates the pad,
 * its strip and the shown set together. Switching sets, pasting and restoring a shown global set
 * go through use_global, which maps the pads again from the stored indexes. Only the global set is
 * written and read by store and restore.
 */
#include "kel_gui/perform/XYPanel.h"
#include "kel_app/AppState.h"
#include "kel_app/AudioApp_Interface.h"
#include "kel_gui/laf/KnobforgeLookAndFeel.h"
#include "kel_gui/main/MainGUI_Base.h"
#include "kel_midi/MIDIProcessor.h"
#include "kel_midi/params/Parameters.h"

#include <cstdlib>

namespace kel_gui
{

namespace
{
    constexpr char const* global_tag = "GlobalXY";

    // Slot 3 with the prefix "id_" gives "id_3"; store and restore both build their attribute
    // names here, so they cannot drift apart.
    juce::String attribute (char const* prefix, int slot) { return prefix + juce::String (slot); }
}

// An id of -1 marks an unmapped slot, and 0 to 100 is the full window.
void XYMapping::reset()
{
    ids.fill (-1);
    mins.fill (0);
    maxs.fill (100);
    inverted.fill (false);
}

// Windows count only where a slot is mapped, so two sets that differ just in the window of an
// unmapped slot are the same. The inversion flags are not compared.
bool XYMapping::same_in_patch (XYMapping const& other) const
{
    for (size_t s = 0; s < ids.size(); ++s)
        if (ids[s] != other.ids[s] || (ids[s] != -1 && (mins[s] != other.mins[s] || maxs[s] != other.maxs[s])))
            return false;

    return true;
}

//==============================================================================
// Construction

XYPanel::XYPanel (kel_app::AudioApp_Interface* application)
    : UIComponent_Base (application, "XYPanel"), kel_app::Storage_Base ("XY")
{
    m_copied_ids.fill (-1);

    for (int i = 0; i < num_pads; ++i)
    {
        // The strips live in the member array and m_strips only points at them, so the array must
        // not move its elements while the panel exists.
        auto& strip = m_strip_parts[(size_t) i];
        strip.m_panel = this;
        strip.m_index = i;
        addAndMakeVisible (strip);

        // On touch devices the map buttons report long presses to this panel, and
        // long_press_clicked passes them on to the pads.
        if (kel_app::AppState::is_touch())
            for (auto* b : { &strip.m_map_x, &strip.m_map_y })
            {
                b->long_press_listener = this;
                b->long_press_enabled = true;
            }

        m_strips.push_back (&strip);
    }

    m_copy.setClickingTogglesState (true);

    for (auto* button : { &m_copy, &m_paste })
    {
        button->addListener (this);
        // Both buttons are added hidden. Layout shows "Copy" when m_show_copy is set, and "Paste"
        // appears only while "Copy" is switched on.
        addChildComponent (button);
    }
}

XYPanel::~XYPanel()
{
    m_copy.removeListener (this);
    m_paste.removeListener (this);
}

void XYPanel::init (Toolkit_Window* gui, kel_midi::MIDIProcessor* hub)
{
    UIComponent_Base::init (gui, hub);

    for (auto* strip : m_strips)
    {
        auto& pad = strip->m_pad;
        strip->init (gui, hub);
        pad.init (gui, hub);
        pad.m_strip = strip;
        pad.m_midi = hub;

        // The axis parameters are found by their keys, wherever the registry puts them.
        auto const key = "/xy" + juce::String (strip->m_index + 1) + "/";
        // The keys count from 1 while m_index counts from 0, so the first strip registers "/xy1/x"
        // and "/xy1/y".
        pad.add_control_component (&pad.m_x_auto, key + "x", -1, -1);
        pad.add_control_component (&pad.m_y_auto, key + "y", -1, -1);

        for (auto* b : { &strip->m_map_x, &strip->m_map_y })
        {
            b->setEnabled (true);
            KnobforgeLookAndFeel::set_option_button_laf (app, *b);
        }
    }

    for (auto* b : { &m_copy, &m_paste })
        KnobforgeLookAndFeel::set_option_button_laf (app, *b);
}

void XYPanel::set_names (juce::StringArray const& names)
{
    // The ids in both sets are positions in this list, so the same id means another parameter if
    // the order of names changes. While the list is empty, map_control refuses any index but -1.
    m_names = names;

    for (auto* strip : m_strips)
        strip->set_mappable_params (names);
}

//==============================================================================
// Mapping

bool XYPanel::map_control (int pad, bool axis_y, int index, bool quiet)
{
    if (! juce::isPositiveAndBelow (pad, num_pads))
        return false;

    // An index of -1 is a valid request to clear the axis, which lets use_global pass stored ids
    // straight through.
    if (index == -1)
    {
        unmap (pad, axis_y, quiet);
        return true;
    }

    auto* registry = get_registry();

    if (registry == nullptr || ! juce::isPositiveAndBelow (index, m_names.size()))
        return false;

    auto* p = registry->get_param_ (m_names[index], kel_midi::Parameters::Find_By::mapping_name);
    // Only a control that implements XYSource_Interface can be tied to an axis. The cast also
    // gives null for a parameter without a control, so one test below covers an unknown name, a
    // missing control and an unsuitable one.
    auto* source = p != nullptr ? dynamic_cast<XYSource_Interface*> (p->control) : nullptr;

    if (source == nullptr)
        return false;

    // All checks are done by now, so a refused request has changed nothing and the earlier mapping
    // of the axis stays whole.
    auto& strip = *m_strips[(size_t) pad];
    auto& slot_param = axis_y ? strip.m_pad.m_y_param : strip.m_pad.m_x_param;
    strip.show_mapping (axis_y, index, p->mapping_name);
    slot_param = p;
    auto const colour = p->colour_index == -1 ? juce::Colours::white : registry->get_colour (p->colour_index);
    strip.m_pad.set_control (axis_y, source, p->mapping_name, p->min, p->max, p->value_or_default(), colour, quiet);
    // The id goes into whichever set is shown, which is why mapping into the other set has to
    // switch to it first.
    active_set().ids[(size_t) slot_of (pad, axis_y)] = index;

    if (! quiet)
        raise_dirty();

    return true;
}

bool XYPanel::map_control (bool global, int pad, bool axis_y, juce::String const& name)
{
    auto const index = m_names.indexOf (name);

    if (index < 0)
        return false;

    if (global == m_global)
        return map_control (pad, axis_y, index, false);

    // The other set is shown for a moment, because map_control writes only to the shown one, and
    // then the earlier set is put back. Neither switch pushes values to the host.
    auto const shown = m_global;
    use_global (global, false);
    auto const result = map_control (pad, axis_y, index, false);
    use_global (shown, false);
    return result;
}

// Clears the parameter pointer, the pad's control, the stored id and the strip's display together,
// so no part goes on showing the old parameter. The slot's window and inversion stay as they were.
void XYPanel::unmap (int pad, bool axis_y, bool quiet)
{
    if (! juce::isPositiveAndBelow (pad, num_pads))
        return;

    auto& strip = *m_strips[(size_t) pad];
    (axis_y ? strip.m_pad.m_y_param : strip.m_pad.m_x_param) = nullptr;
    strip.m_pad.set_control (axis_y, nullptr, {}, 0, 0, 0, juce::Colours::transparentBlack, false);
    active_set().ids[(size_t) slot_of (pad, axis_y)] = -1;
    strip.show_mapping (axis_y, -1, {});

    if (! quiet)
        raise_dirty();
}

void XYPanel::use_global (bool global, bool push_host)
{
    // The flag has to change first, because it decides which set the next line and map_control
    // work on.
    m_global = global;
    auto const& set = active_set();

    for (int pad = 0; pad < num_pads; ++pad)
    {
        // Mapping quietly keeps a mere switch of sets from marking the patch as changed.
        map_control (pad, false, set.ids[(size_t) slot_of (pad, false)], true);
        map_control (pad, true, set.ids[(size_t) slot_of (pad, true)], true);
        // This comes after both axes are mapped, since it moves the puck by the parameter pointers
        // that map_control has just set.
        apply_slot_windows (pad, set);
    }

    if (push_host && ! kel_app::AppState::m_standalone)
        push_host_values();
}

void XYPanel::apply_slot_windows (int pad, XYMapping const& set)
{
    auto& strip = *m_strips[(size_t) pad];
    auto& p = strip.m_pad;

    for (auto axis_y : { false, true })
    {
        auto const s = (size_t) slot_of (pad, axis_y);
        // The same window goes to the range slider and the pad, and the inversion to the strip and
        // the pad, so what is shown and what the pad computes with agree. The slider tells its
        // listeners asynchronously, after this method has finished.
        auto const w = XY_Window { set.mins[s], set.maxs[s] };
        (axis_y ? strip.m_range_y : strip.m_range_x).setMinAndMaxValues (w.min, w.max, juce::sendNotificationAsync);
        (axis_y ? p.m_y_window : p.m_x_window) = w;
        (axis_y ? p.m_y_inverted : p.m_x_inverted) = set.inverted[s];
        (axis_y ? strip.m_y_inverted : strip.m_x_inverted) = set.inverted[s];

        // The puck takes the current value's place, without taking it for an echo of a drag.
        (axis_y ? p.m_y_echo : p.m_x_echo) = false;

        // An unmapped axis has no parameter, so its puck position is left alone.
        if (auto* param = axis_y ? p.m_y_param : p.m_x_param)
            p.control_moved (param, param->value_or_default(), axis_y);
    }

    p.repaint();
}

void XYPanel::push_host_values()
{
    if (auto* registry = get_registry())
        registry->push_to_host();
}

// The result has one entry for each slot, in slot order, with null where nothing is mapped or no
// registry exists, so callers can index it by slot. It reads either set without switching the
// pads.
std::vector<kel_midi::Parameter*> XYPanel::get_mapped (bool global) const
{
    std::vector<kel_midi::Parameter*> mapped ((size_t) num_slots, nullptr);
    auto const* registry = midi_proc != nullptr ? midi_proc->get_params() : nullptr;
    auto const& set = global ? m_global_xy : m_patch_xy;

    if (registry == nullptr)
        return mapped;

    for (size_t s = 0; s < mapped.size(); ++s)
        if (set.ids[s] != -1)
            mapped[s] = registry->get_param_ (m_names[set.ids[s]], kel_midi::Parameters::Find_By::mapping_name);

    return mapped;
}

//==============================================================================
// Pick mode, long press, reset

void XYPanel::map (int pad, bool axis_y, juce::ComboBox*, bool random)
{
    // A pad number out of range, such as -1, is the way to cancel: the buttons go off and the
    // registry is told that picking has ended.
    auto const valid = juce::isPositiveAndBelow (pad, num_pads);
    m_map_pad = valid ? pad : -1;
    m_map_axis_y = axis_y;
    // The button that started the pick stays lit while the others go off, so one axis at a time
    // appears to be waiting.
    auto const* except = valid ? (axis_y ? &m_strips[(size_t) pad]->m_map_y : &m_strips[(size_t) pad]->m_map_x) : nullptr;
    switch_map_buttons_off (except);

    // A random assignment maps at once and does not wait for a pick. The name drawn may belong to
    // a control that cannot drive a pad; map_control then refuses and the old mapping stays.
    if (random)
    {
        // Any name may come up; with none there is nothing to assign.
        if (valid && ! m_names.isEmpty())
            map_control (pad, axis_y, std::rand() % m_names.size(), false);

        return;
    }

    // The pad and axis are remembered in members because the picked control arrives later, in
    // control_selected, which receives neither of them from here.
    if (auto* registry = get_registry())
        registry->map_control (this, valid, MAPPING_PICK);
}

void XYPanel::switch_map_buttons_off (MyTextButton const* except)
{
    for (auto* strip : m_strips)
        for (auto* b : { &strip->m_map_x, &strip->m_map_y })
            if (b != except)
                b->setToggleState (false, juce::dontSendNotification);
}

// The component may be a child inside a parameter's control, so its direct parent is compared as
// well, but nothing further up. The test for a null control matters for a component without a
// parent, where two null pointers would otherwise match.
kel_midi::Parameter* XYPanel::find_picked (juce::Component* c) const
{
    auto const* registry = midi_proc != nullptr ? midi_proc->get_params() : nullptr;

    if (registry == nullptr || c == nullptr)
        return nullptr;

    auto* parent = c->getParentComponent();

    for (auto* p : registry->get_params())
        if (p != nullptr && p->control != nullptr && (p->control == c || p->control == parent))
            return p;

    return nullptr;
}

bool XYPanel::control_selected (juce::Component* c, MappingMode, int, int)
{
    auto result = false;

    // The mapping has to come before the clean-up below, which resets m_map_pad to -1. With no pad
    // waiting, map_control turns the request down by its range check.
    if (auto* p = find_picked (c))
        if (auto const i = m_names.indexOf (p->mapping_name); i >= 0)
            result = map_control (m_map_pad, m_map_axis_y, i, false);

    // Pick mode ends whether or not the control could be mapped, so one unsuitable click does not
    // leave the editor waiting.
    if (auto* registry = get_registry())
        registry->map_control (nullptr, false, MAPPING_PICK);

    switch_map_buttons_off (nullptr);
    m_map_pad = -1;

    // Only a change to the global set is saved here, and not before start-up is complete. A change
    // to the patch's own set just raises the dirty state in map_control.
    if (result && m_global && midi_proc != nullptr && midi_proc->is_startup_complete())
        save_global();

    return result;
}

bool XYPanel::long_press_clicked (juce::Component* c)
{
    for (auto* strip : m_strips)
        if (strip->m_pad.long_press_clicked (c))
            return true;

    return false;
}

void XYPanel::set_reset_vals()
{
    for (auto* strip : m_strips)
        strip->m_pad.m_reset_vals = strip->m_pad.kept_values();
}

void XYPanel::raise_dirty()
{
    if (auto* registry = get_registry())
        registry->update_dirty_state (true, nullptr);
}

void XYPanel::save_global()
{
    using Auto_Save = kel_app::AudioApp_Interface::Auto_Save;

    if (auto* a = get_app())
        a->do_auto_save (Auto_Save::settings_only | Auto_Save::whole_state_when_disabled);
}

//==============================================================================
// "xy_global"

void XYPanel::store (juce::XmlElement& parent)
{
    auto* e = parent.createNewChildElement (global_tag);

    for (int s = 0; s < num_slots; ++s)
    {
        auto const i = (size_t) s;

        if (m_global_xy.ids[i] < 0)
            continue;

        // Ids are written counting from 1, and a min or max of 0 is left out because a missing
        // number reads back as 0. Slot 3 with id 7 and the window 0 to 100 is stored as id_3 = 8
        // and max_3 = 100.
        e->setAttribute (attribute ("id_", s), m_global_xy.ids[i] + 1);

        if (m_global_xy.mins[i] != 0)
            e->setAttribute (attribute ("min_", s), m_global_xy.mins[i]);

        if (m_global_xy.maxs[i] != 0)
            e->setAttribute (attribute ("max_", s), m_global_xy.maxs[i]);

        if (m_global_xy.inverted[i])
            e->setAttribute (attribute ("inv_", s), 1);
    }
}

void XYPanel::restore (juce::XmlElement const& parent)
{
    juce::XmlElement const* e = nullptr;

    for (auto* child : parent.getChildIterator())
        if (child->getTagName().equalsIgnoreCase (global_tag))
        {
            e = child;
            break;
        }

    if (e == nullptr)
        return;

    for (int s = 0; s < num_slots; ++s)
    {
        if (! e->hasAttribute (attribute ("id_", s)))
            continue;

        auto const i = (size_t) s;
        auto id = e->getIntAttribute (attribute ("id_", s));
        // Undoes the shift made by store, so 8 becomes 7. A 0 is kept and also means the first
        // name, while negative numbers end up as unmapped below.
        id = id > 0 ? id - 1 : id;

        // An id the name list does not hold (once the list is known) restores unmapped.
        if (id < 0 || (! m_names.isEmpty() && id >= m_names.size()))
            id = -1;

        // The max is limited first because the min may not exceed it: a stored min of 80 with a
        // max of 60 gives 60 and 60.
        auto const max = juce::jlimit (0, 100, e->getIntAttribute (attribute ("max_", s)));
        m_global_xy.ids[i] = id;
        m_global_xy.maxs[i] = max;
        m_global_xy.mins[i] = juce::jlimit (0, max, e->getIntAttribute (attribute ("min_", s)));
        m_global_xy.inverted[i] = e->getIntAttribute (attribute ("inv_", s)) == 1;
    }

    // The pads need mapping again only if they show the global set now; otherwise the restored
    // numbers wait until use_global switches to them.
    if (m_global)
        use_global (true, false);
}

//==============================================================================
// Copy, Paste, layout

void XYPanel::buttonClicked (juce::Button* button)
{
    if (button == &m_copy)
    {
        // The ids are taken when "Copy" goes on, so the user can switch between the patch and
        // global sets before pasting. Windows and inversion flags are not copied.
        if (m_copy.getToggleState())
            m_copied_ids = active_set().ids;

        m_paste.setVisible (m_copy.getToggleState());
    }
    else if (button == &m_paste)
    {
        // The ids alone would not change the pads, so use_global is called with the flag it
        // already has, to map them from the new ids with the windows the set already held. Its
        // mapping is quiet, so the dirty state is raised separately afterwards.
        active_set().ids = m_copied_ids;
        m_copy.setToggleState (false, juce::dontSendNotification);
        m_paste.setVisible (false);
        use_global (m_global, true);
        raise_dirty();
    }
}

void XYPanel::resized()
{
    using M = XYPanel_Metrics;
    auto const touch = kel_app::AppState::is_touch();
    auto const button_w = touch ? M::touch_button_w : M::button_w, button_h = touch ? M::touch_button_h : M::button_h;
    m_copy.setBounds (M::button_x, touch ? M::touch_copy_y : M::copy_y, button_w, button_h);
    m_paste.setBounds (M::button_x, touch ? M::touch_paste_y : M::paste_y, button_w, button_h);
    m_copy.setVisible (m_show_copy);

    if (! m_show_copy)
        m_paste.setVisible (false);

    auto area = getLocalBounds();

    // Room for the buttons is taken off the left: a fixed width on tablets, elsewhere the main
    // view's left position, or a fixed width when there is no main window.
    if (m_show_copy)
        area.removeFromLeft (kel_app::AppState::m_tablet ? M::copy_room_tablet
                             : main_gui != nullptr ? main_gui->get_main_view_left_pos (true) : M::copy_room);

    // Any column count other than the wide one falls back to the narrow one, so the division below
    // gets one of two known values.
    auto const columns = m_columns == M::wide_columns ? M::wide_columns : M::narrow_columns;
    auto const rows = num_pads / columns;
    auto const w = area.getWidth() / columns, h = area.getHeight() / rows;

    // Pads fill the grid row by row: in two columns, index 3 stands in column 1 of row 1, both
    // counted from 0. Cell sizes are whole pixels, so a remainder stays empty at the right and
    // bottom.
    for (int i = 0; i < num_pads; ++i)
        m_strips[(size_t) i]->setBounds (area.getX() + (i % columns) * w, area.getY() + (i / columns) * h, w, h);
}

} // namespace kel_gui
