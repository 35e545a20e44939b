#pragma once

#include "kel_gui/combos/MultiCombo.h"
#include "kel_gui/controls/MyLabel.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace kel_midi { class MIDIProcessor; class Presets; }

namespace kel_gui
{

class Presets_UI;

// The audition panel's file browser: it lists the patch files of the bank's kind and plays the
// highlighted one on the synth at once (through the panel).
//
// Threads: isFileSuitable runs on the browser's scanning thread and reads only the filter, a
// copy taken under its own lock; everything else runs on the message thread.
class PreviewFileBrowserComponent : public juce::FileBrowserComponent
{
public:
    // Larger files are never read to decide whether they are listed.
    static constexpr juce::int64 max_listed_file_size = 16 * 1024 * 1024;

    // What a file must be to be listed: an XML patch file whose root tag is "Knobforge-" +
    // file_type (any case; none when file_type is empty), or a sysex file of exactly sysex_size bytes.
    struct Filter
    {
        juce::String file_type;
        juce::int64 sysex_size = -1;
    };

    PreviewFileBrowserComponent (int browser_flags, juce::File const& initial, juce::FileFilter const* filter = nullptr)
        : juce::FileBrowserComponent (browser_flags, initial, filter, nullptr) {}

    void set_filter (Filter filter);
    Filter get_filter() const;
    bool isFileSuitable (juce::File const& file) const override;
    void selectionChanged() override;

    // Told of a highlighted file (or folder); message thread.
    std::function<void (juce::File const&)> on_highlight;

    juce::String start_path;            // folder or file the preview starts from
    kel_midi::Presets* bank = nullptr;  // not owned
    int sysex_name_offset = -1;         // where patch names lie in the bank's sysex files

private:
    juce::CriticalSection mutable m_filter_lock;
    Filter m_filter;                    // m_filter_lock
};

// The audition panel: one page of a bank's patch slots with a bank combo, a title and a file
// browser beside them. A highlighted file is played on the synth (loaded into the editor and sent
// to the edit buffer); ">>" stores the last auditioned file into the selected slot; a click on a
// slot loads it, SHIFT+click renames it, and dragging one slot onto another swaps them. Escape
// or "Close" ends it. The main window builds it once and shows it modally.
//
// Threads: the message thread only.
class Audition : public juce::Component,
                 public juce::Button::Listener,
                 public juce::ComboBox::Listener,
                 public juce::DragAndDropContainer,
                 public juce::DragAndDropTarget,
                 public MyLabel::Listener
{
public:
    static constexpr juce::uint32 selected_colour = 0xff909090;

    // One slot label per patch of a page (0 or less: none).
    explicit Audition (int patches_per_page);
    ~Audition() override;

    // Binds the panel to a bar's bank and shows it modally: selected is the bar's current slot,
    // first the first slot of its bank page, file_type the type word of the bank's patch files.
    void open (kel_midi::Presets* bank, Presets_UI* bar, int selected, int first, juce::String const& file_type);
    void close();

    // The page's slot labels show the bank's names (slots past the bank keep their text).
    void set_preset_names();
    // Marks slot index of the bank as selected when it is on the shown page.
    void show_selected_preset (int index);
    // Plays a patch file on the synth; false when it is not one of the bank's.
    bool audition (juce::File const& file);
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

    kel_midi::MIDIProcessor* midi_proc = nullptr;   // not owned
    kel_midi::Presets* bank = nullptr;              // the bank browsed; not owned
    Presets_UI* patch_bar = nullptr;                // the bar that asked; not owned
    std::unique_ptr<PreviewFileBrowserComponent> preview_browser;
    juce::OwnedArray<MyLabel> slot_labels;          // the page's slots, in slot order
    int selected = -1;
    int page = -1;
    int current = 0;
    int patches_per_page = 0;
    int bank_count = -1;
    bool auditioned = false;                        // the bank's scratch patch holds an auditioned file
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
    void rename_slot (int slot);

    JUCE_DECLARE_NON_COPYABLE (Audition)
};

} // namespace kel_gui
