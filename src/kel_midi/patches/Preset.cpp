/*
 * Keeps one patch as two maps, whole numbers and texts by parameter key, and moves it between the
 * live parameters, the device's sysex image and an XML element. Loading and saving walk the
 * parameter list, pick the entries of this patch's image kind and part, and translate keys where
 * two synth parts share one set of stored values. The stored value beside each live one is the
 * reference for telling changed parameters, so loads and saves update it along with the maps.
 * Restoring from XML first resets everything to defaults, because storing leaves out values equal
 * to their default. Listeners are called directly on the message thread and through a locked queue
 * from other threads.
 */
#include "kel_midi/patches/Preset.h"
#include "kel_midi/patches/MotionData.h"
#include "kel_midi/patches/SynthSeqData.h"
#include "kel_app/SettingsText.h"
#include "kel_midi/patches/Preset_CustomAttributes.h"
#include "kel_midi/patches/FileIO.h"
#include "kel_midi/MIDIProcessor.h"
#include "kel_midi/Presets.h"
#include "kel_midi/params/Parameters.h"
#include "kel_midi/sysex/Sysex_Processor.h"
#include "kel_app/AppState.h"
#include "kel_app/AudioApp_Interface.h"
#include "kel_app/XmlText.h"

#include <algorithm>

namespace kel_midi
{

namespace
{
    // Null when there is no processor or no application behind it, so each caller has to test the
    // result or supply a fallback.
    kel_app::AppState const* app_state_of (MIDIProcessor const* hub)
    {
        auto* app = hub != nullptr ? hub->get_app() : nullptr;
        return app != nullptr ? &app->get_app_state() : nullptr;
    }

    // Values are kept under the first part's keys: "/s2..." becomes "/s1...".
    juce::String first_part_key (juce::String const& key)
    {
        // Dropping three characters removes exactly "/s2", so "/s2/level" becomes "/s1/level";
        // other keys come back unchanged.
        return key.startsWith ("/s2") ? "/s1" + key.substring (3) : key;
    }
}

// Only "Session" selects image kind 2; every other buffer type gives kind 1. Without a processor
// params stays null, and the methods that walk the parameters test for that.
Preset::Preset (MIDIProcessor* hub, int slot, juce::String patch_name, juce::String buffer_type)
    : kel_app::Storage_Base ("Preset"),
      midi_proc (hub),
      index (slot),
      name (std::move (patch_name)),
      sysex_buf (buffer_type == "Session" ? 2 : 1),
      params (hub != nullptr ? hub->get_params() : nullptr)
{
    // One empty entry per macro has to exist up front: StringArray::set appends when the index is
    // past the end, so a name for macro 5 would otherwise land at the front of an empty list.
    for (int i = 0; i < num_vmacros; ++i)
        vmacro_names.add ({});

    create_step_data();
}

// Each kind of step data is created only when the application's options ask for it. The pointer
// stays null otherwise, which is why clearing, storing and restoring test it first.
void Preset::create_step_data()
{
    auto const* app = midi_proc != nullptr ? midi_proc->get_app() : nullptr;

    if (app == nullptr)
        return;

    auto const& options = app->get_options();

    if (options.motion_slots != 0)
        motion = std::make_unique<MotionData> (MotionData::Description::from_options (options), options.motion_names);

    if (options.synth_seq.zezozi != 0)
        seq = std::make_unique<SynthSeqData> (4, 16);
}

// Resets the step data in place, so the objects and the number of steps survive; only the contents
// go back to their starting state.
void Preset::clear_step_data()
{
    if (motion != nullptr)
    {
        for (auto& slot : motion->slots)
            slot.clear();

        motion->step_flags.assign (motion->step_flags.size(), false);
    }

    if (seq != nullptr)
    {
        for (auto& track : seq->tracks)
            track.clear (-1);

        // A cleared sequence has all its steps on and active, the opposite of the motion flags
        // above, which are cleared to false.
        seq->step_on.assign ((size_t) seq->length, true);
        seq->step_active.assign ((size_t) seq->length, true);
    }
}

Preset::~Preset()
{
    // A callback still waiting on the message thread would otherwise run on a destroyed object.
    // Notices left in the queue are dropped with it.
    cancelPendingUpdate();
}

// Gives the default in the units the patch stores. A parameter with fine 14-bit values scales it
// by 128, so a default of 64 becomes 8192; one that takes its 14-bit values from a filled table,
// or is a fine choice knob, keeps the plain 64.
int Preset::patch_default (Parameter const& p)
{
    auto const fine = p.nrpn_msb != -1 && p.fourteen_bit && p.fourteen_bit_enabled && p.fine_range && p.kind != Control_Kind::fine_choice_knob
                      && ! (p.fourteen_bit_table && ! p.value_table.empty());
    return fine ? p.default_val * 128 : p.default_val;
}

// A null parameter gives 0. The second argument, a version number from reset_to_default, has no
// effect here.
int Preset::get_default_val (Parameter const* parameter, int) const
{
    return parameter != nullptr ? patch_default (*parameter) : 0;
}

void Preset::mark_names_stale()
{
    // The edit buffers and the browser's scratch patches have no place in the bank's names.
    if (owner != nullptr && ! temporary)
        owner->set_update_hashes (false);
}

//==============================================================================
bool Preset::has_val (juce::String const& key) const
{
    // A key counts as present in either map, whatever its value, so a stored 0 is present.
    return values.count (key) > 0 || texts.count (key) > 0;
}

// The value is written in every case; check decides only whether a change is reported. A key that
// was absent counts as changed even when the new value is 0.
bool Preset::set_val (juce::String const& key, int value, bool check)
{
    // try_emplace leaves an existing entry alone, so the old value is still there to compare with
    // before the next lines overwrite it.
    auto const [it, added] = values.try_emplace (key, value);
    auto const changed = added || it->second != value;
    it->second = value;
    return check && changed;
}

// Works like the numeric version, except that an empty text is not stored: with check set, it
// removes the entry instead.
bool Preset::set_val (juce::String const& key, juce::String const& text, bool check)
{
    auto const it = texts.find (key);
    auto const changed = it == texts.end() || it->second != text;

    if (text.isEmpty())
    {
        if (check && changed)
        {
            if (it != texts.end())
                texts.erase (it);

            return true;
        }

        return false;
    }

    texts[key] = text;
    return check && changed;
}

// With part -1 the key is used whole. Otherwise the zero-based part is built into it: key
// "/level", part 1 and prefix "s" look up "/s2/level". An absent value gives Parameter::no_value,
// which callers must not take for a real setting.
int Preset::get_val (juce::String const& key, int part, juce::String prefix) const
{
    auto const lookup = part == -1 ? key : "/" + prefix + juce::String (part + 1) + key;
    auto it = values.find (lookup);

    // Both synth parts store under the first part's keys: the second part's value is there.
    if (it == values.end() && lookup.startsWith ("/s2") && two_part_mode())
        it = values.find (first_part_key (lookup));

    return it != values.end() ? it->second : Parameter::no_value;
}

// For callers that treat an absent value as 0 and need no way to tell the two apart.
int Preset::get_val0 (juce::String const& key, int part, juce::String prefix) const
{
    auto const v = get_val (key, part, prefix);
    return v == Parameter::no_value ? 0 : v;
}

// Looks the key up exactly as given, with no part number added and no fallback from the second
// part to the first.
int Preset::get_val_with_default (juce::String const& key, int default_value) const
{
    auto const it = values.find (key);
    return it != values.end() ? it->second : default_value;
}

//==============================================================================
juce::String Preset::get_name (Name how) const
{
    return how == Name::with_slot ? get_preset_prefix (index, true) + ": " + name : name;
}

// The image's own name is rewritten only on request. Callers that have just taken the name from
// the image or from a live parameter pass name_only.
void Preset::set_name (juce::String const& new_name, Rename how)
{
    name = new_name;

    if (how == Rename::also_in_image)
        sysex_buf.set_name (new_name, nullptr, 32);

    mark_names_stale();
}

// Copies the name, both maps and the XY slots. The sysex image, slot index, owner and step data
// stay this patch's own. An argument that is not a Preset makes the reference cast throw
// std::bad_cast.
void Preset::set (kel_app::Preset_Interface const& other_interface)
{
    auto const& other = dynamic_cast<Preset const&> (other_interface);
    name = other.name;
    values = other.values;
    texts = other.texts;
    xy_slots = other.xy_slots;
    mark_names_stale();
}

void Preset::set_data (PresetData const& data)
{
    name = data.name;
    values = data.values;
    texts = data.texts;
    xy_slots = data.xy_slots;
    mark_names_stale();
}

void Preset::swap (kel_app::Preset_Interface& other_interface)
{
    auto& other = dynamic_cast<Preset&> (other_interface);
    std::swap (values, other.values);
    std::swap (texts, other.texts);
    std::swap (name, other.name);
    // Both patches have a new name after the exchange, so both banks must hear of it.
    mark_names_stale();
    other.mark_names_stale();
}

//==============================================================================
void Preset::set_category (int value, Attribute how)
{
    set_attribute (0, value, how);
}

void Preset::set_genre (int value, Attribute how)
{
    set_attribute (1, value, how);
}

// The index selects the field: 0 is category, 1 is genre, anything else the rating. The value goes
// either to a parameter of the patch or to the bank's attributes file, and with all_same_name the
// call is repeated for every patch in memory that shares this name.
void Preset::set_attribute (int which, int value, Attribute how)
{
    if (owner == nullptr)
        return;

    auto const notify = kel_app::has (how, Attribute::save);

    if (kel_app::has (how, Attribute::all_same_name))
    {
        // The all_same_name flag is masked out here. If it were passed on, each nested call would
        // start the whole loop again and the recursion would not end.
        auto const each = how & (Attribute::as_parameter | Attribute::save);

        for (int i = 0; i < owner->size(); ++i)
            if (auto* other = dynamic_cast<Preset*> (owner->get (i, Presets::Lookup::in_memory)))
                if (other->get_name (Name::plain) == get_name (Name::plain))
                    other->set_attribute (which, value, each);
        return;
    }

    if (kel_app::has (how, Attribute::as_parameter))
    {
        auto const key = which == 0 ? owner->get_category_param_name() : owner->get_genre_param_name();

        // The live parameter is updated only if the bank's key names one; the patch's own map
        // below takes the value regardless.
        if (auto* p = params != nullptr ? params->get_param_ (key) : nullptr)
        {
            p->set_val (value);
            mark_for_ui (*p);

            // A plug-in's host hears the editor's new value, in a gesture of its own.
            if (midi_proc != nullptr)
                midi_proc->follow_in_host (*p);
        }

        set_val (key, value, true);

        if (notify)
            if (auto* app = midi_proc != nullptr ? midi_proc->get_app() : nullptr)
                app->do_auto_save_new (index, kel_app::AudioApp_Interface::Auto_Save::whole_state_when_disabled);

        return;
    }

    auto& attributes = owner->get_custom_attributes();
    // Entries are keyed by patch name, so patches of the same name in a bank share one entry.
    // Indexing creates the entry if the name has none yet.
    auto& entry = attributes.entries[name];
    (which == 0 ? entry.category : which == 1 ? entry.genre : entry.rating) = value;

    // The attributes file keeps the user's file when it cannot be replaced; the window says why,
    // so the choice is not taken for kept.
    if (notify && ! attributes.save())
        FileIO::show_alert ("Cannot open for writing", attributes.last_error());
}

void Preset::set_rating (int value, Attribute how)
{
    // as_parameter is masked out because a rating has no parameter: set_attribute would otherwise
    // fall through to the genre's key and overwrite the genre.
    set_attribute (2, value, how & (Attribute::all_same_name | Attribute::save));
}

// From the parameter, -1 means the patch holds no value for it. Without an owner the rating also
// gives -1, while category and genre from the attributes give 0.
int Preset::get_attribute (int which, bool from_parameter) const
{
    if (owner == nullptr)
        return from_parameter || which == 2 ? -1 : 0;

    if (from_parameter)
    {
        auto const key = which == 0 ? owner->get_category_param_name() : owner->get_genre_param_name();
        return has_val (key) ? get_val (key) : -1;
    }

    // Stands in for a name without an entry, so that the fields' initial values are returned and
    // no entry is created by merely reading.
    Preset_CustomAttributes::Attributes const none;
    auto const* entry = owner->get_custom_attributes().find (name);
    auto const& fields = entry != nullptr ? *entry : none;
    return which == 0 ? fields.category : which == 1 ? fields.genre : fields.rating;
}

// Copies category and genre from the image into the patch's map only; live parameters are not
// touched. It needs an owner for the two keys and an image to read from, and does nothing if
// either is absent.
void Preset::set_attribs_from_sysex()
{
    auto* processor = midi_proc != nullptr ? midi_proc->get_sysex_processor() : nullptr;

    if (owner == nullptr || params == nullptr || processor == nullptr || ! sysex_buf.has_image())
        return;

    Sysex_Codec::Image_View const image { sysex_buf.get_image(), sysex_buf.get_image_length() };

    auto read = [&] (juce::String const& key, char const* field)
    {
        auto const* p = params->get_param_ (key);

        // A negative offset gives no position in the image to read from.
        if (p == nullptr || p->sysex_offset < 0)
            return;

        auto const value = processor->get_sysex_buf (
            Sysex_Value::at (p->sysex_offset, SysexType::byte).in (sysex_buf.get_type(), 0).named (field), image);

        // A field that reads as unset leaves whatever value the patch already had.
        if (value != Sysex_Processor::unset)
            set_val (key, value, true);
    };

    read (owner->get_category_param_name(), "Category");
    read (owner->get_genre_param_name(), "Genre");
}

int Preset::get_category (bool from_parameter) const { return get_attribute (0, from_parameter); }
int Preset::get_genre (bool from_parameter) const { return get_attribute (1, from_parameter); }
int Preset::get_rating() const { return get_attribute (2, false); }

//==============================================================================
void Preset::mark_for_ui (Parameter& p) const
{
    if (params != nullptr)
        params->mark_awaiting (p);
}

// An empty prefix accepts every parameter. Otherwise the key needs a digit at index 2 and a slash
// at index 3, so a prefix of "/s1" accepts "/s1/level" but not "/s10/level".
bool Preset::in_defaults_part (Parameter const& p, juce::String const& part_prefix) const
{
    if (part_prefix.isEmpty())
        return true;

    auto const& key = p.key;
    auto const& key_prefix = params->instance_key_prefix;
    return key.startsWith (key_prefix) && key.length() > 3 && juce::CharacterFunctions::isDigit (key[2]) && key[3] == '/'
           && key.startsWith (part_prefix);
}

// The patch's map is written first, and its answer decides the rest: if set_val reports no change,
// the live parameter is left alone and the reset is not counted. With apply off, only the map
// changes.
bool Preset::reset_to_default (Parameter& p, DefaultsOptions const& options, bool use_defaults)
{
    if (p.sysex_type == SysexType::text)
    {
        if (! set_val (p.key, p.text_a, options.check))
            return false;

        if (options.apply && p.set_val (p.text_a, Set::notify_dirty))
            mark_for_ui (p);

        return true;
    }

    auto const default_value = use_defaults ? patch_default (p) : get_default_val (&p, options.version);

    if (! set_val (p.key, default_value, options.check))
        return false;

    if (options.apply && p.set_val (default_value, Set::notify_dirty))
        mark_for_ui (p);

    return true;
}

// Resets the parameters that belong to this patch and returns how many were counted. The caller
// must have checked params, which is used here without a test.
int Preset::reset_params_to_defaults (DefaultsOptions const& options)
{
    // Parts are counted from 0 but numbered from 1 in the keys, so part 1 selects the prefix
    // ending in "2". Part -1 leaves the prefix empty and takes all parts.
    auto const part_prefix = options.part == -1 ? juce::String()
                                                : params->instance_key_prefix + juce::String (options.part + 1);
    auto const version = options.version;
    // No version, or the bank's current one, uses the plain patch default; any other version goes
    // through get_default_val. A patch without an owner counts as version 1.
    auto const use_defaults = version == -1 || version == (owner != nullptr ? owner->get_version() : 1);
    auto const image_type = sysex_buf.get_type();
    int count = 0;

    for (auto* p : params->get_params())
    {
        if (! p->in_bulk_a || ! process_set_default (p) || ! in_defaults_part (*p, part_prefix))
            continue;

        // Patch images take the global_a parameters as well as their own; for every other image
        // kind a parameter must match the kind and have index 0.
        if (! ((is_kind (image_type, Sysex_Kind::patch) && p->global_a) || (p->sysex_part == image_type && p->sysex_index == 0)))
            continue;

        if (options.only_changed)
        {
            if (! Parameters::differs_from_stored (*p))
                continue;

            // The flag is cleared before the reset, so a parameter that set_val reports as
            // unchanged loses it too.
            p->dirty = false;
        }

        if (reset_to_default (*p, options, use_defaults))
            ++count;
    }

    return count;
}

// The result counts reset parameters plus XY slots that were released; the cleared step data is
// not in it. The XY slots and step data are reset even when there are no parameters.
int Preset::set_defaults (DefaultsOptions const& options)
{
    auto count = params != nullptr ? reset_params_to_defaults (options) : 0;

    if (options.name.isNotEmpty())
        set_name (options.name, Rename::name_only);

    for (auto& slot : xy_slots)
    {
        if (slot.param != -1)
        {
            slot.param = -1;
            ++count;
        }
    }

    clear_step_data();
    mark_names_stale();
    return count;
}

//==============================================================================
int Preset::from_sysex (ImageName take, int image_type)
{
    if (image_type == -1)
        image_type = owner != nullptr ? owner->get_sysex_cat() : sysex_buf.get_type();

    auto* processor = midi_proc != nullptr ? midi_proc->get_sysex_processor() : nullptr;

    // Nothing can be read back without the device's sysex layer, a layout of this kind with
    // parameters in it and an image: the patch is then left exactly as it is, not emptied.
    if (processor == nullptr || image_type == -1 || ! sysex_buf.has_image())
        return -1;

    auto const* layout = processor->get_buffers().get (image_type, 0);

    if (layout == nullptr || ! layout->has_params())
        return -1;

    // Emptied only after every check above has passed, so a failed read cannot cost the patch its
    // values. Whatever the image does not supply is then absent rather than left over.
    values.clear();
    texts.clear();

    auto const result = processor->set_preset_from_sysex (*this, sysex_buf, image_type, Sysex_Processor::Framing::bare);

    if (take == ImageName::take)
    {
        auto const image_name = sysex_buf.get_name();

        // An image with an empty name leaves the patch's name as it is.
        if (image_name.isNotEmpty())
            set_name (image_name, Rename::name_only);
    }

    return result;
}

// Writes the patch's values into its own image. It returns -1 when there is no sysex processor or
// no layout for the kind; a buffer of kind -1 skips the layout check and goes straight to the
// processor.
int Preset::to_sysex()
{
    auto* processor = midi_proc != nullptr ? midi_proc->get_sysex_processor() : nullptr;

    if (processor == nullptr)
        return -1;

    auto const image_type = sysex_buf.get_type();

    if (image_type != -1)
    {
        auto const* layout = processor->get_buffers().get (image_type, 0);

        // No layout of this kind: the image is left as it is.
        if (layout == nullptr)
            return -1;

        // A patch made before the device layer attached its layouts has no image yet: it takes
        // the layout of its kind, with a zeroed image, before the values are written into it.
        if (! sysex_buf.has_image())
            sysex_buf.set_payload (*layout);
    }

    return processor->set_sysex_from_preset (*this, sysex_buf, image_type, Sysex_Processor::Framing::bare);
}

//==============================================================================
bool Preset::two_part_mode() const
{
    // Without an application state the fallback name is one of the two accepted below, so two-part
    // mode is then on.
    auto const* state = app_state_of (midi_proc);
    auto const short_name = state != nullptr ? state->get_short_app_display_name (false) : juce::String ("Reruzov");
    return short_name == "Reruzov" || short_name == "Zezozi";
}

int Preset::effective_part (int part) const
{
    // In a bank named "Sessions", an image of any kind but 1 is always handled as part 0, whatever
    // part was asked for.
    return (sysex_buf.get_type() != 1 && owner != nullptr && owner->get_name() == "Sessions") ? 0 : part;
}

// Finds the live parameter to write and the keys to read its value and custom attribute from. In
// two-part mode "/s2/level" writes to the parameter of that key but reads the value stored at
// "/s1/level". The parameter can be null, so the caller must test it.
Preset::Load_Target Preset::load_target (Parameter const& p, int part, bool two_parts) const
{
    Load_Target target;

    // In two-part mode the second part's parameters load from the first part's stored keys.
    if (two_parts && p.key.startsWith ("/s2"))
    {
        target.param = params->get_param_ (p.key);
        target.value_key = first_part_key (p.key);
        target.attribute_key = target.value_key;
        return target;
    }

    // Outside that case it is the written parameter that moves to the requested part, while the
    // value is still read under the original key.
    target.attribute_key = massage_param_name (p.key, part);
    target.param = params->get_param_ (target.attribute_key);
    target.value_key = p.key;
    return target;
}

// A custom attribute stored for this patch name wins over the patch's own text; with neither, the
// result is empty. The has_attrib test must come first, since at() throws for a missing entry.
juce::String Preset::text_for (Load_Target const& target) const
{
    if (owner != nullptr && owner->get_custom_attributes().has_attrib (name, target.attribute_key))
        return owner->get_custom_attributes().entries.at (name).extra.at (target.attribute_key);

    if (auto const it = texts.find (target.value_key); it != texts.end())
        return it->second;

    return {};
}

int Preset::value_for (Parameter const& p, juce::String const& value_key) const
{
    // A 14-bit knob uses its MIDI limits where they are set, otherwise the plain limits times 128:
    // 0 to 127 becomes 0 to 16256. Stored 14-bit values would fail the plain range and be replaced
    // by the default.
    auto const low = p.is_fourteen_bit_knob() ? (p.midi_min != -1 ? p.midi_min : p.min * 128) : p.min;
    auto const high = p.is_fourteen_bit_knob() ? (p.midi_max != -1 ? p.midi_max : p.max * 128) : p.max;
    auto const it = values.find (value_key);
    // With a range of 0 to 127 and a default of 64, a stored 300 loads as 64, and so does an
    // absent value.
    auto const value = it != values.end() ? it->second : patch_default (p);

    // A stored value outside the range takes the default, kept inside the range itself.
    return value < low || value > high ? juce::jlimit (low, high, patch_default (p)) : value;
}

void Preset::load_text (Parameter& q, Load_Target const& target)
{
    auto const text = text_for (target);
    // The reference is set together with the live text, whatever the load options say, so the two
    // agree after a load.
    q.stored_text = text;
    q.set_val (text, Set::no_dirty_notice);
    mark_for_ui (q);
}

// The range and default come from p, the parameter found in the walk, while q is the one written;
// they differ when a patch is loaded into another part. The result tells load_gui whether to count
// it.
bool Preset::load_value (Parameter const& p, Parameter& q, juce::String const& value_key, LoadGUIOptions const& options)
{
    auto const value = value_for (p, value_key);
    auto const changed = q.set_val (value) != value;
    auto const counted = options.force || changed;

    // The views that follow a destination (a macro or mod slot's tab, which offers its dials only
    // while it aims somewhere) hear of the loaded one, as they do of one a device dump brings.
    // Other values are not told: a V-Macro told of its loaded position would move its target
    // after the patch went to the device.
    if (changed && ! q.choice_map.entries.empty())
        q.refresh_val();

    if (counted)
    {
        if (options.set_stored)
            q.stored_val = value;

        mark_for_ui (q);
    }
    else if (options.set_stored)
    {
        // An uncounted parameter takes its reference from its own current value, so the stored
        // side is brought up to date here too.
        q.stored_val = q.value_or_default();
    }

    // Cleared after set_val, so that loading a patch does not itself leave the parameter marked as
    // edited.
    if (options.set_stored)
        q.dirty = false;

    return counted;
}

// A parameter loads when it belongs to this image kind and to the part, or is shared by the parts.
// Temporary patches also leave out parameters flagged no_sysex.
bool Preset::loads_into_part (Parameter const& p, int part) const
{
    // The virtual macros come with whichever part is loaded, as they are saved.
    return p.sysex_part == sysex_buf.get_type() && (p.sysex_index == part || params->is_shared_by_parts (p))
           && ! (temporary && p.no_sysex);
}

// Fills only the stored side that edits are compared with. The choice between text, name and
// number mirrors load_parameter, but no live value is written.
void Preset::load_reference (Parameter const& p, Load_Target const& target)
{
    if (p.sysex_type == SysexType::text)
        target.param->stored_text = text_for (target);
    else if (p.sysex_type == SysexType::name)
        target.param->stored_text = get_name (Name::plain);
    else
        target.param->stored_val = value_for (p, target.value_key);
}

// Texts and names return false even when they change, so the count from load_gui covers numeric
// parameters only.
bool Preset::load_parameter (Parameter const& p, Load_Target const& target, LoadGUIOptions const& options)
{
    if (p.sysex_type == SysexType::text)
    {
        load_text (*target.param, target);
        return false;
    }

    if (p.sysex_type == SysexType::name)
    {
        // A loaded name is also the reference the dirty test compares the live name with.
        if (options.set_stored)
            target.param->stored_text = get_name (Name::plain);

        target.param->set_val (get_name (Name::plain), Set::no_dirty_notice);
        return false;
    }

    return load_value (p, *target.param, target.value_key, options);
}

// Only visible controls that are a macro or modulation destination are marked; the others need no
// extra repaint after a load.
void Preset::repaint_modulated_controls()
{
    for (auto* p : params->get_params())
    {
        if (p->control != nullptr && p->control->isVisible() && (p->macro_dest_index != -1 || p->mod_dest_index != -1))
        {
            p->needs_repaint = true;

            if (midi_proc != nullptr)
                midi_proc->set_ui_needs_update (true);
        }
    }
}

// Copies the patch into the live parameters of one part and returns how many numeric values were
// counted. With reference_only it sets just the stored side and returns 0.
int Preset::load_gui (LoadGUIOptions const& options)
{
    if (params == nullptr)
        return 0;

    auto const part = effective_part (options.part);
    auto const two_parts = two_part_mode();
    int count = 0;

    for (auto* p : params->get_params())
    {
        if (! loads_into_part (*p, part))
            continue;

        auto const target = load_target (*p, part, two_parts);

        // The key worked out for this part may name no parameter; that entry is then passed over.
        if (target.param == nullptr)
            continue;

        if (options.reference_only)
            load_reference (*p, target);
        else if (load_parameter (*p, target, options))
            ++count;
    }

    // A reference changes no live value: nothing is shown, cleared or pushed to the host.
    if (options.reference_only)
        return 0;

    params->set_part_loaded (part);
    repaint_modulated_controls();

    // Told only after the whole loop, so a listener that reads the live parameters sees the
    // complete patch and not half of it.
    if (options.listener != nullptr)
        notify_listener (options.listener);

    if (midi_proc != nullptr)
        midi_proc->get_port (Port_Role::synth)->clear_last_values();

    // A host that automates these parameters follows the loaded patch.
    if (params != nullptr)
        params->queue_push_to_host();

    return count;
}

void Preset::save_vmacro_names()
{
    auto const* state = app_state_of (midi_proc);

    if (midi_proc == nullptr || state == nullptr || ! state->get_switch ("has_vmacro"))
        return;

    // Only macros flagged with a custom name are recorded; a generated name is not copied into the
    // patch.
    for (int i = 0; i < num_vmacros; ++i)
        if (auto* macro = midi_proc->get_vmacro (i); macro != nullptr && macro->custom_name)
            vmacro_names.set (i, macro->name);
}

// p comes from the walk and decides the kind of value, q supplies the live value, and key is where
// it is stored. A name parameter renames the patch instead of storing anything and is not counted.
bool Preset::save_value (Parameter& p, Parameter& q, juce::String const& key, Save what)
{
    if (p.sysex_type == SysexType::text)
        return set_val (key, q.text_val, true);

    if (p.sysex_type == SysexType::name)
    {
        set_name (q.text_val.isNotEmpty() ? q.text_val : juce::String ("<Empty>"), Rename::name_only);
        return false;
    }

    auto const v = q.value_or_default();
    auto const keep_stored = kel_app::has (what, Save::keep_stored);
    auto const it = values.find (key);

    // The old patch value becomes p's reference before q takes the new one. With 10 stored and 20
    // live, p gets 10 and then q gets 20; when p and q are the same parameter, 20 is what remains.
    if (it != values.end())
    {
        if (! keep_stored)
            p.stored_val = it->second;

        if (it->second == v)
            return false;
    }
    else if (! keep_stored)
    {
        p.stored_val = 0;
    }

    if (! keep_stored)
        q.stored_val = v;

    set_val (key, v, true);
    return true;
}

// Copies the live parameters of one part into the patch and returns how many entries changed, or
// -1 without parameters.
int Preset::save_gui (int part, Save what)
{
    if (params == nullptr)
        return -1;

    auto const effective = effective_part (part);
    auto const image_type = sysex_buf.get_type();
    auto const two_parts = two_part_mode();
    int count = 0;

    save_vmacro_names();

    for (auto* p : params->get_params())
    {
        // The virtual macros go with whichever part is saved.
        if (p->sysex_part != image_type || (p->sysex_index != effective && ! params->is_shared_by_parts (*p)))
            continue;

        if (kel_app::has (what, Save::only_changed))
        {
            if (! Parameters::differs_from_stored (*p))
                continue;

            p->dirty = false;
        }

        // A "/s2" key reads its own live parameter; other keys are first translated to the part
        // being saved.
        auto* q = params->get_param_ (p->key.startsWith ("/s2") ? p->key : massage_param_name (p->key, part));

        // Both synth parts store under the first part's keys, where loading reads them.
        if (q != nullptr && save_value (*p, *q, two_parts ? first_part_key (p->key) : p->key, what))
            ++count;
    }

    // Runs after the loop, when the references have their new values; earlier it would compare
    // against the old ones.
    if (kel_app::has (what, Save::update_dirty))
        params->update_dirty_state (true, nullptr);

    return count;
}

// Hands the patch's stored destinations and names to the macro engine. Each macro has four
// destinations, with keys such as "/vm1/desta/dest" and "/vm1/desta/start".
void Preset::load_vmacros()
{
    auto const* state = app_state_of (midi_proc);

    if (midi_proc == nullptr || params == nullptr || state == nullptr || ! state->get_switch ("has_vmacro"))
        return;

    // A destination number counts into the list the V-Macro page offers ("None" being 0), so the
    // engine drives the parameter the page shows.
    auto const& all = params->vmacro_destinations;

    for (int m = 1; m <= num_vmacros; ++m)
    {
        auto* macro = midi_proc->get_vmacro (m - 1);
        int d = 0;

        for (auto const letter : { "a", "b", "c", "d" })
        {
            auto const base = "/vm" + juce::String (m) + "/dest" + letter;
            auto const read = [this] (juce::String const& key)
            {
                return values.emplace (key, 0).first->second;   // absent keys are added as 0
            };

            // Numbers count from 1, so 1 picks the first listed destination and 0 means none. The
            // range test must precede the indexing below; start, end and depth are read only for a
            // number that passes it.
            auto const n = read (base + "/dest");
            auto& dest = macro->dests[(size_t) d++];

            // A destination that names no listed parameter is left empty.
            if (n <= 0 || n > (int) all.size())
                dest = {};
            else
                dest = { all[(size_t) (n - 1)], read (base + "/start"), read (base + "/end"), read (base + "/depth"), 0 };

            macro->generate_macro_name();
        }

        // An empty stored name means the macro has no custom one, so the flag must be cleared or
        // the previous patch's name would still count as custom.
        auto const stored_name = vmacro_names[m - 1];

        if (stored_name.isNotEmpty())
        {
            macro->name = stored_name;
            macro->custom_name = true;
        }
        else
        {
            macro->custom_name = false;
        }

        // Called once more because the calls in the loop above ran while custom_name still held
        // its earlier state.
        macro->generate_macro_name();
    }
}

//==============================================================================
void Preset::notify_listener (Listener* listener)
{
    auto const slot = temporary ? -1 : index;

    if (juce::MessageManager::existsAndIsCurrentThread())
    {
        listener->preset_changed (sysex_buf.get_type(), slot, name, false);
        return;
    }

    {
        // Name, slot and kind are recorded now, so the listener hears of the patch as it was at
        // this load even if it changes before the callback. The lock ends with this block, before
        // the update is triggered.
        std::lock_guard<std::mutex> const lock (m_queue_lock);
        details_queue.push_back ({ listener, name, slot, sysex_buf.get_type() });
    }

    triggerAsyncUpdate();
}

// Empties the whole queue, because several triggers can be merged into one callback; handling a
// single entry would leave the others waiting.
void Preset::handleAsyncUpdate()
{
    for (;;)
    {
        PresetDetailsUpdate update;
        {
            // Held only while the entry is taken out. Calling the listener under the lock would
            // block other threads that queue a notice, and deadlock if the listener did so itself.
            std::lock_guard<std::mutex> const lock (m_queue_lock);

            if (details_queue.empty())
                return;

            update = details_queue.front();
            details_queue.pop_front();
        }

        update.listener->preset_changed (update.image_type, update.index, update.name, false);
    }
}

//==============================================================================
void Preset::store_values (juce::XmlElement& patch) const
{
    if (values.empty() || params == nullptr)
        return;

    auto const* state = app_state_of (midi_proc);
    auto const full = state != nullptr && state->get_switch ("preset_storage_use_full_xml_name");
    // Parameters global to the patch are written under their full name even when the short names
    // are in use.
    auto const stored_name_of = [full] (Parameter const& p)
    {
        return (full || p.global_a || p.global_b) ? p.full_xml_name : p.short_xml_name;
    };

    auto* element = patch.createNewChildElement ("Parameters");
    auto holds_destination = false;

    for (auto const& [key, value] : values)
    {
        auto const* p = params->get_param_ (key);

        if (p == nullptr || ! p->in_bulk_a || value == patch_default (*p) || p->sysex_type == SysexType::text)
            continue;

        // A name XML does not allow (the control bank's "/custom/1" is stored as "1") would make
        // the whole file unreadable: that value stays out of the file.
        if (auto const stored = stored_name_of (*p); juce::XmlElement::isValidXmlName (stored))
        {
            element->setAttribute (stored, value);
            holds_destination = holds_destination || ! p->choice_map.entries.empty();
        }
    }

    // Marks the patch as holding destination numbers. Without this mark restore_values takes them
    // for list positions and converts them, which would change numbers that are already right.
    if (holds_destination)
        patch.setAttribute (destinations_attribute, destinations_as_numbers);

    for (auto const& [key, text] : texts)
    {
        auto const* p = params->get_param_ (key);

        // Here text_a is the default, the same one reset_to_default puts back, so a matching text
        // need not be written.
        if (p == nullptr || ! p->in_bulk_a || text.isEmpty() || text == p->text_a)
            continue;

        if (auto const stored = stored_name_of (*p); juce::XmlElement::isValidXmlName (stored))
            element->setAttribute (stored, text);
    }
}

void Preset::store_fixed_sysex (juce::XmlElement& patch) const
{
    if (fixed_sysex.empty())
        return;

    auto* sysex = patch.createNewChildElement ("Sysex");

    for (auto const& fragment : fixed_sysex)
    {
        auto* data = sysex->createNewChildElement ("Data");
        data->setAttribute ("start", fragment.start);
        // The bytes are written in JUCE's own base64 form, which restore_fixed_sysex reads back
        // with the matching MemoryBlock call.
        data->setAttribute ("data", juce::MemoryBlock (fragment.data.data(), fragment.data.size()).toBase64Encoding());
    }
}

void Preset::store_xy (juce::XmlElement& patch) const
{
    auto* xy = patch.createNewChildElement ("XY");

    for (int n = 0; n < num_xy_slots; ++n)
    {
        auto const& slot = xy_slots[(size_t) n];

        if (slot.param < 0)
            continue;

        // Stored one higher than in memory, so parameter 0 is written as 1; restore_xy takes the 1
        // off again. Unassigned slots write no attributes at all.
        xy->setAttribute ("id_" + juce::String (n), slot.param + 1);
        xy->setAttribute ("min_" + juce::String (n), slot.min);
        xy->setAttribute ("max_" + juce::String (n), slot.max);
        xy->setAttribute ("inv_" + juce::String (n), slot.inv ? 1 : 0);
    }
}

void Preset::store_vmacro_names (juce::XmlElement& patch) const
{
    juce::XmlElement* macros = nullptr;

    for (int i = 0; i < num_vmacros; ++i)
    {
        if (vmacro_names[i].isEmpty())
            continue;

        // The element is created at the first name found, so a patch without custom names gets no
        // empty "VMacros".
        if (macros == nullptr)
            macros = patch.createNewChildElement ("VMacros");

        macros->setAttribute ("name_" + juce::String (i), vmacro_names[i]);
    }
}

// Each part of the patch adds its own child to the given element, and restore looks them up by
// name.
void Preset::store (juce::XmlElement& patch)
{
    store_values (patch);
    store_fixed_sysex (patch);

    if (motion != nullptr)
        motion->store (patch);
    if (seq != nullptr)
        seq->store (patch);

    store_xy (patch);
    store_vmacro_names (patch);
    loaded = true;
}

// Takes the version and destination mark from the patch element, and the values themselves from
// its "Parameters" child.
void Preset::restore_values (juce::XmlElement const& patch, juce::XmlElement const& element)
{
    auto const* state = app_state_of (midi_proc);
    auto const full = state != nullptr && state->get_switch ("preset_storage_use_full_xml_name");
    // A patch element without a version counts as version 1, which steers both the defaults and
    // the conversion of each value.
    auto const version = patch.hasAttribute ("version") ? patch.getStringAttribute ("version").getIntValue() : 1;
    auto const positions = patch.getStringAttribute (destinations_attribute) != destinations_as_numbers;

    DefaultsOptions defaults;
    defaults.version = version;
    // Must come before the attributes are read, since a parameter missing from the file means its
    // default. It also clears the XY slots and step data, so those have to be restored after this
    // method.
    set_defaults (defaults);

    auto const word = owner != nullptr ? owner->get_patch_name() : juce::String ("Patch");
    auto const favourites = owner != nullptr && owner->get_name() == "Favourites";

    for (int i = 0; i < element.getNumAttributes(); ++i)
    {
        auto const m = mangle_param_name (element.getAttributeName (i));
        // Short names lack the bank's word: with "Patch", a name "Level" is looked up as
        // "Patch_Level". Full names and those starting with an underscore are used as they are.
        auto const lookup = (full || m.startsWithChar ('_')) ? m : word + "_" + m;
        auto* p = params->get_param_ (lookup, Parameters::Find_By::xml_name);

        // The Favourites bank may have a different word of its own, so names that fail with it are
        // tried again as patch parameters.
        if (p == nullptr && ! full && favourites)
            p = params->get_param_ ("Patch_" + m, Parameters::Find_By::xml_name);

        if (p == nullptr)
            continue;

        auto const text = element.getAttributeValue (i);

        if (p->sysex_type == SysexType::text)
            set_val (p->key, text, true);
        else if (auto const value = kel_app::SettingsText::leading_int (text))   // too large for 32 bits: the default stays
            set_val (p->key, convert_preset_val (p, version, destination_number (*p, *value, positions)), true);
    }
}

// Turns a list position into the number stored for that choice. Parameters without a choice list,
// and values already stored as numbers, pass through unchanged.
int Preset::destination_number (Parameter const& p, int value, bool stored_as_position)
{
    if (! stored_as_position || p.choice_map.entries.empty())
        return value;

    // A position the list never had stays as it was.
    auto const number = p.choice_map.value_at (value);
    return number != -1 ? number : value;
}

void Preset::restore_fixed_sysex (juce::XmlElement const& sysex)
{
    // The file's fragments replace the present ones instead of joining them. A patch without a
    // "Sysex" child never gets here, and then the present ones stay.
    fixed_sysex.clear();

    // A fragment is kept only where the image layout, or the device's sysex layer, declares
    // bytes kept with the patch at its start; anything else in the file is dropped.
    auto const* layer = midi_proc != nullptr ? midi_proc->get_sysex_processor() : nullptr;

    for (auto const* data : sysex.getChildIterator())
    {
        auto const start = data->getIntAttribute ("start", 0);
        auto const declared = std::any_of (sysex_buf.fixed_data.begin(), sysex_buf.fixed_data.end(),
                                           [start] (auto const& region) { return region.kind == Sysex_Buffer::Fixed_Kind::kept_with_patch && region.offset == start; })
                              || (layer != nullptr && layer->keeps_fragment_at (sysex_buf.get_type(), start));

        if (! declared)
            continue;

        juce::MemoryBlock block;
        block.fromBase64Encoding (data->getStringAttribute ("data"));
        auto const* bytes = static_cast<juce::uint8 const*> (block.getData());
        fixed_sysex.push_back ({ start, std::vector<juce::uint8> (bytes, bytes + block.getSize()) });
    }
}

void Preset::restore_xy (juce::XmlElement const& xy)
{
    for (int n = 0; n < num_xy_slots; ++n)
    {
        auto const id_key = "id_" + juce::String (n);

        // A slot without an id in the file stays as it is, which after restore_values means
        // unassigned.
        if (! xy.hasAttribute (id_key))
            continue;

        auto& slot = xy_slots[(size_t) n];
        auto const id = xy.getIntAttribute (id_key);
        // Undoes the offset from store_xy, so an id of 5 becomes parameter 4.
        slot.param = id > 0 ? id - 1 : id;
        slot.min = xy.getIntAttribute ("min_" + juce::String (n));
        slot.max = xy.getIntAttribute ("max_" + juce::String (n));
        slot.inv = xy.getIntAttribute ("inv_" + juce::String (n)) == 1;
    }
}

// The number in the attribute name is the macro's index from 0, the same one store_vmacro_names
// writes.
void Preset::restore_vmacro_names (juce::XmlElement const& macros)
{
    for (int i = 0; i < num_vmacros; ++i)
        if (macros.hasAttribute ("name_" + juce::String (i)))
            vmacro_names.set (i, macros.getStringAttribute ("name_" + juce::String (i)));
}

// The parameters must come first, because restoring them resets the XY slots and step data that
// the later steps fill. Child names match in any case, and a missing child skips its step.
void Preset::restore (juce::XmlElement const& patch)
{
    if (auto const* element = kel_app::find_child_ignoring_case (patch, "Parameters"); element != nullptr && params != nullptr)
        restore_values (patch, *element);

    if (auto const* sysex = kel_app::find_child_ignoring_case (patch, "Sysex"))
        restore_fixed_sysex (*sysex);

    if (motion != nullptr)
        motion->restore (patch);
    if (seq != nullptr)
        seq->restore (patch);

    if (auto const* xy = kel_app::find_child_ignoring_case (patch, "XY"))
        restore_xy (*xy);

    if (auto const* macros = kel_app::find_child_ignoring_case (patch, "VMacros"))
        restore_vmacro_names (*macros);

    loaded = true;
}

} // namespace kel_midi
