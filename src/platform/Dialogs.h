#pragma once

#include <juce_core/juce_core.h>
#include <juce_graphics/juce_graphics.h>
#include <functional>
#include <vector>

namespace kel_platform
{

// Every window that asks the user something. All calls return at once; the answer
// arrives through the callback on the message thread.
class Dialogs
{
public:
    enum class Kind { info, warning, question, text_entry, open_file, save_file, folder, task, choice };

    // A text prompt: its field starts with initial and takes at most max_length characters
    // (-1: no limit).
    struct Text_Prompt
    {
        juce::String title;
        juce::String text;
        juce::String initial;
        int max_length = -1;
    };

    // An OK/Cancel question that must leave parts of the screen in view (what it names): its
    // window stands clear of every keep_clear area (screen coordinates) where the display has room
    // beside them, else where it would stand without them (centred).
    struct Question
    {
        juce::String title;
        juce::String text;
        juce::String ok_text;
        juce::String cancel_text;
        std::vector<juce::Rectangle<int>> keep_clear;
    };

    // The answer of a box with a row of buttons when none was pressed (Escape, closing it).
    static constexpr int no_choice = -1;

    // Progress of a task shown behind a progress window; callable from the task's thread.
    class Progress
    {
    public:
        virtual ~Progress() = default;
        virtual void set_progress (double fraction) = 0;
        virtual void set_status (juce::String const& text) = 0;
        virtual bool should_cancel() const = 0;
    };

    virtual ~Dialogs() = default;

    virtual void show_info (juce::String const& title, juce::String const& text,
                            std::function<void()> on_close = {}) = 0;
    virtual void show_warning (juce::String const& title, juce::String const& text,
                               std::function<void()> on_close = {}) = 0;
    // The alert of a store whose file could not be written: what names the file or files and
    // why, one a line; what the file held before is kept.
    void show_cannot_store (juce::String const& what)
    {
        show_warning ("Cannot Store", "Could not write:\n" + what + "\n\nWhat the file held before is kept.");
    }

    // on_answer(true) for the OK button.
    virtual void ask_ok_cancel (juce::String const& title, juce::String const& text,
                                juce::String const& ok_text, juce::String const& cancel_text,
                                std::function<void (bool)> on_answer) = 0;
    virtual void ask_ok_cancel (Question const& question, std::function<void (bool)> on_answer) = 0;
    // on_answer(ok, text)
    virtual void ask_text (juce::String const& title, juce::String const& text, juce::String const& initial_text,
                           std::function<void (bool, juce::String const&)> on_answer) = 0;
    // The same with a length limit on the field.
    virtual void ask_text (Text_Prompt const& prompt, std::function<void (bool, juce::String const&)> on_answer) = 0;
    // A text prompt with its own row of buttons, left to right, the first taking Return;
    // on_answer(index of the button pressed, the field's text), or (no_choice, the initial text)
    // when the window was closed or Escape was pressed.
    virtual void ask_text_choice (Text_Prompt const& prompt, juce::StringArray const& buttons,
                                  std::function<void (int, juce::String const&)> on_answer) = 0;
    // A warning box with one button per text, left to right; on_answer(index of the button
    // pressed), or no_choice when the box was closed or Escape was pressed.
    virtual void ask_choice (juce::String const& title, juce::String const& text, juce::StringArray const& buttons,
                             std::function<void (int)> on_answer) = 0;
    // The chosen file or folder, or an empty File when the user cancelled (Escape or closing the
    // window is a cancel). The save chooser opens on start and warns before it replaces a file.
    // Every chooser opens with the keys in its name field: a name typed at once is the file's.
    virtual void choose_file_to_open (juce::String const& title, juce::File const& start, juce::String const& patterns,
                                      std::function<void (juce::File const&)> on_chosen) = 0;
    virtual void choose_file_to_save (juce::String const& title, juce::File const& start, juce::String const& patterns,
                                      std::function<void (juce::File const&)> on_chosen) = 0;
    virtual void choose_folder (juce::String const& title, juce::File const& start,
                                std::function<void (juce::File const&)> on_chosen) = 0;
    // Runs work on a thread of its own behind a progress window; on_done(completed) afterwards.
    virtual void run_task (juce::String const& title, std::function<bool (Progress&)> work,
                           std::function<void (bool)> on_done) = 0;

    // Windows still open; quitting waits until there are none.
    virtual int num_open() const = 0;
    // Closes every open window as if cancelled.
    virtual void dismiss_all() = 0;
    // The same, and every window their answers open, at once or when a dismissed task's work
    // has stopped, a few answers deep: a plug-in editor the host closes leaves no box behind.
    virtual void dismiss_with_follow_ups() = 0;
};

} // namespace kel_platform
