#pragma once

#include "kel_gui/combos/MultiCombo.h"
#include "kel_gui/controls/MyLabel.h"
#include "kel_gui/panels/UIComponent_Paged.h"
#include "kel_gui/presets/Presets_UI_Options.h"
#include "kel_gui/sliders/MySlider.h"
#include "kel_midi/TuningData.h"
#include "kel_midi/patches/Preset.h"
#include "kel_midi/sysex/Sysex_Processor.h"

#include <memory>

namespace kel_gui
{

class Presets_UI;
class Toolkit_Window;

// The tuning table page: one row per MIDI note (the note it plays and a fine offset in cents)
// over the hub's edit table, and a patch bar of its own over the bank of tuning tables, which
// loads tables into the edit table and stores the edit table back. Edits go to the hub's edit
// table at once and mark the bar dirty; nothing reaches the synth while editing.
//
// Built in ui_post_create only when the application declares tuning tables; otherwise the page
// stays black, with no rows and no bar. A table the synth sends into the bar's current slot is
// reloaded into the edit table and the bar shows it as modified.
//
// Threads: the message thread only (the sysex processor tells its listeners on it).
class Tuning : public UIComponent_Paged,
               public juce::ComboBox::Listener,
               public kel_midi::Preset::Listener,
               public kel_midi::Sysex_Processor::Listener
{
public:
    // One note of the table: its name, the note it plays and its offset in cents. A pick in the
    // target grid and the end of a slider gesture send both values together.
    class Note : public juce::Component, public juce::ComboBox::Listener, public juce::Slider::Listener
    {
    public:
        Note (Tuning& owner, int index);
        ~Note() override;

        void paint (juce::Graphics& g) override;
        void resized() override;
        void comboBoxChanged (juce::ComboBox*) override { send_edit(); }
        // Nothing goes out while the slider moves; the value goes when the gesture ends.
        void sliderValueChanged (juce::Slider*) override {}
        void sliderDragEnded (juce::Slider*) override { send_edit(); }

        // Shows an entry of a table without telling anyone.
        void show (kel_midi::TuningData::Entry const& entry);
        void send_edit();

        Tuning& owner;
        int const index;
        MyLabel name_label { "Note", nullptr };
        MultiCombo target_combo { "Target" };
        MySlider tune_slider { "Tune" };

        JUCE_DECLARE_NON_COPYABLE (Note)
    };

    // listener may be null (no hub).
    Tuning (kel_app::AudioApp_Interface* app, kel_midi::TuningData::Listener* listener);
    ~Tuning() override;

    // The name of MIDI note n: "C".."B" and its octave, n / 12 + octave_offset.
    static juce::String note_name (int note, int octave_offset);

    // The table keeps a pitch as a note and 1/256ths of a semitone above it (0..255); a row
    // shows it as a target note and cents (cents_min..cents_max, at most a semitone apart).
    struct Pitch
    {
        int target = 0;
        int cents = 0;
        bool operator== (Pitch const& o) const { return target == o.target && cents == o.cents; }
    };
    // What the table keeps for a row's pitch (limited to the table's lowest and highest pitch).
    static kel_midi::TuningData::Entry to_entry (int note, Pitch pitch);
    // A row's pitch for an entry: the note below it, or the note above when the cents above
    // the note below would pass cents_max.
    static Pitch to_pitch (kel_midi::TuningData::Entry const& entry, int cents_max);

    void paint (juce::Graphics& g) override;
    void resized() override;
    // Builds the rows and the bar when the application declares tuning tables, then runs the
    // registered sub-panels' ui_post_create.
    void ui_post_create() override;
    // Touch layouts: page p shows the notes 128 / pages × p onwards; the desktop has one page.
    void set_page (int page) override;
    void comboBoxChanged (juce::ComboBox*) override {}
    // A table was loaded into the edit table through the bar: the rows show it.
    void preset_changed (int, int, juce::String const&, bool) override;
    void preset_renamed (int, int, juce::String const&) override {}
    // The synth sent a table into the bar's current slot: the edit table takes it.
    void sl_tuning_table_received (int table) override;

    // The rows show the hub's edit table (-1; there is no other).
    void set_table (int table);
    // The bar's discard-changes question for the edit table.
    bool can_change (PatchBarContinuation k);
    // Notes per page and the first note of the current page.
    int notes_per_page() const { return num_pages >= 2 ? kel_midi::TuningData::TuningTable::num_notes / num_pages
                                                       : kel_midi::TuningData::TuningTable::num_notes; }
    int first_note() const { return num_pages >= 2 ? notes_per_page() * current_page : 0; }

    kel_midi::TuningData::Listener* tuning_listener;   // not owned
    std::unique_ptr<Presets_UI> tuning_bar;
    juce::OwnedArray<Note> note_rows;
    int table_index = 0;

private:
    void build_bar (int tables);
    kel_midi::Sysex_Processor* sysex_processor();
    kel_midi::Sysex_Processor* m_listened = nullptr;   // whose listeners the page joined

    JUCE_DECLARE_NON_COPYABLE (Tuning)
};

// The page of the "Tuning" item: over the application's hub, one screen page of rows on desktops,
// two on tablets, four on phones.
std::unique_ptr<juce::Component> build_tuning_page (Toolkit_Window& window);

} // namespace kel_gui
