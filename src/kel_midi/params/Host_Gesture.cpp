#include "kel_midi/params/Host_Gesture.h"
#include "kel_midi/params/Parameter.h"
#include "kel_midi/params/Parameters.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <stdexcept>

namespace kel_midi
{

namespace
{
    // The number of Start_Up scopes open on this thread.
    thread_local int t_start_ups = 0;

    bool hears (Parameters const& registry, Parameter const& p, Host_Gesture::Kind kind)
    {
        switch (kind)
        {
            case Host_Gesture::Kind::push:    return registry.takes_pushes (p);
            case Host_Gesture::Kind::mirror:  return registry.follows_in_host (p);
            case Host_Gesture::Kind::mapping: return p.host_index != -1;
        }

        return false;
    }
}

Host_Gesture::Start_Up::Start_Up() { ++t_start_ups; }

Host_Gesture::Start_Up::~Start_Up() { --t_start_ups; }

bool Host_Gesture::Start_Up::on_this_thread() { return t_start_ups > 0; }

Host_Gesture::Host_Gesture (Parameters const& registry, Parameter& p, Kind kind) : m_p (p)
{
    auto* host = p.host_param;

    // A gesture needs the processor the host parameter belongs to.
    if (host == nullptr || host->getParameterIndex() < 0 || ! may_talk_to_host() || Start_Up::on_this_thread())
        return;

    if (! hears (registry, p, kind))
        return;

    m_counted = true;

    if (p.host_gestures.fetch_add (1) == 0)
        host->beginChangeGesture();
}

Host_Gesture::~Host_Gesture()
{
    if (m_counted && m_p.host_gestures.fetch_add (-1) == 1)
        m_p.host_param->endChangeGesture();
}

bool Host_Gesture::may_talk_to_host()
{
    auto const* messages = juce::MessageManager::getInstanceWithoutCreating();
    return messages != nullptr && messages->currentThreadHasLockedMessageManager();
}

bool Host_Gesture::send (Parameter& p, float fraction)
{
    // Only one thread sends, so no other can be between the check and the mark.
    if (p.host_param == nullptr || ! may_talk_to_host() || p.host_sender.load() != nullptr)
        return false;

    p.host_sender = juce::Thread::getCurrentThreadId();

    try
    {
        p.host_param->setValueNotifyingHost (fraction);
    }
    catch (std::exception const&)
    {
        // A VST3 host whose parameter table is still being built (on its own thread) refuses
        // the value: its SDK throws. It reads the value itself once the table is complete, and
        // the thread that pushed (the plug-in's message thread) must go on.
    }

    p.host_sender = nullptr;
    return true;
}

} // namespace kel_midi
