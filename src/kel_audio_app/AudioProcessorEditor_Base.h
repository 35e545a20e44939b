#pragma once

#include "kel_audio_app/Hover_Tooltips.h"
#include "platform/LayoutProbe.h"
#include "platform/WaitingXEvents.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace kel_app { class MainGUI_Interface; }

namespace kel_audio_app
{

class AudioProcessor_Base;

// The editor shell: the processor's editor, into which the main window is placed. In a plug-in
// build it answers the layout requests of a driver from outside (KF_LAYOUT_PROBE) while it is
// open, as the standalone application does for its whole run: a host test finds the editor's
// controls by what they show. One probed editor at a time per process.
//
// Threads: the message thread only.
class AudioProcessorEditor_Base : public juce::AudioProcessorEditor, public juce::Timer
{
public:
    explicit AudioProcessorEditor_Base (AudioProcessor_Base& processor);
    ~AudioProcessorEditor_Base() override;

    void paint (juce::Graphics& g) override { g.fillAll (juce::Colours::black); }
    // Fits the main window's zoom to the editor's width.
    void timerCallback() override;
    // The editor goes (a host closed its window): every box it opened closes as if cancelled
    // (pop-up menus, the instance's dialogs: alerts, questions, name boxes, file choosers,
    // progress windows; the window's own modal parts), so none stays on screen, holds the
    // keyboard, or blocks the editor the host opens next.
    void close_boxes();

    static constexpr int tooltip_delay_ms = 700;

    AudioProcessor_Base* m_processor;
    // The tips of the editor's components; nothing runs for them while the mouse rests.
    Hover_Tooltips m_tooltips { *this, tooltip_delay_ms };
    kel_app::MainGUI_Interface* m_main_gui = nullptr;   // not owned
    juce::ComponentBoundsConstrainer m_constrainer;
    int m_base_width = 0;
    int m_base_height = 0;
    double m_min_zoom = 0.4;
    // A click or key press that came while the window repainted reaches it within a frame.
    kel_platform::WaitingXEventsWatch m_waiting_input { *this };
    // Only when the environment asks for it; the standalone application keeps its own.
    std::unique_ptr<kel_platform::LayoutProbe> m_layout_probe;
};

} // namespace kel_audio_app
