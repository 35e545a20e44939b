#pragma once

#include "platform/Dialogs.h"
#include "platform/PlatformInfo.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

namespace kel_platform
{

// The dialogs as JUCE windows: alerts and questions from the current look and feel's alert
// window, text prompts in the application's text-entry box, JUCE's own file choosers (the same
// on every system) and a progress window with a Cancel button in front of a task's thread.
//
// Threads: the message thread; only a task's Progress is used from the task's own thread.
// Every call returns at once and each answer arrives exactly once through its callback on the
// message thread; a dismissed window answers as cancelled. No callback is called once this
// object is gone: the destructor closes what is open without answering, asks running tasks to
// cancel and waits for their threads. It may be built and destroyed on any thread while no
// window is open (a plug-in instance is created wherever the host likes).
class JuceDialogs : public Dialogs
{
public:
    // The info places the text prompts on the display's user area; it must outlive this object.
    explicit JuceDialogs (PlatformInfo const& info);
    ~JuceDialogs() override;

    void show_info (juce::String const& title, juce::String const& text, std::function<void()> on_close) override;
    void show_warning (juce::String const& title, juce::String const& text, std::function<void()> on_close) override;
    void ask_ok_cancel (juce::String const& title, juce::String const& text, juce::String const& ok_text,
                        juce::String const& cancel_text, std::function<void (bool)> on_answer) override;
    void ask_ok_cancel (Question const& question, std::function<void (bool)> on_answer) override;
    // The prompt's field is named text_field_name; Ok (or Return) answers its text, Cancel
    // (or Escape) answers false with the initial text.
    void ask_text (juce::String const& title, juce::String const& text, juce::String const& initial_text,
                   std::function<void (bool, juce::String const&)> on_answer) override;
    void ask_text (Text_Prompt const& prompt, std::function<void (bool, juce::String const&)> on_answer) override;
    // Buttons answer 1.. as results of the window, so the 0 of Escape and dismissal is no choice.
    void ask_text_choice (Text_Prompt const& prompt, juce::StringArray const& buttons,
                          std::function<void (int, juce::String const&)> on_answer) override;
    void ask_choice (juce::String const& title, juce::String const& text, juce::StringArray const& buttons,
                     std::function<void (int)> on_answer) override;
    void choose_file_to_open (juce::String const& title, juce::File const& start, juce::String const& patterns,
                              std::function<void (juce::File const&)> on_chosen) override;
    void choose_file_to_save (juce::String const& title, juce::File const& start, juce::String const& patterns,
                              std::function<void (juce::File const&)> on_chosen) override;
    void choose_folder (juce::String const& title, juce::File const& start,
                        std::function<void (juce::File const&)> on_chosen) override;
    // on_done(true) only when the work returned true and nobody cancelled it. A task whose
    // window was dismissed stays open (counted) until its work has stopped.
    void run_task (juce::String const& title, std::function<bool (Progress&)> work,
                   std::function<void (bool)> on_done) override;

    int num_open() const override { return static_cast<int> (m_open.size()); }
    void dismiss_all() override;
    void dismiss_with_follow_ups() override;

    static constexpr char const* text_field_name = "text";

    // Where a window standing at window goes so that it covers none of keep_clear: the nearest
    // place beside one of the areas that lies inside the user area and covers none of them;
    // window itself when it covers none already or no such place exists.
    static juce::Rectangle<int> place_clear_of (juce::Rectangle<int> window,
                                                std::vector<juce::Rectangle<int>> const& keep_clear,
                                                juce::Rectangle<int> user_area);

private:
    class Open_Dialog;
    class Window_Dialog;
    class Chooser_Dialog;
    class Task_Dialog;

    // Registers an open dialog; returns its id.
    int add (std::unique_ptr<Open_Dialog> dialog);
    Open_Dialog* find (int id) const;
    // True when the window belongs to one of the open dialogs.
    bool owns (juce::Component* window) const;
    // Closes the dialog and delivers the answer of the result (0 is every dialog's cancel).
    void finish (int id, int result);
    // Dismisses every open dialog from the id first on, and what their answers open
    // (dismiss_with_follow_ups), up to max_follow_up_depth answers deep.
    void dismiss_follow_ups_from (int first);
    // The modal callback of a dialog's window.
    juce::ModalComponentManager::Callback* on_window_closed (int id);
    void window_closed (int id, int result);

    void show_alert (juce::MessageBoxIconType icon, juce::String const& title, juce::String const& text,
                     std::function<void()> on_close);
    void choose (juce::String const& title, juce::File const& start, juce::String const& patterns, int flags,
                 std::function<void (juce::File const&)> on_chosen);

    PlatformInfo const& m_info;
    std::vector<std::unique_ptr<Open_Dialog>> m_open;
    int m_next_id = 1;
    static constexpr int max_follow_up_depth = 4;
    int m_follow_up_depth = 0;   // how many answers deep dismiss_follow_ups_from is

    JUCE_DECLARE_WEAK_REFERENCEABLE (JuceDialogs)
    JUCE_DECLARE_NON_COPYABLE (JuceDialogs)
};

} // namespace kel_platform
