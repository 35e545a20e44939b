#include "kel_gui/motion/SynthSeq.h"
#include "kel_gui/motion/EditorButtons.h"
#include "kel_app/AppState.h"

namespace kel_gui
{

namespace
{
    bool touch_layout()
    {
        return kel_app::AppState::m_tablet || kel_app::AppState::m_phone;
    }
}

SynthSeq::SynthSeq (kel_app::AudioApp_Interface* application)
    : UIComponent_Base (application, "SynthSeq"), bank (application)
{
    addAndMakeVisible (bank);
    bank.add_listener (this);

    for (auto* button : { &send_button, &copy_button, &paste_button, &load_button, &save_button })
    {
        addAndMakeVisible (button);
        button->addListener (this);
    }

    paste_button.setEnabled (false);
    bank.set_data (&seq_data);
    set_unsent (false);
}

SynthSeq::~SynthSeq()
{
    bank.remove_listener (this);

    for (auto* button : { &send_button, &copy_button, &paste_button, &load_button, &save_button })
        button->removeListener (this);
}

void SynthSeq::set_info (kel_app::AudioApp_Interface::Options::SynthSeq const& info)
{
    bank.set_info (info);
    seq_info = info;
    bank.set_data (&seq_data);
}

void SynthSeq::set_unsent (bool now_unsent)
{
    unsent = now_unsent;
    show_unsent (send_button, unsent);
}

void SynthSeq::resized()
{
    auto const area = lay_out_editor_buttons (getLocalBounds(),
                                              { &send_button, &copy_button, &paste_button, &load_button, &save_button },
                                              touch_layout());
    bank.setBounds (area);
}

void SynthSeq::buttonClicked (juce::Button* button)
{
    if (button == &send_button)
    {
        listeners.call ([] (Listener& l) { l.send_synth_seq(); });
        set_unsent (false);
    }
    else if (button == &copy_button)
    {
        copied_seq = seq_data;
        paste_button.setEnabled (true);
    }
    else if (button == &paste_button)
    {
        seq_data = copied_seq;
        bank.set_data (&seq_data);
        set_unsent (true);
    }
    // "Load" and "Save" (sequence files) are not built yet: they do nothing.
}

void SynthSeq::step_updated (int, kel_app::AudioApp_Interface::Options::SynthSeq::LaneData, int) { set_unsent (true); }
void SynthSeq::global_enable_updated (int, bool) { set_unsent (true); }
void SynthSeq::global_activate_updated (int, bool) { set_unsent (true); }

} // namespace kel_gui
