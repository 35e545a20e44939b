#pragma once

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

namespace kf_test
{

// A window on the desktop that is a drag-and-drop container, fed real mouse events through its
// peer (a drag can only start from a mouse source that is dragging).
class Drag_Window : public juce::Component, public juce::DragAndDropContainer
{
public:
    Drag_Window()
    {
        setBounds (100, 100, 300, 100);
        addToDesktop (0);
        setVisible (true);
    }

    ~Drag_Window() override { removeFromDesktop(); }

    void mouse (juce::Point<float> pos, juce::ModifierKeys mods)
    {
        auto* peer = getPeer();
        ASSERT_NE (peer, nullptr);
        peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, pos, mods,
                                juce::MouseInputSource::defaultPressure, 0.0f, ++time);
    }

    juce::String started;

protected:
    void dragOperationStarted (juce::DragAndDropTarget::SourceDetails const& d) override { started = d.description; }

private:
    juce::int64 time = juce::Time::currentTimeMillis();
};

} // namespace kf_test
