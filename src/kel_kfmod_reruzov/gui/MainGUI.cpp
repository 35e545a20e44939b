/*
 * Sets up the main window, takes it down again and keeps the part it shows. The constructor passes
 * fixed options to the generic window, fills the session bank, then builds the status bar and the
 * buttons, and last tells the controller which part is shown. The destructor detaches from the
 * model and the device layer before it drops pages and the status bar. The selected part is the
 * state shared by the later methods: it picks the page that hears of a patch change and the entry
 * that holds a part's patch slot.
 */
#include "kel_kfmod_reruzov/gui/MainGUI.h"
#include "kel_gui/presets/PresetBrowser.h"
#include "kel_kfmod_reruzov/MIDIProcessor.h"
#include "kel_kfmod_reruzov/gui/SessionMain.h"
#include "kel_kfmod_reruzov/gui/PerfMixer.h"
#include "kel_kfmod_reruzov/gui/StatusBar.h"
#include "kel_kfmod_reruzov/gui/SynthMain.h"
#include "kel_gui/synth/SynthMain_Interface.h"
#include "kel_kfmod_reruzov/App.h"
#include "kel_kfmod_reruzov/Sysex_Processor.h"
#include "kel_kfmod_reruzov/Reruzov_Session.h"
#include "kel_kfmod_reruzov/gui/Reruzov_Setup.h"
#include "kel_kfmod_reruzov/gui/Reruzov_TabletSetup.h"
#include "kel_app/AudioApp_Interface.h"
#include "kel_gui/setup/Setup.h"
#include "kel_midi/MIDIProcessor.h"
#include "kel_midi/params/Parameters.h"
#include "kel_midi/sysex/Sysex_Buffers.h"

namespace kel_kf::Reruzov
{

using kel_midi::Sysex_Kind;

MainGUI::Options MainGUI::reruzov_options()
{
    Options options;
    options.keyboard = true;
    options.drum_pads = true;
    options.control_all = true;
    options.midi_monitor = true;
    // The V-Macro and V-Mod pages take their header colour from colour-map entry 5.
    options.vmacro_count = 5;
    options.vmacro_label_adjust = 0;
    // The three lists line up by position: channel 1 is "Synth 1" and plays instance 0, channel 2
    // is "Synth 2" and plays instance 1.
    options.keyboard_options.channels = { 1, 2 };
    options.keyboard_options.channel_names = { "Synth 1", "Synth 2" };
    options.keyboard_options.synth_instances = { 0, 1 };
    options.keyboard_options.show_mod = false;
    options.keyboard_options.show_bend = false;
    options.drumpad_options.pad_notes = { 60, 62, 64, 65 };
    options.drumpad_options.pad_names = { "Drum 1", "Drum 2", "Drum 3", "Drum 4" };
    options.drumpad_options.pad_short_names = options.drumpad_options.pad_names;
    // Colours of the palette; the pads carry no part, so they play on the drum channel.
    options.drumpad_options.pad_groups = { 3, 3, 4, 4 };
    return options;
}

int MainGUI::get_drum_midi_ch()
{
    // The unqualified MIDIProcessor is this namespace's own hub, not the generic kel_midi one used
    // further down; only the former is asked for drum_channel.
    auto const* device = dynamic_cast<MIDIProcessor*> (get_hub());
    return device != nullptr ? device->drum_channel.load() : kel_gui::MainGUI_Base::get_drum_midi_ch();
}

// The settings page offers both operation modes; in Zezozi mode the channel selectors are
// disabled.
kel_gui::Setup::Options MainGUI::setup_options (kel_app::AudioApp_Interface* a)
{
    auto const* controller = dynamic_cast<App const*> (a);
    return Reruzov_Setup::reruzov_options (controller != nullptr && controller->is_zezozi());
}

std::unique_ptr<kel_gui::Setup> MainGUI::create_settings_page()
{
    auto page = std::make_unique<Reruzov_Setup> (app, setup_options (app));

    // The touch page takes a reference to the settings page, whose ownership goes to the caller
    // below. Returning the unique_ptr does not move the page itself, so the reference stays good.
    if (kel_app::AppState::is_touch())
    {
        auto const* controller = dynamic_cast<App const*> (app);
        set_tablet_setup (new Reruzov_TabletSetup (app, *page, this, controller != nullptr && controller->is_zezozi()));
    }

    return page;
}

void MainGUI::select_midi (int port, juce::String const& device)
{
    auto const* controller = dynamic_cast<App const*> (get_app());
    auto* hub = get_app() != nullptr ? dynamic_cast<kel_midi::MIDIProcessor*> (get_app()->get_midi_proc()) : nullptr;

    // The handshake is reported only when each of these tests fails: port 0, a real device name, a
    // hub, and an App controller outside Zezozi mode.
    if (port != 0 || device.isEmpty() || device == "[None]" || hub == nullptr || controller == nullptr
        || controller->is_zezozi())
        return;

    hub->handshake_success (0);
}

MainGUI::MainGUI (kel_app::AudioApp_Interface* a)
    : kel_gui::MainGUI_Base (a, new Selector(),
                             a != nullptr ? a->get_app_version() : juce::String(), reruzov_options()),
      status_bar (std::make_unique<StatusBar> (a, *this)),
      session_presets (
          std::make_unique<Presets> (Presets::Names { "Sessions", "Session", "Sessions" }, num_sessions, 2, -1))
{
    // The part buttons stand for the synth instances: no generic "Synth" item beside them.
    single_synth_item = false;
    build_sessions();
    set_num_synth_instances (2);
    build_status_bar();

    build_view_buttons();
    // selected_synth still has its initial value here, so the controller starts with synth 1.
    tell_controller (selected_synth);

    // The browser filters by the patches' own categories and genres too.
    get_browser().category_filter_on = true;
    get_browser().genre_filter_on = true;
}

// Each session starts at the registry's defaults, with the session image laid out; the live
// values are not touched. The image holds the defaults where the device's sysex layer can
// write them, zeroes otherwise.
void MainGUI::build_sessions()
{
    auto* hub = app != nullptr ? dynamic_cast<kel_midi::MIDIProcessor*> (app->get_midi_proc()) : nullptr;
    session_presets->midi_proc = hub;
    // A stored or renamed session is written into the sessions file at once.
    session_presets->save_own_file = [this] { return save_sessions(); };

    // Without a hub or registry the layouts stay null: the sessions are still made and added, but
    // no image is laid out for them.
    auto* registry = hub != nullptr ? hub->get_params() : nullptr;
    auto const* layout = registry != nullptr ? registry->get_sysex_buffers().get (Sysex_Kind::session, 0) : nullptr;

    for (int i = 0; i < num_sessions; ++i)
    {
        auto* session = new Reruzov_Session (hub, i, "Init Session", "Session");

        // The layout has to be in place before to_sysex at the end of the loop writes the session
        // into its image.
        if (layout != nullptr)
            session->sysex_buf.set_payload (*layout);

        // The patch images a session recalls start empty.
        for (int synth = 0; synth < 2; ++synth)
            if (auto const* patch_layout = registry != nullptr ? registry->get_sysex_buffers().get (1, synth) : nullptr)
            {
                // set_payload takes the shape of this part's patch buffer (type 1, part 0 or 1);
                // clear_image then empties the content that came with it.
                session->patch_images[(size_t) synth].set_payload (*patch_layout);
                session->patch_images[(size_t) synth].clear_image();
            }

        // add answers -1 when the bank does not take the session, and then no image is written.
        if (session_presets->add (session, true) != -1)
            session->to_sysex();
    }
}

void MainGUI::build_status_bar()
{
    status_bar_h = kel_app::AppState::m_tablet ? 30 : 20;
    addAndMakeVisible (*status_bar);
    set_status_bar (status_bar.get());
    status_bar->add_listener (this);

    auto version = get_version();

    if (kel_app::AppState::m_vst3)
        version << "(V3)";

    status_bar->get_version_label().setText (version, juce::dontSendNotification);
}

// The part and view buttons, the "Submode" list that replaces the view buttons on phones, and
// "Seq-Auto" as an option button.
void MainGUI::build_view_buttons()
{
    for (auto* b : { &synth1_button, &synth2_button, &session_button, &synth_button, &macro_button, &mod_button })
        b->setClickingTogglesState (true);

    synth1_button.setTooltip ("SHIFT-click to change colour");
    synth2_button.setTooltip ("SHIFT-click to change colour");
    // The starting states match the initial view_mode and selected_synth. They are set without
    // notification, so building the window does not count as a button press.
    synth_button.setToggleState (true, juce::dontSendNotification);
    synth1_button.setToggleState (true, juce::dontSendNotification);
    get_item (kel_app::AppState::is_touch() ? item_hide : item_xy).setToggleState (true, juce::dontSendNotification);

    if (app != nullptr)
    {
        // The option and the selector item are tied by the same name, so both strings have to
        // change together.
        app->get_app_state().add_option_button ("seq_auto", 0);
        get_item (item_seq_auto).option_button_name = "seq_auto";
    }

    kel_gui::MultiCombo::Options options;
    auto* editor = app != nullptr ? app->getActiveEditor() : nullptr;
    // The popup grid lives in the active editor when there is one, otherwise in the selector bar.
    // addChildComponent leaves it hidden until it is opened.
    juce::Component* host = editor != nullptr ? static_cast<juce::Component*> (editor) : get_main_selector();

    if (host != nullptr)
    {
        host->addChildComponent (submode_combo.get_grid());
        submode_combo.popup_host = host;
        submode_combo.popup_bounds = host;
    }

    options.match_combo = true;
    options.reference = editor;
    submode_combo.init (1, 3, { "Synth", "Macro", "Mod" }, options);
    submode_combo.addListener (this);
    submode_combo.setColour (juce::ComboBox::backgroundColourId, dimmed (option_colour(), off_colour_factor));
    colour_part_buttons();
}

MainGUI::~MainGUI()
{
    detach_from_model();
    submode_combo.removeListener (this);

    // The layer is reached through the hub and not owned here, so it may outlast the window. With
    // the callback cleared, a patch that arrives later finds nothing to call.
    if (auto* hub = app != nullptr ? dynamic_cast<kel_midi::MIDIProcessor*> (app->get_midi_proc()) : nullptr)
        if (auto* layer = dynamic_cast<Sysex_Processor*> (hub->get_sysex_processor()))
            layer->on_patch_fetched = nullptr;

    // The pages go while the window they registered with is whole.
    synth_pages.clear();
    // The generic window was given a plain pointer to the status bar, so it has to let go of it
    // before reset deletes the bar.
    set_status_bar (nullptr);
    status_bar.reset();
    drop_part_pages();
    // These pointers own nothing; they are cleared once the pages are dropped, so that nothing can
    // follow them to a deleted page.
    perf_mixer = nullptr;
    session_page = nullptr;
    synth_page_2 = synth_page_1 = nullptr;
    // Replaces the part last told to the controller, which would otherwise go on reporting a part
    // of a window that is gone.
    tell_controller (App::no_window);
}

void MainGUI::preset_changed (int bank, int index, juce::String const& name, bool)
{
    update_dirty_state (Dirty_Refresh::sections | Dirty_Refresh::notify);

    // Only the selected synth's page is told, and only if it is a preset listener. It gets false
    // whatever flag the caller passed.
    if (auto* page = dynamic_cast<kel_app::Preset_Interface::Listener*> (get_synth_main (-1)))
        page->preset_changed (bank, index, name, false);
}

void MainGUI::preset_renamed (int bank, int index, juce::String const& name)
{
    if (auto* page = dynamic_cast<kel_app::Preset_Interface::Listener*> (get_synth_main (-1)))
        page->preset_renamed (bank, index, name);
}

void MainGUI::set_selected_synth (int part)
{
    selected_synth = part;
    tell_controller (part);
}

void MainGUI::tell_controller (int part)
{
    // With an application object that is not an App, the part is kept in the window alone.
    if (auto* controller = dynamic_cast<App*> (app))
        controller->set_shown_part (part);
}

int MainGUI::selected_index (int synth) const
{
    // Maps any part to 0 or 1, the two entries of selected_preset. While the session is shown
    // selected_synth is itself -1, so -1 stays -1 and gives index 1; the drum part 5 gives 1 too.
    if (synth == -1)
        synth = selected_synth;

    return synth == part_synth1 ? 0 : 1;
}

int MainGUI::get_selected_preset (int synth) const
{
    return selected_preset[(size_t) selected_index (synth)];
}

void MainGUI::set_selected_preset (int slot, int synth)
{
    // Uses the same mapping as the getter, so a slot stored for synth 5 is read back for synth 1
    // and replaces what was there.
    selected_preset[(size_t) selected_index (synth)] = slot;
}

} // namespace kel_kf::Reruzov
