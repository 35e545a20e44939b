/*
 * Keeps one label for each slot of a patch bank and lays the labels out in pages. The position of
 * a label in the array is the key to everything: adding m_offset gives the bank slot, and dividing
 * by the cells per page gives the page. Clicks, renames and drops are turned into a slot here, but
 * the bar does the guarding, loading and storing, and its answers come back through callbacks. A
 * bank must be set before names, renames or drops have any effect.
 */
#include "kel_gui/presets/PresetViewer.h"
#include "kel_app/AppState.h"
#include "kel_gui/presets/Presets_UI.h"
#include "kel_midi/Presets.h"
#include "kel_app/AudioApp_Interface.h"
#include "kel_gui/main/MainGUI_Base.h"

namespace kel_gui
{

namespace
{
    constexpr int long_press_ms = 500;
    constexpr float label_font = 25.0f;
    constexpr float phone_label_font = 15.0f;
    constexpr int button_row_h = 30;
}

PresetViewer::PresetViewer (Presets_UI& owner, int slot_count)
    : UIComponent_Paged (nullptr, "PresetViewer"), m_owner (owner)
{
    // Read once: the long-press settings of the labels and the presence of the buttons both follow
    // from this value.
    auto const touch = kel_app::AppState::is_touch();

    for (int i = 1; i <= slot_count; ++i)
    {
        auto* label = m_labels.add (new MyLabel ("PVLabel", "Label " + juce::String (i), false, nullptr));
        label->setEditable (false);
        label->setColour (juce::Label::textColourId, juce::Colours::white);
        label->setColour (juce::Label::backgroundColourId, juce::Colours::darkgrey);
        label->setFont (juce::Font (kel_app::AppState::m_phone ? phone_label_font : label_font));
        label->listener = this;

        if (touch)
        {
            label->long_press_enabled = true;
            label->long_press_listener = this;
            label->long_press_time = long_press_ms;
        }

        addAndMakeVisible (label);
    }

    // The buttons serve only the touch layouts. The owner's options still hold their defaults
    // here, so "Sysex" is always added; the layout decides whether it shows.
    if (touch)
    {
        addAndMakeVisible (m_sysex_button);
        addChildComponent (m_single_button);
        addAndMakeVisible (m_switch_button);

        // Each button flips its own toggle state when clicked, so the code can read
        // getToggleState() as an on/off option.
        for (auto* b : { &m_sysex_button, &m_single_button, &m_switch_button })
            b->setClickingTogglesState (true);

        m_switch_button.addListener (this);
    }
}

PresetViewer::~PresetViewer() = default;

int PresetViewer::cells_per_page() const
{
    return juce::jmax (1, m_rows * m_cols);
}

// The offset is stored even when there is no bank, so clicks still work out their slot from the
// latest offset. With offset 64, label 3 shows slot 67; a negative offset counts as 0.
void PresetViewer::set_preset_names (int offset, bool read_slots)
{
    m_offset = juce::jmax (0, offset);

    if (m_bank == nullptr)
        return;

    kel_app::Presets_Interface const& entries = *m_bank;

    for (int i = 0; i < m_labels.size(); ++i)
        if (auto const* entry = entries.get (m_offset + i, read_slots))
            m_labels[i]->setText (entry->get_name (kel_app::Preset_Interface::Name::plain), juce::dontSendNotification);
}

// Takes a label index, not a slot number: callers holding a slot subtract m_offset first. Every
// label is recoloured, which clears the previous mark, and -1 matches no label.
void PresetViewer::set_selected (int index)
{
    m_selected = index;

    for (int i = 0; i < m_labels.size(); ++i)
        m_labels[i]->setColour (juce::Label::backgroundColourId,
                                i == index ? m_selection_colour : juce::Colours::darkgrey);
}

void PresetViewer::set_page (int page)
{
    // Only the lower end is limited; a page beyond the last label leaves all labels hidden.
    current_page = juce::jmax (0, page);
    resized();
}

void PresetViewer::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colours::black);
}

void PresetViewer::resized()
{
    auto area = getLocalBounds();

    // The constructor adds this button only on touch devices, so its parent tells whether a button
    // row needs space. Both button rows are cut from the area before the cell size is computed,
    // which keeps the grid clear of them.
    if (m_sysex_button.getParentComponent() == this)
    {
        auto row = area.removeFromTop (button_row_h);
        m_sysex_button.setBounds (row.removeFromLeft (80));
        m_single_button.setBounds (row.removeFromLeft (80));
        m_switch_button.setBounds (row.removeFromRight (80));
    }

    if (num_pages >= 2)
        set_page_buttons_bounds (area.removeFromBottom (button_row_h));

    m_cells = cells_per_page();
    auto const first = current_page * m_cells;
    auto const cell_w = area.getWidth() / juce::jmax (1, m_cols);
    auto const cell_h = area.getHeight() / juce::jmax (1, m_rows);
    // Names stay inside their cells in a small window.
    auto const font = juce::jmin (kel_app::AppState::m_phone ? phone_label_font : label_font, 0.6f * (float) cell_h);

    for (int i = 0; i < m_labels.size(); ++i)
    {
        auto const cell = i - first;
        auto const on_page = cell >= 0 && cell < m_cells;
        m_labels[i]->setVisible (on_page);

        if (on_page)
            m_labels[i]->setFont (juce::Font (juce::jmax (1.0f, font)));

        // Cells fill down each column before moving right. With 16 rows, 4 columns and page 1,
        // first is 64, so label 81 is cell 17: column 1, row 1. The size is one pixel short each
        // way, leaving a thin gap between cells.
        if (on_page)
            m_labels[i]->setBounds (area.getX() + (cell / m_rows) * cell_w, area.getY() + (cell % m_rows) * cell_h,
                                    cell_w - 1, cell_h - 1);
    }
}

void PresetViewer::label_clicked (MyLabel* label, juce::String const&, int, bool)
{
    auto const index = m_labels.indexOf (label);

    if (index < 0)
        return;

    // Worked out before the guard is asked, so the callback loads the slot that was clicked even
    // if m_offset changes in the meantime.
    auto const slot = m_offset + index;

    // A Store To waiting for its target takes the slot (under a new name with SHIFT, as from the
    // patch list); the editor's patch stays.
    if (m_owner.is_storing_to())
    {
        m_clicked = index;
        set_selected (index);
        m_owner.store_to_picked (slot);
        return;
    }

    // The callback may run after this component is gone; the safe pointer then reads as null and
    // nothing is touched.
    juce::Component::SafePointer<PresetViewer> self (this);

    // Picking a slot replaces the editor's patch: the bar's guard asks first.
    m_owner.can_change_preset ([self, index, slot] (bool ok)
    {
        if (! ok || self == nullptr)
            return;

        auto& bar = self->m_owner;
        self->m_clicked = index;
        self->set_selected (index);

        // The load (and send) runs once this click has returned.
        bar.m_pending = slot;
        bar.postCommandMessage (Presets_UI::send_pending);

        if (self->m_switch_button.getToggleState())
            if (auto* window = bar.get_main_gui())
                window->show_patches (false);
    });
}

bool PresetViewer::long_press_clicked (juce::Component* c)
{
    auto* label = dynamic_cast<MyLabel*> (c);

    // A long press renames the selected slot, whichever label was pressed; none selected: none.
    if (label == nullptr || ! m_labels.contains (label) || m_selected < 0 || m_bank == nullptr)
        return true;

    // Fixed when the prompt opens, so a later change of selection or offset cannot redirect the
    // rename to another slot.
    auto const slot = m_offset + m_selected;
    juce::Component::SafePointer<PresetViewer> self (this);
    m_owner.get_preset_name ("Rename " + m_bank->get_patch_name(), rename_length, [self, slot] (juce::String const& name)
    {
        if (self == nullptr || self->m_bank == nullptr)
            return;

        auto& bar = self->m_owner;

        // A failed store ends here: the listener hears nothing and the labels keep their names.
        if (! bar.store_preset (name, slot))
            return;

        if (self->m_listener != nullptr)
            self->m_listener->preset_renamed (self->m_bank->get_sysex_cat(), slot, name);

        self->set_preset_names (self->m_offset);
    });
    return true;
}

bool PresetViewer::isInterestedInDragSource (SourceDetails const& details)
{
    return details.description.toString() == "Audition";
}

// Labels of other pages are hidden but keep their old bounds, so without the visibility test they
// could match a point on the current page. A point in the gap between cells gives -1.
int PresetViewer::slot_at (juce::Point<int> point) const
{
    for (int i = 0; i < m_labels.size(); ++i)
        if (m_labels[i]->isVisible() && m_labels[i]->getBounds().contains (point))
            return m_offset + i;

    return -1;
}

void PresetViewer::itemDropped (SourceDetails const& details)
{
    auto* source = dynamic_cast<MyLabel*> (details.sourceComponent.get());

    if (kel_app::AppState::is_touch() || source == nullptr || m_bank == nullptr)
        return;

    // The audition panel's labels show "<slot number>: <name>".
    auto const from = source->getText().upToFirstOccurrenceOf (":", false, false).getIntValue() - 1;
    auto const to = slot_at (details.localPosition.toInt());

    if (to < 0 || from == to || ! juce::isPositiveAndBelow (from, m_bank->size()) || ! juce::isPositiveAndBelow (to, m_bank->size()))
        return;

    using Lookup = kel_app::Presets_Interface::Lookup;
    // Both slots are fetched with load_now, since the swap exchanges whole patches and the
    // displayed names alone would not be enough. Nothing is changed unless both casts succeed.
    auto* a = dynamic_cast<kel_midi::Preset*> (m_bank->get (from, Lookup::load_now));
    auto* b = dynamic_cast<kel_midi::Preset*> (m_bank->get (to, Lookup::load_now));

    if (a == nullptr || b == nullptr)
        return;

    a->swap (*b);
    // The sysex of both patches is rebuilt after the swap and before the saves, so that it matches
    // the exchanged contents.
    a->to_sysex();
    b->to_sysex();

    if (auto* application = m_owner.get_app())
        for (auto slot : { from, to })
            application->do_auto_save_new (slot, kel_app::AudioApp_Interface::Auto_Save::none);

    set_preset_names (m_offset);
    // The selection follows the dragged patch to its new slot, in the bar as well as in the grid.
    // set_selected needs the label index, hence the subtraction.
    m_owner.m_current = to;
    m_owner.set_preset_names (true);
    set_selected (to - m_offset);
}

void PresetViewer::buttonClicked (juce::Button* button)
{
    if (button == &m_switch_button)
    {
        // The toggle has already flipped when this runs, so the new state is what gets stored.
        if (auto* application = m_owner.get_app())
            application->get_app_state().set_setting ("presetviewer_autoswitch", m_switch_button.getToggleState(), true);

        return;
    }

    // Clicks from any other button go on to the base class, which owns the paging.
    UIComponent_Paged::buttonClicked (button);
}

} // namespace kel_gui
