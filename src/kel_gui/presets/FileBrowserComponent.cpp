#include "kel_gui/presets/FileBrowserComponent.h"
#include "kel_gui/panels/Services.h"
#include "kel_app/AppState.h"
#include "kel_app/AudioApp_Interface.h"
#include "kel_app/XmlText.h"
#include "kel_midi/MIDIProcessor.h"
#include "kel_midi/Presets.h"
#include "kel_midi/patches/FileIO.h"
#include "kel_midi/patches/Preset.h"
#include "kel_midi/sysex/Sysex_Processor.h"
#include "platform/Dialogs.h"
#include "platform/Platform.h"

namespace kel_gui
{

namespace
{
    constexpr int browser_flags = juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles
                                  | juce::FileBrowserComponent::useTreeView
                                  | juce::FileBrowserComponent::filenameBoxIsReadOnly;

    // The base browser starts scanning its first folder on its own thread while it is still
    // being built, before this class can answer for the file rule. It is therefore started on a
    // path that is no folder and lies in none, so that it has nothing to scan; the real root
    // follows once the browser is whole.
    juce::File const& nothing_to_scan()
    {
        static juce::File const none ("/dev/null/none");
        return none;
    }

    juce::File root_or_documents (juce::File const& root)
    {
        return root.isDirectory() ? root : juce::File::getSpecialLocation (juce::File::userDocumentsDirectory);
    }

    kel_app::AudioApp_Interface* app_of (kel_midi::MIDIProcessor* hub)
    {
        return hub != nullptr ? hub->get_app() : nullptr;
    }

    kel_midi::Sysex_Processor* layer_of (kel_midi::MIDIProcessor* hub)
    {
        return hub != nullptr ? hub->get_sysex_processor() : nullptr;
    }

    // The layout of one patch dump of the bank's kind; null when the device has none.
    kel_midi::Sysex_Buffer const* layout_of (kel_midi::MIDIProcessor* hub, kel_midi::Presets const* bank)
    {
        auto* layer = layer_of (hub);
        return layer != nullptr && bank != nullptr ? layer->get_buffers().get (bank->get_sysex_cat(), 0) : nullptr;
    }

    kel_midi::Preset* scratch_of (kel_midi::Presets* bank)
    {
        return bank != nullptr ? dynamic_cast<kel_midi::Preset*> (bank->get_temp_preset (0)) : nullptr;
    }

    // One patch of the bank: its XML files' type (bank name and patch word), its sysex dump's size.
    FileBrowserComponent::Filter filter_for (kel_midi::MIDIProcessor* hub, kel_midi::Presets const* bank)
    {
        FileBrowserComponent::Filter filter;

        if (bank != nullptr)
        {
            filter.type_name = bank->get_name() + "-" + bank->get_patch_name();
            filter.list_name = bank->get_name();
        }

        if (auto const* layout = layout_of (hub, bank))
            filter.syx_size = layout->get_dump_size();

        return filter;
    }

    // The folder last highlighted ("audition_path") when it still is one; else none.
    juce::File remembered_folder (kel_midi::MIDIProcessor* hub)
    {
        auto* app = app_of (hub);
        auto const saved = app != nullptr ? app->get_app_state().get_setting_with_default ("audition_path", "").toString()
                                          : juce::String();
        return juce::File::isAbsolutePath (saved) && juce::File (saved).isDirectory() ? juce::File (saved) : juce::File();
    }

    // The part the editor edits, where a patch of the bank's kind has a part of that number;
    // else the first.
    int edited_part (kel_midi::MIDIProcessor* hub, kel_midi::Presets const* bank)
    {
        auto* layer = layer_of (hub);
        auto const part = hub != nullptr ? hub->get_current_instance() : 0;

        if (layer == nullptr || bank == nullptr || part <= 0)
            return 0;

        return layer->get_buffers().get (bank->get_sysex_cat(), part) != nullptr ? part : 0;
    }

    // The auditioned file goes into the part being edited as an edit of the slot the bar names:
    // the slot stays the reference, so the marks and Store show the difference, and the
    // audition stays what it is after the panel closes.
    kel_midi::Preset::LoadGUIOptions as_audition (int part)
    {
        kel_midi::Preset::LoadGUIOptions options;
        options.part = part;
        return options;
    }
}

//==============================================================================
FileBrowserComponent::FileBrowserComponent (juce::File const& root)
    : juce::FileBrowserComponent (browser_flags, nothing_to_scan(), nullptr, nullptr)
{
    setFileName ({});
    setFilenameBoxLabel ({});
    setColour (currentPathBoxBackgroundColourId, juce::Colours::black);
    setColour (currentPathBoxTextColourId, juce::Colours::white);
    setColour (filenameBoxBackgroundColourId, juce::Colours::transparentBlack);
    setColour (filenameBoxTextColourId, juce::Colours::white);
    setRoot (root_or_documents (root));

    // The base names its first path's folder ("."), which is no file the musician picked.
    if (auto* box = name_box())
        box->setText ({}, false);

    visibilityChanged();
    base_timer().stopTimer();
    m_was_in_front = juce::Process::isForegroundProcess();
    juce::Desktop::getInstance().addFocusChangeListener (this);
}

FileBrowserComponent::~FileBrowserComponent()
{
    juce::Desktop::getInstance().removeFocusChangeListener (this);

    // The scanning thread asks isFileSuitable until the base browser stops it, which is after
    // this part is gone: it is stopped here, while the whole browser still answers.
    if (auto* thread = scanning_thread())
        thread->stopThread (10000);
}

juce::TimeSliceThread* FileBrowserComponent::scanning_thread() const
{
    for (auto* child : getChildren())
        if (auto* list = dynamic_cast<juce::DirectoryContentsDisplayComponent*> (child))
            return &list->directoryContentsList.getTimeSliceThread();

    return nullptr;
}

// JUCE's browser starts its poll in its constructor, on a timer it keeps private: the timer is
// reached through an explicit conversion to that base, which the language allows for it.
juce::Timer& FileBrowserComponent::base_timer() const
{
    auto* browser = const_cast<juce::FileBrowserComponent*> (static_cast<juce::FileBrowserComponent const*> (this));
    return *(juce::Timer*) browser;
}

bool FileBrowserComponent::is_polling() const
{
    return base_timer().isTimerRunning();
}

void FileBrowserComponent::globalFocusChanged (juce::Component*)
{
    auto const in_front = juce::Process::isForegroundProcess();

    if (in_front && ! m_was_in_front && isShowing())
        refresh();

    m_was_in_front = in_front;
}

juce::TextEditor* FileBrowserComponent::name_box() const
{
    for (auto* child : getChildren())
        if (auto* box = dynamic_cast<juce::TextEditor*> (child))
            return box;

    return nullptr;
}

juce::String FileBrowserComponent::get_name_box_text() const
{
    auto const* box = name_box();
    return box != nullptr ? box->getText() : juce::String();
}

bool FileBrowserComponent::is_scanning_thread_running() const
{
    auto* thread = scanning_thread();
    return thread != nullptr && thread->isThreadRunning();
}

void FileBrowserComponent::visibilityChanged()
{
    auto* thread = scanning_thread();

    if (thread == nullptr)
        return;

    if (! isVisible())
    {
        thread->stopThread (10000);
        return;
    }

    if (! thread->isThreadRunning())
    {
        thread->startThread (juce::Thread::Priority::low);
        refresh();
    }
}

//==============================================================================
// Binding and the file rule

void FileBrowserComponent::bind (kel_midi::MIDIProcessor* hub, kel_midi::Presets* bank, Listener* new_listener)
{
    midi_processor = hub;
    presets = bank;
    listener = new_listener;
    set_filter (filter_for (hub, bank));

    if (auto const folder = remembered_folder (hub); folder != juce::File())
        setRoot (folder);

    // Whatever was scanned before is judged again by the bank's rule.
    refresh();
}

void FileBrowserComponent::set_filter (Filter filter)
{
    juce::ScopedLock const lock (m_filter_lock);
    m_filter = std::move (filter);
}

FileBrowserComponent::Filter FileBrowserComponent::get_filter() const
{
    juce::ScopedLock const lock (m_filter_lock);
    return m_filter;
}

bool FileBrowserComponent::holds_one_patch (juce::XmlElement const& root)
{
    return root.getNumChildElements() == 1 && root.getChildByName ("Patch") != nullptr;
}

bool FileBrowserComponent::isFileSuitable (juce::File const& file) const
{
    auto const filter = get_filter();
    auto const extension = file.getFileExtension();

    if (extension == ".xml")
    {
        // A file too big to be one patch is not opened at all (read_xml_file refuses it unread).
        std::unique_ptr<juce::XmlElement> root;

        if (filter.type_name.isEmpty() || kel_app::read_xml_file (file, max_listed_file_size, root).failed())
            return false;

        if (root->getTagName().equalsIgnoreCase ("Knobforge-" + filter.type_name))
            return true;

        // The bank's own root holds one patch in a saved patch file, many in a bank file.
        return filter.list_name.isNotEmpty() && root->getTagName().equalsIgnoreCase ("Knobforge-" + filter.list_name)
               && holds_one_patch (*root);
    }

    return extension == ".syx" && filter.syx_size > 0 && file.getSize() == filter.syx_size;
}

//==============================================================================
// Auditions

void FileBrowserComponent::selectionChanged()
{
    juce::FileBrowserComponent::selectionChanged();

    auto const file = getHighlightedFile();

    // The box names a patch file of the bank, never a folder or the root (".").
    if (auto* box = name_box(); box != nullptr && ! (file.existsAsFile() && isFileSuitable (file)))
        box->setText ({}, false);

    if (file.getFullPathName().isEmpty())
        return;

    if (file.existsAsFile())
    {
        if (! may_audition)
            return (void) audition (file);

        juce::Component::SafePointer<FileBrowserComponent> self (this);
        may_audition ([self, file] (bool ok)
        {
            if (ok && self != nullptr)
                self->audition (file);
        });
        return;
    }

    if (auto* app = app_of (midi_processor))
        app->get_app_state().set_setting ("audition_path", file.getFullPathName(), true);
}

bool FileBrowserComponent::audition (juce::File const& file)
{
    auto* scratch = scratch_of (presets);
    auto* layer = layer_of (midi_processor);

    if (scratch == nullptr || layer == nullptr || ! file.existsAsFile())
        return false;

    auto const name = file.getFileExtension() == ".xml" ? load_xml (file, *scratch) : load_sysex (file, *scratch);

    if (! name)
        return false;

    auditioned = true;
    auto const part = edited_part (midi_processor, presets);
    layer->send_sysex_buf (presets->get_sysex_cat(), part, scratch->sysex_buf.get_image(), -1);

    if (listener != nullptr)
        listener->afbl_patch_loaded (*name);

    return true;
}

std::optional<juce::String> FileBrowserComponent::load_xml (juce::File const& file, kel_midi::Preset& scratch)
{
    if (! kel_midi::FileIO::load_single (file, scratch, true))
        return std::nullopt;

    scratch.load_gui (as_audition (edited_part (midi_processor, presets)));
    scratch.to_sysex();

    if (! scratch.sysex_buf.has_image())
        return std::nullopt;

    return scratch.get_name (kel_app::Preset_Interface::Name::plain);
}

std::optional<juce::String> FileBrowserComponent::load_sysex (juce::File const& file, kel_midi::Preset& scratch)
{
    auto const* layout = layout_of (midi_processor, presets);

    if (layout == nullptr)
        return std::nullopt;

    auto const dump = kel_midi::FileIO::load_single_sysex (file, layout->get_dump_size(), layout->get_header_template(),
                                                           false, {});

    // Only a whole dump is taken: header and image, never bytes past what was read.
    if ((int) dump.size() < layout->get_header_length() + layout->get_image_length())
        return std::nullopt;

    if (! scratch.sysex_buf.has_image())
        scratch.sysex_buf.set_payload (*layout);

    scratch.sysex_buf.set_image (dump.data() + layout->get_header_length(), layout->get_image_length());
    scratch.from_sysex (kel_app::Preset_Interface::ImageName::take, -1);
    scratch.load_gui (as_audition (edited_part (midi_processor, presets)));
    return scratch.sysex_buf.get_name();
}

//==============================================================================
// Transfer

bool FileBrowserComponent::do_transfer (int slot)
{
    using Name = kel_app::Preset_Interface::Name;
    auto* scratch = scratch_of (presets);

    // Nothing of ours in the scratch patch, or no such slot: nothing to ask, nothing overwritten.
    if (! auditioned || scratch == nullptr || ! juce::isPositiveAndBelow (slot, presets->size()))
        return false;

    auto const* target = presets->get (slot, kel_app::Presets_Interface::Lookup::load_now);
    auto* dialogs = dialogs_of (nullptr, midi_processor);

    if (target == nullptr || dialogs == nullptr)
        return false;

    auto const slot_name = describe_slot ? describe_slot (slot) : target->get_name (Name::with_slot);
    auto const question = "Do you want to replace the contents of: " + slot_name + " with "
                          + scratch->get_name (Name::plain);
    juce::Component::SafePointer<FileBrowserComponent> self (this);
    dialogs->ask_ok_cancel ("Transfer", question, "Ok", "Cancel", [self, slot] (bool ok)
    {
        if (ok && self != nullptr)
            self->complete_transfer (slot);
    });

    return true;
}

void FileBrowserComponent::complete_transfer (int slot)
{
    // Fetched again: the bank may have changed while the question was open.
    auto* scratch = scratch_of (presets);
    auto* target = scratch != nullptr && juce::isPositiveAndBelow (slot, presets->size())
                       ? dynamic_cast<kel_midi::Preset*> (presets->get (slot, kel_app::Presets_Interface::Lookup::load_now))
                       : nullptr;

    if (target == nullptr)
        return;

    auto const before = target->get_data();
    target->set (*scratch);
    target->to_sysex();

    // A slot whose file could not take the patch keeps its own (the alert said why).
    if (auto* app = app_of (midi_processor);
        app != nullptr && app->save_slot_files (slot, kel_app::AudioApp_Interface::Auto_Save::none).failed())
    {
        target->set_data (before);
        target->to_sysex();
        return;
    }

    if (listener != nullptr)
        listener->afbl_transfer_completed();
}

} // namespace kel_gui
