#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <optional>

namespace kel_midi { class MIDIProcessor; class Preset; class Presets; }

namespace kel_gui
{

// A file browser for auditioning patch files on disk. It lists only files that hold one patch
// of the bank it is bound to (an XML patch file whose root tag is "Knobforge-" + the bank's
// type, any case, or a .syx file of exactly one patch's size), plays the highlighted file on
// the synth (loaded into the bank's temporary patch 0, shown in the part being edited as an
// edit of the slot the bar names, and sent to that part's edit buffer; no slot touched),
// remembers the last folder highlighted in the setting "audition_path", and on request copies
// the auditioned patch into a bank slot after asking the user. The patch browser and the
// audition panel each own one.
//
// JUCE's browser looks every two seconds whether the application came back to the front, to list
// its folder again then; this one stops that poll and hears the same change from the desktop's
// focus changes (the window's focus comes back with the application), so it runs nothing at rest.
//
// Threads: isFileSuitable runs on the browser's scanning thread and reads only the filter, a
// copy taken under its own lock, and the file; everything else runs on the message thread.
class FileBrowserComponent : public juce::FileBrowserComponent, private juce::FocusChangeListener
{
public:
    // Larger files are never read to decide whether they are listed.
    static constexpr juce::int64 max_listed_file_size = 16 * 1024 * 1024;

    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void afbl_patch_loaded (juce::String const& name) = 0;
        virtual void afbl_transfer_completed() = 0;
    };

    // What a file must be to be listed: an XML patch file whose root tag is "Knobforge-" +
    // type_name (any case; none when type_name is empty) or a single-patch file of the bank, or
    // a sysex file of exactly syx_size bytes (none when it is -1).
    struct Filter
    {
        juce::String type_name;
        juce::int64 syx_size = -1;
        // The bank's own name: the files this application saves for one patch carry it as their
        // root tag ("Knobforge-" + list_name) with exactly one "Patch" inside; bank files carry
        // the same root with many.
        juce::String list_name;
    };

    // Open mode, files selectable, tree view, read-only file name box, rooted at root (the
    // user's Documents folder when it is not a folder).
    explicit FileBrowserComponent (juce::File const& root = {});
    ~FileBrowserComponent() override;

    // Binds the browser to a bank: its filter from the bank's sysex layout and names, the
    // listener, and the root from "audition_path" when that is a folder; then rescans.
    void bind (kel_midi::MIDIProcessor* hub, kel_midi::Presets* bank, Listener* listener);
    Filter get_filter() const;

    // The file rule, on the scanning thread.
    bool isFileSuitable (juce::File const& file) const override;
    // A highlighted file is auditioned; a highlighted folder becomes "audition_path".
    void selectionChanged() override;
    // The scanning thread runs only while the browser is shown: a hidden list rests, and is
    // scanned again when it shows.
    void visibilityChanged() override;
    bool is_scanning_thread_running() const;
    // Whether JUCE's own two-second look at the application's state runs (it never should).
    bool is_polling() const;
    // The file name box: empty until a file of the bank is highlighted, then that file's name.
    juce::String get_name_box_text() const;

    // Plays a patch file on the synth; false (nothing changed, nothing sent) when it is not
    // one of the bank's patches.
    bool audition (juce::File const& file);
    // Whether temporary patch 0 holds a patch this browser auditioned.
    bool has_auditioned() const { return auditioned; }
    // Asks "Transfer", then copies the auditioned patch into slot, rebuilds its image and writes
    // its file. False (nothing asked) when nothing was auditioned or the slot is outside the bank.
    bool do_transfer (int slot);

    kel_midi::MIDIProcessor* midi_processor = nullptr;   // not owned
    kel_midi::Presets* presets = nullptr;                // not owned
    Listener* listener = nullptr;                        // not owned
    // How the transfer question names a slot (unset: its name with the bank's slot label), so
    // that it matches the list the slot was picked from.
    std::function<juce::String (int slot)> describe_slot;
    // Asked before a highlighted file is played, which replaces the editor's patch: the file is
    // played when the continuation is called with true (never, or with false: not played).
    // Unset: played at once.
    std::function<void (std::function<void (bool)>)> may_audition;

private:
    // The application back in front lists the folder again, if the browser shows.
    void globalFocusChanged (juce::Component*) override;
    juce::Timer& base_timer() const;
    void set_filter (Filter filter);
    juce::TimeSliceThread* scanning_thread() const;
    // JUCE's file name box: the text field among the browser's own children.
    juce::TextEditor* name_box() const;
    // Whether an XML root holds exactly one "Patch" element.
    static bool holds_one_patch (juce::XmlElement const& root);
    // A file into the scratch patch and the editor, its image built; the name to report, or
    // nothing (and, for a sysex file, the scratch patch unchanged) when it is not one of the bank's.
    std::optional<juce::String> load_xml (juce::File const& file, kel_midi::Preset& scratch);
    std::optional<juce::String> load_sysex (juce::File const& file, kel_midi::Preset& scratch);
    // "Ok" to the transfer question.
    void complete_transfer (int slot);

    juce::CriticalSection mutable m_filter_lock;
    Filter m_filter;                                     // m_filter_lock
    bool auditioned = false;
    bool m_was_in_front = true;

    JUCE_DECLARE_NON_COPYABLE (FileBrowserComponent)
};

} // namespace kel_gui
