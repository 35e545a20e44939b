/*
 * Keeps the text, set-up steps and listeners in the field and builds an editor from them while the
 * field is showing. The watch and the component callbacks lead to update_editor(), which makes or
 * drops the editor; changes made meanwhile go to both the stored state and a live editor.
 */
#include "kel_gui/widgets/Text_Field.h"

#include <algorithm>

namespace kel_gui
{

class Text_Field::Watch : public juce::ComponentMovementWatcher
{
public:
    explicit Watch (Text_Field& field) : juce::ComponentMovementWatcher (&field), m_field (field) {}

    // Nothing to do here, as resized() fits the editor to the field.
    void componentMovedOrResized (bool, bool) override {}
    void componentPeerChanged() override { m_field.update_editor(); }
    void componentVisibilityChanged() override { m_field.update_editor(); }

private:
    Text_Field& m_field;
};

Text_Field::Text_Field (juce::String const& name) : juce::Component (name)
{
    m_watch = std::make_unique<Watch> (*this);
}

Text_Field::~Text_Field()
{
    // The watch goes first, so it cannot call update_editor() during the teardown.
    m_watch.reset();
    m_editor.reset();
}

void Text_Field::configure (std::function<void (juce::TextEditor&)> step)
{
    if (m_editor != nullptr)
        step (*m_editor);

    // Stored even when just applied, because the next editor starts without any set-up.
    m_steps.push_back (std::move (step));
}

void Text_Field::setText (juce::String const& text, juce::NotificationType notification)
{
    m_text = text;

    if (m_editor != nullptr)
        m_editor->setText (text, notification != juce::dontSendNotification);
}

juce::String Text_Field::getText() const
{
    // A live editor holds what the user typed, which m_text lacks until the editor is dropped.
    return m_editor != nullptr ? m_editor->getText() : m_text;
}

void Text_Field::addListener (juce::TextEditor::Listener* listener)
{
    m_listeners.push_back (listener);

    if (m_editor != nullptr)
        m_editor->addListener (listener);
}

void Text_Field::removeListener (juce::TextEditor::Listener* listener)
{
    m_listeners.erase (std::remove (m_listeners.begin(), m_listeners.end(), listener), m_listeners.end());

    if (m_editor != nullptr)
        m_editor->removeListener (listener);
}

void Text_Field::update_editor()
{
    auto const showing = isShowing();

    if (showing && m_editor == nullptr)
    {
        m_editor = std::make_unique<juce::TextEditor> (getName());

        for (auto const& step : m_steps)
            step (*m_editor);

        // Set after the steps, so the text takes their font and colour, and before the listeners
        // are added, so restoring it is not reported as an edit.
        m_editor->setText (m_text, false);

        for (auto* listener : m_listeners)
            m_editor->addListener (listener);

        m_editor->setBounds (getLocalBounds());
        addAndMakeVisible (*m_editor);
    }
    else if (! showing && m_editor != nullptr)
    {
        // Saved before the editor goes, so the next one starts with the same text.
        m_text = m_editor->getText();
        // Out of the tree first: a focused editor hands its focus on while it is still whole.
        removeChildComponent (m_editor.get());
        m_editor.reset();
    }
}

void Text_Field::resized()
{
    if (m_editor != nullptr)
        m_editor->setBounds (getLocalBounds());
}

} // namespace kel_gui
