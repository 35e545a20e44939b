#include "platform/JuceMidiBackend.h"

#include <juce_audio_devices/juce_audio_devices.h>

#include <mutex>
#include <unistd.h>

namespace kel_platform
{

namespace
{

char const* const sequencer_path = "/dev/snd/seq";

// All JUCE ports of the process share one ALSA client, and with it the buffer that encodes
// long (SysEx) events, so sends are serialised across every output, not just per output.
std::mutex& alsa_send_lock()
{
    static std::mutex lock;
    return lock;
}

bool is_number (juce::String const& text)
{
    return text.isNotEmpty() && text.containsOnly ("0123456789");
}

// "Reruzov MIDI 1 20:0" -> "Reruzov MIDI 1"
juce::String strip_port_address (juce::String const& name)
{
    auto const space = name.lastIndexOfChar (' ');
    if (space <= 0)
        return name;

    auto const tail = name.substring (space + 1);
    auto const colon = tail.indexOfChar (':');
    if (colon < 0 || ! is_number (tail.substring (0, colon)) || ! is_number (tail.substring (colon + 1)))
        return name;

    return name.substring (0, space).trimEnd();
}

class Juce_Input : public MidiBackend::Input, private juce::MidiInputCallback
{
public:
    explicit Juce_Input (MidiBackend::Input_Sink& sink) : m_sink (sink) {}

    // Closing the JUCE port waits for a callback in progress, so the sink is safe to destroy
    // once this object is gone.
    ~Juce_Input() override
    {
        if (m_input != nullptr)
            m_input->stop();
        m_input.reset();
    }

    bool open (juce::String const& id)
    {
        m_input = juce::MidiInput::openDevice (id, this);
        return m_input != nullptr;
    }

    bool create_virtual (juce::String const& name)
    {
        m_input = juce::MidiInput::createNewDevice (name, this);
        m_virtual = true;
        return m_input != nullptr;
    }

    MidiBackend::Device device() const override
    {
        auto const name = m_input->getName();
        return { m_virtual ? name : JuceMidiBackend::normalise_name (name), m_input->getIdentifier() };
    }

    void start() override { m_input->start(); }
    void stop() override { m_input->stop(); }

private:
    void handleIncomingMidiMessage (juce::MidiInput*, juce::MidiMessage const& message) override
    {
        m_sink.handle_incoming (message);
    }

    MidiBackend::Input_Sink& m_sink;
    std::unique_ptr<juce::MidiInput> m_input;   // declared last: closed before the rest goes
    bool m_virtual = false;
};

class Juce_Output : public MidiBackend::Output
{
public:
    Juce_Output (std::unique_ptr<juce::MidiOutput> output, bool is_virtual)
        : m_output (std::move (output)), m_virtual (is_virtual) {}

    MidiBackend::Device device() const override
    {
        auto const name = m_output->getName();
        return { m_virtual ? name : JuceMidiBackend::normalise_name (name), m_output->getIdentifier() };
    }

    void send (juce::MidiMessage const& message) override
    {
        std::lock_guard<std::mutex> lock (alsa_send_lock());
        m_output->sendMessageNow (message);
    }

private:
    std::unique_ptr<juce::MidiOutput> m_output;
    bool m_virtual;
};

juce::Array<MidiBackend::Device> to_devices (juce::Array<juce::MidiDeviceInfo> const& infos)
{
    juce::Array<MidiBackend::Device> devices;
    for (auto const& info : infos)
        devices.add ({ JuceMidiBackend::normalise_name (info.name), info.identifier });
    return devices;
}

bool same_devices (juce::Array<MidiBackend::Device> const& a, juce::Array<MidiBackend::Device> const& b)
{
    if (a.size() != b.size())
        return false;

    for (int i = 0; i < a.size(); ++i)
        if (a.getReference (i).name != b.getReference (i).name || a.getReference (i).id != b.getReference (i).id)
            return false;

    return true;
}

} // namespace

bool JuceMidiBackend::Snapshot::operator== (Snapshot const& other) const
{
    return same_devices (inputs, other.inputs) && same_devices (outputs, other.outputs);
}

JuceMidiBackend::JuceMidiBackend() = default;

JuceMidiBackend::~JuceMidiBackend()
{
    stopTimer();
}

bool JuceMidiBackend::is_available() const
{
    return ::access (sequencer_path, R_OK | W_OK) == 0;
}

juce::String JuceMidiBackend::get_unavailable_reason() const
{
    if (is_available())
        return {};

    if (! juce::File (sequencer_path).exists())
        return "No ALSA sequencer (" + juce::String (sequencer_path) + ")";

    return "No permission to use the ALSA sequencer (" + juce::String (sequencer_path) + ")";
}

// The rules, in order:
//  1. Surrounding white space goes.
//  2. A trailing " <client>:<port>" address, as aconnect and amidi print it, goes:
//     "Reruzov:Reruzov MIDI 1 20:0" -> "Reruzov:Reruzov MIDI 1".
//  3. A "Client:" prefix (up to the first colon) goes, leaving the port name:
//     "Midi Through:Midi Through Port-0" -> "Midi Through Port-0". An empty port leaves the client.
//  4. snd-usb-audio names a device's first port "<client> MIDI 1". When the port name is the
//     client name plus " MIDI 1", the client name is the device: "Reruzov:Reruzov MIDI 1" ->
//     "Reruzov". JUCE shows the port name alone, so without a client prefix a trailing
//     " MIDI 1" is taken to repeat the client: "Reruzov MIDI 1" -> "Reruzov".
//     Only port 1: "Reruzov MIDI 2" stays as it is, so a second port keeps a name of its own,
//     and a name that merely ends in "MIDI" ("Reruzov Zezozi MIDI") is left alone.
//  5. A name that would become empty stays as it was after step 1.
juce::String JuceMidiBackend::normalise_name (juce::String const& alsa_name)
{
    auto const trimmed = alsa_name.trim();
    auto name = strip_port_address (trimmed);

    juce::String client;
    auto const colon = name.indexOfChar (':');
    if (colon > 0)
    {
        client = name.substring (0, colon).trim();
        name = name.substring (colon + 1).trim();
        if (name.isEmpty())
            return client;
    }

    static juce::String const first_port_suffix (" MIDI 1");
    if (name.endsWith (first_port_suffix))
    {
        auto const base = name.dropLastCharacters (first_port_suffix.length()).trimEnd();
        if (base.isNotEmpty() && (client.isEmpty() || base == client))
            return base;
    }

    return name.isNotEmpty() ? name : trimmed;
}

JuceMidiBackend::Snapshot JuceMidiBackend::scan()
{
    if (! is_available())
        return {};

    return { to_devices (juce::MidiInput::getAvailableDevices()), to_devices (juce::MidiOutput::getAvailableDevices()) };
}

juce::Array<MidiBackend::Device> JuceMidiBackend::list_inputs()
{
    if (! is_available())
        return {};
    return to_devices (juce::MidiInput::getAvailableDevices());
}

juce::Array<MidiBackend::Device> JuceMidiBackend::list_outputs()
{
    if (! is_available())
        return {};
    return to_devices (juce::MidiOutput::getAvailableDevices());
}

std::unique_ptr<MidiBackend::Input> JuceMidiBackend::open_input (juce::String const& id, Input_Sink& sink)
{
    if (! is_available() || id.isEmpty())
        return nullptr;

    auto input = std::make_unique<Juce_Input> (sink);
    if (! input->open (id))
        return nullptr;
    return input;
}

std::unique_ptr<MidiBackend::Output> JuceMidiBackend::open_output (juce::String const& id)
{
    if (! is_available() || id.isEmpty())
        return nullptr;

    auto output = juce::MidiOutput::openDevice (id);
    if (output == nullptr)
        return nullptr;
    return std::make_unique<Juce_Output> (std::move (output), false);
}

std::unique_ptr<MidiBackend::Input> JuceMidiBackend::create_virtual_input (juce::String const& name, Input_Sink& sink)
{
    if (! is_available() || name.isEmpty())
        return nullptr;

    auto input = std::make_unique<Juce_Input> (sink);
    if (! input->create_virtual (name))
        return nullptr;
    return input;
}

std::unique_ptr<MidiBackend::Output> JuceMidiBackend::create_virtual_output (juce::String const& name)
{
    if (! is_available() || name.isEmpty())
        return nullptr;

    auto output = juce::MidiOutput::createNewDevice (name);
    if (output == nullptr)
        return nullptr;
    return std::make_unique<Juce_Output> (std::move (output), true);
}

void JuceMidiBackend::set_devices_changed_callback (std::function<void()> callback)
{
    m_devices_changed = std::move (callback);

    if (m_devices_changed)
    {
        m_last_seen = scan();
        startTimer (poll_interval_ms);
    }
    else
    {
        stopTimer();
    }
}

void JuceMidiBackend::poll_devices()
{
    auto now = scan();
    if (now == m_last_seen)
        return;

    m_last_seen = std::move (now);

    if (auto callback = m_devices_changed)   // a copy: the callback may replace itself
        callback();
}

} // namespace kel_platform
