/*
 * Enter and move events of the watched component and its children go to follow, which compares the
 * component and its tip with the remembered pair and then shows, hides or starts the delay. When
 * the delay ends, timerCallback checks that the pair still holds before it shows the tip. Presses
 * and wheel turns go to dismiss, which blocks the remembered tip until follow meets another. hide
 * records the time that follow reads to let the next tip skip the delay.
 */
#include "kel_audio_app/Hover_Tooltips.h"

namespace kel_audio_app
{

namespace
{
    // As juce::TooltipWindow: a jump this far restarts the delay, and a tip that comes this soon
    // after the last went shows at once.
    constexpr int jump_distance = 12;
    constexpr juce::uint32 follow_on_ms = 500;
}

Hover_Tooltips::Tip::Tip()
{
    setAlwaysOnTop (true);
    setOpaque (true);
    setAccessible (false);
}

Hover_Tooltips::Hover_Tooltips (juce::Component& watched, int delay_ms)
    : m_watched (watched), m_delay_ms (delay_ms)
{
    // The flag true brings in events of nested children too, with eventComponent naming the one
    // concerned. The destructor uses m_watched again, so the watched component must outlive this
    // object.
    m_watched.addMouseListener (this, true);
}

Hover_Tooltips::~Hover_Tooltips()
{
    m_watched.removeMouseListener (this);
}

juce::String Hover_Tooltips::shown_tip() const
{
    return m_tip.isVisible() ? m_tip.text : juce::String();
}

juce::String Hover_Tooltips::tip_for (juce::Component& component)
{
    if (juce::ModifierKeys::currentModifiers.isAnyMouseButtonDown() || component.isCurrentlyBlockedByAnotherModalComponent())
        return {};

    auto* client = dynamic_cast<juce::TooltipClient*> (&component);
    return client != nullptr ? client->getTooltip() : juce::String();
}

void Hover_Tooltips::follow (juce::MouseEvent const& e)
{
    if (e.eventComponent == nullptr)
        return;

    auto const position = e.getScreenPosition();
    auto const tip = tip_for (*e.eventComponent);
    auto const jumped = position.getDistanceFrom (m_position) > jump_distance;
    // The text counts as well as the component, so one component that changes its tip under the
    // mouse starts afresh.
    auto const changed = e.eventComponent != m_under.getComponent() || tip != m_under_tip;
    m_position = position;

    if (! changed)
    {
        if (jumped && ! m_dismissed && ! m_tip.isVisible() && tip.isNotEmpty())
            startTimer (m_delay_ms);

        return;
    }

    m_under = e.eventComponent;
    m_under_tip = tip;
    m_dismissed = false;
    // Unsigned subtraction survives the counter's wrap: hidden at 0xFFFFFF00 and now 0x64 gives
    // 356 ms, which still follows on.
    auto const follows_on = m_tip.isVisible() || now() - m_hidden_at < follow_on_ms;

    if (tip.isEmpty())
    {
        stopTimer();
        hide();
    }
    else if (follows_on)
    {
        stopTimer();
        show (tip, position);
    }
    else
    {
        startTimer (m_delay_ms);
    }
}

void Hover_Tooltips::mouseExit (juce::MouseEvent const& e)
{
    // Between two children the next one's enter follows at once, and its tip shows at once.
    if (e.eventComponent == m_under.getComponent())
    {
        stopTimer();
        hide();
        m_under = nullptr;
        m_under_tip = {};
    }
}

void Hover_Tooltips::dismiss()
{
    // m_under and m_under_tip stay set, so further moves over the same tip count as unchanged and
    // cannot bring it back.
    stopTimer();
    hide();
    m_dismissed = true;
}

void Hover_Tooltips::timerCallback()
{
    // A juce::Timer repeats until stopped; the delay must end once.
    stopTimer();

    // During the delay the component may have been deleted, which empties the SafePointer, or its
    // tip may have changed.
    if (m_under == nullptr || m_dismissed || m_under_tip.isEmpty() || tip_for (*m_under) != m_under_tip)
        return;

    show (m_under_tip, m_position);
}

void Hover_Tooltips::show (juce::String const& tip, juce::Point<int> screen_position)
{
    auto const* display = juce::Desktop::getInstance().getDisplays().getDisplayForPoint (screen_position);
    auto const area = display != nullptr ? display->userArea : m_watched.getScreenBounds();

    m_tip.text = tip;
    m_tip.setBounds (m_tip.getLookAndFeel().getTooltipBounds (tip, screen_position, area));

    if (! m_tip.isOnDesktop())
        m_tip.addToDesktop (juce::ComponentPeer::windowHasDropShadow | juce::ComponentPeer::windowIsTemporary
                            | juce::ComponentPeer::windowIgnoresKeyPresses | juce::ComponentPeer::windowIgnoresMouseClicks);

    m_tip.setVisible (true);
    m_tip.toFront (false);
    m_tip.repaint();
}

void Hover_Tooltips::hide()
{
    // Without this return, hiding nothing would renew m_hidden_at and the next tip would wrongly
    // skip its delay.
    if (! m_tip.isVisible())
        return;

    m_tip.setVisible (false);
    m_tip.removeFromDesktop();
    m_tip.text = {};
    m_hidden_at = now();
}

} // namespace kel_audio_app
