#pragma once

#include <juce_osc/juce_osc.h>
#include <atomic>
#include <functional>

namespace kel_midi
{

// The hub's OSC connection: mirrors parameter values to an OSC peer.
class OSCProcessor
{
public:
    // Connects the sender to host:port; true when it is open.
    bool setup_osc (juce::String const& host, int port);
    void close();

    bool is_enabled() const { return m_enabled; }
    void set_enabled (bool enabled) { m_enabled = enabled; }
    bool is_open() const { return m_open; }
    juce::String const& get_prefix() const { return m_prefix; }
    void set_prefix (juce::String prefix) { m_prefix = std::move (prefix); }

    // Sends a bundle in one datagram; false when not open or the send failed.
    bool send (juce::OSCBundle const& bundle);

    // Told when a bundle has been built.
    std::function<void (int messages)> status_observer;

    // The connection settings, kept with the hub's settings.
    juce::String host;
    int in_port = 0;
    int out_port = 0;

private:
    std::atomic<bool> m_enabled { false };
    std::atomic<bool> m_open { false };
    juce::String m_prefix { "/reruzov" };
    juce::OSCSender m_sender;
};

} // namespace kel_midi
