#pragma once

#include <array>
#include <atomic>

#include "kel_app/Mapping_Interface.h"
#include "kel_app/Parameters_Interface.h"
#include "kel_app/Preset_Interface.h"
#include "kel_app/Storage_Interface.h"
#include "kel_midi/params/Parameter.h"
#include "kel_midi/params/UIListener.h"
#include "kel_midi/sysex/Sysex_Buffers.h"
#include "kel_midi/sysex/Sysex_Image_Conversion.h"

#include <juce_gui_basics/juce_gui_basics.h>
#include <atomic>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace kel_app { class AppState; }
namespace kel_platform { class Random_Source; }

namespace kel_midi
{

class MIDIProcessor;
class Preset;
enum class Send_Flags : unsigned;   // the hub's send flags (MIDIProcessor.h)

// The registry of every parameter of an application instance: builds the parameter set from
// templates, derives their names, and finds them again by key, name, index and prefix.
//
// Threads: filled on one thread at start-up; afterwards its maps are only read, from any
// thread. The display-update queue has its own lock, and so has the list of the parameters a
// host's saved state holds.
class Parameters : public kel_app::Parameters_Interface,
                   public kel_app::Mapping_Interface,
                   public kel_app::Storage_Base,
                   public juce::AsyncUpdater
{
public:
    // Told of value changes made through the checked set, and of the registry's dirty state.
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void pl_parameter_updated (Parameter*) {}
        virtual void pl_show_dirty (bool, kel_app::Parameter_Interface*) {}
    };

    // A bulk visit's answer for one parameter: changed (or to be given the value), the value,
    // and whether to go on.
    struct Visit
    {
        bool changed = false;
        int value = 0;
        bool go_on = true;
    };
    using Visitor = std::function<Visit (Parameter&)>;
    using Value_Store = std::map<juce::String, int>;

    // Section codes of the bulk operations besides a ui section (0 or more).
    static constexpr int all_sections = -1;
    static constexpr int plain_selection = -2;
    static constexpr int instance_rule = -3;

    // Which parameters of the current part a bulk operation visits, and what it does with those
    // it changes. Built like a sentence:
    //     Bulk_Options::of_section (212).notifying().sending()
    struct Bulk_Options
    {
        int section = all_sections;   // a ui section (0 or more) or a section code
        juce::String name_filter;     // not empty: the keys containing it, whatever the section
        bool send = false;            // each changed value is applied and sent to the device
        bool notify = false;          // only parameters with a bound control; changed ones refresh
        // What set_defaults does with the values the part is compared with: an initialised
        // patch takes its defaults as the reference; a section's Init is an edit of the patch
        // the bar names, and the reference stays that slot's.
        enum class Reference { to_defaults, kept };
        Reference reference = Reference::to_defaults;

        // Every section, through the section mask.
        static Bulk_Options every_section() { return {}; }
        static Bulk_Options of_section (int ui_section) { Bulk_Options o; o.section = ui_section; return o; }
        Bulk_Options keys_containing (juce::String text) const { auto o = *this; o.name_filter = std::move (text); return o; }
        Bulk_Options sending (bool on = true) const { auto o = *this; o.send = on; return o; }
        Bulk_Options notifying (bool on = true) const { auto o = *this; o.notify = on; return o; }
        Bulk_Options keeping_reference() const { auto o = *this; o.reference = Reference::kept; return o; }
    };

    // Whether match_section also asks that a parameter belong to the part the window shows.
    enum class Part_Rule { any_part, shown_part };

    // Which name get_param_ looks a parameter up by.
    enum class Find_By { key, mapping_name, xml_name };

    // Which OSC-flagged parameters send_osc_update mirrors: those the device registry's
    // process_param admits (the part shown), or every one.
    enum class Osc_Scope { shown_part, all_parameters };

    // Whether load_gui clears the dirty flags of the current part's edited parameters.
    enum class Dirty_Flags { keep, clear };

    // Whether a comparison with the slot also sets the bound controls' marks ("Show dirty params").
    enum class Marks { left_alone, set };

    using Image_Conversion = Sysex_Image_Conversion;

    // Values that parameter templates inherit when they leave a field unset.
    struct Builder_Context
    {
        int builder_instance = -1;
        int builder_value = -1;
        int sysex_part = -1;
        int sysex_index = -1;
        int port_index = 0;
        int section = -1;
        int part = 0;
        int channel_index = -1;
        int spare = -1;
        int colour_index = 0;
        int min = -1, max = -1;
        int midi_min = -1, midi_max = -1;
        int context_value = -1;
        int value_box_width = -1;
        bool midi_range_is_fine = false;
        bool default_midi_range = false;
        bool fourteen_bit_mode = false;
        bool context_flag_a = false;
        bool host_automatable = false;
        bool context_flag_b = false;
        bool popup = false;
        bool fourteen_bit = false;
        juce::String instance_prefix;
        SysexType sysex_type = SysexType::byte;
    };

    explicit Parameters (MIDIProcessor* midi_proc = nullptr);
    ~Parameters() override;

    // Parameters_Interface
    // ---- Host automation bridge (Parameters_Host.cpp)
    // A host changed the host parameter of that index to the fraction. Runs on the host's thread:
    // no lock, no component touched, refreshes requested from the hub.
    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float fraction) override;
    void audioProcessorChanged (juce::AudioProcessor*, ChangeDetails const&) override {}
    // A parameter of the current part (the name among them) differs from the reference its
    // last load set (differs_from_stored), or a virtual macro's name differs from the slot's.
    bool part_differs_from_slot() override;
    // The dirty flag takes part_differs_from_slot's answer; with the setting "param_show_dirty"
    // the visited controls show their own parameter's mark. With tell the listeners hear it.
    bool update_dirty_state (bool tell, kel_app::Parameter_Interface* changed) override;
    // update_dirty_state (true, changed) on the message thread: at once when called there, else
    // posted (a host sets values on its own thread; the walk and the listeners are the message
    // thread's). Any thread.
    void notify_dirty_state (Parameter& changed);
    void refresh_dirty() override {}
    bool is_dirty() const override { return m_dirty; }
    void set_bank_num (int bank) override { m_bank_num = bank; }
    // Publishes the flagged parameters to a plug-in host (reserved: the placeholder slots kept at
    // the start when reserve_host_slots is on; -1 means 32). The number of host parameters, or -1
    // when this is no plug-in. Message thread, once: a second call publishes nothing more.
    int create_host_map (int reserved) override;
    // Pushes a value (no_value: the current one) to the parameter's host parameter, inside a
    // Host_Gesture of its own (a drag's, when one is open); true when it changed it, or a push of
    // it is already under way. Any thread: off the one that talks to the host
    // (Host_Gesture::may_talk_to_host) the push is handed to the hub, which makes it on the
    // message thread (the latest value of a parameter wins), and true says it is on its way.
    bool update_host (Parameter& p, int value, bool force) const;
    // Whether update_host may move the parameter's host parameter: it has a host slot, and the
    // remote mode lets a performance control or a value the pads and custom controls drive go.
    // A Host_Gesture of a parameter that takes no pushes does nothing. Any thread.
    bool takes_pushes (Parameter const& p) const;
    // Whether the host parameter of a performance control mirrors the parameter mapped to it
    // (remote mode 1: an XY pad's axis, a custom control). Any thread.
    bool mirrors_in_host (Parameter const& p) const;
    // Whether the host follows a performance control (an XY pad's axis, a custom control) in
    // the current remote mode: it mirrors its parameter (1) or takes pushes (2). Any thread.
    bool follows_in_host (Parameter const& p) const;
    // A performance control that mirrors followed (mirrors_in_host) tells the host the share
    // fraction of value, followed's, inside a Host_Gesture of its own (or the one open on it).
    // Nothing for a value the host set itself: followed's current value while it carries the
    // host's mark (Parameter::val, value and mark read as one word): the host's own playback of
    // one parameter never makes it hear another move, and any other value is told. Message thread.
    void mirror_in_host (Parameter& mirror, Parameter const& followed, int value, float fraction) const;
    // Where a new mapping of a performance control is told to the host: in the remote modes that
    // publish the control (an XY pad's axis: follows_in_host), or in every mode (a custom
    // control, whose host parameter names its mapping).
    enum class Mapping_Told
    {
        where_followed,
        every_mode
    };
    // A new mapping gives a performance control followed's value: the host hears its share
    // fraction inside a Host_Gesture of its own, where told says, unless it is a value the host
    // set itself (as mirror_in_host). Message thread.
    void tell_host_mapping (Parameter& control, Parameter const& followed, int value, float fraction,
                            Mapping_Told told) const;
    // The end of a musician's pass (a drag) on a control that a performance control follows in
    // the host (follows_in_host): the host's copy of the performance control takes the share
    // fraction of the value the control ends at, inside the pass's gesture, even a value the host
    // set itself (its automation overriding the pass). Nothing when the host holds it already.
    // Message thread.
    void settle_mirror_in_host (Parameter& mirror, float fraction) const;
    // A performance control's value handed to the host as it is (a restored state's), outside
    // any gesture; it moves nothing else. Off the thread that talks to the host it is handed
    // to the hub like a push. Any thread.
    void hand_to_host (Parameter& p, int value);
    // Pushes the current values of the published parameters (the performance controls only when
    // "remote_mode" is 2), after a patch load or a randomise. Plug-in builds only.
    void push_to_host() const;
    // The same from any thread: the pushes are made on the message thread (a patch load, the
    // end of a fetch).
    void queue_push_to_host() const;

    // ---- A plug-in host's saved state (Parameters_Host.cpp); message thread.

    // The values a host set on a fresh instance before its first saved state arrived. A DAW
    // reopening a project may hand over its own copy of the values before the state: those are
    // what it saved, and the state's values win only over the defaults. Empty from the second
    // call on, so a later state (a preset the host recalls) applies whole.
    Value_Store take_values_set_before_state();
    // Sets each value again where the state's restore changed it, as the host set it.
    void reapply_host_values (Value_Store const& values);
    // Each published parameter that skip leaves out, as a child "Value" (its key and value).
    void store_host_values (juce::XmlElement& element, std::function<bool (Parameter const&)> const& skip) const;
    // Takes back what store_host_values wrote, except the keys in keep: unknown keys and values
    // out of their parameter's range are passed over. Parameters no child names keep their
    // values. With send the device hears each value that changed. The host hears them with
    // the next push; performance controls, which follow no push, are handed to it here.
    void restore_host_values (juce::XmlElement const& element, Value_Store const& keep, bool send);

    // ---- What tells that a plug-in host's saved state changed (Parameters_Host.cpp)

    // Told that a parameter the saved state holds was set since the watcher's last look
    // (take_state_edits): once, on the thread of the edit, however many edits follow before the
    // next look. It must not block or wait for another thread.
    class State_Watcher
    {
    public:
        virtual ~State_Watcher() = default;
        virtual void state_edited() = 0;
    };

    // Marks the parameters whose values (or name texts) the saved state holds, holds says which;
    // the rest are no longer held. On the thread that builds the set, again after each rebuild.
    void hold_in_state (std::function<bool (Parameter const&)> const& holds);
    // The watcher told of the held parameters' edits (null: none). It is told of the first edit
    // after this call. Message thread, or the thread that builds while it holds it; the watcher
    // outlives its registration.
    void set_state_watcher (State_Watcher* watcher);
    // A parameter's value was set: the first set of a held one since the last look tells the
    // watcher. Any thread; one relaxed load while the watcher has not looked again, so that a
    // whole patch costs little more than its values.
    void note_state_edit (Parameter const& p) noexcept
    {
        if (! m_state_edit_told.load (std::memory_order_relaxed))
            tell_state_edit (p);
    }
    // A parameter's text was set: a held one's is counted, since state_mark reads no text, and
    // noted. Any thread.
    void note_state_text_edit (Parameter const& p) noexcept;
    // The watcher's look: the next edit tells it again. Any thread.
    void take_state_edits() noexcept { m_state_edit_told = false; }
    // A number that follows what the held parameters carry: their values and the count of their
    // text edits. Equal marks mean the same values and no text edit between them (a value set
    // and set back included: the state holds the same then). Any thread; it takes only
    // m_state_held_lock.
    juce::uint64 state_mark() const;

    // Position k: the parameter behind host parameter k (placeholders included).
    std::vector<Parameter*> host_params;
    bool reserve_host_slots = true;
    bool host_map_created = false;
    static constexpr int max_host_slots = 2048;

    // ---- Mapping modes and parameter menus (Parameters_Menus.cpp); message thread.

    // Puts every bound control that can map into the mode (on) or out of it. In the exclusion
    // modes a control shows whether its parameter takes part, a parameter that never takes part
    // has its control disabled, and morph's own "MorphBar" is left alone.
    void map_control (kel_app::Mapping_Interface* target, bool on, MappingMode mode);
    // A control (or a part of one) picked in an exclusion mode takes its parameter in
    // (selected 1) or out; true when a parameter was found for it.
    bool control_selected (juce::Component* component, MappingMode mode, int selected, int) override;
    // Rebuilds the menu with the parameters of the indexes that can be mapped, grouped by section:
    // item ids are index + 1000 (+ 10000 with large_ids); key_prefix keeps only keys starting
    // with it.
    void get_mappable_params_as_popup (std::vector<int> const& indexes, juce::PopupMenu& menu, bool large_ids,
                                       juce::String const& key_prefix);
    // The top-level items in natural order ("Osc 2" before "Osc 10").
    static void sort (juce::PopupMenu& menu);
    // The window's name of a ui section, which heads its group in the menus.
    virtual juce::String menu_section_name (int ui_section) const;
    // A menu's groups by name while it is built.
    using Menu_Groups = std::map<juce::String, juce::PopupMenu>;

    // The "Parameters" element: the current part's values that differ from their defaults.
    void restore (juce::XmlElement const& parent) override;
    void store (juce::XmlElement& parent) override;

    // Between the registry and a patch. store copies the current part's edited values into the
    // patch; load applies a patch (as a sysex image, or value by value).
    virtual bool store (kel_app::Preset_Interface& patch);
    virtual void load (kel_app::Preset_Interface& patch, int, int, bool send);

    virtual int load_gui (Dirty_Flags dirty_flags);
    virtual int save_gui() { return 0; }

    // Send the mapped parameters (all parts) or those of one ui section to the device. A
    // section's values go out with the flags given (force sends repeats too).
    virtual void send_all() const;
    virtual void send_section (int ui_section, Send_Flags flags) const;

    // The current part's sysex image and the live values, through the hub's sysex processor,
    // converted as asked. Without one: 0, and nothing is sent. A null image means the current
    // buffer's own.
    virtual int from_sysex (unsigned char const* image, Image_Conversion const& how = {});
    virtual int to_sysex (unsigned char* image, Image_Conversion const& how = {});
    // As from_sysex; then, after start-up, the OSC peer is updated.
    virtual int load_gui_from_sysex (unsigned char const* image, Image_Conversion const& how = {});
    virtual int store_gui_to_sysex (unsigned char* image, Image_Conversion const& how = {});
    // Sends the current part's image to the device; with refresh the live values go into it first.
    virtual void send_sysex_buf (bool refresh);

    // Hooks device registries replace.
    virtual bool store_param (Parameter const&) const { return true; }
    virtual bool process_param (Parameter const&) const { return true; }
    virtual bool check_set_default (Parameter&, int) { return true; }
    virtual bool check_osc_active (Parameter*) { return false; }
    virtual bool update_ui (Parameter&, int) { return false; }
    // Whether a bulk operation's section and name filter select the parameter; the mask
    // (indexed by ui section modulo 100) selects for a negative section. The base ignores the
    // part rule.
    virtual bool match_section (Parameter& parameter, std::vector<bool> const& mask, Bulk_Options const& which,
                                Part_Rule rule = Part_Rule::any_part);
    virtual juce::Colour get_colour (int index) const;

    // Bulk operations over the current part, a section and a name filter. The label names the
    // walk for diagnostics. copy reads only the section and the name filter of its options.
    virtual int iterate_parameters (juce::String const& label, Visitor const& visit, Bulk_Options const& how);
    virtual int copy (Bulk_Options const& which, Value_Store* store = nullptr);
    virtual int paste (Bulk_Options const& how, Value_Store* store = nullptr);
    virtual int reset (Bulk_Options const& how);
    virtual int set_defaults (Bulk_Options const& how);
    // Every parameter of every part and of the session at its default, stored values too, as a
    // new plug-in instance starts; nothing is sent or announced. Returns how many changed.
    int set_all_defaults();
    // 0 admits every synth instance; n admits instance n only.
    void set_match_prefix (int instance);
    juce::String const& get_match_prefix() const { return m_match_prefix; }
    // The store key: the section key, with an instance prefix replaced by "/synth/".
    juce::String get_store_key (Parameter const& parameter) const;
    Value_Store const& get_clipboard() const { return m_clipboard; }

    // Display: refresh the bound controls of the parameters that changed outside them.
    virtual void update_ui (bool only_awaiting);
    virtual bool update_ui (Parameter* parameter, int value);
    void update_text_box (Parameter& parameter);
    void update_doubleclick();
    bool show_vals = false, show_val = false, show_vals_above = false;

    // Mirrors the OSC-flagged parameters to the OSC peer in one bundle, then delivers the queued
    // display updates.
    virtual void send_osc_update (Osc_Scope scope) const;

    // Value helpers shared by the bulk operations.
    static int value_of (Parameter const& parameter);
    static bool has_midi_mapping (Parameter const& parameter);
    static bool uses_fine_range (Parameter const& parameter);
    static bool has_default (Parameter const& parameter);
    static int stored_default (Parameter const& parameter);
    // The one comparison of a parameter with the slot: its live value or text against the
    // reference the part's last load set (stored_val, stored_text). no_dirty never differs.
    static bool differs_from_stored (Parameter const& parameter);
    // Whether the virtual macro's name (empty while it is generated) differs from the one kept
    // for it by the slot of the bank in use that the patch bar names (the window's
    // slot_named_by_bar; without a window the bank's current slot), as that patch is in memory
    // (no slot file is read for the question). False while the bar names another bank's slot
    // (a session keeps no names) and without the switch "has_vmacro".
    bool vmacro_name_differs_from_slot (int index) const;
    // Whether what the window keeps with the patch (the XY pads' patch set) differs from the
    // slot the bar names: the window's answer; false without a window. Message thread.
    bool kept_with_patch_differs_from_slot() const;
    // Whether a value of the current part differs from the slot. Without marks the walk stops at
    // the first that does: the answer is known. With marks it visits every parameter of the
    // part, so each bound control shows its own parameter's mark, a later one too. Message thread.
    bool values_differ_from_slot (Marks marks);
    bool belongs_to_current_part (Parameter const& parameter) const;
    bool is_instance_key (juce::String const& key) const;
    // The editor's own parameters outside the synth parts and the image (the virtual macros):
    // kept with the first part's, they belong to either part's patch.
    bool is_shared_by_parts (Parameter const& parameter) const;
    // Whether a patch (a slot, a fetch, a favourite, a file) has been loaded into the part since
    // the start; one that holds none (a plug-in's, at its defaults) has no slot to compare with.
    // A standalone's start fills every part with the slot it reopens (the window's run_startup).
    void set_part_loaded (int part);
    bool is_part_loaded (int part) const;
    int get_restore_checksum() const { return m_restore_checksum; }
    // The patch a section's Reset goes back to: the current patch of the bank in use.
    virtual kel_app::Preset_Interface* get_current_patch() const;

    // Names of macro and mod-matrix destinations and of their slot parameters' keys; device
    // registries replace the key forms with their own.
    virtual juce::String get_mod_dest_name (int, int slot) const;
    virtual juce::String get_macro_dest_name (int macro, int destination) const;
    virtual juce::String get_mod_param_name (int, int slot, juce::String name) const;
    virtual juce::String get_macro_param_name (int macro, int destination, juce::String const& name) const;
    // Gives the destination parameters of one synth instance the current destination maps.
    virtual void process_macro_mod_dests (int instance);

    // The macro layout and the destination maps the device registry fills.
    int num_macros = 0;
    int num_macro_dests = 0;
    // A macro or mod slot counts as a destination only while its depth is not 0.
    bool macro_depth_counts = false, mod_depth_counts = false;
    std::map<int, int> mod_slots_per_group;
    ParameterMap macro_dest_map;
    std::map<int, ParameterMap> mod_dest_maps;

    // How the parameter menus group their sections: group words, renamings ("key:name"),
    // gatherings ("group:member,member") and nestings ("parent:child").
    juce::StringArray menu_group_words, menu_renames, menu_gatherings, menu_nestings;
    bool menus_enabled = true;

    // Randomise and morph section masks, indexed by ui section modulo 100.
    std::vector<bool> rand_section_mask;
    std::vector<bool> morph_section_mask;

    // ---- Randomise and morph (Parameters_Rand.cpp)
    // Message thread. Every draw comes from the platform's random source.

    // A randomise: mode 0 absolute, 1 relative, 2 between two stored patches, 3 from random
    // stored patches, -1 the last randomise again (nothing before the first); a to d as the
    // randomise panel gives them for the mode.
    struct Rand_Args
    {
        int mode = 0, a = 0, b = 0, c = 0, d = 0;
        bool dials_only = false;        // only knobs and sliders
    };

    // What a randomise touches and does: a section (all_sections: those of the randomise mask)
    // and a name filter (with all_sections it only narrows what the mask takes in, as the shown
    // part's keys do; with one section it names the section's keys); send each value to the
    // device, update the controls, push an undo step.
    struct Rand_Options
    {
        int section = all_sections;
        juce::String name_filter;
        bool send = false, update = false, undo = false;
    };

    // A morph: position 0..127 between the first and the second patch; noise -50..50 replaces
    // that many percent of the values by random ones.
    struct Morph_Options
    {
        float position = 0.0f;
        int noise = 0;
        bool dials_only = false;
        bool send = false;
    };

    enum class Exclusion { randomise, morph };

    void rand (Rand_Args args, Rand_Options const& how);
    // The number of parameters it changed.
    int morph (Preset& first, Preset& second, Morph_Options const& how);
    // Called once a morph move ends: when the move changed a value that travels only inside the
    // part's image, the image is rendered and sent once. True when it was sent.
    bool end_morph();
    // Whether a raw value drawn for the parameter is converted to its internal value first.
    virtual bool normalise_rand (Parameter const*, int) { return true; }
    // The excluded parameters ("exclude_rand" or "exclude_morph") and both section masks
    // ("rand_sections", "morph_sections") to the settings, saved at once.
    void store_exclude_maps (Exclusion which) const;
    // Restores and drops the last undo step of randomise; false when there is none.
    bool undo_rand (bool send);
    std::size_t num_rand_undo_steps() const { return m_rand_undo.size(); }
    void clear_rand_undo() { m_rand_undo.clear(); }
    // The arguments the next mode -1 repeats, if any; shared by every registry.
    static std::optional<Rand_Args> last_rand_args();
    static void forget_last_rand_args();

    bool rand_as_sysex = false;         // a randomise sends the part's image once, at the end
    bool morph_as_sysex = false;        // the same for morph
    static constexpr std::size_t max_rand_undo_steps = 100;

    // ---- Rebuilding the parameter set (Parameters_Rebuild.cpp)
    // Held by whoever empties, rebuilds or scans this registry's parameter set; each registry has
    // its own, so one instance's push to its host (made with it held) never stops another
    // instance's build.
    std::mutex m_mutex;

    // Empties the set before a rebuild. The bound controls are remembered by key first, so
    // remembered_controls can bind them again. The parameter objects are kept (not deleted)
    // until the registry goes, since controls, the hub and patches may still point at them;
    // every map, image placement and destination list stops naming them. Caller holds m_mutex.
    void retire_parameter_set();
    // The user's randomise and morph choices from the settings: "exclude_rand" and
    // "exclude_morph" (registration indexes, "," between them; an item that is not a whole
    // number is skipped), "rand_sections" and "morph_sections" ("1" per section taking part;
    // a shorter list is padded with sections left out). Caller holds m_mutex.
    void apply_exclusions (kel_app::AppState const& state);
    // The parameters offered to the virtual macros and modulators, gathered afresh. Caller
    // holds m_mutex.
    void collect_destinations();

    // canonical key -> the control that was bound to it before the set was rebuilt (not owned).
    std::map<juce::String, juce::Component*> saved_controls;
    // Destinations offered by the virtual macro and modulator panels (not owned).
    std::vector<Parameter*> vmacro_destinations;
    std::vector<Parameter*> vmod_destinations;
    // Host slots kept back for the performance controls; 0 means the usual 32.
    int num_reserved_host_slots = 0;

    // Registers a completed template; the registry keeps its own copy.
    virtual bool add_data_entry (Parameter* parameter);
    // Builds the parameter set; device registries override it.
    virtual void init_parameters() {}
    // The names a parameter's registration entry ("prefix::section::name") gives it.
    struct Entry_Names
    {
        juce::String key;            // canonical
        juce::String mapping_name;
        juce::String full_xml;
        juce::String short_xml;
        juce::String display;
        juce::String section_key;
    };

    // Derives a parameter's names from its registration entry. The display name given comes
    // back with capitals and spaces; the section key given is kept unless the entry holds a
    // group word.
    virtual Entry_Names format_entry_name (juce::String const& entry, juce::String const& display,
                                           juce::String const& section_key);

    Parameter* get_param_ (juce::String const& name, Find_By by = Find_By::key) const;
    Parameter* get_param (int index) const;
    juce::String get_instance_param_name (juce::String const& key, int instance) const;
    std::vector<Parameter*> get_parameters_for_prefix (juce::String const& prefix) const;
    // Files every registered parameter under its key up to the last "/".
    void fill_prefix_map();

    std::vector<Parameter*> const& get_params() const { return params; }
    int size() const { return param_count; }

    MIDIProcessor* get_midi_proc() const { return midi_proc; }
    void set_midi_proc (MIDIProcessor* hub) { midi_proc = hub; }
    Sysex_Buffers& get_sysex_buffers() { return *sysex_buffers; }

    void add_listener (Listener* listener) { m_listeners.add (listener); }
    void remove_listener (Listener* listener) { m_listeners.remove (listener); }
    // Tells the listeners of a value change: at once on the message thread; from any other
    // thread the notice is queued and delivered there, so the listener list is only ever walked
    // on the message thread.
    void call_listeners (Parameter* parameter);

    // Queues a value update for a panel; delivered on the message thread in arrival order, none
    // dropped (a view that drives an engine needs each). Constant time. Any thread.
    void add_update (ParameterUpdate const& update);
    // Drops the updates still queued for a listener that goes away.
    void remove_updates (UIListener* listener);
    // The updates waiting now, and the most that ever waited at once: how far the message thread
    // fell behind the other threads. Any thread.
    size_t waiting_updates() const;
    size_t peak_waiting_updates() const noexcept { return m_peak_waiting_updates.load(); }
    void handleAsyncUpdate() override;

    Builder_Context context;
    int awaiting_interval = 100;
    juce::String instance_key_prefix;
    // The parameters XY pads and assignable controls may drive, in registry order: their registry
    // indexes (what the parameter menus list) and mapping names. The main window rebuilds both
    // once its controls are bound. Message thread.
    std::vector<int> mappable_numbers;
    juce::StringArray mappable_names;

    // Flags a parameter for a display refresh from the registry side (not from MIDI) and tells
    // the hub that the window has updates waiting.
    void mark_awaiting (Parameter& parameter) const;

protected:
    std::vector<Parameter*> params;
    int param_count = 0;
    MIDIProcessor* midi_proc = nullptr;
    std::map<juce::int64, Parameter*> params_by_index;
    // Looked up by name for every value a patch loads or stores: hashed, not ordered.
    struct Name_Hash
    {
        size_t operator() (juce::String const& name) const noexcept { return (size_t) name.hashCode64(); }
    };
    using Params_By_Name = std::unordered_map<juce::String, Parameter*, Name_Hash>;
    Params_By_Name params_by_key;
    Params_By_Name params_by_mapping_name;
    Params_By_Name params_by_xml_name;
    std::map<juce::String, std::vector<Parameter*>> params_by_prefix;
    std::unique_ptr<Sysex_Buffers> sysex_buffers;

private:
    // A randomise or morph changed a value that travels only inside the image, and the device
    // has not had the image since. Message thread.
    bool m_image_behind = false;
    // By part, whether a patch was loaded into it (set_part_loaded). Atomic: a plug-in's state is
    // restored on the host's thread.
    std::array<std::atomic<bool>, 2> m_part_loaded {};

    // The steps of add_data_entry: the derived names, the lookup maps, the place in the image.
    void give_names (Parameter& parameter);
    void file_by_names (Parameter* parameter);
    void place_in_image (Parameter* parameter);

    // The names as the word rules make them; returns the canonical key.
    struct Plain_Names
    {
        std::string mapping_name, full_xml, short_xml, section_key;
    };
    std::string derive_names (std::string const& entry, Plain_Names& names);

    bool capitalise_acronyms() const;
    juce::String short_display_name() const;
    int bulk_send (Parameter& parameter, int value) const;
    // Whether a bulk walk visits the parameter: registered, taking part in bulk operations, of
    // the current part and selected by the options.
    bool takes_part_in_bulk (Parameter& parameter, Bulk_Options const& how);
    // Hands the queued value notices to the listeners (message thread).
    void deliver_value_notices();
    // part_differs_from_slot, the values walked with or without the controls' marks.
    bool part_differs (Marks marks);

    // part_differs_from_slot's last answer: written on the message thread, read anywhere.
    std::atomic<bool> m_dirty { false };
    int m_bank_num = 0;
    // A dirty notice posted from another thread, and the parameter that changed last.
    std::atomic<bool> m_dirty_notice_pending { false };
    std::atomic<Parameter*> m_dirty_notice_changed { nullptr };
    std::atomic<bool> m_dirty_notice_several { false };   // more than one changed since the last notice
    // Value notices from other threads, in arrival order, waiting for the message thread.
    juce::CriticalSection m_value_notices_lock;
    std::vector<Parameter*> m_value_notices;   // guarded by m_value_notices_lock
    // Parameters of earlier sets, kept alive until the registry goes (see retire_parameter_set).
    std::vector<std::unique_ptr<Parameter>> m_retired;
    int m_restore_checksum = 0;
    Value_Store m_clipboard;
    juce::String m_match_prefix;
    std::deque<Value_Store> m_rand_undo;    // message thread; the newest last

    // Steps of the host bridge (Parameters_Host.cpp).
    int assign_host_slots (std::vector<Parameter*> const& flagged, int reserved);
    void publish_host_slot (int slot, std::vector<Parameter*> const& flagged, int reserved);
    juce::AudioProcessorParameter* make_host_parameter (Parameter& p) const;
    Parameter* remote_target (Parameter& p, float fraction, Set_By by);
    void send_host_change (Parameter& p, float fraction, bool recent);
    bool follows_host_pushes (Parameter const& p) const;
    void tell_state_edit (Parameter const& p) noexcept;
    int m_host_free_slots = 0;                                      // message thread
    bool m_host_state_arrived = false;                              // message thread
    std::vector<std::unique_ptr<Parameter>> m_host_placeholders;    // message thread

    // The saved state's watch. The held parameters are listed apart from the set, which a rebuild
    // empties: state_mark reads them on a host's thread while the message thread may be inside a
    // call into that host, holding m_mutex. m_state_held_lock guards m_state_held only, held
    // while the list is replaced or read, never while anything is called.
    mutable std::mutex m_state_held_lock;
    std::vector<Parameter*> m_state_held;
    std::atomic<State_Watcher*> m_state_watcher { nullptr };
    // Whether the watcher has been told since its last look: set by the first edit after it,
    // cleared by the look. True while no one watches, so that edits cost one load then.
    std::atomic<bool> m_state_edit_told { true };
    Relaxed<juce::uint64> m_state_text_edits { 0 };

    // Steps of rand and morph (Parameters_Rand.cpp).
    struct Rand_Sources;
    kel_platform::Random_Source& random() const;
    void rand_pass (Rand_Args const& args, Rand_Options const& how, std::vector<bool> const& mask);
    bool rand_selects (Parameter& p, Rand_Options const& how, std::vector<bool> const& mask);
    std::vector<Parameter*> rand_candidates (Rand_Args const& args, Rand_Options const& how,
                                             std::vector<bool> const& mask);
    void push_rand_undo (std::vector<Parameter*> const& candidates);
    void rand_by_sections (Rand_Args const& args, Rand_Options const& how);
    std::optional<int> rand_value (Parameter& p, Rand_Args const& args, Rand_Sources const& sources, bool& raw);
    std::optional<int> rand_absolute (Parameter const& p, Rand_Args const& args);
    std::optional<int> rand_absolute_bipolar (Parameter const& p, Rand_Args const& args);
    std::optional<int> rand_relative (Parameter const& p, Rand_Args const& args);
    std::optional<int> rand_between (Parameter const& p, Rand_Args const& args, Rand_Sources const& sources);
    std::optional<int> rand_from_patch (Parameter const& p, Rand_Args const& args, Rand_Sources const& sources);
    void rand_apply (Parameter& p, int value, bool raw, Rand_Args const& args, Rand_Options const& how);
    bool morph_eligible (Parameter& p, Preset const& first, Morph_Options const& how);
    void set_and_show (Parameter& p, int value);
    void collect_menu_groups (std::vector<int> const& indexes, Menu_Groups& groups, bool large_ids,
                              juce::String const& key_prefix);
    void arrange_menu_groups (Menu_Groups& groups) const;

    juce::ListenerList<Listener> m_listeners;
    juce::CriticalSection m_updates_lock;
    std::deque<ParameterUpdate> m_updates;    // guarded by m_updates_lock
    std::atomic<size_t> m_peak_waiting_updates { 0 };   // written under m_updates_lock

    JUCE_DECLARE_NON_COPYABLE (Parameters)
};

} // namespace kel_midi
