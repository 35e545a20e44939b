#include "kel_gui/panels/Value_Attachment.h"
#include "kel_midi/params/Parameters.h"

#include <type_traits>

namespace kel_gui
{

static_assert (std::is_same_v<kel_midi::Parameter::Callback_Token, long long>, "the token is kept as a long long");

Value_Attachment::Value_Attachment (kel_midi::Parameter* parameter, Apply apply)
    : Value_Attachment (parameter, std::move (apply), Options {})
{
}

Value_Attachment::Value_Attachment (kel_midi::Parameter* parameter, Apply apply, Options options)
    : m_parameter (parameter), m_apply (std::move (apply)), m_queued (options.queued)
{
    if (m_parameter == nullptr || options.source != Source::value)
        return;

    m_token = m_parameter->set_value_updated_callback (this, kel_midi::First_Value::skipped, m_queued);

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

    if (m_queued_posts.load())
        if (auto* registry = m_parameter->owner)
            registry->remove_updates (this);
}

void Value_Attachment::post (int value)
{
    if (juce::MessageManager::existsAndIsCurrentThread())
        return m_apply (value);

    if (m_parameter == nullptr || m_parameter->owner == nullptr)
        return;

    m_queued_posts = true;
    m_parameter->owner->add_update ({ this, m_parameter, value, m_queued });
}

void Value_Attachment::parameter_updated (kel_midi::Parameter const&, int value)
{
    m_apply (value);
}

} // namespace kel_gui
