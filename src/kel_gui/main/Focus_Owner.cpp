#include "kel_gui/main/Focus_Owner.h"
#include "kel_gui/controls/Input_Gate.h"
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
    move_listener (m_frame, nullptr);
}

bool Focus_Owner::takes_typing (juce::Component const& component)
{
    return dynamic_cast<juce::TextInputTarget const*> (&component) != nullptr;
}

bool Focus_Owner::listens_to (juce::Component const& focused) const
{
    return &focused != &window && window.isParentOf (&focused) && ! takes_typing (focused)
           && ! window.isCurrentlyBlockedByAnotherModalComponent();
}

bool Focus_Owner::takes_empty_focus() const
{
    auto const* peer = window.getPeer();
    return window.isShowing() && ! window.isCurrentlyBlockedByAnotherModalComponent() && peer != nullptr && peer->isFocused();
}

void Focus_Owner::move_listener (juce::Component::SafePointer<juce::Component>& from, juce::Component* to)
{
    if (from == to)
        return;

    if (from != nullptr)
        from->removeKeyListener (this);

    from = to;

    if (to != nullptr)
        to->addKeyListener (this);
}

void Focus_Owner::listen (juce::Component* holder)
{
    move_listener (m_holder, holder);
}

// The frame hears the keys while it holds the focus and while nothing does (a peer hands those
// to its own component); the window itself, when nothing frames it, hears them without help.
void Focus_Owner::listen_to_frame()
{
    auto* frame = window.getTopLevelComponent();
    move_listener (m_frame, frame != &window ? frame : nullptr);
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
    listen_to_frame();
    auto* focused = juce::Component::getCurrentlyFocusedComponent();
    listen (focused != nullptr && listens_to (*focused) ? focused : nullptr);

    if (focused == nullptr && takes_empty_focus())
        window.grabKeyboardFocus();
}

// Only over a dial: elsewhere the holder's own Up and Down (a list's, a slider's) stay its own.
bool Focus_Owner::keyPressed (juce::KeyPress const& key, juce::Component*)
{
    if (window.isCurrentlyBlockedByAnotherModalComponent())
        return false;

    auto* under = juce::Desktop::getInstance().getMainMouseSource().getComponentUnderMouse();
    auto const over_dial = dynamic_cast<MySlider*> (under) != nullptr && window.isParentOf (under);
    return Input_Gate::dial_step (key) != 0 && over_dial && window.keyPressed (key);
}

} // namespace kel_gui
