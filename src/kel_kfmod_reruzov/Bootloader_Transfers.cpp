/*
 * Leads the user through a bootloader transfer as a chain of callbacks, each checking a weak
 * reference before it touches the object. An upload runs from the chooser through
 * check_and_confirm to send, while a download is one call to the link. Both can end in
 * exit_bootloader, which frees the bootloader port and passes on to reconnect for port 0. The hub
 * and link pointers are tested at the entry points, and the private steps rely on that.
 */
#include "kel_kfmod_reruzov/Bootloader_Transfers.h"

#include "kel_midi/Device_Bootloader.h"
#include "kel_midi/FixedMessages.h"
#include "kel_midi/MIDIProcessor.h"
#include "platform/Dialogs.h"
#include "platform/Platform.h"

#include <algorithm>
#include <array>
#include <memory>

namespace kel_kf::Reruzov
{

namespace
{
    struct File_Kind
    {
        std::vector<juce::uint8> const& header;
        char const* text;
    };

    // The first match decides.
    std::array<File_Kind, 3> file_kinds()
    {
        return { { { kel_midi::SESSION_HEADER, "Reruzov Sessions" },
                   { kel_midi::SAMPLE_HEADER, "Reruzov Samples" },
                   { kel_midi::ZAMOZ_SESSION_HEADER, "Zamoz Sessions" } } };
    }

    juce::String display_name (juce::File const& file)
    {
        // Turns escapes back into characters for the dialogs, so "My%20Set.syx" is shown as "My
        // Set.syx"; the file itself is read by its real path.
        return juce::URL::removeEscapeChars (file.getFileName());
    }

    constexpr int device_port = 0;
}

Bootloader_Transfers::Bootloader_Transfers (kel_midi::MIDIProcessor* midi_hub, kel_midi::Device_Bootloader* bootloader)
    : hub (midi_hub), link (bootloader)
{
}

Bootloader_Transfers::~Bootloader_Transfers() = default;

kel_platform::Dialogs* Bootloader_Transfers::dialogs() const
{
    auto* platform = hub != nullptr ? hub->get_platform() : nullptr;
    // Null means that no dialog can be shown, and callers then skip the prompt or the alert.
    return platform != nullptr ? platform->dialogs.get() : nullptr;
}

juce::String Bootloader_Transfers::file_kind (juce::MemoryBlock const& file)
{
    if (file.getSize() < (size_t) header_size)
        return {};

    auto const* bytes = static_cast<juce::uint8 const*> (file.getData());

    // The size test must precede the comparison, since std::equal reads as many bytes as the
    // header holds, however short the block is.
    for (auto const& kind : file_kinds())
        if (kind.header.size() <= file.getSize() && std::equal (kind.header.begin(), kind.header.end(), bytes))
            return kind.text;

    return {};
}

juce::Result Bootloader_Transfers::read_file (juce::File const& file, juce::MemoryBlock& block)
{
    // Emptied first, so that an early failure does not leave the bytes of a former read behind.
    block.reset();

    if (! file.existsAsFile())
        return juce::Result::fail ("No such file");

    auto const size = file.getSize();

    if (size > max_file_bytes)
        return juce::Result::fail ("The file is too large");

    juce::FileInputStream in (file);

    if (in.failedToOpen())
        return juce::Result::fail ("Cannot read the file");

    // The file can change between the size check and the opening, so the limit is applied again to
    // the opened stream; a negative total means an unknown length.
    auto const total = in.getTotalLength();

    if (total < 0 || total > max_file_bytes)
        return juce::Result::fail ("Cannot read the file");

    // An empty file skips the read and counts as a success with an empty block, which file_kind
    // then refuses as too short.
    if (total > 0 && in.readIntoMemoryBlock (block, (ssize_t) total) != (size_t) total)
    {
        block.reset();
        return juce::Result::fail ("The file could not be read whole");
    }

    return juce::Result::ok();
}

bool Bootloader_Transfers::device_port_open() const
{
    auto* port = hub != nullptr ? hub->get_port (device_port) : nullptr;
    return port != nullptr && port->is_in_open() && port->is_out_open();
}

bool Bootloader_Transfers::device_port_on_bootloader() const
{
    auto* port = hub != nullptr && link != nullptr ? hub->get_port (device_port) : nullptr;
    return port != nullptr && (port->get_in_name() == link->bootloader_name || port->get_out_name() == link->bootloader_name);
}

//==============================================================================
// Upload

void Bootloader_Transfers::upload (Done done)
{
    auto* windows = dialogs();

    if (windows == nullptr || link == nullptr)
        return;

    auto const start = juce::File::getCurrentWorkingDirectory();
    windows->choose_file_to_open (chooser_title, start, "*.syx", [self = m_self, done] (juce::File const& file)
    {
        if (self == nullptr || file == juce::File())
            return;

        self->check_and_confirm (file, done);
    });
}

void Bootloader_Transfers::check_and_confirm (juce::File const& file, Done done)
{
    auto* windows = dialogs();

    if (windows == nullptr)
        return;

    // An unreadable or short-read file is as invalid as one without a known header.
    auto block = std::make_shared<juce::MemoryBlock>();
    auto const read = read_file (file, *block);
    auto const kind = read.wasOk() ? file_kind (*block) : juce::String();
    auto const name = display_name (file);

    if (kind.isEmpty())
    {
        windows->show_info (invalid_title, name);
        return;
    }

    // The callback shares ownership of the block, so the bytes that were checked live on until the
    // answer and are the ones sent, even if the file changes meanwhile.
    windows->ask_ok_cancel ("Upload " + kind, name + proceed_text, "Ok", "Cancel",
                            [self = m_self, block, kind, done] (bool ok)
    {
        if (self == nullptr || ! ok)
            return;

        // Moving empties the shared block, so this callback can send just once.
        self->send (std::move (*block), kind, done);
    });
}

void Bootloader_Transfers::send (juce::MemoryBlock&& file, juce::String const& kind, Done done)
{
    // The link takes the block and releases it when the send has finished.
    link->send_file (new juce::MemoryBlock (std::move (file)), false, [self = m_self, kind, done] (bool ok)
    {
        if (self == nullptr)
            return;

        if (ok)
            if (auto* windows = self->dialogs())
                windows->show_info (kind + " Upload", success_text);

        // A failed send also leaves the device in (or on its way to) the bootloader.
        self->exit_bootloader();

        if (done)
            done (ok);
    });
}

//==============================================================================
// Download

bool Bootloader_Transfers::transfer_touched_device() const
{
    auto* boot = hub->get_port (link->bootloader_port);
    // One open direction on the bootloader port is enough here, whereas the device port needs both
    // to count as open. If port 0 has lost its output, for instance, the result is true.
    auto const bootloader_open = boot != nullptr && (boot->is_in_open() || boot->is_out_open());
    return bootloader_open || ! device_port_open();
}

void Bootloader_Transfers::download (Done done)
{
    if (hub == nullptr || link == nullptr)
        return;

    link->download (false, [self = m_self, done] (bool ok)
    {
        if (self == nullptr)
            return;

        // The link reports a dismissed save dialog as a failure too.
        if (ok || self->transfer_touched_device())
            self->exit_bootloader();

        if (done)
            done (ok);
    });
}

//==============================================================================
// Leaving the bootloader

void Bootloader_Transfers::exit_bootloader()
{
    if (hub == nullptr || link == nullptr)
        return;

    auto const boot = link->bootloader_port;
    // Both directions are released before the rescan, so that the open below is a fresh attempt
    // and its result tells whether the bootloader is still there.
    hub->close_in (boot, false);
    hub->close_out (boot, false);

    // Still in the bootloader when its device can be opened again.
    hub->rescan_devices (boot, {});
    auto* windows = dialogs();

    if (windows != nullptr && hub->open_in (boot, link->bootloader_name, false))
    {
        // The open was just a probe; the port is released again before the user is asked to press
        // PLAY.
        hub->close_in (boot, false);
        // However the prompt is dismissed, the reconnection follows.
        windows->show_info (bootloader_title, play_prompt, [self = m_self]
        {
            if (self != nullptr)
                self->reconnect();
        });
        return;
    }

    // Reached when the bootloader is gone, and also without dialogs, where no prompt could be
    // shown.
    reconnect();
}

void Bootloader_Transfers::reconnect()
{
    if (device_port_open())
        return;

    link->reconnect_io ([self = m_self] (bool ok)
    {
        if (self == nullptr)
            return;

        // A device still in its bootloader answers to the device's name too: the port would
        // talk to the bootloader. That is no reconnection.
        if (ok && self->device_port_on_bootloader())
        {
            // Closing both directions makes device_port_open report false again, and clearing ok
            // leads on to the failure alert.
            self->hub->close_in (device_port, false);
            self->hub->close_out (device_port, false);
            ok = false;
        }

        if (ok)
            return;

        if (auto* windows = self->dialogs())
            windows->show_info (bootloader_title, reconnect_failed);
    });
}

} // namespace kel_kf::Reruzov
