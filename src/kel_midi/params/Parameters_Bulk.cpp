// The registry's persistence, dirty state, sending and bulk section operations.

#include "kel_midi/params/Parameters.h"
#include "kel_midi/MIDIProcessor.h"
#include "kel_midi/sysex/Sysex_Processor.h"
#include "kel_midi/patches/Preset.h"
#include "kel_app/AppState.h"
#include "kel_app/XmlText.h"
#include "kel_app/AudioApp_Interface.h"
#include "kel_app/Presets_Interface.h"

#include <cstdlib>

namespace kel_midi
{

namespace
{
    // The setting is read afresh on each call. A missing hub or application counts as off, so
    // update_dirty_state then leaves the marks on the controls alone.
    bool show_dirty_on_controls (MIDIProcessor const* hub)
    {
        auto* app = hub != nullptr ? hub->get_app() : nullptr;
        return app != nullptr && static_cast<bool> (app->get_app_state().get_setting ("param_show_dirty"));
    }
}

//==============================================================================
int Parameters::value_of (Parameter const& p)
{
    return p.value_or_default();
}

bool Parameters::has_midi_mapping (Parameter const& p)
{
    // Here -1 stands for unassigned, and one assigned number is enough. load, send_all and
    // send_section send nothing for a parameter that fails this test.
    return p.cc != -1 || p.nrpn_msb != -1 || p.other_control != -1;
}

bool Parameters::uses_fine_range (Parameter const& p)
{
    // An enabled fourteen-bit NRPN is not enough by itself: a fine choice knob, or a parameter
    // whose fourteen-bit table is filled, keeps the coarse range. has_default and stored_default
    // both rest on this answer and have to agree on it.
    return p.nrpn_msb != -1 && p.fourteen_bit && p.fourteen_bit_enabled && p.fine_range && p.kind != Control_Kind::fine_choice_knob
           && ! (p.fourteen_bit_table && ! p.value_table.empty());
}

bool Parameters::has_default (Parameter const& p)
{
    // A default of -1 means there is none, unless the value is kept at the fine resolution.
    return uses_fine_range (p) || p.default_val != -1;
}

int Parameters::stored_default (Parameter const& p)
{
    // At the fine resolution a default of 64 becomes 64 * 128 = 8192; otherwise it stays 64.
    return uses_fine_range (p) ? p.default_val * 128 : p.default_val;
}

bool Parameters::differs_from_stored (Parameter const& p)
{
    if (p.no_dirty)
        return false;

    // As soon as either text is set, the texts decide and the numbers are ignored. Looking at both
    // sides lets a cleared text count as a change: an empty text against a stored "Lead" differs.
    if (p.text_val.isNotEmpty() || p.stored_text.isNotEmpty())
        return p.text_val != p.stored_text;

    return p.val != p.stored_val;
}

bool Parameters::belongs_to_current_part (Parameter const& p) const
{
    // Without a hub there is no current part, so nothing belongs to it and the bulk walks pass
    // over each parameter.
    if (midi_proc == nullptr)
        return false;

    return p.sysex_part == midi_proc->get_current_part()
           && (p.sysex_index == midi_proc->get_current_instance() || is_shared_by_parts (p));
}

bool Parameters::is_shared_by_parts (Parameter const& p) const
{
    // Such a parameter matches whichever instance is current, as long as its part is. A key that
    // names an instance rules this out even when the index is 0.
    return p.sysex_index == 0 && p.no_sysex && ! is_instance_key (p.key);
}

bool Parameters::is_instance_key (juce::String const& key) const
{
    // The test fits a two-character prefix followed by one digit and a slash: with the prefix
    // "ab", "ab1/cut" passes and "ab12/cut" does not. The length is checked before characters 2
    // and 3 are read.
    return instance_key_prefix.isNotEmpty() && key.startsWith (instance_key_prefix) && key.length() > 3
           && juce::CharacterFunctions::isDigit (key[2]) && key[3] == '/';
}

kel_app::Preset_Interface* Parameters::get_current_patch() const
{
    auto* app = midi_proc != nullptr ? midi_proc->get_app() : nullptr;
    auto* bank = app != nullptr ? app->get_presets_in_use() : nullptr;
    return bank != nullptr ? bank->get (false) : nullptr;
}

void Parameters::mark_awaiting (Parameter& p) const
{
    p.mark_refresh_pending();

    if (midi_proc != nullptr)
        midi_proc->set_ui_needs_update (true);
}

//==============================================================================
void Parameters::store (juce::XmlElement& parent)
{
    // JUCE gives the parent ownership of the new child, which is added even when no value ends up
    // in it.
    auto* element = parent.createNewChildElement ("Parameters");

    for (auto* p : params)
    {
        if (p->index == -1 || ! belongs_to_current_part (*p) || ! store_param (*p) || p->sysex_type == SysexType::name)
            continue;

        // A name XML does not allow would make the whole element unreadable: such a value stays
        // out, as an unnamed one does.
        if (value_of (*p) == stored_default (*p) || ! juce::XmlElement::isValidXmlName (p->short_xml_name))
            continue;

        // The value is written in MIDI form, though the comparison above uses the stored form.
        // restore reads it back through set_val_from_midi, so the two ends must change together.
        element->setAttribute (p->short_xml_name, p->get_midi_val (Parameter::no_value));
    }
}

void Parameters::restore (juce::XmlElement const& parent)
{
    // Defaults come first because store leaves out values equal to them. Run after the attributes,
    // this step would wipe what was just read.
    set_defaults (Bulk_Options::every_section().sending().notifying());

    if (auto const* element = kel_app::find_child_ignoring_case (parent, "Parameters"))
    {
        // Values are written under their short XML names, which the two synth parts share; the
        // current part decides which of them takes the value.
        std::map<juce::String, Parameter*> by_short_name;

        // When two parameters of the current part share a short name, emplace keeps the first one
        // found.
        for (auto* p : params)
            if (belongs_to_current_part (*p) && p->short_xml_name.isNotEmpty())
                by_short_name.emplace (p->short_xml_name, p);

        for (int i = 0; i < element->getNumAttributes(); ++i)
        {
            auto const it = by_short_name.find (element->getAttributeName (i));

            if (it == by_short_name.end())
                continue;

            // Text that is not a number reads as 0 with atoi. Dirty notices are held back for the
            // single values, and one recalculation after the loop covers the set.
            it->second->set_val_from_midi (std::atoi (element->getAttributeValue (i).toRawUTF8()), Set::no_dirty_notice);
            it->second->dirty = false;
        }
    }

    update_dirty_state (true, nullptr);

    m_restore_checksum = 0;
    // Each value is weighted by its position, so swapped values change the sum: 3 and 5 give 3 * 1
    // + 5 * 2 = 13, while 5 and 3 give 11. The sum runs over all parameters, not just the current
    // part's.
    for (size_t i = 0; i < params.size(); ++i)
        m_restore_checksum += value_of (*params[i]) * static_cast<int> (i + 1);
}

bool Parameters::store (kel_app::Preset_Interface& patch)
{
    // This relies on m_dirty as the last update_dirty_state left it. The instance is passed for
    // part 1 alone; other parts pass -1.
    if (m_dirty && midi_proc != nullptr)
        patch.save_gui (midi_proc->get_current_part() == 1 ? midi_proc->get_current_instance() : -1,
                       kel_app::Preset_Interface::Save::all);

    m_dirty = false;
    return true;
}

void Parameters::load (kel_app::Preset_Interface& patch, int, int, bool send)
{
    for (auto* p : params)
    {
        if (! belongs_to_current_part (*p))
            continue;

        auto const v = patch.get_val (p->key, -1, "t");

        // A value the patch lacks, or one that already matches, is skipped whole: it is not sent
        // either, even with send set.
        if (v == Parameter::no_value || v == value_of (*p))
            continue;

        if (p->set_val (v, Set::no_dirty_notice))
        {
            mark_awaiting (*p);

            if (midi_proc != nullptr)
                midi_proc->follow_in_host (*p);
        }

        // p->val goes out rather than v, so the device gets what set_val left in the parameter.
        if (send && has_midi_mapping (*p) && midi_proc != nullptr)
            midi_proc->output_control ({ index_of (Port_Role::synth), -1, p->index }, p->val);
    }

    send_osc_update (Osc_Scope::shown_part);
}

//==============================================================================
bool Parameters::values_differ_from_slot (Marks marks)
{
    auto const set_marks = marks == Marks::set;
    auto differs = false;

    iterate_parameters ("update_dirty_state", [&differs, set_marks] (Parameter& p) -> Visit
    {
        auto const d = differs_from_stored (p);
        differs = differs || d;

        if (set_marks && p.control != nullptr)
            if (auto* ci = p.get_control_interface())
                ci->ci_set_dirty (d);

        // While marks are being set the walk must go on to the end, because an unchanged parameter
        // needs its old mark removed. Otherwise the first difference settles the answer and the
        // walk stops. Reporting no change keeps iterate_parameters from counting, notifying or
        // sending.
        return { false, -1, set_marks || ! d };
    }, Bulk_Options::of_section (instance_rule));

    return differs;
}

bool Parameters::vmacro_name_differs_from_slot (int index) const
{
    auto* app = midi_proc != nullptr ? midi_proc->get_app() : nullptr;

    if (app == nullptr || ! app->get_app_state().get_switch ("has_vmacro"))
        return false;

    // The names are kept with the bank's patches: while the bar names another bank's slot (a
    // session), no patch is compared and no name counts.
    auto* bank = app->get_presets_in_use();
    auto const* window = app->get_main_gui_interface();
    // No bank gives -1, which also keeps the null pointer from being used for the lookup below.
    // With no window, the bank's own current slot is taken.
    auto const named = bank == nullptr ? -1 : window != nullptr ? window->slot_named_by_bar (*bank) : bank->get_current();
    auto const* macro = juce::isPositiveAndBelow (index, MIDIProcessor::num_vmacros) ? midi_proc->get_vmacro (index) : nullptr;
    auto const* slot = named >= 0 ? dynamic_cast<Preset const*> (bank->get (named, kel_app::Presets_Interface::Lookup::in_memory))
                                  : nullptr;

    if (macro == nullptr || slot == nullptr)
        return false;

    // A macro without a custom name compares as empty, so it matches a slot that holds an empty
    // name.
    auto const shown = macro->custom_name ? macro->name : juce::String();
    return shown != slot->vmacro_names[index];
}

bool Parameters::part_differs_from_slot()
{
    return part_differs (Marks::left_alone);
}

bool Parameters::part_differs (Marks marks)
{
    // The values go first because this walk also sets the marks; returning early from one of the
    // later tests would otherwise leave old marks on the controls.
    if (values_differ_from_slot (marks))
        return true;

    for (int i = 0; i < MIDIProcessor::num_vmacros; ++i)
        if (vmacro_name_differs_from_slot (i))
            return true;

    return kept_with_patch_differs_from_slot();
}

bool Parameters::kept_with_patch_differs_from_slot() const
{
    auto* app = midi_proc != nullptr ? midi_proc->get_app() : nullptr;
    auto* window = app != nullptr ? app->get_main_gui_interface() : nullptr;
    return window != nullptr && window->kept_with_patch_differs_from_slot();
}

bool Parameters::update_dirty_state (bool tell, kel_app::Parameter_Interface* changed)
{
    // The state is worked out from the whole part, not from the changed parameter, which is merely
    // passed on to the listeners. restore and paste pass null there, as they may touch many
    // values.
    m_dirty = part_differs (show_dirty_on_controls (midi_proc) ? Marks::set : Marks::left_alone);

    if (tell)
        m_listeners.call ([this, changed] (Listener& l) { l.pl_show_dirty (m_dirty, changed); });

    return m_dirty;
}

int Parameters::load_gui (Dirty_Flags dirty_flags)
{
    if (dirty_flags == Dirty_Flags::clear)
        for (auto* p : params)
            if (belongs_to_current_part (*p) && ! p->no_dirty && differs_from_stored (*p))
                p->dirty = false;

    return 0;
}

//==============================================================================
void Parameters::send_all() const
{
    if (midi_proc == nullptr)
        return;

    // All parts are sent here, unlike in load, which keeps to the current one.
    for (auto* p : params)
        if (has_midi_mapping (*p))
            midi_proc->output_control ({ index_of (Port_Role::synth), -1, p->index }, value_of (*p), Send_Flags::mark_awaiting);
}

void Parameters::send_section (int section, Send_Flags flags) const
{
    if (midi_proc == nullptr)
        return;

    for (auto* p : params)
        if (has_midi_mapping (*p) && p->ui_section == section)
            midi_proc->output_control (*p, flags);
}

//==============================================================================
bool Parameters::match_section (Parameter& p, std::vector<bool> const& mask, Bulk_Options const& which, Part_Rule)
{
    auto const section = which.section;
    auto const& name_filter = which.name_filter;

    // Parameters without a section answer to negative selections alone. This comes before the name
    // filter and the instance rules, so neither applies to them.
    if (p.ui_section == -1)
        return section < 0;

    bool selected;

    if (name_filter.isNotEmpty())
    {
        // A name filter replaces the section test instead of narrowing it; the section number then
        // matters just for the rules further down.
        selected = p.key.contains (name_filter);
    }
    else if (section < 0)
    {
        // Sections share mask bits by their last two digits: 203 and 3 both use bit 3. An empty
        // mask selects them all, while a bit past the end of a filled mask is not selected.
        auto const bit = static_cast<size_t> (p.ui_section % 100);
        selected = mask.empty() || (bit < mask.size() && mask[bit]);
    }
    else
    {
        selected = p.ui_section == section;
    }

    if (section == plain_selection)
        return selected;

    if (! selected)
        return false;

    if (! is_instance_key (p.key))
        return true;

    // The prefix ends in the digit, without a slash. That cannot confuse instance 1 with 12,
    // because is_instance_key has already required a slash after one digit.
    if (m_match_prefix.isNotEmpty())
        return p.key.startsWith (m_match_prefix);

    if (section != instance_rule)
        return true;

    // With no instance picked, instance_rule drops the keys of instances 1 and 2 and keeps those
    // with another digit.
    return ! (p.key.startsWith (instance_key_prefix + "1/") || p.key.startsWith (instance_key_prefix + "2/"));
}

void Parameters::set_match_prefix (int instance)
{
    // The choice stays in force for later bulk walks, so a caller that narrows them to one
    // instance has to pass 0 to lift it.
    m_match_prefix = instance == 0 ? juce::String() : instance_key_prefix + juce::String (instance);
}

juce::String Parameters::get_store_key (Parameter const& p) const
{
    auto const& key = p.section_key;

    // Prefix, digit and slash, four characters, give way to a common stem: with the prefix "ab",
    // "ab1/cut" and "ab2/cut" both become "/synth/cut". That lets values copied from one instance
    // be pasted into another.
    if (instance_key_prefix.isNotEmpty() && key.startsWith (instance_key_prefix))
        return "/synth/" + key.substring (4);

    return key;
}

int Parameters::bulk_send (Parameter& p, int value) const
{
    if (midi_proc == nullptr)
        return 0;

    // A parameter without a channel index goes out with -1 as its channel. The port index is
    // clamped to the existing ports before the lookup.
    auto const channel = p.channel_index >= 0 ? midi_proc->get_port (juce::jlimit (0, MIDIProcessor::num_ports - 1, p.port_index))
                                                    ->get_channel (p.channel_index)
                                              : -1;
    // A visit that has already set the value (defaults) is sent without applying it again: the
    // hub's apply would see no change and send nothing. Otherwise the send applies it (paste).
    if (p.val == value)
        midi_proc->output_control ({ p.port_index, channel, p.index }, p.get_midi_val (value));
    else
        midi_proc->output_control ({ p.port_index, channel, p.index }, value, Send_Flags::apply);

    midi_proc->pause_after_bulk_value (p);
    return 1;
}

bool Parameters::takes_part_in_bulk (Parameter& p, Bulk_Options const& how)
{
    static std::vector<bool> const no_mask;

    // Notifying narrows the walk to parameters that have a control, so it can cover fewer of them
    // than a silent pass over the same section.
    return p.index != -1 && (p.in_bulk_a || p.in_bulk_b) && belongs_to_current_part (p)
           && match_section (p, no_mask, how) && ! (how.notify && p.control == nullptr) && has_default (p);
}

int Parameters::iterate_parameters (juce::String const&, Visitor const& visit, Bulk_Options const& how)
{
    int count = 0;

    for (auto* p : params)
    {
        if (! takes_part_in_bulk (*p, how))
            continue;

        // Kept from before the visit, so that a value the visitor set can be told from one it
        // merely proposes for sending.
        auto const before = p->val.load();
        auto const result = visit (*p);

        if (result.changed)
        {
            if (how.notify)
            {
                mark_awaiting (*p);

                if (auto* ci = p->get_control_interface())
                    ci->ci_update_xy (ci, result.value);
            }

            ++count;

            if (how.send)
                bulk_send (*p, result.value);
        }

        // A value the visit set itself (defaults, a section's init, a paste that is not sent) is
        // applied by no send: a plug-in's host hears it here, in a gesture of its own.
        if (p->val.load() != before && midi_proc != nullptr)
            midi_proc->follow_in_host (*p);

        // Tested last, so a change to the parameter that ends the walk is still counted, sent and
        // passed to the host.
        if (! result.go_on)
            break;
    }

    return count;
}

int Parameters::copy (Bulk_Options const& which, Value_Store* store)
{
    auto& target = store != nullptr ? *store : m_clipboard;

    return iterate_parameters ("copy", [this, &target] (Parameter& p) -> Visit
    {
        auto const key = get_store_key (p);
        auto const value = value_of (p);
        auto const it = target.find (key);
        // A missing entry counts as 0, so copying a 0 into an empty store writes it without adding
        // to the count. The store is not emptied first: entries from earlier copies remain for a
        // later paste.
        auto const previous = it != target.end() ? it->second : 0;
        target[key] = value;
        return { value != previous, value, true };
    }, Bulk_Options::of_section (which.section).keys_containing (which.name_filter));
}

int Parameters::paste (Bulk_Options const& how, Value_Store* store)
{
    auto const& source = store != nullptr ? *store : m_clipboard;

    auto const changed = iterate_parameters ("paste", [this, &source, send = how.send] (Parameter& p) -> Visit
    {
        auto const it = source.find (get_store_key (p));

        if (it == source.end())
            return { false, value_of (p), true };

        auto const v = it->second;

        if (midi_proc != nullptr)
            midi_proc->clear_curr_cc_val (p);

        // When sending, the value is left unset here: bulk_send then sees the difference and has
        // the hub apply it.
        if (send)
            return { v != p.val, v, true };

        return { p.set_val (v, Set::notify_dirty), v, true };
    }, how);

    if (changed > 0)
        update_dirty_state (true, nullptr);

    return changed;
}

int Parameters::reset (Bulk_Options const& how)
{
    auto* patch = get_current_patch();

    return iterate_parameters ("reset", [this, patch, send = how.send] (Parameter& p) -> Visit
    {
        auto v = patch != nullptr ? patch->get_val (p.key, -1, "t") : Parameter::no_value;

        // This covers both a missing patch and a patch that has no value for the key.
        if (v == Parameter::no_value)
            v = stored_default (p);

        if (midi_proc != nullptr)
            midi_proc->clear_curr_cc_val (p);

        if (send)
            return { v != p.val, v, true };

        return { p.set_val (v, Set::no_dirty_notice), v, true };
    }, how);
}

int Parameters::set_defaults (Bulk_Options const& how)
{
    return iterate_parameters ("set_defaults", [moves = how.reference == Bulk_Options::Reference::to_defaults] (Parameter& p) -> Visit
    {
        auto const v = stored_default (p);

        // Moving the stored value along makes the default the new reference for
        // differs_from_stored; otherwise a parameter moved away from its stored value counts as
        // differing.
        if (moves)
            p.stored_val = v;

        return { p.set_val (v, Set::no_dirty_notice), v, true };
    }, how);
}

int Parameters::set_all_defaults()
{
    int count = 0;

    // The whole registry is walked without the bulk filters, so other parts are included, and
    // nothing is sent from here.
    for (auto* p : params)
    {
        // Texts and names have no number to reset.
        if (p == nullptr || p->index == -1 || p->sysex_type == SysexType::text || p->sysex_type == SysexType::name
            || ! has_default (*p))
            continue;

        auto const v = stored_default (*p);
        p->stored_val = v;
        count += p->set_val (v, Set::no_dirty_notice) ? 1 : 0;
    }

    return count;
}

//==============================================================================
// Whole images through the device's sysex layer

namespace
{
    Sysex_Processor* sysex_processor_of (MIDIProcessor const* hub)
    {
        return hub != nullptr ? hub->get_sysex_processor() : nullptr;
    }

}

int Parameters::from_sysex (unsigned char const* image, Image_Conversion const& how)
{
    auto* processor = sysex_processor_of (midi_proc);
    return processor != nullptr ? processor->load_sysex_buffer_to_gui (this, image, how) : 0;
}

int Parameters::to_sysex (unsigned char* image, Image_Conversion const& how)
{
    auto* processor = sysex_processor_of (midi_proc);
    return processor != nullptr ? processor->store_sysex_buffer_from_gui (this, image, how) : 0;
}

int Parameters::load_gui_from_sysex (unsigned char const* image, Image_Conversion const& how)
{
    auto* processor = sysex_processor_of (midi_proc);

    if (processor == nullptr)
        return 0;

    auto const count = processor->load_sysex_buffer_to_gui (this, image, how);

    // The OSC update is held back until startup is complete, while the host push below is queued
    // either way.
    if (midi_proc->is_startup_complete())
        send_osc_update (Osc_Scope::shown_part);

    queue_push_to_host();
    return count;
}

int Parameters::store_gui_to_sysex (unsigned char* image, Image_Conversion const& how)
{
    auto* processor = sysex_processor_of (midi_proc);
    return processor != nullptr ? processor->store_sysex_buffer_from_gui (this, image, how) : 0;
}

void Parameters::send_sysex_buf (bool refresh)
{
    auto* processor = sysex_processor_of (midi_proc);

    if (processor == nullptr)
        return;

    // The store has to run before the send, or the present values would miss the image that goes
    // out.
    if (refresh)
        store_gui_to_sysex (nullptr);

    processor->send_sysex_buf (midi_proc->get_current_part(), -1, nullptr, -1);
}

} // namespace kel_midi
