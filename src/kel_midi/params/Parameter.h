#pragma once

#include "kel_app/Flags.h"
#include "kel_app/Mapping_Interface.h"
#include "kel_app/Parameter_Interface.h"
#include "kel_gui/combos/SelectionOptions.h"
#include "kel_midi/params/MyLambdaInvoker.h"
#include "kel_midi/params/ParameterMap.h"
#include "kel_midi/params/Relaxed.h"
#include "kel_midi/params/UIListener.h"
#include "kel_midi/sysex/Sysex_Codec.h"

#include <juce_graphics/juce_graphics.h>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace juce { class AudioProcessorParameter; class Component; }

namespace kel_midi
{

class Parameters;

// Whether a checked set also tells the registry: notify_dirty has it recompute its dirty state
// and tell its listeners. The parameter's own dirty flag follows the value either way.
enum class Set { no_dirty_notice, notify_dirty };

constexpr Set notify_dirty_if (bool on) noexcept { return on ? Set::notify_dirty : Set::no_dirty_notice; }

// Who a set is for: the plug-in's host setting the value (its automation, a state it restores),
// or anyone else. The host's mark goes with the value in the same set (Parameter::val).
enum class Set_By { other, host };

// A parameter's value with who set it, as one reading.
struct Value_Word
{
    int value = 0;
    Set_By by = Set_By::other;
};

// A parameter's value and the mark of who set it (Set_By), stored and read as one atomic word:
// two writers that meet (the host's thread and the MIDI input thread) each store their value
// with their own mark, and a reader never finds one writer's mark on the other's value. Reads
// as an int where only the value matters; unlike std::atomic it copies, as Relaxed does.
//
// Threads: any thread stores and reads; a store is one exchange, a read one load, both relaxed
// (nothing else is published with the word).
class Value_Cell
{
public:
    explicit Value_Cell (int value = 0) noexcept : m_word (pack ({ value, Set_By::other })) {}
    Value_Cell (Value_Cell const& other) noexcept : m_word (other.m_word.load (std::memory_order_relaxed)) {}
    Value_Cell& operator= (Value_Cell const& other) noexcept
    {
        m_word.store (other.m_word.load (std::memory_order_relaxed), std::memory_order_relaxed);
        return *this;
    }

    // A store of a value no writer marks (Set_By::other), as a set without a writer does.
    Value_Cell& operator= (int value) noexcept
    {
        exchange ({ value, Set_By::other });
        return *this;
    }

    operator int() const noexcept { return load(); }
    int load() const noexcept { return load_word().value; }
    Value_Word load_word() const noexcept { return unpack (m_word.load (std::memory_order_relaxed)); }
    // Stores value with its writer's mark in one step; returns the word replaced.
    Value_Word exchange (Value_Word word) noexcept { return unpack (m_word.exchange (pack (word), std::memory_order_relaxed)); }

private:
    static constexpr std::uint64_t host_bit = std::uint64_t { 1 } << 32;

    static constexpr std::uint64_t pack (Value_Word w) noexcept
    {
        return static_cast<std::uint32_t> (w.value) | (w.by == Set_By::host ? host_bit : 0);
    }

    static constexpr Value_Word unpack (std::uint64_t word) noexcept
    {
        return { static_cast<int> (static_cast<std::uint32_t> (word)), (word & host_bit) != 0 ? Set_By::host : Set_By::other };
    }

    std::atomic<std::uint64_t> m_word;
};

// Which of a parameter's encodings a conversion to or from the device uses. The patch image
// uses the alternative ones where a parameter declares them.
enum class Midi_Encoding : unsigned
{
    standard = 0,
    alternative_table = 1u << 0,   // values through alt_value_table (to the device only)
    alternative_range = 1u << 1,   // the alternative MIDI bounds; negative words fold over 65536
    alternative = alternative_table | alternative_range
};

KEL_APP_FLAGS (Midi_Encoding)

// The control a section builds for a parameter. The numbers are the kinds' stored values.
enum class Control_Kind
{
    bare_slider = 0,
    rotary_knob = 1,               // labelled; the default
    vertical_slider = 2,           // labelled
    combo = 3,                     // labelled, over the choice names or the choice map
    fine_choice_knob = 4,          // labelled knob with a choice popup, 14-bit
    button = 5,
    choice_knob = 6,               // labelled knob with a choice popup
    label_slider_buttons = 7,      // a label, a slider and buttons in one
    horizontal_slider = 8,         // labelled
    label = 9,
    note_slider = 10               // labelled
};

// Both knobs with a choice popup, the 14-bit one and the plain one.
constexpr bool is_choice_knob (Control_Kind kind) noexcept
{
    return kind == Control_Kind::fine_choice_knob || kind == Control_Kind::choice_knob;
}

// One device or application parameter: its names, range, MIDI and sysex address, encodings,
// values and the control and callbacks that follow it.
//
// Threads: values are set on the MIDI input thread, the message thread and the host's thread.
// The value and state fields that cross threads are Relaxed atomics; the value callbacks have
// their own lock; the bound control is touched only on the message thread.
class alignas (64) Parameter : public kel_app::Parameter_Interface
{
public:
    // Marks "no value" wherever a value is passed.
    static constexpr int no_value = static_cast<int> (0x80000001u);

    // What a control bound to a parameter implements.
    class Control_Interface
    {
    public:
        virtual ~Control_Interface() = default;
        virtual void ci_set_value (int value) = 0;
        virtual bool ci_can_map() = 0;
        virtual void ci_repaint() = 0;
        // A mapping mode began (target: where picks go) or ended (target null); selected: whether
        // the parameter is taken in, in the exclusion modes.
        virtual void ci_set_mapping_target (kel_app::Mapping_Interface* target, int mode, bool selected) = 0;
        // The rest do nothing unless a control has a use for them.
        // Marks the control as driven by step automation (drawn by the look and feel).
        virtual void ci_show_step_auto (bool) {}
        // Hands a value to the XY pad that drives the other control, when one does.
        virtual void ci_update_xy (Control_Interface*, int) {}
        virtual void ci_set_double_click (bool, double) {}
        virtual void ci_update_mapping_status() {}
        virtual void ci_set_dirty (bool) {}
        // The component that really holds the value (a wrapper's inner control), or none.
        virtual juce::Component* ci_get_real_control() { return nullptr; }
    };

    using Value_Callback = std::function<bool (int)>;
    using Callback_Token = juce::int64;

    // The layout of the parameter's choice grid: the toolkit's own grid settings.
    using Selection_Options = kel_gui::Selection_Options;

    Parameter (juce::String path, int id);
    ~Parameter() override;

    Parameter (Parameter const&) = default;
    Parameter& operator= (Parameter const&) = default;

    // Completes this template from the registry's builder context and registers a copy.
    void add (Parameters& registry);

    // Raw store: no range check, no callbacks. Returns the previous value.
    int set_val (int value, Set_By by = Set_By::other)
    {
        // The MIDI input, message and host threads may all set a value; the last store wins.
        // The value and its writer's mark are one word, stored in one step, so two writers that
        // meet never leave one's mark on the other's value. A whole patch sets hundreds of
        // values, so this stays inline; only a change of the dirty mark goes further.
        auto const now_dirty = value != stored_val;

        if (dirty.load() != now_dirty)
            set_dirty_mark (now_dirty);

        if (auto* hook = store_hook.load (std::memory_order_relaxed))
            hook (*this, value);

        auto const previous = val.exchange ({ value, by }).value;

        // After the store, so that the state copy's read, once told, finds the value.
        if (owner != nullptr)
            note_state_edit();

        return previous;
    }

    // Tests only: called in every raw set just before its store, on the setting thread, with the
    // value about to be stored; null otherwise (one relaxed load per set). A test makes another
    // writer's whole set land at this step.
    using Store_Hook = void (*) (Parameter&, int);
    static inline std::atomic<Store_Hook> store_hook { nullptr };

    // Checked set: refuses values out of range or unchanged; notifies callbacks and listeners.
    bool set_val (int value, Set how);
    // Set from a fraction 0..1 of the range; by the host, the value carries the host's mark.
    bool set_val (double fraction, Set how, Set_By by = Set_By::other);
    // Text of a text parameter.
    bool set_val (juce::String const& text, Set how);

    // Conversions between the internal value and MIDI or sysex values. A reading takes only the
    // alternative range of the encoding; a value to send takes both the table and the range.
    int get_val_from_midi (int midi, Midi_Encoding encoding = Midi_Encoding::standard) const;
    int get_midi_val (int value, Midi_Encoding encoding = Midi_Encoding::standard) const;
    // Converts and stores a received value; no callbacks, the controls catch up by the display
    // update. True when the converted value differed from the current one.
    bool set_val_from_midi (int midi, Set how, Midi_Encoding encoding = Midi_Encoding::standard);

    // The largest device value (CC, NRPN or raw sysex value) the parameter may carry: 16383 for
    // fourteen_bit, otherwise its sysex type's device maximum. The send path and randomise
    // refuse values above it; get_midi_val clamps unsigned types to it.
    int raw_limit() const;
    // 255 where a value travels as a byte pair or the device's bytes carry 8 bits, else 127.
    int byte_limit() const;

    // The current value, or the default when there is none (0 when that is unset too).
    int value_or_default() const;

    // A value came from MIDI: the control awaits its refresh.
    void set_awaiting_update();
    // A value set outside the control (a snapshot, a macro, the host): the control awaits its
    // refresh, which is not one from MIDI.
    void mark_refresh_pending()
    {
        awaiting_update = true;
        update_from_midi = false;

        if (ui_refresh_on_change)
            ui_refresh = true;
    }

    // Calls the callback after every change, on the thread that made it. The token removes it.
    Callback_Token set_value_updated_callback (Value_Callback callback, bool call_now);
    // Forwards values to the listener on the message thread: a change made there at once, one
    // made on any other thread through the registry's update queue (none without a registry).
    // first: whether the listener hears the current value now. Every value set elsewhere arrives.
    Callback_Token set_value_updated_callback (UIListener* listener, First_Value first = First_Value::delivered);
    // After this returns the callback is not running and is never called again; updates queued
    // for a listener are dropped.
    void remove_value_updated_callback (Callback_Token token);
    // Calls the callbacks with the current value.
    void refresh_val() { value_callbacks.call (val); }

    // Takes map as the parameter's choices. The parameter's value is a destination number: the
    // entries' values reach the device as they are, so the value runs up to the largest of them.
    void update_options (ParameterMap const& map);
    void dump() const;

    juce::String get_name() const override { return key; }
    int get_ui_section() const override { return ui_section; }
    bool is_update_from_midi() const override { return update_from_midi; }
    // Whether the current value is the one the host set last (see val).
    bool is_update_from_host() const override { return val.load_word().by == Set_By::host; }

    MyLambdaInvoker* get_awaiting_timer() const { return awaiting_timer.get(); }
    bool is_fourteen_bit_knob() const;
    Control_Interface* get_control_interface() const;

private:
    // Value callbacks with their tokens; copies get their own lock and the callbacks' copies.
    class Callbacks
    {
    public:
        struct Entry
        {
            Callback_Token token;
            Value_Callback callback;
            UIListener* listener;
        };

        Callbacks() = default;
        Callbacks (Callbacks const& other);
        Callbacks& operator= (Callbacks const& other);

        Callback_Token add (Value_Callback callback, UIListener* listener);
        UIListener* remove (Callback_Token token);
        // Most parameters have no callback: their values change without taking the lock.
        void call (int value) const
        {
            if (m_count.load() != 0)
                call_each (value);
        }

    private:
        void call_each (int value) const;

        // First: a call reads only the count when there is no entry.
        std::atomic<size_t> m_count { 0 };   // the entries' count, written under m_lock
        mutable std::recursive_mutex m_lock;
        std::vector<Entry> m_entries;   // guarded by m_lock
    };

public:
    // What every whole-image conversion reads, kept together at the front of this large object
    // so that converting one value touches two of its cache lines (the object starts on a line).
    // The value callbacks' count follows them.

    // Value and state. val carries the mark of who set it: Set_By::host when it is the value the
    // host set last (not an echo of the device's, nor ours), set in the same store as the value,
    // cleared by any other set. While it stands, a performance control that mirrors this
    // parameter tells the host nothing of that value (Parameters::mirror_in_host). Written by
    // whichever thread sets the value; read by any, value and mark in one reading (load_word).
    Value_Cell val { 0 };
    Relaxed<int> stored_val { 0 };
    Relaxed<bool> dirty { false };
    Relaxed<bool> awaiting_update { false };
    Relaxed<bool> update_from_midi { false };
    Relaxed<bool> ui_refresh { false };
    bool ui_refresh_on_change = false;

    // Encodings
    bool bipolar = false;
    bool byte_cc_pair = false;
    bool fourteen_bit = false;
    bool fourteen_bit_enabled = false;
    bool byte_range = false;
    bool use_midi_offset = false;
    bool clamp_to_max = false;

    Parameters* owner = nullptr;

    // Range
    Relaxed<int> min { 0 }, max { 127 };   // rewritten on the message thread while others read them (V-Mod and V-Macro destinations)
    int midi_min = -1, midi_max = -1;
    int value_offset = -1;
    int midi_offset = 0;
    int nrpn_msb = -1;
    Control_Kind kind = Control_Kind::rotary_knob;

    // Place in the image
    SysexType sysex_type = SysexType::none;
    int sysex_part = -1;
    int sysex_index = -1;
    int sysex_offset = -1;
    int bit_first = -1, bit_last = -1;

    std::vector<int> value_table;

private:
    Callbacks value_callbacks;

public:
    // Asks the processor's cache for the lines of the fields above, callbacks' count included:
    // a conversion calls it a few parameters ahead, so the lines arrive while the parameters
    // before are converted. Only a hint: nothing is read or written.
    void prefetch_conversion_fields() const
    {
        auto const* front = reinterpret_cast<char const*> (this);
        auto const* last = reinterpret_cast<char const*> (&value_callbacks) + sizeof (std::atomic<size_t>) - 1;
        // Two lines hold them: the object starts on a line.
        jassert (last - front < 2 * 64);

        __builtin_prefetch (front);
        __builtin_prefetch (last);
    }

    // Addressing and range
    int channel_index = -1;
    int cc = -1;
    int other_control = -1;
    int nrpn_lsb = -1;
    int alt_midi_min = -1, alt_midi_max = -1;
    int default_val = 0;
    int midi_centre = -1;
    double scale = 1.0;
    std::vector<int> alt_value_table;
    bool application_level = false;
    bool fine_range = false;
    bool no_sysex = false;
    bool global_a = false, global_b = false;
    bool device_flags[3] = { true, true, true };
    bool midi_range_is_fine = true;
    juce::String text_a;
    // The destination number a macro or mod slot holds to aim at this parameter (-1: none), and
    // the synth instance (and mod matrix) of the map that gave it.
    int macro_dest_index = -1, macro_dest_instance = -1;
    int mod_dest_index = -1, mod_dest_instance = -1, mod_dest_group = 0;
    int fixed_data_msb = -1;    // NRPN data-entry MSB the device always uses for this parameter
    bool any_channel = false;   // incoming values are taken from every channel
    bool refetch = false;       // a change from the device makes the hub fetch its state again
    bool radio_group = false;   // its control is one of a group of radio buttons

    // Presentation handed to controls
    int slider_value = 0;
    juce::String text_b;
    int slider_pair[2] = { -1, -1 };
    bool flag_a = false;
    juce::StringArray value_texts;
    juce::String display_name_override;
    juce::String label_override;

    // Names (derived at registration)
    juce::String key_copy;
    juce::String mapping_name;
    juce::String full_xml_name;
    juce::String short_xml_name;
    juce::String section_key;
    juce::String list_name;
    juce::String display_name;
    juce::String title_name;

    // Flags the MIDI hub and the host bridge use across threads
    Relaxed<bool> suppress_dirty { false };
    // What a Host_Gesture needs of the host parameter: how many gestures of ours are open on it
    // (the first began the host's gesture, the last ends it; changed only on the thread that
    // talks to the host), and the thread sending a value of ours to it, null while none is. The
    // answer heard on that thread is ours; a change heard on any other thread is the host's own.
    Relaxed<int> host_gestures { 0 };
    Relaxed<juce::Thread::ThreadID> host_sender { nullptr };
    Relaxed<bool> skip_awaiting_once { false };
    Relaxed<bool> from_midi_echo { false };
    Relaxed<bool> set_by_host { false };   // the host set it (not an echo of a push of ours)
    Relaxed<juce::int64> last_midi_time { 0 };
    // A plug-in host's saved state holds its value (or, for a name, its text): its edits tell the
    // registry's state watcher (Parameters::hold_in_state). Set on the thread that builds the
    // set, read by whichever thread sets the value.
    Relaxed<bool> held_by_state { false };

    juce::String key;
    juce::String osc_address;
    juce::StringArray choice_names;
    ParameterMap choice_map;
    Selection_Options selection_options;
    std::vector<std::vector<float>> float_lists;
    std::vector<float> floats;
    juce::Colour colour { 0x00000000 };
    int presentation_values[4] = { -1, -1, -1, -1 };
    bool presentation_flag = true;
    int presentation_value = -1;
    int context_value = -1;
    juce::StringArray label_texts;
    int label_index = -1;
    juce::Colour colour_b { 0x00000000 };
    bool flag_b = false;
    int index = -1;
    int builder_instance = -1;
    int port_index = 0;
    int host_index = -1;
    int id;
    int colour_index = -1;
    juce::int64 int_key = -1;

    // Behaviour bytes
    bool always_show_value = false;
    bool value_box_left = false;
    bool osc_active = false;
    bool context_flag_a = false;
    bool context_flag_a_given = false;
    bool in_bulk_a = true, in_bulk_b = true;
    bool has_value_label = true;
    bool bracket_name = true;
    bool carried_a = true;
    bool context_flag_b = false;
    bool carried_b = false, carried_c = false;
    bool use_colour_index = false;
    bool fourteen_bit_table = false;
    bool rand_a = true, rand_b = true;
    bool morph_include = true;
    bool carried_d = true;
    bool carried_e = false;
    bool repaint_after_set = false;
    bool host_automatable = false;
    bool host_automatable_given = false;
    bool no_dirty = false;

    int value_box_width = -1;
    int ui_section = -1;
    int table_first = -1, table_last = -1;
    std::function<void()> presentation_fn_a, presentation_fn_b;
    bool relative = false;
    Relaxed<int> relative_delta { 0 };
    juce::AudioProcessorParameter* host_param = nullptr;

    // Values and state
    juce::String text_val;      // message thread
    juce::String stored_text;   // message thread
    Relaxed<bool> needs_repaint { false };
    juce::Component* control = nullptr;   // message thread
    // The word (value and mark) the last refresh put on the bound control and the pad that
    // follows it: a control's notice of that value is the refresh's, whoever set the value
    // since. Message thread.
    Value_Word shown;
    // The value a refresh puts on the bound control: read once with its mark, kept as shown.
    // Message thread.
    int take_for_control()
    {
        shown = val.load_word();
        return shown.value;
    }
    Relaxed<bool> hub_flag { true };
    std::function<bool (int)> control_hook;
    std::function<bool (int)> host_hook;
    std::vector<std::function<bool (int)>> midi_filters;

    // Device-layer attributes the builders set and the pages and the hub read.
    bool level_style = false;            // linear sliders draw the level scale
    bool choice_value = false;           // values are list indexes, never scaled for 14-bit
    bool mappable = true;                // offered in the controls' mapping menus
    bool xy_mappable = true;             // offered to XY pads and custom controls in the mapping menu
    bool allow_selection = true;         // picked in the exclusion and selection mapping modes
    Relaxed<bool> xy_automation { false };   // an XY pad drives the value
    // A level line drawn up a vertical slider's groove (the look and feel reads these on every
    // paint, on the message thread). The hub clears level_mark when a control sends the
    // parameter, from whichever thread sends; hence relaxed atomics.
    Relaxed<bool> level_mark { false };  // the mark is shown
    Relaxed<int> mark_level { 0 };       // 0..127 of the groove's height
    Relaxed<bool> mark_white { false };  // white, else red
    double interval = 1.0;               // a slider's step
    juce::String unit_text;              // shown after the value
    bool percent = false;                // "%" shown after the value
    bool show_as_fraction = false;       // a 14-bit value shown as 128ths
    int display_mode = 0, display_low = -1, display_high = -1;   // how a slider writes the value
    int note_octave_offset = 0;          // added to the octave of note names
    // How a section builds the parameter's control.
    bool has_caption = true;             // a caption above or beside the control
    bool hidden = false;                 // its control is built invisible and left out of the row layout
    bool value_popup = true;             // a slider may show its value in a pop-up while dragged
    bool radio_exclusive = true;         // a radio group lights one button at a time
    bool radio_in_column = true;         // a radio group's buttons run down, else across
    std::vector<std::vector<float>> radio_rows;   // per group, the flex-grow of each button; empty: one group
    std::vector<float> radio_row_weights;         // per group; missing: 1
    int radio_extra_width = -1;          // -1: buttons as wide as there is room; else fixed width + this
    int button_font_size = -1;           // -1: the window's global size
    juce::Colour button_colour { 0 };    // transparent: the window's global colour
    bool register_midi_updates = true;   // the bound control takes the CC or NRPN from the device
    bool image_only = false;             // travels only inside the whole image, never sent alone
    juce::String short_label;            // the abbreviated caption
    juce::String host_name;              // the host automation parameter's name, when not derived

    bool keep_range = false;
    bool keep_midi_range = false;
    juce::String path;
    juce::String path_part, path_section, path_name;
    juce::String instance_prefix;

private:
    friend class Parameters;

    // The awaiting timer belongs to one parameter: a copy starts without one.
    class Owned_Timer
    {
    public:
        Owned_Timer() = default;
        Owned_Timer (Owned_Timer const&) {}
        Owned_Timer& operator= (Owned_Timer const&) { return *this; }

        MyLambdaInvoker* get() const { return m_timer.get(); }
        void create() { m_timer = std::make_unique<MyLambdaInvoker>(); }

    private:
        std::unique_ptr<MyLambdaInvoker> m_timer;
    };

    int range_low() const;
    int range_high() const;
    void notify_dirty();
    // Tells the registry that the value was set (Parameters::note_state_edit). Any thread.
    void note_state_edit() const noexcept;
    // Stores the dirty mark and shows it on the bound control.
    void set_dirty_mark (bool now_dirty);

    Owned_Timer awaiting_timer;
};

} // namespace kel_midi
