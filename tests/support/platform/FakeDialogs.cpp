/*
 * Turns each dialog call into a stored record plus a responder, a closure that translates a
 * scripted answer into the caller's callback. open() queues both and, unless dialogs are held
 * open, has answer_open() run the oldest responder at once, so callbacks then run inside the call
 * that opened the dialog. Tasks take another path: run_task() records them but neither queues them
 * nor takes from the script, and runs the work inline or on a thread that join_tasks() waits for.
 */
#include "support/platform/FakeDialogs.h"

#include <juce_events/juce_events.h>

#include <atomic>

namespace kf_test
{

namespace
{
    // Null for an answer of another type as well as for none, so a mismatched script entry reads
    // like a cancel, though it is used up all the same.
    template <typename T>
    T const* as (FakeDialogs::Answer const* answer)
    {
        return answer != nullptr ? std::get_if<T> (answer) : nullptr;
    }

    class Fake_Progress : public kel_platform::Dialogs::Progress
    {
    public:
        Fake_Progress (bool cancel, double cancel_at) : m_cancel (cancel), m_cancel_at (cancel_at) {}

        void set_progress (double fraction) override
        {
            // The flag latches: with a limit of 0.5, reports of 0.25 and then 0.5 set it on the
            // second, and a lower report later does not clear it. Fractions up to 1 do not reach
            // the default limit of 2.0.
            if (fraction >= m_cancel_at)
                m_cancel = true;
        }

        void set_status (juce::String const&) override {}
        bool should_cancel() const override { return m_cancel; }

    private:
        std::atomic<bool> m_cancel;
        double const m_cancel_at;
    };
}

void FakeDialogs::open (Record record, Responder responder)
{
    // Recorded before the answer runs, so the callback, and any dialog it opens in turn, finds
    // this one already in the records.
    m_records.push_back (std::move (record));
    m_open.push_back (std::move (responder));

    if (! hold_open)
        answer_open();
}

bool FakeDialogs::answer_open()
{
    if (m_open.empty())
        return false;

    // Taken off the queue before it is called: its callback may open another dialog and re-enter
    // this method, which would otherwise find the same responder at the front.
    auto responder = std::move (m_open.front());
    m_open.pop_front();

    if (m_script.empty())
    {
        responder (nullptr);
    }
    else
    {
        // Popped first for the same reason. With the script true, "abc", a question whose callback
        // asks for text gets true and the nested prompt gets "abc".
        auto answer = std::move (m_script.front());
        m_script.pop_front();
        responder (&answer);
    }

    return true;
}

void FakeDialogs::dismiss_all()
{
    // Cancels without taking from the script. Testing the queue on each pass also catches dialogs
    // that the callbacks add while hold_open is set.
    while (! m_open.empty())
    {
        auto responder = std::move (m_open.front());
        m_open.pop_front();
        responder (nullptr);
    }
}

void FakeDialogs::show_info (juce::String const& title, juce::String const& text, std::function<void()> on_close)
{
    // An alert uses up a script entry like other dialogs but ignores its value, so a script needs
    // an entry for it ahead of the answers meant for later dialogs.
    open ({ Kind::info, title, text, { "OK" } }, [on_close] (Answer const*) { if (on_close) on_close(); });
}

void FakeDialogs::show_warning (juce::String const& title, juce::String const& text, std::function<void()> on_close)
{
    open ({ Kind::warning, title, text, { "OK" } }, [on_close] (Answer const*) { if (on_close) on_close(); });
}

void FakeDialogs::ask_ok_cancel (juce::String const& title, juce::String const& text, juce::String const& ok_text,
                                 juce::String const& cancel_text, std::function<void (bool)> on_answer)
{
    open ({ Kind::question, title, text, { ok_text, cancel_text } }, [on_answer] (Answer const* answer)
    {
        auto const* ok = as<bool> (answer);
        on_answer (ok != nullptr && *ok);
    });
}

void FakeDialogs::ask_ok_cancel (Question const& question, std::function<void (bool)> on_answer)
{
    Record record { Kind::question, question.title, question.text, { question.ok_text, question.cancel_text } };
    record.keep_clear = question.keep_clear;
    open (std::move (record), [on_answer] (Answer const* answer)
    {
        auto const* ok = as<bool> (answer);
        on_answer (ok != nullptr && *ok);
    });
}

void FakeDialogs::ask_text (juce::String const& title, juce::String const& text, juce::String const& initial_text,
                            std::function<void (bool, juce::String const&)> on_answer)
{
    Record record { Kind::text_entry, title, text, { "OK", "Cancel" } };
    record.initial = initial_text;
    // The initial text is captured by copy, since a held dialog can be answered after the caller's
    // string has gone.
    open (std::move (record), [on_answer, initial_text] (Answer const* answer)
    {
        if (auto const* typed = as<juce::String> (answer))
            on_answer (true, *typed);
        else
            on_answer (false, initial_text);
    });
}

void FakeDialogs::ask_text (Text_Prompt const& prompt, std::function<void (bool, juce::String const&)> on_answer)
{
    Record record { Kind::text_entry, prompt.title, prompt.text, { "Ok", "Cancel" } };
    record.max_length = prompt.max_length;
    record.initial = prompt.initial;
    open (std::move (record), [on_answer, prompt] (Answer const* answer)
    {
        // A negative limit means no cut; a limit of 4 turns "Strings" into "Stri".
        if (auto const* typed = as<juce::String> (answer))
            on_answer (true, prompt.max_length >= 0 ? typed->substring (0, prompt.max_length) : *typed);
        else
            on_answer (false, prompt.initial);
    });
}

void FakeDialogs::ask_text_choice (Text_Prompt const& prompt, juce::StringArray const& buttons,
                                   std::function<void (int, juce::String const&)> on_answer)
{
    Record record { Kind::text_entry, prompt.title, prompt.text, buttons };
    record.max_length = prompt.max_length;
    record.initial = prompt.initial;
    open (std::move (record), [on_answer, prompt, count = buttons.size()] (Answer const* answer)
    {
        // Typed text counts as button 0, so it needs at least one button. An index must lie in 0
        // to count - 1: with two buttons, 1 is passed on with the initial text, while 2 ends as
        // no_choice.
        if (auto const* typed = as<juce::String> (answer); typed != nullptr && count > 0)
            on_answer (0, prompt.max_length >= 0 ? typed->substring (0, prompt.max_length) : *typed);
        else if (auto const* index = as<int> (answer); index != nullptr && juce::isPositiveAndBelow (*index, count))
            on_answer (*index, prompt.initial);
        else
            on_answer (no_choice, prompt.initial);
    });
}

void FakeDialogs::ask_choice (juce::String const& title, juce::String const& text, juce::StringArray const& buttons,
                              std::function<void (int)> on_answer)
{
    open ({ Kind::choice, title, text, buttons }, [on_answer, count = buttons.size()] (Answer const* answer)
    {
        auto choice = no_choice;

        // False, a wrong type and an index out of range all leave no_choice.
        if (auto const* index = as<int> (answer); index != nullptr && juce::isPositiveAndBelow (*index, count))
            choice = *index;
        else if (auto const* ok = as<bool> (answer); ok != nullptr && *ok && count > 0)
            choice = 0;

        on_answer (choice);
    });
}

void FakeDialogs::choose_file_to_open (juce::String const& title, juce::File const& start, juce::String const& patterns,
                                       std::function<void (juce::File const&)> on_chosen)
{
    // The patterns go into the record's text field. A cancel still calls on_chosen, with a default
    // File.
    open ({ Kind::open_file, title, patterns, {}, start }, [on_chosen] (Answer const* answer)
    {
        auto const* file = as<juce::File> (answer);
        on_chosen (file != nullptr ? *file : juce::File());
    });
}

void FakeDialogs::choose_file_to_save (juce::String const& title, juce::File const& start, juce::String const& patterns,
                                       std::function<void (juce::File const&)> on_chosen)
{
    open ({ Kind::save_file, title, patterns, {}, start }, [on_chosen] (Answer const* answer)
    {
        auto const* file = as<juce::File> (answer);
        on_chosen (file != nullptr ? *file : juce::File());
    });
}

void FakeDialogs::choose_folder (juce::String const& title, juce::File const& start,
                                 std::function<void (juce::File const&)> on_chosen)
{
    open ({ Kind::folder, title, {}, {}, start }, [on_chosen] (Answer const* answer)
    {
        auto const* file = as<juce::File> (answer);
        on_chosen (file != nullptr ? *file : juce::File());
    });
}

void FakeDialogs::run_task (juce::String const& title, std::function<bool (Progress&)> work,
                            std::function<void (bool)> on_done)
{
    m_records.push_back ({ Kind::task, title, {}, {} });

    if (threaded_tasks)
    {
        // The cancel settings are copied on the calling thread, so changing them later does not
        // affect a task already started.
        m_task_threads.emplace_back ([work = std::move (work), on_done = std::move (on_done), cancel = cancel_tasks,
                                      cancel_at = cancel_at_progress]
        {
            Fake_Progress progress (cancel, cancel_at);
            auto const completed = work (progress);
            // This only posts the result: on_done runs when the message loop is pumped, which can
            // be after join_tasks() has returned.
            juce::MessageManager::callAsync ([on_done, completed] { if (on_done) on_done (completed); });
        });
        return;
    }

    // The work runs at once on the calling thread; tests see its effects straight away.
    Fake_Progress progress (cancel_tasks, cancel_at_progress);
    auto const completed = work (progress);

    if (on_done)
        on_done (completed);
}

void FakeDialogs::join_tasks()
{
    for (auto& thread : m_task_threads)
        thread.join();

    // A joined thread cannot be joined again, so the list is emptied for the next call, the
    // destructor's included.
    m_task_threads.clear();
}

FakeDialogs::~FakeDialogs()
{
    // Destroying a std::thread that is still joinable terminates the process.
    join_tasks();
}

} // namespace kf_test
