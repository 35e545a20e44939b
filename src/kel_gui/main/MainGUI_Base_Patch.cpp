// The window's dirty display, the patch objects' and the browser's events, and the patch
// attributes (category, genre, rating) kept in step between the status bar, the browser and the
// current patch.

#include "kel_gui/main/MainGUI_Base.h"
#include "kel_gui/presets/PresetBrowser.h"
#include "kel_gui/presets/Presets_UI.h"
#include "kel_gui/status/StatusBar.h"
#include "kel_gui/panels/Async_Calls.h"
#include "kel_gui/vmod/VMacros.h"
#include "kel_app/AudioApp_Interface.h"
#include "kel_app/BrowserDB_Interface.h"
#include "kel_gui/labelled/LabelMultiCombo.h"
#include "kel_gui/labelled/LabelSlider.h"
#include "kel_gui/section/UIComponent_Section.h"
#include "kel_gui/synth/SynthMain_Interface.h"
#include "kel_gui/vmod/VMods.h"
#include "kel_midi/MIDIProcessor.h"
#include "kel_midi/Presets.h"
#include "kel_midi/params/Parameters.h"
#include "kel_midi/patches/Preset.h"

namespace kel_gui
{

namespace
{
    constexpr int num_ratings = 5;             // 0 ("*") to 4 ("*****")
    // Both ends are included, so 1024 to 1031 are eight section numbers. get_section_name answers
    // for them without looking for a section.
    constexpr int vmacro_sections_first = 1024;
    constexpr int vmacro_sections_last = 1031;

    using Attribute = kel_app::Preset_Interface::Attribute;
    using CustomAttrib = kel_app::BrowserDB_Interface::CustomAttrib;

    void log (juce::String const& text)
    {
        juce::Logger::writeToLog ("Main window: " + text);
    }
}

//==============================================================================================
// Model access

kel_midi::Parameters* MainGUI_Base::registry()
{
    // Null without a hub, so callers test the result before they use it.
    return hub() != nullptr ? m_hub->get_params() : nullptr;
}

// Null without an app, and also when the bank in use is not a kel_midi::Presets. This asks for the
// bank in use, while preset_changed and compare_part_with_slot ask the app for get_presets().
kel_midi::Presets* MainGUI_Base::bank_in_use()
{
    return app != nullptr ? dynamic_cast<kel_midi::Presets*> (app->get_presets_in_use()) : nullptr;
}

kel_app::Preset_Interface* MainGUI_Base::current_patch()
{
    auto* bank = bank_in_use();
    return bank != nullptr ? bank->get (false) : nullptr;
}

// A bank attached to the bar decides the category; the bar's own number counts only while it has
// no bank. Without a bar the answer is -1.
int MainGUI_Base::patch_bar_category() const
{
    if (m_patch_bar == nullptr)
        return -1;

    return m_patch_bar->m_presets != nullptr ? m_patch_bar->m_presets->get_sysex_cat() : m_patch_bar->m_sysex_cat;
}

// An index of -1 stands for the current patch and counts as on screen even without a bar; any
// other index must be the one the bar has as current.
bool MainGUI_Base::is_patch_on_screen (int index) const
{
    return index == -1 || (m_patch_bar != nullptr && index == m_patch_bar->m_current);
}

// The first section with the number wins. Null entries in the list are skipped, and null comes
// back when no section matches.
UIComponent_Section* MainGUI_Base::find_section (int number) const
{
    for (auto* section : m_sections)
        if (section != nullptr && section->get_section_index() == number)
            return section;

    return nullptr;
}

// The index is a position in the list, not an item id, so the id is looked up first. A negative
// index, one past the end or an empty combo changes nothing and returns false. The selection is
// silent, so showing a value does not come back as a user's change.
bool MainGUI_Base::select_item (juce::ComboBox& combo, int index)
{
    if (! juce::isPositiveAndBelow (index, combo.getNumItems()))
        return false;

    combo.setSelectedId (combo.getItemId (index), juce::dontSendNotification);
    return true;
}

//==============================================================================================
// Dirty display

std::vector<SynthMain_Interface*> MainGUI_Base::dirty_pages() const
{
    // The list is handed on as it is and may hold null entries, which update_dirty_state checks
    // for. The single page is used only when the list is empty.
    if (! synth_pages.empty())
        return synth_pages;

    if (m_synth_page != nullptr)
        return { m_synth_page.get() };

    return {};
}

// The sections are brought up to date before the page refreshes its own display.
void MainGUI_Base::refresh_page (SynthMain_Interface& page, bool sections)
{
    for (auto* section : page.all_sections())
        if (section != nullptr)
            section->update_dirty_state (sections, false);

    page.refresh_dirty (false);
}

// The order matters: the registry updates its dirty state first, then the patch bar, the pages and
// the macros show it. Refreshed earlier, they would show the state from before this call.
void MainGUI_Base::update_dirty_state (Dirty_Refresh what)
{
    auto const sections = kel_app::has (what, Dirty_Refresh::sections);
    auto const notify = kel_app::has (what, Dirty_Refresh::notify);
    auto* params = registry();

    if (params != nullptr)
        params->update_dirty_state (notify, nullptr);

    show_dirty_state (notify);

    auto const pages = dirty_pages();

    if (pages.size() >= 2 && params != nullptr)
    {
        // Each page's controls resolve to its own synth part while its sections are refreshed.
        for (size_t i = 0; i < pages.size(); ++i)
        {
            // Prefixes count from 1 and pages from 0, so page 0 gets prefix 1 and page 1 gets
            // prefix 2. The prefix is set before the null check, and a missing page does not shift
            // the numbers of those after it.
            params->set_match_prefix ((int) i + 1);

            if (pages[i] != nullptr)
                refresh_page (*pages[i], sections);
        }

        // The prefix is state shared through the registry, so it goes back to the selected part:
        // with instance 0 selected it becomes 1 again. Left out, later lookups would resolve to
        // the last page's part.
        params->set_match_prefix (m_current_synth_instance + 1);
    }
    else
    {
        // With a single page, or without a registry, the prefix is not touched and the controls
        // resolve to whichever part is already set.
        for (auto* page : pages)
            if (page != nullptr)
                refresh_page (*page, sections);
    }

    // The virtual macros' marks are refreshed last.
    if (sections)
        refresh_vmacro_marks();
}

void MainGUI_Base::refresh_vmacro_marks()
{
    auto* vmacros = get_vmacros();
    auto* params = registry();

    if (vmacros == nullptr)
        return;

    for (auto* macro : vmacros->vmacros)
    {
        // The name is compared by the macro's own index, not by its place in this list. Without a
        // registry there is nothing to compare with, and the name shows as unchanged.
        macro->set_name_dirty (params != nullptr && params->vmacro_name_differs_from_slot (macro->vmacro_index));
        // Its values' marks too: a store or a load makes them the stored ones.
        macro->update_dirty_state (true, false);
    }
}

// Without a registry the patch counts as clean.
bool MainGUI_Base::is_patch_dirty()
{
    auto* params = registry();
    return params != nullptr && params->part_differs_from_slot();
}

void MainGUI_Base::show_dirty_state (bool notify)
{
    // Counts each call, also those that ask for no notification and leave the bar alone.
    ++m_dirty_refreshes;

    // The bar is asked to recheck only when its mark disagrees with the registry, so repeated
    // refreshes do not fill the message queue. The message is posted, so the bar reacts after the
    // current call has returned.
    if (notify && m_patch_bar != nullptr && m_patch_bar->is_dirty() != is_patch_dirty())
        m_patch_bar->postCommandMessage (Presets_UI::recheck);
}

void MainGUI_Base::clear_dirty (bool notify)
{
    // The caller's notify reaches only this registry update; the display refresh after it asks for
    // sections and notification in every case.
    if (auto* params = registry())
        params->update_dirty_state (notify, nullptr);

    update_dirty_state (Dirty_Refresh::sections | Dirty_Refresh::notify);
}

// Loads the stored patch as the reference for one part, which is what the part is then compared
// with. A negative part or a missing bank ends it with nothing changed.
void MainGUI_Base::compare_part_with_slot (int part)
{
    auto* bank = app != nullptr ? dynamic_cast<kel_midi::Presets*> (app->get_presets()) : nullptr;

    if (bank == nullptr || part < 0)
        return;

    // The slot the bar names comes first. When the bar shows a different bank, its number means
    // nothing in this one, and the bank's own current slot is taken.
    auto const named = slot_named_by_bar (*bank);
    auto const slot = named != -1 ? named : bank->get_current();

    if (auto* patch = dynamic_cast<kel_midi::Preset*> (bank->get (slot, kel_app::Presets_Interface::Lookup::load_now)))
        patch->load_gui (kel_midi::Preset::LoadGUIOptions::as_reference (part));
}

// There are three outcomes: the bank's current slot when the bar or its bank is missing, the bar's
// slot when it shows this same bank, and -1 when it shows another.
int MainGUI_Base::slot_named_by_bar (kel_app::Presets_Interface const& bank) const
{
    if (m_patch_bar == nullptr || m_patch_bar->m_presets == nullptr)
        return bank.get_current();

    // Converted to the interface type first, so that two pointers of the same type are compared
    // and equality means the same bank object.
    kel_app::Presets_Interface const* shown = m_patch_bar->m_presets;
    return shown == &bank ? m_patch_bar->m_current : -1;
}

//==============================================================================================
// Patch events

void MainGUI_Base::preset_changed (int kind, int index, juce::String const& name, bool)
{
    // A kind of -1 matches any category; otherwise only a change in the bar's category may rename
    // what the status bar shows.
    if (m_status_bar != nullptr && (kind == -1 || kind == patch_bar_category()))
        m_status_bar->get_name_label().setText (name, juce::dontSendNotification);

    auto* bank = app != nullptr ? app->get_presets() : nullptr;

    if (bank == nullptr)
        return;

    // For the slot that is already current only the name above is updated; the marks and the
    // editors stay as they are. An index of -1, the temporary patch, goes on.
    if (index != -1 && index == bank->get_current())
        return;

    update_dirty_state (Dirty_Refresh::sections | Dirty_Refresh::notify);

    // For -1 the motion and sequencer data come from the temporary patch, otherwise from the
    // stored slot, which is loaded now if need be.
    auto const* patch = index == -1 ? bank->get_temp_preset (0) : bank->get (index, kel_app::Presets_Interface::Lookup::load_now);

    if (patch == nullptr)
        return;

    auto const& options = app->get_options();

    if (options.motion_slots > 0)
        load_motion (*patch);

    if (options.synth_seq.zezozi > 0)
        load_synth_seq (*patch);
}

// Unlike in preset_changed, -1 is no wildcard here: the kind must equal the bar's category.
void MainGUI_Base::preset_renamed (int kind, int, juce::String const& name)
{
    if (m_status_bar != nullptr && m_patch_bar != nullptr && kind == patch_bar_category())
        m_status_bar->get_name_label().setText (name, juce::dontSendNotification);
}

//==============================================================================================
// Browser events

void MainGUI_Base::pb_internal_selection (int index, bool send, bool refresh_names)
{
    if (m_patch_bar != nullptr)
    {
        auto& bar = *m_patch_bar;
        // The target is stored before the message is posted, because the bar reads it only when
        // the message arrives. An index of -1 selects the current slot again.
        bar.m_pending = index == -1 ? bar.m_current : index;
        // Posted: the bar loads after this event, 3 (or 4) before 1.
        bar.postCommandMessage (send ? Presets_UI::send_pending : Presets_UI::select_pending);

        if (refresh_names)
            bar.postCommandMessage (Presets_UI::reload_names);
    }

    update_dirty_state (Dirty_Refresh::sections | Dirty_Refresh::notify);
}

void MainGUI_Base::pb_swap_presets (int, int to)
{
    if (m_patch_bar == nullptr)
        return;

    auto& bar = *m_patch_bar;
    // The names are read again before the selection is posted, since the swap has moved them. The
    // bar then follows the patch to its new slot, or stays on the current one when the target is
    // -1.
    bar.set_preset_names (true);
    bar.m_pending = to == -1 ? bar.m_current : to;
    bar.postCommandMessage (Presets_UI::select_pending);
    bar.postCommandMessage (Presets_UI::reload_names);
}

void MainGUI_Base::pb_init_preset (bool all, int bank, std::vector<int> const& slots, std::function<void()> done)
{
    // The callback is moved into the bar, so it must not be used here afterwards.
    if (m_patch_bar != nullptr)
        m_patch_bar->init_patch (all, bank, slots, std::move (done));
}

void MainGUI_Base::pb_upload_preset (bool all, int bank, std::vector<int> const& slots, bool, std::function<void()>)
{
    if (m_patch_bar != nullptr)
        m_patch_bar->upload_patch (all, bank, -1, slots);
}

bool MainGUI_Base::pb_storage_selection (kel_app::BrowserDB_Interface::Entry const* entry, bool load)
{
    auto* db = app != nullptr ? app->get_browser_db (false) : nullptr;

    if (entry == nullptr || db == nullptr)
    {
        log ("a browser entry was picked with no entry or no browser database");
        return false;
    }

    // The file is handed to the database in both cases, but its name matters only for a load. The
    // function returns true only when a patch was really loaded, so a plain pick returns false
    // too.
    auto const name = db->load_file (entry, load);

    if (! load)
        return false;

    // Nothing reached the editor: the window keeps showing the patch it had.
    if (name.isEmpty())
    {
        log ("nothing was loaded from " + entry->path);
        return false;
    }

    preset_changed (-1, 0, name, false);
    update_dirty_state (Dirty_Refresh::sections | Dirty_Refresh::notify);

    if (m_patch_bar != nullptr)
        m_patch_bar->sl_set_preset_name (name);

    // Comes last, once the load has succeeded, so a failed load leaves the old patch's attributes
    // on the status bar.
    show_entry_attributes (*entry, *db);
    return true;
}

// A category or genre below 0 is shown as item 0, and only if the database has its own list of
// them. Ratings run backwards in their combo: 4 lands on item 0, 0 on item 4 and -1 on item 5. A
// rating outside -1 to 4 leaves the combo as it was.
void MainGUI_Base::show_entry_attributes (kel_app::BrowserDB_Interface::Entry const& entry,
                                          kel_app::BrowserDB_Interface const& db)
{
    if (m_status_bar == nullptr)
        return;

    auto& bar = *m_status_bar;

    if (db.has_custom_category())
        select_item (bar.get_category_combo(), juce::jmax (0, entry.category));

    if (db.has_custom_genre())
        select_item (bar.get_genre_combo(), juce::jmax (0, entry.genre));

    // Item 5 ("None") stands for an unrated patch (-1).
    if (entry.rating >= -1 && entry.rating < num_ratings)
        select_item (bar.get_rating_combo(), num_ratings - 1 - entry.rating);
}

void MainGUI_Base::bank_names_changed()
{
    // Either of the two may be missing, so each is tested before its names are refreshed.
    for (auto* browser : { m_browser.get(), get_organiser() })
        if (browser != nullptr)
            browser->refresh_names();
}

void MainGUI_Base::pb_showing_organise (bool showing)
{
    // The organiser is filled only when it is about to show, not when it closes. The synth page,
    // the patch bar and the main selector are then locked while it shows, and the same calls
    // unlock them afterwards.
    if (auto* organiser = get_organiser(); showing && organiser != nullptr)
        organiser->populate();

    if (auto* page = get_synth_main (-1))
        page->set_enabled (! showing);

    if (m_patch_bar != nullptr)
        m_patch_bar->setEnabled (! showing);

    if (m_main_selector != nullptr)
        m_main_selector->setEnabled (! showing);
}

void MainGUI_Base::pb_may_replace_patch (std::function<void (bool)> answer)
{
    // Without a patch bar nobody can object, so the answer is yes at once. Otherwise the bar takes
    // over the callback and decides.
    if (m_patch_bar == nullptr)
        return answer (true);

    m_patch_bar->can_change_preset (std::move (answer));
}

void MainGUI_Base::pb_patch_loaded (juce::String const& name)
{
    // A file the browser played is an edit of the slot the bar names: the bar names the file's
    // patch over that slot, and the marks show the difference.
    if (m_patch_bar != nullptr)
        m_patch_bar->sl_set_preset_name (name);

    update_dirty_state (Dirty_Refresh::notify);
    preset_changed (-1, 0, name, false);
}

//==============================================================================================
// Parameter events and sections

void MainGUI_Base::pl_parameter_updated (kel_midi::Parameter* parameter)
{
    if (parameter == nullptr)
        return;

    // Host automation and the modulators change values on their own threads: the section is
    // told on the message thread, and only while the window lives.
    if (! juce::MessageManager::existsAndIsCurrentThread())
    {
        // The posted call runs this same function again, now on the message thread, where it
        // passes the thread check. It carries the bare pointer, so the parameter must still exist
        // by then. With no message manager the event is dropped.
        if (juce::MessageManager::getInstanceWithoutCreating() != nullptr)
            m_calls->post ([this, parameter] { pl_parameter_updated (parameter); });

        return;
    }

    auto const number = parameter->get_ui_section();

    // A section number of -1 marks a parameter that belongs to no section, so there is nobody to
    // tell.
    if (number == -1)
        return;

    if (auto* section = find_section (number))
        section->parameter_updated (parameter);
}

juce::String MainGUI_Base::get_section_name (int section, bool) const
{
    // The macro range is tested before the search: 1031 still gives "VMacro", while 1032 is looked
    // up and gives "Unknown" if no section has it.
    if (section >= vmacro_sections_first && section <= vmacro_sections_last)
        return "VMacro";

    if (auto const* found = find_section (section))
        return found->getName();

    return "Unknown";
}

// Adding and removing share this one walk, so both reach the same kinds of control. The listener
// is the section, not the window. The controls must be the same at both calls, or a control that
// has left its section would keep its listener.
void MainGUI_Base::set_value_listeners (bool add)
{
    for (auto* section : m_sections)
    {
        if (section == nullptr)
            continue;

        for (int i = 0; i < section->num_controls(); ++i)
        {
            auto* c = section->get_control (i);
            // A pointer, not a copy: juce::Value keeps its listeners per object, so one added to a
            // copy would be lost with it and could not be removed from the control.
            juce::Value* value = nullptr;

            if (c == nullptr)
                continue;

            // Each kind of control keeps its value in a different place, and the first cast that
            // fits decides. A control of any other kind leaves the pointer null and is skipped.
            if (auto* slider = dynamic_cast<MySlider*> (c))
                value = &slider->getValueObject();
            else if (auto* labelled = dynamic_cast<LabelSlider*> (c))
                value = &labelled->slider.getValueObject();
            else if (auto* combo = dynamic_cast<MyCombo*> (c))
                value = &combo->getSelectedIdAsValue();
            else if (auto* button = dynamic_cast<MyTextButton*> (c))
                value = &button->getToggleStateValue();
            else if (auto* multi = dynamic_cast<LabelMultiCombo*> (c))
                value = &multi->combo.getSelectedIdAsValue();

            if (value == nullptr)
                continue;

            if (add)
                value->addListener (section);
            else
                value->removeListener (section);
        }
    }
}

void MainGUI_Base::add_value_listeners()
{
    ++m_value_listener_adds;
    set_value_listeners (true);
}

void MainGUI_Base::remove_value_listeners()
{
    set_value_listeners (false);
}

void MainGUI_Base::do_post_fetch()
{
    // Deferred: the panels see the fetched values after the fetch's own handling. The job may
    // outlive the window.
    auto self = m_self;
    juce::MessageManager::callAsync ([self]
    {
        auto* window = self.getComponent();

        // The window was closed before the job ran, so there are no panels left to tell.
        if (window == nullptr)
            return;

        // A hook may add or remove panels: walk a copy and skip those that went meanwhile.
        std::vector<juce::Component::SafePointer<UIComponent_Base>> panels;

        for (auto* panel : window->m_panels)
            panels.emplace_back (panel);

        // Each pointer is read again just before its call, because an earlier hook may have
        // deleted that panel.
        for (auto& panel : panels)
            if (auto* p = panel.getComponent())
                p->post_fetch();
    });
}

//==============================================================================================
// Attributes: the status bar writes them into the current patch

void MainGUI_Base::attribute_updated (CustomAttrib which, int value)
{
    auto const category = which == kel_app::BrowserDB_Interface::ATTRIB_CATEGORY;
    auto const* what = category ? "category" : "genre";
    auto const* db = app != nullptr ? app->get_browser_db (false) : nullptr;
    // Decides where the value goes: into the patch's attributes when the database keeps its own
    // list, or into a device parameter when it does not. Without a database it is the parameter.
    auto const custom = db != nullptr && (category ? db->has_custom_category() : db->has_custom_genre());

    if (get_switch ("has_patch_browse") && custom)
    {
        auto const count = (category ? db->get_categories() : db->get_genres()).size();

        // -1 is "none"; anything else must name an entry of the list.
        if (value < -1 || value >= count)
            return log ("refused " + juce::String (what) + " " + juce::String (value) + " outside its list");

        if (auto* patch = current_patch())
        {
            auto const how = Attribute::all_same_name | Attribute::save;
            category ? patch->set_category (value, how) : patch->set_genre (value, how);
        }

        return;
    }

    // The device parameter holds it; the parameter refuses values outside its range.
    auto* bank = bank_in_use();
    auto* params = registry();

    if (bank == nullptr || params == nullptr)
        return;

    // The bank names the parameter that holds the attribute. If the registry has none of that
    // name, nothing is written. The host is told only when set_val reports success, so a refused
    // value never reaches it.
    auto const key = category ? bank->get_category_param_name() : bank->get_genre_param_name();

    // A plug-in's host hears the new value, in a gesture of its own.
    if (auto* p = params->get_param_ (key); p != nullptr && p->set_val (value, kel_midi::Set::notify_dirty) && hub() != nullptr)
        m_hub->follow_in_host (*p);
}

void MainGUI_Base::category_updated (int category)
{
    attribute_updated (kel_app::BrowserDB_Interface::ATTRIB_CATEGORY, category);
}

void MainGUI_Base::genre_updated (int genre)
{
    attribute_updated (kel_app::BrowserDB_Interface::ATTRIB_GENRE, genre);
}

void MainGUI_Base::rating_updated (int rating)
{
    // Only a real rating reaches the attributes file (an empty rating combo would report 5).
    if (! juce::isPositiveAndBelow (rating, num_ratings))
        return log ("refused rating " + juce::String (rating));

    // The rating arrives as a value from 0 to 4, not as a position in the combo. It is saved under
    // every patch of the same name, as categories and genres are.
    if (auto* patch = current_patch())
        patch->set_rating (rating, Attribute::all_same_name | Attribute::save);
}

//==============================================================================================
// Attributes: the browser changed them; the status bar follows without notifying

void MainGUI_Base::pb_category_updated (int index, int category)
{
    auto const* db = app != nullptr ? app->get_browser_db (false) : nullptr;

    // The combo follows only for the patch on screen, and only when the database has its own
    // categories, as the index is a position in that list.
    if (m_status_bar != nullptr && is_patch_on_screen (index) && db != nullptr && db->has_custom_category())
        select_item (m_status_bar->get_category_combo(), category);
}

void MainGUI_Base::pb_genre_updated (int index, int genre)
{
    auto const* db = app != nullptr ? app->get_browser_db (false) : nullptr;

    if (m_status_bar != nullptr && is_patch_on_screen (index) && db != nullptr && db->has_custom_genre())
        select_item (m_status_bar->get_genre_combo(), genre);
}

void MainGUI_Base::pb_rating_updated (int index, int rating)
{
    // The combo lists the best rating first, so 4 selects item 0 and 1 selects item 3. A rating
    // outside 0 to 4 leaves the selection alone.
    if (m_status_bar != nullptr && is_patch_on_screen (index) && juce::isPositiveAndBelow (rating, num_ratings))
        select_item (m_status_bar->get_rating_combo(), num_ratings - 1 - rating);
}

void MainGUI_Base::itemDropped (SourceDetails const& details)
{
    // The browser takes drags of both kinds; the organiser hands its own to it.
    if (m_browser->is_interested (details))
        m_browser->item_dropped (details);
}

} // namespace kel_gui
