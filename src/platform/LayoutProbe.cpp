#include "platform/LayoutProbe.h"
#include "platform/WaitingXEvents.h"
#include "kel_app/SafeFile.h"

#include <juce_events/juce_events.h>

#include <csignal>
#include <cxxabi.h>
#include <fcntl.h>
#include <typeinfo>
#include <unistd.h>

namespace kel_platform
{

namespace
{
    // The handler wakes the message loop through this pipe.
    int g_probe_pipe[2] = { -1, -1 };

    extern "C" void on_probe_signal (int);

    extern "C" void on_probe_signal (int)
    {
        char const byte = 'p';
        [[maybe_unused]] auto const written = ::write (g_probe_pipe[1], &byte, 1);
    }

    juce::String kind_of (juce::Component const& c)
    {
        int status = 0;
        auto* name = abi::__cxa_demangle (typeid (c).name(), nullptr, nullptr, &status);
        juce::String kind (status == 0 && name != nullptr ? name : typeid (c).name());
        std::free (name);
        return kind;
    }

    juce::String text_of (juce::Component& c)
    {
        if (auto* button = dynamic_cast<juce::Button*> (&c))
            return button->getButtonText();
        if (auto* label = dynamic_cast<juce::Label*> (&c))
            return label->getText();
        if (auto* combo = dynamic_cast<juce::ComboBox*> (&c))
            return combo->getText();
        if (auto* editor = dynamic_cast<juce::TextEditor*> (&c))
            return editor->getText();
        if (auto* slider = dynamic_cast<juce::Slider*> (&c))
            return juce::String (slider->getValue());
        // A menu item and a tree's row (a file browser's file) tell their captions only through
        // their accessibility titles.
        if (kind_of (c).contains ("PopupMenu") || kind_of (c).contains ("TreeView::ItemComponent"))
            if (auto* handler = c.getAccessibilityHandler())
                return handler->getTitle();
        // A component that draws its own captions tells them through its title.
        return c.getTitle();
    }

    // A menu item the menu shows greyed: JUCE keeps its component enabled and leaves the press
    // out of its accessibility actions instead.
    bool is_greyed_menu_item (juce::Component& c)
    {
        if (! kind_of (c).contains ("PopupMenu") || ! kind_of (c).contains ("ItemComponent"))
            return false;

        auto* handler = c.getAccessibilityHandler();
        return handler != nullptr && handler->getTitle().isNotEmpty()
               && ! handler->getActions().contains (juce::AccessibilityActionType::press);
    }

    juce::String flags_of (juce::Component& c)
    {
        juce::StringArray flags;

        if (! c.isEnabled() || is_greyed_menu_item (c))
            flags.add ("off");
        if (auto* button = dynamic_cast<juce::Button*> (&c); button != nullptr && button->getToggleState())
            flags.add ("on");
        if (c.isCurrentlyModal (true))
            flags.add ("modal");
        if (c.hasKeyboardFocus (false))
            flags.add ("focus");
        if (auto* teller = dynamic_cast<Text_Fit_Teller*> (&c.getLookAndFeel()); teller != nullptr && teller->cuts_text (c))
            flags.add ("cut");
        if (auto* list = dynamic_cast<juce::DirectoryContentsDisplayComponent*> (&c); list != nullptr && list->directoryContentsList.isStillLoading())
            flags.add ("loading");

        return flags.joinIntoString (" ");
    }

    // Tabs and line breaks would break the line's fields.
    juce::String field (juce::String const& text)
    {
        return text.replaceCharacters ("\t\r\n", "   ");
    }

    // Screen coordinates already carry the desktop's scale (the zoom); the display's own scale
    // turns them into the X server's pixels.
    juce::Rectangle<int> physical_bounds (juce::Component const& c)
    {
        auto const* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay();
        auto const scale = display != nullptr ? (float) display->scale : 1.0f;
        return (c.getScreenBounds().toFloat() * scale).toNearestInt();
    }
}

std::unique_ptr<LayoutProbe> LayoutProbe::from_environment()
{
    auto const path = juce::SystemStats::getEnvironmentVariable ("KF_LAYOUT_PROBE", {});

    if (path.isEmpty() || ! juce::File::isAbsolutePath (path))
        return nullptr;

    return std::make_unique<LayoutProbe> (juce::File (path));
}

LayoutProbe::LayoutProbe (juce::File target_file) : target (std::move (target_file))
{
    if (g_probe_pipe[0] == -1 && ::pipe2 (g_probe_pipe, O_NONBLOCK | O_CLOEXEC) != 0)
        return;

    juce::LinuxEventLoop::registerFdCallback (g_probe_pipe[0], [this] (int fd) { on_pipe (fd); });
    std::signal (SIGUSR1, on_probe_signal);
    // The file's presence tells the driver that signals are answered from now on.
    write_now();
}

LayoutProbe::~LayoutProbe()
{
    std::signal (SIGUSR1, SIG_IGN);

    if (g_probe_pipe[0] != -1)
        juce::LinuxEventLoop::unregisterFdCallback (g_probe_pipe[0]);
}

void LayoutProbe::on_pipe (int fd)
{
    char bytes[16];
    bool signalled = false;

    while (::read (fd, bytes, sizeof (bytes)) > 0)
        signalled = true;

    if (! signalled)
        return;

    // The driver's input first, then what its handling posted.
    dispatch_waiting_x_events();
    write_behind_posted (posted_generations);
}

void LayoutProbe::write_behind_posted (int generations)
{
    // The queue delivers in order: this message comes after everything posted before it.
    juce::MessageManager::callAsync ([this, alive = std::weak_ptr<int> (m_alive), generations]
    {
        if (alive.expired())
            return;

        dispatch_waiting_x_events();

        if (generations > 1)
        {
            write_behind_posted (generations - 1);
            return;
        }

        // A repaint may read more input into Xlib's queue, so once more after.
        repaint_pending();
        dispatch_waiting_x_events();
        write_now();
    });
}

void LayoutProbe::describe (juce::Component& component, int depth, juce::StringArray& lines)
{
    if (! component.isVisible() || component.getBounds().isEmpty())
        return;

    auto const b = physical_bounds (component);
    lines.add (juce::String (depth) + "\t" + kind_of (component) + "\t" + field (component.getName()) + "\t"
               + field (component.getComponentID()) + "\t" + field (text_of (component)) + "\t"
               + juce::String (b.getX()) + " " + juce::String (b.getY()) + " " + juce::String (b.getWidth()) + " "
               + juce::String (b.getHeight()) + "\t" + flags_of (component));

    for (auto* child : component.getChildren())
        describe (*child, depth + 1, lines);
}

juce::String LayoutProbe::describe_desktop()
{
    auto& desktop = juce::Desktop::getInstance();
    juce::StringArray lines;

    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* window = desktop.getComponent (i); window != nullptr && window->isShowing())
            describe (*window, 0, lines);

    return lines.joinIntoString ("\n");
}

void LayoutProbe::repaint_pending()
{
    for (int i = 0; i < juce::ComponentPeer::getNumPeers(); ++i)
        juce::ComponentPeer::getPeer (i)->performAnyPendingRepaintsNow();
}

juce::Result LayoutProbe::write_now()
{
    repaint_pending();

    ++sequence;
    // The driver reads the file at once; no power cut is to be outlived, so the system's own
    // write-back will do.
    return kel_app::write_file_atomically (target, "sequence " + juce::String (sequence) + "\n" + describe_desktop() + "\n",
                                           kel_app::Durability::batched);
}

} // namespace kel_platform
