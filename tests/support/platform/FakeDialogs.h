#pragma once

#include "platform/Dialogs.h"

#include <deque>
#include <thread>
#include <variant>
#include <vector>

namespace kf_test
{

// Records every dialog the code opens and answers it from a script.
// Answers are taken in order; a dialog with no scripted answer is cancelled.
// With hold_open set, dialogs stay open until answer_open() or dismiss_all().
class FakeDialogs : public kel_platform::Dialogs
{
public:
    struct Record
    {
        Kind kind;
        juce::String title;
        juce::String text;
        juce::StringArray buttons;
        juce::File start;       // where a chooser opened
        int max_length = -1;    // a text prompt's limit
        juce::String initial;   // what a text prompt's field held when it opened
        std::vector<juce::Rectangle<int>> keep_clear;   // what a question must leave in view (screen)
    };

    // An int answers a box of buttons with the index of the one pressed.
    using Answer = std::variant<bool, juce::String, juce::File, int>;

    void script (Answer answer) { m_script.push_back (std::move (answer)); }
    // Forgets the answers no dialog took.
    void clear_script() { m_script.clear(); }

    std::vector<Record> const& records() const { return m_records; }
    // The information alerts shown so far, each as "title | text".
    juce::StringArray alerts() const
    {
        juce::StringArray texts;

        for (auto const& r : m_records)
            if (r.kind == kel_platform::Dialogs::Kind::info)
                texts.add (r.title + " | " + r.text);

        return texts;
    }
    Record const& last() const { return m_records.back(); }
    void clear() { m_records.clear(); }

    bool hold_open = false;
    // Tasks: cancel_tasks makes their progress report a press of Cancel; threaded_tasks runs
    // their work on a thread of its own and hands on_done to the message thread, as the task
    // window does (the threads are joined by join_tasks and the destructor).
    bool cancel_tasks = false;
    bool threaded_tasks = false;
    // A task is cancelled once it reports this much progress (Cancel pressed while that step runs).
    double cancel_at_progress = 2.0;
    void join_tasks();
    ~FakeDialogs() override;
    // Answers the oldest open dialog from the script; false when none is open.
    bool answer_open();

    void show_info (juce::String const& title, juce::String const& text, std::function<void()> on_close) override;
    void show_warning (juce::String const& title, juce::String const& text, std::function<void()> on_close) override;
    void ask_ok_cancel (juce::String const& title, juce::String const& text, juce::String const& ok_text,
                        juce::String const& cancel_text, std::function<void (bool)> on_answer) override;
    void ask_ok_cancel (Question const& question, std::function<void (bool)> on_answer) override;
    void ask_text (juce::String const& title, juce::String const& text, juce::String const& initial_text,
                   std::function<void (bool, juce::String const&)> on_answer) override;
    // A typed answer longer than the prompt's limit is cut, as the field cuts what is typed.
    void ask_text (Text_Prompt const& prompt, std::function<void (bool, juce::String const&)> on_answer) override;
    // A String answer types it and presses the first button; an int presses that button over
    // the initial text; no answer is Escape (no_choice).
    void ask_text_choice (Text_Prompt const& prompt, juce::StringArray const& buttons,
                          std::function<void (int, juce::String const&)> on_answer) override;
    // An int answer presses that button, true the first; no answer is Escape (no_choice).
    void ask_choice (juce::String const& title, juce::String const& text, juce::StringArray const& buttons,
                     std::function<void (int)> on_answer) override;
    void choose_file_to_open (juce::String const& title, juce::File const& start, juce::String const& patterns,
                              std::function<void (juce::File const&)> on_chosen) override;
    void choose_file_to_save (juce::String const& title, juce::File const& start, juce::String const& patterns,
                              std::function<void (juce::File const&)> on_chosen) override;
    void choose_folder (juce::String const& title, juce::File const& start,
                        std::function<void (juce::File const&)> on_chosen) override;
    void run_task (juce::String const& title, std::function<bool (Progress&)> work,
                   std::function<void (bool)> on_done) override;

    int num_open() const override { return static_cast<int> (m_open.size()); }
    void dismiss_all() override;
    // dismiss_all answers what the answers open as well.
    void dismiss_with_follow_ups() override { dismiss_all(); }

private:
    // Called with the scripted answer, or with no answer for a cancel.
    using Responder = std::function<void (Answer const*)>;

    void open (Record record, Responder responder);

    std::vector<Record> m_records;
    std::deque<Answer> m_script;
    std::deque<Responder> m_open;
    std::vector<std::thread> m_task_threads;
};

} // namespace kf_test
