/*
 * Connects a bank of value lanes to the motion data of a patch. configure checks the options, then
 * builds the lanes and their selectors; until it succeeds the buttons do nothing. Edits arrive
 * through the bank's listener callbacks and all end in edited(), which marks the editor unsent and
 * the registry dirty. Copy and Paste work inside the bank, while Send, Load and Save go through
 * the listeners, which can move data with show_patch_data and store_patch_data. Those two
 * functions touch just the lanes that the patch and the bank both have.
 */
#include "kel_gui/motion/Motion.h"
#include "kel_gui/panels/Toolkit_Window.h"
#include "kel_gui/motion/LaneLayout.h"

#include <algorithm>
#include "kel_gui/motion/EditorButtons.h"
#include "kel_app/AppState.h"
#include "kel_app/Presets_Interface.h"
#include "kel_midi/params/Parameters.h"
#include "kel_midi/patches/FileIO.h"
#include "kel_midi/patches/MotionData.h"
#include "kel_midi/patches/Preset.h"

namespace kel_gui
{

// The bank is given the address of global_step_enables, which is declared before it and so
// outlives it. Later assignments refill that vector in place, so the address stays valid.
Motion::Motion (kel_app::AudioApp_Interface* application)
    : UIComponent_Base (application, "Motion"), bank (&global_step_enables, application)
{
    // The lanes show once the options give some.
    addChildComponent (bank);
    bank.add_listener (this);

    for (auto* button : { &send_button, &copy_button, &paste_button, &load_button, &save_button })
    {
        addAndMakeVisible (button);
        button->addListener (this);
    }

    // Without lanes there is nothing to send, copy or keep in a file.
    for (auto* button : { &send_button, &copy_button, &paste_button, &load_button, &save_button })
        button->setEnabled (false);

    // Gives "Send" its first colour, as nothing has been edited yet.
    set_unsent (false);
}

Motion::~Motion()
{
    bank.remove_listener (this);

    for (auto* button : { &send_button, &copy_button, &paste_button, &load_button, &save_button })
        button->removeListener (this);
}

//==============================================================================
// Configuration

Motion::Config Motion::config_from (kel_app::AudioApp_Interface::Options const& options)
{
    Config c;
    c.count = options.motion_slots;
    c.lanes = options.motion_banks;
    c.steps = options.motion_steps;
    c.sub_steps = options.motion_sub_steps;
    c.max_value = options.motion_max;
    c.lane_enables = options.motion_lane_enables;
    c.step_enables = options.motion_step_enables;
    c.global_enables = options.motion_global_enables;
    c.smooth = options.motion_smooth;
    return c;
}

// JUCE's range test accepts 0 as well as the upper limit, so 0 and 64 lanes pass while -1 and 65
// fail. The largest value must be at least 1 because it becomes the divisor of the bar heights.
juce::Result Motion::check (Config const& c)
{
    if (! juce::isPositiveAndNotGreaterThan (c.lanes, max_lanes))
        return juce::Result::fail ("Motion banks must lie in 0.." + juce::String (max_lanes) + ", not " + juce::String (c.lanes));

    if (! juce::isPositiveAndNotGreaterThan (c.steps, max_steps))
        return juce::Result::fail ("Motion steps must lie in 0.." + juce::String (max_steps) + ", not " + juce::String (c.steps));

    if (! juce::isPositiveAndNotGreaterThan (c.sub_steps, max_sub_steps))
        return juce::Result::fail ("Motion values per step must lie in 0.." + juce::String (max_sub_steps) + ", not "
                                   + juce::String (c.sub_steps));

    if (c.max_value < 1)
        return juce::Result::fail ("The largest motion value must be at least 1, not " + juce::String (c.max_value));

    return juce::Result::ok();
}

juce::Result Motion::configure (kel_app::AudioApp_Interface::Options const& options)
{
    auto const c = config_from (options);

    if (c.count <= 0 || c.steps == 0)
        return juce::Result::ok();

    // The checks run on a local copy, and config is written after they pass, so a refused set of
    // options leaves the earlier setup working.
    if (auto const result = check (c); result.failed())
        return result;

    config = c;
    param_keys = options.motion_names;
    global_step_enables.assign ((size_t) config.steps, true);

    // These switches come before the selectors and sliders are built, since set_num_sliders below
    // lays out the enable row according to show_enable_row.
    bank.has_lane_enables = config.lane_enables;
    bank.has_smooth = config.smooth;
    bank.has_global_switch = config.global_enables && config.step_enables;
    bank.multi_slider.show_enable_row = config.step_enables;

    build_lanes();
    build_selectors();

    // Paste is left out: it has nothing to insert until buttonClicked handles a Copy.
    for (auto* button : { &send_button, &copy_button, &load_button, &save_button })
        button->setEnabled (true);

    bank.setVisible (true);

    bank.multi_slider.set_num_sliders (config.steps);
    bank.multi_slider.panel.max_val = config.max_value;
    bank.multi_slider.panel.val_range = config.max_value;
    bank.multi_slider.panel.background_colour = options.motion_colours[0];
    bank.multi_slider.panel.bar_colour = options.motion_colours[1];
    bank.set_params (bank.params);
    bank.update_bank_names();

    // Step enables start in global mode, as the shared vector exists.
    if (bank.has_global_switch)
        bank.global_button.setToggleState (true, juce::sendNotificationSync);

    bank.show_lane (0);
    resized();
    return juce::Result::ok();
}

// Each lane holds its values in one flat list, sub_steps values for each step: 16 steps of 4
// values give 64 zeros. Step enables stay empty here, which store_patch_data reads as every step
// on.
void Motion::build_lanes()
{
    bank.data.clear();

    for (int i = 0; i < config.lanes; ++i)
    {
        MultiSliderBank::Data lane;
        lane.index = i;
        lane.steps = config.steps;
        lane.sub_steps = config.sub_steps;
        lane.vals.assign ((size_t) (config.steps * config.sub_steps), 0);
        bank.data.push_back (std::move (lane));
    }

    // A rebuilt bank may have fewer lanes, so an old index could point past the end.
    bank.current_lane = 0;
}

void Motion::build_selectors()
{
    juce::StringArray names;

    for (int i = 0; i < config.lanes; ++i)
        names.add ("Bank " + juce::String (i + 1));

    // On touch layouts the list is one row, elsewhere one column: 8 lanes give 8 by 1 or 1 by 8.
    // The minimum of 1 keeps the grid valid when there are no lanes.
    auto const columns = kel_app::AppState::is_touch() ? juce::jmax (1, config.lanes) : 1;
    auto const rows = kel_app::AppState::is_touch() ? 1 : juce::jmax (1, config.lanes);

    // Starts from the options the selector already has, so its other settings survive.
    auto options = bank.lane_selector.get_options();
    options.fit_width = false;
    options.touch_listener = &bank;
    options.notify_on_set = false;   // a rebuilt list shows no lane and switches none
    bank.lane_selector.init (columns, rows, names, options);

    if (config.lane_enables)
    {
        // The same shape as the lane list keeps each "On" cell level with its lane, and
        // multi_select lets several lanes be on together.
        auto enable_options = options;
        enable_options.multi_select = true;
        bank.lane_enable_selector.init (columns, rows, repeated ("On", config.lanes), enable_options);
    }
}

std::vector<MultiSliderBank::Parameter> Motion::params_for (juce::StringArray const& keys, kel_midi::Parameters const* registry)
{
    std::vector<MultiSliderBank::Parameter> entries;

    for (auto const& key : keys)
    {
        // Entries without a leading "/" are plain labels and are not looked up. A missing registry
        // or an unknown key gives null and falls back to a label too.
        auto const* p = key.startsWith ("/") && registry != nullptr ? registry->get_param_ (key) : nullptr;

        if (p == nullptr)
        {
            entries.push_back ({ key, 0, 127, 0 });
            continue;
        }

        // A parameter without a MIDI range stores its values as they are.
        auto const name = p->mapping_name.isNotEmpty() ? p->mapping_name : key;
        // A parameter from -64 to 63 with a midi_min of 0 becomes { name, -64, 63, 0 }; a negative
        // midi_min counts as 0.
        entries.push_back ({ name, p->min, p->max, juce::jmax (0, p->midi_min) });
    }

    return entries;
}

void Motion::ui_post_create()
{
    // Uses param_keys, which configure fills, so a call before configure gives the bank an empty
    // list.
    bank.set_params (params_for (param_keys, get_registry()));
}

//==============================================================================
// State

void Motion::set_unsent (bool now_unsent)
{
    unsent = now_unsent;
    show_unsent (send_button, unsent);
}

// The registry may be absent, in which case only the "Send" button shows that something changed.
void Motion::edited()
{
    set_unsent (true);

    if (auto* registry = get_registry())
        registry->update_dirty_state (true, nullptr);
}

void Motion::paste()
{
    if (bank.copied_data.empty())
        return;

    // A copy, so the same lanes can be pasted again. It replaces all lanes at once, but the shared
    // step enables are not part of it and stay as they are.
    bank.data = bank.copied_data;
    bank.update_bank_names();
    bank.show_lane (bank.current_lane);

    // The enable row shows the shared flags in global mode and otherwise the lane's own.
    // set_enabled ignores an empty list, so a lane without step enables leaves the row unchanged.
    if (bank.multi_slider.global_edit)
        bank.multi_slider.set_enabled (&global_step_enables);
    else if (auto const* lane = bank.get_current_lane())
        bank.multi_slider.set_enabled (&lane->enables);

    edited();
}

namespace
{
    // The lanes both the patch and the editor have, within the declared motion count.
    size_t shared_lanes (int declared, kel_midi::MotionData const& data, MultiSliderBank const& bank)
    {
        // Declared 8, 16 slots in the patch and 4 lanes in the bank give 4. A negative count is
        // raised to 0 first, as it would turn into a huge size_t.
        return std::min ({ (size_t) std::max (0, declared), data.slots.size(), bank.data.size() });
    }
}

void Motion::show_patch_data (kel_midi::MotionData const& data)
{
    global_step_enables = data.step_flags;

    for (size_t i = 0; i < shared_lanes (config.count, data, bank); ++i)
    {
        auto const& slot = data.slots[i];
        auto& lane = bank.data[i];
        lane.param = slot.param;
        lane.enabled = slot.on;
        lane.smoothed = slot.smooth;
        lane.set_vals (slot.values, slot.steps_on);
    }

    // What is shown now matches the patch, so earlier unsent edits no longer count. Lanes beyond
    // the shared ones keep their old content.
    set_unsent (false);
    bank.update_bank_names();
    bank.show_lane (bank.current_lane);
    bank.multi_slider.set_enabled (bank.multi_slider.global_edit ? &global_step_enables : &bank.multi_slider.slot_enables);
}

// The reverse of show_patch_data. It reads bank.data, not the widgets, and leaves the unsent mark
// alone. Slots beyond the shared lanes keep what they held, so a patch with more slots than the
// editor has lanes does not lose them.
void Motion::store_patch_data (kel_midi::MotionData& data) const
{
    data.step_flags = global_step_enables;

    for (size_t i = 0; i < shared_lanes (config.count, data, bank); ++i)
    {
        auto const& lane = bank.data[i];
        auto& slot = data.slots[i];
        slot.param = lane.param;
        slot.on = lane.enabled;
        slot.smooth = lane.smoothed;
        slot.values = lane.vals;

        // A lane without step enables plays every step.
        if (lane.enables.empty())
            slot.steps_on.assign ((size_t) std::max (0, slot.description.steps), true);
        else
            slot.steps_on = lane.enables;
    }
}

kel_midi::Preset* Motion::temp_patch()
{
    auto* patch = editor_temp_patch (app);
    // Null when there is no application, no list, no temporary preset, or one without motion data.
    // load and save look it up anew each time instead of keeping the pointer.
    return patch != nullptr && patch->motion != nullptr ? patch : nullptr;
}

void Motion::load()
{
    auto* patch = temp_patch();

    if (patch == nullptr)
        return juce::Logger::writeToLog ("Motion: no temporary patch with motion data to load into");

    // The callback holds the page and the patch weakly, so it does nothing if either is gone when
    // it runs.
    juce::Component::SafePointer<Motion> self (this);
    juce::WeakReference<kel_midi::Preset> target (patch);

    kel_midi::FileIO::load_single_motion ("xml", *patch, [self, target] (bool ok)
    {
        if (! ok || self == nullptr || target == nullptr)
            return;

        auto* loaded = target.get();
        // The bank is not refreshed here; showing the loaded data is left to the listeners.
        self->listeners.call ([loaded] (Listener& l) { l.load_motion (*loaded); });
    });
}

void Motion::save()
{
    auto* patch = temp_patch();

    if (patch == nullptr)
        return juce::Logger::writeToLog ("Motion: no temporary patch with motion data to save from");

    // The listeners must fill the patch before the file is written, otherwise the file would get
    // the patch's earlier motion data.
    listeners.call ([patch] (Listener& l) { l.save_motion (*patch); });
    kel_midi::FileIO::save_single_motion ("xml", *patch);
}

//==============================================================================
// Layout and events

void Motion::resized()
{
    // The order of this list is the order on screen: left to right on touch, top to bottom
    // elsewhere.
    auto const area = lay_out_editor_buttons (getLocalBounds(),
                                              { &send_button, &copy_button, &paste_button, &load_button, &save_button },
                                              kel_app::AppState::is_touch());
    bank.setBounds (area);
}

void Motion::buttonClicked (juce::Button* button)
{
    // Without lanes the buttons are disabled; a direct call finds no data either.
    if (! is_configured())
        return;

    if (button == &send_button)
    {
        // The listeners run before the mark is cleared, so a receiver that asks is_unsent still
        // sees the edits as pending.
        listeners.call ([] (Listener& l) { l.send_motion(); });
        set_unsent (false);
    }
    else if (button == &copy_button)
    {
        // Takes all lanes, not just the one shown; later edits do not reach the copy.
        bank.copied_data = bank.data;
        paste_button.setEnabled (true);
    }
    else if (button == &paste_button)
    {
        paste();
    }
    else if (button == &load_button)
    {
        load();
    }
    else if (button == &save_button)
    {
        save();
    }
}

// The arguments are ignored in all five callbacks, because the unsent mark covers the whole editor
// and not single lanes or steps.
void Motion::slider_updated (MultiSlider*, int, int) { edited(); }
void Motion::enabled_changed (MultiSlider*, bool, int, bool) { edited(); }
void Motion::parameter_changed (int) { edited(); }
void Motion::smooth_state_changed (bool) { edited(); }
void Motion::enable_state_changed (int) { edited(); }

//==============================================================================
// The page

std::unique_ptr<juce::Component> build_motion_page (Toolkit_Window& window)
{
    auto* application = window.get_app();
    auto page = std::make_unique<Motion> (application);

    // The page keeps a plain pointer to the window, so the window must outlive the page or be
    // removed from its listeners. A window that is no MotionListener is not added.
    if (auto* listener = dynamic_cast<MotionListener*> (&window))
        page->add_listener (listener);

    // Without an application the page is still returned, unconfigured and with its buttons
    // disabled.
    if (application != nullptr)
        page->configure (application->get_options());

    return page;
}

} // namespace kel_gui
