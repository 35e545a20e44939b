#pragma once

#include "kel_app/Preset_Interface.h"
#include "kel_app/Storage_Interface.h"
#include "kel_midi/sysex/Sysex_Buffer.h"

#include <juce_events/juce_events.h>
#include <array>
#include <map>
#include <mutex>
#include <deque>
#include <vector>

namespace kel_midi
{

class MIDIProcessor;
class Parameter;
class Parameters;
class Presets;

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
    };

    static constexpr int num_xy_slots = 8;
    static constexpr int num_vmacros = 8;

    Preset (MIDIProcessor* hub, int index, juce::String name, juce::String buffer_type, bool = false);
    ~Preset() override;

    // Preset_Interface
    juce::String get_name (bool with_prefix = false, bool b = true) const override;
    void set_name (juce::String const& name, bool write_image) override;
    int from_sysex (bool take_name, bool b, int image_type) override;
    int to_sysex() override;
    int save_gui (int part, bool only_changed, bool update_dirty) override;
    void set (kel_app::Preset_Interface const& other, bool = false) override;
    void swap (kel_app::Preset_Interface& other) override;
    int get_val (juce::String const& key, int part = -1, juce::String prefix = "s") const override;
    int get_val0 (juce::String const& key, int part = -1, juce::String prefix = "s") const override;
    int get_val_with_default (juce::String const& key, int default_value) const override;
    void set_category (int value, bool as_parameter, bool all_same_name, bool notify) override;
    void set_genre (int value, bool as_parameter, bool all_same_name, bool notify) override;
    void set_rating (int value, bool all_same_name, bool save) override;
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
    bool set_val (juce::String const& key, int value, bool check, bool = false);
    bool set_val (juce::String const& key, juce::String const& text, bool check, bool = false);
    std::map<juce::String, int> const& get_values() const { return values; }
    // Forgets every stored value and text, and the name.
    void clear_values()
    {
        values.clear();
        texts.clear();
        name.clear();
    }
    std::map<juce::String, juce::String> const& get_texts() const { return texts; }

    // Whole patch
    virtual int set_defaults (juce::String const& name, bool only_changed, bool apply, bool check, int part, int version);
    virtual int load_gui (LoadGUIOptions const& options, bool = false);
    virtual void load_sub_preset (kel_app::Preset_Interface const&) {}
    virtual void save_sub_preset (kel_app::Preset_Interface&) {}
    // Hands the stored virtual-macro assignments to the hub's macros.
    void load_vmacros();

    // XML: the children of a "Patch" element.
    void restore (juce::XmlElement const& patch) override;
    void store (juce::XmlElement& patch) override;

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
    bool loaded = false;

protected:
    std::map<juce::String, int> values;
    std::map<juce::String, juce::String> texts;

private:
    // which: 0 category, 1 genre, 2 rating.
    void set_attribute (int which, int value, bool as_parameter, bool all_same_name, bool notify);
    int get_attribute (int which, bool from_parameter) const;
    void mark_for_ui (Parameter& parameter) const;
    int effective_part (int part) const;
    bool two_part_mode() const;
    void notify_listener (Listener* listener);
    void mark_names_stale();

    std::mutex m_queue_lock;
    std::deque<PresetDetailsUpdate> details_queue;   // guarded by m_queue_lock

    JUCE_DECLARE_NON_COPYABLE (Preset)
};

} // namespace kel_midi
