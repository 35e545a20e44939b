#include "platform/JuceDialogs.h"

#include "kel_app/KnobforgeDynamicAlertWindow.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <optional>
#include <thread>

namespace kel_platform
{

namespace
{
    constexpr int cancel_result = 0;
    constexpr int ok_result = 1;

    // How often the progress window shows what the task's thread reported.
    constexpr int progress_interval_ms = 40;

    // New windows stay above a host's always-on-top windows.
    bool any_always_on_top_window()
    {
        auto& desktop = juce::Desktop::getInstance();

        for (int i = 0; i < desktop.getNumComponents(); ++i)
            if (auto* c = desktop.getComponent (i); c != nullptr && c->isAlwaysOnTop() && c->isShowing())
                return true;

        return false;
    }

    void open_modal (juce::Component& window, juce::ModalComponentManager::Callback* callback)
    {
        window.setAlwaysOnTop (any_always_on_top_window());
        window.enterModalState (true, callback, false);
    }
}

//==============================================================================
// One open window and the answer it owes.
class JuceDialogs::Open_Dialog
{
public:
    virtual ~Open_Dialog() = default;

    // Closes the window, then delivers the answer of the result. Called once.
    virtual void finish (int result) = 0;
    // The window ended its modal state with the result. Most dialogs then finish.
    virtual bool finishes_when_closed() const { return true; }
    virtual void window_closed (int) {}
    // Dismissal of a dialog that cannot answer at once: true when it answers later.
    virtual bool dismiss_later() { return false; }
    // The window on screen; null when none.
    virtual juce::Component* window() const = 0;

    int id = 0;
    bool with_follow_ups = false;   // dismissed with what its answer opens (dismiss_with_follow_ups)
};

//==============================================================================
// An alert window: an alert, a question or a text prompt.
class JuceDialogs::Window_Dialog : public Open_Dialog, private juce::Timer
{
public:
    using Answer = std::function<void (int result, juce::String const& field_text)>;

    Window_Dialog (juce::AlertWindow* window, juce::String field, Answer answer)
        : m_window (window), m_field (std::move (field)), m_answer (std::move (answer))
    {
        if (m_field.isNotEmpty())
            startTimer (field_focus_interval_ms);
    }

    ~Window_Dialog() override { stopTimer(); }

    juce::Component* window() const override { return m_window.get(); }

    void finish (int result) override
    {
        auto const text = m_field.isNotEmpty() ? m_window->getTextEditorContents (m_field) : juce::String();
        auto answer = std::move (m_answer);
        m_window.reset();

        if (answer)
            answer (result, text);
    }

private:
    // A name box opens with the keys in its field. The window system gives a new window the focus
    // in its own time, and with no window manager only when it is asked again once the window is
    // mapped: the field asks until it has had the keys once, for a while at most.
    void timerCallback() override
    {
        auto* field = m_window != nullptr ? m_window->getTextEditor (m_field) : nullptr;

        if (field == nullptr || field->hasKeyboardFocus (false) || ++m_focus_asks > field_focus_asks)
        {
            stopTimer();
            return;
        }

        if (field->isShowing())
            field->grabKeyboardFocus();
    }

    static constexpr int field_focus_interval_ms = 50;
    static constexpr int field_focus_asks = 40;

    std::unique_ptr<juce::AlertWindow> m_window;
    juce::String const m_field;   // the text field whose contents the answer reads; empty: none
    Answer m_answer;
    int m_focus_asks = 0;
};

//==============================================================================
// A JUCE file chooser (its own dialog box, not the system's).
class JuceDialogs::Chooser_Dialog : public Open_Dialog, private juce::FocusChangeListener
{
public:
    using Answer = std::function<void (juce::File const&)>;

    // is_ours tells the windows of the other open dialogs, which the box must not close.
    Chooser_Dialog (juce::String const& title, juce::File const& start, juce::String const& patterns, Answer answer,
                    std::function<bool (juce::Component*)> is_ours)
        : m_chooser (std::make_unique<juce::FileChooser> (title, start, patterns, false)),
          m_answer (std::move (answer)),
          m_is_ours (std::move (is_ours))
    {
    }

    juce::Component* window() const override { return m_box.getComponent(); }

    ~Chooser_Dialog() override
    {
        juce::Desktop::getInstance().removeFocusChangeListener (this);
        close_alerts_above_box();
    }

    void launch (int flags, std::function<void (juce::FileChooser const&)> on_finished)
    {
        m_chooser->launchAsync (flags, std::move (on_finished));
        // The dialog box enters its modal state at once, on top of the others.
        m_box = juce::Component::getCurrentlyModalComponent();

        if (m_box == nullptr)
            return;

        m_name_field = name_field (*m_box);

        if (m_name_field == nullptr || m_name_field->isReadOnly())
        {
            m_name_field = nullptr;
            return;
        }

        juce::Desktop::getInstance().addFocusChangeListener (this);
        m_name_field->grabKeyboardFocus();
    }

    // The chooser holds the choice; with the cancel result (a dismissal) the answer is no file.
    void finish (int result) override
    {
        auto const file = result != cancel_result ? m_chooser->getResult() : juce::File();
        auto answer = std::move (m_answer);
        close_alerts_above_box();
        m_chooser.reset();

        if (answer)
            answer (file);
    }

private:
    // Every box opens with the keys in its name field, as every name box of ours does: a name
    // typed at once names the file (or the folder), and Return saves under it, opens the file or
    // goes into the folder. The box's window takes the focus itself whenever the window system
    // grants it (which comes in its own time): the focus goes on to the field then.
    void globalFocusChanged (juce::Component* focused) override
    {
        if (focused != nullptr && focused == m_box.getComponent() && m_name_field != nullptr && m_name_field->isShowing())
            m_name_field->grabKeyboardFocus();
    }

    // The file browser's name field: the text field among the browser's own children.
    static juce::TextEditor* name_field (juce::Component& c)
    {
        if (dynamic_cast<juce::FileBrowserComponent*> (&c) != nullptr)
        {
            for (auto* child : c.getChildren())
                if (auto* field = dynamic_cast<juce::TextEditor*> (child))
                    return field;

            return nullptr;
        }

        for (auto* child : c.getChildren())
            if (auto* field = name_field (*child))
                return field;

        return nullptr;
    }

    // The box's own questions (replace an existing file? a new folder's name) sit above it and
    // would be left on screen when the box goes; they delete themselves once out of the modal state.
    void close_alerts_above_box()
    {
        if (m_box == nullptr || ! m_box->isCurrentlyModal (false))
            return;

        juce::Array<juce::Component::SafePointer<juce::Component>> above;
        auto& modal = *juce::ModalComponentManager::getInstance();

        for (int i = 0; i < modal.getNumModalComponents(); ++i)
        {
            auto* c = modal.getModalComponent (i);

            if (c == nullptr || c == m_box.getComponent())
                break;

            if (dynamic_cast<juce::AlertWindow*> (c) != nullptr && ! m_is_ours (c))
                above.add (c);
        }

        for (auto& c : above)
            if (c != nullptr)
                c->exitModalState (cancel_result);
    }

    std::unique_ptr<juce::FileChooser> m_chooser;
    juce::Component::SafePointer<juce::Component> m_box;   // the chooser's dialog box, owned by the chooser
    juce::Component::SafePointer<juce::TextEditor> m_name_field;   // the box's name field; null when it has none that takes typing
    Answer m_answer;
    std::function<bool (juce::Component*)> const m_is_ours;
};

//==============================================================================
// What a task's thread reports, read by its window.
// Threads: set_progress, set_status and should_cancel on the task's thread; the rest on the
// message thread.
class Task_Progress : public Dialogs::Progress
{
public:
    void set_progress (double fraction) override { m_fraction = juce::jlimit (0.0, 1.0, fraction); }

    void set_status (juce::String const& text) override
    {
        std::lock_guard<std::mutex> const lock (m_status_lock);
        m_status = text;
        m_status_changed = true;
    }

    bool should_cancel() const override { return m_cancel; }

    void cancel() { m_cancel = true; }
    double fraction() const { return m_fraction; }

    // The status text when it changed since the last call.
    std::optional<juce::String> take_status()
    {
        std::lock_guard<std::mutex> const lock (m_status_lock);

        if (! m_status_changed)
            return std::nullopt;

        m_status_changed = false;
        return m_status;
    }

    void set_done (bool completed)
    {
        m_completed = completed;
        m_done = true;
    }

    bool done() const { return m_done; }
    bool completed() const { return m_completed; }

private:
    std::atomic<double> m_fraction { 0.0 };
    std::atomic<bool> m_cancel { false };
    std::atomic<bool> m_done { false };
    std::atomic<bool> m_completed { false };   // written before m_done
    std::mutex m_status_lock;
    juce::String m_status;                     // m_status_lock
    bool m_status_changed = false;             // m_status_lock
};

// A task's thread and its progress window. The entry stays open until the thread has ended.
class JuceDialogs::Task_Dialog : public Open_Dialog, private juce::Timer
{
public:
    explicit Task_Dialog (std::function<void (bool)> on_done) : m_on_done (std::move (on_done)) {}

    ~Task_Dialog() override
    {
        stopTimer();
        m_progress->cancel();
        join();
    }

    // Opens the window and starts the work on its own thread. on_stopped(result) is called on
    // the message thread once the work has returned, and deletes this object.
    void start (juce::String const& title, std::function<bool (Progress&)> work,
                juce::ModalComponentManager::Callback* on_window_closed, std::function<void (int)> on_stopped)
    {
        m_on_stopped = std::move (on_stopped);
        auto& laf = juce::LookAndFeel::getDefaultLookAndFeel();
        m_window.reset (laf.createAlertWindow (title, {}, "Cancel", {}, {}, juce::MessageBoxIconType::NoIcon, 1, nullptr));
        m_window->addProgressBarComponent (m_shown_fraction);
        open_modal (*m_window, on_window_closed);

        m_thread = std::thread ([progress = m_progress, work = std::move (work)]
        {
            progress->set_done (work (*progress));
        });

        startTimer (progress_interval_ms);
    }

    juce::Component* window() const override { return m_window.get(); }

    // Cancel pressed: the work is asked to stop; the window stays until it has.
    bool finishes_when_closed() const override { return false; }

    void window_closed (int) override
    {
        m_progress->cancel();

        if (m_window != nullptr)
            for (auto* child : m_window->getChildren())
                if (auto* button = dynamic_cast<juce::Button*> (child))
                    button->setEnabled (false);
    }

    bool dismiss_later() override
    {
        m_progress->cancel();
        m_window.reset();
        return true;
    }

    void finish (int result) override
    {
        stopTimer();
        join();
        m_window.reset();
        auto on_done = std::move (m_on_done);

        if (on_done)
            on_done (result == ok_result);
    }

private:
    void timerCallback() override
    {
        m_shown_fraction = m_progress->fraction();

        if (auto status = m_progress->take_status(); status && m_window != nullptr)
            m_window->setMessage (*status);

        if (m_progress->done())
        {
            auto const completed = m_progress->completed() && ! m_progress->should_cancel();
            // Deletes this object, so the call runs from a copy and nothing may follow.
            auto const on_stopped = m_on_stopped;
            on_stopped (completed ? ok_result : cancel_result);
        }
    }

    void join()
    {
        if (m_thread.joinable())
            m_thread.join();
    }

    std::function<void (int)> m_on_stopped;
    std::function<void (bool)> m_on_done;
    std::shared_ptr<Task_Progress> const m_progress = std::make_shared<Task_Progress>();
    double m_shown_fraction = 0.0;   // read by the window's progress bar
    std::unique_ptr<juce::AlertWindow> m_window;
    std::thread m_thread;
};

//==============================================================================
JuceDialogs::JuceDialogs (PlatformInfo const& info) : m_info (info)
{
}

JuceDialogs::~JuceDialogs()
{
    // Windows close without answering; running tasks are cancelled and waited for. The list is
    // emptied first, so that nothing closing looks into it.
    auto open = std::move (m_open);
    m_open.clear();

    while (! open.empty())
        open.pop_back();
}

bool JuceDialogs::owns (juce::Component* window) const
{
    return std::any_of (m_open.begin(), m_open.end(), [window] (auto const& d) { return d->window() == window; });
}

int JuceDialogs::add (std::unique_ptr<Open_Dialog> dialog)
{
    dialog->id = m_next_id++;
    m_open.push_back (std::move (dialog));
    return m_open.back()->id;
}

JuceDialogs::Open_Dialog* JuceDialogs::find (int id) const
{
    for (auto const& dialog : m_open)
        if (dialog->id == id)
            return dialog.get();

    return nullptr;
}

void JuceDialogs::finish (int id, int result)
{
    auto const it = std::find_if (m_open.begin(), m_open.end(), [id] (auto const& d) { return d->id == id; });

    if (it == m_open.end())
        return;   // already answered (dismissed)

    auto dialog = std::move (*it);
    m_open.erase (it);
    auto const first_opened = m_next_id;
    dialog->finish (result);

    if (dialog->with_follow_ups)
        dismiss_follow_ups_from (first_opened);
}

juce::ModalComponentManager::Callback* JuceDialogs::on_window_closed (int id)
{
    return juce::ModalCallbackFunction::create ([self = juce::WeakReference<JuceDialogs> (this), id] (int result)
    {
        if (auto* dialogs = self.get())
            dialogs->window_closed (id, result);
    });
}

void JuceDialogs::window_closed (int id, int result)
{
    auto* dialog = find (id);

    if (dialog == nullptr)
        return;

    if (dialog->finishes_when_closed())
        finish (id, result);
    else
        dialog->window_closed (result);
}

void JuceDialogs::dismiss_all()
{
    JUCE_ASSERT_MESSAGE_THREAD

    // Only what is open now: an answer may open something new, which stays.
    std::vector<int> ids;

    for (auto const& dialog : m_open)
        ids.push_back (dialog->id);

    for (auto const id : ids)
        if (auto* dialog = find (id); dialog != nullptr && ! dialog->dismiss_later())
            finish (id, cancel_result);
}

void JuceDialogs::dismiss_with_follow_ups()
{
    JUCE_ASSERT_MESSAGE_THREAD

    dismiss_follow_ups_from (0);
}

void JuceDialogs::dismiss_follow_ups_from (int first)
{
    if (m_follow_up_depth >= max_follow_up_depth)
        return;

    juce::ScopedValueSetter<int> const deeper (m_follow_up_depth, m_follow_up_depth + 1);
    std::vector<int> ids;

    for (auto const& dialog : m_open)
        if (dialog->id >= first)
            ids.push_back (dialog->id);

    // A task answers once its work has stopped; finish dismisses what that answer opens then.
    for (auto const id : ids)
    {
        auto* dialog = find (id);

        if (dialog == nullptr)
            continue;

        dialog->with_follow_ups = true;

        if (! dialog->dismiss_later())
            finish (id, cancel_result);
    }
}

//==============================================================================
void JuceDialogs::show_alert (juce::MessageBoxIconType icon, juce::String const& title, juce::String const& text,
                              std::function<void()> on_close)
{
    JUCE_ASSERT_MESSAGE_THREAD

    auto& laf = juce::LookAndFeel::getDefaultLookAndFeel();
    auto* window = laf.createAlertWindow (title, text, "OK", {}, {}, icon, 1, nullptr);
    auto const id = add (std::make_unique<Window_Dialog> (window, juce::String(), [on_close] (int, juce::String const&)
    {
        if (on_close)
            on_close();
    }));

    open_modal (*window, on_window_closed (id));
}

void JuceDialogs::show_info (juce::String const& title, juce::String const& text, std::function<void()> on_close)
{
    show_alert (juce::MessageBoxIconType::InfoIcon, title, text, std::move (on_close));
}

void JuceDialogs::show_warning (juce::String const& title, juce::String const& text, std::function<void()> on_close)
{
    show_alert (juce::MessageBoxIconType::WarningIcon, title, text, std::move (on_close));
}

void JuceDialogs::ask_ok_cancel (juce::String const& title, juce::String const& text, juce::String const& ok_text,
                                 juce::String const& cancel_text, std::function<void (bool)> on_answer)
{
    ask_ok_cancel (Question { title, text, ok_text, cancel_text, {} }, std::move (on_answer));
}

juce::Rectangle<int> JuceDialogs::place_clear_of (juce::Rectangle<int> window,
                                                  std::vector<juce::Rectangle<int>> const& keep_clear,
                                                  juce::Rectangle<int> user_area)
{
    constexpr int gap = 8;
    auto const hides = [&keep_clear] (juce::Rectangle<int> r)
    {
        return std::any_of (keep_clear.begin(), keep_clear.end(), [r] (auto const& k) { return r.intersects (k); });
    };

    if (! hides (window))
        return window;

    std::optional<juce::Rectangle<int>> best;
    auto const distance = [window] (juce::Rectangle<int> r) { return r.getCentre().getDistanceFrom (window.getCentre()); };

    for (auto const& k : keep_clear)
    {
        for (auto candidate : { window.withY (k.getBottom() + gap), window.withBottomY (k.getY() - gap),
                                window.withX (k.getRight() + gap), window.withRightX (k.getX() - gap) })
        {
            // Slid along the side it was put on until it is on the display.
            candidate = candidate.constrainedWithin (user_area);

            if (user_area.contains (candidate) && ! hides (candidate) && (! best || distance (candidate) < distance (*best)))
                best = candidate;
        }
    }

    return best.value_or (window);
}

void JuceDialogs::ask_ok_cancel (Question const& question, std::function<void (bool)> on_answer)
{
    JUCE_ASSERT_MESSAGE_THREAD

    // Two buttons: the first answers 1 (also Return), the second 0 (also Escape).
    auto& laf = juce::LookAndFeel::getDefaultLookAndFeel();
    auto* window = laf.createAlertWindow (question.title, question.text, question.ok_text, question.cancel_text, {},
                                          juce::MessageBoxIconType::QuestionIcon, 2, nullptr);

    if (! question.keep_clear.empty())
        window->setBounds (place_clear_of (window->getBounds(), question.keep_clear, m_info.user_area()));
    auto const id = add (std::make_unique<Window_Dialog> (window, juce::String(),
                                                          [on_answer] (int result, juce::String const&)
    {
        if (on_answer)
            on_answer (result == ok_result);
    }));

    open_modal (*window, on_window_closed (id));
}

void JuceDialogs::ask_text (juce::String const& title, juce::String const& text, juce::String const& initial_text,
                            std::function<void (bool, juce::String const&)> on_answer)
{
    ask_text (Text_Prompt { title, text, initial_text, -1 }, std::move (on_answer));
}

void JuceDialogs::ask_text (Text_Prompt const& prompt, std::function<void (bool, juce::String const&)> on_answer)
{
    JUCE_ASSERT_MESSAGE_THREAD

    auto* window = new kel_app::KnobforgeDynamicAlertWindow (prompt.title, prompt.text);
    window->add_text_editor (text_field_name, prompt.initial, prompt.max_length, -1, true);
    window->add_button ("Ok", ok_result, juce::KeyPress (juce::KeyPress::returnKey));
    window->add_button ("Cancel", cancel_result);
    window->pre_launch (false, m_info.user_area());

    auto const id = add (std::make_unique<Window_Dialog> (window, text_field_name,
                                                          [on_answer, initial = prompt.initial] (int result, juce::String const& typed)
    {
        if (on_answer)
            on_answer (result == ok_result, result == ok_result ? typed : initial);
    }));

    open_modal (*window, on_window_closed (id));
}

void JuceDialogs::ask_text_choice (Text_Prompt const& prompt, juce::StringArray const& buttons,
                                   std::function<void (int, juce::String const&)> on_answer)
{
    JUCE_ASSERT_MESSAGE_THREAD

    auto* window = new kel_app::KnobforgeDynamicAlertWindow (prompt.title, prompt.text);
    window->add_text_editor (text_field_name, prompt.initial, prompt.max_length, -1, true);

    // Button i ends the window with i + 1; Escape and closing it end it with cancel_result.
    for (int i = 0; i < buttons.size(); ++i)
        window->add_button (buttons[i], i + 1, i == 0 ? juce::KeyPress (juce::KeyPress::returnKey) : juce::KeyPress());

    window->pre_launch (false, m_info.user_area());

    auto const id = add (std::make_unique<Window_Dialog> (window, text_field_name,
                                                          [on_answer, initial = prompt.initial] (int result, juce::String const& typed)
    {
        if (on_answer)
            on_answer (result == cancel_result ? no_choice : result - 1, result == cancel_result ? initial : typed);
    }));

    open_modal (*window, on_window_closed (id));
}

void JuceDialogs::ask_choice (juce::String const& title, juce::String const& text, juce::StringArray const& buttons,
                              std::function<void (int)> on_answer)
{
    JUCE_ASSERT_MESSAGE_THREAD

    auto* window = new juce::AlertWindow (title, text, juce::MessageBoxIconType::WarningIcon);

    for (int i = 0; i < buttons.size(); ++i)
        window->addButton (buttons[i], i + 1);

    window->setEscapeKeyCancels (true);
    auto const id = add (std::make_unique<Window_Dialog> (window, juce::String(), [on_answer] (int result, juce::String const&)
    {
        if (on_answer)
            on_answer (result == cancel_result ? no_choice : result - 1);
    }));

    open_modal (*window, on_window_closed (id));
}

//==============================================================================
void JuceDialogs::choose (juce::String const& title, juce::File const& start, juce::String const& patterns, int flags,
                          std::function<void (juce::File const&)> on_chosen)
{
    JUCE_ASSERT_MESSAGE_THREAD

    auto dialog = std::make_unique<Chooser_Dialog> (title, start, patterns, std::move (on_chosen),
                                                    [this] (juce::Component* c) { return owns (c); });
    auto* chooser = dialog.get();
    auto const id = add (std::move (dialog));

    // The chooser holds the files chosen (none when cancelled).
    chooser->launch (flags, [self = juce::WeakReference<JuceDialogs> (this), id] (juce::FileChooser const&)
    {
        if (auto* dialogs = self.get())
            dialogs->finish (id, ok_result);
    });
}

void JuceDialogs::choose_file_to_open (juce::String const& title, juce::File const& start, juce::String const& patterns,
                                       std::function<void (juce::File const&)> on_chosen)
{
    choose (title, start, patterns, juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
            std::move (on_chosen));
}

void JuceDialogs::choose_file_to_save (juce::String const& title, juce::File const& start, juce::String const& patterns,
                                       std::function<void (juce::File const&)> on_chosen)
{
    choose (title, start, patterns,
            juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles
                | juce::FileBrowserComponent::warnAboutOverwriting,
            std::move (on_chosen));
}

void JuceDialogs::choose_folder (juce::String const& title, juce::File const& start,
                                 std::function<void (juce::File const&)> on_chosen)
{
    choose (title, start, {},
            juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectDirectories,
            std::move (on_chosen));
}

//==============================================================================
void JuceDialogs::run_task (juce::String const& title, std::function<bool (Progress&)> work,
                            std::function<void (bool)> on_done)
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (! work)
    {
        if (on_done)
            on_done (false);
        return;
    }

    auto dialog = std::make_unique<Task_Dialog> (std::move (on_done));
    auto* task = dialog.get();
    auto const id = add (std::move (dialog));
    task->start (title, std::move (work), on_window_closed (id), [this, id] (int result) { finish (id, result); });
}

} // namespace kel_platform
