#pragma once

#include "kel_gui/presets/FileBrowserComponent.h"
#include "support/MessagePump.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace kf_test
{

// Highlights a file in a file browser's tree as a click does, once the tree shows it.
inline bool highlight (kel_gui::FileBrowserComponent& browser, juce::File const& file)
{
    for (auto* child : browser.getChildren())
        if (auto* tree = dynamic_cast<juce::FileTreeComponent*> (child))
            return pump_until ([&]
            {
                tree->setSelectedFile (file);
                return browser.getHighlightedFile() == file;
            });

    return false;
}

// The platform's alert window once it is the modal one; null when none opens.
inline juce::AlertWindow* wait_for_alert()
{
    juce::AlertWindow* alert = nullptr;
    pump_until ([&]
    {
        alert = dynamic_cast<juce::AlertWindow*> (juce::Component::getCurrentlyModalComponent());
        return alert != nullptr;
    });
    return alert;
}

// One of the alert's buttons by its text; null when it has none.
inline juce::TextButton* alert_button (juce::AlertWindow& alert, juce::String const& text)
{
    for (int i = 0; i < alert.getNumChildComponents(); ++i)
        if (auto* button = dynamic_cast<juce::TextButton*> (alert.getChildComponent (i)))
            if (button->getButtonText() == text)
                return button;

    return nullptr;
}

} // namespace kf_test
