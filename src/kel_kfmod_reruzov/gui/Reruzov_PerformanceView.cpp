/*
 * Runs the performance page: a row of state buttons that mute parts or open a list, rows of macro
 * and modulation knobs, and a snapshot of the session mixer. A click goes either to open_list,
 * whose choice returns through selection_clicked and loads a patch, a session or a drum selection,
 * or to set_mute. The toggle states of the part buttons are the record of what is muted: the blink
 * timer and the snapshot both read them. One list serves all the buttons, so list_owner keeps
 * which one opened it until a choice arrives.
 */
#include "kel_kfmod_reruzov/gui/Reruzov_PerformanceView.h"
#include "kel_kfmod_reruzov/gui/Reruzov_PerformanceView_Metrics.h"
#include "kel_app/AppState.h"
#include "kel_kfmod_reruzov/MIDIProcessor.h"
#include "kel_kfmod_reruzov/gui/MainGUI.h"
#include "kel_kfmod_reruzov/gui/PerfMixer.h"
#include "kel_kfmod_reruzov/gui/Reruzov_Macros.h"
#include "kel_kfmod_reruzov/gui/SessionMain.h"
#include "kel_kfmod_reruzov/gui/SynthMain.h"
#include "kel_gui/presets/Presets_UI.h"
#include "kel_midi/Presets.h"
#include "kel_midi/params/Parameters.h"
#include "kel_midi/patches/Preset.h"

#include <algorithm>

namespace kel_kf::Reruzov
{

namespace
{
    using M = Reruzov_PerformanceView_Metrics;

    constexpr int vmacro_colour_index = 5;
    // Map colour of each state button: the synths their own, drums 1-2 and 3-4 a pair each,
    // the session its own.
    constexpr int button_colour[] = { 0, 1, 3, 3, 4, 4, 2 };
    // The order is the numbering used throughout: 0 and 1 are the synths, 2 to 5 the drums, 6 the
    // session. The first six are also the channel numbers for muting.
    char const* const button_names[] = { "Synth 1", "Synth 2", "Drum 1", "Drum 2", "Drum 3", "Drum 4", "Session" };

    using Lookup = kel_app::Presets_Interface::Lookup;

    bool is_drum (int index) { return index >= 2 && index < Reruzov_PerformanceView::num_channels; }

    bool dark (juce::Colour c)
    {
        // A weighted brightness from 0 to 1: pure red gives 0.299 and counts as dark, pure green
        // gives 0.587 and does not.
        return 0.299f * c.getFloatRed() + 0.587f * c.getFloatGreen() + 0.114f * c.getFloatBlue() <= 0.5f;
    }
}

Reruzov_PerformanceView::Reruzov_PerformanceView (kel_app::AudioApp_Interface* application, MainGUI& window,
                                                  bool has_vmacro_row, bool has_vmod_row)
    : PerformanceView (application, kel_app::AppState::m_tablet ? M::tablet_top_band_h : M::top_band_h, &window.get_xy_panel(),
                       &window.get_perform_controls(), window.get_perf_mixer(), macro_keys(), mod_keys(),
                       has_vmacro_row, vmacro_colour_index, has_vmod_row, vmacro_colour_index),
      reruzov_window (window)
{
    for (int i = 0; i <= session_index; ++i)
    {
        auto* b = state_buttons.add (new kel_gui::MyTextButton (button_names[i]));
        // The session button has no mute state to hold; it only opens its list.
        b->setClickingTogglesState (i != session_index);
        // Several parts can be muted at once, so no button may turn another off.
        b->joins_radio_group = false;
        b->addListener (this);
        addChildComponent (b);
    }

    // -1 means nothing has been chosen yet, and open_list then starts at the first item.
    last_choice.assign ((size_t) state_buttons.size(), -1);
    list.listener = this;
    list.report_on_release = false;
}

Reruzov_PerformanceView::~Reruzov_PerformanceView()
{
    // The timer and the modal list are ended here, while the buttons and the list they use still
    // exist.
    stopTimer();
    close_list();
}

juce::StringArray Reruzov_PerformanceView::macro_keys()
{
    juce::StringArray keys;

    // The first half belongs to synth 1, the second to synth 2: with eight macros per synth, i = 9
    // gives "/s2/m2/pos".
    for (int i = 0; i < 2 * macros_per_synth; ++i)
        keys.add (juce::String::formatted ("/s%d/m%d/pos", i / macros_per_synth + 1, i % macros_per_synth + 1));

    return keys;
}

juce::StringArray Reruzov_PerformanceView::mod_keys()
{
    juce::StringArray keys;

    for (int synth = 1; synth <= 2; ++synth)
        for (int k = first_mod_slot; k < first_mod_slot + 8; ++k)
            keys.add (juce::String::formatted ("/s%d/mod%d/depth", synth, k));

    return keys;
}

juce::StringArray Reruzov_PerformanceView::mod_labels()
{
    juce::StringArray labels;

    // Must run through the slots in the same order as mod_keys, since labels and keys are matched
    // by position. The label counts from 1, so slot k in the path reads k + 1 here.
    for (int synth = 1; synth <= 2; ++synth)
        for (int k = first_mod_slot; k < first_mod_slot + 8; ++k)
            labels.add ("S" + juce::String (synth) + " Mod " + juce::String (k + 1));

    return labels;
}

void Reruzov_PerformanceView::init (kel_gui::Toolkit_Window* window, kel_midi::MIDIProcessor* hub)
{
    PerformanceView::init (window, hub);

    juce::Array<juce::Colour> colours;

    // The first half gets synth 1's colour and the second synth 2's. The same array serves both
    // knob rows, which are split between the synths in the same way.
    for (int i = 0; i < 2 * macros_per_synth; ++i)
        colours.add (reruzov_window.get_map_colour (i / macros_per_synth));

    for (auto r : { KnobRow::macro, KnobRow::mod })
        if (auto* knobs = row (r))
            knobs->set_colours (colours);

    if (auto* mods = row (KnobRow::mod))
        mods->set_labels (mod_labels());

    set_macro_names();

    for (int i = 0; i < state_buttons.size(); ++i)
    {
        state_buttons[i]->font_size = kel_app::AppState::m_phone ? M::phone_button_font : M::button_font;
        colour_button (i);
    }

    // The list is a child of the main window and not of this page, so it can reach beyond the
    // page; place_list therefore works in window coordinates.
    if (main_gui != nullptr)
        main_gui->addChildComponent (list);
}

void Reruzov_PerformanceView::colour_button (int index)
{
    // Also the way back from a mute: it replaces the colours that the blink has put on the button.
    auto& b = *state_buttons[index];
    auto const c = reruzov_window.get_map_colour (button_colour[index]);
    auto const text = dark (c) ? juce::Colours::white : juce::Colours::black;
    b.on_colour = c;
    b.setColour (juce::TextButton::buttonColourId, c);
    b.setColour (juce::TextButton::buttonOnColourId, c);
    b.setColour (juce::TextButton::textColourOffId, text);
    b.setColour (juce::TextButton::textColourOnId, text);
}

bool Reruzov_PerformanceView::has_switch (char const* name)
{
    auto* a = get_app();
    return a != nullptr && a->get_app_state().get_switch (name);
}

void Reruzov_PerformanceView::set_child_visibility()
{
    PerformanceView::set_child_visibility();

    // The new mixer has mute buttons of its own and takes the whole page.
    auto const shown = active && ! (mixer_on && has_switch ("use_new_mixer"));

    for (auto* b : state_buttons)
        b->setVisible (shown);
}

void Reruzov_PerformanceView::resized()
{
    PerformanceView::resized();
    // Comes after the base layout because it may move the mixer that the base has just placed.
    layout_state_row();
}

// One row across the page's top band (the page already keeps clear of the selector bar, on
// whichever side "left_hand" puts it). A mixer shown with the buttons starts below them.
void Reruzov_PerformanceView::layout_state_row()
{
    auto const band = getLocalBounds().withHeight (juce::jmin (row_height, getHeight()));
    juce::FlexBox row;

    // Hidden buttons are left out, so those that show share the full width evenly.
    for (auto* b : state_buttons)
        if (b->isVisible())
            row.items.add (juce::FlexItem (*b).withFlex (1.0f).withMargin ({ 0.0f, M::button_gap, 0.0f, M::button_gap }));

    row.performLayout (band);

    // With no button showing, as with the new mixer, the row is empty and the mixer keeps the
    // bounds it already has.
    if (show_mixer && mixer != nullptr && ! row.items.isEmpty())
        mixer->setBounds (getBounds().withTrimmedTop (band.getHeight()).reduced (M::mixer_side_gap, 0));
}

void Reruzov_PerformanceView::selector_pressed (juce::Button* button)
{
    PerformanceView::selector_pressed (button);

    if (button == &mixer_button)
    {
        mixer_on = button->getToggleState();
        resized();
    }
    else if (button == &select_button)
    {
        layout_state_row();
        set_macro_names();
    }
}

void Reruzov_PerformanceView::buttonClicked (juce::Button* button)
{
    // A button that is not in the state row gives -1 and is ignored.
    auto const i = state_buttons.indexOf (dynamic_cast<kel_gui::MyTextButton*> (button));

    if (i < 0)
        return;

    auto* a = get_app();
    auto const select_held = a != nullptr && a->get_app_state().get_option_button_val (select_option) == 1;
    // The session button asks for its list on a plain click; a part does so with Shift or while
    // the select option is held.
    auto const wants_list = i == session_index || juce::ModifierKeys::currentModifiers.isShiftDown() || select_held;

    // When the list cannot open, for want of items for instance, a part's click goes on and mutes
    // as usual.
    if (wants_list && open_list (i))
    {
        // The click opened the list: the part's mute stays as it was.
        if (i != session_index)
            button->setToggleState (! button->getToggleState(), juce::dontSendNotification);

        return;
    }

    // The session button has no channel, so without a list its click does nothing.
    if (i < num_channels)
        set_mute (i, button->getToggleState());
}

void Reruzov_PerformanceView::set_mute (int channel, bool on)
{
    // The page button's own toggle is not set here: callers have it right before the call, and the
    // timer relies on it.
    if (auto* hub = dynamic_cast<MIDIProcessor*> (get_hub()))
        hub->set_mute (channel, on);

    // The blink runs while a part is muted, and only then.
    if (on)
    {
        state_buttons[channel]->setColour (juce::TextButton::textColourOnId, juce::Colours::white);

        // Starting a running timer again would restart its interval and delay the blink of parts
        // already muted.
        if (! isTimerRunning())
            startTimer (blink_ms);
    }
    else
        colour_button (channel);

    // Mirrors the state on the mixer's button silently, so that it does not report a click of its
    // own.
    if (auto* m = reruzov_window.get_perf_mixer(); m != nullptr && channel < m->mute_buttons.size())
        m->mute_buttons[channel]->setToggleState (on, juce::dontSendNotification);
}

//==============================================================================================
// Lists

bool Reruzov_PerformanceView::open_list (int index)
{
    // A drum's list is the sequencer's: without it the click mutes.
    if (is_drum (index) && ! has_switch ("has_seq"))
        return false;

    auto const button = reruzov_window.get_map_colour (button_colour[index]);

    // Checked before list_owner or the list's state is touched, so a failed attempt changes
    // neither.
    if (main_gui == nullptr || ! fill_list (index, button))
        return false;

    // selection_clicked reads this to know what the choice is for.
    list_owner = index;
    auto const colour = kel_gui::SelectionComponent::scaled (button, list_dim);
    // The colour is captured by value because the callback outlives this call. It paints all cells
    // alike.
    list.set_colour_map_callback ([colour] (juce::StringArray const&, int, int count) {
        juce::Array<juce::Colour> colours;
        colours.insertMultiple (0, colour, count);
        return colours;
    });

    // The bank may have become shorter since the last choice; a position past its end falls back
    // to the first item.
    auto const last = last_choice[(size_t) index];
    list.set_selected_item_index (juce::isPositiveAndBelow (last, list.get_items().size()) ? last : 0, false);
    // Has to precede place_list, which reads the computed size.
    list.calc_bounds (main_gui->getWidth(), main_gui->getHeight());
    place_list (*state_buttons[index]);
    list.refresh_colour_map();
    list.setVisible (true);
    list.toFront (true);
    // Returns at once without taking the keyboard focus; the choice arrives later in
    // selection_clicked.
    list.enterModalState (false);
    return true;
}

bool Reruzov_PerformanceView::fill_list (int index, juce::Colour button)
{
    kel_gui::SelectionComponent::Options options;
    options.selected_colour = button;   // the item chosen last stands out in the button's full colour
    options.font_size = M::list_font;
    options.cell_w = M::list_cell_w;
    options.show_empty = false;
    juce::StringArray items;
    int columns = M::drum_list_columns;

    if (index < 2)
    {
        auto* bank = get_app() != nullptr ? dynamic_cast<kel_midi::Presets*> (get_app()->get_presets()) : nullptr;

        // Without a preset bank there is nothing to list, and the click then counts as a mute.
        if (bank == nullptr)
            return false;

        items = bank->get_names_without_reading (-1, false);
        columns = M::synth_list_columns;
    }
    else if (index == session_index)
    {
        items = reruzov_window.get_session_bank().get_names_without_reading (-1, false);
        columns = M::session_list_columns;
        options.cell_w = M::session_list_cell_w;
    }
    else if (auto* p = drum_select (index - 1))
    {
        // Drums are numbered from 1 in their paths, so button 2 lists the choices of
        // "/ss/drum1/select".
        items = p->choice_names;
        options.cell_w = M::drum_list_cell_w;
    }

    // Also catches a drum whose parameter was not found, since items is then still empty.
    if (items.isEmpty())
        return false;

    // The row count rounds up: 10 items in 4 columns give (10 + 3) / 4 = 3 rows.
    list.init (columns, (items.size() + columns - 1) / columns, items, options);
    return true;
}

// Below the button at its left edge; ending at its right edge when it would pass the window's
// right edge, above it when it would pass the bottom (never above the window's top).
void Reruzov_PerformanceView::place_list (juce::Component const& button)
{
    auto const b = main_gui->getLocalArea (&button, button.getLocalBounds());
    auto const w = juce::jmin (list.get_computed_width(), main_gui->getWidth());
    auto const h = juce::jmin (list.get_computed_height(), main_gui->getHeight());
    auto x = b.getX();
    auto y = b.getBottom();

    // In a window 1000 wide, a list of 400 at a button from 700 to 800 would end at 1100, so it
    // starts at 800 - 400 = 400 instead.
    if (x + w > main_gui->getWidth())
        x = juce::jmax (0, b.getRight() - w);

    if (y + h > main_gui->getHeight())
        y = juce::jmax (0, b.getY() - h);

    list.setBounds (x, y, w, h);
}

void Reruzov_PerformanceView::close_list()
{
    // The argument false accepts the list even when another modal component is in front of it, so
    // its modal state ends in that case too.
    if (list.isCurrentlyModal (false))
        list.exitModalState (0);

    list.setVisible (false);
}

void Reruzov_PerformanceView::selection_clicked (juce::Component* grid, int index, juce::String const& text, int modifiers)
{
    if (grid != &list)
        return PerformanceView::selection_clicked (grid, index, text, modifiers);

    // Taken and cleared before the list closes, so one opening leads to one choice at most.
    auto const owner = list_owner;
    list_owner = -1;
    close_list();

    // A negative index loads nothing and leaves the remembered choice alone, though the list has
    // closed.
    if (! juce::isPositiveAndBelow (owner, state_buttons.size()) || index < 0)
        return;

    last_choice[(size_t) owner] = index;

    if (owner < 2)
        load_patch (owner, index);
    else if (owner == session_index)
        load_session (index);
    else
        send_drum_select (owner - 1, index);
}

// The patch goes to the synth's part on the device; the synth shown in the editor also takes it
// into its controls and the patch bar shows its slot.
void Reruzov_PerformanceView::load_patch (int synth, int slot)
{
    auto* a = get_app();
    auto* bank = a != nullptr ? dynamic_cast<kel_midi::Presets*> (a->get_presets()) : nullptr;
    auto* registry = get_registry();
    // Only a synth shown in the editor makes the slot the bank's current one; for the other synth
    // the patch is just loaded.
    auto const shown = reruzov_window.get_selected_synth() == synth;
    auto* patch = bank != nullptr ? dynamic_cast<kel_midi::Preset*> (bank->get (slot, shown ? Lookup::make_current | Lookup::load_now : Lookup::load_now)) : nullptr;

    // Nothing has been sent or selected yet, so an empty result leaves the synths as they were.
    if (patch == nullptr || registry == nullptr)
        return;

    // The target synth is selected only while the registry loads the patch, then the former one
    // returns. A return placed between the two would leave the editor on the wrong synth.
    auto const selected = reruzov_window.get_selected_synth();
    patch->load_gui (kel_midi::Preset::LoadGUIOptions::as_stored (synth, nullptr));
    reruzov_window.set_selected_synth (synth);
    registry->load (*patch, 1, synth, true);
    reruzov_window.set_selected_synth (selected);
    // Recorded for the target synth whether or not the editor shows it.
    reruzov_window.set_selected_preset (slot, synth);

    if (shown)
    {
        auto const name = patch->get_name (kel_app::Preset_Interface::Name::plain);
        reruzov_window.load (*patch);
        registry->update_ui (true);
        reruzov_window.preset_changed (1, slot, name, false);

        // The bar may be showing another bank, whose position must not move. Slots count from 0
        // and the bar from 1, so slot 0 reads "1".
        if (auto* bar = reruzov_window.get_patch_bar(); bar != nullptr && bar->m_presets == bank)
        {
            bar->m_current = slot;
            bar->set_current_preset (slot);
            bar->m_patch_num.setText (juce::String (slot + 1), juce::dontSendNotification);
        }
    }

    // The names are read from the macro pages, so they are collected again after the load.
    set_macro_names();
}

void Reruzov_PerformanceView::load_session (int slot)
{
    auto& sessions = reruzov_window.get_session_bank();
    auto* session = dynamic_cast<kel_midi::Preset*> (sessions.get (slot, Lookup::make_current | Lookup::load_now));
    auto* registry = get_registry();

    if (session == nullptr || registry == nullptr)
        return;

    auto* a = get_app();
    // Whether select is held is passed on to the session page along with the change.
    auto const held = a != nullptr && a->get_app_state().get_option_button_val (select_option) == 1;
    auto const name = session->get_name (kel_app::Preset_Interface::Name::plain);
    session->load_gui (kel_midi::Preset::LoadGUIOptions::as_stored (0, nullptr));
    // Sessions pass 2 here and to preset_changed, where load_patch passes 1.
    registry->load (*session, 2, 0, true);
    reruzov_window.load (*session);
    registry->update_ui (true);

    if (auto* page = reruzov_window.get_session_page())
        page->preset_changed (2, slot, name, held);

    // As with patches, the bar follows only while it shows this same bank.
    if (auto* bar = reruzov_window.get_patch_bar(); bar != nullptr && bar->m_presets == &sessions)
    {
        bar->m_current = slot;
        bar->set_current_preset (slot);
        bar->m_patch_num.setText (juce::String (slot + 1), juce::dontSendNotification);
    }
}

kel_midi::Parameter* Reruzov_PerformanceView::drum_select (int drum)
{
    auto* registry = get_registry();
    return registry != nullptr ? registry->get_param_ ("/ss/drum" + juce::String (drum) + "/select") : nullptr;
}

// The drum's select value goes out as its own control sends it: on its port and channel.
void Reruzov_PerformanceView::send_drum_select (int drum, int value)
{
    // The list position is the value sent, kept within the parameter's range: with a maximum of
    // 15, position 20 would send 15.
    if (auto* p = drum_select (drum))
        control_moved (p->index, juce::jlimit (p->min.load(), p->max.load(), value), true);
}

//==============================================================================================
// Snapshot of the session mixer

Reruzov_PerformanceView::Mix_Controls Reruzov_PerformanceView::mix_controls (int channel) const
{
    Mix_Controls c;
    auto* page = reruzov_window.get_session_page();

    // Without a session page all three pointers stay null, and callers have to check each one.
    if (page == nullptr)
        return c;

    kel_gui::UIComponent_Section* drums[] = { &page->drum_1, &page->drum_2, &page->drum_3, &page->drum_4 };
    // The synth levels sit in the master section at 0 and 1, while a drum's level is control 5 of
    // its own section: channel 4 reads drums[2], which is drum 3.
    c.level = channel < 2 ? PerfMixer::slider_of (page->master_section, channel) : PerfMixer::slider_of (*drums[channel - 2], 5);
    // Delay amounts start at control 6 and reverb amounts at 3, so channel 5 uses 11 and 8.
    c.delay = PerfMixer::slider_of (page->delay_section, channel + 6);
    c.reverb = PerfMixer::slider_of (page->reverb_section, channel + 3);
    return c;
}

void Reruzov_PerformanceView::snapshot_mode (bool on)
{
    PerformanceView::snapshot_mode (on);

    // A missing control is stored as 0; on the way back the null checks skip it.
    auto const value = [] (juce::Slider* s) { return s != nullptr ? juce::roundToInt (s->getValue()) : 0; };

    if (on)
    {
        // A new snapshot replaces the former one instead of adding to it.
        mixer_snapshot.clear();

        for (int i = 0; i < num_channels; ++i)
        {
            auto const c = mix_controls (i);
            mixer_snapshot.push_back ({ state_buttons[i]->getToggleState(), value (c.level), value (c.delay), value (c.reverb) });
        }

        return;
    }

    // Each control that moved sends its stored value; a part muted in the snapshot is muted
    // last, so a level sent on the way does not leave it sounding.
    for (size_t i = 0; i < mixer_snapshot.size(); ++i)
    {
        auto const channel = (int) i;
        auto const& stored = mixer_snapshot[i];
        auto const c = mix_controls (channel);
        auto level_sent = false;

        if (c.level != nullptr && value (c.level) != stored.level)
        {
            // Sent synchronously, so the level has gone out before the mute that may follow below.
            c.level->setValue (stored.level, juce::sendNotificationSync);
            level_sent = true;
        }

        // No comparison is needed here, because a slider that already has the value sends no
        // notification.
        if (c.delay != nullptr)
            c.delay->setValue (stored.delay, juce::sendNotificationSync);

        if (c.reverb != nullptr)
            c.reverb->setValue (stored.reverb, juce::sendNotificationSync);

        auto& b = *state_buttons[channel];
        auto const changed = b.getToggleState() != stored.muted;
        b.setToggleState (stored.muted, juce::dontSendNotification);

        // A part muted both then and now, whose level moved from 100 to 60, is sent 60 again and
        // must then be muted once more.
        if (changed || (stored.muted && level_sent))
            set_mute (channel, stored.muted);
    }

    // Once emptied, switching the mode off a second time restores nothing.
    mixer_snapshot.clear();
}

void Reruzov_PerformanceView::timerCallback()
{
    // Stops short of the session button, which is never toggled.
    auto const any_muted = std::any_of (state_buttons.begin(), state_buttons.begin() + num_channels,
                                        [] (auto* b) { return b->getToggleState(); });

    // Unmuting the last part does not stop the timer itself; the next tick finds none muted and
    // does.
    if (! any_muted)
        return stopTimer();

    blink = ! blink;

    for (int i = 0; i < num_channels; ++i)
        if (auto* b = state_buttons[i]; b->getToggleState())
        {
            // Changes only the colour of the switched-on state, so parts that are not muted keep
            // their look.
            b->setColour (juce::TextButton::buttonOnColourId, blink ? juce::Colours::red : juce::Colours::black);
            b->setColour (juce::TextButton::textColourOnId, juce::Colours::white);
        }
}

void Reruzov_PerformanceView::set_vmacro_names()
{
    // The base class sets its names first, then this page's macro names are applied over the row.
    PerformanceView::set_vmacro_names();
    set_macro_names();
}

void Reruzov_PerformanceView::set_macro_names()
{
    auto* macros = row (KnobRow::macro);

    if (macros == nullptr)
        return;

    juce::StringArray names;

    for (int k = 0; k < 2 * macros_per_synth; ++k)
    {
        // With eight macros per synth, k = 11 is n = 3 on the second synth, shown as "Macro 4"
        // when it has no name.
        auto const n = k % macros_per_synth;
        auto* page = reruzov_window.get_synth_page (k / macros_per_synth);
        auto* panel = page != nullptr ? page->macros() : nullptr;
        auto* macro = panel != nullptr ? panel->macro (n) : nullptr;
        // A missing page, panel or macro and a blank name all end in the numbered fallback, so the
        // label list keeps its full length and each name stays on its knob.
        auto const name = macro != nullptr ? macro->macro_name.trim() : juce::String();
        names.add (name.isNotEmpty() ? name : "Macro " + juce::String (n + 1));
    }

    macros->set_labels (names);
}

int Reruzov_PerformanceView::get_perf_controls_height() const
{
    auto const tablet = kel_app::AppState::m_tablet;

    // The slider layout has its own heights, with a separate value for tablets in either layout.
    if (get_layout() == Layout::slider)
        return tablet ? M::tablet_slider_controls_h : M::slider_controls_h;

    return tablet ? M::tablet_controls_h : M::controls_h;
}

} // namespace kel_kf::Reruzov
