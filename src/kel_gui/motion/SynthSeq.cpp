/*
 * Connects the sequencer editor's buttons and its step bank to the sequence held in the editor.
 * Edits come in through the bank's listener calls and end in mark_edited, which sets the unsent
 * state and informs the registry. Send, load and save go out through the editor's own listeners,
 * while copy and paste stay inside it. File transfers work on the temporary patch rather than on
 * seq_data, so the listeners have to carry the sequence between the two.
 */
#include "kel_gui/motion/SynthSeq.h"
#include "kel_gui/panels/Toolkit_Window.h"
#include "kel_gui/motion/LaneLayout.h"
#include "kel_gui/motion/EditorButtons.h"
#include "kel_app/AppState.h"
#include "kel_app/Presets_Interface.h"
#include "kel_midi/params/Parameters.h"
#include "kel_midi/patches/FileIO.h"
#include "kel_midi/patches/Preset.h"

namespace kel_gui
{

namespace
{
    constexpr char const* file_extension = "xml";
}

SynthSeq::SynthSeq (kel_app::AudioApp_Interface* application)
    : UIComponent_Base (application, "SynthSeq"), bank (application)
{
    // The bank gets a pointer to seq_data, a member of this editor, so later changes to the
    // sequence reach the display by calling set_data again with the same address.
    addAndMakeVisible (bank);
    bank.add_listener (this);

    for (auto* button : { &send_button, &copy_button, &paste_button, &load_button, &save_button })
    {
        addAndMakeVisible (button);
        button->addListener (this);
    }

    bank.set_data (&seq_data);
    set_unsent (false);
    update_buttons();
}

SynthSeq::~SynthSeq()
{
    // Runs while the bank and the buttons still exist, as members are destroyed only after this
    // body.
    bank.remove_listener (this);

    for (auto* button : { &send_button, &copy_button, &paste_button, &load_button, &save_button })
        button->removeListener (this);
}

void SynthSeq::set_info (kel_app::AudioApp_Interface::Options::SynthSeq const& info)
{
    // The bank is rebuilt first and then given the data again, so that the new lanes show the
    // current sequence. seq_info must be stored before update_buttons, because has_tracks reads
    // it.
    bank.set_info (info);
    seq_info = info;
    bank.set_data (&seq_data);
    update_buttons();
}

void SynthSeq::update_buttons()
{
    auto const tracks = has_tracks();

    for (auto* button : { &send_button, &copy_button, &load_button, &save_button })
        button->setEnabled (tracks);

    // Paste needs tracks and an earlier Copy; copied is not reset here, so the clipboard stays
    // usable when a later description brings tracks back.
    paste_button.setEnabled (tracks && copied);
}

void SynthSeq::set_unsent (bool now_unsent)
{
    unsent = now_unsent;
    show_unsent (send_button, unsent);
}

void SynthSeq::mark_edited()
{
    set_unsent (true);

    // The registry is optional: without one only the button shows the edit.
    if (auto* registry = get_registry())
        registry->update_dirty_state (true, nullptr);
}

void SynthSeq::resized()
{
    // The button row takes its share of the bounds first, and the bank fills the area that is
    // returned.
    auto const area = lay_out_editor_buttons (getLocalBounds(),
                                              { &send_button, &copy_button, &paste_button, &load_button, &save_button },
                                              kel_app::AppState::is_touch());
    bank.setBounds (area);
}

//==============================================================================
// Buttons

void SynthSeq::buttonClicked (juce::Button* button)
{
    if (button == &send_button)
    {
        // The unsent mark is cleared once the listeners have returned.
        listeners.call ([] (Listener& l) { l.send_synth_seq(); });
        set_unsent (false);
    }
    else if (button == &copy_button)
    {
        copied_seq = seq_data;
        copied = true;
        update_buttons();
    }
    else if (button == &paste_button)
    {
        // set_data redraws the bank without reporting anything, so the paste has to be marked as
        // an edit explicitly.
        seq_data = copied_seq;
        bank.set_data (&seq_data);
        mark_edited();
    }
    else if (button == &load_button)
    {
        load_file();
    }
    else if (button == &save_button)
    {
        save_file();
    }
}

kel_midi::Preset* SynthSeq::temp_patch()
{
    auto* patch = editor_temp_patch (get_app());
    // Both conditions are needed: a patch without a sequence gives null, and load_file and
    // save_file then log and stop.
    return patch != nullptr && patch->seq != nullptr ? patch : nullptr;
}

void SynthSeq::load_file()
{
    auto* patch = temp_patch();

    if (patch == nullptr)
        return juce::Logger::writeToLog ("Step sequencer: no temporary patch with a sequence to load into");

    // The chooser answers later: the editor or the patch may be gone by then.
    juce::Component::SafePointer<SynthSeq> self (this);
    juce::WeakReference<kel_midi::Preset> target (patch);

    kel_midi::FileIO::load_single_synth_seq (file_extension, *patch, [self, target] (bool loaded)
    {
        // A failed load leaves the editor's state untouched.
        if (! loaded || self == nullptr || target == nullptr)
            return;

        // Marked before the listeners run, so a listener that calls set_unsent (false) while
        // taking over the sequence has the last word.
        self->mark_edited();
        auto& loaded_patch = *target.get();
        self->listeners.call ([&loaded_patch] (Listener& l) { l.load_synth_seq (loaded_patch); });
    });
}

void SynthSeq::save_file()
{
    auto* patch = temp_patch();

    if (patch == nullptr)
        return juce::Logger::writeToLog ("Step sequencer: no temporary patch with a sequence to save from");

    // The listeners come first: this is their chance to put the editor's sequence into the patch
    // before it is written to the file.
    listeners.call ([patch] (Listener& l) { l.save_synth_seq (*patch); });
    kel_midi::FileIO::save_single_synth_seq (file_extension, *patch);
}

//==============================================================================
// Edits in the bank

void SynthSeq::step_updated (int, kel_app::AudioApp_Interface::Options::SynthSeq::LaneData, int) { mark_edited(); }
// The values are not needed, since the bank has already written the edit into seq_data when it
// reports.
void SynthSeq::param_updated (MultiStepBank::ParamType, int) { mark_edited(); }
void SynthSeq::global_enable_updated (int, bool) { mark_edited(); }
void SynthSeq::global_activate_updated (int, bool) { mark_edited(); }

//==============================================================================
// The page

std::unique_ptr<juce::Component> build_synth_seq_page (Toolkit_Window& window)
{
    auto* application = window.get_app();
    auto page = std::make_unique<SynthSeq> (application);

    // A window that does not implement the listener interface still gets a page, only without
    // anyone hearing its requests.
    if (auto* listener = dynamic_cast<SynthSeqListener*> (&window))
        page->add_listener (listener);

    if (application != nullptr)
        page->set_info (application->get_options().synth_seq);

    return page;
}

} // namespace kel_gui
