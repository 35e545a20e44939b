// What the Reruzov window keeps: the synth colours and the sessions, in the application state
// and the settings file.

#include "kel_kfmod_reruzov/gui/MainGUI.h"
#include "kel_gui/presets/Presets_UI.h"
#include "kel_kfmod_reruzov/gui/SessionMain.h"
#include "kel_kfmod_reruzov/gui/SynthMain.h"
#include "kel_app/AudioApp_Interface.h"
#include "kel_app/SafeFile.h"
#include "kel_app/XmlText.h"
#include "kel_midi/MIDIProcessor.h"
#include "kel_midi/patches/Preset.h"
#include "kel_kfmod_reruzov/Reruzov_Session.h"
#include "kel_gui/panels/Services.h"
#include "platform/Dialogs.h"

namespace kel_kf::Reruzov
{

namespace
{
    constexpr auto colour_s1 = "colour_s1";
    constexpr auto colour_s2 = "colour_s2";
    constexpr auto sessions_file_name = "sessions.xml";
    constexpr auto sessions_tag = "Knobforge-Sessions";
    // A sessions file is a few hundred kilobytes at most.
    constexpr juce::int64 max_sessions_file_size = 16 * 1024 * 1024;
}

void MainGUI::init (kel_app::Sequencer_Interface* sequencer, bool full_gui, juce::StringArray const& synth_names,
                    kel_gui::Presets_UI::Options const& patch_bar_options)
{
    MainGUI_Base::init (sequencer, full_gui, synth_names, patch_bar_options);
    colour_part_buttons();
    load_sessions();
}

juce::File MainGUI::get_sessions_file() const
{
    auto const root = app != nullptr ? app->get_storage_root() : juce::String();
    return juce::File::isAbsolutePath (root) ? juce::File (root).getChildFile (sessions_file_name) : juce::File();
}

juce::Result MainGUI::save_sessions()
{
    auto const file = get_sessions_file();

    if (file == juce::File())
        return juce::Result::fail ("there is no storage folder for the sessions file");

    if (! file.getParentDirectory().createDirectory())
        return juce::Result::fail ("cannot make " + file.getParentDirectory().getFullPathName());

    juce::XmlElement document (sessions_tag);
    session_presets->store (document, 0, session_presets->size());
    auto written = kel_app::write_file_atomically (file, document.toString());

    if (written.failed())
    {
        written = juce::Result::fail ("cannot write " + file.getFullPathName() + " (" + written.getErrorMessage() + ")");
        juce::Logger::writeToLog ("Sessions: " + written.getErrorMessage());
    }

    return written;
}

// A file that is too big or not a sessions file is reported and left as it is; the sessions
// keep what they hold.
juce::Result MainGUI::load_sessions()
{
    auto const file = get_sessions_file();

    if (! file.existsAsFile())
        return juce::Result::ok();

    auto fail = [&file] (juce::String const& why)
    {
        juce::Logger::writeToLog ("Sessions: " + file.getFullPathName() + " " + why);
        return juce::Result::fail (why);
    };

    if (file.getSize() > max_sessions_file_size)
        return fail ("is too big");

    std::unique_ptr<juce::XmlElement> document;

    if (kel_app::read_xml_file (file, max_sessions_file_size, document).failed() || ! document->hasTagName (sessions_tag))
        return fail ("is not a sessions file");

    session_presets->restore (*document);

    // Each restored session passed its values through the registry: the session the bank has
    // current is the one the session page shows, clean.
    if (auto* current = dynamic_cast<kel_midi::Preset*> (session_presets->get (session_presets->get_current(),
                                                                                kel_app::Presets_Interface::Lookup::load)))
    {
        kel_midi::Preset::LoadGUIOptions options;
        options.set_stored = true;
        current->load_gui (options);
    }

    return juce::Result::ok();
}

void MainGUI::store (juce::XmlElement& state)
{
    auto const* hub = app != nullptr ? dynamic_cast<kel_midi::MIDIProcessor const*> (app->get_midi_proc()) : nullptr;

    // The colours travel with a save of everything, settings included.
    if (hub != nullptr && hub->store_settings)
    {
        if (synth_page_1 != nullptr)
            state.setAttribute (colour_s1, (int) synth_page_1->get_colour().getARGB());

        if (synth_page_2 != nullptr)
            state.setAttribute (colour_s2, (int) synth_page_2->get_colour().getARGB());
    }

    // The sessions keep an element of their own: beside the patch bank's "Patch" elements they
    // would be read as patches, and the patches as sessions.
    session_presets->store_patches (*state.createNewChildElement (session_presets->get_name()), 0, session_presets->size());
}

bool MainGUI::holds_sessions (juce::XmlElement const& state) const
{
    if (kel_app::find_child_ignoring_case (state, session_presets->get_name()) != nullptr)
        return true;

    // A state saved before the sessions had an element of their own keeps them beside the
    // patches; only the sessions carry a patch-load mode.
    for (auto const* child : state.getChildWithTagNameIterator ("Patch"))
        if (child->hasAttribute (Reruzov_Session::mode_attribute))
            return true;

    return false;
}

void MainGUI::restore (juce::XmlElement const& state)
{
    MainGUI_Base::restore (state);

    if (! colours_from_props && state.hasAttribute (colour_s1) && state.hasAttribute (colour_s2) && app != nullptr)
    {
        auto& app_state = app->get_app_state();
        app_state.set_colour (0, juce::Colour ((juce::uint32) state.getIntAttribute (colour_s1)));
        app_state.set_colour (1, juce::Colour ((juce::uint32) state.getIntAttribute (colour_s2)));
        colour_part_buttons();
        sendLookAndFeelChange();
    }

    colours_from_props = false;
    auto const sessions_given = holds_sessions (state);
    session_presets->restore (state);

    // Sessions taken from a state are the musician's from now on: the next start reads them.
    if (sessions_given)
        if (auto const written = save_sessions(); written.failed())
            if (auto* d = kel_gui::dialogs_of (app))
                d->show_warning ("Sessions", "The loaded sessions could not be kept: " + written.getErrorMessage());

    // Session 0 is in the editor after a restore.
    if (auto* session = dynamic_cast<kel_midi::Preset*> (session_presets->get (0, kel_app::Presets_Interface::Lookup::load)))
    {
        kel_midi::Preset::LoadGUIOptions options;
        session->load_gui (options);
    }

    // The synth part keeps what it holds while the bank under it was replaced: it is compared
    // with the slot the bar names as the bank holds it now, and every mark says so.
    if (auto* hub = app != nullptr ? dynamic_cast<kel_midi::MIDIProcessor*> (app->get_midi_proc()) : nullptr)
    {
        auto const part = selected_synth != part_session ? selected_synth : prev_selected_synth;
        auto const current_part = hub->get_current_part();
        auto const instance = hub->get_current_instance();
        hub->set_current_sysex_buf (kel_midi::kind_number (kel_midi::Sysex_Kind::patch), part);
        compare_part_with_slot (part);
        hub->set_current_sysex_buf (current_part, instance);
        clear_dirty (true);
    }
}

void MainGUI::save (kel_app::Preset_Interface& patch)
{
    auto* target = dynamic_cast<Reruzov_Session*> (&patch);

    if (target == nullptr)
    {
        MainGUI_Base::save (patch);
        return;
    }

    auto const shown = session_page != nullptr ? session_page->get_current_session_index() : -1;
    auto const* edited = juce::isPositiveAndBelow (shown, session_presets->size())
                             ? dynamic_cast<Reruzov_Session*> (session_presets->get (shown, kel_app::Presets_Interface::Lookup::load))
                             : nullptr;

    if (edited == nullptr || edited == target)
        return;

    target->patch_store_mode = edited->patch_store_mode;
    target->program_1 = edited->program_1;
    target->program_2 = edited->program_2;

    for (size_t synth = 0; synth < target->patch_images.size(); ++synth)
    {
        auto const& from = edited->patch_images[synth];
        auto& to = target->patch_images[synth];

        if (from.get_image() != nullptr && to.get_image() != nullptr && from.get_image_length() == to.get_image_length())
        {
            to.set_image (from.get_image(), from.get_image_length());
            target->kept_image_texts[synth] = edited->kept_image_texts[synth];
        }
    }
}

void MainGUI::update_dirty_state (Dirty_Refresh what)
{
    MainGUI_Base::update_dirty_state (what);

    if (kel_app::has (what, Dirty_Refresh::sections) && session_page != nullptr)
        for (auto* section : session_page->sections_in_order())
            section->update_dirty_state (true, false);
}

void MainGUI::restore_props (juce::PropertiesFile const& props)
{
    MainGUI_Base::restore_props (props);
    colour_part_buttons();
    colours_from_props = true;
}

void MainGUI::lookAndFeelChanged()
{
    colour_part_buttons();
}

void MainGUI::colour_part_buttons()
{
    colour_selector_button (synth1_button, get_map_colour (0));
    colour_selector_button (synth2_button, get_map_colour (1));
}

} // namespace kel_kf::Reruzov
