#pragma once

#include "kel_gui/combos/MultiCombo.h"
#include "kel_gui/controls/MyLabel.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace kel_midi { class MIDIProcessor; class Presets; }

namespace kel_gui
{

class Presets_UI;

// The audition dialog's file browser: it previews patch files of a bank. The window sets its
// starting path, bank and sysex name layout; the preview itself is later work.
//
// Threads: the message thread only.
class PreviewFileBrowserComponent : public juce::FileBrowserComponent
{
public:
    PreviewFileBrowserComponent (int browser_flags, juce::File const& initial, juce::FileFilter const* filter = nullptr)
        : juce::FileBrowserComponent (browser_flags, initial, filter, nullptr) {}

    juce::String start_path;            // folder or file the preview starts from
    kel_midi::Presets* bank = nullptr;  // not owned
    int sysex_name_offset = -1;         // where patch names lie in the bank's sysex files
};

// The audition panel: one page of a bank's patch slots with a bank combo, a title and a file
// browser beside them. The main window builds it once, fills its data and shows it modally.
//
// What it does today: shows the names of the page of the bank, marks the selected patch, pages
// with the bank combo and closes with "Close". Dragging files onto slots and the ">>" transfer
// are later work.
//
// Threads: the message thread only.
class Audition : public juce::Component,
                 public juce::Button::Listener,
                 public juce::ComboBox::Listener
{
public:
    static constexpr juce::uint32 selected_colour = 0xff909090;

    // One slot label per patch of a page (0 or less: none).
    explicit Audition (int patches_per_page);
    ~Audition() override;

    // The page's slot labels show the bank's names (slots past the bank keep their text).
    void set_preset_names();
    // Marks slot index of the bank as selected when it is on the shown page.
    void show_selected_preset (int index);

    void paint (juce::Graphics& g) override;
    void resized() override;
    void buttonClicked (juce::Button* button) override;
    void comboBoxChanged (juce::ComboBox* combo) override;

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
    juce::TextButton close_button { "Close", {} };
    juce::TextButton transfer_button { ">>", {} };
    juce::Label hint_label { "DragDrop", "Drag and Drop to re-order" };
    juce::Label title_label { "Audition", "Audition Patches" };
    MultiCombo bank_selector { "Bank" };

private:
    int first_slot_of_page() const;

    JUCE_DECLARE_NON_COPYABLE (Audition)
};

} // namespace kel_gui
