#pragma once

#include "kel_gui/panels/UIComponent_Base.h"
#include "kel_gui/perform/PerformPanelParts.h"

namespace kel_midi { class MIDIProcessor; }

namespace kel_gui
{

// How an owner takes the morph panel over: the position goes to morph instead of morphing the
// registry between two patches, and, with the owner's exclusion, the exclusion button to
// show_exclude. The callback reads the two lists' selections from the panel itself.
class Morph_Callback
{
public:
    virtual ~Morph_Callback() = default;
    // name: the panel's; position 0 to 127; noise -50 to 50. Whether it handled that name.
    virtual bool morph (juce::String const& name, int position, int noise) = 0;
    virtual void show_exclude (bool on) = 0;
};

// The morph panel: a position between a 1st and a 2nd item, a Noise amount, "Dials Only" and
// "Exclude Morph", which puts the editor into the mode where clicked controls and section
// headers are left out of morphing. In the main window a move of the position morphs the
// registry between the two picked patches of the bank bound to the patch bar; an owner that
// installs a callback (the performance page) morphs something of its own.
//
// The panel keeps no morph state: the position lives in its slider, the exclusions and section
// masks in the registry, the exclusion flag in the application state.
//
// Threads: the message thread only.
class MorphControls : public UIComponent_Base,
                      public juce::ComboBox::Listener,
                      public juce::Button::Listener
{
public:
    // Told when the exclusion mode goes on or off, after the panel has switched it; the last
    // listener added hears it first.
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void exclude_morph (bool) {}
    };

    enum class Layout : int { horizontal = 0, vertical = 1 };

    explicit MorphControls (kel_app::AudioApp_Interface* app);
    ~MorphControls() override;

    // Items "1" to count (at least 1) in both lists, 8 columns; "1" and "2" selected (only "1"
    // with one item), without notice.
    void set_num_items (int count);
    // The bank's patch names (slot order) in both lists, 8 columns and up to 12 rows; the
    // first and the second patch selected (the first in both with one name), without notice.
    void set_patch_names (juce::StringArray const& names);

    // Whether the exclusion mode is on; ending it runs the off click's work (which saves).
    bool is_excluding() const { return m_exclude_button.getToggleState(); }
    void end_exclusion();

    // Adding a listener twice keeps one entry.
    void add_listener (Listener* l) { m_listeners.add (l); }
    void remove_listener (Listener* l) { m_listeners.remove (l); }
    int num_listeners() const { return m_listeners.size(); }

    // juce::Slider::Listener: the position morphs; other sliders are the base's.
    void sliderValueChanged (juce::Slider* slider) override;
    void sliderDragStarted (juce::Slider* slider) override;
    void sliderDragEnded (juce::Slider* slider) override;
    // juce::ComboBox::Listener: a patch pick renders that patch's image.
    void comboBoxChanged (juce::ComboBox* combo) override;
    // juce::Button::Listener: "Exclude Morph".
    void buttonClicked (juce::Button* button) override;
    // juce::Component
    void paint (juce::Graphics&) override {}
    void resized() override;

    // Set by an owner before the first layout.
    Morph_Callback* m_callback = nullptr;   // not owned
    Layout m_layout = Layout::horizontal;
    juce::String m_name;                    // handed to the callback
    int m_num_items = 64;
    bool m_callback_exclude = false;        // the exclusion button goes to the callback
    bool m_refresh_sysex = true;            // both patches' images rendered before each morph
    // Called before the exclusion mode goes on (the window ends the randomise panel's there,
    // since the registry picks for one of them at a time).
    std::function<void()> on_exclusion_starting;

    MySlider m_noise_slider { "noise" };
    MySlider m_morph_slider { "morph" };
    MultiCombo m_preset1_combo { "Preset 1" };
    MultiCombo m_preset2_combo { "Preset 2" };
    juce::TextButton m_exclude_button { "Exclude Morph" };
    juce::ToggleButton m_dials_only_toggle { "Dials only" };

private:
    bool m_dragging = false;    // the morph slider is held: the move has not ended
    MainGUI_Base* window();
    void morph();
    void set_exclusion (bool on);
    void fill_lists (juce::StringArray const& items);
    void lay_out_vertical();
    void lay_out_horizontal();

    juce::ListenerList<Listener> m_listeners;
    // The nested rows of the layout, rebuilt by resized.
    juce::FlexBox m_morph_row, m_option_row;

    JUCE_DECLARE_NON_COPYABLE (MorphControls)
};

} // namespace kel_gui
