#include "kel_gui/motion/Motion.h"
#include "kel_gui/motion/EditorButtons.h"
#include "kel_app/AppState.h"

namespace kel_gui
{

namespace
{
    bool touch_layout()
    {
        return kel_app::AppState::m_tablet || kel_app::AppState::m_phone;
    }

    juce::StringArray repeated (juce::String const& text, int count)
    {
        juce::StringArray items;

        for (int i = 0; i < count; ++i)
            items.add (text);

        return items;
    }
}

Motion::Motion (kel_app::AudioApp_Interface* application)
    : UIComponent_Base (application, "Motion")
{
    addAndMakeVisible (bank);
    bank.add_listener (this);

    for (auto* button : { &send_button, &copy_button, &paste_button, &load_button, &save_button })
    {
        addAndMakeVisible (button);
        button->addListener (this);
    }

    paste_button.setEnabled (false);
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

    if (auto const result = check (c); result.failed())
        return result;

    config = c;
    param_keys = options.motion_names;
    global_step_enables.assign ((size_t) config.steps, true);

    bank.has_lane_enables = config.lane_enables;
    bank.has_smooth = config.smooth;
    bank.has_global_switch = config.global_enables && config.step_enables;
    bank.multi_slider.show_enable_row = config.step_enables;

    build_lanes();
    build_selectors();
    build_param_combos();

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

    bank.update_multi_slider();
    resized();
    return juce::Result::ok();
}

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

    bank.current_lane = 0;
}

void Motion::build_selectors()
{
    juce::StringArray names;

    for (int i = 0; i < config.lanes; ++i)
        names.add ("Bank " + juce::String (i + 1));

    auto const columns = touch_layout() ? juce::jmax (1, config.lanes) : 1;
    auto const rows = touch_layout() ? 1 : juce::jmax (1, config.lanes);

    auto options = bank.lane_selector.get_options();
    options.fit_width = false;
    bank.lane_selector.init (columns, rows, names, options);

    if (config.lane_enables)
    {
        auto enable_options = options;
        enable_options.multi_select = true;
        bank.lane_enable_selector.init (columns, rows, repeated ("On", config.lanes), enable_options);
    }
}

void Motion::build_param_combos()
{
    bank.param_combos.clear();

    for (int i = 0; i < config.lanes; ++i)
    {
        auto* combo = bank.param_combos.add (new MultiCombo ("Param" + juce::String (i)));
        bank.addAndMakeVisible (combo);
    }
}

void Motion::ui_post_create()
{
    std::vector<MultiSliderBank::Parameter> entries;

    for (auto const& key : param_keys)
        entries.push_back ({ key, 0, 127, 0 });

    bank.set_params (entries);
}

//==============================================================================
// State

void Motion::set_unsent (bool now_unsent)
{
    unsent = now_unsent;
    show_unsent (send_button, unsent);
}

void Motion::paste()
{
    bank.data = bank.copied_data;
    bank.update_bank_names();

    if (bank.multi_slider.global_edit)
        bank.multi_slider.set_enabled (&global_step_enables);
    else if (auto const* lane = bank.get_current_lane())
        bank.multi_slider.set_enabled (&lane->enables);

    set_unsent (true);
}

//==============================================================================
// Layout and events

void Motion::resized()
{
    auto const area = lay_out_editor_buttons (getLocalBounds(),
                                              { &send_button, &copy_button, &paste_button, &load_button, &save_button },
                                              touch_layout());
    bank.setBounds (area);
}

void Motion::buttonClicked (juce::Button* button)
{
    if (button == &send_button)
    {
        listeners.call ([] (Listener& l) { l.send_motion(); });
        set_unsent (false);
    }
    else if (button == &copy_button)
    {
        bank.copied_data = bank.data;
        paste_button.setEnabled (true);
    }
    else if (button == &paste_button)
    {
        paste();
    }
    // "Load" and "Save" (motion files) are not built yet: they do nothing.
}

void Motion::slider_updated (MultiSlider*, int, int) { set_unsent (true); }
void Motion::enabled_changed (MultiSlider*, bool, int, bool) { set_unsent (true); }
void Motion::parameter_changed (int) { set_unsent (true); }
void Motion::smooth_state_changed (bool) { set_unsent (true); }
void Motion::enable_state_changed (int) { set_unsent (true); }

} // namespace kel_gui
