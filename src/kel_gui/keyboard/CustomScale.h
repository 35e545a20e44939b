#pragma once

#include "kel_gui/buttons/MyTextButton.h"
#include "kel_gui/combos/MultiCombo.h"
#include "kel_gui/controls/MyLabel.h"

#include <vector>

namespace kel_app { class AudioApp_Interface; }
namespace kel_audio_app { class CustomScales; }
namespace kel_platform { class Dialogs; }

namespace kel_gui
{

// The editor of the user's own keyboard scales: picks the scale the keyboard plays while its
// scale is "Custom", and in edit mode changes its notes, adds a scale ("+"), removes the
// shown one ("-") and renames it ("Rename"). The scales live in the process-wide custom scale store, which writes them
// to the settings after each change; the editor keeps only the index of the scale it shows.
//
// A scale's notes are semitones above the root, the root (0) first; interval combo i shows
// note i + 1 ("N/A" when the scale has fewer notes). A "N/A" between two chosen notes is kept
// as -1, a gap the keyboard's cells skip.
//
// Threads: the message thread only.
class CustomScale : public juce::Component,
                    public juce::Button::Listener,
                    public juce::ComboBox::Listener
{
public:
    static constexpr int num_interval_combos = 6;
    static constexpr int no_interval = -1;       // "N/A"
    // The height that shows the four rows of edit mode legibly.
    static constexpr int editing_height = 130;

    // Told, newest listener first, what the user changed.
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void custom_scale_changed (int index) = 0;
        virtual void custom_scale_editing (bool editing) = 0;
        virtual void custom_scale_update (int index, std::vector<int> const& notes) = 0;
        virtual void custom_scale_removed (int index) = 0;
    };

    // application may be null: the editor then uses the store of the process-wide state, if
    // there is one, and drops its grids down over its parent.
    explicit CustomScale (kel_app::AudioApp_Interface* application);
    ~CustomScale() override;

    void add_listener (Listener* listener) { listeners.add (listener); }
    void remove_listener (Listener* listener) { listeners.remove (listener); }

    // Shows scale index (an index the store does not hold leaves the shown scale as it is);
    // rebuild_list also refills the scale selector from the store.
    void load (int index, bool rebuild_list);
    // The notes the interval combos show: 0, then each combo's interval (-1 for "N/A"), without
    // the trailing "N/A"s.
    std::vector<int> get_intervals() const;

    int get_current_index() const { return current_index; }
    bool is_editing() const { return editing; }

    // juce::Component
    void resized() override;
    // juce::ComboBox::Listener
    void comboBoxChanged (juce::ComboBox* combo) override;
    // juce::Button::Listener
    void buttonClicked (juce::Button* button) override;

    MultiCombo scale_selector { "Custom Scale" };
    MyTextButton edit_button { "Edit" };
    MyTextButton rename_button { "Rename" };
    MyTextButton add_button { "+" };
    MyTextButton remove_button { "-" };
    MyLabel title { "Name", "Custom Scales", false, nullptr };
    juce::OwnedArray<MultiCombo> interval_combos;   // "Interval 0" ... "Interval 5"

private:
    kel_audio_app::CustomScales* store() const;
    juce::Component& popup_host();
    void attach_popups();
    void show_notes (std::vector<int> const& notes);
    void add_scale();
    void remove_scale();
    void rename_scale();
    kel_platform::Dialogs* dialogs() const;
    void set_editing (bool on);

    kel_app::AudioApp_Interface* application = nullptr;
    juce::ListenerList<Listener> listeners;
    int current_index = 0;
    bool editing = false;

    JUCE_DECLARE_NON_COPYABLE (CustomScale)
};

} // namespace kel_gui
