/*
 * Packs a kind and a value into one command id, and unpacks it when the message comes back through
 * handle. Each followed parameter leaves a token in registrations, which forget uses to take the
 * callback off again. Both routes, direct and posted, end in the same apply function.
 */
#include "kel_gui/vmod/Posted_Values.h"

namespace kel_gui
{

int Posted_Values::command_id (int kind, int value)
{
    jassert (juce::isPositiveAndBelow (kind, max_kinds));
    // Kind 1 with value 5 gives 16777216 + 1048576 + 5 + 524288 = 18350085. The limit keeps a
    // large value from running into the next kind's range.
    return base + kind_span * kind + juce::jlimit (-value_offset, value_offset - 1, value) + value_offset;
}

bool Posted_Values::decode (int id, int& kind, int& value)
{
    if (id < base)
        return false;

    auto const relative = id - base;
    kind = relative / kind_span;
    value = relative - kind * kind_span - value_offset;
    // Both outputs have been written by now, even when the kind is too high and the result is
    // false.
    return kind < max_kinds;
}

Posted_Values::Posted_Values (juce::Component& owner_component, Apply apply_value)
    : owner (owner_component), apply (std::move (apply_value))
{
    // postCommandMessage takes a weak reference to the owner: its shared part is made here, on
    // the message thread, so that callbacks on other threads only read it.
    juce::Component::SafePointer<juce::Component> const make_weak_reference (&owner);
}

Posted_Values::~Posted_Values()
{
    forget();
}

void Posted_Values::follow (kel_midi::Parameter* parameter, int kind, bool call_now)
{
    if (parameter == nullptr)
        return;

    auto const token = parameter->set_value_updated_callback ([this, kind] (int value) { return arrived (kind, value); },
                                                              call_now);
    registrations.push_back ({ parameter, token });
}

void Posted_Values::forget()
{
    for (auto const& r : registrations)
        r.parameter->remove_value_updated_callback (r.token);

    // With the list empty, the destructor's own call after an earlier forget does nothing more.
    registrations.clear();
}

bool Posted_Values::arrived (int kind, int value)
{
    if (juce::MessageManager::existsAndIsCurrentThread())
        apply (kind, value);
    else
        owner.postCommandMessage (command_id (kind, value));

    return true;
}

bool Posted_Values::handle (int id)
{
    int kind = 0, value = 0;

    if (! decode (id, kind, value))
        return false;

    apply (kind, value);
    return true;
}

juce::StringArray Posted_Values::followed_keys() const
{
    juce::StringArray keys;

    for (auto const& r : registrations)
        keys.add (r.parameter->key);

    return keys;
}

} // namespace kel_gui
