// What the window keeps outside itself: the zoom, the global XY set and the control bank in the
// settings file, the zoom in the whole-application state, and the XY pads with each patch.
// Message thread.

#include "kel_gui/main/MainGUI_Base.h"
#include "kel_gui/perform/PerformControls.h"
#include "kel_gui/perform/RandControls.h"
#include "kel_gui/perform/XYPanel.h"
#include "kel_gui/vmod/VMacros.h"
#include "kel_app/AppState.h"
#include "kel_app/AudioApp_Interface.h"
#include "kel_app/BrowserDB_Interface.h"
#include "kel_app/XmlText.h"
#include "kel_gui/perform/PerformanceView.h"
#include "kel_gui/status/StatusBar.h"
#include "kel_midi/params/Parameters.h"
#include "kel_midi/patches/Preset.h"

namespace kel_gui
{

namespace
{
    constexpr char const* xy_global_key = "xy_global";
    constexpr char const* perform_controls_key = "perform_controls";

    juce::String zoom_key() { return "zoom_" + kel_app::AppState::get_apptype_suffix(); }

    // The element a panel fills, in the default XML text format.
    template <typename Panel>
    juce::String as_xml_text (char const* tag, Panel& panel)
    {
        juce::XmlElement element (tag);
        panel.store (element);
        return element.toString();
    }

    // A panel restores from the key's XML text; a missing key or text that does not parse
    // leaves it as it is.
    template <typename Panel>
    void restore_from_text (juce::PropertiesFile const& props, char const* key, Panel& panel)
    {
        if (! props.containsKey (key))
            return;

        if (std::unique_ptr<juce::XmlElement> element; kel_app::parse_xml (props.getValue (key), element).wasOk())
            panel.restore (*element);
    }
} // namespace

void MainGUI_Base::store_props (juce::PropertiesFile& props)
{
    // A control-surface build keeps no zoom of its own.
    if (! get_switch ("kfcontrol"))
        props.setValue (zoom_key(), (double) m_zoom);

    if (get_switch ("has_xy"))
        props.setValue (xy_global_key, as_xml_text (xy_global_key, *m_xy_panel));

    if (get_switch ("has_perf_controls"))
        props.setValue (perform_controls_key, as_xml_text (perform_controls_key, *m_perform_controls));
}

void MainGUI_Base::restore_props (juce::PropertiesFile const& props)
{
    // The zoom key was read by the application before the window was built.
    MainGUI_Base::lookAndFeelChanged();

    if (get_switch ("has_xy"))
        restore_from_text (props, xy_global_key, *m_xy_panel);

    if (get_switch ("has_perf_controls"))
        restore_from_text (props, perform_controls_key, *m_perform_controls);
}

void MainGUI_Base::restore (juce::XmlElement const& state)
{
    auto const* h = hub();
    auto const zoom_kept = kel_app::AppState::m_standalone || kel_app::AppState::m_vst;

    // Text that is not a positive number is refused by set_zoom; the zoom stays.
    if (h != nullptr && h->restore_settings && zoom_kept && state.hasAttribute ("zoom"))
        set_zoom ((float) state.getDoubleAttribute ("zoom"), Zoom::store_only);

    post_create();
}

void MainGUI_Base::save (kel_app::Preset_Interface& patch)
{
    if (auto* preset = dynamic_cast<kel_midi::Preset*> (&patch); preset != nullptr && get_switch ("has_xy"))
        save_xy (*preset);

    save_motion (patch);
    save_synth_seq (patch);
}

// The patch's own set, whichever set the pads show: ids and windows; the patch's inversion
// flags stay as they are.
void MainGUI_Base::save_xy (kel_midi::Preset& preset) const
{
    auto const& set = m_xy_panel->m_patch_xy;

    for (size_t slot = 0; slot < set.ids.size() && slot < preset.xy_slots.size(); ++slot)
    {
        auto& record = preset.xy_slots[slot];
        record.param = set.ids[slot];
        record.min = set.mins[slot];
        record.max = set.maxs[slot];
    }
}

void MainGUI_Base::forget_previous_patch()
{
    for (auto* section : m_sections)
        section->process_ab (false, true);

    auto* h = hub();

    if (auto* registry = h != nullptr ? h->get_params() : nullptr)
        registry->clear_rand_undo();

    m_rand_panel->refresh_undo();
}

void MainGUI_Base::load_xy (kel_midi::Preset const& preset)
{
    if (hub() == nullptr || ! get_switch ("has_xy"))
        return;

    auto& panel = *m_xy_panel;
    auto& set = panel.m_patch_xy;

    // A patch's ids count into the pads' name list; one the list does not hold loads unmapped.
    // The inversion flags are the panel's own.
    auto const inverted = set.inverted;
    set = XYMapping::of_records (preset.xy_slots, panel.m_names.size());
    set.inverted = inverted;
    panel.use_global (panel.m_global, false);
}

bool MainGUI_Base::kept_with_patch_differs_from_slot()
{
    if (app == nullptr || hub() == nullptr || ! get_switch ("has_xy"))
        return false;

    // As the V-Macro names: the slot the bar names, as it is in memory; none while the bar names
    // another bank's slot (a session keeps no pads).
    auto* bank = app->get_presets_in_use();
    auto const named = bank != nullptr ? slot_named_by_bar (*bank) : -1;
    auto const* slot = named >= 0 ? dynamic_cast<kel_midi::Preset const*> (bank->get (named, kel_app::Presets_Interface::Lookup::in_memory))
                                  : nullptr;

    if (slot == nullptr)
        return false;

    auto const& panel = *m_xy_panel;
    return ! panel.m_patch_xy.same_in_patch (XYMapping::of_records (slot->xy_slots, panel.m_names.size()));
}

void MainGUI_Base::load (kel_app::Preset_Interface const& patch)
{
    auto const* preset = dynamic_cast<kel_midi::Preset const*> (&patch);

    // The patch's values reached the parameters without their callbacks: the V-Macro page
    // takes them into the engine's macros.
    if (auto* vmacros = get_vmacros(); preset != nullptr && vmacros != nullptr)
        vmacros->load_patch (*preset);

    if (auto* view = get_performance_view(); preset != nullptr && view != nullptr)
        view->set_vmacro_names();

    if (preset != nullptr)
        load_xy (*preset);

    if (! get_switch ("has_patch_browse") || m_status_bar == nullptr || app == nullptr)
        return;

    auto const* db = app->get_browser_db (false);

    if (db != nullptr && db->has_custom_category())
        select_item (m_status_bar->get_category_combo(), juce::jmax (0, patch.get_category (false)));

    if (db != nullptr && db->has_custom_genre())
        select_item (m_status_bar->get_genre_combo(), juce::jmax (0, patch.get_genre (false)));

    select_item (m_status_bar->get_rating_combo(), 4 - patch.get_rating());
}

} // namespace kel_gui
