#include "kel_gui/main/Focus_Owner.h"
#include "kel_gui/sliders/MySlider.h"

namespace kel_gui
{

Focus_Owner::Focus_Owner (juce::Component& owner) : window (owner)
{
    window.setWantsKeyboardFocus (true);
    window.addComponentListener (this);
    juce::Desktop::getInstance().addFocusChangeListener (this);
}

Focus_Owner::~Focus_Owner()
{
    juce::Desktop::getInstance().removeFocusChangeListener (this);
    window.removeComponentListener (this);
    listen (nullptr);
}

bool Focus_Owner::takes_typing (juce::Component const& component)
{
    return dynamic_cast<juce::TextInputTarget const*> (&component) != nullptr;
}

// A holder inside the window, or the frame around it: keys sent to the frame never reach the
// window, since a key goes from its holder up to the holder's parents only.
bool Focus_Owner::listens_to (juce::Component const& focused) const
{
    auto const inside = &focused != &window && window.isParentOf (&focused) && ! takes_typing (focused);
    auto const around = focused.isParentOf (&window);
    return (inside || around) && ! window.isCurrentlyBlockedByAnotherModalComponent();
}

bool Focus_Owner::takes_empty_focus() const
{
    auto const* peer = window.getPeer();
    return window.isShowing() && ! window.isCurrentlyBlockedByAnotherModalComponent() && peer != nullptr && peer->isFocused();
}

void Focus_Owner::listen (juce::Component* holder)
{
    if (m_holder == holder)
        return;

    if (m_holder != nullptr)
        m_holder->removeKeyListener (this);

    m_holder = holder;

    if (holder != nullptr)
        holder->addKeyListener (this);
}

// The desktop hands every listener the holder it saw first; another window's owner may have
// moved the focus since, so the holder is read again.
void Focus_Owner::globalFocusChanged (juce::Component*)
{
    follow_focus();
}

void Focus_Owner::componentParentHierarchyChanged (juce::Component&)
{
    follow_focus();
}

void Focus_Owner::componentVisibilityChanged (juce::Component&)
{
    follow_focus();
}

void Focus_Owner::follow_focus()
{
    auto* focused = juce::Component::getCurrentlyFocusedComponent();
    listen (focused != nullptr && listens_to (*focused) ? focused : nullptr);

    if (focused == nullptr && takes_empty_focus())
        window.grabKeyboardFocus();
}

// Only over a dial: elsewhere the holder's own Up and Down (a list's, a slider's) stay its own.
bool Focus_Owner::keyPressed (juce::KeyPress const& key, juce::Component*)
{
    auto const code = key.getKeyCode();
    auto* under = juce::Desktop::getInstance().getMainMouseSource().getComponentUnderMouse();
    auto const over_dial = dynamic_cast<MySlider*> (under) != nullptr && window.isParentOf (under);
    return (code == juce::KeyPress::upKey || code == juce::KeyPress::downKey) && over_dial && window.keyPressed (key);
}

} // namespace kel_gui
