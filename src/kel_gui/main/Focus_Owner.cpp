#include "kel_gui/main/Focus_Owner.h"

namespace kel_gui
{

Focus_Owner::Focus_Owner (juce::Component& owner) : window (owner)
{
    window.setWantsKeyboardFocus (true);
    juce::Desktop::getInstance().addFocusChangeListener (this);
}

Focus_Owner::~Focus_Owner()
{
    juce::Desktop::getInstance().removeFocusChangeListener (this);
}

bool Focus_Owner::takes_typing (juce::Component const* component)
{
    return dynamic_cast<juce::TextInputTarget const*> (component) != nullptr;
}

bool Focus_Owner::should_take (juce::Component const* focused) const
{
    if (focused == &window || ! window.isShowing() || window.isCurrentlyBlockedByAnotherModalComponent())
        return false;

    if (focused == nullptr)
    {
        auto const* peer = window.getPeer();
        return peer != nullptr && peer->isFocused();
    }

    return window.isParentOf (focused) && ! takes_typing (focused);
}

// The desktop hands every listener the holder it saw first; another window's owner may have
// moved the focus since, so the holder is read again.
void Focus_Owner::globalFocusChanged (juce::Component*)
{
    if (should_take (juce::Component::getCurrentlyFocusedComponent()))
        window.grabKeyboardFocus();
}

} // namespace kel_gui
