/*
 * Builds the rows of favourite slots, lays them out and turns their button presses into listener
 * calls. A press travels from the row's buttonClicked to slot_pressed, which tells the listeners
 * and then lets populate read the names back, so a row shows what the bank holds and not what was
 * asked for. A name press takes the longer path through recall, which needs a permission that may
 * come later. The slot index and the plugin flag identify a favourite along the whole way. Rows
 * must be in their lists before ui_post_create and resized run, or they get no name and no bounds
 * there.
 */
#include "kel_gui/presets/Favourites.h"
#include "kel_app/AppState.h"
#include "kel_app/AudioApp_Interface.h"
#include "kel_app/Presets_Interface.h"

namespace kel_gui
{

//==============================================================================
// One slot

Favourites::Favourite::Favourite (Favourites& panel, int slot_index, bool plugin_list)
    : owner (panel), index (slot_index), plugin (plugin_list)
{
    for (auto* c : std::initializer_list<juce::Component*> { &index_label, &store_button, &name_button, &clear_button })
        addAndMakeVisible (c);

    // Indices count from 0 but are shown from 1: index 0 reads "1", index 15 reads "16".
    index_label.setText (juce::String (index + 1), juce::dontSendNotification);
    index_label.setColour (juce::Label::textColourId, juce::Colours::white);
    index_label.setJustificationType (juce::Justification::centred);

    for (auto* b : { &store_button, &clear_button, &name_button })
        b->addListener (this);
}

Favourites::Favourite::~Favourite()
{
    for (auto* b : { &store_button, &clear_button, &name_button })
        b->removeListener (this);
}

void Favourites::Favourite::show_name (juce::String const& name)
{
    if (name_button.getButtonText() != name)
    {
        name_button.setButtonText (name);
        // The check above reads only getButtonText(), so this field has to change in the same
        // branch or it would keep the old name.
        name_button.text = name;
        name_button.repaint();
    }

    // Worked out even when the name is unchanged, so the enabled state follows each call.
    auto const filled = name != Favourites::empty_name();
    name_button.setEnabled (filled);
    clear_button.setEnabled (filled);
}

void Favourites::Favourite::resized()
{
    juce::FlexBox row;
    row.flexDirection = juce::FlexBox::Direction::row;
    auto const small = (float) Favourites::small_item_w;
    // The three small items stop growing at 30 pixels and the name takes the rest: a row 200 wide
    // gives 30, 30, 110 and 30.
    row.items.add (juce::FlexItem (index_label).withFlex (1.0f, 1.0f).withMaxWidth (small));
    row.items.add (juce::FlexItem (store_button).withFlex (1.0f, 1.0f).withMaxWidth (small));
    row.items.add (juce::FlexItem (name_button).withFlex (1.0f, 1.0f));
    row.items.add (juce::FlexItem (clear_button).withFlex (1.0f, 1.0f).withMaxWidth (small));
    row.performLayout (getLocalBounds());
}

void Favourites::Favourite::buttonClicked (juce::Button* button)
{
    if (button != nullptr)
        owner.slot_pressed (*this, *button);
}

//==============================================================================
// The panel

Favourites::Favourites (kel_app::AudioApp_Interface* application)
    : UIComponent_Base (application, "Favourites")
{
    // The captions are shown only in plug-in builds, where both lists are laid out.
    if (kel_app::AppState::is_plugin())
    {
        for (auto* label : { &global_label, &plugin_label })
        {
            label->setJustificationType (juce::Justification::centred);
            label->setColour (juce::Label::textColourId, juce::Colours::white);
            addAndMakeVisible (*label);
        }
    }
}

Favourites::~Favourites()
{
    // The slots go before the panel they report to.
    plugin_slots.clear();
    global_slots.clear();
}

void Favourites::slot_pressed (Favourite& slot, juce::Button& button)
{
    // Copied first, so nothing after the listener calls reads the slot again.
    auto const index = slot.index;
    auto const plugin = slot.plugin;

    if (&button == &slot.store_button)
        listeners.call ([&] (Listener& l) { l.store_favourite (index, plugin, nullptr); });
    else if (&button == &slot.name_button)
        return recall (index, plugin);
    else if (&button == &slot.clear_button)
        listeners.call ([&] (Listener& l) { l.clear_favourite (index, plugin); });
    else
        return;

    populate (plugin);
}

void Favourites::recall (int index, bool plugin)
{
    // The answer may arrive after the panel has been deleted; the safe pointer then turns null and
    // the recall is dropped.
    juce::Component::SafePointer<Favourites> self (this);
    auto const go = [self, index, plugin] (bool ok)
    {
        if (! ok || self == nullptr)
            return;

        self->listeners.call ([&] (Listener& l) { l.favourite_selected (index, plugin); });

        // Checked again because a listener may have deleted the panel during the call.
        if (self != nullptr)
            self->populate (plugin);
    };

    // A recall replaces the editor's patch: the window (the one listener that answers) asks
    // its discard-changes guard first.
    if (listeners.isEmpty())
        return go (true);

    // Only the listener added first is asked, while favourite_selected goes to all of them. A
    // refusal leaves patch and names untouched.
    listeners.getListeners().getFirst()->favourite_may_replace_patch (go);
}

void Favourites::populate (bool plugin)
{
    auto* a = get_app();

    if (a == nullptr)
        return;

    auto* list = plugin ? a->get_plugin_favourites() : a->get_favourites();

    if (list == nullptr)
        return;

    auto& slots = plugin ? plugin_slots : global_slots;
    // The shorter of the two sizes keeps both lookups in range; with no rows added yet it is 0 and
    // nothing happens.
    auto const count = juce::jmin (slots.size(), list->size());
    kel_app::Presets_Interface const& entries = *list;

    for (int i = 0; i < count; ++i)
        if (auto const* entry = entries.get (i, true))
            slots[i]->show_name (entry->get_name (kel_app::Preset_Interface::Name::plain));
}

void Favourites::ui_post_create()
{
    UIComponent_Base::ui_post_create();
    populate (false);

    if (kel_app::AppState::is_plugin())
        populate (true);
}

void Favourites::resized()
{
    auto const plugin_build = kel_app::AppState::is_plugin();
    auto area = getLocalBounds();

    if (plugin_build)
    {
        auto header = area.removeFromTop (header_h);
        // Two thirds cover the two global columns below: a header 300 wide splits into 200 and
        // 100.
        global_label.setBounds (header.removeFromLeft (header.getWidth() * 2 / 3));
        plugin_label.setBounds (header);
    }

    // Equal columns of eight slots: the application list's two, and in plug-in builds the first
    // eight plug-in slots (the other eight keep empty bounds).
    std::vector<std::pair<juce::OwnedArray<Favourite>*, int>> columns { { &global_slots, 0 }, { &global_slots, slots_per_column } };

    if (plugin_build)
        columns.push_back ({ &plugin_slots, 0 });

    // A width of 300 gives three columns of 100 in a plug-in build, otherwise two of 150.
    auto const column_w = area.getWidth() / (int) columns.size();

    for (auto const& [slots, first] : columns)
    {
        auto column = area.removeFromLeft (column_w);
        // Rounded down, so up to seven pixels stay free below the last row.
        auto const slot_h = column.getHeight() / slots_per_column;

        for (int i = first; i < first + slots_per_column && i < slots->size(); ++i)
            (*slots)[i]->setBounds (column.removeFromTop (slot_h));
    }
}

} // namespace kel_gui
