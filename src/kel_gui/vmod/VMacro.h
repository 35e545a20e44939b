#pragma once

#include "kel_gui/controls/MyLabel.h"
#include "kel_gui/panels/UIComponent_Base.h"
#include "kel_gui/sliders/MySlider.h"

namespace kel_gui
{

// One virtual macro's editor: its name (editable by the user) and its position knob. A name
// the user types is reported to the listeners, which rename the macro in the engine.
//
// Threads: the message thread only.
class VMacro : public UIComponent_Base, public juce::Label::Listener
{
public:
    // Told when the user renames the macro; the default does nothing, so a listener overrides
    // only what it handles.
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void vmacro_name_changed (int, juce::String const&) {}
    };

    VMacro (kel_app::AudioApp_Interface* app, int macro_index);
    ~VMacro() override;

    // Adding a listener twice keeps one entry.
    void add_listener (Listener* l) { listeners.add (l); }
    void remove_listener (Listener* l) { listeners.remove (l); }
    bool has_listener (Listener* l) const { return listeners.contains (l); }
    int num_listeners() const { return listeners.size(); }

    // Shows a name without telling the listeners.
    void set_macro_name (juce::String const& name);
    juce::String get_macro_name() const { return name_label.getText(); }

    // Repaints the position knob so its mapping marks follow the hub.
    void refresh_midi_mapped_status();
    // Keeps the dirty state and repaints when it changed. The second flag is not read.
    void update_dirty_state (bool is_dirty, bool);
    bool is_dirty() const { return dirty; }

    // juce::Label::Listener: the user edited the name.
    void labelTextChanged (juce::Label* label) override;
    // juce::Component: name above the knob.
    void resized() override;

    int const index;              // 0..7 in the hub's list
    MyLabel name_label { "Name", nullptr };
    MySlider pos_slider { "Position" };

private:
    juce::ListenerList<Listener> listeners;
    bool dirty = false;

    JUCE_DECLARE_NON_COPYABLE (VMacro)
};

} // namespace kel_gui
