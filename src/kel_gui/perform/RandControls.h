#pragma once

#include "kel_gui/panels/Rand_Panel_Interface.h"
#include "kel_gui/buttons/MyTextButton.h"
#include "kel_gui/buttons/MyToggleButton.h"
#include "kel_gui/combos/MultiCombo.h"
#include "kel_gui/panels/UIComponent_Base.h"
#include "kel_gui/sliders/MySlider.h"

namespace kel_midi { class MIDIProcessor; }

namespace kel_gui
{

// The randomise panel: the randomise mode and amount, "Rand" to randomise every section of the
// randomise mask, and "Exclude Rand", which puts the editor into the mode where clicked
// controls and section headers are excluded from randomising. The exclusion toggle reports
// its new state to the listeners and has the main window colour its section headers (the
// window enters or leaves the mode itself).
//
// Threads: the message thread only.
class RandControls : public UIComponent_Base,
                     public Rand_Panel_Interface,
                     public juce::Button::Listener
{
public:
    // Told when the exclusion toggle changes; the default does nothing, so a listener overrides
    // only what it handles.
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void exclude_rand (bool) {}
    };

    // The mode list's entries, in the registry's mode order (0 absolute ... 3 from patches).
    static juce::StringArray mode_names() { return { "Absolute", "Relative", "Between", "Patches" }; }
    static constexpr int default_amount = 100;   // percent of the full range

    explicit RandControls (kel_app::AudioApp_Interface* app);
    ~RandControls() override;

    // Fills the mode list and selects mode 0 at the default amount. The flag is not read.
    void init (bool);
    using UIComponent_Base::init;

    // Randomises the section (and key filter) through the registry with the panel's mode and
    // amount; all: every parameter, not only dials; update: the controls follow. Nothing happens
    // without a hub.
    void do_rand (int section, juce::String const& filter, bool all, bool update) override;

    // Adding a listener twice keeps one entry.
    void add_listener (Listener* l) { listeners.add (l); }
    void remove_listener (Listener* l) { listeners.remove (l); }
    bool has_listener (Listener* l) const { return listeners.contains (l); }
    int num_listeners() const { return listeners.size(); }

    // The mode (0..3) and amount the panel shows.
    int get_mode() const;
    int get_amount() const;

    // juce::Button::Listener: "Rand" and "Exclude Rand".
    void buttonClicked (juce::Button* button) override;
    // juce::Component: one row.
    void resized() override;

    kel_midi::MIDIProcessor* midi_hub = nullptr;   // not owned; fetched by the window when unknown

    MyToggleButton exclude_toggle { "Exclude Rand" };
    MyTextButton rand_button { "Rand" };
    MultiCombo mode_combo { "Mode" };
    MySlider amount_slider { "Amount" };

private:
    juce::ListenerList<Listener> listeners;

    JUCE_DECLARE_NON_COPYABLE (RandControls)
};

} // namespace kel_gui
