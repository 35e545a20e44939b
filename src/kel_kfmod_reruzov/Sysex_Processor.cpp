/*
 * Turns the synth's sysex into actions on patches, parts and channels, and builds the messages
 * that fetch, send and upload patches. A request is entered in m_pending before it is sent;
 * handle_incoming_sysex sorts each incoming message by its header and pattern, and its handler
 * strikes off the matching request. Work on the patch bank is queued to the message thread, and
 * the requester's event is signalled around it. expire_requests gives up what stays unanswered.
 * fetch_counter, the bulk flags and reply_event tie the sending and receiving sides together. The
 * last part packs and unpacks the LFO settings that share one byte.
 */
#include "kel_kfmod_reruzov/Sysex_Processor.h"
#include "kel_kfmod_reruzov/App.h"
#include "kel_kfmod_reruzov/AppState.h"
#include "kel_app/AudioApp_Interface.h"
#include "kel_midi/MIDIProcessor.h"
#include "kel_midi/Presets.h"
#include "kel_midi/params/Parameters.h"
#include "kel_midi/patches/Preset.h"
#include "platform/Platform.h"

#include <algorithm>
#include <iterator>

namespace kel_kf::Reruzov
{

using kel_midi::Sysex_Kind;

namespace
{
    using Lookup = kel_midi::Presets::Lookup;

    using u8 = juce::uint8;

    // Positions in a received message, which comes without F0: message byte n is at n - 1.
    int at (int message_byte) { return message_byte - 1; }

    constexpr int content_synth = 4;       // bulk content kind of synth patches
    constexpr int settings_count = 16;

    // The settings packed into an LFO's flag byte: one bit each, in bit order, then the fade
    // in bits 4 and 5.
    char const* const lfo_settings[] = { "oneshot", "keysync", "commonsync", "delaytrigger", "fade" };
    constexpr size_t lfo_fade = 4;
    // Offsets of the two LFOs' flag bytes in the patch image. The higher one is 99, which is why
    // images shorter than 100 bytes are turned away before these bytes are touched.
    constexpr int lfo_flag_bytes[] = { 91, 99 };

    // The setting's parameter key for a part (0, 1) and LFO (0, 1), made once.
    juce::String const& lfo_key (int part, int lfo, size_t setting)
    {
        // Building a function-local static is thread-safe, and the strings live as long as the
        // program, so the returned reference stays valid. Part 0, LFO 1, setting 1 gives
        // "/s1/lfo2/keysync": the indices count from 0, the keys from 1.
        static auto const keys = []
        {
            std::array<std::array<std::array<juce::String, std::size (lfo_settings)>, 2>, 2> k;

            for (size_t p = 0; p < 2; ++p)
                for (size_t l = 0; l < 2; ++l)
                    for (size_t s = 0; s < std::size (lfo_settings); ++s)
                        k[p][l][s] = "/s" + juce::String (p + 1) + "/lfo" + juce::String (l + 1) + "/" + lfo_settings[s];

            return k;
        }();

        return keys[(size_t) part][(size_t) lfo][setting];
    }

    // Reads one setting out of a flag byte. With flags 0x25 the result is 1 for oneshot, 0 for
    // keysync, 1 for commonsync, 0 for delaytrigger and 2 for fade, which takes two bits.
    int lfo_setting_value (int flags, size_t setting)
    {
        return setting == lfo_fade ? (flags >> 4) & 3 : (flags >> setting) & 1;
    }

    // The inverse of lfo_setting_value: changes one setting and leaves the other bits alone. Fade
    // keeps only its low two bits, so flags 0x0f with fade 3 give 0x3f; for the single-bit
    // settings every value but 0 sets the bit.
    int with_lfo_setting (int flags, size_t setting, int value)
    {
        if (setting == lfo_fade)
            return (flags & ~0x30) | (value != 0 ? (value << 4) & 0x30 : 0);

        auto const bit = 1 << setting;
        return value != 0 ? (flags | bit) : (flags & ~bit);
    }

}

Sysex_Processor::Sysex_Processor (kel_midi::MIDIProcessor* hub) : kel_midi::Sysex_Processor (hub)
{
}

Sysex_Processor::~Sysex_Processor() = default;

// Without a hub, an application or a state of the expected type the answer is false, so the header
// falls back to the Reruzov product byte. Every mode other than mode_reruzov counts as Zezozi.
bool Sysex_Processor::is_zezozi() const
{
    auto* app = get_hub() != nullptr ? get_hub()->get_app() : nullptr;
    auto const* state = app != nullptr ? dynamic_cast<AppState const*> (&app->get_app_state()) : nullptr;
    return state != nullptr && state->m_operation_mode != AppState::mode_reruzov;
}

// The header is five bytes, or six with F0. Its last byte follows the current operation mode, so
// the same code sends to, and recognises, only the product selected at that moment.
std::vector<juce::uint8> Sysex_Processor::get_sysex_header (bool with_f0)
{
    std::vector<u8> header;

    if (with_f0)
        header.push_back (0xf0);

    for (auto b : { 0x00, 0x20, 0x29, 0x01 })
        header.push_back ((u8) b);

    header.push_back (is_zezozi() ? product_zezozi : product_reruzov);
    return header;
}

kel_midi::Presets* Sysex_Processor::get_bank() const
{
    auto* app = get_hub() != nullptr ? get_hub()->get_app() : nullptr;
    return app != nullptr ? dynamic_cast<kel_midi::Presets*> (app->get_presets()) : nullptr;
}

// Also false for a negative slot or when there is no bank. Handlers call it before they queue work
// that uses the bank pointer without a further test.
bool Sysex_Processor::slot_in_bank (int slot) const
{
    auto const* bank = get_bank();
    return bank != nullptr && juce::isPositiveAndBelow (slot, bank->size());
}

// Despite its name this leaves reply_event in place. The pointer is handed on to a later signal
// call, which compares it with reply_event again.
juce::WaitableEvent* Sysex_Processor::take_event()
{
    std::lock_guard<std::mutex> const lock (m_event_lock);
    return reply_event;
}

// The comparison and the signal happen under one lock, the same one forget_reply_event takes. Once
// that method has returned, a signal still queued for the forgotten event finds no match and does
// not touch it, so the waiter can let the event go. A null event is accepted and does nothing.
void Sysex_Processor::signal (juce::WaitableEvent* event)
{
    std::lock_guard<std::mutex> const lock (m_event_lock);

    if (event != nullptr && reply_event.load() == event)
        event->signal();
}

void Sysex_Processor::forget_reply_event (juce::WaitableEvent* event)
{
    std::lock_guard<std::mutex> const lock (m_event_lock);
    // The exchange clears reply_event only if it still holds this event; a newer request's event
    // stays. The copy is needed because a failed exchange overwrites its first argument.
    auto* ours = event;
    reply_event.compare_exchange_strong (ours, nullptr);
}

//==============================================================================
// Requests waiting for their replies

juce::int64 Sysex_Processor::clock_ms() const
{
    // The platform's clock is used when there is one, otherwise the system time. Both the start
    // time and the expiry test come through here, so they are measured on the same clock.
    auto* platform = get_hub() != nullptr ? get_hub()->get_platform() : nullptr;
    return platform != nullptr && platform->clock != nullptr ? platform->clock->now_ms() : juce::Time::currentTimeMillis();
}

// Must run before the message is sent: a reply that arrives at once would otherwise find no
// waiting request and be ignored as not asked for.
void Sysex_Processor::expect_reply (Reply reply, juce::String const& text, juce::WaitableEvent* event)
{
    {
        std::lock_guard<std::mutex> const lock (m_pending_lock);
        m_pending.push_back ({ reply, clock_ms(), text, event });
    }

    // The lock is released by now. The mutex is not recursive, so a call from the hub back into
    // is_waiting_for_reply would block if it were still held.
    if (auto* hub = get_hub())
        hub->replies_expected();
}

// Strikes off the oldest waiting request of this kind, one per reply, since new requests are added
// at the end. Returns false when none waits, which is how the handlers tell an answer from an
// unasked message.
bool Sysex_Processor::take_reply (Reply reply)
{
    std::lock_guard<std::mutex> const lock (m_pending_lock);
    auto const found = std::find_if (m_pending.begin(), m_pending.end(), [reply] (auto const& p) { return p.reply == reply; });

    if (found == m_pending.end())
        return false;

    m_pending.erase (found);
    return true;
}

// Looks without removing, for a reply that comes in several messages: the request has to stay
// listed until the last one.
bool Sysex_Processor::awaits (Reply reply) const
{
    std::lock_guard<std::mutex> const lock (m_pending_lock);
    return std::any_of (m_pending.begin(), m_pending.end(), [reply] (auto const& p) { return p.reply == reply; });
}

bool Sysex_Processor::is_waiting_for_reply() const
{
    std::lock_guard<std::mutex> const lock (m_pending_lock);
    return ! m_pending.empty();
}

void Sysex_Processor::release_fetch()
{
    // Lowers the counter by one but never below zero. A failed exchange reloads pending with the
    // current value, so the loop tests again for zero before it retries.
    for (auto pending = fetch_counter.load(); pending > 0 && ! fetch_counter.compare_exchange_weak (pending, pending - 1);)
    {
    }
}

void Sysex_Processor::expire_requests()
{
    // Expired requests are copied out under the lock and dealt with after it is released, because
    // the steps below call the hub, write to the monitor and signal waiters.
    std::vector<Pending_Request> expired;
    {
        std::lock_guard<std::mutex> const lock (m_pending_lock);
        auto const now = clock_ms();
        auto const is_expired = [now] (Pending_Request const& p) { return now - p.since_ms >= reply_timeout_ms; };
        std::copy_if (m_pending.begin(), m_pending.end(), std::back_inserter (expired), is_expired);
        m_pending.erase (std::remove_if (m_pending.begin(), m_pending.end(), is_expired), m_pending.end());
    }

    if (expired.empty())
        return;

    // A given-up request is not sent again.
    if (auto* hub = get_hub())
        hub->stopTimer (kel_midi::MIDIProcessor::retry_timer);

    for (auto const& request : expired)
    {
        add_monitor_line (request.text + ": no valid reply from the device within " + juce::String (reply_timeout_ms)
                          + " ms, given up");

        // Settings and SD requests never raised fetch_counter. Lowering it for them would use up
        // the count of a patch fetch that is still waiting, and its dump would then be refused.
        if (request.reply != Reply::settings && request.reply != Reply::sd)
            release_fetch();

        // Packets of the given-up bank that still trickle in are now ignored, as no start has
        // opened them.
        if (request.reply == Reply::bulk)
            m_bulk_receiving = false;

        // Any patch or bank lost marks the whole bulk run as failed, while a settings or SD
        // request that times out during the run does not.
        if (request.reply == Reply::bulk || (m_bulk && request.reply != Reply::settings && request.reply != Reply::sd))
            m_bulk_failed = true;

        // Wakes the requester even though nothing came, so a thread waiting on the event is not
        // held up by a silent device.
        signal (request.event);
    }
}

kel_midi::Sysex_Processor::Incoming_Result Sysex_Processor::processed (juce::String const& text)
{
    Incoming_Result result;
    result.handled = result.diagnostics = result.log = true;
    result.text = text;
    return result;
}

// Unlike processed, this does not set handled: the message is logged with its reason but not
// claimed as dealt with.
kel_midi::Sysex_Processor::Incoming_Result Sysex_Processor::ignored (juce::String const& text) const
{
    Incoming_Result result;
    result.diagnostics = true;
    result.log = true;
    result.text = text;
    return result;
}

// Wraps the command in the header and the F0 and F7 ends, and sends it on the synth port. An empty
// monitor text sends it without a monitor entry. resend_ms is passed on to the hub; callers that
// want no repeat give 0.
bool Sysex_Processor::send_message (Sysex_Vector const& command, juce::String const& monitor_text, int resend_ms)
{
    auto* hub = get_hub();

    if (hub == nullptr)
        return false;

    auto const message = get_sysex_cmd_msg (command, Message_Ends::complete());

    if (monitor_text.isNotEmpty())
        hub->add_sysex_monitor_message (message, monitor_text);

    return hub->output_sysex_msg (kel_midi::index_of (kel_midi::Port_Role::synth), message.data(), (int) message.size(), resend_ms);
}

//==============================================================================
// Receiving

kel_midi::Sysex_Processor::Incoming_Result Sysex_Processor::handle_incoming_sysex (int port, u8 const* data, int length)
{
    if (data == nullptr || length <= 0)
        return ignored ({});

    // The patterns hold only what follows the header, so the current header is put in front of
    // each. A message with the other product's byte matches none of them and ends up in the branch
    // for unknown messages.
    auto const header = get_sysex_header (false);
    auto const pattern = [&header] (Sysex_Vector const& vector)
    {
        auto p = header;
        p.insert (p.end(), vector.begin(), vector.end());
        return p;
    };

    if (matches_prefix (pattern (ZEZOZI_SETTINGS), data, length))
        return handle_settings (data, length);

    if (matches_prefix (pattern (CHECK_ZEZOZI_SD), data, length))
        return handle_sd (data, length);

    // Bulk replies are recognised only while a bulk fetch runs. Outside one they drop through to
    // the dump test below like any other message.
    if (m_bulk)
    {
        if (matches_prefix (pattern (ZEZOZI_BULK_RESPONSE_EMPTY), data, length))
            return handle_bulk_empty (data, length);

        if (matches_prefix (pattern (ZEZOZI_BULK_RESPONSE_DATA), data, length))
            return handle_bulk_data (data, length);

        if (matches_prefix (pattern (ZEZOZI_BULK_RESPONSE_MSG), data, length))
            return handle_bulk_packet (data, length);

        if (matches_prefix (pattern (ZEZOZI_BULK_RESPONSE_COMPLETE), data, length)
            && data[at (16)] == content_synth)
            return handle_bulk_complete (data, length);
    }

    // A patch dump is told by a 00 right after the header. It is tested last, so the more specific
    // patterns above have had their turn.
    auto dump_head = header;
    dump_head.push_back (0x00);

    if (! matches_prefix (dump_head, data, length))
    {
        Incoming_Result result;
        result.diagnostics = true;
        result.log = true;

        // What the patterns do not cover is left to the listeners if it came in on the bootloader
        // port. They get the event set by send_bootload_msg and signal it themselves if they wish;
        // on other ports the message is just logged.
        if (kel_midi::is_role (port, kel_midi::Port_Role::bootloader))
        {
            auto* event = take_event();
            m_listeners.call ([&] (Listener& l) { l.sl_handle_incoming_sysex (1, data, length, event); });
            result.handled = true;
        }

        return result;
    }

    return handle_patch_dump (data, length);
}

// Takes the MIDI channels of the two synths and the drums from the device's settings. All three
// are checked before the first is set, so a bad reply changes nothing, and its request stays
// listed until it times out.
kel_midi::Sysex_Processor::Incoming_Result Sysex_Processor::handle_settings (u8 const* data, int length)
{
    // Settings bytes 0 to 15 are message bytes 7 to 22.
    if (length < at (7) + settings_count)
        return ignored ("Zezozi Settings: reply too short (" + juce::String (length) + " bytes), ignored");

    auto const synth1 = data[at (7)], synth2 = data[at (8)], drums = data[at (11)];

    // A channel byte is 0 to 15; anything else would set no valid MIDI channel.
    if (synth1 > 15 || synth2 > 15 || drums > 15)
        return ignored ("Zezozi Settings: channel out of range (" + juce::String (synth1) + ", " + juce::String (synth2)
                        + ", " + juce::String (drums) + "), ignored");

    if (auto* port = get_hub()->get_port (kel_midi::Port_Role::synth))
    {
        // The device counts channels from 0 and the port from 1, so a byte of 9 becomes channel
        // 10.
        port->set_channel (0, synth1 + 1, false);
        port->set_channel (1, synth2 + 1, false);
        port->set_channel (2, drums + 1, false);
    }

    // The result is not tested: settings that arrive unasked are applied as well. The call only
    // stops a waiting request from timing out.
    take_reply (Reply::settings);
    return processed ("Zezozi Settings");
}

kel_midi::Sysex_Processor::Incoming_Result Sysex_Processor::handle_sd (u8 const* data, int length)
{
    // The state is message byte 9; our own request echoed back ends before it.
    if (length <= at (9))
        return ignored ("Zezozi SD: no state byte, ignored");

    auto const state = data[at (9)];
    auto* app = get_hub()->get_app();

    if (app != nullptr && app->get_app_state().get_switch ("zezozi_has_banks"))
    {
        if (auto* bank = get_bank())
        {
            // Resizing the bank is the message thread's business; a bank that grows gets a
            // patch in each new slot, made on a worker when the application can.
            juce::MessageManager::callAsync ([app, bank, state, self = m_self]
            {
                if (self == nullptr)
                    return;

                // State 3 stands for the large bank, 16 banks of 128 slots, 2048 in all. Every
                // other state gives a single bank of 128.
                auto const slots = state == 3 ? 2048 : 128, banks = state == 3 ? 16 : 1;

                // The slots the bank keeps keep their patches: init_presets would make them all afresh.
                if (auto* reruzov = dynamic_cast<App*> (app))
                    reruzov->grow_presets (slots, banks);
                else
                    bank->set_num (slots, banks, -1);
            });
        }
    }

    take_reply (Reply::sd);
    return processed ("Zezozi SD");
}

// The device's answer for a bank of eight that holds no patches: the eight slots are filled with
// initial patches. Other content kinds are only logged.
kel_midi::Sysex_Processor::Incoming_Result Sysex_Processor::handle_bulk_empty (u8 const* data, int length)
{
    if (length <= at (10))
        return ignored ("Zezozi Bulk Empty: reply too short, ignored");

    auto const kind = data[at (8)], project = data[at (9)], bank_number = data[at (10)];
    // Project 1, bank 3 starts at slot 128 + 24 = 152 and covers 152 to 159.
    auto const first = project * 128 + bank_number * 8;

    if (kind == content_synth)
    {
        // Testing the last of the eight slots covers them all. The bank number needs its own
        // limit, since bank 16 of one project would work out as bank 0 of the next.
        if (bank_number > 15 || ! slot_in_bank (first + 7))
            return ignored ("Zezozi Bulk Empty: project " + juce::String (project) + ", bank "
                            + juce::String (bank_number) + " is outside the patch bank, ignored");

        // Asked before anything is overwritten: an unrequested message must not wipe eight
        // patches.
        if (! take_reply (Reply::bulk))
            return ignored ("Zezozi Bulk Empty: bank " + juce::String (bank_number) + " not asked for, ignored");

        release_fetch();
        auto* event = take_event();
        auto* bank = get_bank();

        juce::MessageManager::callAsync ([this, bank, first, event, self = m_self]
        {
            if (self == nullptr)
                return;

            kel_midi::Preset::DefaultsOptions init_patch;
            init_patch.name = "Init Patch";

            for (int slot = first; slot < first + 8; ++slot)
                if (auto* patch = dynamic_cast<kel_midi::Preset*> (bank->get (slot, Lookup::load_now)))
                    patch->set_defaults (init_patch);

            // Comes after the loop, so the waiter goes on only when all eight slots have their new
            // content.
            signal (event);
        });
    }

    return processed ("Zezozi Bulk Empty: " + juce::String (bank_number));
}

// Opens the reception of one bank. The request is only looked up, not struck off: it stays listed
// until handle_bulk_complete, so the timeout, counted from the request, covers the whole transfer.
kel_midi::Sysex_Processor::Incoming_Result Sysex_Processor::handle_bulk_data (u8 const* data, int length)
{
    if (length <= at (25))
        return ignored ("Zezozi Bulk: start reply too short, ignored");

    auto const bank_number = data[at (18)];

    if (data[at (16)] == content_synth)
    {
        // Only the start of a bank asked for opens the packets that follow it.
        if (! awaits (Reply::bulk))
            return ignored ("Zezozi Bulk: start of bank " + juce::String (bank_number) + " not asked for, ignored");

        m_bulk_receiving = true;
        // The byte holds the number of packets less one. The count goes into the monitor text; the
        // order of the packets is checked against m_next_packet, which starts at 1.
        m_packets_expected = data[at (25)] + 1;
        m_accumulator.clear();
        m_packets_received = 0;
        m_next_packet = 1;
    }

    return processed ("Zezozi Bulk: " + juce::String (bank_number) + ", " + juce::String (m_packets_expected));
}

// Picks up the stream again after a gap or a repeat. If packet 2 is missing and 3 arrives, the
// half patch from packet 1 is dropped, 3 is kept as the first half of the next patch, and 4 is
// due. If 3 is missing and 4 arrives, 4 is dropped too, as its first half is gone, and 5 is due.
void Sysex_Processor::restart_bulk_patch (int n, std::vector<u8> const& payload)
{
    m_bulk_failed = true;
    add_monitor_line ("Zezozi Bulk: packet " + juce::String (n) + " where " + juce::String (m_next_packet)
                      + " was due; patch of packet " + juce::String (n) + " discarded");
    m_accumulator.clear();

    if (n % 2 == 1)
        m_accumulator = payload;

    m_next_packet = n + 1;
}

// Called only for the packet that was due. An odd packet is just kept; the even one after it
// completes a patch, which is checked and stored.
void Sysex_Processor::add_bulk_packet (int n, std::vector<u8> const& payload, int first_slot, int bank_number)
{
    m_accumulator.insert (m_accumulator.end(), payload.begin(), payload.end());
    m_next_packet = n + 1;

    if (n < 2 || n % 2 != 0)
        return;

    // Packets 1 and 2 fill the first slot, 3 and 4 the second; packet 16 gives first_slot + 7, the
    // last of the bank.
    auto const slot = first_slot + (n - 2) / 2;

    if ((int) m_accumulator.size() < image_length)
    {
        m_bulk_failed = true;
        add_monitor_line ("Zezozi Bulk: patch for slot " + juce::String (slot) + " short ("
                          + juce::String ((int) m_accumulator.size()) + " bytes), discarded");
    }
    else if (bank_number > 15 || ! slot_in_bank (slot))
    {
        m_bulk_failed = true;
        add_monitor_line ("Zezozi Bulk: slot " + juce::String (slot) + " is outside the patch bank, ignored");
    }
    else
    {
        // Bytes beyond the image are cut off. No event is passed, because the waiter is released
        // once for the whole bank, by handle_bulk_complete.
        store_in_slot (slot, std::vector<u8> (m_accumulator.begin(), m_accumulator.begin() + image_length), nullptr);
    }

    // Cleared after a failure as well, so the next odd packet starts from nothing.
    m_accumulator.clear();
}

kel_midi::Sysex_Processor::Incoming_Result Sysex_Processor::handle_bulk_packet (u8 const* data, int length)
{
    if (length <= at (19))
        return ignored ("Zezozi Bulk: packet too short, ignored");

    // The packet number comes in two bytes, the high one worth 16: 1 and 0 make packet 16.
    auto const n = data[at (14)] * 16 + data[at (15)];
    auto const kind = data[at (16)], project = data[at (17)], bank_number = data[at (18)];
    // The data from message byte 19 to the end is 7-bit coded and is unpacked here, so the
    // accumulator holds plain image bytes.
    auto const payload = convert_7bit_to_8bit (data + at (19), 0, length - at (19), length - at (19));
    ++m_packets_received;

    auto const text = [this] { return "Zezozi Bulk: " + juce::String (m_packets_received) + "/"
                                      + juce::String (m_packets_expected); };

    // Packets of other content are counted for the monitor but neither stored nor checked for
    // order.
    if (kind != content_synth)
    {
        return processed (text());
    }

    if (! m_bulk_receiving)
        return ignored ("Zezozi Bulk: packet " + juce::String (n) + " without the start of its bank, ignored");

    // Packets come in order, two to a patch. One missing or out of order loses that patch only:
    // an odd packet starts the next patch afresh.
    if (n != m_next_packet)
        restart_bulk_patch (n, payload);
    else
        add_bulk_packet (n, payload, project * 128 + bank_number * 8, bank_number);

    return processed (text());
}

kel_midi::Sysex_Processor::Incoming_Result Sysex_Processor::handle_bulk_complete (u8 const* data, int length)
{
    auto const bank_number = length > at (18) ? data[at (18)] : 0;

    // Reads and closes in one step, so a second completion, or one that follows a timeout, is
    // ignored and does not signal again.
    if (! m_bulk_receiving.exchange (false))
        return ignored ("Zezozi Bulk Complete: " + juce::String (bank_number) + " without the start of its bank, ignored");

    auto* event = take_event();

    // The count is given back only together with a request still listed. One that has timed out
    // had its count returned by expire_requests.
    if (take_reply (Reply::bulk))
        release_fetch();

    // Signalled after the stores of this bank, which were queued before it.
    juce::MessageManager::callAsync ([this, event, self = m_self]
    {
        if (self != nullptr)
            signal (event);
    });

    return processed ("Zezozi Bulk Complete: " + juce::String (bank_number) + (m_bulk_failed ? " (patches lost)" : ""));
}

// Takes a single-patch dump. In a bulk run the image goes to the slot being fetched; otherwise it
// becomes the edited patch of its part.
kel_midi::Sysex_Processor::Incoming_Result Sysex_Processor::handle_patch_dump (u8 const* data, int length)
{
    // A message too short to name a part gets -1, which the test below refuses.
    auto const part = length > at (7) ? data[at (7)] : -1;

    // Only a whole dump for one of the two parts is taken; anything else would copy bytes that
    // are not there or fill a part that does not exist.
    if (length != dump_length || (part != 0 && part != 1))
        return ignored ("Patch dump of " + juce::String (length + 2) + " bytes for part " + juce::String (part)
                        + " ignored");

    // A dump answers a fetch of its own part only: one the device pushes for the other part
    // while a fetch waits would otherwise take that fetch's place.
    if (fetch_counter.load() <= 0 || ! take_reply (patch_reply (part)))
        return ignored ("Patch dump not asked for, ignored");

    if (get_buffers().get (Sysex_Kind::patch, part) == nullptr)
        return ignored ("Patch dump for part " + juce::String (part) + " has no image, ignored");

    // Each dump answers one fetch.
    release_fetch();

    // The image is copied because it is used after this call has returned. The received data lacks
    // F0, so the image starts one byte earlier than head_length says.
    std::vector<u8> image (data + head_length - 1, data + head_length - 1 + image_length);
    auto* event = take_event();

    if (m_bulk)
    {
        // Read before the event is signalled: the signal lets the fetching side begin its next
        // step, and start_bulk_step then puts the next slot here.
        auto const slot = m_bulk_slot.load();

        if (! slot_in_bank (slot))
            return ignored ("Patch dump for slot " + juce::String (slot) + " outside the patch bank, ignored");

        // The bulk fetch goes on to the next slot while the message thread stores this one. The
        // stores keep their order, and whatever the fetch posts after its last step (its end,
        // the bank's save) comes after them.
        store_in_slot (slot, std::move (image), nullptr);
        signal (event);
    }
    else
    {
        // Loads the image before the call below is queued, so when the event is signalled the part
        // already holds the fetched patch.
        fetch_complete (image.data(), (int) image.size(), {}, part);

        auto* hub = get_hub();

        // The editor now works on the part the window shows, or, with no synth page shown, on the
        // part that was fetched: the device's whole state, fetched at its first answer, fills
        // the part not shown and leaves the part edited as it was. Set on the message thread,
        // after the load, so no editing step there sees the part change under it.
        juce::MessageManager::callAsync ([this, event, hub, part, self = m_self]
        {
            if (self == nullptr)
                return;

            auto const* controller = dynamic_cast<App const*> (hub->get_app());
            auto const shown = controller != nullptr ? controller->get_shown_part() : App::no_window;
            hub->set_current_sysex_buf (Sysex_Kind::patch, shown == 0 || shown == 1 ? shown : part);

            // The exchange lets only the first fetched patch report the end of the startup.
            if (! m_startup_done.exchange (true))
                hub->set_startup_complete();

            signal (event);
        });
    }

    return processed ({});
}

void Sysex_Processor::fetched_patch_loaded (int part)
{
    if (on_patch_fetched && (part == 0 || part == 1))
        on_patch_fetched (part);
}

// Queues one patch for the bank and returns at once, which is why the image is moved into the call
// and not referred to. If the slot yields no patch nothing is stored, but the event is still
// signalled so that no waiter hangs.
void Sysex_Processor::store_in_slot (int slot, std::vector<u8> image, juce::WaitableEvent* event)
{
    auto* bank = get_bank();

    juce::MessageManager::callAsync ([this, bank, slot, image = std::move (image), event, self = m_self]
    {
        if (self == nullptr)
            return;

        if (auto* patch = dynamic_cast<kel_midi::Preset*> (bank->get (slot, Lookup::load_now)))
        {
            // The order matters: from_sysex is given no bytes and works from the patch's own
            // buffer, so the image goes in first. The name is set last, read from the same image.
            patch->sysex_buf.set_image (image.data(), (int) image.size());
            patch->from_sysex (kel_midi::Preset::ImageName::take, -1);
            patch->set_name (patch->sysex_buf.get_name (image.data()), kel_midi::Preset::Rename::name_only);
        }

        signal (event);
    });
}

//==============================================================================
// Requests

bool Sysex_Processor::fetch_sysex_buf (int type, int index, Fetch const& fetch)
{
    // Sends one fetch request. Bulk fetches on a device with bulk support ask for eight patches at
    // a time, all others for one part's current patch.
    auto* app = get_hub() != nullptr ? get_hub()->get_app() : nullptr;
    auto const zezozi_bulk = is_zezozi() && app != nullptr
                             && app->get_app_state().get_switch ("zezozi_has_bulk_fetch");

    if (is_kind (type, Sysex_Kind::settings))
    {
        expect_reply (Reply::settings, "Fetch settings", nullptr);
        return send_message (FETCH_ZEZOZI_SETTINGS, "Fetch settings", 0);
    }

    if (! is_kind (type, Sysex_Kind::patch) || (index != 0 && index != 1 && ! fetch.bulk))
        return false;

    Sysex_Vector request;
    juce::String text;

    if (fetch.bulk)
    {
        // A refused request returns before anything is counted or listed, so no reply is expected
        // for it.
        if (! bulk_fetch_request (index, fetch.slot, zezozi_bulk, request, text))
            return false;

        start_bulk_step (fetch.slot, zezozi_bulk);
    }
    else
    {
        request = fill (FETCH_CURRENT_PATCH, { { 1, index } });
        text = "Fetch current patch: synth " + juce::String (index);
    }

    // Counter, event and list entry are all in place before the message goes out. The reply may
    // arrive on another thread right away, and handle_patch_dump refuses it if the counter or the
    // entry is missing.
    ++fetch_counter;

    {
        std::lock_guard<std::mutex> const lock (m_event_lock);
        reply_event = fetch.event;
    }

    expect_reply (fetch.bulk && zezozi_bulk ? Reply::bulk : patch_reply (index), text, fetch.event);
    return send_message (request, text, fetch_resend_ms);
}

bool Sysex_Processor::bulk_fetch_request (int index, int slot, bool zezozi_bulk, Sysex_Vector& request,
                                          juce::String& text)
{
    if (zezozi_bulk)
    {
        // slot is the running number of a bank of eight: 16 banks to a project.
        if (! juce::isPositiveAndBelow (slot, 16 * 16))
            return false;

        // Slot 35 here means project 2, bank 3. The replies turn the same pair into patch slot 2 *
        // 128 + 3 * 8 = 280, which is 35 * 8.
        request = fill (FETCH_ZEZOZI_PATCH, { { 11, slot / 16 }, { 12, slot % 16 } });
        text = "Fetch bulk: project: " + juce::String (slot / 16) + ", bank: " + juce::String (slot % 16);
        return true;
    }

    // A program change addresses 128 slots; a slot it cannot reach is not fetched, or the
    // dump of another slot would be stored under this one.
    if (! juce::isPositiveAndBelow (slot, 128) || ! slot_in_bank (slot))
    {
        add_monitor_line ("Fetch patch " + juce::String (slot) + ": not reachable by program change, skipped");
        return false;
    }

    request = fill (FETCH_CURRENT_PATCH, { { 1, index == 1 ? 1 : 0 } });
    text = "Fetch patch " + juce::String (slot);
    return true;
}

void Sysex_Processor::start_bulk_step (int slot, bool zezozi_bulk)
{
    // The exchange is false only on the first step of a run, so the failure flag is reset and the
    // opening message sent once. Later steps leave an earlier failure standing.
    if (! m_bulk.exchange (true))
    {
        m_bulk_failed = false;

        if (zezozi_bulk)
            send_message (fill (ZEZOZI_PACKS, { { 1, 0x40 } }), {}, 0);
    }

    if (! zezozi_bulk)
    {
        // The device needs a moment to load the slot before the fetch reads it.
        get_hub()->output_pc (0, slot, -1, kel_midi::Send_Flags::keep_device_state);
        get_hub()->get_port (kel_midi::Port_Role::synth)->pause_output (10);
        // Set before the fetch request goes out, since a dump carries its part but no slot:
        // handle_patch_dump files it under this number.
        m_bulk_slot = slot;
    }
}

bool Sysex_Processor::check_sd()
{
    expect_reply (Reply::sd, "Check SD", nullptr);
    return send_message (CHECK_ZEZOZI_SD, "Check SD", 0);
}

// Sends an edit buffer to the device. For type and index, -1 means the current one. A null image
// means the stored buffer for a patch, and the parameters' present values for a session. A given
// patch image must hold image_length bytes.
bool Sysex_Processor::send_sysex_buf (int type, int index, u8 const* image, int)
{
    auto* hub = get_hub();

    if (hub == nullptr)
        return false;

    if (type == -1)
        type = hub->get_current_part();

    if (index == -1)
        index = hub->get_current_instance();

    if (is_kind (type, Sysex_Kind::patch))
    {
        if (index != 0 && index != 1)
            return false;

        if (image == nullptr)
            image = get_buffer (Sysex_Kind::patch, index).get_image();

        if (image == nullptr)
            return false;

        // Byte 1 of the command is the part; the image follows the three command bytes unchanged.
        auto command = fill (SEND_PATCH, { { 1, index } });
        command.insert (command.end(), image, image + image_length);
        return send_message (command, "Send current patch synth " + juce::String (index), 0);
    }

    if (is_kind (type, Sysex_Kind::session))
    {
        // The device has no session message: every value goes out on its own address, in the
        // order of the image.
        auto* registry = hub->get_params();
        auto const& session = get_buffer (Sysex_Kind::session, 0);

        if (registry == nullptr)
            return false;

        for (auto const& [int_key, param_index] : session.get_int_keys())
        {
            auto* p = registry->get_param (param_index);

            if (p == nullptr)
                continue;

            // A plug-in's host follows a value the image changed, in a gesture of its own.
            if (image != nullptr && juce::isPositiveAndBelow (p->sysex_offset, session.get_image_length())
                && p->set_val_from_midi (image[p->sysex_offset], kel_midi::Set::no_dirty_notice))
                hub->follow_in_host (*p);

            // Sent whether or not the image changed the value, as the device is to end up with the
            // whole session.
            hub->output_control (*p, kel_midi::Send_Flags::force);
        }

        return true;
    }

    return false;
}

// Writes a patch to a slot in the device's memory, taken from the bank, the current patch or the
// edit buffer. Without a destination it goes to the slot number it comes from.
bool Sysex_Processor::upload_sysex_buf (int type, int index, Upload const& upload)
{
    // The upload's event is the caller's own, waited for on the caller's thread.
    auto const done = [event = upload.event] (bool ok)
    {
        if (event != nullptr)
            event->signal();

        return ok;
    };

    if (! is_kind (type, Sysex_Kind::patch))
        return done (false);

    auto const slot = upload.slot;
    auto const target = upload.destination == -1 ? slot : upload.destination;
    auto const zezozi = is_zezozi();

    // The slot bytes are 7-bit: Reruzov slots 0 to 63, Zezozi up to 16 projects of 128.
    if (! juce::isPositiveAndBelow (target, zezozi ? 2048 : 64))
    {
        add_monitor_line ("Upload patch: slot " + juce::String (target) + " does not exist on the device, not sent");
        return done (false);
    }

    auto* bank = get_bank();
    auto* chosen = bank == nullptr ? nullptr : upload.from_bank ? bank->get (slot, Lookup::load_now) : bank->get (false);
    auto* patch = dynamic_cast<kel_midi::Preset*> (chosen);

    if (patch == nullptr)
        return done (false);

    // Brings the patch's own image up to date with its values before the image is read below.
    patch->to_sysex();

    if (index == -1)
        index = get_hub()->get_current_instance();

    // The edit buffer serves only when asked for and when the index names one of the two parts;
    // otherwise the patch's own image is sent.
    u8 const* image = upload.use_edit_image && (index == 0 || index == 1) ? get_buffer (Sysex_Kind::patch, index).get_image()
                                                                          : patch->sysex_buf.get_image();

    if (image == nullptr)
        return done (false);

    // Slot 300 on a Zezozi is split into 2 and 44, as each byte carries only seven bits.
    auto command = zezozi ? fill (UPLOAD_ZEZOZI_PATCH, { { 1, target / 128 }, { 3, target % 128 } })
                          : fill (UPLOAD_PATCH, { { 1, target } });
    command.insert (command.end(), image, image + image_length);
    return done (send_message (command, "Upload patch: " + juce::String (target), 0));
}

bool Sysex_Processor::send_bootload_msg (juce::MemoryBlock const& message, juce::WaitableEvent* event)
{
    {
        // Set before sending, because the bootloader's answer is passed to the listeners together
        // with whatever event is current then.
        std::lock_guard<std::mutex> const lock (m_event_lock);
        reply_event = event;
    }

    auto const* bytes = static_cast<u8 const*> (message.getData());
    auto const size = (int) message.getSize();

    // Only a whole message from F0 to F7 goes out. The size is tested first, so an empty block is
    // never read.
    if (size >= 2 && bytes[0] == 0xf0 && bytes[size - 1] == 0xf7 && get_hub() != nullptr)
        get_hub()->output_sysex_msg (kel_midi::index_of (kel_midi::Port_Role::bootloader), bytes, size, 0);

    return false;
}

void Sysex_Processor::bulk_fetch_completed (bool)
{
    // From here on a dump goes to an edited part again and not to a slot, and the next bulk step
    // counts as the first of a new run.
    m_bulk = false;

    if (is_zezozi())
        send_message (fill (ZEZOZI_PACKS, { { 1, 0x41 } }), {}, 0);
}

//==============================================================================
// The LFO flag bytes

int Sysex_Processor::get_lfo_val (int flags, juce::String const& name)
{
    // The name may be a full parameter key, as only a part of it is looked for. A name with none
    // of the known settings returns the flag byte unchanged.
    if (name.contains ("fade"))
        return (flags >> 4) & 3;

    auto value = flags;

    if (name.contains ("oneshot"))
        value = value & 1;
    if (name.contains ("keysync"))
        value = (value >> 1) & 1;
    if (name.contains ("commonsync"))
        value = (value >> 2) & 1;
    if (name.contains ("delaytrigger"))
        value = (value >> 3) & 1;

    return value;
}

int Sysex_Processor::set_lfo_bit (int flags, juce::String const& name, int value)
{
    if (name.contains ("fade"))
    {
        // The two bits are cleared first, so the addition cannot carry into the bits above. A
        // value over 3 loses its higher bits: 5 is stored as 1.
        flags &= ~0x30;

        if (value != 0)
            flags += (value << 4) & 0x30;

        return flags;
    }

    auto const set = [&] (char const* setting, int bit)
    {
        if (name.contains (setting))
            flags = value != 0 ? (flags | (1 << bit)) : (flags & ~(1 << bit));
    };

    set ("oneshot", 0);
    set ("keysync", 1);
    set ("commonsync", 2);
    set ("delaytrigger", 3);
    return flags;
}

// Looks up the LFO parameters by key only when the registry or the id generation has changed, and
// otherwise answers from the cache. The result is a copy, so callers use it without the lock. An
// entry can be null, and callers test for that; part must be 0 or 1.
Sysex_Processor::Lfo_Params Sysex_Processor::lfo_params (kel_midi::Parameters& registry, int part)
{
    // Read before the lookups: if the ids change meanwhile, the older number is stored and the
    // next call looks everything up again.
    auto const generation = param_ids_generation();
    std::lock_guard<std::mutex> const lock (m_lfo_lock);

    if (m_lfo_registry != &registry || m_lfo_generation != generation)
    {
        for (int p = 0; p < 2; ++p)
            for (int lfo = 0; lfo < 2; ++lfo)
                for (size_t s = 0; s < std::size (lfo_settings); ++s)
                    m_lfo_params[(size_t) p][(size_t) lfo][s] = registry.get_param_ (lfo_key (p, lfo, s));

        m_lfo_registry = &registry;
        m_lfo_generation = generation;
    }

    return m_lfo_params[(size_t) part];
}

void Sysex_Processor::convert_lfo_to_registry (kel_midi::Parameters& registry, u8 const* image, int part)
{
    auto const params = lfo_params (registry, part);

    for (int lfo = 0; lfo < 2; ++lfo)
    {
        auto const flags = image[lfo_flag_bytes[lfo]];

        for (size_t s = 0; s < std::size (lfo_settings); ++s)
        {
            if (auto* p = params[(size_t) lfo][s])
            {
                // Only a parameter whose set_val returns true is marked for a refresh.
                if (p->set_val (lfo_setting_value (flags, s), kel_midi::Set::no_dirty_notice))
                    mark_for_refresh (*p);
            }
        }
    }
}

void Sysex_Processor::convert_lfo_from_registry (kel_midi::Parameters& registry, u8* image, int part)
{
    auto const params = lfo_params (registry, part);

    for (int lfo = 0; lfo < 2; ++lfo)
    {
        // The byte is built from zero, not from the old image: bits that belong to no setting, or
        // to one without a parameter, come out as 0.
        int flags = 0;

        for (size_t s = 0; s < std::size (lfo_settings); ++s)
            if (auto* p = params[(size_t) lfo][s])
                flags = with_lfo_setting (flags, s, p->value_or_default());

        image[lfo_flag_bytes[lfo]] = (u8) flags;
    }
}

// The base class loads the image first; the LFO settings are then unpacked from the buffer. For
// anything but a patch of part 0 or 1 the base class result stands.
int Sysex_Processor::load_sysex_buffer_to_gui (kel_midi::Parameters* registry, u8 const* image,
                                               Image_Conversion const& how)
{
    auto const count = kel_midi::Sysex_Processor::load_sysex_buffer_to_gui (registry, image, how);
    auto* params = registry != nullptr ? registry : get_hub()->get_params();
    auto const part = current_index();

    if (! is_kind (current_type(), Sysex_Kind::patch) || params == nullptr || (part != 0 && part != 1))
        return count;

    // A given image is now the buffer's own.
    auto const* bytes = get_buffer (Sysex_Kind::patch, part).get_image();

    if (bytes == nullptr)
        return count;

    convert_lfo_to_registry (*params, bytes, part);
    return count + 4;
}

int Sysex_Processor::store_sysex_buffer_from_gui (kel_midi::Parameters* registry, u8* image,
                                                  Image_Conversion const& how)
{
    // The base class writes first and the flag bytes are packed afterwards, so the packed values
    // are what remains at offsets 91 and 99.
    auto const count = kel_midi::Sysex_Processor::store_sysex_buffer_from_gui (registry, image, how);
    auto* params = registry != nullptr ? registry : get_hub()->get_params();
    auto const part = current_index();

    if (! is_kind (current_type(), Sysex_Kind::patch) || params == nullptr || (part != 0 && part != 1))
        return count;

    auto& own = get_buffer (Sysex_Kind::patch, part);

    if (own.get_image() == nullptr || own.get_image_length() < 100)
        return count;

    // The flag offsets count from the start of the image. A caller's buffer that begins with the
    // header needs them shifted by its length; the processor's own image does not.
    auto const moved = how.framing == Framing::with_header ? own.get_header_length() : 0;
    auto* target = image != nullptr ? image + moved : own.get_image();
    convert_lfo_from_registry (*params, target, part);
    return count + 4;
}

int Sysex_Processor::set_sysex_from_preset (kel_midi::Preset& patch, kel_midi::Sysex_Buffer& target, int type,
                                            Framing framing)
{
    auto const count = kel_midi::Sysex_Processor::set_sysex_from_preset (patch, target, type, framing);

    if (! is_kind (type, Sysex_Kind::patch))
        return count;

    auto* image = target.get_image();

    if (image == nullptr || target.get_image_length() < 100)
        return count;

    // A stored patch keeps its values under synth 1's keys, whichever part it came from.
    for (int lfo = 0; lfo < 2; ++lfo)
    {
        int flags = 0;

        for (size_t s = 0; s < std::size (lfo_settings); ++s)
        {
            auto const v = patch.get_val (lfo_key (0, lfo, s), -1);
            // A setting the patch does not have is written as 0. Passed on as it is, no_value
            // could be taken for a set bit.
            flags = with_lfo_setting (flags, s, v == kel_midi::Parameter::no_value ? 0 : v);
        }

        image[lfo_flag_bytes[lfo]] = (u8) flags;
    }

    return count + 4;
}

// The counterpart of set_sysex_from_preset: it unpacks the flag bytes under the same synth 1 keys,
// so a patch written to an image and read back keeps its LFO settings.
int Sysex_Processor::set_preset_from_sysex (kel_midi::Preset& patch, kel_midi::Sysex_Buffer const& source, int type,
                                            Framing framing)
{
    auto const count = kel_midi::Sysex_Processor::set_preset_from_sysex (patch, source, type, framing);
    auto const* image = source.get_image();

    if (! is_kind (type, Sysex_Kind::patch) || image == nullptr || source.get_image_length() < 100)
        return count;

    for (int lfo = 0; lfo < 2; ++lfo)
        for (size_t s = 0; s < std::size (lfo_settings); ++s)
            patch.set_val (lfo_key (0, lfo, s), lfo_setting_value (image[lfo_flag_bytes[lfo]], s), true);

    return count + 4;
}

// Builds a complete message for saving to a file: F0 and header, command, image, F7. Without an
// image the current parameter values are used.
std::vector<juce::uint8> Sysex_Processor::get_preset_sysex_save_data (u8 const* image, int slot, bool)
{
    std::vector<u8> own;

    if (image == nullptr)
    {
        // Zero-filled, so bytes that no parameter writes are defined. It is larger than the image,
        // and only the first image_length bytes go into the message.
        own.assign (image_length + head_length + 1, 0);

        if (auto* registry = get_hub()->get_params())
            registry->store_gui_to_sysex (own.data());

        image = own.data();
    }

    // The slot byte is 7-bit: a slot beyond 127 cannot be named in this form, so the patch is
    // written as a replacement of the current patch instead.
    auto const head = juce::isPositiveAndBelow (slot, 128) ? fill (UPLOAD_PATCH, { { 1, slot } })
                                                           : fill (SEND_PATCH, { { 1, 0 } });
    auto message = get_sysex_header (true);
    message.insert (message.end(), head.begin(), head.end());
    message.insert (message.end(), image, image + image_length);
    message.push_back (0xf7);
    return message;
}

} // namespace kel_kf::Reruzov
