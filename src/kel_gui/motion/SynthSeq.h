#pragma once

#include "kel_gui/buttons/MyTextButton.h"
#include "kel_gui/motion/MultiStepBank.h"
#include "kel_gui/motion/SynthSeq_Listener.h"
#include "kel_midi/patches/SynthSeqData.h"

namespace kel_app { class Preset_Interface; }
namespace kel_midi { class Preset; }

namespace kel_gui
{

class Toolkit_Window;

// The synth step-sequencer editor ("SynthSeq"): a MultiStepBank over the editor's own
// sequence, framed by "Send", "Copy", "Paste", "Load" and "Save". The main window moves the
// sequence between the patch and the editor (it listens here) and sends the patch when "Send"
// asks. Edits turn "Send" dark red until the next Send or load, and refresh the registry's
// dirty state. "Load" and "Save" move the sequence through a file ("Knobforge-" + patch list
// name + "-Seq") by way of the patch list's temporary patch. Without tracks in the description
// the five buttons are disabled: there is no sequence to move.
//
// Threads: the message thread only.
class SynthSeq : public UIComponent_Base,
                 public juce::Button::Listener,
                 public MultiStepBank::Listener
{
public:
    // Declared in SynthSeq_Listener.h, which the window includes instead of this header.
    using Listener = SynthSeqListener;

    static constexpr int num_tracks = 4;    // the editor's sequences always hold 4 × 16
    static constexpr int num_steps = 16;

    explicit SynthSeq (kel_app::AudioApp_Interface* app = nullptr);
    ~SynthSeq() override;

    // Gives the bank the description and keeps a copy of it here.
    void set_info (kel_app::AudioApp_Interface::Options::SynthSeq const& info);

    // Paints "Send" dark red (unsent edits) or dark grey (sent or freshly loaded).
    void set_unsent (bool unsent);
    bool is_unsent() const { return unsent; }
    // Whether the description gives the editor any tracks.
    bool has_tracks() const { return seq_info.zezozi > 0; }

    void add_listener (Listener* l) { listeners.add (l); }
    void remove_listener (Listener* l) { listeners.remove (l); }
    bool has_listener (Listener* l) const { return listeners.contains (l); }

    // juce::Component
    void resized() override;

    // juce::Button::Listener: the five command buttons.
    void buttonClicked (juce::Button* button) override;
    // MultiStepBank::Listener: each edit marks the editor unsent.
    void step_updated (int step, kel_app::AudioApp_Interface::Options::SynthSeq::LaneData, int value) override;
    void param_updated (MultiStepBank::ParamType type, int value) override;
    void global_enable_updated (int step, bool on) override;
    void global_activate_updated (int step, bool on) override;

    MultiStepBank bank;
    kel_app::AudioApp_Interface::Options::SynthSeq seq_info;
    kel_midi::SynthSeqData seq_data { num_tracks, num_steps };    // shown by the bank
    kel_midi::SynthSeqData copied_seq { num_tracks, num_steps };  // the Copy and Paste clipboard
    MyTextButton send_button { "Send" };
    MyTextButton copy_button { "Copy" };
    MyTextButton paste_button { "Paste" };
    MyTextButton load_button { "Load" };
    MyTextButton save_button { "Save" };
    juce::ListenerList<Listener> listeners;

private:
    // An edit: "Send" turns dark red and the registry recounts its changed parameters.
    void mark_edited();
    void update_buttons();
    // The patch list's temporary patch, when it carries a sequence.
    kel_midi::Preset* temp_patch();
    void load_file();
    void save_file();

    bool unsent = false;
    bool copied = false;        // Copy was pressed once: Paste has something to give

    JUCE_DECLARE_NON_COPYABLE (SynthSeq)
};

// The page of the "Motion" item's "Seq" option, also the sub-panel's sequencer content: over
// the application options' sequencer description, with the window hearing its send, load and
// save.
std::unique_ptr<juce::Component> build_synth_seq_page (Toolkit_Window& window);

} // namespace kel_gui
