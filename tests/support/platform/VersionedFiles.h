#pragma once

#include "kel_app/AppState.h"
#include "kel_app/SlotJournal.h"
#include "kel_midi/Presets.h"
#include "platform/Paths.h"

#include <juce_data_structures/juce_data_structures.h>
#include <vector>

namespace kf_test
{

// The files one save of a bank writes, written and read by the program's own code: a slot file
// per patch (FileIO::save_single, read back by the bank's slot loading), the bank's custom
// attributes ("Zezozi_custom.xml" in the storage root) and the settings properties file.
// Every save stamps one generation number into all of them, with enough content that a file
// cut short cannot pass for a whole one. All paths follow HOME.
//
// Message thread only (the patches post their notices to it). Used in-process by the kill test
// and by the child process it kills.
class VersionedFiles
{
public:
    static constexpr int num_slots = 6;
    static constexpr int num_attribute_entries = 60;
    static constexpr int num_setting_pads = 40;

    // fresh: the files may not exist yet; existing: every file must read back.
    enum class Start { fresh, existing };

    VersionedFiles();
    ~VersionedFiles();

    // What a start does: keeps what killed saves left (as the application's start does, into
    // "Kept" under the storage root and the settings folder), points the bank at its slot folder
    // and attaches the custom attributes and the settings; with Start::existing it also reads
    // every slot and fails naming the first file that did not read back as one whole generation.
    juce::Result start (Start how);
    // The notices the last start would show.
    std::vector<kel_app::Slot_Journal::Notice> const& start_notices() const { return m_notices; }

    // Writes generation gen into every file, in write order: the slots, the attributes, the
    // settings. Fails naming the first write that failed.
    juce::Result save (int gen);

    // Reads every file on its own with the program's readers and gives each file's generation
    // in write order; fails naming the first file that is not a complete generation.
    static juce::Result read_generations (std::vector<int>& out);

    // Every file a save writes, in write order.
    static juce::Array<juce::File> targets();
    // Files beside the targets that are none of them (what a killed save leaves behind).
    static juce::Array<juce::File> strays();

private:
    kel_platform::XdgPaths m_paths;
    kel_midi::Presets m_bank;
    juce::PropertiesFile m_settings;
    kel_app::AppState m_state;      // attached to m_settings, so it goes first
    std::vector<kel_app::Slot_Journal::Notice> m_notices;
};

} // namespace kf_test
