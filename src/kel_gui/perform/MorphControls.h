#pragma once

#include "kel_gui/buttons/MyToggleButton.h"
#include "kel_gui/panels/UIComponent_Base.h"
#include "kel_gui/sliders/MySlider.h"

namespace kel_midi { class MIDIProcessor; }

namespace kel_gui
{

// The morph panel: the morph position between two patches and "Exclude Morph", which puts the
// editor into the mode where clicked controls and section headers are excluded from morphing.
// The exclusion toggle reports its new state to the listeners and has the main window colour its
// section headers (the window enters or leaves the mode itself).
// Choosing the two patches and running the morph belong to the full panel; the position slider
// only shows its value yet.
//
// Threads: the message thread only.
class MorphControls : public UIComponent_Base, public juce::Button::Listener
{
public:
    // Told when the exclusion toggle changes; the default does nothing, so a listener overrides
    // only what it handles.
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void exclude_morph (bool) {}
    };

    explicit MorphControls (kel_app::AudioApp_Interface* app);
    ~MorphControls() override;

    // Adding a listener twice keeps one entry.
    void add_listener (Listener* l) { listeners.add (l); }
    void remove_listener (Listener* l) { listeners.remove (l); }
    bool has_listener (Listener* l) const { return listeners.contains (l); }
    int num_listeners() const { return listeners.size(); }

    // juce::Button::Listener: "Exclude Morph".
    void buttonClicked (juce::Button* button) override;
    // juce::Component: one row.
    void resized() override;

    kel_midi::MIDIProcessor* midi_hub = nullptr;   // not owned; fetched by the window when unknown

    MyToggleButton exclude_toggle { "Exclude Morph" };
    MySlider morph_slider { "Morph" };

private:
    juce::ListenerList<Listener> listeners;

    JUCE_DECLARE_NON_COPYABLE (MorphControls)
};

} // namespace kel_gui
