#include "kel_gui/keyboard/Keyboard.h"
#include "kel_gui/main/MainGUI_Base.h"
#include "kel_app/AppState.h"
#include "kel_app/AudioApp_Interface.h"

// The keyboard and drum-pad pages as the main window builds them from its view-traits rows: from
// the window's options, with the channel and pad settings the last run stored. Message thread.

namespace kel_gui
{

namespace
{
    // An indexed list entry, or the fallback past its end.
    template <typename List, typename Value>
    Value entry_or (List const& list, int i, Value fallback)
    {
        return i >= 0 && i < list.size() ? list[i] : fallback;
    }

    // A setting of the window's application (the process-wide state without one); absent: void.
    juce::var setting (kel_app::AudioApp_Interface* app, juce::String const& key)
    {
        if (app != nullptr)
            return app->get_app_state().get_setting (key);

        auto const* global = kel_app::AppState::m_p_instance;
        return global != nullptr ? global->get_setting (key) : juce::var();
    }

    bool is_ext_app (kel_app::AudioApp_Interface* app)
    {
        return app != nullptr && app->is_ext_app();
    }

    // The stored root, scale and octave of channel i; a root or scale outside the keyboard's range
    // (a damaged or hand-edited settings file) keeps the channel's default, an octave outside the
    // selector takes the nearest entry. Names and colours come from the options (an external
    // application's saved ones aside): a rename lasts until the application quits.
    void restore_channel (kel_app::AudioApp_Interface* app, Keyboard::KeyboardChannelState& channel, int i)
    {
        auto const n = juce::String (i);
        channel.root = Keyboard::checked_root ((int) setting (app, "keyboard_root_" + n));
        channel.scale = Keyboard::checked_scale ((int) setting (app, "keyboard_scale_" + n));
        channel.octave = Keyboard::checked_octave ((int) setting (app, "keyboard_oct_" + n));
        channel.link_quant = (bool) setting (app, "keyboard_link_quant_" + n);
    }

    void add_channels (kel_app::AudioApp_Interface* app, Keyboard& keyboard, KeyboardOptions const& kopts)
    {
        // An external application keeps its own channel names and colours in the settings.
        auto const saved_names = juce::StringArray::fromTokens (setting (app, "keyboard_channel_names").toString(), ",", "");
        auto const saved_colours = juce::StringArray::fromTokens (setting (app, "keyboard_channel_cols").toString(), ",", "");

        for (int i = 0; i < kopts.channels.size(); ++i)
        {
            Keyboard::KeyboardChannelState channel;
            channel.channel = kopts.channels[i];
            channel.name = entry_or (kopts.channel_names, i, juce::String());
            channel.synth_instance = kopts.synth_instances.isEmpty() ? -1 : entry_or (kopts.synth_instances, i, 0);
            channel.colour = kopts.synth_instances.isEmpty()
                                 ? juce::Colour ((juce::uint32) entry_or (kopts.channel_colours, i, 0))
                                 : juce::Colours::white;
            restore_channel (app, channel, i);

            if (is_ext_app (app))
            {
                if (saved_names[i].isNotEmpty())
                    channel.name = saved_names[i];

                if (i < saved_colours.size())
                    channel.colour = juce::Colour ((juce::uint32) saved_colours[i].getLargeIntValue());
            }

            keyboard.channel_states.push_back (channel);
        }
    }
}

// The on-screen keyboard, when the window's options ask for one or the application is external;
// the window hears its notes.
std::unique_ptr<juce::Component> build_keys_page (Toolkit_Window& window)
{
    auto* app = window.get_app();
    auto* main = window.main_window();

    if (main == nullptr || (! main->get_options().keyboard && ! is_ext_app (app)))
        return nullptr;

    auto keyboard = std::make_unique<Keyboard> (main, Keyboard::Mode::keyboard, app);
    auto const& kopts = main->get_options().keyboard_options;
    keyboard->keyboard_options = kopts;
    add_channels (app, *keyboard, kopts);

    keyboard->channel_selector.refresh_colour_map();
    keyboard->channel_selector.setVisible (kopts.channels.size() >= 2);
    keyboard->link_toggle.setToggleState ((bool) setting (app, "keyboard_link_active"), juce::sendNotification);
    auto const current = juce::String (keyboard->current_channel);
    keyboard->link_quant_toggle.setToggleState ((bool) setting (app, "keyboard_link_quant_" + current), juce::dontSendNotification);
    keyboard->show_current_channel();
    keyboard->update_channel_names (false);
    keyboard->resized();
    return keyboard;
}

// The drum pads, when the window's options ask for them or the application is external; the
// window hears their notes.
std::unique_ptr<juce::Component> build_drumpad_page (Toolkit_Window& window)
{
    auto* app = window.get_app();
    auto* main = window.main_window();

    if (main == nullptr || (! is_ext_app (app) && ! main->get_options().drum_pads))
        return nullptr;

    auto pads = std::make_unique<Keyboard> (main, Keyboard::Mode::drumpad, app);
    auto const& dopts = main->get_options().drumpad_options;
    pads->drumpad_options = dopts;
    pads->drumpad_states.clear();

    for (int i = 0; i < dopts.pad_notes.size(); ++i)
    {
        Keyboard::DrumpadState pad;
        pad.note = dopts.pad_notes[i];
        pad.part = dopts.pad_parts.isEmpty() ? -1 : entry_or (dopts.pad_parts, i, 0);
        pad.name = dopts.pad_parts.isEmpty() ? juce::String() : entry_or (dopts.pad_names, i, juce::String());
        pad.link_quant = (bool) setting (app, "drumpad_link_quant_" + juce::String (i));
        pads->drumpad_states.push_back (pad);
    }

    if (pads->fixed_vel_button.getButtonText() != "Fixed Vel")
    {
        pads->fixed_vel_button.setButtonText ("Fixed Vel");
        pads->fixed_vel_button.repaint();
    }

    pads->link_toggle.setToggleState ((bool) setting (app, "drumpad_link_active"), juce::sendNotification);
    pads->link_quant_toggle.setToggleState ((bool) setting (app, "drumpad_link_quant_0"), juce::dontSendNotification);
    pads->populate_cells (true);
    return pads;
}

} // namespace kel_gui
