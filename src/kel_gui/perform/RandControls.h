#pragma once

#include "kel_gui/panels/Rand_Panel_Interface.h"
#include "kel_gui/buttons/MyTextButton.h"
#include "kel_gui/combos/MultiCombo.h"
#include "kel_gui/panels/UIComponent_Base.h"
#include "kel_gui/sliders/MySlider.h"
#include "kel_gui/perform/PerformPanelParts.h"
#include "kel_midi/params/Parameters.h"

#include <functional>

namespace kel_gui
{

// The randomise panel: the randomise mode ("Abs", "Rel", "Preset") with the settings each mode
// reads, "Rand", "Undo", which steps back through the randomisations one at a time and sends
// the restored patch, and "Exclude Rand", which puts the editor into the mode where clicked
// controls and section headers are left out of randomising. do_rand is the one entry point of
// every randomise command of the editor (the panel's button, the section headers), so the
// mode and settings chosen here govern all of them.
//
// The panel keeps no randomise state of its own: the undo steps, the exclusions and the
// section masks live in the registry, the exclusion flag in the application state.
//
// Threads: the message thread only.
class RandControls : public UIComponent_Base,
                     public Rand_Panel_Interface,
                     public juce::Button::Listener,
                     public juce::ComboBox::Listener
{
public:
    // Told when the exclusion mode goes on or off, after the panel has switched it; the last
    // listener added hears it first.
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void exclude_rand (bool) {}
    };

    // The modes of the mode list, in its order (the registry's mode numbers).
    enum class Mode : int { none = -1, absolute = 0, relative = 1, preset = 2 };

    // One randomise as it reaches the registry.
    using Rand_Call = std::function<void (kel_midi::Parameters&, kel_midi::Parameters::Rand_Args const&,
                                          kel_midi::Parameters::Rand_Options const&)>;

    explicit RandControls (kel_app::AudioApp_Interface* app);
    ~RandControls() override;

    // The second stage: the mode, direction and source lists get their grids (dropping down
    // over the main window) and items; "Abs" and "Up/Down" are selected without notice.
    void init();
    void init (Toolkit_Window* window, kel_midi::MIDIProcessor* hub) override;

    // Fills "Preset 1" and "Preset 2" with the bank's patch names (slot order) and sets "Max
    // Preset" to 1 .. the number of names, at the top. The first list selects the first patch,
    // the second the second (the first when there is only one); nothing is selected without
    // names.
    void set_patch_names (juce::StringArray const& names);

    // One randomise with the panel's mode and settings: a section (all_sections: those of the
    // randomise mask) and a key filter; the scope says whether "Dials only" decides, or only the
    // dials or every kind of control take part; send: the new values go to the device. It
    // pushes an undo step and enables "Undo". Nothing happens without a registry.
    void do_rand (int section, juce::String const& name, Rand_Scope scope, bool send) override;

    Mode get_mode() const;
    // Whether the exclusion mode is on; ending it runs the off click's work (which saves).
    bool is_excluding() const { return m_exclude_button.getToggleState(); }
    void end_exclusion();
    // Undo is enabled while the registry holds a step to undo.
    void refresh_undo();

    // Adding a listener twice keeps one entry.
    void add_listener (Listener* l) { m_listeners.add (l); }
    void remove_listener (Listener* l) { m_listeners.remove (l); }
    int num_listeners() const { return m_listeners.size(); }

    // juce::Slider::Listener: the panel's sliders are read when they are used.
    void sliderValueChanged (juce::Slider*) override {}
    // juce::Button::Listener: "Rand", "Undo", "Exclude Rand".
    void buttonClicked (juce::Button* button) override;
    // juce::ComboBox::Listener: the mode shows its controls; a patch pick renders its image.
    void comboBoxChanged (juce::ComboBox* combo) override;
    // juce::Component
    void paint (juce::Graphics&) override {}
    void resized() override;

    // Runs each randomise; the registry's own rand unless a test records the calls instead.
    Rand_Call run_rand;
    // Called before the exclusion mode goes on (the window ends the morph panel's there, since
    // the registry picks for one of them at a time).
    std::function<void()> on_exclusion_starting;

    MyTextButton m_rand_button { "Rand" };
    MyTextButton m_undo_button { "Undo" };
    MultiCombo m_mode_combo { "rand_type" };
    MySlider m_percent_slider { "pce" };
    MySlider m_noise_slider { "noise" };
    juce::ToggleButton m_clip_toggle { "Clip" };
    juce::ToggleButton m_dials_only_toggle { "Dials only" };
    MultiCombo m_source_combo { "Browser" };
    MySlider m_affinity_slider { "affinity" };
    MultiCombo m_direction_combo { "dir" };
    MultiCombo m_preset1_combo { "Preset 1" };
    MultiCombo m_preset2_combo { "Preset 2" };
    MyTextButton m_exclude_button { "Exclude Rand" };
    MySlider m_max_move_slider { "rel_pce" };
    MySlider m_max_presets_slider { "Max Preset" };

private:
    MainGUI_Base* window();
    void undo();
    void set_exclusion (bool on);
    void show_mode_controls (Mode mode);
    kel_midi::Parameters::Rand_Args read_args (Mode mode) const;
    void fill_fixed_list (MultiCombo& combo, juce::StringArray const& items, int rows);
    void lay_out_mode_row (Mode mode, bool touch);
    void lay_out_button_row (Mode mode, bool touch);

    juce::ListenerList<Listener> m_listeners;
    // The nested rows of the layout, rebuilt by resized.
    juce::FlexBox m_mode_row, m_toggle_group, m_touch_buttons, m_button_row;

    JUCE_DECLARE_NON_COPYABLE (RandControls)
};

} // namespace kel_gui
