/*
 * Builds the modulation matrix of one synth part, a grid of slots that each hold two sources, a
 * destination and a depth. Mods creates the slots for the page's instance, and each slot binds its
 * own parameters and watches its destination through an attachment. A new destination reaches
 * dest_chosen, which redraws the marks of the old and the new target. Choosing a number in a
 * slot's header stores owner.selected and shows the panel again, and show_single then brings that
 * slot's header and chooser into line.
 */
#include "kel_kfmod_reruzov/gui/Reruzov_Mods.h"
#include "kel_app/AppState.h"
#include "kel_gui/labelled/LabelSlider.h"
#include "kel_gui/main/MainGUI_Base.h"
#include "kel_gui/panels/Value_Attachment.h"
#include "kel_midi/params/Parameters.h"

namespace kel_kf::Reruzov
{

namespace
{
    constexpr juce::uint32 inactive_chooser = 0xff383838;
    constexpr int list_caption_w = 65;

    kel_gui::Section_Options slot_options (int instance)
    {
        kel_gui::Section_Options o;
        o.synth_instance = instance;
        o.copy_paste = false;
        return o;
    }
}

//==============================================================================================
// Mod

Mod::Mod (Mods& panel, kel_gui::SynthMain_Interface* page, int instance, int i)
    : kel_gui::Mod (panel, i, page, "/mod" + juce::String (i), "Mod " + juce::String (i + 1), preset_store + i,
                    slot_options (instance))
{
    // The same kind for each slot, although the base constructor is given preset_store + i, which
    // is 53 for slot 0 and 72 for slot 19.
    preset_kind = preset_store;

    // Paths count slots from 0 while titles count from 1: "/mod0" is shown as "Mod 1".
    if (auto* registry = get_registry())
        set_parameters (*registry, get_prefix(), true);

    // Positions matter below: 0 and 1 are the sources, 2 is the depth and 3 the destination. A
    // wrong count is logged and construction goes on.
    if (num_controls() != 4)
        juce::Logger::writeToLog ("Mod slot " + get_prefix() + ": " + juce::String (num_controls()) + " controls");

    label_left = true;

    if (kel_app::AppState::is_touch())
    {
        if (auto* depth = dynamic_cast<kel_gui::LabelSlider*> (get_control (2)))
            depth->slider.setSliderStyle (juce::Slider::LinearVertical);
    }
    else
        // The three lists stack in a low slot: their captions stand at their left.
        for (auto c : { 0, 1, 3 })
            set_has_label (c, true, kel_gui::LabeledControl::Pos::left, list_caption_w, -1, -1, -1);

    dest_param = get_param ("/dest");

    if (dest_param != nullptr)
    {
        // Set before the attachment exists, because dest_chosen takes last_dest as the old target.
        last_dest = dest_param->value_or_default();
        dest_attachment = std::make_unique<kel_gui::Value_Attachment> (dest_param, [this] (int value) { dest_chosen (value); },
                                                                       kel_gui::Value_Attachment::Options::applying_current());
    }

    // Asks each slot for its state when called. Item s stands for slot s, the order in which
    // show_single fills the list.
    combo.set_colour_map_callback ([this] (juce::StringArray const& items, int, int)
    {
        juce::Array<juce::Colour> colours;

        for (int s = 0; s < items.size(); ++s)
        {
            auto* other = dynamic_cast<Mods&> (owner).slot (s);
            colours.add (other != nullptr && other->is_active() ? colour_map_entry (synth_instance)
                                                                : juce::Colour (inactive_chooser));
        }

        return colours;
    });
}

Mod::~Mod() = default;

bool Mod::is_active() const
{
    auto const& ps = get_params();
    // Only an exact 0 is inactive, so a negative depth counts as modulating. The size check covers
    // a slot that did not get its parameters.
    return ps.size() > 2 && ps[2] != nullptr && ps[2]->value_or_default() != 0;
}

bool Mod::has_back_button() const
{
    return single_view && dynamic_cast<Mods&> (owner).grid_offered;
}

void Mod::populate_custom_buttons (bool radio)
{
    if (has_back_button())
        set_custom_buttons ({ "Mixer" }, true, { 1.2f }, false, false, -1);
    else
        set_custom_buttons ({}, true, {}, false, radio, -1);
}

void Mod::custom_button_pressed (int, bool)
{
    if (! has_back_button())
        return;

    if (auto* window = get_main_gui())
        if (auto* page = window->get_synth_main (-1))
            page->show_single_mod (false, 0, -1);
}

void Mod::combo_changed (int item)
{
    // Stored first, as show_single reads it to set the chooser.
    owner.selected = item;
    owner.show_single (owner.single_view);
}

void Mod::show_single (bool single)
{
    if (single != single_view)
    {
        if (single)
        {
            juce::StringArray items;

            for (int s = 0; s < owner.slots.size(); ++s)
                items.add (juce::String (s + 1));

            // Twenty slots fill 4 x 5 cells.
            set_combo_contents (items, 4, 5, false, 50);
        }
        else
            set_combo_contents ({}, 0, 0, false, -1);

        // Has to change before populate_custom_buttons, which asks has_back_button and would
        // otherwise build the header of the former mode.
        single_view = single;
        // Alone, the title stands clear of "Mixer" and the chooser at the header's left.
        label_left = ! single;
        populate_custom_buttons (true);
    }

    // Silent, so that setting the chooser does not come back through combo_changed and show the
    // panel again.
    combo.select_grid_index (owner.selected, juce::dontSendNotification);
    resized();
}

void Mod::dest_chosen (int value)
{
    auto const& p = *dest_param;
    auto* registry = get_registry();
    // The parameter's own instance wins; -1 means the slot's synth instance is used.
    auto const instance = p.builder_instance != -1 ? p.builder_instance : synth_instance;

    if (registry != nullptr)
        for (auto* target : registry->get_params())
            if (target != nullptr && target->control != nullptr && target->mod_dest_instance == instance
                && (target->mod_dest_index == last_dest || target->mod_dest_index == value))
                if (auto* c = dynamic_cast<kel_midi::Parameter::Control_Interface*> (target->control))
                    c->ci_update_mapping_status();

    // Overwritten only after the loop, which needs the old number to redraw the mark of the target
    // just left.
    last_dest = value;
}

void Mod::resized()
{
    auto const weights = kel_app::AppState::is_touch() ? std::vector<float> { 3.0f, 1.0f } : std::vector<float> { 2.0f, 1.0f };
    // Sources and destination (0, 1, 3) form the stack and depth (2) stands beside it. Leaving
    // gaps aside, 300 pixels split 2 to 1 into 200 and 100, or 3 to 1 on touch into 225 and 75.
    simple_layout (juce::FlexBox::Direction::column, { { 1, 1, 1 }, { 1 } }, weights, { 0, 1, 3, 2 }, {}, {});
}

//==============================================================================================
// Mods

Mods::Mods (kel_gui::SynthMain_Interface& synth_page) : kel_gui::Mods (synth_page)
{
    auto const instance = synth_page.get_instance (false);

    // With 5 columns and 4 rows this makes slots 0 to 19.
    for (int i = 0; i < columns * rows; ++i)
    {
        auto* s = add_slot (std::make_unique<Mod> (*this, &page, instance, i));
        s->combo_width = 48;
        s->button_width = 32;
    }
}

Mods::~Mods() = default;

} // namespace kel_kf::Reruzov
