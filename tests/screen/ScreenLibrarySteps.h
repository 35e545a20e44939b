#pragma once

// Steps the library and settings rows of the route table take (screen_routes_library_test.cpp, screen_routes_settings_test.cpp): the
// patch bar's buttons with and without a modifier held, a dialog's name typed and answered, a
// file chooser answered, a pick from a combo (grid or menu), the settings page's controls
// scrolled into view, and what the rows read after: Store's colour, a section's mark, which of
// the app's files changed.
//
// Threads: the test's thread only.

#include "screen/ScreenRoutes.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace kf_screen::library_steps
{

// The sub-panel bar ("Settings", "Faves", "Browse", ...) shows once "Full" is pressed; the window
// keeps it across a restart.
inline void full (Fixture& f)
{
    f.press ("Full");
    ASSERT_TRUE (f.wait ([] (Layout const& l) { return l.with_text_within ("Settings", "Button", "Selector") != nullptr
                                                       && l.with_text_within ("Faves", "Button", "Selector") != nullptr; }));
}

// A row built field by field: Row().name (...).page (...).act (...)..., handed on as a Route.
class Row
{
public:
    Row& name (juce::String v) { m_route.name = std::move (v); return *this; }
    Row& page (juce::String v) { m_route.page = std::move (v); return *this; }
    Row& act (std::function<void (Fixture&)> v) { m_route.act = std::move (v); return *this; }
    Row& check (std::function<void (Fixture&, Layout const&)> v) { m_route.check = std::move (v); return *this; }
    Row& stores (Stores v) { m_route.stores = v; return *this; }
    Row& check_after_restart (std::function<void (Fixture&, Layout const&)> v) { m_route.check_after_restart = std::move (v); return *this; }
    Row& left_out (juce::String v) { m_route.left_out = std::move (v); return *this; }
    Row& may_change (Texts v) { m_route.may_change = std::move (v); return *this; }
    Row& check_files (std::function<void (Files const&, Files const&)> v) { m_route.check_files = std::move (v); return *this; }
    Row& check_bank (std::function<void (Bank const&, Bank const&)> v) { m_route.check_bank = std::move (v); return *this; }
    Row& before (std::function<void (Fixture&)> v) { m_route.before = std::move (v); return *this; }
    Row& setup (std::function<void (Fixture&)> v) { m_route.setup = std::move (v); return *this; }

    operator Route() const { return m_route; }

private:
    Route m_route;
};

// A value a row's act keeps for its checks (each row runs once in its process).
template <typename T>
std::shared_ptr<T> kept (T value = {})
{
    return std::make_shared<T> (std::move (value));
}

// The patch bar's button with this text, clicked with the keys held ("Shift_L", "Control_L").
inline void bar_click (Fixture& f, juce::String const& text, Texts const& held_keys = {})
{
    juce::StringArray held;

    for (auto const& k : held_keys)
        held.add (k);

    ASSERT_TRUE (f.wait ([&] (Layout const& l) { return Fixture::bar_button (l, text) != nullptr; })) << "the bar shows " << text;
    auto const button = *Fixture::bar_button (f.last, text);

    if (! held.isEmpty())
        f.session.hold (held, true);

    f.session.click (button.centre());

    if (! held.isEmpty())
        f.session.hold (held, false);
}

// The bar's patch list shows slot n ("n: ...").
inline bool list_on (Layout const& l, int n)
{
    auto const* names = l.with_name ("PresetNames", "gui::MultiCombo");
    return names != nullptr && names->text.startsWith (juce::String (n) + ": ");
}

inline juce::String list_text (Layout const& l)
{
    auto const* names = l.with_name ("PresetNames", "gui::MultiCombo");
    return names != nullptr ? names->text : juce::String();
}

// Slot n (from 1) picked from the patch list's menu, opened with its arrow.
inline void pick_slot (Fixture& f, int n)
{
    auto const prefix = juce::String (n) + ": ";
    auto const entry = [prefix] (Item const& i) { return i.kind.contains ("PopupMenu") && i.text.startsWith (prefix); };
    ASSERT_TRUE (f.wait ([] (Layout const& l) { return l.with_name ("PresetNames", "gui::MultiCombo") != nullptr; }));
    auto const combo = *f.last.with_name ("PresetNames", "gui::MultiCombo");
    f.session.click ({ combo.bounds.getRight() - 6, combo.bounds.getCentreY() });
    ASSERT_TRUE (f.wait ([&entry] (Layout const& l) { return l.find (entry) != nullptr; })) << "the menu lists " << prefix;
    auto const shown = juce::Time::getMillisecondCounter();
    // A slot below the menu's edge is scrolled into view first: clicked where the list put it,
    // off the screen, the menu would scroll under the pointer and take another slot, or none.
    auto const item = f.menu_entry_in_view (entry);
    ASSERT_FALSE (item.bounds.isEmpty()) << "the menu shows " << prefix;
    f.session.move_to (item.centre());
    Fixture::wait_out_menu_opening (shown);
    f.last = f.session.settled();
    auto const* still = f.last.find (entry);
    ASSERT_TRUE (still != nullptr && still->bounds == item.bounds) << "the entry stays under the pointer";
    f.session.click (item.centre());
}

inline juce::String dialog_text (Layout const& l);

// The open dialog's button with this text; the dialog closes (unless another, such as a file
// chooser, follows it).
inline void dialog_button (Fixture& f, juce::String const& text, bool closes = true)
{
    auto const in_dialog = [&] (Layout const& l) -> Item const* {
        auto const* dialog = l.modal();

        if (dialog == nullptr)
            return nullptr;

        for (auto const& i : l.descendants (*dialog))
            if (i.kind.contains ("Button") && i.text == text)
                return l.find ([&i] (Item const& j) { return j.index == i.index; });

        return nullptr;
    };
    ASSERT_TRUE (f.wait ([&] (Layout const& l) { return in_dialog (l) != nullptr; })) << "the dialog offers " << text;
    f.last = f.session.settled();
    ASSERT_NE (in_dialog (f.last), nullptr);
    f.session.click (in_dialog (f.last)->centre());

    if (closes)
        ASSERT_TRUE (f.wait ([] (Layout const& l) { return l.modal() == nullptr; })) << "the dialog closed: " << dialog_text (f.last);
}

// The open dialog's text (its title and message), as the layout names it.
inline juce::String dialog_text (Layout const& l)
{
    auto const* dialog = l.modal();

    if (dialog == nullptr)
        return {};

    auto text = dialog->name;

    for (auto const& i : l.descendants (*dialog))
        if (i.text.isNotEmpty() && ! i.kind.contains ("Button"))
            text << " | " << i.text;

    return text;
}

// The question the last click asks, with this title and text: its picture saved, answered with
// the button (a progress window may follow it).
inline void answer_question (Fixture& f, juce::String const& title, juce::String const& text, juce::String const& picture,
                             juce::String const& button)
{
    ASSERT_TRUE (f.wait ([] (Layout const& l) { return l.modal() != nullptr; })) << "asks first: " << title;
    auto const asked = dialog_text (f.last);
    EXPECT_TRUE (asked.contains (title)) << asked;
    EXPECT_TRUE (asked.contains (text)) << asked;
    f.session.save (picture);
    dialog_button (f, button, false);
}

// The name asked for, typed over what the field holds once it holds the keys, answered with
// Return once the field shows it.
inline void answer_name (Fixture& f, juce::String const& name)
{
    ASSERT_TRUE (f.wait_for_name_field()) << "the name field takes the keys";
    ASSERT_TRUE (f.type_into_field (name));
    f.session.key ("Return");
    ASSERT_TRUE (f.wait ([] (Layout const& l) { return l.modal() == nullptr; })) << "the dialog closed";
}

// After a click that asks first when the editor holds changes and otherwise goes on to the
// device (Fetch, Upload): whichever comes, a question or a message at the device, is waited
// for. Whether it asked.
inline bool asks_or_sends (Fixture& f, size_t received_before)
{
    auto const asked = f.wait_for_either ({ [] (Layout const& l) { return l.modal() != nullptr; },
                                            [&f, received_before] (Layout const&) { return f.device().received().size() > received_before; } });
    EXPECT_GE (asked, 0) << "the click neither asked nor reached the device";
    return asked == 0;
}

// The editor holds the device's patches, fetched when the device was found, which differ from
// slot 1's: a Fetch (clicked after the device's record held received_before messages) asks first
// whether to discard them, and the musician says Ok.
inline void ok_to_discard (Fixture& f, size_t received_before)
{
    if (asks_or_sends (f, received_before) && dialog_text (f.last).contains ("Discard Changes"))
    {
        // Another question may follow at once (SHIFT-Fetch's): only this one has to close.
        dialog_button (f, "Ok", false);
        EXPECT_TRUE (f.wait ([] (Layout const& l) { return ! dialog_text (l).contains ("Discard Changes"); }))
            << "the question closed";
    }
}

// The file chooser titled title shows.
inline bool chooser_shows (Layout const& l, juce::String const& title)
{
    return l.with_name (title, "FileChooserDialogBox") != nullptr;
}

// After a click that opens the chooser titled title, perhaps after a question (the bar's
// changes): whichever comes first is waited for. Whether the question came.
inline bool asks_before_chooser (Fixture& f, juce::String const& title)
{
    auto const which = f.wait_for_either ({ [&title] (Layout const& l) { return l.modal() != nullptr && ! chooser_shows (l, title); },
                                            [&title] (Layout const& l) { return chooser_shows (l, title); } });
    EXPECT_GE (which, 0) << "neither a question nor the chooser \"" << title << "\" opened";
    return which == 0;
}

// The file chooser titled title: a new file's name (no extension: the chooser adds it) typed into
// its name box, then Return; or, with an empty name, its Cancel.
inline void answer_chooser (Fixture& f, juce::String const& title, juce::String const& name)
{
    ASSERT_TRUE (f.wait ([&] (Layout const& l) { return chooser_shows (l, title); })) << "the chooser \"" << title << "\" opens";
    f.last = f.session.settled();
    f.session.save ("route_chooser_" + file_safe (title));
    auto const dialog = *f.last.with_name (title, "FileChooserDialogBox");

    if (name.isEmpty())
    {
        auto const* cancel = f.last.with_text_within ("Cancel", "Button", "FileChooserDialogBox");
        ASSERT_NE (cancel, nullptr) << "the chooser offers Cancel";
        f.session.click (cancel->centre());
    }
    else
    {
        Item box;

        for (auto const& i : f.last.descendants (dialog))
            if (i.kind.contains ("TextEditor"))
                box = i;

        ASSERT_FALSE (box.bounds.isEmpty()) << "the chooser has a name box";
        f.session.click (box.centre());
        ASSERT_TRUE (f.type_into_field (name));
        f.session.key ("Return");
    }

    ASSERT_TRUE (f.wait ([] (Layout const& l) { return l.of_kind ("FileChooserDialogBox") == nullptr; })) << "the chooser closed";
}

// A file of the chooser titled title whose name starts with start, clicked in its list (its rows
// draw their names: the one clicked is the one the name box then shows), then the chooser's
// own button.
inline void pick_in_chooser (Fixture& f, juce::String const& title, juce::String const& start, juce::String const& button)
{
    ASSERT_TRUE (f.wait ([&] (Layout const& l) { return chooser_shows (l, title)
                                                        && l.of_kind ("FileListComponent::ItemComponent") != nullptr; }))
        << "the chooser \"" << title << "\" lists files";
    f.last = f.session.settled();
    f.session.save ("route_chooser_" + file_safe (title) + "_lists");
    auto const box_shows = [&] (Layout const& l) {
        return l.find ([&] (Item const& i) { return i.kind.contains ("TextEditor") && i.text.startsWith (start); }) != nullptr;
    };

    for (auto const& row : f.last.find_all ([] (Item const& i) { return i.kind.contains ("FileListComponent::ItemComponent"); }))
    {
        f.session.click (row.centre());
        // The click's effect shows on the next layout: the name box then names the row's file.
        f.last = f.session.layout();

        if (box_shows (f.last))
            break;
    }

    ASSERT_TRUE (box_shows (f.last)) << "the chooser lists " << start;
    auto const* press = f.last.with_text_within (button, "Button", "FileChooserDialogBox");
    ASSERT_NE (press, nullptr) << button;
    f.session.click (press->centre());
    ASSERT_TRUE (f.wait ([] (Layout const& l) { return l.of_kind ("FileChooserDialogBox") == nullptr; })) << "the chooser closed";
}

// The Count label of the Storage folder row of this path ("" when the row shows none); none when
// the folder is not listed.
inline std::optional<juce::String> folder_count (Layout const& l, juce::String const& path)
{
    for (auto const& row : l.find_all ([] (Item const& i) { return i.name == "PathListRow"; }))
    {
        auto const inside = l.descendants (row);
        auto const named = std::any_of (inside.begin(), inside.end(), [&] (Item const& i) { return i.name == "Name" && i.text == path; });

        if (! named)
            continue;

        for (auto const& i : inside)
            if (i.name == "Count")
                return i.text;

        return juce::String();
    }

    return std::nullopt;
}

// The file chooser titled title: a file's name typed at once, with no click first (the chooser's
// name field holds the first keys: the probe says so before a key goes), then Return.
inline void type_in_chooser (Fixture& f, juce::String const& title, juce::String const& file_name)
{
    ASSERT_TRUE (f.wait ([&] (Layout const& l) { return chooser_shows (l, title); })) << "the chooser \"" << title << "\" opens";
    ASSERT_TRUE (f.wait_for_name_field()) << "the chooser's name field takes the first keys";
    ASSERT_TRUE (f.type_into_field (file_name, Fixture::Typing::append)) << "the name field shows " << file_name;
    ASSERT_NE (f.last.with_text (file_name, "TextEditor"), nullptr) << "the name field shows " << file_name << " alone";
    f.session.stable_capture();
    f.session.save ("route_chooser_" + file_safe (title) + "_typed");
    f.session.key ("Return");
    ASSERT_TRUE (f.wait ([] (Layout const& l) { return l.of_kind ("FileChooserDialogBox") == nullptr; })) << "the chooser closed";
}

// How a row answers a chooser that opens a file.
enum class Open_Answer
{
    picked,   // the file clicked in the chooser's list, then Open
    typed     // its name typed at once, then Return
};

inline juce::String answer_text (Open_Answer a) { return a == Open_Answer::picked ? "File picked / Open" : "Name typed / Return"; }

// The chooser titled title opens the file named name (without its extension) plus extension.
inline void open_in_chooser (Fixture& f, juce::String const& title, juce::String const& name, juce::String const& extension,
                             Open_Answer answer)
{
    if (answer == Open_Answer::picked)
        pick_in_chooser (f, title, name, "Open");
    else
        type_in_chooser (f, title, name + extension);
}

// The Filter's Res dial as it shows.
inline juce::String res_shown (Layout const& l)
{
    auto const* res = l.with_name ("Res", "MySlider");
    return res != nullptr ? res->text : juce::String();
}

// The Filter's title carries the mark of an edit.
inline bool filter_marked (Layout const& l)
{
    auto const* title = l.with_name ("Section:Filter", "MyLabel");
    return title != nullptr && title->text.startsWith ("*");
}

// A combo (grid drop-down or menu) opened with a click and another entry than the shown one
// picked: want when it is listed, else the first entry that differs. The text it then shows.
inline juce::String pick_other (Fixture& f, juce::String const& combo_name, juce::String const& want = {})
{
    EXPECT_TRUE (f.wait ([&] (Layout const& l) { return l.with_name (combo_name, "gui::MultiCombo") != nullptr; })) << combo_name;
    auto const* shown_combo = f.last.with_name (combo_name, "gui::MultiCombo");

    if (shown_combo == nullptr)
        return {};

    auto const combo = *shown_combo;
    f.session.click (combo.centre());
    EXPECT_TRUE (f.wait ([&] (Layout const& l) { return l.with_name (combo_name, "SelectionComponent") != nullptr || l.window_count() >= 2; }))
        << combo_name << " opens";
    auto const opened = juce::Time::getMillisecondCounter();
    f.last = f.session.settled();
    std::vector<Item> entries;

    if (auto const* grid = f.last.with_name (combo_name, "SelectionComponent"))
    {
        for (auto const& i : f.last.descendants (*grid))
            if (i.kind.contains ("Label") && i.text.trim().isNotEmpty())
                entries.push_back (i);
    }
    else
    {
        auto const menu = f.last.windows().back();
        entries = f.last.find_all ([&] (Item const& i) { return i.window == menu.window && i.kind.contains ("ItemComponent"); });
    }

    EXPECT_FALSE (entries.empty()) << combo_name << " lists its entries";

    if (entries.empty())
        return {};

    auto chosen = std::find_if (entries.begin(), entries.end(), [&] (Item const& i) { return want.isNotEmpty() && i.text == want; });

    if (chosen == entries.end())
        chosen = std::find_if (entries.begin(), entries.end(), [&] (Item const& i) { return i.text.isNotEmpty() ? i.text != combo.text : true; });

    if (chosen == entries.end())
        chosen = entries.begin();

    // An unnamed menu row: the last row, or the first when the last one is what shows.
    if (chosen->text.isEmpty())
        chosen = entries.end() - 1;

    f.session.move_to (chosen->centre().translated (-10, 0));
    Fixture::wait_out_menu_opening (opened);
    f.session.move_to (chosen->centre());
    f.session.click (chosen->centre());
    EXPECT_TRUE (f.wait ([&] (Layout const& l) {
        auto const* c = l.with_name (combo_name, "gui::MultiCombo");
        return c != nullptr && c->text != combo.text && l.with_name (combo_name, "SelectionComponent") == nullptr
               && l.of_kind ("PopupMenu") == nullptr;
    })) << combo_name << " shows another entry";

    auto const* now = f.last.with_name (combo_name, "gui::MultiCombo");
    return now != nullptr ? now->text : juce::String();
}

// The combo's shown text.
inline juce::String combo_text (Layout const& l, juce::String const& combo_name)
{
    auto const* c = l.with_name (combo_name, "gui::MultiCombo");
    return c != nullptr ? c->text : juce::String();
}

// The settings page's control of this name and kind, scrolled into the page's view with the
// wheel over the page, as a musician brings a row into view. An empty item when it never shows.
inline Item settings_control (Fixture& f, juce::String const& name, juce::String const& kind)
{
    for (int step = 0; step < 12; ++step)
    {
        f.last = f.session.settled();
        auto const* page = f.last.of_kind ("Reruzov_Setup");
        auto const* control = f.last.with_name (name, kind);

        if (page == nullptr || control == nullptr)
            return {};

        auto const view = page->bounds.getIntersection ({ 0, 0, f.session.screen_w(), f.session.screen_h() });

        if (view.contains (control->bounds))
            return *control;

        auto const down = control->bounds.getY() > view.getCentreY();
        f.session.move_to (view.getCentre());
        f.session.click (view.getCentre(), down ? 5 : 4);
    }

    return {};
}

// The files that changed between two hashings match the patterns, and at least one changed.
inline void expect_written (Files const& before, Files const& after, juce::String const& pattern)
{
    auto const changed = changed_files (before, after);
    EXPECT_TRUE (std::any_of (changed.begin(), changed.end(), [&] (juce::String const& p) { return p.matchesWildcard (pattern, false); }))
        << "a file " << pattern << " is written; changed: " << changed.joinIntoString (", ");
}

} // namespace kf_screen::library_steps
