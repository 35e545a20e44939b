/*
 * Puts two transfer buttons on the touch settings page and turns their clicks into bootloader
 * transfers. A click runs from buttonClicked() through bootload() to transfers(), which looks up
 * the current hub and link and hands back the dialogue that does the work. Clicks on other buttons
 * go on to the generic page.
 */
#include "kel_kfmod_reruzov/gui/Reruzov_TabletSetup.h"

#include "kel_app/AppState.h"
#include "kel_app/AudioApp_Interface.h"
#include "kel_kfmod_reruzov/MIDIProcessor.h"
#include "kel_midi/Device_Bootloader.h"

namespace kel_kf::Reruzov
{

juce::StringArray const Reruzov_TabletSetup::layout_names { "Default", "Osc & LFO", "Filter & Env", "FX & Mixer" };

juce::String const Reruzov_TabletSetup::help_text =
    "Change synth colour - SYNTH 1 or SYNTH 2 button\n"
    "Section options - SECTION button or macro headers\n"
    "Unmap XY control - MAP button\n"
    "Unmap custom control - MAP button\n"
    "Toggle Patch/Global XY - XY button on the Synth screen\n"
    "Rename patch - STORE button or patch in patches screen\n"
    "Autoreset values - hold AUTO whilst holding controls at required values\n"
    "Reload all - hold ALL and press Reload\n"
    "Rename User Layout - Page button\n"
    "Store & Name Snapshot - Snapshot button";

// Static, because the constructor calls it for the base class's argument, before this object's own
// members exist.
kel_gui::TabletSetup::Touch_Options Reruzov_TabletSetup::touch_options()
{
    Touch_Options options;
    options.layout_names = layout_names;
    options.help_text = help_text;
    return options;
}

Reruzov_TabletSetup::Reruzov_TabletSetup (kel_app::AudioApp_Interface* application, kel_gui::Setup& page,
                                          kel_gui::MainGUI_Base* window_owner, bool zezozi)
    : kel_gui::TabletSetup (application, page, touch_options(), window_owner)
{
    // Without an application the switch cannot be read, so the download button is left out.
    auto const with_download = application != nullptr && application->get_app_state().get_switch ("has_bootloader_download");

    for (auto* button : { &upload_button, &download_button })
    {
        // The skipped button stays a member but gets no listener and no place in the control list.
        if (button == &download_button && ! with_download)
            continue;

        addAndMakeVisible (button);
        button->addListener (this);
        button->setEnabled (! zezozi);
        add_to_control_list (*button);
    }
}

Reruzov_TabletSetup::~Reruzov_TabletSetup() = default;

void Reruzov_TabletSetup::buttonClicked (juce::Button* button)
{
    if (button == &upload_button || button == &download_button)
    {
        // A disabled button takes no clicks; this guards callers that press it in code.
        if (button->isEnabled())
            bootload (true, button == &download_button, [] (bool) {});
        return;
    }

    kel_gui::TabletSetup::buttonClicked (button);
}

kel_midi::Device_Bootloader* Reruzov_TabletSetup::find_link()
{
    auto* hub = dynamic_cast<MIDIProcessor*> (get_hub());
    return hub != nullptr ? hub->bootloader.load() : nullptr;
}

Bootloader_Transfers* Reruzov_TabletSetup::transfers()
{
    auto* hub = dynamic_cast<MIDIProcessor*> (get_hub());
    auto* link = find_link();

    if (hub == nullptr || link == nullptr)
        return nullptr;

    // A dialogue is made for one hub and one link, so a change of either calls for a new one. The
    // new one is built before the assignment destroys the old.
    if (m_transfers == nullptr || m_transfers_hub != hub || m_transfers_link != link)
    {
        m_transfers = std::make_unique<Bootloader_Transfers> (hub, link);
        m_transfers_hub = hub;
        m_transfers_link = link;
    }

    return m_transfers.get();
}

void Reruzov_TabletSetup::bootload (bool start, bool download, std::function<void (bool)> done, MIDIProcessor*, int)
{
    auto* dialogue = transfers();

    // Without a dialogue the call ends here and done is never run.
    if (dialogue == nullptr)
        return;

    // With start false, download and done are ignored.
    if (! start)
        dialogue->exit_bootloader();
    else if (download)
        dialogue->download (std::move (done));
    else
        dialogue->upload (std::move (done));
}

} // namespace kel_kf::Reruzov
