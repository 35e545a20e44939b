// The favourites panel's and the browser's requests: store the edited patch (or a given one)
// in a slot, empty a slot, recall a slot into the editor and the device. The application list
// is written to "favourites.xml" in the storage root after each change; the plug-in list lives
// in memory and in the plug-in's state.

#include "kel_gui/main/MainGUI_Base.h"
#include "kel_gui/presets/Favourites.h"
#include "kel_gui/presets/Presets_UI.h"
#include "kel_gui/panels/Async_Calls.h"
#include "kel_app/AppState.h"
#include "kel_app/AudioApp_Interface.h"
#include "kel_midi/Presets.h"
#include "kel_midi/patches/FileIO.h"
#include "kel_midi/patches/Preset.h"

namespace kel_gui
{

namespace
{
    using Lookup = kel_app::Presets_Interface::Lookup;
    using Save = kel_app::Preset_Interface::Save;

    juce::String const favourites_file_name = "favourites.xml";
    juce::String const favourites_root = "Favourites";

    void log (juce::String const& text)
    {
        juce::Logger::writeToLog ("Main window: " + text);
    }
}

kel_midi::Presets* MainGUI_Base::favourites_list (bool plugin) const
{
    if (app == nullptr)
        return nullptr;

    return dynamic_cast<kel_midi::Presets*> (plugin ? app->get_plugin_favourites() : app->get_favourites());
}

kel_midi::Preset* MainGUI_Base::favourite_slot (int slot, bool plugin, bool make_current)
{
    auto const how = make_current ? Lookup::make_current | Lookup::load_now : Lookup::load_now;
    auto* list = favourites_list (plugin);
    auto* patch = list != nullptr ? dynamic_cast<kel_midi::Preset*> (list->get (slot, how)) : nullptr;

    if (patch == nullptr)
        log ("refused favourite " + juce::String (slot) + (plugin ? " of the plug-in list" : ""));

    return patch;
}

void MainGUI_Base::save_favourites_file()
{
    auto* list = favourites_list (false);
    auto const root = app != nullptr ? app->get_storage_root() : juce::String();

    if (list == nullptr || ! juce::File::isAbsolutePath (root))
        return log ("the favourites have no list or storage folder to be written to");

    auto const path = juce::File (root).getChildFile (favourites_file_name).getFullPathName();

    // A failed write is reported by the file layer; the list in memory keeps the change.
    if (! kel_midi::FileIO::save_presets (path, favourites_root, *list))
        log ("could not write " + path);
}

void MainGUI_Base::store_favourite (int slot, bool plugin, kel_midi::Preset* patch)
{
    auto* favourite = favourite_slot (slot, plugin, true);

    if (favourite == nullptr)
        return;

    // A capture is a copy: the editor's own patch keeps its stored values and dirty marks.
    if (patch != nullptr)
        favourite->set (*patch);
    else
        favourite->save_gui (m_current_synth_instance, Save::keep_stored);

    if (! plugin)
        save_favourites_file();
}

void MainGUI_Base::clear_favourite (int slot, bool plugin)
{
    auto* favourite = favourite_slot (slot, plugin, true);

    if (favourite == nullptr)
        return;

    // The values stay: only the name marks the slot empty.
    favourite->set_name (Favourites::empty_name(), kel_app::Preset_Interface::Rename::name_only);

    if (! plugin)
        save_favourites_file();
}

void MainGUI_Base::favourite_selected (int slot, bool plugin)
{
    auto* favourite = favourite_slot (slot, plugin, false);

    if (favourite == nullptr)
        return;

    auto const part = m_current_synth_instance;
    load_program_change (*favourite, part, true);
    // As a pick's load: the window takes what the patch keeps of its own (the V-Macro page its
    // destinations and their ranges, the XY pads' mapping).
    load (*favourite);
    // The bar still names its slot, which Store would write: the favourite is compared with it.
    compare_part_with_slot (part);
    update_dirty_state (Dirty_Refresh::sections | Dirty_Refresh::notify);

    // A host that automates the parameters hears the recalled values at once.
    if (auto* params = registry())
        params->push_to_host();

    if (m_patch_bar != nullptr)
        m_patch_bar->sl_set_preset_name (favourite->get_name (kel_app::Preset_Interface::Name::plain));
}

void MainGUI_Base::pb_store_favourite (int slot, bool plugin, kel_midi::Preset* patch)
{
    store_favourite (slot, plugin, patch);
    refill_favourites();
}

void MainGUI_Base::plugin_state_restored()
{
    auto* messages = juce::MessageManager::getInstanceWithoutCreating();

    if (messages != nullptr && (messages->isThisTheMessageThread() || messages->currentThreadHasLockedMessageManager()))
        return refill_favourites();

    m_calls->post ([this] { refill_favourites(); });
}

void MainGUI_Base::refill_favourites()
{
    m_favourites->populate (false);

    if (kel_app::AppState::is_plugin())
        m_favourites->populate (true);
}

} // namespace kel_gui
