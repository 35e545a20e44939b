#pragma once

// The patch bar's configuration record and its guard's types, without the bar itself: the window
// and the application hand these around, and Presets_UI.h names them as its own.

#include <juce_core/juce_core.h>

#include <functional>

namespace kel_midi { class Preset; class Presets; }

namespace kel_gui
{

// Continuation handed to a guard: called with true when the change may go on.
using PatchBarContinuation = std::function<void (bool)>;
// Asked before the patch or bank changes; its result is not read.
using PatchBarGuard = std::function<bool (PatchBarContinuation)>;

// The bar's configuration for one view; a plain copyable record. Built and read on the
// message thread; copies may go anywhere.
struct PatchBarOptions
{
    bool has_fetch = true;              // Fetch and Fetch All are offered
    bool has_store = true;              // Store and the +/- buttons are laid out
    bool has_store_to = true;           // Store To is laid out
    bool has_upload = true;             // Upload, the upload combos and Upload All are offered
    bool upload_all_on_shift = true;    // SHIFT on Upload uploads all patches
    bool confirm_upload = false;        // uploads ask before overwriting
    bool has_send = false;              // Send is offered
    bool has_upload_bank = true;        // the upload bank combo is laid out in bank mode
    bool has_sysex = true;              // the sysex load and save buttons are offered
    bool has_save_sysex = true;         // sysex save variants are offered
    bool has_audition = true;           // Audition is offered
    bool has_init = true;               // Init and Init All are offered
    bool has_load_save = false;         // Load and Save (single patch files) are offered
    bool audition_title = false;        // the audition dialog gets "<bank>-<patch noun>" as title
    bool has_extract = false;           // Extract Sounds and Extract Pattern are laid out
    bool has_backup = false;            // Backup is laid out
    bool has_restore = false;           // Restore is laid out
    bool upload_as_bank = false;        // multi-slot uploads go as bank messages of upload_block
    bool touch_store_to = false;        // Store To is shown on touch devices
    bool fixed_load_save_labels = false;   // binding leaves the texts of Load and Save alone
    bool fetch_via_edit_buffer = false; // Fetch All selects each patch and fetches the edit buffer
    bool auto_save_flag = false;        // second flag of the per-slot auto-save
    bool tuning_tables = false;         // the bank holds tuning tables
    bool upload_burn = false;           // uploads offer "Upload & Burn"

    int first_slot_number = 1;          // number shown for slot 0
    int pattern_buttons = 0;            // count of numbered pattern-drag buttons
    int fetch_block = 1;                // patches delivered per fetch request
    int upload_block = 1;               // patches per bank upload message

    juce::String load_alt_label;
    juce::String load_bank_alt_label;
    juce::String save_bank_alt_label;

    PatchBarGuard can_change;           // replaces the discard-changes question; copied into m_can_change
    std::function<bool (kel_midi::Preset*)> load_alt;
    std::function<bool (kel_midi::Presets*, int)> load_bank_alt;
    std::function<bool (kel_midi::Presets*, int)> save_bank_alt;
    std::function<bool (int current, int target)> store_to_alt;
    std::function<void()> spare_hook;   // carried with the record; nothing calls it
};

} // namespace kel_gui
