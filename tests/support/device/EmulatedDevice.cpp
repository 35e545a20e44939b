/*
 * Plays the hardware end of a loopback MIDI port. A message from the application is logged and
 * queued on the sending thread; one worker thread takes it from the queue, works out the answers
 * from the stored patches, slots, tunings and settings, bends them by the fault switches and sends
 * them back. Bootloader traffic has its own port but shares the log, the queue and the worker. The
 * log, the queue, the device state and the bootloader port each have their own mutex. Teardown
 * unhooks the callbacks first, then joins the worker, and only then removes the ports.
 */
#include "support/device/EmulatedDevice.h"

#include <algorithm>
#include <chrono>

namespace kf_test
{

namespace
{

using Bytes = EmulatedDevice::Bytes;

bool is_identity_request (Bytes const& bytes)
{
    // Any device id: the hardware answers the broadcast id and its own alike.
    return bytes.size() == 6 && bytes[0] == 0xF0 && bytes[1] == 0x7E && bytes[3] == 0x06
        && bytes[4] == 0x01 && bytes[5] == 0xF7;
}

bool is_identity_reply (Bytes const& bytes)
{
    // Seventeen bytes are the five leading ones, three of manufacturer, two each of family and
    // model, four of version, and F7. A reply already cut short therefore does not count as one.
    return bytes.size() == 17 && bytes[0] == 0xF0 && bytes[1] == 0x7E && bytes[3] == 0x06 && bytes[4] == 0x02;
}

bool is_sysex (Bytes const& bytes)
{
    return bytes.size() >= 2 && bytes.front() == 0xF0 && bytes.back() == 0xF7;
}

bool has_device_header (Bytes const& bytes)
{
    // Byte 5, the product, is left to the caller, because faulted has to recognise the header of
    // either model.
    return bytes.size() >= 6 && bytes[0] == 0xF0 && std::equal (std::begin (EmulatedDevice::manufacturer),
                                                                  std::end (EmulatedDevice::manufacturer), bytes.begin() + 1)
        && bytes[4] == 0x01;
}

void append (Bytes& to, std::initializer_list<juce::uint8> bytes) { to.insert (to.end(), bytes); }
void append (Bytes& to, Bytes const& bytes) { to.insert (to.end(), bytes.begin(), bytes.end()); }

juce::uint8 data_byte (int value) { return (juce::uint8) (value & 0x7F); }

Bytes fitted (Bytes image)
{
    // Cuts a long image and pads a short one with zeros, so a stored patch that is not empty has
    // exactly patch_size bytes and can be halved and indexed without further checks.
    image.resize ((size_t) EmulatedDevice::patch_size, 0);
    return image;
}

int slot_count (EmulatedDevice::Mode mode, juce::uint8 sd_state)
{
    if (mode == EmulatedDevice::Mode::reruzov)
        return 64;
    // State 3 opens sixteen projects of 128 slots, 2048 in all; in any other state only the first
    // 128 can be reached.
    return 128 * (sd_state == 3 ? 16 : 1);
}

// Storage is sized for the largest case whatever the mode or SD state, so a change of state hides
// or reveals slots without moving or losing their contents.
constexpr int max_slots = 128 * 16;

constexpr juce::uint8 enter_bootloader_command = 0x71;
constexpr juce::uint8 dump_start_command = 0x78;

// F0 00 20 29 00 <command> ...: the bootloader's messages and the one that starts it.
bool is_bootloader_command (Bytes const& bytes, juce::uint8 command)
{
    return is_sysex (bytes) && bytes.size() >= 7 && bytes[1] == 0x00 && bytes[2] == 0x20 && bytes[3] == 0x29
        && bytes[4] == 0x00 && bytes[5] == command;
}

Bytes bootloader_message (juce::uint8 command, Bytes const& data)
{
    Bytes bytes { 0xF0, 0x00, 0x20, 0x29, 0x00, command };
    bytes.insert (bytes.end(), data.begin(), data.end());
    bytes.push_back (0xF7);
    return bytes;
}

// The block number's two data bytes: (n % 8) * 16, then n / 8.
Bytes block_number_bytes (int number)
{
    // Block 19 gives 3 * 16 = 0x30 and 19 / 8 = 0x02; handle_bootloader reads it back as 2 * 8 +
    // 0x30 / 16 = 19. Numbers from 1024 on wrap, since the second byte keeps seven bits.
    return { (juce::uint8) ((number % 8) * 16), (juce::uint8) ((number / 8) & 0x7F) };
}

std::array<juce::uint8, 16> default_settings()
{
    std::array<juce::uint8, 16> settings {};
    settings[0] = 0x00;   // synth 1 on channel 1
    settings[1] = 0x01;   // synth 2 on channel 2
    settings[4] = 0x09;   // drums on channel 10
    return settings;
}

} // namespace

juce::String EmulatedDevice::port_name (Mode mode)
{
    return mode == Mode::zezozi ? "Reruzov Zezozi MIDI" : "Reruzov";
}

EmulatedDevice::Bytes EmulatedDevice::identity_request (juce::uint8 device_id)
{
    return { 0xF0, 0x7E, device_id, 0x06, 0x01, 0xF7 };
}

EmulatedDevice::Bytes EmulatedDevice::identity_reply (Mode mode, juce::uint8 device_id)
{
    auto const* family = mode == Mode::zezozi ? family_zezozi : family_reruzov;

    Bytes bytes { 0xF0, 0x7E, device_id, 0x06, 0x02 };
    bytes.insert (bytes.end(), std::begin (manufacturer), std::end (manufacturer));
    bytes.insert (bytes.end(), family, family + 2);
    bytes.insert (bytes.end(), std::begin (model), std::end (model));
    bytes.insert (bytes.end(), std::begin (version), std::end (version));
    bytes.push_back (0xF7);
    return bytes;
}

juce::MidiMessage EmulatedDevice::to_message (Bytes const& bytes)
{
    return juce::MidiMessage (bytes.data(), (int) bytes.size());
}

EmulatedDevice::Bytes EmulatedDevice::bytes_of (juce::MidiMessage const& message)
{
    auto const* data = message.getRawData();
    return Bytes (data, data + message.getRawDataSize());
}

EmulatedDevice::Bytes EmulatedDevice::header (Mode mode)
{
    Bytes bytes { 0xF0 };
    bytes.insert (bytes.end(), std::begin (manufacturer), std::end (manufacturer));
    append (bytes, { 0x01, mode == Mode::zezozi ? product_zezozi : product_reruzov });
    return bytes;
}

EmulatedDevice::Bytes EmulatedDevice::patch_dump (Mode mode, int part, Bytes const& image)
{
    auto bytes = header (mode);
    append (bytes, { 0x00, data_byte (part), 0x00 });
    append (bytes, image);
    bytes.push_back (0xF7);
    return bytes;
}

EmulatedDevice::Bytes EmulatedDevice::pack_7bit (Bytes const& data)
{
    Bytes packed;
    // One extra byte for each group of up to seven: 8 data bytes take two groups and 10 packed
    // bytes.
    packed.reserve (data.size() + (data.size() + 6) / 7);

    for (size_t group = 0; group < data.size(); group += 7)
    {
        auto const end = std::min (group + 7, data.size());
        // The byte that collects the high bits goes in front of its group, so its place is
        // reserved as 0 and filled in while the group is copied. An index is kept because
        // push_back may move the storage.
        auto const high_at = packed.size();
        packed.push_back (0);

        for (size_t i = group; i < end; ++i)
        {
            // The first byte of a group puts its high bit in bit 6 and the seventh in bit 0. A
            // group starting with 0x81 thus begins 0x40, 0x01. A short last group leaves the lower
            // bits 0.
            auto const k = (int) (i - group) + 1;
            if ((data[i] & 0x80) != 0)
                packed[high_at] = (juce::uint8) (packed[high_at] | (1 << (7 - k)));
            packed.push_back ((juce::uint8) (data[i] & 0x7F));
        }
    }

    return packed;
}

EmulatedDevice::Bytes EmulatedDevice::default_patch()
{
    Bytes image ((size_t) patch_size, 0);
    auto const name = juce::String ("Init Patch").paddedRight (' ', 16);
    for (int i = 0; i < 16; ++i)
        image[(size_t) i] = (juce::uint8) name[i];
    return image;
}

EmulatedDevice::Bytes EmulatedDevice::pushed_patch()
{
    return patch_image ("Pushed", 99);
}

EmulatedDevice::Bytes EmulatedDevice::patch_image (juce::String const& name, int cutoff)
{
    auto image = default_patch();
    // paddedRight only lengthens, so a name of more than 16 characters is cut by the loop below,
    // which copies just the first 16.
    auto const padded = name.paddedRight (' ', 16);
    for (int i = 0; i < 16; ++i)
        image[(size_t) i] = (juce::uint8) padded[i];
    image[64] = (juce::uint8) cutoff;
    return image;
}

EmulatedDevice::Bytes EmulatedDevice::tuning_body (juce::String const& name)
{
    // The body is 16 name characters padded with spaces, then three bytes for each of the 128
    // notes: 16 + 384 = 400 bytes. Note n gets n, 0, 0, which tunes it to itself with no fraction.
    Bytes body ((size_t) 16, ' ');
    for (int i = 0; i < juce::jmin (16, name.length()); ++i)
        body[(size_t) i] = (juce::uint8) name[i];
    for (int n = 0; n < 128; ++n)
        append (body, { (juce::uint8) n, 0, 0 });
    return body;
}

EmulatedDevice::Bytes EmulatedDevice::tuning_dump (int program, Bytes const& body, juce::uint8 device_id)
{
    Bytes dump { 0xF0, 0x7E, device_id, 0x08, 0x01, (juce::uint8) program };
    append (dump, body);
    // With a body of 400 bytes the dump is 6 + 400 + 2 = 408 bytes long, the same layout that
    // tuning_answer expects of a dump sent to the device.
    append (dump, { 0x00, 0xF7 });
    return dump;
}

EmulatedDevice::EmulatedDevice (kel_platform::LoopbackMidiBackend& backend, Mode mode)
    : m_backend (backend), m_mode (mode), m_port (backend.add_device (port_name (mode))),
      m_patches { { default_patch(), default_patch() } }, m_slots ((size_t) max_slots),
      m_session ((size_t) session_size, 0), m_settings (default_settings()),
      m_thread ([this] { run(); })
{
    {
        std::lock_guard<std::mutex> lock (m_state_lock);
        for (int program = 1; program <= tuning_programs; ++program)
            m_tunings.push_back (tuning_body ("Program " + juce::String (program)));
    }

    // The receiver and the list observer are attached last, so the application cannot reach the
    // device before its tunings are filled in.
    m_port.set_receiver ([this] (juce::MidiMessage const& message) { receive (message); });
    m_list_observer = m_backend.add_list_observer ([this] { on_inputs_listed(); });
}

// The order matters. Clock, list observer and receivers go first, as they call into this object
// from other threads; then the worker is stopped and joined; the ports go last because the worker
// may still be sending through them.
EmulatedDevice::~EmulatedDevice()
{
    if (m_clock != nullptr)
        m_clock->forget (m_clock_listener);   // returns once no move is telling the device

    m_backend.remove_list_observer (m_list_observer);   // returns once no listing is in it
    m_port.set_receiver ({});   // returns once no receive is running
    {
        // The list observer is already gone, so no listing can open a new bootloader port after
        // this check.
        std::lock_guard<std::recursive_mutex> lock (m_boot_lock);
        if (m_boot_port != nullptr)
            m_boot_port->set_receiver ({});
    }

    {
        std::lock_guard<std::mutex> lock (m_work_lock);
        // Set under the lock, so the worker cannot test its wait condition, miss the change and
        // then sleep through the notification. Messages still in the queue are dropped.
        m_stopping = true;
    }
    m_work_changed.notify_all();
    m_thread.join();

    m_backend.remove_device (m_port);
    if (m_boot_port != nullptr)
        m_backend.remove_device (*m_boot_port);
}

//==============================================================================
EmulatedDevice::Bytes EmulatedDevice::current_patch (int part) const
{
    jassert (part == 0 || part == 1);
    std::lock_guard<std::mutex> lock (m_state_lock);
    // The mask keeps the index inside the two patches where jassert is compiled out: part 2 would
    // read part 0.
    return m_patches[(size_t) (part & 1)];
}

EmulatedDevice::Bytes EmulatedDevice::tuning (int program) const
{
    jassert (program >= 1 && program <= tuning_programs);
    std::lock_guard<std::mutex> lock (m_state_lock);
    // Programs count from 1 and the vector from 0. Outside debug builds an out-of-range program is
    // clamped to the nearest one, so 0 reads program 1.
    return m_tunings[(size_t) (juce::jlimit (1, tuning_programs, program) - 1)];
}

void EmulatedDevice::set_tuning (int program, Bytes const& body)
{
    jassert (program >= 1 && program <= tuning_programs);
    auto kept = body;
    kept.resize ((size_t) tuning_body_size, 0);
    std::lock_guard<std::mutex> lock (m_state_lock);
    m_tunings[(size_t) (juce::jlimit (1, tuning_programs, program) - 1)] = kept;
}

void EmulatedDevice::set_current_patch (int part, Bytes const& image)
{
    jassert (part == 0 || part == 1);
    std::lock_guard<std::mutex> lock (m_state_lock);
    m_patches[(size_t) (part & 1)] = fitted (image);
}

int EmulatedDevice::num_slots() const
{
    std::lock_guard<std::mutex> lock (m_state_lock);
    return slot_count (m_mode, m_sd_state);
}

EmulatedDevice::Bytes EmulatedDevice::slot_patch (int slot) const
{
    std::lock_guard<std::mutex> lock (m_state_lock);
    // An empty result means either a slot beyond the present count or one that holds no patch;
    // callers cannot tell the two apart.
    if (slot < 0 || slot >= slot_count (m_mode, m_sd_state))
        return {};
    return m_slots[(size_t) slot];
}

void EmulatedDevice::set_slot_patch (int slot, Bytes const& image)
{
    // The bound is the full storage, not the present slot count, so a test can fill slots that
    // become reachable only after set_sd_state. An empty image clears the slot; anything else is
    // fitted to the patch size.
    jassert (slot >= 0 && slot < max_slots);
    std::lock_guard<std::mutex> lock (m_state_lock);
    if (slot >= 0 && slot < max_slots)
        m_slots[(size_t) slot] = image.empty() ? Bytes() : fitted (image);
}

EmulatedDevice::Bytes EmulatedDevice::session() const
{
    std::lock_guard<std::mutex> lock (m_state_lock);
    return m_session;
}

std::array<juce::uint8, 16> EmulatedDevice::settings() const
{
    std::lock_guard<std::mutex> lock (m_state_lock);
    return m_settings;
}

void EmulatedDevice::set_settings_byte (int index, juce::uint8 value)
{
    jassert (index >= 0 && index < 16);
    std::lock_guard<std::mutex> lock (m_state_lock);
    m_settings[(size_t) (index & 15)] = value;
}

void EmulatedDevice::set_sd_state (juce::uint8 state)
{
    std::lock_guard<std::mutex> lock (m_state_lock);
    m_sd_state = state;
}

void EmulatedDevice::set_address_map (Address_Map map)
{
    std::lock_guard<std::mutex> lock (m_state_lock);
    m_address_map = std::move (map);
}

//==============================================================================
std::vector<EmulatedDevice::Received> EmulatedDevice::received() const
{
    std::lock_guard<std::mutex> lock (m_log_lock);
    return m_log;
}

void EmulatedDevice::clear_received()
{
    std::lock_guard<std::mutex> lock (m_log_lock);
    m_log.clear();
}

bool EmulatedDevice::wait_for_received (std::function<bool (std::vector<Received> const&)> const& predicate, int timeout_ms)
{
    std::unique_lock<std::mutex> lock (m_log_lock);
    // The predicate runs on the waiting thread with m_log_lock held, so it must work on the log it
    // is given. Calling received() or clear_received() from it would lock the same mutex twice.
    return m_log_changed.wait_for (lock, std::chrono::milliseconds (timeout_ms), [&] { return predicate (m_log); });
}

void EmulatedDevice::use_clock (FakeClock& clock)
{
    {
        std::lock_guard<std::mutex> lock (m_work_lock);
        // A device takes one clock in its lifetime, because the destructor forgets a single
        // listener.
        jassert (m_clock == nullptr);
        m_clock = &clock;
    }

    m_clock_listener = clock.on_move ([this]
    {
        // Taking the lock before notifying keeps a clock move from falling between the worker's
        // look at the time and its going to sleep, which would leave a due reply waiting.
        std::lock_guard<std::mutex> lock (m_work_lock);
        m_work_changed.notify_all();
    });
}

bool EmulatedDevice::wait_reply_held (int timeout_ms)
{
    std::unique_lock<std::mutex> lock (m_work_lock);
    // m_due_ms is zero or more only while send is holding a reply back for the clock. A test can
    // therefore wait here, look at the state before the reply, and then advance the clock itself.
    return m_work_changed.wait_for (lock, std::chrono::milliseconds (timeout_ms), [this] { return m_due_ms >= 0; });
}

bool EmulatedDevice::wait_idle (int timeout_ms)
{
    // One deadline covers all rounds of the loop, so several held replies in a row cannot stretch
    // the time-out.
    auto const end = std::chrono::steady_clock::now() + std::chrono::milliseconds (timeout_ms);
    std::unique_lock<std::mutex> lock (m_work_lock);
    // An empty queue is not enough: the worker removes a message before handling it, and m_busy
    // covers the time until its replies are sent.
    auto const idle = [this] { return m_work.empty() && ! m_busy; };

    for (;;)
    {
        // A reply held back until a time the clock has not reached is waiting for the clock.
        auto const held = [this] { return m_due_ms >= 0 && m_clock->now_ms() < m_due_ms; };

        if (! m_work_changed.wait_until (lock, end, [&] { return idle() || held(); }))
            return false;

        if (idle())
            return true;

        // The clock moves without the lock: its move tells the device, which takes the lock.
        auto* clock = m_clock;
        // Copied while the lock is held, since the worker resets m_due_ms to -1 as soon as it
        // wakes.
        auto const due = m_due_ms;
        lock.unlock();
        // With the clock at 1000 and a delay of 50 the reply is due at 1050, so the clock jumps
        // there and the worker goes on. jmax keeps the clock from going back if a test has moved
        // it further meanwhile.
        clock->set (juce::jmax (clock->now_ms(), due));
        lock.lock();
    }
}

void EmulatedDevice::receive (juce::MidiMessage const& message)
{
    {
        // The message is logged before it is queued, so by the time the application sees a reply
        // the request is already in the log. The two locks are taken one after the other, not
        // nested.
        std::lock_guard<std::mutex> lock (m_log_lock);
        m_log.push_back ({ juce::Time::getMillisecondCounterHiRes(), message });
    }
    m_log_changed.notify_all();

    {
        std::lock_guard<std::mutex> lock (m_work_lock);
        m_work.push_back ({ bytes_of (message), false });
    }
    m_work_changed.notify_all();
}

void EmulatedDevice::send_unsolicited (Bytes const& bytes)
{
    {
        std::lock_guard<std::mutex> lock (m_work_lock);
        // The flag makes run send the bytes through faulted as they are, without passing them to
        // handle.
        m_work.push_back ({ bytes, true });
    }
    m_work_changed.notify_all();
}

void EmulatedDevice::run()
{
    std::unique_lock<std::mutex> lock (m_work_lock);

    for (;;)
    {
        m_work_changed.wait (lock, [this] { return m_stopping || ! m_work.empty(); });
        if (m_stopping)
            return;

        auto work = std::move (m_work.front());
        m_work.pop_front();
        // Set before the lock is released; otherwise wait_idle could see an empty queue and report
        // idle while this message is still being handled. The work itself runs unlocked, so
        // receive can go on queueing.
        m_busy = true;

        lock.unlock();
        std::vector<Bytes> replies;
        if (work.bootloader)
        {
            replies = handle_bootloader (work.bytes);
        }
        else if (work.unsolicited)
        {
            replies.push_back (faulted (work.bytes));
        }
        else
        {
            auto const answers = handle (work.bytes);
            // Only a request that has an answer is echoed, and the echo skips faulted. It has been
            // handled by now, so its effect on the device state stands. Controllers and stored
            // patches, which have no answer, are not echoed.
            if (! answers.empty() && echo_requests)
            {
                replies.push_back (work.bytes);
            }
            else
            {
                // The pushed dump goes ahead of the real answer, so the application meets a dump
                // it did not ask for while it waits.
                if (! answers.empty() && push_dumps)
                    replies.push_back (faulted (pushed_dump (work.bytes)));
                for (auto const& answer : answers)
                    replies.push_back (faulted (answer));
            }
        }
        send (replies, work.bootloader);
        lock.lock();

        m_busy = false;
        // Wakes wait_idle, which shares this condition variable with the worker and the held
        // reply; each waiter tests its own predicate.
        m_work_changed.notify_all();
    }
}

void EmulatedDevice::send (std::vector<Bytes> const& replies, bool bootloader)
{
    // Silence is checked after the request was handled, so a silent device still stores patches
    // and follows program changes. The check comes before the delay and is not repeated after it.
    if (replies.empty() || silent)
        return;

    if (auto const delay = reply_delay_ms.load(); delay > 0)
    {
        // The delay applies once to the whole batch, not to each message. Waiting gives up the
        // lock, so further messages can be queued meanwhile, though they are not handled until
        // this batch is out.
        std::unique_lock<std::mutex> lock (m_work_lock);

        if (m_clock != nullptr)
        {
            m_due_ms = m_clock->now_ms() + delay;
            // Tells wait_reply_held and wait_idle that a reply is now held until m_due_ms.
            m_work_changed.notify_all();
            m_work_changed.wait (lock, [this] { return m_stopping || m_clock->now_ms() >= m_due_ms; });
            // Cleared on both ways out of the wait, so no waiter takes a finished or abandoned
            // reply for a held one.
            m_due_ms = -1;

            if (m_stopping)
                return;
        }
        else if (m_work_changed.wait_for (lock, std::chrono::milliseconds (delay), [this] { return m_stopping; }))
        {
            // The wait returns true only when stopping. Other notifications on m_work_changed,
            // such as a newly queued message, neither shorten the delay nor drop the reply.
            return;
        }
    }

    auto* port = &m_port;
    if (bootloader)
    {
        std::lock_guard<std::recursive_mutex> lock (m_boot_lock);
        // The port is looked up after the delay, because the bootloader may have been left
        // meanwhile. It is then null and the replies are dropped instead of going out through the
        // main port.
        port = m_boot_port;
    }

    for (auto const& bytes : replies)
        if (port != nullptr)
        {
            sent_bytes += (long) bytes.size();
            port->send_to_app (to_message (bytes));
        }
}

EmulatedDevice::Bytes EmulatedDevice::faulted (Bytes bytes) const
{
    // Decided on the intact bytes, since the faults below add up in order: wrong product, then
    // shortened, then corrupted. A shortened identity reply would no longer pass the length test.
    auto const identity = is_identity_reply (bytes);

    if (wrong_product)
    {
        if (identity)
        {
            // Bytes 8 and 9 are the family, after five leading bytes and three of manufacturer.
            // Each model's family is replaced by the other's, so the reply stays well formed.
            auto const* other = bytes[8] == family_zezozi[0] && bytes[9] == family_zezozi[1] ? family_reruzov : family_zezozi;
            bytes[8] = other[0];
            bytes[9] = other[1];
        }
        else if (has_device_header (bytes) && (bytes[5] == product_reruzov || bytes[5] == product_zezozi))
        {
            bytes[5] = bytes[5] == product_reruzov ? product_zezozi : product_reruzov;
        }
    }

    if (short_reply && is_sysex (bytes))
    {
        if (identity)
        {
            bytes = { 0xF0, 0x7E, bytes[2], 0x06, 0x02, 0x00, 0xF7 };
        }
        else
        {
            // Keeps the first half and closes it with F7, so the result is still complete sysex:
            // 20 bytes become 10 plus F7.
            bytes.resize (bytes.size() / 2);
            bytes.push_back (0xF7);
        }
    }

    if (corrupt_replies && is_sysex (bytes) && bytes.size() >= 3)
    {
        auto& middle = bytes[bytes.size() / 2];
        // Flipping the lowest bit changes the byte, and the mask keeps it a data byte, so 0x40
        // becomes 0x41 and the framing stays intact. With at least three bytes the middle one is
        // neither F0 nor F7.
        middle = (juce::uint8) ((middle ^ 0x01) & 0x7F);
    }

    return bytes;
}

std::vector<EmulatedDevice::Bytes> EmulatedDevice::tuning_answer (Bytes const& request)
{
    // A request without a program byte counts as program 0, which the range check rejects.
    auto const program = request.size() > 5 ? (int) request[5] : 0;

    if (program < 1 || program > tuning_programs || request.back() != 0xF7)
        return {};

    if (request[4] == 0x00 && request.size() == 7)
    {
        auto dump = tuning_dump (program, tuning (program), (juce::uint8) tuning_reply_id.load());

        if (short_tuning_dump)
        {
            // Keeps the six leading bytes, the name and 64 of the 128 notes, 214 bytes, then
            // closes with F7: properly framed but half the notes short.
            dump.resize (6 + 16 + 64 * 3);
            dump.push_back (0xF7);
        }

        return { dump };
    }

    // A dump of exactly the right length is stored without an answer. The body starts after the
    // six leading bytes; the byte before F7 is not kept.
    if (request[4] == 0x01 && request.size() == (size_t) (6 + tuning_body_size + 2))
        set_tuning (program, Bytes (request.begin() + 6, request.begin() + 6 + tuning_body_size));

    return {};
}

//==============================================================================
std::vector<EmulatedDevice::Bytes> EmulatedDevice::handle (Bytes const& request)
{
    if (request.empty())
        return {};

    if (request[0] == 0xF0)
        return handle_sysex (request);

    return handle_short (request);
}

std::vector<EmulatedDevice::Bytes> EmulatedDevice::handle_sysex (Bytes const& request)
{
    if (is_identity_request (request))
        return { identity_reply (m_mode, request[2]) };

    // This and the tuning messages are matched before the header check, because they do not carry
    // the device header and would be dropped there.
    if (is_bootloader_command (request, enter_bootloader_command))
    {
        enter_bootloader();
        return {};
    }

    if (request.size() >= 5 && request[1] == 0x7E && request[2] == 0x00 && request[3] == 0x08)
        return tuning_answer (request);

    auto const head = header (m_mode);
    // The header, one command byte and F7 are the least accepted, so body[0] below always exists.
    // A message addressed to the other model's product gets no answer.
    if (request.size() < head.size() + 2 || ! std::equal (head.begin(), head.end(), request.begin())
        || request.back() != 0xF7)
        return {};

    // The command and its data, between the header and F7
    Bytes const body (request.begin() + (long) head.size(), request.end() - 1);
    auto const size = body.size();
    auto const command = body[0];
    auto const zezozi = m_mode == Mode::zezozi;
    auto const image_at = [&] (size_t offset) { return Bytes (body.begin() + (long) offset, body.end()); };

    if (command == 0x40 && size == 2 && body[1] <= 1)
        return { fetch_answer (body[1]) };

    // The length must match exactly, so a patch that is too short or too long is ignored and the
    // current one stays. Stores are not acknowledged.
    if (command == 0x00 && size == 3 + patch_size && body[1] <= 1 && body[2] == 0x00)
    {
        set_current_patch (body[1], image_at (3));
        return {};
    }

    if (command == 0x01 && ! zezozi && size == 3 + patch_size && body[2] == 0x00)
    {
        if (body[1] < num_slots())
            set_slot_patch (body[1], image_at (3));
        return {};
    }

    if (command == 0x01 && zezozi && size == 5 + patch_size && body[2] == 0x00 && body[4] == 0x00)
    {
        // body[1] = 2 and body[3] = 5 give slot 2 * 128 + 5 = 261, which is stored only in SD
        // state 3; in the other states the limit is 128.
        auto const slot = body[1] * 128 + body[3];
        if (slot < num_slots())
            set_slot_patch (slot, image_at (5));
        return {};
    }

    if (! zezozi)
        return {};

    if (command == 0x49 && size == 1)
    {
        auto reply = header (m_mode);
        reply.push_back (0x09);
        for (auto const b : settings())
            reply.push_back (b);
        reply.push_back (0xF7);
        return { reply };
    }

    if (command == 0x03 && size == 3 && body[1] == 0x0B && body[2] == 0x01)
    {
        juce::uint8 state;
        {
            std::lock_guard<std::mutex> lock (m_state_lock);
            state = m_sd_state;
        }
        auto reply = header (m_mode);
        append (reply, { 0x03, 0x0B, 0x01, data_byte (state), 0xF7 });
        return { reply };
    }

    static Bytes const bulk_fetch { 0x03, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x04 };
    // The body is 14 bytes: the fixed 11, then project, bank and 0x02. Banks stop at 15 because 16
    // banks of 8 patches make up the 128 slots of a project.
    if (size == bulk_fetch.size() + 3 && std::equal (bulk_fetch.begin(), bulk_fetch.end(), body.begin())
        && body[12] < 16 && body[13] == 0x02)
        return bulk_answer (body[11], body[12]);

    return {};   // packs on and off, and anything unknown: recorded only
}

EmulatedDevice::Bytes EmulatedDevice::fetch_answer (int part)
{
    auto image = current_patch (part);

    // A negative delta cuts bytes off the end, at most the whole image, so the size cannot wrap
    // below zero; a positive one appends zeros. The part override below changes only the label,
    // not the image sent.
    auto const delta = dump_length_delta.load();
    if (delta < 0)
        image.resize (image.size() - std::min (image.size(), (size_t) -delta));
    else
        image.resize (image.size() + (size_t) delta, 0);

    auto const part_override = dump_part_override.load();
    return patch_dump (m_mode, part_override >= 0 ? part_override : part, image);
}

EmulatedDevice::Bytes EmulatedDevice::pushed_dump (Bytes const& request) const
{
    auto const head = header (m_mode);
    auto const fetch = request.size() == head.size() + 3 && std::equal (head.begin(), head.end(), request.begin())
                       && request[head.size()] == 0x40;
    // For a patch fetch the dump names the other part, so a request for part 0 is preceded by a
    // dump for part 1. Any other request gets one for part 0.
    auto const part = fetch ? 1 - (request[head.size() + 1] & 1) : 0;
    return patch_dump (m_mode, part, pushed_patch());
}

std::vector<EmulatedDevice::Bytes> EmulatedDevice::bulk_answer (int project, int bank)
{
    std::array<Bytes, 8> images;
    auto any = false;
    {
        std::lock_guard<std::mutex> lock (m_state_lock);
        auto const slots = slot_count (m_mode, m_sd_state);
        for (int i = 0; i < 8; ++i)
        {
            // Project 1, bank 2 covers slots 128 + 16 = 144 to 151. Slots past the present count
            // are treated as empty. The images are copied so that the messages can be built
            // without the lock.
            auto const slot = project * 128 + bank * 8 + i;
            if (slot < slots && ! m_slots[(size_t) slot].empty())
            {
                images[(size_t) i] = m_slots[(size_t) slot];
                any = true;
            }
        }
    }

    auto const project_override = bulk_project_override.load();
    auto const bank_override = bulk_bank_override.load();
    // The overrides change only the numbers written into the messages; the patches still come from
    // the project and bank that were asked for.
    auto const p = data_byte (project_override >= 0 ? project_override : project);
    auto const b = data_byte (bank_override >= 0 ? bank_override : bank);
    auto const head = header (m_mode);

    // A bank with no patches is answered by this one message. Otherwise the answer is a start
    // message, the data packets and an end message.
    if (! any)
    {
        auto empty = head;
        append (empty, { 0x03, 0x06, 0x04, p, b, 0xF7 });
        return { empty };
    }

    std::vector<Bytes> replies;

    // Start: kind 4 (synth patches), project, bank, and at message byte 25 the packet count - 1
    auto start = head;
    append (start, { 0x03, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00 });
    append (start, { 0x04, p, b, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, (juce::uint8) (bulk_packets - 1), 0x05, 0x00, 0xF7 });
    replies.push_back (start);

    auto const dropped = drop_packet.load();
    auto const shortened = short_packet.load();
    auto const default_image = default_patch();
    auto const half = (size_t) patch_size / 2;
    std::vector<std::pair<int, Bytes>> packets;

    for (int n = 1; n <= bulk_packets; ++n)
    {
        if (n == dropped)
            continue;

        // Two packets carry one patch: packets 5 and 6 hold the first and second half of image 2.
        // An empty slot in a bank that has other patches is sent as the default patch.
        auto const& stored = images[(size_t) (n - 1) / 2];
        auto const& image = stored.empty() ? default_image : stored;
        auto const from = image.begin() + (n % 2 == 1 ? 0 : (long) half);
        // The packet chosen by short_packet holds half its usual data, a quarter of a patch, and
        // is otherwise framed as normal.
        Bytes data (from, from + (long) (n == shortened ? half / 2 : half));

        auto packet = head;
        append (packet, { 0x03, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00 });
        // The packet number is split into sixteens and the rest, so packet 16 is written as 1, 0.
        append (packet, { (juce::uint8) (n / 16), (juce::uint8) (n % 16), 0x04, p, b });
        append (packet, pack_7bit (data));
        packet.push_back (0xF7);
        packets.emplace_back (n, std::move (packet));
    }

    // The swap needs both of the first two packets; if either was dropped, the order stays as it
    // is. Packet numbers are not rewritten, so a receiver can see the change.
    if (swap_packets && packets.size() >= 2 && packets[0].first == 1 && packets[1].first == 2)
        std::swap (packets[0], packets[1]);

    for (auto& packet : packets)
        replies.push_back (std::move (packet.second));

    auto end = head;
    append (end, { 0x03, 0x03, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00 });
    append (end, { 0x00, 0x00, 0x04, p, b, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xF7 });
    replies.push_back (end);

    return replies;
}

//==============================================================================
std::vector<EmulatedDevice::Bytes> EmulatedDevice::handle_short (Bytes const& message)
{
    auto const status = message[0];
    // Data bytes without a status and system messages are ignored. Channel messages change the
    // state only, and each path through here returns no answer.
    if (status < 0x80 || status >= 0xF0)
        return {};

    auto const channel = (status & 0x0F) + 1;
    auto& state = m_channels[(size_t) channel - 1];

    switch (status & 0xF0)
    {
        case 0xC0:
            if (message.size() >= 2)
                load_program (channel, message[1]);
            break;

        case 0xB0:
        {
            if (message.size() < 3)
                break;

            auto const number = message[1];
            auto const value = message[2];

            if (number == 99)
            {
                // The number is remembered per channel until data entry: 99 with 1 and 98 with 10
                // make NRPN 1 * 128 + 10 = 138. Choosing an NRPN also ends an RPN selection.
                state.nrpn_msb = value;
                state.rpn = false;
            }
            else if (number == 98)
            {
                state.nrpn_lsb = value;
                state.rpn = false;
            }
            else if (number == 101 || number == 100)
            {
                // While an RPN is selected data entry is ignored, so its value does not land on
                // the NRPN chosen earlier.
                state.rpn = true;
            }
            else if (number == 6 || number == 38)
            {
                // Data entry belongs to the selected NRPN, never to a controller of its own;
                // the value is the MSB alone.
                if (number == 6 && ! state.rpn && state.nrpn_msb >= 0 && state.nrpn_lsb >= 0)
                    apply_value (channel, true, state.nrpn_msb * 128 + state.nrpn_lsb, value);
            }
            else if (number == 32 && m_mode == Mode::zezozi)
            {
                // Only remembered here; it takes effect at the next program change on the same
                // channel.
                state.project = value;
            }
            else
            {
                apply_value (channel, false, number, value);
            }
            break;
        }

        default:
            break;
    }

    return {};
}

void EmulatedDevice::load_program (int channel, int program)
{
    std::lock_guard<std::mutex> lock (m_state_lock);

    auto const zezozi = m_mode == Mode::zezozi;
    auto const slots = slot_count (m_mode, m_sd_state);
    // On a Zezozi project 2 and program 5 give slot 261. A slot out of range or without a patch
    // leaves the current patches untouched.
    auto const slot = (zezozi ? m_channels[(size_t) channel - 1].project * 128 : 0) + program;
    if (slot >= slots || m_slots[(size_t) slot].empty())
        return;

    // Reruzov: synth 1 on channel 1, synth 2 on channel 2. Zezozi: as its settings say.
    for (int part = 0; part < 2; ++part)
    {
        // Settings store channels from 0, hence the + 1. If both parts are set to the same
        // channel, both load the patch.
        auto const part_channel = zezozi ? m_settings[(size_t) part] + 1 : part + 1;
        if (part_channel == channel)
            m_patches[(size_t) part] = m_slots[(size_t) slot];
    }
}

void EmulatedDevice::apply_value (int channel, bool nrpn, int number, int value)
{
    Address_Map map;
    {
        std::lock_guard<std::mutex> lock (m_state_lock);
        // The map is copied and then called without the lock, so it may itself use device methods
        // that take m_state_lock. Without a map, values are ignored.
        map = m_address_map;
    }
    if (! map)
        return;

    auto target = -1;
    auto const offset = map (channel, nrpn, number, target);
    if (offset < 0)
        return;

    std::lock_guard<std::mutex> lock (m_state_lock);
    // Targets 0 and 1 are the current patches of the two parts and 2 is the session. Any other
    // target, or an offset past the end of the image, changes nothing.
    auto* image = target == 0 || target == 1 ? &m_patches[(size_t) target] : target == 2 ? &m_session : nullptr;
    if (image != nullptr && (size_t) offset < image->size())
        (*image)[(size_t) offset] = (juce::uint8) value;
}

//==============================================================================
// The bootloader

EmulatedDevice::Bytes EmulatedDevice::transfer_block (int number, Bytes const& data)
{
    // The leading 0x00 puts the block number in message bytes 7 and 8, where handle_bootloader
    // reads it.
    return bootloader_message (0x7B, Bytes { 0x00 } + block_number_bytes (number) + data);
}

EmulatedDevice::Bytes EmulatedDevice::bootloader_ack (int number)
{
    return bootloader_message (0x7C, Bytes { 0x00 } + block_number_bytes (number));
}

std::vector<EmulatedDevice::Bytes> EmulatedDevice::session_dump (int payloads)
{
    std::vector<Bytes> dump;
    Bytes header_data;
    // The 7 taken off is the framing that bootloader_message adds, six bytes in front and F7
    // behind, so the finished message has the full dump_header_size. The other two sizes work the
    // same way.
    for (int i = 0; i < dump_header_size - 7; ++i)
        header_data.push_back ((juce::uint8) i);
    dump.push_back (bootloader_message (0x77, header_data));

    for (int k = 0; k < payloads; ++k)
    {
        Bytes data;
        // Each payload starts one value higher than the one before, so payload 3 begins 3, 4, 5
        // and a lost or swapped neighbour shows. Values stay below 128, as sysex data must.
        for (int i = 0; i < dump_payload_size - 7; ++i)
            data.push_back ((juce::uint8) ((k + i) % 128));
        dump.push_back (bootloader_message (0x79, data));
    }

    dump.push_back (bootloader_message (0x7A, Bytes ((size_t) dump_end_size - 7, 0)));
    return dump;
}

bool EmulatedDevice::bootloader_present() const
{
    std::lock_guard<std::recursive_mutex> lock (m_boot_lock);
    return m_boot_port != nullptr;
}

void EmulatedDevice::leave_bootloader()
{
    std::lock_guard<std::recursive_mutex> lock (m_boot_lock);

    if (m_boot_port != nullptr)
    {
        m_boot_port->set_receiver ({});
        m_backend.remove_device (*m_boot_port);
        m_boot_port = nullptr;
    }

    m_rescans = 0;
    // Cleared before the main port is plugged in again, so a later listing does not bring the
    // bootloader port back.
    m_in_bootloader = false;
    m_backend.replug (m_port);
}

void EmulatedDevice::enter_bootloader()
{
    std::lock_guard<std::recursive_mutex> lock (m_boot_lock);
    // A repeated command is ignored; otherwise it would restart the count of listings and remove
    // the main port twice.
    if (m_in_bootloader)
        return;

    m_in_bootloader = true;
    m_rescans = 0;
    // With -1, a first block too short to carry a number is counted as block 0, and repeat_ack
    // knows that nothing has been acknowledged yet.
    m_last_block = -1;
    m_backend.remove_device (m_port);
}

void EmulatedDevice::on_inputs_listed()
{
    std::lock_guard<std::recursive_mutex> lock (m_boot_lock);
    // The increment comes last, so only listings made while the bootloader is awaited are counted.
    // With bootloader_rescans at 3, the port appears during the third listing.
    if (! m_in_bootloader || m_boot_port != nullptr || no_bootloader || ++m_rescans < bootloader_rescans)
        return;

    m_boot_port = &m_backend.add_device (bootloader_name());
    m_boot_port->set_receiver ([this] (juce::MidiMessage const& message) { receive_bootloader (message); });
}

void EmulatedDevice::receive_bootloader (juce::MidiMessage const& message)
{
    {
        std::lock_guard<std::mutex> lock (m_log_lock);
        m_log.push_back ({ juce::Time::getMillisecondCounterHiRes(), message });
    }
    m_log_changed.notify_all();

    {
        std::lock_guard<std::mutex> lock (m_work_lock);
        Work work;
        work.bytes = bytes_of (message);
        // Makes run pass the message to handle_bootloader and send answer through the bootloader
        // port. The log is shared with the main port.
        work.bootloader = true;
        m_work.push_back (std::move (work));
    }
    m_work_changed.notify_all();
}

std::vector<EmulatedDevice::Bytes> EmulatedDevice::handle_bootloader (Bytes const& request)
{
    if (! is_sysex (request))
        return {};

    std::vector<Bytes> replies;
    // These undersized messages go out ahead of the normal answer, so the application has to skip
    // them to find it.
    if (short_messages)
        replies = { { 0xF0, 0x00, 0x20, 0x29, 0xF7 }, { 0xF0, 0x00, 0x20, 0x29, 0x00, 0x7C, 0x00, 0xF7 } };

    if (is_bootloader_command (request, dump_start_command))
    {
        auto const payloads = oversized_dump ? session_payloads + 100 : dump_payloads.load();
        auto const stops = dump_stops_after.load();
        // With stops at 10 and 50 payloads, the header and 10 payloads are sent, and the end
        // message is removed so that the dump breaks off.
        auto dump = session_dump (stops >= 0 ? juce::jmin (stops, payloads) : payloads);
        if (stops >= 0)
            dump.pop_back();
        replies.insert (replies.end(), dump.begin(), dump.end());
        return replies;
    }

    // Returns nothing at all, so the short messages prepared above are dropped too, and
    // m_last_block stays as it was.
    if (no_ack)
        return {};

    // Blocks too short to carry a number count on from the last one.
    auto const number = request.size() >= 10 ? request[8] * 8 + request[7] / 16 : m_last_block + 1;
    // With repeat_ack the first block is acknowledged properly and then again for each later one:
    // blocks 5, 6 and 7 are answered with 5, 5 and 5, because m_last_block keeps the number
    // acknowledged, not the one received.
    auto const acknowledged = repeat_ack && m_last_block >= 0 ? m_last_block : number;
    m_last_block = acknowledged;
    replies.push_back (bootloader_ack (acknowledged));
    return replies;
}

} // namespace kf_test
