#pragma once

#include "kel_gui/setup/TabletSetup.h"
#include "kel_kfmod_reruzov/Bootloader_Transfers.h"

#include <functional>
#include <memory>

namespace kel_midi { class Device_Bootloader; }

namespace kel_kf::Reruzov
{

class MIDIProcessor;

// The Reruzov's touch settings page: the generic touch page around the Reruzov settings page,
// with the Reruzov's layout names and long-press help, and the two buttons that start the
// session and sample transfers through the bootloader ("Upload Samples & Sessions" and, with
// the switch "has_bootloader_download", "Download Sessions"). Both are enabled only in the
// "Reruzov" operation mode. The window builds this page only in the tablet and phone layouts,
// which are the only ones with a bootloader link.
//
// Threads: the message thread only.
class Reruzov_TabletSetup : public kel_gui::TabletSetup
{
public:
    static juce::StringArray const layout_names;
    static juce::String const help_text;

    // page: the window's settings page, wrapped; owner: the window. zezozi: the operation mode
    // is "Zezozi" (the transfer buttons are disabled).
    Reruzov_TabletSetup (kel_app::AudioApp_Interface* app, kel_gui::Setup& page, kel_gui::MainGUI_Base* owner,
                         bool zezozi);
    ~Reruzov_TabletSetup() override;

    // The touch options of the Reruzov: its layouts and help. The channel combos follow the
    // wrapped page's options.
    static Touch_Options touch_options();

    void resized() override { kel_gui::TabletSetup::resized(); }
    // Like the generic page's: no visible effect.
    void load_save_all (bool) override {}
    void buttonClicked (juce::Button* button) override;
    void comboBoxChanged (juce::ComboBox* combo) override { kel_gui::TabletSetup::comboBoxChanged (combo); }

    // start: an upload (download false) or a download (download true), done getting its
    // result; start false: the exit step only (done is not called). The processor pointer and
    // the integer are not read: the page finds the hub and its link itself. Nothing happens
    // without a Reruzov hub or without a link.
    void bootload (bool start, bool download, std::function<void (bool)> done, MIDIProcessor* = nullptr, int = 0);

    // The hub's bootloader link (null on the desktop, or before the hub exists).
    kel_midi::Device_Bootloader* find_link();

    kel_gui::MyTextButton upload_button { "Upload Samples & Sessions" };
    kel_gui::MyTextButton download_button { "Download Sessions" };

private:
    // The dialogue over the current hub and link; remade when either changed.
    Bootloader_Transfers* transfers();

    std::unique_ptr<Bootloader_Transfers> m_transfers;
    kel_midi::MIDIProcessor* m_transfers_hub = nullptr;
    kel_midi::Device_Bootloader* m_transfers_link = nullptr;

    JUCE_DECLARE_NON_COPYABLE (Reruzov_TabletSetup)
};

} // namespace kel_kf::Reruzov
