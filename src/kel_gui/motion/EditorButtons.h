#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <initializer_list>

namespace kel_app { class AudioApp_Interface; }
namespace kel_midi { class Preset; }

namespace kel_gui
{

// The buttons of a sequence editor ("Send", "Copy", "Paste", "Load", "Save"): a row over the
// editor on touch screens, a column at its left elsewhere. Returns the area left for the
// editor itself. Message thread.
juce::Rectangle<int> lay_out_editor_buttons (juce::Rectangle<int> area, std::initializer_list<juce::Button*> buttons,
                                             bool touch);

// The "Send" colours: edits the device has not received, and in step with the device.
inline juce::Colour unsent_colour() { return juce::Colours::darkred; }
inline juce::Colour sent_colour() { return juce::Colours::darkgrey; }

// Paints "Send" in the unsent colour while there are edits the device has not received.
void show_unsent (juce::Button& send, bool unsent);

// The temporary patch the editors load files into and save them from; null without one.
kel_midi::Preset* editor_temp_patch (kel_app::AudioApp_Interface* app);

} // namespace kel_gui
