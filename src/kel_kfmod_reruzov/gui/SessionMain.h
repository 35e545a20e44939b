#pragma once

#include "kel_app/Preset_Interface.h"
#include "kel_gui/combos/MultiCombo.h"
#include "kel_gui/panels/UIComponent_Paged.h"
#include "kel_gui/widgets/Text_Field.h"
#include "kel_kfmod_reruzov/Reruzov_Session.h"
#include "kel_kfmod_reruzov/gui/Sections_Session.h"

#include <deque>
#include <vector>

namespace kel_kf::Reruzov
{

// The session page: the session's mixer, pans, delay, reverb, sidechains and drums, and what
// the session recalls on the two synth parts when it is loaded ("Patch load mode": nothing,
// its stored patch images, or program numbers). Loading a session recalls them unless the
// load is quiet, Shift is held or "ignore_session_patch" is on.
//
// Threads: the message thread only. Program recalls go out 10 ms apart on the page's one-shot
// timer; the message thread never sleeps.
class Session : public kel_gui::UIComponent_Paged,
                public kel_app::Preset_Interface::Listener,
                public juce::TextEditor::Listener,
                public juce::ComboBox::Listener,
                private juce::Timer
{
public:
    static constexpr int recall_gap_ms = 10;
    static constexpr int num_programs = 64;

    // The pause the timer keeps between two recalled program changes. Tests that step the timer
    // themselves set it long, so a slow message loop cannot fire the real one in between.
    int recall_gap = recall_gap_ms;

    explicit Session (kel_app::AudioApp_Interface* app);
    ~Session() override;

    void init (kel_gui::Toolkit_Window* window, kel_midi::MIDIProcessor* hub) override;

    // The session index of the window's session bank is loaded (a session outside the bank is
    // ignored).
    void preset_changed (int bank, int index, juce::String const& name, bool quiet) override;
    void preset_renamed (int bank, int index, juce::String const& name) override;
    void comboBoxChanged (juce::ComboBox* box) override;
    void textEditorFocusLost (juce::TextEditor& editor) override;
    void textEditorReturnKeyPressed (juce::TextEditor& editor) override { textEditorFocusLost (editor); }

    // Fills the synth lists for the mode: patch names, program numbers, or disabled.
    void populate_patch_combos (int mode);
    // Stores the choice of a synth list (synth 0 or 1) in the current session; sends nothing.
    void set_preset (int synth, int value);

    void set_page (int page) override;
    void set_child_visibility() override;
    void setup_flex (bool) override { resized(); }
    bool hitTest (int, int) override { return true; }
    void paint (juce::Graphics& g) override;
    void resized() override;

    // The next program change waiting for its gap (tests run the timer's tick directly).
    void timerCallback() override;
    bool is_recall_pending() const { return ! pending_programs.empty(); }

    Reruzov_Session* get_current_session() const { return current_session; }
    int get_current_session_index() const { return current_session_index; }

    int current_session_index = -1;
    Pan pan_section;
    Delay delay_section;
    RReverb reverb_section;
    SideChain sidechain_1, sidechain_2;
    Drum drum_1, drum_2, drum_3, drum_4;
    Master master_section;
    kel_gui::Text_Field session_name_editor { "Session Name" };
    kel_gui::MultiCombo patch_load_mode_list { "Patch load mode" };
    kel_gui::MultiCombo synth1_patch_list { "Synth 1 patch" };
    kel_gui::MultiCombo synth2_patch_list { "Synth 2 patch" };

    // The page's sections, in the order they are laid out.
    std::vector<UIComponent_Section*> sections_in_order();

private:
    struct Program
    {
        int program;
        int part;   // 0 or 1
    };

    void fit_captions();
    void recall (Reruzov_Session& session);
    void send_program (Program const& p);
    void mark_dirty();
    // Slot index of the bank in use, its file read (null beyond the bank).
    kel_midi::Preset* patch_of_bank (int index) const;
    // The patch's image: its own, or, while that is all zeros (not built yet), the one its
    // values make; none when it has no image layout.
    std::vector<juce::uint8> image_of_patch (kel_midi::Preset& patch) const;

    Reruzov_Session* current_session = nullptr;   // an entry of the window's session bank
    std::deque<Program> pending_programs;

    JUCE_DECLARE_NON_COPYABLE (Session)
};

} // namespace kel_kf::Reruzov
