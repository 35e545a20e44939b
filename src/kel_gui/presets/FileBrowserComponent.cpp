#include "kel_gui/presets/FileBrowserComponent.h"

namespace kel_gui
{

namespace
{
    constexpr int browser_flags = juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles
                                  | juce::FileBrowserComponent::useTreeView
                                  | juce::FileBrowserComponent::filenameBoxIsReadOnly;

    juce::File root_or_documents (juce::File const& root)
    {
        return root.isDirectory() ? root : juce::File::getSpecialLocation (juce::File::userDocumentsDirectory);
    }
}

FileBrowserComponent::FileBrowserComponent (juce::File const& root)
    : juce::FileBrowserComponent (browser_flags, root_or_documents (root), nullptr, nullptr)
{
}

FileBrowserComponent::~FileBrowserComponent() = default;

void FileBrowserComponent::bind (kel_midi::MIDIProcessor* hub, kel_midi::Presets* bank, Listener* l)
{
    midi_processor = hub;
    presets = bank;
    listener = l;
}

FileBrowserComponent::Filter FileBrowserComponent::get_filter() const
{
    juce::ScopedLock const lock (m_filter_lock);
    return m_filter;
}

void FileBrowserComponent::set_filter (Filter filter)
{
    juce::ScopedLock const lock (m_filter_lock);
    m_filter = std::move (filter);
}

bool FileBrowserComponent::isFileSuitable (juce::File const&) const { return false; }
void FileBrowserComponent::selectionChanged() { juce::FileBrowserComponent::selectionChanged(); }
bool FileBrowserComponent::audition (juce::File const&) { return false; }
bool FileBrowserComponent::do_transfer (int) { return false; }

} // namespace kel_gui
