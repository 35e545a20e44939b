#pragma once

#include "kel_gui/panels/UIComponent_Paged.h"
#include "kel_midi/TuningData.h"

namespace kel_gui
{

// The tuning table page. It keeps the tuning listener (the MIDI hub) that the table editor will
// tell about edits.
//
// What it does today: shows its caption and its page buttons; the table editor, its patch bar of
// tuning tables and the edits are later work.
//
// Threads: the message thread only.
class Tuning : public UIComponent_Paged
{
public:
    // listener may be null (a hub without the tuning face).
    Tuning (kel_app::AudioApp_Interface* app, kel_midi::TuningData::Listener* listener);
    ~Tuning() override;

    // Remembers the page (nothing else is paged yet).
    void set_page (int page) override { current_page = page; }
    void resized() override;

    kel_midi::TuningData::Listener* tuning_listener;   // not owned
    juce::Label caption { "Caption", "Tuning" };

    JUCE_DECLARE_NON_COPYABLE (Tuning)
};

} // namespace kel_gui
