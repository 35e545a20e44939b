/*
 * Keeps the registry of parameters and passes news of their changes to the message thread. Each
 * description handed in is copied, given its names, filed for lookup and placed in its sysex image
 * if it has one; the prefix lists and destination choices are then built from what has been filed,
 * so registration has to come first. Changes raised on other threads wait in locked queues or
 * atomic flags until one shared async handler delivers them: value notices, then the dirty state,
 * then the interface updates. The locks cover only the queues and are released before a listener
 * is called.
 */
#include "kel_midi/params/Parameters.h"
#include "kel_midi/MIDIProcessor.h"
#include "kel_app/AppState.h"
#include "kel_app/AudioApp_Interface.h"

#include <cctype>
#include <cstdio>

namespace kel_midi
{

namespace
{
    char const* const g_group_words[] = { "/envs", "envs-", "/lfos", "lfos-", "/oscs", "oscs-",
                                          "/sidechains", "sidechains-", "/drums", "drums-", "/fms", "fms-",
                                          "/mutants", "mutants-", "/filters", "filters-" };

    char const* const g_substitutions[] = { "sidechain:sc", "patchglobal:patch", "macro1:m1", "macro2:m2",
                                            "macro3:m3", "macro4:m4", "macro5:m5", "macro6:m6",
                                            "macro7:m7", "macro8:m8", "position:pos", "synth1send:s1send",
                                            "synth2send:s2send", "drum1send:d1send", "drum2send:d2send",
                                            "drum3send:d3send", "drum4send:d4send" };

    // Takes out the first occurrence only and reports whether there was one, which lets
    // derive_names set a section key just for the words it really found.
    bool remove_first (std::string& text, std::string const& what)
    {
        auto const at = text.find (what);

        if (at == std::string::npos)
            return false;

        text.erase (at, what.size());
        return true;
    }

    // The search resumes behind the inserted text, so a replacement that contains the searched
    // text is not replaced again. The searched text must not be empty, as an empty one is found at
    // every position and the loop would not end.
    void replace_all (std::string& text, std::string const& from, std::string const& to)
    {
        for (auto at = text.find (from); at != std::string::npos; at = text.find (from, at + to.size()))
            text.replace (at, from.size(), to);
    }

    // The integer key of a parameter in its sysex image: part, index, offset, type and bit range
    // as decimal digits, read up to the first character that is not a digit.
    juce::int64 integer_key (Parameter const& p)
    {
        // An undeclared first bit counts as 0 and an undeclared last bit as the first, so a
        // parameter without a bit range ends in "00".
        auto const first = p.bit_first == -1 ? 0 : p.bit_first;
        auto const last = p.bit_last == -1 ? first : p.bit_last;
        char text[96];
        // Index and offset are padded to fixed widths so that their digits cannot run together:
        // part 1, index 2, offset 3, type code 1 and no bit range give "102003100", the key
        // 102003100.
        std::snprintf (text, sizeof (text), "%d%02d%03d%d%d%d", p.sysex_part, p.sysex_index, p.sysex_offset,
                       to_code (p.sysex_type), first, last);

        juce::int64 value = 0;

        // Eighteen digits at most keep the value within 64 bits; a shorter text ends the loop at
        // its terminating zero.
        for (int i = 0; i < 18 && std::isdigit (static_cast<unsigned char> (text[i])); ++i)
            value = value * 10 + (text[i] - '0');

        return value;
    }
}

// The hub may be null. Parameters are then still named and can be looked up, but none is placed in
// a sysex image, and the naming settings take their fallback values.
Parameters::Parameters (MIDIProcessor* hub)
    : kel_app::Storage_Base ("Parameters"),
      midi_proc (hub),
      sysex_buffers (std::make_unique<Sysex_Buffers>())
{
}

Parameters::~Parameters()
{
    // Comes first so that a waiting async update cannot run on parameters that are being deleted.
    cancelPendingUpdate();

    // The params list owns the objects; the lookup maps hold the same pointers and must not delete
    // them.
    for (auto* p : params)
        delete p;

    params.clear();
    params_by_index.clear();
    param_count = 0;
}

//==============================================================================
namespace
{
    // A declared MIDI centre becomes the offset of a bipolar parameter; any centre makes the
    // conversions use the offset.
    void settle_midi_offset (Parameter& p)
    {
        if (p.bipolar)
            p.midi_offset = p.midi_centre;

        if (p.midi_centre != -1)
            p.use_midi_offset = true;

        // The centre is used up here. A second run on a bipolar parameter would copy this -1 over
        // its offset, so each parameter passes through once.
        p.midi_centre = -1;
    }

    // In 14-bit mode a 14-bit choice table counts in 128ths: its entries, or the choice indexes
    // when it has none.
    void widen_choice_table (Parameter& p)
    {
        if (! (p.fourteen_bit && p.fourteen_bit_table))
            return;

        if (! p.value_table.empty())
        {
            // The table is scaled in place, so a second pass would multiply it again.
            for (auto& value : p.value_table)
                value *= 128;
        }
        else
        {
            // Three choices without a table get the values 0, 128 and 256.
            for (int i = 0; i < p.choice_names.size(); ++i)
                p.value_table.push_back (i * 128);
        }
    }
}

bool Parameters::add_data_entry (Parameter* t)
{
    // The index is written to the caller's object as well as the copy, so the caller can read
    // which number was given.
    t->index = param_count++;

    // The timer function and the lookup maps keep this address, so the copy has to stay where it
    // is until the destructor deletes it.
    auto* p = new Parameter (*t);
    p->owner = this;
    p->awaiting_timer.create();
    // Set once here: the MIDI input thread restarts the timer while the message thread may be
    // running its function, so the function itself never changes afterwards.
    p->awaiting_timer.get()->set_function ([p] { p->update_from_midi = false; });

    // Naming goes before filing because the maps use these names as their keys. Changing a name
    // later would leave the parameter filed under the old one.
    give_names (*p);
    file_by_names (p);
    settle_midi_offset (*p);

    if (context.fourteen_bit_mode)
        widen_choice_table (*p);

    if (p->sysex_index == 10)
        p->application_level = true;

    place_in_image (p);
    params_by_index[p->index] = p;
    return true;
}

void Parameters::give_names (Parameter& p)
{
    auto const entry = p.instance_prefix.isNotEmpty()
                           ? p.instance_prefix + "::" + p.path_section + "::" + p.path_name
                           : p.path_section + "::" + p.path_name;
    auto const names = format_entry_name (entry, p.path_name, p.path_section + "_" + p.path_name);

    p.key = names.key;
    p.key_copy = names.key;

    // Global parameters are written apart from the part's own values.
    auto const global_mark = (p.global_a || p.global_b) ? "_" : "";
    // The mark becomes part of the name that file_by_names uses, so an XML lookup of a global
    // parameter needs the leading underscore.
    p.full_xml_name = global_mark + names.full_xml;
    p.short_xml_name = global_mark + names.short_xml;
    p.mapping_name = names.mapping_name;

    // A section key, title or list name already declared is kept; the derived one only fills a
    // gap. The title falls back to the derived display name, not to the override.
    if (p.section_key.isEmpty())
        p.section_key = names.section_key;

    p.display_name = p.display_name_override.isNotEmpty() ? p.display_name_override : names.display;

    if (p.title_name.isEmpty())
        p.title_name = names.display;

    if (p.list_name.isEmpty())
        p.list_name = names.mapping_name;
}

void Parameters::file_by_names (Parameter* p)
{
    // Filing replaces without a check: if two parameters end up with the same key or mapping name,
    // the later one is found by it, while both stay in this list and are reachable by index.
    params.push_back (p);
    params_by_key[p->key] = p;
    params_by_mapping_name[p->mapping_name] = p;

    // The second synth part shares its XML names with the first: the first keeps them.
    if (! (is_kind (p->sysex_part, Sysex_Kind::patch) && p->sysex_index == 1))
        params_by_xml_name[p->full_xml_name] = p;
}

void Parameters::place_in_image (Parameter* p)
{
    auto* buffer = (midi_proc != nullptr && p->sysex_part != -1 && p->sysex_index != -1)
                       ? sysex_buffers->get (p->sysex_part, p->sysex_index)
                       : nullptr;

    // Every image a parameter names must have been laid out before the set is built.
    jassert (buffer != nullptr || midi_proc == nullptr || p->sysex_part == -1 || p->sysex_index == -1);

    if (buffer == nullptr)
        return;

    // Only a parameter with a place in the image gets an integer key: the key of an offset of -1
    // would read as a different, valid-looking number.
    if (! p->no_sysex && p->sysex_offset >= 0)
    {
        auto const int_key = integer_key (*p);

        // The parameter takes the key only if the image accepted it; otherwise its int_key stays
        // as it was.
        if (buffer->add_int_key (int_key, p->index))
            p->int_key = int_key;
    }

    // Done for parameters without an integer key too, so the image knows of all those that name
    // it.
    buffer->add_param (p);
}

//==============================================================================
std::string Parameters::derive_names (std::string const& entry, Plain_Names& names)
{
    auto& mapping_name = names.mapping_name;
    auto& full_xml = names.full_xml;
    auto& short_xml = names.short_xml;
    auto& section_key = names.section_key;

    // An example without special settings: "synth1::lfos-lfo1::wave" loses "lfos-" and gives the
    // key "/synth1/lfo1/wave", the section key "lfos_wave", the mapping name "Synth1 Lfo1 Wave",
    // the full XML name "Synth1_Lfo1_Wave" and the short one "Lfo1_Wave".
    auto w = entry;
    auto const last_separator = entry.rfind ("::");
    auto const name = last_separator == std::string::npos ? entry : entry.substr (last_separator + 2);

    for (std::string group : g_group_words)
    {
        if (remove_first (w, group))
        {
            auto word = group;
            word.erase (std::remove (word.begin(), word.end(), '-'), word.end());
            section_key = word + "_" + name;
        }
    }

    // Separators become slashes before the second pass, since only then can the group words with a
    // leading slash match a whole path part: "synth1::lfos::wave" turns into "synth1/lfos/wave",
    // then "synth1/wave" with the section key "lfos_wave".
    replace_all (w, "::", "/");
    // Underscores go before the substitutions, which are spelled without them: "synth1_send"
    // becomes "synth1send" and then "s1send". The section key keeps its underscores because it
    // uses the name cut from the untouched entry.
    w.erase (std::remove (w.begin(), w.end(), '_'), w.end());

    for (std::string group : g_group_words)
        if (remove_first (w, group))
            section_key = group.substr (1) + "_" + name;

    for (std::string substitution : g_substitutions)
    {
        auto const colon = substitution.find (':');
        auto const from = substitution.substr (0, colon);
        auto const at = w.find (from);

        // Only the first occurrence of each word is shortened, and the table's order counts
        // because each substitution works on the result of those before it.
        if (at != std::string::npos)
            w.replace (at, from.size(), substitution.substr (colon + 1));
    }

    auto const key = "/" + w;

    auto spaced = w;
    std::replace (spaced.begin(), spaced.end(), '/', ' ');
    juce::StringArray tokens;
    tokens.addTokens (juce::String (spaced), " \t\r\n", "\"");
    tokens.removeEmptyStrings();

    auto const capitalise = capitalise_acronyms();
    auto const short_name = short_display_name();
    auto const device_names = short_name == "Reruzov" || short_name == "Zezozi";

    mapping_name.clear();
    full_xml.clear();
    short_xml.clear();

    for (int l = 0; l < tokens.size(); ++l)
    {
        auto t = tokens[l];

        if (capitalise && t.startsWith ("lfo"))
            t = t.replace ("lfo", "LFO");
        else if (capitalise && t.startsWith ("vco"))
            t = t.replace ("vco", "VCO");
        else if (capitalise && t.startsWith ("fx"))
            t = t.replace ("fx", "FX");
        else if (t.isNotEmpty() && juce::CharacterFunctions::isLowerCase (t[0]))
            t = t.substring (0, 1).toUpperCase() + t.substring (1);

        // These words are left out of the mapping name only. This runs before the renaming below,
        // so a first word "S1" stays in the mapping name while the XML name gets "Patch".
        if (t != "Ss" && t != "Mono" && t != "Reruzov")
            mapping_name += t.toStdString();

        if (l == 0 && device_names)
        {
            // Both words become "Patch", which is how two parts come to share XML names;
            // file_by_names relies on this when it lets the first keep them.
            if (t == "S1" || t == "S2")
                t = "Patch";
            else if (t == "Ss")
                t = "Session";
        }

        full_xml += t.toStdString();

        // The short XML name leaves out the first word, so an entry of a single word has an empty
        // one.
        if (l > 0)
            short_xml += t.toStdString();

        if (l < tokens.size() - 1)
        {
            // Without this test a left-out first word would leave a space at the front of the
            // mapping name.
            if (! mapping_name.empty())
                mapping_name += " ";

            full_xml += "_";

            if (l > 0)
                short_xml += "_";
        }
    }

    // A word ending in ">" is joined to the next one: "Osc>_Tune" becomes "OscTune".
    replace_all (full_xml, ">_", "");
    replace_all (short_xml, ">_", "");
    return key;
}

Parameters::Entry_Names Parameters::format_entry_name (juce::String const& entry, juce::String const& display,
                                                       juce::String const& section_key)
{
    Plain_Names plain;
    // The caller's section key is the default; derive_names overwrites it only when the entry
    // contains a group word.
    plain.section_key = section_key.toStdString();
    auto const key = derive_names (entry.toStdString(), plain);

    Entry_Names names { juce::String (key), juce::String (plain.mapping_name), juce::String (plain.full_xml),
                        juce::String (plain.short_xml), display, juce::String (plain.section_key) };

    if (display.isNotEmpty())
    {
        // The display name comes from the given text and not from the derived words:
        // "filter_cutoff" becomes "Filter Cutoff".
        juce::StringArray parts;
        parts.addTokens (display, "_", {});

        for (auto& part : parts)
            if (part.isNotEmpty())
                part = part.substring (0, 1).toUpperCase() + part.substring (1);

        names.display = parts.joinIntoString (" ");
    }

    return names;
}

bool Parameters::capitalise_acronyms() const
{
    auto* app = midi_proc != nullptr ? midi_proc->get_app() : nullptr;
    return app != nullptr && app->get_app_state().get_switch ("capitalise_acronymns");
}

juce::String Parameters::short_display_name() const
{
    auto* app = midi_proc != nullptr ? midi_proc->get_app() : nullptr;
    // The fallback is one of the names derive_names tests for, so without an application the first
    // word is renamed as well.
    return app != nullptr ? app->get_app_state().get_short_app_display_name (false) : juce::String ("Reruzov");
}

//==============================================================================
Parameter* Parameters::get_param_ (juce::String const& name, Find_By by) const
{
    auto const& map = by == Find_By::xml_name       ? params_by_xml_name
                      : by == Find_By::mapping_name ? params_by_mapping_name
                                                    : params_by_key;
    // A name that is not filed gives null, which callers such as ParameterMap::add use to skip it.
    auto const it = map.find (name);
    return it != map.end() ? it->second : nullptr;
}

Parameter* Parameters::get_param (int param_index) const
{
    // One test turns away both negative and too large indexes.
    return juce::isPositiveAndBelow (param_index, (int) params.size()) ? params[(size_t) param_index] : nullptr;
}

juce::String Parameters::get_instance_param_name (juce::String const& param_key, int instance) const
{
    // Instance -1 stands for no instance and leaves the key unchanged; instance 2 puts the prefix
    // and "2" in front of it.
    return instance == -1 ? param_key : instance_key_prefix + juce::String (instance) + param_key;
}

std::vector<Parameter*> Parameters::get_parameters_for_prefix (juce::String const& prefix) const
{
    // Reads the lists made by fill_prefix_map. Parameters added after that call are missing until
    // it runs again. The result is a copy, empty for an unknown prefix.
    auto const it = params_by_prefix.find (prefix);
    return it != params_by_prefix.end() ? it->second : std::vector<Parameter*>();
}

juce::String Parameters::get_mod_dest_name (int, int slot) const
{
    return "Mod " + juce::String (slot + 1);
}

juce::String Parameters::get_macro_dest_name (int macro, int destination) const
{
    // Macros and destinations count from 0 in the code and from 1 in names: macro 0, destination 1
    // is "Macro 1-Dest: 2".
    return "Macro " + juce::String (macro + 1) + "-Dest: " + juce::String (destination + 1);
}

juce::String Parameters::get_mod_param_name (int, int slot, juce::String name) const
{
    return "/mod" + juce::String (slot + 1) + "/" + name;
}

juce::String Parameters::get_macro_param_name (int macro, int destination, juce::String const& name) const
{
    auto const head = "/m" + juce::String (macro + 1);
    // Macro 0 with destination 1 and "dest" gives "/m1d2/dest"; destination -1 names a value of
    // the macro itself, as in "/m1/dest". The text has to match the registered keys exactly,
    // because process_macro_mod_dests looks parameters up by it.
    return destination == -1 ? head + "/" + name : head + "d" + juce::String (destination + 1) + "/" + name;
}

// Hands the finished destination lists to the parameters that choose from them. Both the lists and
// these parameters must exist by now, as a key that is not found is passed over silently.
void Parameters::process_macro_mod_dests (int instance)
{
    for (int m = 0; m < num_macros; ++m)
        for (int d = 0; d < num_macro_dests; ++d)
            if (auto* p = get_param_ (get_instance_param_name (get_macro_param_name (m, d, "dest"), instance)))
                p->update_options (macro_dest_map);

    auto const slots = mod_slots_per_group.find (0);
    auto const map = mod_dest_maps.find (0);

    // A registry without a mod matrix has nothing more to give.
    if (slots == mod_slots_per_group.end() || map == mod_dest_maps.end())
        return;

    for (int i = 0; i < slots->second; ++i)
        if (auto* p = get_param_ (get_instance_param_name (get_mod_param_name (0, i, "dest"), instance)))
            p->update_options (map->second);
}

void Parameters::fill_prefix_map()
{
    // Emptied first so that a repeated call does not list parameters twice. The key "/lfo1/wave"
    // is filed under "/lfo1".
    params_by_prefix.clear();

    for (auto* p : params)
        params_by_prefix[p->key.upToLastOccurrenceOf ("/", false, false)].push_back (p);
}

void Parameters::call_listeners (Parameter* parameter)
{
    // Without a message loop there is no other thread to race with and none to deliver to.
    if (juce::MessageManager::existsAndIsCurrentThread() || juce::MessageManager::getInstanceWithoutCreating() == nullptr)
    {
        m_listeners.call ([parameter] (Listener& l) { l.pl_parameter_updated (parameter); });
        return;
    }

    {
        juce::ScopedLock const lock (m_value_notices_lock);
        // Notices are not merged, so a parameter changed twice is reported twice. Only the pointer
        // is queued, without the value it had at this moment.
        m_value_notices.push_back (parameter);
    }

    triggerAsyncUpdate();
}

void Parameters::deliver_value_notices()
{
    std::vector<Parameter*> notices;
    {
        juce::ScopedLock const lock (m_value_notices_lock);
        // Swapping empties the queue in one step and lets the listeners run without the lock. A
        // notice that arrives meanwhile goes into the fresh queue and waits for the next update.
        notices.swap (m_value_notices);
    }

    for (auto* parameter : notices)
        m_listeners.call ([parameter] (Listener& l) { l.pl_parameter_updated (parameter); });
}

//==============================================================================
void Parameters::add_update (ParameterUpdate const& update)
{
    {
        // Updates are queued even on the message thread, which keeps them in order. Listener and
        // parameter must not be null, since the handler uses both unchecked.
        juce::ScopedLock const lock (m_updates_lock);

        m_updates.push_back (update);

        if (m_updates.size() > m_peak_waiting_updates.load())
            m_peak_waiting_updates = m_updates.size();
    }

    triggerAsyncUpdate();
}

size_t Parameters::waiting_updates() const
{
    juce::ScopedLock const lock (m_updates_lock);
    return m_updates.size();
}

void Parameters::remove_updates (UIListener* listener)
{
    // A listener has to call this before it goes away, because the queue holds bare pointers. It
    // reaches only waiting updates, not one the handler has already taken out.
    juce::ScopedLock const lock (m_updates_lock);
    m_updates.erase (std::remove_if (m_updates.begin(), m_updates.end(),
                                     [listener] (ParameterUpdate const& u) { return u.listener == listener; }),
                     m_updates.end());
}

void Parameters::notify_dirty_state (Parameter& changed)
{
    if (juce::MessageManager::existsAndIsCurrentThread())
    {
        update_dirty_state (true, &changed);
        return;
    }

    // Several parameters changed before the notice went out (a burst from the device): the
    // window rechecks every section, not only the last one's.
    auto* const previous = m_dirty_notice_changed.exchange (&changed);

    // Two different parameters before delivery set the flag; the same one twice does not, so the
    // notice can still name it.
    if (m_dirty_notice_pending.exchange (true) && previous != &changed)
        m_dirty_notice_several = true;

    triggerAsyncUpdate();
}

void Parameters::handleAsyncUpdate()
{
    deliver_value_notices();

    if (m_dirty_notice_pending.exchange (false))
    {
        auto* changed = m_dirty_notice_changed.exchange (nullptr);
        auto* app = midi_proc != nullptr ? midi_proc->get_app() : nullptr;

        // The flag is read and cleared before the application is tested, so it does not linger
        // when there is none.
        if (m_dirty_notice_several.exchange (false) && app != nullptr)
            app->update_dirty_state (kel_app::MainGUI_Interface::Dirty_Refresh::sections
                                     | kel_app::MainGUI_Interface::Dirty_Refresh::notify);
        else
            update_dirty_state (true, changed);
    }

    // One at a time: a listener told of one update may go away and drop the ones after it.
    for (;;)
    {
        ParameterUpdate update;
        {
            juce::ScopedLock const lock (m_updates_lock);

            // This return leaves the whole handler, so the queue has to stay its last step; code
            // placed after the loop would not be reached.
            if (m_updates.empty())
                return;

            update = m_updates.front();
            m_updates.pop_front();
        }

        // Called with the lock released and on a copy, so the listener may add or remove updates.
        // Those it adds are delivered by this same loop.
        update.listener->parameter_updated (*update.parameter, update.value);
    }
}

void Parameters::set_part_loaded (int part)
{
    // A part number out of range is ignored here and reported as not loaded by is_part_loaded.
    if (juce::isPositiveAndBelow (part, (int) m_part_loaded.size()))
        m_part_loaded[(size_t) part] = true;
}

bool Parameters::is_part_loaded (int part) const
{
    return juce::isPositiveAndBelow (part, (int) m_part_loaded.size()) && m_part_loaded[(size_t) part].load();
}

} // namespace kel_midi
