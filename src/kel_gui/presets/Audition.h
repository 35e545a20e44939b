#pragma once

#include "kel_gui/combos/MultiCombo.h"
#include "kel_gui/controls/MyLabel.h"
#include "kel_gui/presets/FileBrowserComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace kel_midi { class MIDIProcessor; class Presets; }

namespace kel_gui
{

class Presets_UI;

// The audition panel: one page of a bank's patch slots with a bank combo, a title and a file
// browser beside them. A highlighted file is played on the synth (loaded into the part being
// edited and sent to its edit buffer) as an edit of the slot the bar names, marked as one; ">>"
// stores the last auditioned file into the selected slot; a click on a slot loads it,
// SHIFT+click renames it, and dragging one slot onto another swaps them. Escape or "Close" ends
// it and leaves the editor as it is. The main window builds it once and shows it modally. The
// file browser exists only while the panel shows: JUCE's browser holds a text editor, and every
// text editor keeps the desktop's mouse poll running for as long as it exists.
//
// Threads: the message thread only.
class Audition : public juce::Component,
                 public juce::Button::Listener,
                 public juce::ComboBox::Listener,
                 public juce::DragAndDropContainer,
                 public juce::DragAndDropTarget,
                 public MyLabel::Listener,
                 public FileBrowserComponent::Listener
{
public:
    static constexpr juce::uint32 selected_colour = 0xff909090;

    // One slot label per patch of a page (0 or less: none).
    explicit Audition (int patches_per_page);
    ~Audition() override;

    // Binds the panel and its file browser to a bar's bank and shows it modally: selected is the
    // bar's current slot, first the first slot of its bank page. The browser lists the bank's own
    // patch files whatever type word the bar offers.
    void open (kel_midi::Presets* bank, Presets_UI* bar, int selected, int first, juce::String const& file_type);
    void close();

    // The page's slot labels show the bank's names (slots past the bank keep their text).
    void set_preset_names();
    // Marks slot index of the bank as selected when it is on the shown page.
    void show_selected_preset (int index);
    // ">>": the last auditioned file into the selected slot; false (nothing changed) when
    // nothing was auditioned or no slot is selected.
    bool do_transfer();
    // Swaps the patches of two slots and writes both slot files.
    bool swap_slots (int from, int to);

    void paint (juce::Graphics& g) override;
    void resized() override;
    bool keyPressed (juce::KeyPress const& key) override;
    void buttonClicked (juce::Button* button) override;
    void comboBoxChanged (juce::ComboBox* combo) override;
    void label_clicked (MyLabel* label, juce::String const& text, int modifiers, bool) override;
    void label_released (MyLabel*, juce::String const&, bool) override {}
    bool isInterestedInDragSource (SourceDetails const& details) override;
    void itemDropped (SourceDetails const& details) override;
    // The browser played a file: the window shows the editor's new state.
    void afbl_patch_loaded (juce::String const& name) override;
    void afbl_transfer_completed() override {}

    kel_midi::MIDIProcessor* midi_proc = nullptr;   // not owned
    kel_midi::Presets* bank = nullptr;              // the bank browsed; not owned
    Presets_UI* patch_bar = nullptr;                // the bar that asked; not owned
    std::unique_ptr<FileBrowserComponent> file_browser;   // made on opening, dropped on hiding
    juce::OwnedArray<MyLabel> slot_labels;          // the page's slots, in slot order
    int selected = -1;
    int page = -1;
    int current = 0;
    int patches_per_page = 0;
    int bank_count = -1;
    juce::TextButton close_button { "Close", {} };
    juce::TextButton transfer_button { ">>", {} };
    juce::Label hint_label { "DragDrop", "Drag and Drop to re-order" };
    juce::Label title_label { "Audition", "Audition Patches" };
    MultiCombo bank_selector { "Bank" };

private:
    int first_slot_of_page() const;
    // The selected slot's place on the shown page; -1 when none there is selected.
    int selected_in_page() const;
    void make_browser();
    // Hidden, the panel drops its file browser, keeping the folder it showed.
    void visibilityChanged() override;
    juce::File browser_root;                        // the folder the file browser showed last
    void rename_slot (int slot);

    JUCE_DECLARE_NON_COPYABLE (Audition)
};

} // namespace kel_gui
