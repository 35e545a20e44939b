#pragma once

#include "kel_gui/controls/MyLabel.h"
#include "kel_gui/section/UIComponent_Section.h"
#include "kel_gui/sliders/MySlider.h"
#include "kel_gui/vmod/VMacroTab.h"
#include "kel_gui/vmod/VMacro_Listener.h"

namespace kel_midi { class VMacro; }

namespace kel_gui
{

class VMacros;
class Value_Attachment;

// One virtual macro's section ("V-Macro 1" to "V-Macro 8"): its position knob, its name (the
// user may rename it) and its four destination tabs, one shown at a time by the header buttons
// "A" to "D". Moving the position drives the engine macro, which sends every destination's
// value to the synth.
//
// Threads: the message thread. A position set on another thread arrives through the position's
// attachment (the setting thread touches no component and no engine field): the engine moves on
// the message thread, to every position in the order they were set.
class VMacro : public UIComponent_Section, public VMacroTab::Listener
{
public:
    // Declared in VMacro_Listener.h, which the window includes instead of this header.
    using Listener = VMacroListener;

    static constexpr int num_tabs = 4;

    VMacro (VMacros& page, kel_app::AudioApp_Interface* app, int macro_index);
    ~VMacro() override;

    // Adding a listener twice keeps one entry.
    void add_listener (Listener* l) { listeners.addIfNotAlreadyThere (l); }
    void remove_listener (Listener* l) { listeners.removeFirstMatchingValue (l); }
    bool has_listener (Listener* l) const { return listeners.contains (l); }
    int num_listeners() const { return listeners.size(); }

    // Shows the engine macro's current name, without telling the listeners.
    void update_name();
    juce::String get_macro_name() const { return name_label.getText(); }
    // The position knob (the macro bar's knobs share its value).
    MySlider* get_pos_slider() const;
    kel_midi::Parameter* get_pos_param() const { return pos_param; }

    // Repaints the position knob so its mapping marks follow the hub.
    void refresh_midi_mapped_status();
    // The name differs from the one the patch stored: the section shows itself changed.
    void set_name_dirty (bool changed);

    void show_single (bool single);
    // Header buttons and the header combo's entry follow which tabs have a destination.
    void refresh_tab_status();
    bool get_has_dests() const { return has_dests; }
    // The header combo's colour for a macro's entry: the page's colour when that macro has a
    // destination, grey otherwise.
    juce::Colour chooser_colour (int macro);
    bool is_name_dirty() const { return name_changed; }
    VMacroTab* get_tab (int t) const { return tabs[t]; }
    int get_shown_tab() const;

    // UIComponent_Section
    void resized() override;
    void update_dirty_state (bool show, bool from_tab) override;
    bool is_dirty (bool check_values) const override;
    void custom_button_pressed (int index, bool state) override;
    void combo_changed (int index) override;
    void valueChanged (juce::Value& value) override;
    void labelTextChanged (juce::Label* label) override;
    void do_init() override;
    void do_reset() override;
    void do_rand (Rand_Scope scope) override;
    // VMacroTab::Listener
    void dest_changed() override;

    VMacros& vmacros_page;
    int const vmacro_index;
    juce::OwnedArray<VMacroTab> tabs;
    MyLabel name_label { "MacroName", nullptr };
    bool single_view = false;
    juce::String vmacro_name;

    static constexpr juce::uint32 no_dest_colour = 0xff585858;
    static constexpr float off_factor = 0.5263158f;

private:
    kel_midi::VMacro* engine_macro();
    // Moves the engine macro to the position (0..127); it sends its destinations' values.
    void move_to (int position);
    // The header buttons "A" to "D" at that relative width.
    void set_tab_buttons (float width, bool radio);
    void layout_tabs (juce::Rectangle<int> area);
    juce::String tab_filter (int tab) const;

    juce::Array<Listener*> listeners;   // not owned; called last first
    kel_midi::Parameter* pos_param = nullptr;
    bool has_dests = false;
    bool name_changed = false;
    std::unique_ptr<Value_Attachment> pos_attachment;   // last: it goes before what it reaches

    JUCE_DECLARE_NON_COPYABLE (VMacro)
};

} // namespace kel_gui
