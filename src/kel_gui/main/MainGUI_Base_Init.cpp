/*
 * Fills the main window after its construction, connects it to the loaded presets and makes its
 * pages. init() runs the helpers in a fixed order: part pages, patch bar, selector bars, late
 * pages, and then the lists of mappable parameters that the XY panel takes its names from.
 * post_create() follows on the message thread, loads the first patch and shows its values. The
 * parameter registry reached through the hub is shared by these steps, and several helpers and
 * factories do nothing or return null when it is missing.
 */
#include "kel_gui/main/MainGUI_Base.h"
#include "kel_gui/perform/MorphControls.h"
#include "kel_gui/perform/PerformControls.h"
#include "kel_gui/perform/RandControls.h"
#include "kel_gui/perform/XYPanel.h"
#include "kel_gui/presets/Presets_UI.h"
#include "kel_gui/status/StatusBar.h"
#include "kel_gui/vmod/VMacros.h"
#include "kel_gui/keyboard/Keyboard.h"
#include "kel_gui/presets/Audition.h"
#include "kel_app/AppState.h"
#include "kel_app/AudioApp_Interface.h"
#include "kel_app/BrowserDB_Interface.h"
#include "kel_audio_app/AppState.h"
#include "kel_audio_app/AudioApp_Base.h"
#include "kel_gui/laf/KnobforgeLookAndFeel.h"
#include "kel_gui/perform/CustomLayout.h"
#include "kel_gui/perform/PerformanceMixer.h"
#include "kel_gui/perform/PerformanceView.h"
#include "kel_gui/section/UIComponent_Section.h"
#include "kel_gui/setup/Setup.h"
#include "kel_gui/setup/TabletSetup.h"
#include "kel_gui/vmod/VMods.h"
#include "kel_midi/Presets.h"
#include "kel_midi/patches/Preset.h"
#include "kel_midi/sysex/Sysex_Codec.h"

// The second construction stage, the hand-off after it and the page factories.

namespace kel_gui
{

namespace
{
    // Types whose values no XY pad or assignable control may drive: two- and four-byte words,
    // the patch name and packed nibbles.
    bool never_mappable (kel_midi::SysexType type)
    {
        using T = kel_midi::SysexType;
        return type == T::word_be || type == T::long_be || type == T::name || type == T::nibbles;
    }
}

// The order of the steps matters. m_patch_bar_options is stored before init_patch_bar() reads it.
// rebuild_mappable_lists() follows init_editors() because a parameter counts only once it has a
// control, and init_xy_panel() comes after both because it takes the finished names. The sequencer
// argument is not used.
void MainGUI_Base::init (kel_app::Sequencer_Interface*, bool full_gui, juce::StringArray const& synth_names,
                         Presets_UI::Options const& patch_bar_options)
{
    auto const phone = kel_app::AppState::m_phone;
    m_patch_bar_options = patch_bar_options;
    m_laf = init_laf();

    // The window always hears the hub: program-change loads and the "Send" colour reach it
    // whether or not the monitor is shown.
    if (hub() != nullptr)
        m_hub->add_listener (this);

    m_full_gui = full_gui;
    init_logo_and_info (phone);

    if (m_hub != nullptr && m_hub->get_params() != nullptr)
        m_hub->get_params()->add_listener (this);

    if (get_switch ("has_rand"))
    {
        // Added without being shown, as the morph panel is below; their visibility is settled
        // later.
        addChildComponent (*m_rand_panel);
        m_rand_panel->init();
    }

    if (get_switch ("has_morph"))
        addChildComponent (*m_morph_panel);

    // Runs whatever has_rand and has_morph say, so both panel objects must exist even when neither
    // is added to the window.
    link_exclusion_panels();

    // The synth view's pages first: the window reads their height next.
    build_pages (Page_Stage::parts);

    adopt_synth_pages();
    auto const main_panel_h = get_main_panel_h();

    if (kel_app::AppState::is_tablet_screen())
        m_logo.setTransform (juce::AffineTransform::scale (1.6f));

    if (get_switch ("has_presets"))
        init_patch_bar();

    register_help_texts();

    init_selector_bars (full_gui);
    // The first init builds the settings page with the late rows' pages.
    init_editors();
    prepare_settings_page (synth_names);
    adopt_settings_page (full_gui);
    rebuild_mappable_lists();

    if (get_switch ("has_xy"))
        init_xy_panel (main_panel_h);

    // Loops over a copy of m_panels, so a panel that registers or unregisters another one during
    // the call cannot invalidate the iteration.
    for (auto* panel : std::vector<UIComponent_Base*> (m_panels))
        panel->ui_post_create();

    set_info_texts();
    set_scale_factor (m_base_scale, true);
    apply_simulated_form_factor();

    if (m_expand_button != nullptr)
    {
        // Touch layouts start with the sub-panel closed, whatever the stored setting says. The
        // button is set without a notification because m_sub_panel_shown already has the value; a
        // click callback here would act on it a second time.
        m_sub_panel_shown = kel_app::AppState::is_touch() ? false : (bool) setting ("show_sub_panel");
        m_expand_button->setToggleState (m_sub_panel_shown, juce::dontSendNotification);
    }

    // Comes last, when the pages, the bars and m_sub_panel_shown are all in place.
    set_child_visibility();
}

// The registry picks for one exclusion at a time: one panel's exclusion going on first ends the
// other's, through its own off path, which saves what was picked.
void MainGUI_Base::link_exclusion_panels()
{
    m_rand_panel->on_exclusion_starting = [this] { m_morph_panel->end_exclusion(); };
    m_morph_panel->on_exclusion_starting = [this] { m_rand_panel->end_exclusion(); };
}

// Who hears the logo depends on the branch. With the info labels on, or on a phone, the window
// listens to it only when multi_module is set; otherwise has_main_selector is enough.
void MainGUI_Base::init_logo_and_info (bool phone)
{
    auto const show_info = global_switch ("show_info");
    auto const has_selector = get_switch ("has_main_selector");
    auto const multi_module = global_switch ("multi_module");

    if (show_info || phone)
    {
        auto const w = kel_app::AppState::m_tablet ? 100 : 70;

        if (has_selector)
            addAndMakeVisible (m_logo);

        for (int i = 0; i < (int) m_info_labels.size(); ++i)
        {
            // The labels are 12 pixels high and stacked without a gap, so label 2 starts at y =
            // 24. On a phone without show_info they are still placed, but stay hidden.
            auto& label = m_info_labels[(size_t) i];
            addChildComponent (label);
            label.setBounds (0, 12 * i, w, 12);
            label.setVisible (show_info);
        }
    }
    else if (has_selector)
    {
        addAndMakeVisible (m_logo);
        m_logo.addListener (this);
    }

    if (multi_module)
        m_logo.addListener (this);

    // setTransform() replaces the earlier transform instead of combining with it, so on a tablet
    // screen the 1.6 scale that init() sets later takes the place of this stretch.
    if (! phone)
        m_logo.setTransform (juce::AffineTransform::scale (1.0f, 1.2f));
}

// The bank is null when there is no app or when its presets are not a kel_midi::Presets, and the
// bar is then set up with that null. Options and bank are stored before set_presets() runs, and
// build_audition() comes last because it reads the bar's slot and bank counts.
void MainGUI_Base::init_patch_bar()
{
    auto& bar = *m_patch_bar;
    addChildComponent (bar);
    bar.m_options = m_patch_bar_options;
    bar.m_can_change = nullptr;
    auto* bank = app != nullptr ? dynamic_cast<kel_midi::Presets*> (app->get_presets()) : nullptr;
    bar.m_presets = bank;
    bar.set_use_banks (bar.m_bank_count >= 2);
    bar.m_tablet.setVisible (false);
    bar.setup_flex (false);
    bar.m_tablet.setClickingTogglesState (true);

    struct Sysex_Button { MyTextButton& button; char const* shift; char const* tooltip; };

    // The struct holds references, so the loop changes the bar's own two buttons although its
    // elements are const.
    for (auto const& b : { Sysex_Button { bar.m_load_sysex_bank, "Load Sysex Folder",
                                          "Load sysex bank (SHIFT for load sysex folder)" },
                           Sysex_Button { bar.m_save_sysex_bank, "Save Sysex Folder",
                                          "Save sysex bank (SHIFT for save sysex folder)" } })
    {
        b.button.shift_text = b.shift;
        b.button.setTooltip (b.tooltip);

        if (is_desktop())
            b.button.setColour (juce::TextButton::buttonColourId, juce::Colour (Presets_UI::modifier_button_colour));
    }

    bar.set_presets (this, true, bank, 0, m_patch_bar_options);
    build_audition();
}

// Creates the grid at most once: a further call returns early, so the grid keeps the slot count it
// was made with. A bar without slots gets no grid and no browse callback.
void MainGUI_Base::build_audition()
{
    auto& bar = *m_patch_bar;

    if (m_audition != nullptr || bar.m_slots_per_bank <= 0)
        return;

    m_audition = std::make_unique<Audition> (bar.m_slots_per_bank);
    addChildComponent (*m_audition);
    m_audition->midi_proc = hub();
    m_audition->bank_count = bar.m_bank_count;

    // The bar keeps this callback, so it holds a SafePointer, which turns null when the window is
    // deleted, in place of a plain this.
    juce::Component::SafePointer<MainGUI_Base> self (this);
    bar.browse_for_presets = [self] (kel_midi::Presets* bank, Presets_UI* asking, int selected, int first,
                                     juce::String const& file_type)
    {
        if (self == nullptr || self->m_audition == nullptr)
            return;

        // resized() is what gives the grid its bounds. A grid created after the last layout would
        // otherwise open with no size.
        self->resized();
        self->m_audition->open (bank, asking, selected, first, file_type);
    };
}

void MainGUI_Base::init_selector_bars (bool full_gui)
{
    // Gives a window without has_setup its selector bar even when full_gui is false; the full
    // window attaches the bar in make_expand_button().
    if (! get_switch ("has_setup") && m_main_selector != nullptr)
    {
        addAndMakeVisible (*m_main_selector);
        rebuild_selector();
        m_main_selector->listener = this;
    }

    if (! full_gui)
        return;

    make_expand_button();
    init_patches_button();
    place_expand_button();
}

void MainGUI_Base::make_expand_button()
{
    m_expand_button = std::make_unique<juce::TextButton> ("expand");
    addAndMakeVisible (*m_expand_button);
    m_expand_button->setClickingTogglesState (true);
    m_expand_button->setButtonText (is_desktop() && ! global_switch ("ipad_sim") ? TRANS ("Full") : TRANS ("Setup"));
    m_expand_button->addListener (this);
    KnobforgeLookAndFeel::set_option_button_laf (app, *m_expand_button);

    // The button is hidden but still exists, so code that tests m_expand_button for null goes on
    // to set its state as usual.
    if (global_switch ("kfcontrol"))
        m_expand_button->setVisible (false);

    if (m_main_selector != nullptr)
    {
        addAndMakeVisible (*m_main_selector);
        addAndMakeVisible (m_sub_panel_bar);
        rebuild_selector();
        set_current_selector_state();

        if (single_synth_item)
            m_main_selector->select (get_item (item_synth).getButtonText(), true, false);

        m_main_selector->listener = this;
    }

    // The first item matches the state set elsewhere: touch starts with the sub-panel hidden, as
    // init() sets m_sub_panel_shown to false there, and the desktop starts with the XY and
    // performance pair, the usual default of create_sub_panel().
    auto const first_sub_item = kel_app::AppState::is_touch() ? item_hide : item_xy_perf;
    m_sub_panel_bar.select (get_item (first_sub_item).getButtonText(), false, false);
    m_sub_panel_bar.listener = this;
}

// Only touch layouts get this button. Elsewhere m_patches_button stays null, so its users have to
// test it.
void MainGUI_Base::init_patches_button()
{
    if (! kel_app::AppState::is_touch())
        return;

    m_patches_button = std::make_unique<juce::TextButton> ("Patches", TRANS ("Patches"));
    m_patches_button->setButtonText (TRANS ("Patches"));
    addAndMakeVisible (*m_patches_button);
    m_patches_button->setClickingTogglesState (true);
    m_patches_button->addListener (this);
    KnobforgeLookAndFeel::set_option_button_laf (app, *m_patches_button);
    // This is a static JUCE setting in milliseconds: it changes double-click detection for every
    // component in the process, not just for this button.
    juce::MouseEvent::setDoubleClickTimeout (600);

    auto const kf = global_switch ("kfcontrol");
    auto const x = get_selector_left_pos();
    auto const w = m_main_selector != nullptr ? m_main_selector->width : 0;

    // The positions follow place_expand_button(). On a phone that button covers y 0 to 25 and this
    // one starts at 25; on a tablet it covers 95 to 125 and this one starts at 130. With kfcontrol
    // the expand button is not placed there, and on a tablet this one moves up to 95.
    if (kel_app::AppState::m_phone)
        m_patches_button->setBounds (x, kf ? 45 : 25, w, 25);
    else
        m_patches_button->setBounds (x, kf ? 95 : 130, w, 30);
}

// Gives a starting position only. Once the selector bar has a width, each resized() places the
// button again through place_selector_buttons().
void MainGUI_Base::place_expand_button()
{
    if (global_switch ("kfcontrol") || m_expand_button == nullptr)
        return;

    auto const phone = kel_app::AppState::m_phone;
    auto const y = phone ? 0 : (kel_app::AppState::m_tablet ? 95 : 68);
    auto const w = m_main_selector != nullptr ? m_main_selector->width : 0;
    m_expand_button->setBounds (get_selector_left_pos(), y, w, phone ? 25 : 30);
}

void MainGUI_Base::init_editors()
{
    auto const has_perf = get_switch ("has_perf");

    // The bank goes under the performance page, which the late rows' builders make.
    if (has_perf)
        addChildComponent (*m_perform_controls);

    build_pages (Page_Stage::init);

    if (! has_perf)
        return;

    // The performance page binds its knob rows (over it) once the V-Macro page has its macros.
    if (auto* view = get_performance_view())
        view->init (this, hub());
    else
    {
        // No performance page was built. The selector was already filled in init_selector_bars(),
        // so it has to be rebuilt after the item is hidden.
        get_item (item_perform).setVisible (false);

        if (m_main_selector != nullptr)
            rebuild_selector();
    }

    // The bank is initialised with or without a performance page, since the sub-panel can show it
    // too.
    m_perform_controls->init (this, hub(), 16, false, {});
}

void MainGUI_Base::rebuild_mappable_lists()
{
    auto* registry = hub() != nullptr ? m_hub->get_params() : nullptr;

    if (registry == nullptr)
        return;

    // The two lists run in parallel: entry i of one belongs to entry i of the other, so they must
    // be cleared and filled together. Skipped parameters leave no gap. With indexes 3, 4 and 5,
    // where 4 is a name, the numbers become 3 and 5, and list position 1 means parameter 5.
    registry->mappable_numbers.clear();
    registry->mappable_names.clear();

    for (auto const* p : registry->get_params())
    {
        // A parameter without a control is left out, so the result depends on which pages exist
        // when this runs.
        if (p == nullptr || never_mappable (p->sysex_type) || p->id == -1 || p->control == nullptr || ! p->mappable)
            continue;

        registry->mappable_numbers.push_back (p->index);
        registry->mappable_names.add (p->mapping_name);
    }
}

void MainGUI_Base::init_xy_panel (int main_panel_h)
{
    addAndMakeVisible (*m_xy_panel, 1);
    m_xy_panel->setBounds (0, main_panel_h, 660, 250);

    // Takes a copy of the names as they are now; without a registry the panel gets an empty list.
    auto const* registry = hub() != nullptr ? m_hub->get_params() : nullptr;
    auto const names = registry != nullptr ? registry->mappable_names : juce::StringArray();
    m_xy_panel->set_names (names);
    m_xy_panel->init (this, hub());
}

void MainGUI_Base::set_info_texts()
{
    auto const* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay();
    auto const startup = kel_app::AppState::m_startup_bounds;

    if (display == nullptr)
        return;

    // Each of the first two labels pairs a display size with the start-up size: a display 1920
    // wide and start-up bounds 1280 wide give "w:1920,1280". Without a primary display the labels
    // keep their text.
    auto const area = display->totalArea;
    m_info_labels[0].setText ("w:" + juce::String (area.getWidth()) + "," + juce::String (startup.getWidth()),
                              juce::dontSendNotification);
    m_info_labels[1].setText ("h:" + juce::String (area.getHeight()) + "," + juce::String (startup.getHeight()),
                              juce::dontSendNotification);
    m_info_labels[2].setText ("d:" + juce::String (display->dpi) + ",s:" + juce::String (display->scale),
                              juce::dontSendNotification);
}

// The two flags are written as a pair, so a simulated device is never tablet and phone at once.
// The phone_mode setting turns the simulation off, and a tablet switch wins over iphone_sim when
// both are on.
void MainGUI_Base::apply_simulated_form_factor()
{
    if ((bool) setting ("phone_mode"))
        return;

    if (global_switch ("ipad_sim") || global_switch ("android_pad_sim"))
    {
        kel_app::AppState::m_tablet = true;
        kel_app::AppState::m_phone = false;
    }
    else if (global_switch ("iphone_sim"))
    {
        kel_app::AppState::m_phone = true;
        kel_app::AppState::m_tablet = false;
    }
}

//==============================================================================================
// Hand-off

void MainGUI_Base::post_create()
{
    if (is_ext_app())
        return;

    // The vmacro editor, the performance view and the status bar belong to the message thread.
    if (! juce::MessageManager::existsAndIsCurrentThread())
    {
        // The window may be deleted before the message is delivered, which the SafePointer
        // detects. The repeated call runs the whole method on the message thread, so this one
        // returns without doing any of the work.
        juce::Component::SafePointer<MainGUI_Base> self (this);
        juce::MessageManager::callAsync ([self] {
            if (self != nullptr)
                self->post_create();
        });
        return;
    }

    // A host's restore of the plug-in's state reaches the window.
    if (auto* processor = processor_of (app))
        processor->add_listener (this);

    // The start-up command, posted next, reopens the slot the last run left; the device's
    // patches wait for it.
    m_reopens_slot = ! kel_app::AppState::is_plugin() && m_startup_command == 0;

    auto* bank = app != nullptr ? dynamic_cast<kel_midi::Presets*> (app->get_presets_in_use()) : nullptr;

    // Slot 0 is made current and loaded at once, so show_first_patch() has a patch to read. With
    // an empty bank that step is skipped, but the patch bar's names are still set below.
    if (bank != nullptr && bank->size() > 0)
        if (auto* patch = dynamic_cast<kel_midi::Preset*> (bank->get (0, kel_app::Presets_Interface::Lookup::make_current | kel_app::Presets_Interface::Lookup::load_now)))
            show_first_patch (*patch);

    if (m_patch_bar != nullptr)
        m_patch_bar->set_preset_names (true);
}

void MainGUI_Base::show_first_patch (kel_midi::Preset& patch)
{
    if (auto* vmacros = get_vmacros())
    {
        // The patch's macros are loaded before ready is set and before the performance view is
        // told to set its macro names.
        patch.load_vmacros();
        vmacros->ready = true;
    }

    if (auto* view = get_performance_view())
        view->set_vmacro_names();

    if (! get_switch ("has_patch_browse") || m_status_bar == nullptr)
        return;

    // app cannot be null here: post_create() calls this method only with a patch from a bank that
    // it got through app.
    auto const* db = app->get_browser_db (false);
    // Turns a list position into the combo's item id. A position outside the list gives id 0,
    // which clears the selection. No notification is sent, so showing a patch's values does not
    // look like an edit by the user.
    auto select = [] (juce::ComboBox& combo, int index) {
        auto const id = combo.getItemId (index);
        combo.setSelectedId (id, juce::dontSendNotification);
    };

    if (db != nullptr && db->has_custom_category())
        select (m_status_bar->get_category_combo(), patch.get_category (false));

    if (db != nullptr && db->has_custom_genre())
        select (m_status_bar->get_genre_combo(), patch.get_genre (false));

    // The rating list runs from high to low: rating 4 selects position 0, rating 1 position 3 and
    // rating 0 position 4.
    select (m_status_bar->get_rating_combo(), 4 - patch.get_rating());
}

// Fills the status bar's category and genre lists from the application state, and replaces either
// one with the browser database's own list when it has a custom one. show_first_patch() selects by
// position in these lists, so they have to be filled before it runs.
void MainGUI_Base::ui_post_create()
{
    auto* audio_state = app != nullptr ? dynamic_cast<kel_audio_app::AppState*> (&app->get_app_state()) : nullptr;

    if (m_status_bar == nullptr || audio_state == nullptr)
        return;

    auto categories = audio_state->m_categories;
    auto genres = audio_state->m_genres;
    auto const* db = get_switch ("has_patch_browse") ? app->get_browser_db (false) : nullptr;

    if (db != nullptr && db->has_custom_category())
        categories = db->get_categories();

    if (db != nullptr && db->has_custom_genre())
        genres = db->get_genres();

    m_status_bar->set_patch_categories (categories);
    m_status_bar->set_patch_genres (genres);
}

void MainGUI_Base::refresh_capabilities()
{
    set_select_extra_items();
    rebuild_selector();

    for (auto* keys : { get_keyboard(), get_drum_pads() })
        if (keys != nullptr)
            keys->refresh_capabilities (false);
}

//==============================================================================================
// Page factories

Built_Pages build_synth_pages (Toolkit_Window& window)
{
    auto* main = window.main_window();
    // A window without a main window yields an empty set of pages, not an error.
    return main != nullptr ? main->create_synth_pages() : Built_Pages {};
}

void MainGUI_Base::adopt_synth_pages()
{
    // Null entries and pages that are not components fail the cast and are skipped. Adding makes
    // each page visible, so show_synth (0) has to come after the loop. The window does not take
    // ownership of pages added by pointer.
    for (auto* page : synth_pages)
        if (auto* c = dynamic_cast<juce::Component*> (page))
            addAndMakeVisible (c);

    show_synth (0);
}

std::unique_ptr<VMacros> MainGUI_Base::create_vmacros()
{
    auto* registry = hub() != nullptr ? m_hub->get_params() : nullptr;

    // Without a registry there is nothing to bind to, so callers must expect a null page;
    // create_vmods() follows the same rule.
    if (registry == nullptr)
        return nullptr;

    return std::make_unique<VMacros> (app, *registry, m_options.vmacro_count, m_options.vmacro_label_adjust, 0.6f);
}

std::unique_ptr<VMods> MainGUI_Base::create_vmods()
{
    auto* registry = hub() != nullptr ? m_hub->get_params() : nullptr;

    if (registry == nullptr)
        return nullptr;

    return std::make_unique<VMods> (app, *registry, m_options.vmacro_count, -1, 0.6f);
}

// Returns a raw pointer from new, so the caller has to take ownership. The panels are passed with
// get() and stay owned by the window, which means that they must outlive any use the page makes of
// them.
PerformanceView* MainGUI_Base::create_performance_view()
{
    // The generic page: no knob rows of its own, no V-Macro or V-Mod row.
    constexpr int row_height = 0;
    juce::StringArray const macro_keys, mod_keys;
    constexpr bool has_vmacro_row = false, has_vmod_row = false;
    constexpr int vmacro_colour = 0, vmod_colour = 0;
    return new PerformanceView (app, row_height, m_xy_panel.get(), m_perform_controls.get(), m_performance_mixer.get(), macro_keys,
                                mod_keys, has_vmacro_row, vmacro_colour, has_vmod_row, vmod_colour);
}

void MainGUI_Base::update_dynamic_content()
{
    for (auto* page : synth_pages)
        if (page != nullptr)
            page->update_dynamic_content();

    // The user layout offers the parameters of the set as it now is.
    if (auto* user = get_user_layout())
        user->refresh_params();
}

} // namespace kel_gui
