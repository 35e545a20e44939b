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

bool Focus_Owner::moves_a_choice (juce::KeyPress const& key)
{
    using K = juce::KeyPress;
    auto const mods = key.getModifiers();

    if (mods.isCtrlDown() || mods.isAltDown() || mods.isCommandDown())
        return false;

    for (auto const code : { K::upKey, K::downKey, K::leftKey, K::rightKey, K::pageUpKey, K::pageDownKey, K::homeKey, K::endKey })
        if (key.getKeyCode() == code)
            return true;

    return false;
}

bool Focus_Owner::holds_a_choice (juce::Component const& holder)
{
    auto& c = const_cast<juce::Component&> (holder);
    return dynamic_cast<juce::ComboBox*> (&c) != nullptr || c.findParentComponentOfClass<juce::ComboBox>() != nullptr;
}

// Over a dial the window turns it (or, where the gate refuses, uses the key and turns nothing).
// Elsewhere the holder's own keys stay its own, but for a combo whose grid has closed: its
// arrows act on it only while the pointer is over it, as every other key acts on the control
// under the pointer, and go to no other control.
bool Focus_Owner::keyPressed (juce::KeyPress const& key, juce::Component* origin)
{
    if (window.isCurrentlyBlockedByAnotherModalComponent())
        return false;

    auto* under = juce::Desktop::getInstance().getMainMouseSource().getComponentUnderMouse();
    auto const over_dial = dynamic_cast<MySlider*> (under) != nullptr && window.isParentOf (under);

    if (Input_Gate::dial_step (key) != 0 && over_dial)
        return window.keyPressed (key);

    if (origin == nullptr || origin != m_holder.getComponent() || ! holds_a_choice (*origin) || ! moves_a_choice (key))
        return false;

    auto const over_holder = under != nullptr && (under == origin || origin->isParentOf (under));
    return ! (over_holder && Input_Gate::accepts (*origin));
}

} // namespace kel_gui
