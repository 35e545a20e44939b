/*
 * Runs the modal panel that edits one page of a bank's slots through file audition, transfer, swap
 * and rename. The slot methods rest on bank, patch_bar and page, which open() sets and which stay
 * set after closing. Labels are counted from 0 within the page and patches across the whole bank,
 * so first_slot_of_page() is the bridge between the two. An edit changes the patch in memory, asks
 * the app to write the slot's file, and then refreshes the labels and the bar. Closing hides the
 * panel, and hiding it is what drops the file browser.
 */
#include "kel_gui/presets/Audition.h"
#include "kel_gui/presets/Audition_Metrics.h"
#include "kel_gui/panels/Services.h"
#include "kel_gui/presets/Presets_UI.h"
#include "kel_app/AudioApp_Interface.h"
#include "kel_midi/MIDIProcessor.h"
#include "kel_midi/Presets.h"
#include "kel_midi/patches/Preset.h"
#include "platform/Dialogs.h"
#include "platform/Platform.h"

namespace kel_gui
{

namespace
{
    using M = Audition_Metrics;
    constexpr int slots_per_column = M::slots_per_column;

    // Null when there is no hub, so callers test one pointer and skip the app's part of the work.
    kel_app::AudioApp_Interface* app_of (kel_midi::MIDIProcessor* hub)
    {
        return hub != nullptr ? hub->get_app() : nullptr;
    }
}

//==============================================================================
// The panel

Audition::Audition (int per_page)
    : patches_per_page (juce::jmax (0, per_page))
{
    for (auto* label : { &hint_label, &title_label })
    {
        label->setColour (juce::Label::textColourId, juce::Colours::white);
        addAndMakeVisible (*label);
    }

    addAndMakeVisible (close_button, 2);
    addAndMakeVisible (transfer_button, 2);
    // Added hidden: open() shows it only when there are at least two banks to choose from.
    addChildComponent (bank_selector);

    close_button.addListener (this);
    transfer_button.addListener (this);
    bank_selector.addListener (this);
    // Escape reaches keyPressed() only while the panel can hold the keyboard focus, which open()
    // takes on going modal.
    setWantsKeyboardFocus (true);

    for (int i = 1; i <= patches_per_page; ++i)
    {
        auto* label = slot_labels.add (new MyLabel ("Label", "Label " + juce::String (i), false, nullptr));
        label->setColour (juce::Label::textColourId, juce::Colours::white);
        label->setColour (juce::Label::backgroundColourId, juce::Colours::darkgrey);
        // isInterestedInDragSource() compares against this same word, so the two must change
        // together.
        label->set_text_for (MyLabel::text_drag, "Audition");
        label->listener = this;
        addAndMakeVisible (label);
    }
}

Audition::~Audition()
{
    // The browser is bound to this panel as its listener, so it goes first, while the panel is
    // still whole.
    file_browser = nullptr;
    close_button.removeListener (this);
    transfer_button.removeListener (this);
    bank_selector.removeListener (this);
}

// The bank slot behind the page's first label: page 2 with 32 patches a page gives 64. Before the
// first open() page is -1, which counts as page 0 here.
int Audition::first_slot_of_page() const
{
    return juce::jmax (0, page) * patches_per_page;
}

// With 32 patches a page and page 1 shown, slot 37 gives 5. Slot 70 gives 38, which is off the
// page, so the result is -1.
int Audition::selected_in_page() const
{
    auto const index = selected - first_slot_of_page();
    return juce::isPositiveAndBelow (index, patches_per_page) ? index : -1;
}

void Audition::set_preset_names()
{
    if (bank == nullptr)
        return;

    kel_app::Presets_Interface const& entries = *bank;
    // Slots count from 0 but are shown from 1: with first at 32, the label at index 4 reads "37: "
    // and the name.
    auto const first = first_slot_of_page();

    // "<slot number>: <name>"
    for (int i = 0; i < slot_labels.size(); ++i)
        if (auto const* entry = entries.get (first + i, true))
            slot_labels[i]->setText (juce::String (first + i + 1) + ": "
                                         + entry->get_name (kel_app::Preset_Interface::Name::plain),
                                     juce::dontSendNotification);
}

// The index is kept even when it lies off the shown page. No label is then highlighted, and
// selected_in_page() returns -1, which blocks a transfer.
void Audition::show_selected_preset (int index)
{
    selected = index;
    auto const first = first_slot_of_page();

    for (int i = 0; i < slot_labels.size(); ++i)
        slot_labels[i]->setColour (juce::Label::backgroundColourId,
                                   first + i == index ? juce::Colour (selected_colour) : juce::Colours::darkgrey);
}

// Does nothing when a browser is already there, so opening again without hiding first keeps it. A
// new one starts in the folder saved by visibilityChanged().
void Audition::make_browser()
{
    if (file_browser != nullptr)
        return;

    file_browser = std::make_unique<FileBrowserComponent> (browser_root);
    addAndMakeVisible (*file_browser);
}

void Audition::visibilityChanged()
{
    if (isVisible() || file_browser == nullptr)
        return;

    // The folder has to be read before the browser is destroyed, as the next make_browser() starts
    // from it.
    browser_root = file_browser->getRoot();
    file_browser = nullptr;
}

void Audition::open (kel_midi::Presets* bank_to_show, Presets_UI* bar, int selected_slot, int first,
                     juce::String const&)
{
    // A page size of 0 must stop here, as the page is found by dividing by it.
    if (bank_to_show == nullptr || patches_per_page <= 0)
        return;

    bank = bank_to_show;
    patch_bar = bar;
    // Integer division rounds down to the page holding first: slot 70 with 32 patches a page gives
    // page 2, and current becomes 64.
    page = juce::jmax (0, first) / patches_per_page;
    current = page * patches_per_page;

    juce::StringArray names;

    // An unset bank_count is -1; the lower limit of 1 still gives the list one name.
    for (int b = 0; b < juce::jmax (1, bank_count); ++b)
        names.add (bank->get_bank_name (b));

    SelectionComponent::Options options;
    options.match_combo = true;
    bank_selector.init (1, names.size(), names, options);
    // A JUCE combo box keeps id 0 for "nothing selected", so page 0 is chosen by id 1. No
    // notification is sent, because comboBoxChanged() would load the page's first slot into the
    // bar.
    bank_selector.setSelectedId (page + 1, juce::dontSendNotification);
    bank_selector.setVisible (bank_count >= 2);

    make_browser();
    file_browser->bind (midi_proc, bank, this);
    title_label.setText ("Audition " + bank->get_plural_name(), juce::dontSendNotification);

    set_preset_names();
    show_selected_preset (selected_slot);
    // The browser was just made and has no bounds yet, and the column count depends on the bank,
    // so the layout runs again even when the panel's size is unchanged.
    resized();
    setVisible (true);
    toFront (true);

    // The modal callback is called later from the message loop, when the panel may already be
    // deleted; the safe pointer is null by then.
    juce::Component::SafePointer<Audition> self (this);
    enterModalState (true, juce::ModalCallbackFunction::create ([self] (int)
    {
        if (self != nullptr)
            self->setVisible (false);
    }));
}

void Audition::close()
{
    // Ending the modal state calls the callback only later, so the panel is also hidden directly
    // below. The second hide changes nothing.
    if (isCurrentlyModal())
        exitModalState (0);

    setVisible (false);
}

void Audition::afbl_patch_loaded (juce::String const& name)
{
    using Refresh = kel_app::MainGUI_Interface::Dirty_Refresh;

    // The audition is an edit of the slot the bar names: the bar names the file's patch over
    // that slot, and the sections and Store show the difference now, and still after the panel
    // closes, however it closes.
    if (patch_bar != nullptr)
        patch_bar->sl_set_preset_name (name);

    if (auto* app = app_of (midi_proc))
        app->update_dirty_state (Refresh::sections | Refresh::notify);
}

bool Audition::do_transfer()
{
    // This is one before the page when nothing is selected; the test below on selected_in_page()
    // rejects that case before the slot is used.
    auto const slot = first_slot_of_page() + selected_in_page();
    // The auditioned patch is taken from the bank's temporary preset, not read again from the
    // file.
    auto* scratch = bank != nullptr ? dynamic_cast<kel_midi::Preset*> (bank->get_temp_preset (0)) : nullptr;

    // Nothing auditioned, or no slot to put it in: nothing is overwritten.
    if (file_browser == nullptr || ! file_browser->has_auditioned() || selected_in_page() < 0 || scratch == nullptr
        || ! juce::isPositiveAndBelow (slot, bank->size()))
        return false;

    auto* target = dynamic_cast<kel_midi::Preset*> (bank->get (slot, kel_app::Presets_Interface::Lookup::load_now));

    if (target == nullptr)
        return false;

    // Taken before the overwrite, so that a failed save can put the slot's values back. The image
    // is rebuilt by to_sysex() after either change, to keep it in step with the values.
    auto const before = target->get_data();
    target->set (*scratch);
    target->to_sysex();

    // A slot whose file could not take the patch keeps its own (the alert said why).
    if (auto* app = app_of (midi_proc);
        app != nullptr && app->save_slot_files (slot, kel_app::AudioApp_Interface::Auto_Save::none).failed())
    {
        target->set_data (before);
        target->to_sysex();
        return false;
    }

    set_preset_names();

    // The bar's list names the slot's new patch before it loads it, so the bar shows what the
    // slot holds (and what Store would write there).
    if (patch_bar != nullptr)
    {
        patch_bar->set_preset_names();
        patch_bar->load_preset (slot, true, false, true);
    }

    return true;
}

bool Audition::swap_slots (int from, int to)
{
    // Dropping a slot on itself ends here, so no files are written for it.
    if (bank == nullptr || from == to || ! juce::isPositiveAndBelow (from, bank->size())
        || ! juce::isPositiveAndBelow (to, bank->size()))
        return false;

    using Lookup = kel_app::Presets_Interface::Lookup;
    // Both patches are fetched before either is touched; if one is missing, the other stays as it
    // was.
    auto* a = dynamic_cast<kel_midi::Preset*> (bank->get (from, Lookup::load_now));
    auto* b = dynamic_cast<kel_midi::Preset*> (bank->get (to, Lookup::load_now));
    if (a == nullptr || b == nullptr)
        return false;

    // Whole patches change places: values, names and then their images.
    a->swap (*b);
    a->to_sysex();
    b->to_sysex();

    if (auto* app = app_of (midi_proc))
        for (auto slot : { from, to })
            app->do_auto_save_new (slot, kel_app::AudioApp_Interface::Auto_Save::none);

    set_preset_names();

    if (patch_bar != nullptr)
    {
        // The bar wants a place within its bank: slot 37 with 32 slots per bank is place 5. The
        // lower limit of 1 avoids a division by zero.
        patch_bar->set_current_preset (to % juce::jmax (1, patch_bar->m_slots_per_bank));
        patch_bar->m_current = to;
        patch_bar->set_preset_names (true);
    }

    show_selected_preset (to);
    return true;
}

// Returns as soon as the prompt is up; the rename itself happens in the callback, once the user
// has answered.
void Audition::rename_slot (int slot)
{
    auto* patch = bank != nullptr ? dynamic_cast<kel_midi::Preset*> (
                      bank->get (slot, kel_app::Presets_Interface::Lookup::load_now)) : nullptr;
    auto* dialogs = dialogs_of (nullptr, midi_proc);

    if (patch == nullptr || dialogs == nullptr)
        return;

    juce::Component::SafePointer<Audition> self (this);
    kel_platform::Dialogs::Text_Prompt prompt { "Rename " + bank->get_patch_name(), "Please enter new name",
                                                patch->get_name (kel_app::Preset_Interface::Name::plain), 16 };
    dialogs->ask_text (prompt, [self, slot] (bool ok, juce::String const& name)
    {
        if (! ok || self == nullptr || self->bank == nullptr)
            return;

        // The patch is looked up again by slot number instead of keeping the pointer from before
        // the prompt, which may no longer be good when the answer comes.
        auto* p = dynamic_cast<kel_midi::Preset*> (self->bank->get (slot, kel_app::Presets_Interface::Lookup::load_now));

        if (p == nullptr)
            return;

        // Kept so that the name can be restored when the slot's file cannot be written.
        auto const old_name = p->get_name (kel_app::Preset_Interface::Name::plain);
        p->set_name (name, kel_app::Preset_Interface::Rename::name_only);

        // A name the slot's file could not take is no rename (the alert said why).
        if (auto* app = app_of (self->midi_proc);
            app != nullptr && app->save_slot_files (slot, kel_app::AudioApp_Interface::Auto_Save::none).failed())
        {
            p->set_name (old_name, kel_app::Preset_Interface::Rename::name_only);
            return;
        }

        self->set_preset_names();

        // The bar follows a rename of its loaded patch, so that Store keeps the name.
        if (self->patch_bar != nullptr && self->patch_bar->m_presets == self->bank)
            self->patch_bar->slot_renamed (slot, name);
    });
}

void Audition::label_clicked (MyLabel* label, juce::String const&, int modifiers, bool)
{
    // The index is -1 for a label that is not one of the page's slots.
    auto const index = slot_labels.indexOf (label);

    if (index < 0 || bank == nullptr)
        return;

    auto const slot = first_slot_of_page() + index;

    if (! juce::isPositiveAndBelow (slot, bank->size()))
        return;

    // A SHIFT+click only renames: it returns before the selection moves or the bar loads anything.
    if ((modifiers & juce::ModifierKeys::shiftModifier) != 0)
    {
        rename_slot (slot);
        return;
    }

    show_selected_preset (slot);

    if (patch_bar != nullptr)
    {
        patch_bar->load_preset (slot, true, false, false);
        patch_bar->set_current_preset (index);
    }
}

bool Audition::isInterestedInDragSource (SourceDetails const& details)
{
    return details.description.toString() == "Audition";
}

void Audition::itemDropped (SourceDetails const& details)
{
    // The source may have been deleted during the drag or may be no slot label at all; both end as
    // -1 and the drop is ignored.
    auto const from = slot_labels.indexOf (dynamic_cast<MyLabel*> (details.sourceComponent.get()));

    if (from < 0)
        return;

    // The drop position is relative to this panel, and so are its children's bounds, so they
    // compare directly. A drop in a gap between slots swaps nothing, and hidden labels are passed
    // over because their bounds are out of date.
    for (int i = 0; i < slot_labels.size(); ++i)
        if (slot_labels[i]->isVisible() && slot_labels[i]->getBounds().contains (details.localPosition.toInt()))
            swap_slots (first_slot_of_page() + from, first_slot_of_page() + i);
}

void Audition::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff383838));
}

void Audition::resized()
{
    // The column count needs the bank's size, so nothing is laid out until open() has set the
    // bank.
    if (bank == nullptr)
        return;

    using juce::FlexBox;
    using juce::FlexItem;
    auto const column_box = [] { FlexBox box; box.flexDirection = FlexBox::Direction::column; return box; };

    FlexBox top;
    top.items.add (FlexItem (title_label).withFlex (1.0f));
    top.items.add (FlexItem (bank_selector).withFlex (1.0f).withMaxWidth (M::bank_list_max_w));

    FlexBox buttons;
    // The empty items take up room before each button. The shares add up to 6, so a row 300 wide
    // gives 100 of space, 100 for Close, 50 of space and 50 for the transfer button.
    buttons.items.add (FlexItem().withFlex (M::close_share));
    buttons.items.add (FlexItem (close_button).withFlex (M::close_share));
    buttons.items.add (FlexItem().withFlex (M::transfer_share));
    buttons.items.add (FlexItem (transfer_button).withFlex (M::transfer_share));

    auto left = column_box();

    if (file_browser != nullptr)
        left.items.add (FlexItem (*file_browser).withFlex (1.0f).withMargin ({ 0, 0, 0, M::browser_left }));

    left.items.add (FlexItem (buttons).withFlex (1.0f).withMaxHeight (M::buttons_max_h)
                       .withMargin ({ M::buttons_gap, 0, M::buttons_gap, 0 }));

    // A full column of slots after another, as many columns as the page (and the bank) need.
    auto const columns = juce::jlimit (1, M::max_columns,
                                       juce::jmin ((patches_per_page + slots_per_column - 1) / slots_per_column,
                                                   juce::jmax (1, bank->get_max_size() / slots_per_column)));
    FlexBox slots;
    // A FlexItem only refers to the box nested in it, so these boxes must stay in place until
    // performLayout() below. The vector gets its full size here because growing it later would
    // move them.
    std::vector<FlexBox> slot_columns ((size_t) columns);

    for (int c = 0; c < columns; ++c)
    {
        auto& column = slot_columns[(size_t) c] = column_box();

        // Column 1 takes labels 16 to 31; the last column stops early when the page runs out of
        // labels.
        for (int i = c * slots_per_column; i < juce::jmin (slot_labels.size(), (c + 1) * slots_per_column); ++i)
        {
            // The bottom label of a full column, such as index 15, has no gap under it, and the
            // last column has none on its right.
            auto const last_in_column = i % slots_per_column == slots_per_column - 1;
            column.items.add (FlexItem (*slot_labels[i]).withFlex (1.0f)
                                  .withMargin ({ 0, c < columns - 1 ? M::slot_gap : 0.0f, last_in_column ? 0.0f : M::slot_gap, 0 }));
        }

        slots.items.add (FlexItem (column).withFlex (1.0f));
    }

    // Labels beyond the last column get no place in the layout, so they are hidden instead of
    // staying at old bounds.
    for (int i = columns * slots_per_column; i < slot_labels.size(); ++i)
        slot_labels[i]->setVisible (false);

    auto right = column_box();
    right.items.add (FlexItem (slots).withFlex (1.0f));
    right.items.add (FlexItem (hint_label).withFlex (1.0f).withMaxHeight (M::hint_max_h)
                        .withMargin ({ M::hint_gap, 0, M::hint_gap, 0 }));

    FlexBox main;
    // Both columns grow equally until the left one reaches its widest; the slots take the rest.
    main.items.add (FlexItem (left).withFlex (1.0f).withMaxWidth (M::left_max_w));
    main.items.add (FlexItem (right).withFlex (1.0f).withMargin ({ 0, M::slots_right, 0, M::slots_left }));

    auto whole = column_box();
    whole.items.add (FlexItem (top).withFlex (1.0f).withMaxHeight (M::title_max_h)
                        .withMargin ({ M::title_gap, 0, M::title_gap, 0 }));
    whole.items.add (FlexItem (main).withFlex (1.0f));
    // One call places everything, as the nested boxes are laid out from the outermost one.
    whole.performLayout (getLocalBounds());

    // The bank combo's left edge over the first column of slots.
    if (! slot_labels.isEmpty())
        bank_selector.setTopLeftPosition (slot_labels[0]->getX(), bank_selector.getY());
}

bool Audition::keyPressed (juce::KeyPress const& key)
{
    // Other keys are reported as unused, so that JUCE can offer them elsewhere.
    if (key != juce::KeyPress (juce::KeyPress::escapeKey))
        return false;

    close();
    return true;
}

void Audition::buttonClicked (juce::Button* button)
{
    if (button == &close_button)
        close();
    else if (button == &transfer_button)
        do_transfer();
}

void Audition::comboBoxChanged (juce::ComboBox* combo)
{
    if (combo != &bank_selector)
        return;

    // Negative when no bank is chosen in the list; the page then stays as it is.
    auto const index = bank_selector.get_selected_grid_index();

    if (index < 0)
        return;

    // The page must change first, because the names and the highlight below are both worked out
    // from it. The new page starts with its first slot selected: page 2 of 32 patches selects slot
    // 64, which the bar then loads.
    page = index;
    current = page * patches_per_page;
    set_preset_names();
    show_selected_preset (current);

    if (patch_bar != nullptr)
        patch_bar->load_preset (current, true, false, false);
}

} // namespace kel_gui
