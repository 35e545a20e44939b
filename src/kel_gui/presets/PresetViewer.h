#pragma once

#include "kel_gui/controls/MyLabel.h"
#include "kel_gui/panels/UIComponent_Paged.h"
#include "kel_midi/patches/Preset.h"

namespace kel_midi { class Presets; }

namespace kel_gui
{

class Presets_UI;

// The patch bar's paged grid of patch names: one label per slot of the bar's bank, shown on
// touch devices as the expanded patch view. It shows m_rows × m_cols names per page; a click
// on a label selects that slot and asks the bar to load it.
//
// A click asks the bar's discard-changes guard, then loads and sends the slot through the bar
// (or, while the bar's Store To waits, stores into it); a long press renames the selected slot
// and stores the editor under the new name; "Switch" (a setting) leaves the patch view after a
// pick. A patch dragged from the audition panel onto a cell swaps places with that cell's.
//
// Threads: the message thread only.
class PresetViewer : public UIComponent_Paged,
                     public MyLabel::Listener,
                     public juce::DragAndDropTarget
{
public:
    static constexpr juce::uint32 default_selection_colour = 0xff909090;

    // slot_count labels ("Label 1" ...); 0 or less makes none.
    PresetViewer (Presets_UI& owner, int slot_count);
    ~PresetViewer() override;

    // Shows the names of the bank's slots from offset on the labels (slots past the bank's size
    // keep their text) and remembers the offset for paging.
    // read_slots false: no slot file is read, an unread slot shows the name it has now.
    void set_preset_names (int offset, bool read_slots = true);
    // Marks slot index (-1: none) in the selection colour.
    void set_selected (int index);
    int get_num_labels() const { return m_labels.size(); }

    // UIComponent_Paged: shows the labels of that page.
    void set_page (int page) override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    // MyLabel::Listener: a click selects the slot and loads it through the bar.
    void label_clicked (MyLabel* label, juce::String const& text, int modifiers, bool) override;
    void label_released (MyLabel*, juce::String const&, bool) override {}
    bool long_press_clicked (juce::Component* c) override;
    // A slot label of the audition panel dropped on a cell swaps the two slots' whole patches
    // and writes both slot files (desktop only; a drop outside the cells does nothing).
    bool isInterestedInDragSource (SourceDetails const& details) override;
    void itemDropped (SourceDetails const& details) override;
    // The slot under a point of the grid; -1 when none.
    int slot_at (juce::Point<int> point) const;
    void buttonClicked (juce::Button* button) override;

    // The longest name the rename prompt takes.
    static constexpr int rename_length = 16;

    Presets_UI& m_owner;
    kel_midi::Preset::Listener* m_listener = nullptr;   // told about renames (later work)
    kel_midi::Presets* m_bank = nullptr;                // whose names are shown
    juce::OwnedArray<MyLabel> m_labels;                 // one per slot, in slot order
    juce::Colour m_selection_colour { default_selection_colour };
    int m_selected = -1;
    int m_clicked = -1;
    int m_rows = 16;
    int m_cols = 4;
    int m_cells = 0;                                    // rows × cols, set by the layout
    int m_offset = 0;
    juce::TextButton m_sysex_button { "Sysex" };
    juce::TextButton m_single_button { "Single" };
    juce::TextButton m_folder_button { "Folder" };
    juce::TextButton m_switch_button { "Switch" };

private:
    int cells_per_page() const;

    JUCE_DECLARE_NON_COPYABLE (PresetViewer)
};

} // namespace kel_gui
