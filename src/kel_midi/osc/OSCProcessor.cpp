#include "kel_midi/osc/OSCProcessor.h"

namespace kel_midi
{

bool OSCProcessor::setup_osc (juce::String const& target_host, int port)
{
    m_sender.disconnect();
    m_open = m_sender.connect (target_host, port);
    return m_open;
}

void OSCProcessor::close()
{
    m_sender.disconnect();
    m_open = false;
}

bool OSCProcessor::send (juce::OSCBundle const& bundle)
{
    return m_open && m_sender.send (bundle);
}

} // namespace kel_midi
