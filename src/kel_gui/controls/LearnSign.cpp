#include "kel_gui/controls/LearnSign.h"
#include "kel_gui/panels/Toolkit_Window.h"
#include "kel_midi/MIDIPort.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace kel_gui::LearnSign
{

namespace
{
    juce::Component::SafePointer<juce::BubbleMessageComponent> current;
}

void show (juce::Component& control, kel_midi::MIDIPort const& port, juce::String const& name)
{
    hide();

    // Inside the editor, in front of its pages (the window may be larger than what shows).
    juce::Component* host = control.findParentComponentOfClass<juce::AudioProcessorEditor>();

    if (host == nullptr)
        if (auto* window = control.findParentComponentOfClass<Toolkit_Window>())
            host = &window->window_component();

    if (host == nullptr || ! control.isShowing())
        return;

    auto* sign = new juce::BubbleMessageComponent();
    sign->setName ("LearnSign");
    host->addChildComponent (sign);

    juce::AttributedString text;
    text.append (port.is_in_open() ? "MIDI Learn: move a knob or fader\non your control surface for\n" + name
                                   : juce::String ("No control surface MIDI input is open,\nso nothing can be learned.\n"
                                                   "Please select one in Control Surface MIDI\non the Settings page."),
                 juce::Font (15.0f), juce::Colours::white);
    text.setJustification (juce::Justification::centred);
    // Above or below the control, whichever has more of the window's showing part (the
    // editor may reach past the window's edge).
    auto const* top = host->getTopLevelComponent();
    auto const showing = host->getLocalBounds().getIntersection (host->getLocalArea (top, top->getLocalBounds()));
    auto const at = host->getLocalArea (&control, control.getLocalBounds());
    sign->setAllowedPlacement (at.getCentreY() > showing.getCentreY() ? juce::BubbleComponent::above
                                                                      : juce::BubbleComponent::below);
    // Stays until the learn arrives or a click takes it away; deletes itself when hidden.
    sign->showAt (&control, text, 0, true, true);
    current = sign;
}

void hide()
{
    delete current.getComponent();
}

} // namespace kel_gui::LearnSign
