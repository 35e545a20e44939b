/*
 * Brings the application to a known state for a test, first by closing the start-up help, then by
 * making the current values count as the stored ones.
 */
#include "support/device/ReruzovOnDevice.h"
#include "kel_gui/main/MainGUI_Base.h"
#include "kel_gui/status/StatusBar.h"

namespace kf_test
{

// Out of line, so that the fixture's users need not include the status bar.
void ReruzovOnDeviceTest::close_startup_help()
{
    auto* window = dynamic_cast<kel_gui::MainGUI_Base*> (m_processor->get_app()->get_main_gui_interface());
    auto* status = window != nullptr ? window->get_status_bar() : nullptr;

    if (status != nullptr && status->get_help_button().getToggleState())
    {
        // The notification makes the button's listeners run, as a click would; setting the state
        // silently would leave them out. Pumping then handles what they queued.
        status->get_help_button().setToggleState (false, juce::sendNotification);
        kf_test::pump_pending();
    }
}

void ReruzovOnDeviceTest::mark_all_clean_against (kel_midi::Preset& patch) const
{
    for (auto* p : m_params->get_params())
    {
        p->stored_val = p->val;
        p->stored_text = p->text_val;
    }

    for (int i = 0; i < kel_midi::MIDIProcessor::num_vmacros; ++i)
    {
        m_hub->get_vmacro (i)->custom_name = false;
        patch.vmacro_names.set (i, {});
    }
}

} // namespace kf_test
