#pragma once

#include "kel_app/Preset_Interface.h"
#include "kel_app/Storage_Interface.h"
#include "kel_midi/sysex/Sysex_Buffer.h"

#include <juce_events/juce_events.h>
#include <array>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <deque>
#include <vector>

namespace kel_midi
{

class MIDIProcessor;
class MotionData;
class Parameter;
class Parameters;
class Presets;
class SynthSeqData;

// One patch or session as the application keeps it apart from the live parameters: values and
// texts by parameter key, its name, its sysex image, and the XY and virtual-macro assignments
// stored with it.
//
// Threads: changed on the message thread, by the MIDI input thread when a fetched dump is
// decoded, and by the slot loader. Listener notifications cross to the message thread through
// a queue with its own lock.
class Preset : public kel_app::Preset_Interface, public kel_app::Storage_Base, public juce::AsyncUpdater
{
public:
    using Listener = kel_app::Preset_Interface::Listener;

    struct XYSlot
    {
        int param = -1;
        int min = 0;
        int max = 100;
        bool inv = false;

        bool operator== (XYSlot const& o) const { return param == o.param && min == o.min && max == o.max && inv == o.inv; }
    };

    struct FixedSysexData
    {
        int start = 0;
        std::vector<juce::uint8> data;
    };

    struct PresetDetailsUpdate
    {
        Listener* listener = nullptr;
        juce::String name;
        int index = 0;
        int image_type = 0;
    };

    struct LoadGUIOptions
    {
        int part = 0;
        Listener* listener = nullptr;
        bool force = false;
        bool set_stored = false;
        // Only the stored values (what the dirty test compares the part with) take the patch's
        // values and name; the live values, the controls and the listener are left alone.
        bool reference_only = false;

        // A load into the part that tells the listener and makes the patch's values the stored
        // ones, so the editor starts clean.
        static LoadGUIOptions as_stored (int part, Listener* listener)
        {
            LoadGUIOptions o;
            o.part = part;
            o.listener = listener;
            o.set_stored = true;
            return o;
        }

        // The part is compared with this patch from now on: its live values stay as they are.
        static LoadGUIOptions as_reference (int part)
        {
            LoadGUIOptions o;
            o.part = part;
            o.reference_only = true;
            return o;
        }
    };

    // How set_defaults resets the values.
    struct DefaultsOptions
    {
        juce::String name;              // the patch's new name; empty keeps its name
        bool only_changed = false;      // only parameters whose value differs from the stored one
        bool apply = false;             // also set the live parameters
        bool check = false;             // notice changes: count them and, with apply, set them live
        int part = -1;                  // only this part's parameters; -1 every part
        int version = -1;               // the stored layout version; -1 the bank's
    };

    static constexpr int num_xy_slots = 8;
    static constexpr int num_vmacros = 8;

    Preset (MIDIProcessor* hub, int index, juce::String name, juce::String buffer_type);
    ~Preset() override;

    // Preset_Interface
    juce::String get_name (Name how = Name::plain) const override;
    void set_name (juce::String const& name, Rename how) override;
    int from_sysex (ImageName name, int image_type) override;
    int to_sysex() override;
    int save_gui (int part, Save what) override;
    void set (kel_app::Preset_Interface const& other) override;
    void swap (kel_app::Preset_Interface& other) override;
    int get_val (juce::String const& key, int part = -1, juce::String prefix = "s") const override;
    int get_val0 (juce::String const& key, int part = -1, juce::String prefix = "s") const override;
    int get_val_with_default (juce::String const& key, int default_value) const override;
    void set_category (int value, Attribute how) override;
    void set_genre (int value, Attribute how) override;
    void set_rating (int value, Attribute how) override;
    void dump_vals (juce::String const&, juce::String const&) const override {}
    int get_category (bool from_parameter) const override;
    int get_genre (bool from_parameter) const override;
    int get_rating() const override;

    // Numbering
    virtual juce::String get_preset_prefix (int n, bool) const { return juce::String (n + 1); }
    virtual juce::String get_preset_name (int n, bool) const { return juce::String (n == -1 ? index + 1 : n); }
    juce::String get_preset_display_name (int n) const { return get_preset_name (n, true); }

    // Value store
    bool has_val (juce::String const& key) const;
    bool set_val (juce::String const& key, int value, bool check);
    bool set_val (juce::String const& key, juce::String const& text, bool check);
    // Keys in juce::String's order (by code point), compared as UTF-8 bytes, which sort the same
    // way without being decoded: every load and save of a patch looks up each of its keys.
    struct Key_Less
    {
        bool operator() (juce::String const& a, juce::String const& b) const noexcept
        {
            // The characters' own address, read inline: a patch load compares keys some ten
            // thousand times.
            return std::strcmp (a.getCharPointer().getAddress(), b.getCharPointer().getAddress()) < 0;
        }
    };
    using Values = std::map<juce::String, int, Key_Less>;
    using Texts = std::map<juce::String, juce::String, Key_Less>;

    // What a move between slots carries of a patch: its name, values, texts and XY entries.
    struct PresetData
    {
        juce::String name;
        Values values;
        Texts texts;
        std::array<XYSlot, num_xy_slots> xy_slots;
    };

    PresetData get_data() const { return { name, values, texts, xy_slots }; }
    // Takes the data over; the sysex image is not rebuilt.
    void set_data (PresetData const& data);

    Values const& get_values() const { return values; }
    // Forgets every stored value and text, and the name.
    void clear_values()
    {
        values.clear();
        texts.clear();
        name.clear();
    }
    Texts const& get_texts() const { return texts; }

    // Whole patch
    // Resets the values to their defaults; returns the number of changes.
    virtual int set_defaults (DefaultsOptions const& options);
    virtual int load_gui (LoadGUIOptions const& options);
    virtual void load_sub_preset (kel_app::Preset_Interface const&) {}
    virtual void save_sub_preset (kel_app::Preset_Interface&) {}
    // Hands the stored virtual-macro assignments to the hub's macros.
    void load_vmacros();
    // The category and genre values read again from the patch's image, under the bank's keys;
    // a key the registry does not know keeps its value. Needs a bank.
    void set_attribs_from_sysex();

    // XML: the children of a "Patch" element. A patch that stores a macro or mod destination
    // marks the element with destinations_attribute: its destinations are destination numbers.
    // Without the mark they are what earlier versions stored, the position of the destination
    // in its list, and are read as the number at that position (what the device played).
    void restore (juce::XmlElement const& patch) override;
    void store (juce::XmlElement& patch) override;

    static constexpr char const* destinations_attribute = "destinations";
    static constexpr char const* destinations_as_numbers = "numbers";

    void handleAsyncUpdate() override;

    // Hooks of device patches
    virtual int get_default_val (Parameter const* parameter, int version) const;
    virtual int convert_preset_val (Parameter const*, int, int value) const { return value; }
    virtual bool process_set_default (Parameter const*) const { return true; }
    virtual juce::String massage_param_name (juce::String param_name, int) const { return param_name; }
    virtual juce::String mangle_param_name (juce::String const& param_name) const { return param_name; }

    // The patch default of a parameter: its default value, in 14-bit units where it uses the
    // fine range.
    static int patch_default (Parameter const& parameter);

    Presets* owner = nullptr;
    MIDIProcessor* midi_proc;
    int index;
    juce::String name;
    bool temporary = false;
    Sysex_Buffer sysex_buf;
    Parameters* params;
    std::array<XYSlot, num_xy_slots> xy_slots;
    juce::StringArray vmacro_names;
    std::vector<FixedSysexData> fixed_sysex;
    // Made by the constructor only when the application's options enable them (a motion lane
    // count, a sequencer track count); null otherwise, as in every Reruzov patch.
    std::unique_ptr<MotionData> motion;
    std::unique_ptr<SynthSeqData> seq;
    bool loaded = false;

protected:
    // Tells the listener the patch is the current one: at once on the message thread, otherwise
    // through the patch's asynchronous update.
    void notify_listener (Listener* listener);

    Values values;
    Texts texts;

private:
    // Where load_gui puts one parameter of the patch: the live parameter, the key of its stored
    // value, and the key of its text among the bank's custom attributes.
    struct Load_Target
    {
        Parameter* param = nullptr;
        juce::String value_key, attribute_key;
    };

    Load_Target load_target (Parameter const& p, int part, bool two_parts) const;
    // What the patch gives the target: its text, and a value (the default for a value it does
    // not hold or holds outside the parameter's range).
    juce::String text_for (Load_Target const& target) const;
    int value_for (Parameter const& p, juce::String const& value_key) const;
    void load_text (Parameter& q, Load_Target const& target);
    // True when the value counts as loaded (changed, or forced).
    bool load_value (Parameter const& p, Parameter& q, juce::String const& value_key, LoadGUIOptions const& options);
    // One target's share of load_gui's walk: with reference_only its stored value or text becomes
    // the patch's (load_reference); otherwise its live one does, and its stored one as the options
    // say (load_parameter, true when the value counts as loaded).
    void load_reference (Parameter const& p, Load_Target const& target);
    bool load_parameter (Parameter const& p, Load_Target const& target, LoadGUIOptions const& options);
    // Whether the registry parameter p is one of the patch's for the (effective) part.
    bool loads_into_part (Parameter const& p, int part) const;
    // Controls with a macro or mod destination redraw their rings after a load.
    void repaint_modulated_controls();

    // set_defaults' steps: whether a parameter belongs to the part asked for (part_prefix
    // empty: every part), and the reset of one parameter, true when it counts as a change.
    bool in_defaults_part (Parameter const& p, juce::String const& part_prefix) const;
    bool reset_to_default (Parameter& p, DefaultsOptions const& options, bool use_defaults);
    int reset_params_to_defaults (DefaultsOptions const& options);

    // save_gui's steps: the custom macro names, and one parameter's value, true when it changed.
    void save_vmacro_names();
    bool save_value (Parameter& p, Parameter& q, juce::String const& key, Save what);

    // The steps of store and restore, one child element each.
    void store_values (juce::XmlElement& patch) const;
    void store_fixed_sysex (juce::XmlElement& patch) const;
    void store_xy (juce::XmlElement& patch) const;
    void store_vmacro_names (juce::XmlElement& patch) const;
    void restore_values (juce::XmlElement const& patch, juce::XmlElement const& element);
    // A stored value of p as the value p takes: a destination stored as its position in p's
    // list becomes the destination number at that position.
    static int destination_number (Parameter const& p, int value, bool stored_as_position);
    void restore_fixed_sysex (juce::XmlElement const& sysex);
    void restore_xy (juce::XmlElement const& xy);
    void restore_vmacro_names (juce::XmlElement const& macros);
    void create_step_data();
    void clear_step_data();

    // which: 0 category, 1 genre, 2 rating.
    void set_attribute (int which, int value, Attribute how);
    int get_attribute (int which, bool from_parameter) const;
    void mark_for_ui (Parameter& parameter) const;
    int effective_part (int part) const;
    bool two_part_mode() const;
    void mark_names_stale();

    std::mutex m_queue_lock;
    std::deque<PresetDetailsUpdate> details_queue;   // guarded by m_queue_lock

    JUCE_DECLARE_WEAK_REFERENCEABLE (Preset)
    JUCE_DECLARE_NON_COPYABLE (Preset)
};

} // namespace kel_midi
