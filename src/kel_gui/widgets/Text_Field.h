#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <vector>

namespace kel_gui
{

// A text field that holds its juce::TextEditor only while the field is showing on screen.
//
// In JUCE 7 every TextEditor registers a global mouse listener for its whole life, and while any
// global mouse listener exists the desktop polls the mouse every 100 ms: a page that builds its
// editors at start-up, even hidden, keeps a plug-in instance waking ten times a second with
// nothing to do. The field keeps what its editor is set up with (the text, the set-up steps, the
// listeners) and gives it to each editor it makes; an editor's text stays when the editor goes.
// The editor fills the field.
//
// Threads: the message thread.
class Text_Field : public juce::Component
{
public:
    explicit Text_Field (juce::String const& name);
    ~Text_Field() override;

    // A set-up step (colours, font, flags, tooltip): applied to the editor now, if there is one,
    // and to every editor made later, in the order given.
    void configure (std::function<void (juce::TextEditor&)> step);

    void setText (juce::String const& text, juce::NotificationType notification = juce::dontSendNotification);
    juce::String getText() const;

    void addListener (juce::TextEditor::Listener* listener);
    void removeListener (juce::TextEditor::Listener* listener);

    // The editor while the field shows, else null.
    juce::TextEditor* editor() const { return m_editor.get(); }
    // Whether that editor is this field's.
    bool holds (juce::TextEditor const& editor) const { return m_editor.get() == &editor; }

    // Makes or drops the editor as the field comes on screen or leaves it. Called by the field's
    // watch of itself and its parents; call it after a change the watch does not see.
    void update_editor();

    void resized() override;
    void visibilityChanged() override { update_editor(); }
    void parentHierarchyChanged() override { update_editor(); }

private:
    // Tells the field when it or a parent is shown, hidden or put on or off the desktop.
    class Watch;

    juce::String m_text;
    std::vector<std::function<void (juce::TextEditor&)>> m_steps;
    std::vector<juce::TextEditor::Listener*> m_listeners;
    std::unique_ptr<juce::TextEditor> m_editor;
    std::unique_ptr<Watch> m_watch;

    JUCE_DECLARE_NON_COPYABLE (Text_Field)
};

} // namespace kel_gui
