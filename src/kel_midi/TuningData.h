#pragma once

#include "kel_app/Storage_Interface.h"

#include <juce_core/juce_core.h>

#include <array>
#include <vector>

namespace kel_app { class AppState; }

namespace kel_midi::TuningData
{

// What one MIDI note plays: the note it stands for, the note that sounds, and an offset above
// that in 1/256 of a semitone (0..255).
struct Entry
{
    int source_note = 0;
    int target_note = 0;
    int fine = 0;

    bool operator== (Entry const& other) const
    {
        return source_note == other.source_note && target_note == other.target_note && fine == other.fine;
    }
};

// A tuning table: a name and what each of the 128 notes plays. Kept in the settings under
// "tuning_" + its number as a short text: the name, then "note:target:fine" for every note that
// differs from the identity, each followed by ";" ("Stretch;60:61:128;72:71:0;").
//
// Threads: the message thread, and a bulk upload's worker while the progress window blocks
// every other use.
class TuningTable : public kel_app::Properties_Storage_Interface
{
public:
    static constexpr int num_notes = 128;
    static constexpr int max_fine = 255;
    // MIDI Tuning Standard bulk dump: 6 header bytes, then the body create_sysex_buf makes.
    static constexpr int name_bytes = 16;
    static constexpr int dump_size = 408;

    // Whose settings hold the table and its number there; none and -1 for the hub's live table.
    explicit TuningTable (kel_app::AppState* state = nullptr, int number = -1);

    // Every note plays itself. The name, number and modified flag stay.
    void clear();
    bool is_identity() const;

    juce::String get_storage_data (bool with_name) const;
    // Applies a storage text on top of the entries (nothing is cleared first). A token whose
    // note lies outside 0..127 is skipped; targets are limited to 0..127 and fine values to 0..255.
    void parse_storage_data (juce::String const& text, bool has_name);

    // The settings key "tuning_" + index: restore clears and reads it when it is there; store
    // writes it (with the name) and saves the settings at once.
    void restore() override;
    void store() const override;
    // The attribute "tuning" of a patch element: the storage text without the name.
    void store (juce::XmlElement& element) const;

    // The dump's body (bytes 6 to 407): the name in 16 bytes padded with spaces, then per note
    // its target, its fine value's top 7 bits and 64 for its lowest bit, then 0 and F7. Nothing
    // in it reaches 0x80.
    std::vector<juce::uint8> create_sysex_buf() const;
    // The whole dump of the table as program number program (1-based on the wire: program + 1).
    // Empty when program + 1 does not fit a data byte (program outside -1..126).
    std::vector<juce::uint8> create_dump (int program) const;

    juce::String settings_key() const { return "tuning_" + juce::String (index); }

    kel_app::AppState* app_state;
    int index;
    bool modified = false;
    juce::String name;
    std::array<Entry, num_notes> entries;
};

// Told by the tuning editor of a note it changed; the hub implements it.
class Listener
{
public:
    virtual ~Listener() = default;
    virtual void tuning_settings_changed (int, int note, int target, int fine) = 0;
};

} // namespace kel_midi::TuningData
