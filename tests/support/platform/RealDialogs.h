#pragma once

#include "kel_gui/presets/FileBrowserComponent.h"
#include "platform/JuceDialogs.h"
#include "platform/Platform.h"
#include "support/platform/MessagePump.h"
#include "support/views/Screenshots.h"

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

// The platform's own dialogs in place of the scripted ones while it lives.
struct Real_Dialogs
{
    explicit Real_Dialogs (kel_platform::Platform& p, kel_platform::PlatformInfo const& info)
        : platform (p), real (std::make_unique<kel_platform::JuceDialogs> (info))
    {
        std::swap (platform.dialogs, real);
    }

    ~Real_Dialogs() { std::swap (platform.dialogs, real); }

    kel_platform::Platform& platform;
    std::unique_ptr<kel_platform::Dialogs> real;
};

// Saves the platform's alert for review, then presses one of its buttons and waits until
// every dialog of dialogs has closed.
inline bool shoot_and_press (juce::AlertWindow& alert, juce::String const& picture, juce::String const& button,
                             kel_platform::Dialogs const& dialogs)
{
    pump_pending();
    save_png (alert.createComponentSnapshot (alert.getLocalBounds()), picture);
    auto* b = alert_button (alert, button);

    if (b == nullptr)
        return false;

    b->triggerClick();
    auto const closed = pump_until ([&dialogs] { return dialogs.num_open() == 0; });
    pump_pending();
    return closed;
}

} // namespace kf_test
