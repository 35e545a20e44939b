/*
 * Builds the main window and its panels, takes it down again, and holds helpers for settings,
 * lookups and lists. The constructor makes the patch bar, favourites and items, then the first
 * stage of pages from the view-traits rows, and only then hands the window to the application and
 * wires the listeners. m_panels and m_sections list components by plain pointer, while
 * m_built_pages owns its pages and is kept in mode order. The application may be null, and the
 * settings helpers then fall back to the global state, a default or nothing. Teardown leaves the
 * model before any member goes.
 */
#include "kel_gui/main/MainGUI_Base.h"
#include "kel_gui/combos/MultiCombo.h"
#include "kel_gui/monitor/MIDI_Monitor.h"
#include "kel_gui/motion/Motion.h"
#include "kel_gui/motion/MultiSlider.h"
#include "kel_gui/motion/SynthSeq.h"
#include "kel_gui/perform/MorphControls.h"
#include "kel_gui/perform/PerformControls.h"
#include "kel_gui/perform/RandControls.h"
#include "kel_gui/perform/XYPanel.h"
#include "kel_gui/presets/Favourites.h"
#include "kel_gui/presets/PresetBrowser.h"
#include "kel_gui/presets/Presets_UI.h"
#include "kel_gui/status/StatusBar.h"
#include "kel_gui/tuning/Tuning.h"
#include "kel_gui/vmod/VMacros.h"
#include "kel_gui/keyboard/Keyboard.h"
#include "kel_audio_app/AudioApp_Base.h"
#include "kel_app/AppState.h"
#include "kel_app/AudioApp_Interface.h"
#include "kel_app/MIDIProcessor_Interface.h"
#include "kel_app/Presets_Interface.h"
#include "kel_gui/panels/Async_Calls.h"
#include "kel_gui/perform/CustomLayout.h"
#include "kel_gui/perform/PerformanceMixer.h"
#include "kel_gui/perform/PerformanceView.h"
#include "kel_gui/presets/Audition.h"
#include "kel_gui/section/UIComponent_Section.h"
#include "kel_gui/setup/Setup.h"
#include "kel_gui/setup/TabletSetup.h"
#include "kel_gui/vmod/VMods.h"
#include "kel_gui/widgets/Logo.h"
#include "kel_gui/main/View_Traits.h"

#include <algorithm>
#include <cmath>

namespace kel_gui
{

namespace
{
    // Indexed by the item ids, so the order must follow them; build_items gives each text to its
    // button as label and name. "Synth", "Seq" and "MIDI Mon" each come twice, so a name alone
    // does not identify an item.
    char const* const item_texts[MainGUI_Base::num_items] = {
        "Patches", "Synth", "Perform", "User", "V-Macro", "V-Mod", "Section", "All", "Map", "Synth",
        "Hide", "XY", "Perf", "XY Perf", "Rand", "Morph", "Rand Morph", "Faves", "Browse", "Settings",
        "Back", "Full", "Help", "Setup", "More...", "Seq", "P-Seq", "Seq-Auto", "Keys", "Drumpad",
        "Sysex", "Motion", "Seq", "Audition", "Tuning", "MIDI Mon", "MIDI Mon", "Macro", "Mod"
    };

    kel_app::Presets_Interface* patch_bank (kel_app::AudioApp_Interface* app)
    {
        return app != nullptr ? app->get_presets() : nullptr;
    }
}

std::function<void()> MainGUI_Base::on_first_paint;

//==============================================================================================
// Construction

MainGUI_Base::MainGUI_Base (kel_app::AudioApp_Interface* application, Selector_Base* main_selector,
                            juce::String const& version, Options const& options)
    : UIComponent_Base (application, "Main_GUI"),
      kel_app::Storage_Base ("Main_GUI"),
      m_options (options),
      m_version (version),
      m_main_selector (main_selector),
      m_rand_panel (std::make_unique<RandControls> (application)),
      m_morph_panel (std::make_unique<MorphControls> (application)),
      m_perform_controls (std::make_unique<PerformControls> (application, "Perform")),
      m_favourites (std::make_unique<Favourites> (application)),
      m_browser (std::make_unique<PresetBrowser> ("Browser", false)),
      m_seq_sliders (std::make_unique<MultiSlider> (nullptr)),
      m_xy_panel (std::make_unique<XYPanel> (application)),
      m_extra (std::make_unique<MultiCombo> ("Extra")),
      m_calls (std::make_unique<Async_Calls>())
{
    // The content layer takes no clicks itself but its children do, so a click on an empty part of
    // it reaches what lies behind.
    m_content.setInterceptsMouseClicks (false, true);
    addAndMakeVisible (m_content);

    m_logo.long_press_time = 300;
    m_logo.long_press_enabled = true;
    m_logo.long_press_listener = this;
    setOpaque (true);   // paint fills it with the opaque background
    set_midi_connected (false);

    auto* bank = patch_bank (application);
    auto const max_size = bank != nullptr ? bank->get_max_size() : -1;
    m_patch_bar = std::make_unique<Presets_UI> (application, max_size);
    m_patch_bar->names_wait_for_window = true;
    m_patch_bar->init (max_size, bank != nullptr ? bank->get_num_banks() : -1,
                       bank != nullptr ? bank->get_num_write_banks() : -1);

    build_favourites();
    // The items have to exist before build_pages, which stores pointers to them in the built
    // pages.
    build_items();
    m_rand_heading.setJustificationType (juce::Justification::centred);
    m_morph_heading.setJustificationType (juce::Justification::centred);

    add_panel (this);
    build_pages (Page_Stage::constructor);

    add_panel (m_favourites.get());

    // From here the application can reach the window; detach_from_model is the counterpart.
    if (application != nullptr)
        application->set_main_gui (this);

    for (auto* child : std::initializer_list<juce::Component*> { m_favourites.get(), &m_help_toggle })
        addChildComponent (child);

    wire_listeners();
    configure_items();
    finish_construction();
}

void MainGUI_Base::build_favourites()
{
    // false fills the global list and true the plug-in one. Both get their slots whatever the
    // application runs as; only the headings below depend on being a plug-in.
    for (auto plugin : { false, true })
    {
        auto& list = plugin ? m_favourites->plugin_slots : m_favourites->global_slots;

        for (int i = 0; i < Favourites::slots_per_list; ++i)
            m_favourites->addAndMakeVisible (list.add (new Favourites::Favourite (*m_favourites, i, plugin)));
    }

    if (! kel_app::AppState::is_plugin())
        return;

    for (auto* heading : { &m_favourites->global_label, &m_favourites->plugin_label })
    {
        heading->setJustificationType (juce::Justification::centred);
        m_favourites->addAndMakeVisible (heading);
    }
}

void MainGUI_Base::build_items()
{
    for (size_t i = 0; i < m_items.size(); ++i)
    {
        m_items[i] = std::make_unique<MyTextButton> (item_texts[i]);
        m_items[i]->setName (item_texts[i]);
    }
}

void MainGUI_Base::wire_listeners()
{
    m_patch_bar->main_bar = true;
    m_browser->listener = this;
    m_help_toggle.addListener (this);
    m_xy_panel->m_listener = this;

    // The browser object exists and has its listener either way, so m_browser can be used without
    // a check; the switch decides only whether it becomes a panel and a child here.
    if (! get_switch ("has_patch_browse"))
        return;

    add_panel (m_browser.get());
    addChildComponent (*m_browser);
}

namespace
{
    // What the mode's row builds: its page, or its part pages; none without a builder.
    Built_Pages build_row (int mode, Toolkit_Window& window)
    {
        auto const& traits = view_traits (mode);

        // A parts builder wins over a single-page builder if a row names both.
        if (traits.build_parts != nullptr)
            return traits.build_parts (window);

        Built_Pages pages;

        if (traits.build != nullptr)
            if (auto page = traits.build (window))
                pages.push_back (std::move (page));

        return pages;
    }
}

// The pages whose view-traits rows name a builder, in mode order: each is a hidden child and one
// of the window's panels, opened by the window's item the row names (or that item's option with
// the row's label), else by an item with the row's label (the main bar offers it after the played
// pages' items). A builder may make no page (its capability is off). The constructor builds the
// rows with neither View_Part::part_pages nor View_Part::built_in_init; init builds the part pages
// first and the built_in_init rows later; each stage builds once. A row that follows the settings
// state leaves the page's parent to that state.
void MainGUI_Base::build_pages (Page_Stage stage)
{
    if (stage_built (stage))
        return;

    auto const stage_of = [] (int mode)
    {
        if (view_has (mode, View_Part::part_pages))
            return Page_Stage::parts;

        return view_has (mode, View_Part::built_in_init) ? Page_Stage::init : Page_Stage::constructor;
    };

    for (int mode = 0; mode < num_view_modes(); ++mode)
        if (stage_of (mode) == stage)
            for (auto& page : build_row (mode, static_cast<Toolkit_Window&> (*this)))
                add_built_page (mode, std::move (page));

    m_built_stages.insert (stage);
}

// Keeps a page built from the mode's row, after the pages of the modes up to it.
void MainGUI_Base::add_built_page (int mode, std::unique_ptr<juce::Component> page)
{
    auto const& traits = view_traits (mode);

    // A page that is not a UIComponent_Base is still kept as a page but does not join the panels.
    if (auto* panel = dynamic_cast<UIComponent_Base*> (page.get()))
        add_panel (panel);

    // The settings state gives the settings page its parent (adopt_settings_page).
    if (! view_has (mode, View_Part::follows_settings))
        addChildComponent (*page);

    // A row gets its own button only when it names no item of the window and has a label. With
    // neither an item nor a label, the page is kept without one and the pointer below is null.
    auto own_item = traits.item < 0 && traits.label != nullptr ? std::make_unique<MyTextButton> (traits.label) : nullptr;

    if (own_item != nullptr)
        own_item->setName (traits.label);

    auto* item = traits.item >= 0 ? &get_item (traits.item) : own_item.get();
    // Finds the first page of a higher mode, which keeps the list sorted although the stages build
    // at different times. With modes 2, 5, 7 in the list, a new 5 goes in before the 7, after the
    // 5 already there, so parts of one mode keep their build order.
    auto const at = std::find_if (m_built_pages.begin(), m_built_pages.end(),
                                  [mode] (Built_Page const& built) { return built.mode > mode; });
    m_built_pages.insert (at, { mode, std::move (page), std::move (own_item), item });
}

void MainGUI_Base::drop_part_pages()
{
    // Destroys the part pages last to first while their entries are still in place; the emptied
    // entries are erased afterwards in one pass. The stage is not taken out of m_built_stages.
    for (auto it = m_built_pages.rbegin(); it != m_built_pages.rend(); ++it)
        if (view_has (it->mode, View_Part::part_pages))
            it->page.reset();

    m_built_pages.erase (std::remove_if (m_built_pages.begin(), m_built_pages.end(),
                                         [] (Built_Page const& built) { return built.page == nullptr; }),
                         m_built_pages.end());
}

void MainGUI_Base::configure_items()
{
    if (app != nullptr)
    {
        auto& s = app->get_app_state();
        // The option names registered here are the ones given to the two items below, so the
        // strings must stay the same in both places.
        s.add_option_button ("select_control_all", 0);
        s.add_option_button ("select_map", 0);
    }

    get_item (item_all).option_button_name = "select_control_all";
    get_item (item_map).option_button_name = "select_map";

    if (kel_app::AppState::is_touch())
    {
        get_item (item_all).long_press_enabled = true;
        get_item (item_all).long_press_listener = this;
    }

    get_item (item_synth).setTooltip ("SHIFT-click to change colour");
}

void MainGUI_Base::finish_construction()
{
    // The simulated tablet applies from here on, for the rest of the run.
    if (global_switch ("ipad_sim") || global_switch ("android_pad_sim"))
    {
        kel_app::AppState::m_tablet = true;
        kel_app::AppState::m_phone = false;
    }

    addChildComponent (*m_seq_sliders);

    if (get_switch ("sysex_test"))
        addAndMakeVisible (get_item (item_sysex));

    if (kel_app::AppState::is_touch())
    {
        m_extra->addListener (this);
        m_extra->setColour (juce::ComboBox::backgroundColourId, dimmed (option_colour(), off_colour_factor));
        set_select_extra_items();
    }

    for (auto* heading : { &m_rand_heading, &m_morph_heading })
    {
        heading->setJustificationType (juce::Justification::centred);
        heading->setFont (juce::Font (20.0f, juce::Font::plain));
        addAndMakeVisible (heading);
    }

    // The window hears the exclusion toggles of other randomise and morph panels, not of its
    // own: answering its own panel would switch off the toggle the user just switched on.
    m_favourites->add_listener (this);

    UIComponent_Section::m_ui_dim = (float) (double) setting_or ("ui_dim", 1.0);
    status_bar_h = (int) setting_or ("status_bar_h", 20);
    button_bar_h = (int) setting_or ("button_bar_h", 20);
}

//==============================================================================================
// Teardown

MainGUI_Base::~MainGUI_Base()
{
    // Leaving the model comes first so that it makes no calls into a half-destroyed window. The
    // settings page and the patch bar go while the other members still exist, and the pending
    // update is cancelled last, to catch one triggered during these steps.
    detach_from_model();
    m_tablet_setup.reset();
    m_patch_bar.reset();
    cancelPendingUpdate();
}

// Model callbacks stop reaching the window: the controller forgets it and the hub and the
// registry drop it from their listener lists. Safe to call more than once.
void MainGUI_Base::detach_from_model()
{
    stopTimer();

    // Only this window's own registration is cleared; if another window has taken its place, that
    // one stays.
    if (app != nullptr && app->get_main_gui_interface() == this)
        app->set_main_gui (nullptr);

    if (auto* processor = processor_of (app))
        processor->remove_listener (this);

    // m_hub is read directly instead of through hub(), so teardown does not look up a hub only to
    // leave it.
    if (m_hub == nullptr)
        return;

    m_hub->remove_listener (this);

    if (auto* registry = m_hub->get_params())
        registry->remove_listener (this);
}

//==============================================================================================
// Shared helpers

kel_audio_app::AudioProcessor_Base* MainGUI_Base::processor_of (kel_app::AudioApp_Interface* application)
{
    auto* controller = dynamic_cast<kel_audio_app::AudioApp_Base*> (application);
    return controller != nullptr ? controller->get_processor() : nullptr;
}

kel_midi::MIDIProcessor* MainGUI_Base::hub()
{
    // The hub is looked up on first use and then kept. While none is found m_hub stays null, so
    // the next call tries again.
    if (m_hub == nullptr && app != nullptr)
        m_hub = dynamic_cast<kel_midi::MIDIProcessor*> (app->get_midi_proc());

    return m_hub;
}

bool MainGUI_Base::keyPressed (juce::KeyPress const& key)
{
    // The key counts as used only if the pointer is over a component inside the window and
    // nudge_under_pointer takes it; on false JUCE can offer the key to the parent component.
    auto* under = juce::Desktop::getInstance().getMainMouseSource().getComponentUnderMouse();
    return under != nullptr && isParentOf (under) && UIComponent_Section::nudge_under_pointer (key);
}

bool MainGUI_Base::get_switch (char const* name) const
{
    // With an application its state alone decides; the global state is asked only when there is
    // none.
    if (app != nullptr)
        return app->get_app_state().get_switch (name);

    return global_switch (name);
}

bool MainGUI_Base::global_switch (char const* name)
{
    auto const* global = kel_app::AppState::m_p_instance;
    return global != nullptr && global->get_switch (name);
}

juce::var MainGUI_Base::setting (juce::String const& key) const
{
    if (app != nullptr)
        return app->get_app_state().get_setting (key);

    auto const* global = kel_app::AppState::m_p_instance;
    return global != nullptr ? global->get_setting (key) : juce::var();
}

// Unlike setting, this does not ask the global state: without an application the caller's fallback
// is the answer.
juce::var MainGUI_Base::setting_or (juce::String const& key, juce::var const& fallback) const
{
    if (app != nullptr)
        return app->get_app_state().get_setting_with_default (key, fallback);

    return fallback;
}

void MainGUI_Base::set_setting (juce::String const& key, juce::var const& value, bool save_now)
{
    if (app != nullptr)
        app->get_app_state().set_setting (key, value, save_now);
}

Rand_Panel_Interface* MainGUI_Base::get_rand_panel()
{
    // The panel object is made in the constructor, but callers get it only while it sits directly
    // in this window, so they must expect null.
    return m_rand_panel->getParentComponent() == this ? m_rand_panel.get() : nullptr;
}

bool MainGUI_Base::isInterestedInDragSource (SourceDetails const& details)
{
    return m_browser->is_interested (details);
}

juce::Component* MainGUI_Base::get_keyboard_component()
{
    return get_built_page (view_keys);
}

juce::Component* MainGUI_Base::get_drumpad_component()
{
    return get_built_page (view_drumpad);
}

bool MainGUI_Base::is_desktop()
{
    return kel_app::AppState::is_desktop();
}

bool MainGUI_Base::is_ext_app() const
{
    return app != nullptr && app->is_ext_app();
}

juce::Colour MainGUI_Base::option_colour() const
{
    return app != nullptr ? app->get_app_state().m_option_colour : juce::Colours::white;
}

juce::Colour MainGUI_Base::dimmed (juce::Colour c, float factor)
{
    // Each channel is cut down to a whole number: 255 at 0.5 gives 127. The factor must stay
    // within 0 to 1, since a larger one can wrap round: 200 at 1.5 is 300, which becomes 44 in
    // eight bits. Alpha is left as it is.
    auto scale = [factor] (juce::uint8 v) { return (juce::uint8) (int) ((float) v * factor); };
    return juce::Colour (scale (c.getRed()), scale (c.getGreen()), scale (c.getBlue()), c.getAlpha());
}

//==============================================================================================
// Panels and sections

void MainGUI_Base::add_panel (UIComponent_Base* panel)
{
    // The list holds plain pointers, so a panel must be removed before it is destroyed. A panel
    // added twice is kept once, so one removal is enough.
    if (std::find (m_panels.begin(), m_panels.end(), panel) == m_panels.end())
        m_panels.push_back (panel);
}

void MainGUI_Base::remove_panel (UIComponent_Base* panel)
{
    auto const it = std::find (m_panels.begin(), m_panels.end(), panel);

    if (it != m_panels.end())
        m_panels.erase (it);
}

void MainGUI_Base::remove_section (UIComponent_Section* section)
{
    auto const it = std::find (m_sections.begin(), m_sections.end(), section);

    if (it != m_sections.end())
        m_sections.erase (it);
}

void MainGUI_Base::remove_section_title (MyLabel* title)
{
    auto const it = std::find (m_section_titles.begin(), m_section_titles.end(), title);

    if (it != m_section_titles.end())
        m_section_titles.erase (it);
}



void MainGUI_Base::show_section_options (bool show)
{
    // Works on a copy of the list, so a section that joins or leaves m_sections during the call
    // does not upset the loop. The copy holds plain pointers, so a section still to be visited
    // must not be destroyed meanwhile.
    for (auto* section : std::vector<UIComponent_Section*> (m_sections))
        section->show_mobile_options (show, true);
}

int MainGUI_Base::get_num_synth_instances() const
{
    // A count set explicitly wins. Otherwise a registry with a non-empty instance key prefix means
    // 2, and an empty prefix, no registry or no application means 1.
    if (m_instances_set)
        return m_options.num_synth_instances;

    // Being const, this does its own cast instead of calling hub(), which stores what it finds in
    // m_hub.
    auto* h = app != nullptr ? dynamic_cast<kel_midi::MIDIProcessor*> (app->get_midi_proc()) : nullptr;
    auto* registry = h != nullptr ? h->get_params() : nullptr;
    return registry != nullptr && registry->instance_key_prefix.isNotEmpty() ? 2 : 1;
}


// The touch settings page is a hidden child of the window: show_setup shows it over the main view.
void MainGUI_Base::set_tablet_setup (TabletSetup* page)
{
    // Takes ownership and deletes the page held before, so page must not be the one already held.
    // Null just removes the old page.
    m_tablet_setup.reset (page);

    if (page != nullptr)
        addChildComponent (*page);
}

void MainGUI_Base::set_synth_page (std::unique_ptr<SynthMain_Interface> page)
{
    // Takes ownership and destroys the previous page; the new one is not made a child here.
    m_synth_page = std::move (page);
}

} // namespace kel_gui
