#pragma once

#include "kel_midi/sysex/Sysex_Buffers.h"
#include "kel_midi/sysex/Sysex_Codec.h"
#include "kel_midi/sysex/Sysex_Image_Conversion.h"

#include <juce_core/juce_core.h>
#include <juce_events/juce_events.h>
#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

namespace kel_midi
{

class MIDIProcessor;
class Parameter;
class Parameters;
class Preset;

// One value of a sysex image as the processor reads and writes it: the buffer that holds it,
// its place, and how a read is mapped and checked. Built like a sentence:
//     Sysex_Value::at (12, SysexType::byte).in (1, 0).range (0, 100)
struct Sysex_Value
{
    int buffer_type = -1;              // -1: the hub's current buffer
    int buffer_index = -1;             // -1: the hub's current buffer
    Sysex_Codec::Place place;
    juce::String name;                 // names the value in the monitor's diagnostic line
    juce::Array<int> codes, values;    // a code read is replaced by the value at its position
    int min = -1;                      // -1: 0
    int max = -1;                      // -1: the type's default maximum
    bool raw = false;                  // no mapping, no range check, code 20 unsigned
    bool whole_byte = false;           // the bit range is ignored

    static Sysex_Value at (int offset, SysexType type);
    // A parameter's own address: its buffer, place and key.
    static Sysex_Value of (Parameter const& parameter);

    Sysex_Value& in (int type, int index);
    Sysex_Value& in_copy (int index);
    Sysex_Value& bits (int lo, int hi);
    Sysex_Value& named (juce::String text);
    Sysex_Value& mapped (juce::Array<int> code_table, juce::Array<int> value_table);
    Sysex_Value& range (int low, int high);
    Sysex_Value& raw_value();
    Sysex_Value& ignoring_bits();
};

// The device-independent half of the sysex layer: single values to and from image bytes, and
// whole images to and from the registry's parameters. The device layer derives from it and
// supplies everything that depends on its message set.
//
// Threads: takes no lock. Runs on the message thread (editing), the MIDI input thread (replies,
// under the hub's input lock) and bulk-transfer workers. The flags the hub reads from other
// threads are atomic.
class Sysex_Processor
{
public:
    class Listener
    {
    public:
        virtual ~Listener() = default;
        // A patch name was read from a device image.
        virtual void sl_set_preset_name (juce::String const&) {}
        // True when the listener took an incoming sysex message the device layer did not know.
        virtual bool sl_handle_incoming_sysex (int, juce::uint8 const*, int, juce::WaitableEvent*) { return false; }
        virtual void sl_tuning_table_received (int) {}
    };

    // What the hub does with an incoming message after the device layer looked at it.
    struct Incoming_Result
    {
        bool handled = false;
        bool diagnostics = false;
        bool log = false;
        juce::String text;
        int monitor_lines = -1;
    };

    using Fetch_Done = std::function<void (juce::uint8 const*, int, int)>;

    using Framing = Sysex_Framing;
    using Image_Conversion = Sysex_Image_Conversion;

    // A fetch request: the current image, or with bulk the patch at a bank slot.
    struct Fetch
    {
        bool bulk = false;
        int slot = -1;
        juce::WaitableEvent* event = nullptr;   // signalled when the reply is handled; not owned
        Fetch_Done done;                        // accepted for device layers that call back; may be empty

        // The device's current image of the type and index.
        static Fetch single() { return {}; }
        // The patch at a slot of a bulk fetch.
        static Fetch bulk_slot (int bank_slot) { Fetch f; f.bulk = true; f.slot = bank_slot; return f; }
        Fetch& signalling (juce::WaitableEvent* reply) { event = reply; return *this; }
    };

    // What get_sysex_cmd_msg puts around a command: the header with or without F0, and F7.
    struct Message_Ends
    {
        bool with_f0 = true;
        bool terminate = true;

        // F0, header, command, F7.
        static Message_Ends complete() { return {}; }
        Message_Ends& unterminated() { terminate = false; return *this; }
        Message_Ends& without_f0() { with_f0 = false; return *this; }
    };

    // A patch upload to a device slot.
    struct Upload
    {
        int slot = -1;                        // the bank slot (from_bank) or the device slot
        int destination = -1;                 // the device slot; -1: slot
        bool from_bank = false;               // the bank's patch at slot; otherwise its current patch
        bool use_edit_image = false;          // the part's edit image instead of the patch's own
        juce::WaitableEvent* event = nullptr; // signalled when done; not owned

        // The bank's current patch into a device slot.
        static Upload current_patch_to (int device_slot);
        // The bank's patch at a slot, into the same device slot unless moved with to().
        static Upload bank_slot (int bank_slot);
        Upload& to (int device_slot) { destination = device_slot; return *this; }
        Upload& using_edit_image (bool on = true) { use_edit_image = on; return *this; }
        Upload& signalling (juce::WaitableEvent* done) { event = done; return *this; }
    };

    static constexpr int unset = Sysex_Codec::unset;

    explicit Sysex_Processor (MIDIProcessor* hub);
    virtual ~Sysex_Processor();

    Sysex_Processor (Sysex_Processor const&) = delete;
    Sysex_Processor& operator= (Sysex_Processor const&) = delete;

    //==========================================================================
    // The device layer's part

    virtual Incoming_Result handle_incoming_sysex (int port, juce::uint8 const* data, int length) = 0;
    virtual bool fetch_sysex_buf (int type, int index, Fetch const& fetch) = 0;
    virtual bool send_sysex_buf (int type, int index, juce::uint8 const* data, int length) = 0;
    virtual bool upload_sysex_buf (int type, int index, Upload const& upload) = 0;

    virtual void handle_test_fetch (juce::uint8 const*, int) {}
    virtual void tuning_table_received (int) {}
    virtual int process_sysex_internal (int, int, int, std::vector<juce::uint8>&) { return 0; }
    virtual bool init_synth() { return true; }
    virtual void upload_sysex_bank_buf (int, int, int, juce::WaitableEvent*) {}
    // Sends the bytes as they are on the device port.
    virtual bool send_sysex_msg (juce::uint8 const* data, int length);
    // The message that saves a patch (its image, or the registry's values when null) under a
    // slot (-1: none): none in the base.
    virtual std::vector<juce::uint8> get_preset_sysex_save_data (juce::uint8 const*, int, bool) { return {}; }
    virtual bool send_bootload_msg (juce::MemoryBlock const&, juce::WaitableEvent*) { return false; }
    virtual void set_fixed_data() {}
    // Operations 1, 2 and 3 (the fetches) end every outstanding fetch.
    virtual void operation_completed (int operation);
    virtual void bulk_fetch_completed (bool) {}
    // Hooks for values that need translating between image bytes and parameter values.
    virtual int process_param_get (Parameter*, int, int value) { return value; }
    virtual int process_param_set (Parameter*, int, int device_value) { return device_value; }
    // The header (from get_sysex_header), then the command; F7 appended when asked and missing.
    virtual std::vector<juce::uint8> get_sysex_cmd_msg (std::vector<juce::uint8> const& command, Message_Ends ends);
    virtual std::vector<juce::uint8> get_sysex_header (bool) { return {}; }

    //==========================================================================
    // Single values

    // Reads one value (image null: the buffer's own; a given image is taken to be the buffer's
    // image length). Unset when absent, past the end, or out of range. std::out_of_range when no
    // buffer is laid out under the value's type and index.
    virtual int get_sysex_buf (Sysex_Value const& value, juce::uint8 const* image = nullptr);
    // The same from an image of known length, which may be shorter than the buffer's: nothing
    // is read past its end.
    int get_sysex_buf (Sysex_Value const& value, Sysex_Codec::Image_View image);
    // Writes one value (image null: the buffer's own); false when nothing was written (true for
    // the name and text codes, which are written elsewhere).
    virtual bool set_sysex_buf (Sysex_Value const& value, int device_value, juce::uint8* image = nullptr);
    // The parameter's own address, with the type's default range.
    int get_sysex_buf (Parameter const& parameter, juce::uint8 const* image = nullptr);
    // device_value is the parameter's get_midi_val.
    bool set_sysex_buf (Parameter const& parameter, int device_value, juce::uint8* image = nullptr);

    //==========================================================================
    // Whole images and the registry's parameters

    // Image (null: the current buffer's own) into the parameters of the hub's current buffer.
    // Returns how many numeric parameters took a new value, or with notify_all how many were
    // read. A given image is then kept as the buffer's own.
    virtual int load_sysex_buffer_to_gui (Parameters* registry, juce::uint8 const* image,
                                          Image_Conversion const& how = {});
    // The current buffer's parameters into an image (null: the buffer's own, cleared first).
    // Returns the number of values written; only differing bytes are written.
    virtual int store_sysex_buffer_from_gui (Parameters* registry, juce::uint8* image,
                                             Image_Conversion const& how = {});

    // Whole images and stored patches. Both use the layout of the buffer (type, 0) and only the
    // parameters placed there; a value whose field does not fit the given image is skipped.
    // type -1 gives 0; std::out_of_range when no buffer is laid out for the type; -1 when the
    // layout has no parameters.
    //
    // The patch's values into target's image, which is cleared first. Values the patch does not
    // hold stay 0, values outside a parameter's range are written as 0. Kind-0 fixed fragments
    // and then the patch's own fragments are copied in last. Returns the number of values written.
    virtual int set_sysex_from_preset (Preset& patch, Sysex_Buffer& target, int type, Framing framing);
    // The values of source's image into the patch, with its name; the patch keeps the bytes of
    // each fixed fragment kept with the patch. Returns how many patch values changed: converting the same
    // image into the same patch again gives 0. An image-less source changes nothing (0).
    virtual int set_preset_from_sysex (Preset& patch, Sysex_Buffer const& source, int type, Framing framing);

    // Takes the registry's layouts (each buffer with a fresh zeroed image) and its sysex-mapped
    // parameters by integer key. Called each time the parameter set is built.
    void take_layouts (Parameters& registry);
    void set_param_ids (Parameters const& registry);
    Parameter* get_param_for_id (juce::int64 id) const;

    //==========================================================================
    // 7-bit packed data

    // Unpacks with this processor's bit order.
    std::vector<juce::uint8> convert_7bit_to_8bit (juce::uint8 const* data, int header_length, int packed_end,
                                                   int total_length) const;
    std::vector<juce::uint8> convert_8bit_to_7bit (juce::uint8 const* data, int header_length, int packed_end,
                                                   int total_length) const;

    //==========================================================================
    // Fetch completion and the control scan

    // The device layer has copied a received image into the temporary patch 0: decode it, apply
    // the patch name's custom attributes, load it into the editor and tell the listeners and the
    // window; during a control scan only the step is recorded. A non-empty name replaces the
    // image's. Callable from any thread: off the message thread the image is copied at once and
    // the rest is done on the message thread.
    void fetch_complete (juce::String const& name = {});
    // The same for an image the reply thread has not copied anywhere: the bytes are copied here
    // and written into the temporary patch on the message thread, so the reply thread never
    // touches a patch the editor may be reading.
    // part: the part the image is loaded into; -1 takes the hub's current part when the
    // completion runs. A reply thread passes the part the image came for, as the current part
    // may have moved on by then.
    void fetch_complete (juce::uint8 const* image, int length, juce::String const& name = {}, int part = -1);
    // Completes the fetches that waited for the window's start (MainGUI_Interface::
    // holds_fetched_patches), in the order they came. Message thread.
    void load_held_fetches();

    // Loads a saved image (an empty path: "patch_fetch.syx" in the documents folder) into the
    // temporary patch 0 and completes it as a fetch. A missing, unreadable or oversized file
    // does nothing; a file shorter than the image gives only the bytes it has. With the command
    // key held the bytes go to handle_test_fetch instead. Message thread.
    void load_sysex (juce::String const& path);

    // Rebuilds the used-byte map of the first patch image (type 1, index 0): 1 for every byte a
    // fixed fragment or a placed parameter covers, 0 for the rest. False when there is no such
    // image layout.
    bool create_unused_map();

    // Whether bytes kept with the patch start at this offset of an
    // image of the type: declared by this layer or by the type's layout.
    bool keeps_fragment_at (int type, int offset) const;
    static constexpr juce::int64 max_image_file_size = 1024 * 1024;

    // A non-empty canonical key starts a scan of that parameter: its controller is stepped
    // through 0..127, each step followed by a pause and a full fetch, and the decoded value is
    // appended to "<full xml name>.txt" in the documents folder. False (and nothing starts) when
    // the key names no parameter. An empty key runs the next step of the running scan.
    // Message thread.
    bool do_control_scan (juce::String const& key);
    // The pause after a step is over: the fetch goes out. Run by the scan's timer; tests call it.
    void scan_timer_callback();
    bool is_scanning() const;
    juce::String get_scan_param() const;
    int get_scan_value() const { return scan_value; }
    bool is_scan_pause_running() const { return m_scan_timer.isTimerRunning(); }
    static constexpr int scan_pause_ms = 250;

    //==========================================================================
    MIDIProcessor* get_hub() const { return m_hub; }
    Sysex_Buffers& get_buffers() { return m_buffers; }
    Sysex_Buffers const& get_buffers() const { return m_buffers; }
    // The image buffer under the type and index; std::out_of_range when none.
    Sysex_Buffer& get_buffer (int type, int index) { return m_buffers.at (type, index); }
    Sysex_Buffer& get_buffer (Sysex_Kind kind, int index) { return m_buffers.at (kind_number (kind), index); }

    void add_listener (Listener* listener) { m_listeners.add (listener); }
    // Wakes whoever waits for the device's reply (the sysex tester, a bulk task); any thread.
    void signal_reply()
    {
        if (auto* event = reply_event.load())
            event->signal();
    }
    // Stops waking the event once it is no longer the one registered (its owner is about to
    // go); a reply that comes later wakes nothing. Any thread.
    virtual void forget_reply_event (juce::WaitableEvent* event)
    {
        auto* ours = event;
        reply_event.compare_exchange_strong (ours, nullptr);
    }
    // Whether a step of the running bulk fetch was given up or lost a patch.
    virtual bool last_bulk_failed() const { return false; }
    // The listeners hear that the device sent the tuning table of that number (0-based).
    void tell_tuning_table_received (int table) { m_listeners.call ([table] (Listener& l) { l.sl_tuning_table_received (table); }); }

    // Sends the hub's tuning table of that number (0-based) to the device as a MIDI Tuning
    // Standard bulk dump on the synth port, once, as tuning program program + 1 (program -1:
    // the table's own number). Refused with a monitor line, and false, when the bank holds no
    // tuning patch of that number or program + 1 is not a data byte. Each dump is built in its
    // own buffer, so uploads from two threads do not mix.
    bool upload_tuning (int table, int program);
    void remove_listener (Listener* listener) { m_listeners.remove (listener); }

    // 8-bit data: code 10 is one byte and the byte codes range to 255. Also tells the hub, whose
    // registry hands the flag to the parameters it registers.
    void set_8bit_data (bool on);
    bool is_8bit_data() const { return sysex_8bit_data; }

    // The hub's current buffer, used wherever -1 is given (1 and 0 without a hub).
    int current_type() const;
    int current_index() const;

    std::atomic<juce::WaitableEvent*> reply_event { nullptr };   // not owned; set and read on any thread
    std::atomic<int> fetch_counter { 0 };              // patch fetches still outstanding
    std::atomic<bool> tuning_fetch_waiting { false };
    std::atomic<bool> save_fetched_payload { false };
    int name_fill_byte = 32;
    std::atomic<int> device_id { 0 };                  // from the identity reply
    int payload_offset = 0;
    std::atomic<int> scan_value { -1 };               // -1 while no scan runs
    std::atomic<bool> sysex_8bit_data { false };
    bool packed_lsb_first = false;                     // bit order of the 7-bit packing
    std::vector<juce::uint8> last_payload;             // under the hub's input lock
    std::vector<juce::uint8> previous_payload;         // under the hub's input lock
    std::vector<int> differing_positions;              // new, old, position per differing byte; input lock
    juce::Array<Sysex_Buffer::FixedSysexData> fixed_data;

protected:
    // Changes whenever the parameters behind the ids are set again (a rebuilt parameter set): a
    // device layer's own look-ups of parameters hold while it stays the same.
    juce::uint32 param_ids_generation() const
    {
        std::lock_guard<std::mutex> const lock (m_placed_lock);
        return m_ids_generation;
    }

    // Marks a parameter whose value came from an image for the controls' refresh.
    void mark_for_refresh (Parameter& parameter) const;
    // Tells the hub that shows the parameter's registry (or this layer's hub) that the display
    // has values to show.
    void tell_display (Parameter const& parameter) const;
    void add_monitor_line (juce::String const& text) const;

    // Walked on the MIDI input thread, changed on the message thread: it locks itself.
    juce::ListenerList<Listener, juce::Array<Listener*, juce::CriticalSection>> m_listeners;

private:
    class Scan_Timer : public juce::Timer
    {
    public:
        explicit Scan_Timer (Sysex_Processor& owner) : m_owner (owner) {}
        void timerCallback() override { m_owner.scan_timer_callback(); }

    private:
        Sysex_Processor& m_owner;
    };

    Preset* temp_patch() const;
    juce::File documents_file (juce::String const& name) const;
    // The message-thread half of fetch_complete; image null: the temporary patch keeps its own.
    void complete_fetch (std::vector<juce::uint8> const* image, juce::String const& name, int part = -1);
    // A fetched patch is in the part's parameters (the window's marks and listeners are set). For
    // the device layer's own follow-ups that read them.
    virtual void fetched_patch_loaded (int /*part*/) {}
    // Keeps a completed fetch for load_held_fetches while the window holds fetched patches.
    bool hold_fetch (Preset& patch, std::vector<juce::uint8> const* image, juce::String const& name, int part);
    // Steps of complete_fetch.
    void spread_custom_attributes (juce::String const& patch_name);
    void load_fetched_patch (Preset& patch, int part);
    void record_scan_step (Parameter& parameter);
    void send_scan_step();
    void end_scan();

    // The walk of the stored-patch conversions: visit (parameter, role) for every parameter
    // placed in the layout of (type, index), in integer-key order. The editor's conversions walk
    // an image plan (below) made from the same list.
    template <typename Visit>
    void for_each_placed (Sysex_Buffer const& layout, int type, int index, Visit&& visit) const;
    // The parameters under a layout's keys, in key order, looked up once per layout and set of
    // ids (a conversion visits hundreds of them; looking each key up every time was the most of
    // its cost). A layout whose keys changed is looked up again.
    using Placed_List = std::shared_ptr<std::vector<Parameter*> const>;
    Placed_List placed_in (Sysex_Buffer const& layout) const;

    // The editor's conversions of the current buffer walk a plan of its placed parameters: for
    // each, what it is to them, where its bytes lie and how they are read, all settled once per
    // layout, set of ids, byte width and image length instead of once per value.
    struct Image_Plan;
    struct Image_Step;
    using Image_Plan_Ref = std::shared_ptr<Image_Plan const>;
    Image_Plan_Ref image_plan (Sysex_Buffer const& buffer, int type, int index) const;
    int read_step (Image_Step const& step, Sysex_Buffer const& buffer, Sysex_Codec::Image_View source);
    bool write_step (Image_Step const& step, Sysex_Buffer& buffer, int device_value, juce::uint8* image);

    // A placed parameter's value read from, or written into, an image of its own buffer: the
    // conversions' path, the same reading and writing as get_sysex_buf and set_sysex_buf with the
    // parameter's address, without building a Sysex_Value for every value.
    int read_placed (Parameter const& parameter, Sysex_Buffer const& buffer, Sysex_Codec::Image_View source);
    bool write_placed (Parameter const& parameter, Sysex_Buffer& buffer, int device_value, juce::uint8* image);

    // A placed value read outside its range: read_placed's rare path, kept out of its way.
    int replace_placed_out_of_range (Parameter const& parameter, Sysex_Buffer const& buffer,
                                     Sysex_Codec::Image_View source, int read, int high);
    // Steps of get_sysex_buf for a value outside its range.
    int replace_out_of_range (Sysex_Buffer const& buffer, Sysex_Value const& value, Sysex_Codec::Image_View source,
                              int read, int low, int high);
    void report_invalid (Sysex_Value const& value, Sysex_Codec::Image_View source, int read) const;

    // Steps of the conversions between the current buffer and the editor's parameters.
    // With changed_only: whether the parameter takes part (clearing its dirty flag when it does).
    static bool take_changed (Parameter& parameter, bool awaiting_counts);
    void load_name (Parameter& parameter, juce::String const& name);
    bool load_value (Image_Step const& step, Sysex_Buffer const& buffer, juce::uint8 const* source, bool notify_all);
    bool store_value (Image_Step const& step, Sysex_Buffer& buffer, juce::uint8* target);

    // Steps of the conversions between stored patches and whole images.
    bool write_patch_value (Preset const& patch, Parameter& parameter, Sysex_Buffer& layout,
                            Sysex_Codec::Image_Ref values);
    static void copy_patch_fragments (Preset const& patch, Sysex_Buffer& target);
    void keep_patch_fragments (Preset& patch, Sysex_Buffer const& source, Sysex_Buffer const& layout) const;
    static void read_patch_name (Preset& patch, Sysex_Buffer const& source);
    bool read_patch_value (Preset& patch, Parameter& parameter, Sysex_Buffer const& layout, Sysex_Codec::Image_View values);

    Sysex_Buffer& resolve (int& type, int& index) const;
    static void copy_fixed_to_every_image (juce::Array<Sysex_Buffer::FixedSysexData> const& list, juce::uint8* image,
                                  int image_length);

    MIDIProcessor* m_hub;
    Sysex_Buffers m_buffers;
    std::map<juce::int64, Parameter*> m_param_ids;

    // The conversions' look-ups, made once (the conversions run on several threads).
    struct Placed_Entry
    {
        juce::uint64 keys = 0;     // the layout's keys serial when looked up
        juce::uint32 ids = 0;      // m_ids_generation then
        Placed_List params;
    };
    mutable std::mutex m_placed_lock;
    mutable std::map<Sysex_Buffer const*, Placed_Entry> m_placed;   // guarded by m_placed_lock
    mutable std::map<Sysex_Buffer const*, Image_Plan_Ref> m_plans;  // guarded by m_placed_lock
    juce::uint32 m_ids_generation = 0;                              // guarded by m_placed_lock

    mutable juce::CriticalSection m_scan_lock;
    juce::String m_scan_param;                         // canonical key, empty when no scan runs; m_scan_lock
    Scan_Timer m_scan_timer { *this };

    // A completed fetch that waits for the window's start: the image as it came, its name and
    // the part it is loaded into. Message thread only.
    struct Held_Fetch
    {
        std::vector<juce::uint8> image;
        juce::String name;
        int part = -1;
    };
    std::vector<Held_Fetch> m_held_fetches;

    // Completions handed to the message thread capture a copy of m_self and run only while it
    // is set. Contract: this layer is made and destroyed on the message thread, where those
    // completions run, so one that finds m_self set keeps its layer for the whole run. m_self
    // is made here, on the message thread; the input thread only copies it, which is safe.
    JUCE_DECLARE_WEAK_REFERENCEABLE (Sysex_Processor)
    juce::WeakReference<Sysex_Processor> const m_self { this };
};

} // namespace kel_midi
