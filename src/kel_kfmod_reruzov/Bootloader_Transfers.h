#pragma once

#include <juce_core/juce_core.h>

#include <functional>

namespace kel_midi { class MIDIProcessor; class Device_Bootloader; }
namespace kel_platform { class Dialogs; }

namespace kel_kf::Reruzov
{

// The user's side of the session and sample transfers through the device's bootloader: picks
// and checks the file, asks before sending, reports success, asks the user to leave the
// bootloader with PLAY and reopens the device port afterwards. The link does the transport
// (entering the bootloader, the blocks, the dump, its progress windows and its own alerts).
//
// Every step is an asynchronous dialog whose callback starts the next one; no step blocks the
// message thread. A step finding this object gone (its page closed) ends the dialogue.
//
// Threads: the message thread only; the link delivers its completions there too.
class Bootloader_Transfers
{
public:
    using Done = std::function<void (bool)>;

    // The texts of the dialogue.
    static constexpr char const* bootloader_title = "Reruzov Bootloader";
    static constexpr char const* chooser_title = "Upload Reruzov sessions & samples";
    static constexpr char const* invalid_title = "Not a valid Reruzov Bootload file";
    static constexpr char const* proceed_text = "\n\nDo you wish to proceed?";
    static constexpr char const* success_text = "Upload completed successfully";
    static constexpr char const* play_prompt = "Press the PLAY key on Reruzov to exit the bootloader in order to continue";
    static constexpr char const* reconnect_failed = "Unable to reconnect to Reruzov. Please cycle the power and retry";

    // Every file kind starts with a 23-byte header.
    static constexpr int header_size = 23;
    // Larger files are refused before they are read: the device holds far less.
    static constexpr juce::int64 max_file_bytes = 64 * 1024 * 1024;

    // Neither is owned; both must outlive this object (the page owning it dies with the window,
    // before the controller that owns the hub and the link).
    Bootloader_Transfers (kel_midi::MIDIProcessor* hub, kel_midi::Device_Bootloader* link);
    ~Bootloader_Transfers();

    // The kind text of a transfer file ("Reruzov Sessions", "Reruzov Samples", "Zamoz
    // Sessions") from its first 23 bytes; empty when none matches (a shorter file included).
    static juce::String file_kind (juce::MemoryBlock const& file);
    // Reads the whole file into block; fails for a missing, unreadable, oversized or
    // short-read file, leaving block empty.
    static juce::Result read_file (juce::File const& file, juce::MemoryBlock& block);

    // Upload: file chooser, check, confirmation, the send, the success alert, then the exit
    // step. done gets the send's result once the exit step has started; it is not called when
    // the user chooses no file, cancels, or the file is refused.
    void upload (Done done);
    // Download: the link connects, downloads and asks where to save. done gets the result. The
    // exit step runs whenever the transfer touched the device (the device port is closed or the
    // bootloader port is open), so a failed, cancelled or unsaved download does not leave the
    // device port closed.
    void download (Done done);
    // The exit step: closes the bootloader port; while the device still shows its bootloader,
    // asks the user to press PLAY, then reopens the device port (at once when the bootloader
    // is gone already). Nothing is reopened when the device port is open.
    void exit_bootloader();

    // Whether the device port (port 0) has both directions open.
    bool device_port_open() const;

private:
    void check_and_confirm (juce::File const& file, Done done);
    void send (juce::MemoryBlock&& file, juce::String const& kind, Done done);
    void reconnect();
    // Whether port 0 opened the bootloader's device (its name starts with the device's).
    bool device_port_on_bootloader() const;
    bool transfer_touched_device() const;
    kel_platform::Dialogs* dialogs() const;

    kel_midi::MIDIProcessor* const hub;
    kel_midi::Device_Bootloader* const link;

    JUCE_DECLARE_WEAK_REFERENCEABLE (Bootloader_Transfers)
    juce::WeakReference<Bootloader_Transfers> const m_self { this };
    JUCE_DECLARE_NON_COPYABLE (Bootloader_Transfers)
};

} // namespace kel_kf::Reruzov
