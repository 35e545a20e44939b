/*
 * Carries a parameter's values to a view's apply function. hand_over applies a value at once on
 * the message thread; from another thread it puts the value into the registry's queue, and
 * parameter_updated applies it on delivery. In latest-value mode the two share an atomic value and
 * a flag that says a delivery is waiting.
 */
#include "kel_gui/panels/Value_Attachment.h"
#include "kel_midi/params/Parameters.h"

#include <type_traits>

namespace kel_gui
{

static_assert (std::is_same_v<kel_midi::Parameter::Callback_Token, long long>, "the token is kept as a long long");

Value_Attachment::Value_Attachment (kel_midi::Parameter* parameter, Apply apply)
    : Value_Attachment (parameter, std::move (apply), Options {}, Source::value)
{
}

Value_Attachment::Value_Attachment (kel_midi::Parameter* parameter, Apply apply, Options options)
    : Value_Attachment (parameter, std::move (apply), options, Source::value)
{
}

Value_Attachment::Value_Attachment (kel_midi::Parameter* parameter, Apply apply, Options options, Source source)
    : m_parameter (parameter), m_apply (std::move (apply)), m_queued (options.queued)
{
    // A posted source registers no callback, so m_token stays 0 and the destructor has none to
    // remove.
    if (m_parameter == nullptr || source != Source::value)
        return;

    m_token = m_parameter->set_value_updated_callback ([this] (int value) { hand_over (value); return true; }, false);

    if (options.initial == Initial::current_value)
        m_apply (m_parameter->val);
}

Value_Attachment::~Value_Attachment()
{
    if (m_parameter == nullptr)
        return;

    // Waits for a callback in progress, so nothing is queued for this attachment after it, and
    // drops what it queued.
    if (m_token != 0)
        m_parameter->remove_value_updated_callback (m_token);

    if (m_queued_any.load())
        if (auto* registry = m_parameter->owner)
            registry->remove_updates (this);
}

void Value_Attachment::hand_over (int value)
{
    auto const latest = m_queued == kel_midi::Queued_Values::latest_value;

    // A delivery still waiting shows the newest value, also when that one was set here.
    if (juce::MessageManager::existsAndIsCurrentThread())
    {
        // If a worker queued 5 and 9 is set here before the delivery, the delivery applies 9 again
        // and not the stale 5.
        if (latest)
            m_latest.store (value);

        return m_apply (value);
    }

    auto* registry = m_parameter != nullptr ? m_parameter->owner : nullptr;

    if (registry == nullptr)
        return;

    // The newest value waits here; one delivery in the queue takes whichever is newest then.
    if (latest)
    {
        m_latest.store (value);

        // exchange returns the old flag: true means a delivery is already queued and will read the
        // value just stored.
        if (m_delivery_waiting.exchange (true))
            return;
    }

    m_queued_any = true;
    registry->add_update ({ this, m_parameter, value });
}

void Value_Attachment::parameter_updated (kel_midi::Parameter const&, int value)
{
    if (m_queued == kel_midi::Queued_Values::latest_value)
    {
        // Cleared before the load, so a value stored after the load finds the flag off and queues
        // its own delivery. In the other order that value could be left unshown.
        m_delivery_waiting.store (false);
        value = m_latest.load();
    }

    m_apply (value);
}

//==============================================================================
Value_Mailbox::Value_Mailbox (kel_midi::Parameter* parameter, Apply apply, kel_midi::Queued_Values queued)
    : Value_Attachment (parameter, std::move (apply), queued == kel_midi::Queued_Values::latest_value ? Options {}.latest_only() : Options {},
                        Source::posted)
{
}

} // namespace kel_gui
