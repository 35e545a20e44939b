#pragma once

// Steps the route tables' rows share: a section's dials, buttons and lists found by title, a grid
// drop-down's pick, a click with keys held, the section presets' Save and Load, the checks of a
// patch edit (the slot as stored after a restart), and a row made from its parts.
//
// Threads: the test's thread only.

#include "screen/ScreenRoutes.h"
#include "screen/ScreenLooks.h"

#include <memory>

namespace kf_screen::route_steps
{

// What a row keeps from before its action, to compare the window after it (and after the restart)
// with: shared by the row's steps.
struct Kept
{
    std::map<juce::String, juce::String> dials;
    double value = 0;
    juce::String text;
    bool on = false;
};
using Keep = std::shared_ptr<Kept>;

// The dial's value as the page shows it.
inline double dial (Layout const& l, juce::String const& section, juce::String const& name)
{
    auto const dials = dials_of (l, section);
    auto const found = dials.find (name);
    EXPECT_NE (found, dials.end()) << "no " << name << " in " << section;
    return found != dials.end() ? found->second.getDoubleValue() : -1.0;
}

// The dial named name in the section, a copy (empty when it does not show).
inline Item dial_item (Layout const& l, juce::String const& section, juce::String const& name)
{
    if (auto const* s = section_of (l, section))
        for (auto const& i : l.descendants (*s))
            if (i.kind.contains ("MySlider") && i.name == name)
                return i;

    ADD_FAILURE() << "no dial " << name << " in " << section;
    return {};
}

// Steps on the dial: the pointer over it and a key, a wheel notch, a drag.
inline void key_on_dial (Fixture& f, juce::String const& section, juce::String const& name, juce::String const& key, int times = 1)
{
    f.last = f.session.settled();
    auto const d = dial_item (f.last, section, name);
    f.session.move_to (d.centre());

    for (int i = 0; i < times; ++i)
        f.session.key (key);
}

inline bool title_is (Layout const& l, juce::String const& section, juce::String const& shown)
{
    auto const* t = l.with_name ("Section:" + section, "MyLabel");
    return t != nullptr && t->text == shown;
}

// Waits for the section's title to show the edit mark (or not).
inline void expect_mark (Fixture& f, juce::String const& section, bool marked)
{
    auto const shown = (marked ? "*" : "") + section;
    EXPECT_TRUE (f.wait ([&] (Layout const& l) { return title_is (l, section, shown); }))
        << section << "'s title should read \"" << shown << "\"";
}


// The Filter's Res a few steps up: an edit the section's actions then act on.
inline void edit_res (Fixture& f, int steps = 5)
{
    key_on_dial (f, "Filter", "Res", "Up", steps);
    expect_mark (f, "Filter", true);
}

// The patch holds Res at 5: Res 5 steps up, then Store; the marks go.
inline void stored_res (Fixture& f)
{
    edit_res (f, 5);
    f.session.click (Fixture::bar_button (f.session.settled(), "Store") ->centre());
    expect_mark (f, "Filter", false);
}


// A double click, as a hand makes it: two clicks in a row at one place.
inline void double_click (Fixture& f, juce::Point<int> p)
{
    f.session.click (p);
    f.session.click (p);
}

// A click with the keys held ("Shift_L", "Control_L").
inline void click_holding (Fixture& f, juce::Point<int> p, juce::StringArray const& keys, int button = 1)
{
    f.session.hold (keys, true);
    f.session.click (p, button);
    f.session.hold (keys, false);
}

// The section's own button with this text (its A/B, its tabs), a copy.
inline Item section_button (Layout const& l, juce::String const& section, juce::String const& text)
{
    if (auto const* s = section_of (l, section))
        for (auto const& i : l.descendants (*s))
            if (i.kind.contains ("Button") && i.text == text)
                return i;

    ADD_FAILURE() << "no " << text << " in " << section;
    return {};
}

// Waits until the grid named name shows at the same place in two layouts in a row: it opens
// inside the window, where settling windows do not show it coming to rest.
inline bool grid_at_rest (Fixture& f, juce::String const& name)
{
    juce::Rectangle<int> at;
    return f.wait ([&] (Layout const& l) {
        auto const* g = l.with_name (name, "SelectionComponent");
        auto const same = g != nullptr && g->bounds == at && ! at.isEmpty();
        at = g != nullptr ? g->bounds : juce::Rectangle<int>();
        return same;
    });
}

// A grid drop-down (a MultiCombo) opened with a click and a cell other than the shown one picked;
// the picked text, or the cell named pick.
inline juce::String grid_pick (Fixture& f, Item const& combo, juce::String const& pick = {})
{
    f.session.click (combo.centre());
    EXPECT_TRUE (f.wait ([&] (Layout const& l) { return l.with_name (combo.name, "SelectionComponent") != nullptr; }))
        << "the " << combo.name << " grid opens";
    EXPECT_TRUE (grid_at_rest (f, combo.name)) << "the " << combo.name << " grid comes to rest";
    auto const* grid = f.last.with_name (combo.name, "SelectionComponent");

    if (grid == nullptr)
        return {};

    for (auto const& cell : f.last.descendants (*grid))
        if (cell.kind.contains ("Label") && cell.text.trim().isNotEmpty() && ! cell.has_flag ("off")
            && (pick.isEmpty() ? cell.text != combo.text : cell.text == pick))
        {
            f.session.click (cell.centre());
            EXPECT_TRUE (f.wait ([&] (Layout const& l) {
                auto const* shown = l.find ([&] (Item const& i) { return i.name == combo.name && i.kind.contains ("gui::MultiCombo")
                                                                         && i.bounds == combo.bounds; });
                return l.with_name (combo.name, "SelectionComponent") == nullptr && shown != nullptr && shown->text == cell.text;
            })) << "the grid closes and the list shows \"" << cell.text << "\"";
            return cell.text;
        }

    ADD_FAILURE() << "no cell to pick in the " << combo.name << " grid";
    return {};
}

// The combo named name that shows top-left, a copy.
inline Item combo_item (Layout const& l, juce::String const& name)
{
    auto const* c = top_left_combo (l, name);
    EXPECT_NE (c, nullptr) << "no " << name << " list";
    return c != nullptr ? *c : Item {};
}

// A grid list's (a MultiCombo's) cell with this text chosen, and the list showing it; the page
// lays itself out again, so the list may move.
inline void choose_cell (Fixture& f, juce::String const& list, juce::String const& text)
{
    f.session.click (combo_item (f.session.settled(), list).centre());
    ASSERT_TRUE (grid_at_rest (f, list)) << "the " << list << " grid opens";
    // The cell of this grid: another grid on the page may hold the same text (an octave's "3").
    auto const* grid = f.last.with_name (list, "SelectionComponent");
    auto const cells = grid != nullptr ? f.last.descendants (*grid) : std::vector<Item> {};
    auto const cell = std::find_if (cells.begin(), cells.end(), [&] (Item const& i) { return i.kind.contains ("Label") && i.text == text; });
    ASSERT_NE (cell, cells.end()) << "no " << text << " in " << list;
    f.session.click (cell->centre());
    ASSERT_TRUE (f.wait ([&] (Layout const& l) {
        auto const* shown = l.find ([&] (Item const& i) { return i.name == list && i.kind.contains ("gui::MultiCombo"); });
        return l.with_name (list, "SelectionComponent") == nullptr && shown != nullptr && shown->text == text;
    })) << list << " shows " << text;
}

// The combo named name inside the section, a copy.
inline Item combo_in (Layout const& l, juce::String const& section, juce::String const& name)
{
    if (auto const* s = section_of (l, section))
        for (auto const& i : l.descendants (*s))
            if (i.kind.contains ("gui::MultiCombo") && i.name == name)
                return i;

    ADD_FAILURE() << "no " << name << " list in " << section;
    return {};
}

// The slider named name, top-left first, a copy.
inline Item slider_item (Layout const& l, juce::String const& name)
{
    Item const* first = nullptr;

    for (auto const& i : l.items())
        if (i.name == name && i.kind.contains ("MySlider")
            && (first == nullptr || std::make_pair (i.bounds.getY(), i.bounds.getX()) < std::make_pair (first->bounds.getY(), first->bounds.getX())))
            first = &i;

    EXPECT_NE (first, nullptr) << "no slider " << name;
    return first != nullptr ? *first : Item {};
}

// The window after a restart shows the slot as stored: the section's dials as before the row's
// edits, no mark, Store not red (an edit that was not stored is not brought back as stored).
inline std::function<void (Fixture&, Layout const&)> as_stored (Keep keep, juce::String section)
{
    return [keep, section] (Fixture& f, Layout const& l) {
        EXPECT_EQ (dials_of (l, section), keep->dials) << section << " shows the slot as stored";
        expect_mark (f, section, false);
        EXPECT_FALSE (f.store_is_red());
    };
}

// The section's dials, kept.
inline std::function<void (Fixture&)> keep_dials (Keep keep, juce::String section, std::function<void (Fixture&)> then = {})
{
    return [keep, section, then] (Fixture& f) {
        f.last = f.session.settled();
        keep->dials = dials_of (f.last, section);
        ASSERT_FALSE (keep->dials.empty()) << section << " shows";

        if (then)
            then (f);
    };
}

// The section preset "Route Res" saved from the section's Opt menu into the first empty slot.
inline void save_section_preset (Fixture& f, juce::String const& section, juce::String const& name)
{
    section_menu (f, section, { "Save" });
    ASSERT_TRUE (grid_at_rest (f, "Select")) << "the slots show";
    auto const grid = *f.last.with_name ("Select", "SelectionComponent");
    auto cells = f.last.descendants (grid);
    auto const empty = std::find_if (cells.begin(), cells.end(), [] (Item const& i) { return i.kind.contains ("Label"); });
    ASSERT_NE (empty, cells.end());
    f.session.click (empty->centre());
    ASSERT_TRUE (f.wait_for_name_field()) << "the name box takes the keys";
    ASSERT_TRUE (f.type_into_field (name, Fixture::Typing::append));
    f.press ("Ok");
    ASSERT_TRUE (f.wait ([] (Layout const& l) { return l.modal() == nullptr; }));
}

// The section preset of that name loaded from the section's Opt menu.
inline void load_section_preset (Fixture& f, juce::String const& section, juce::String const& name)
{
    section_menu (f, section, { "Load" });
    ASSERT_TRUE (f.wait ([&] (Layout const& l) {
        auto const* grid = l.with_name ("Select", "SelectionComponent");
        return grid != nullptr && l.with_text_within (name, "Label", "SelectionComponent") != nullptr;
    })) << "the slots show " << name;
    ASSERT_TRUE (grid_at_rest (f, "Select"));
    f.session.click (f.last.with_text_within (name, "Label", "SelectionComponent")->centre());
    ASSERT_TRUE (f.wait ([] (Layout const& l) { return l.with_name ("Select", "SelectionComponent") == nullptr; }));
}

// What controls show, by name (or by section title and name).
using Shown = std::map<juce::String, juce::String>;

// What the section's controls of a kind ("MySlider", "MultiCombo") show, by name.
inline Shown controls_of (Layout const& l, juce::String const& section, juce::String const& kind)
{
    Shown shown;

    if (auto const* s = section_of (l, section))
        for (auto const& i : l.descendants (*s))
            if (i.kind.contains (kind))
                shown[i.name] = i.text;

    return shown;
}

// What the dials and lists of every other section of the page show.
inline Shown other_sections (Layout const& l, juce::String const& section)
{
    Shown shown;

    for (auto const& label : l.find_all ([] (Item const& i) { return i.name.startsWith ("Section:") && i.kind.contains ("MyLabel"); }))
    {
        auto const title = label.name.fromFirstOccurrenceOf ("Section:", false, false);

        if (title != section)
            for (auto const* kind : { "MySlider", "MultiCombo" })
                for (auto const& [name, text] : controls_of (l, title, kind))
                    shown[title + "/" + name] = text;
    }

    return shown;
}

// What a section's randomise reaches: Rand Dials (SHIFT on the title) its dials alone, Rand All
// (Ctrl on the title) its lists too. Neither reaches another section.
enum class Rand_Reach { dials, dials_and_lists };

// The page before a randomise: the section's dials and lists, and every other section.
struct Before_Rand
{
    Shown dials, lists, others;
};

inline Before_Rand before_rand (Fixture& f, juce::String const& section)
{
    auto const l = f.session.settled();
    return { dials_of (l, section), controls_of (l, section, "MultiCombo"), other_sections (l, section) };
}

// The section's dials took new values, its lists (where it has any) too when the randomise
// reaches them, else they are left; no other section changed, and the section shows its edit.
// The application draws from the session's seed, so a randomise gives the same values on every
// run.
inline void expect_rand (Fixture& f, juce::String const& section, Before_Rand const& before, Rand_Reach reach)
{
    EXPECT_TRUE (f.wait ([&] (Layout const& l) { return dials_of (l, section) != before.dials; }))
        << section << "'s dials take new values";
    auto const lists = controls_of (f.last, section, "MultiCombo");

    if (reach == Rand_Reach::dials_and_lists && ! before.lists.empty())
        EXPECT_NE (lists, before.lists) << section << "'s lists take new values";
    else
        EXPECT_EQ (lists, before.lists) << section << "'s lists are left";

    EXPECT_EQ (other_sections (f.last, section), before.others) << "no other section changes";
    expect_mark (f, section, true);
}

inline Texts const settings_file { ".config/Knobforge-Reruzov/Knobforge-Reruzov.properties" };

// The value the settings file holds under key, read and parsed (empty when it holds none).
inline juce::String setting (Fixture& f, juce::String const& key)
{
    auto const xml = juce::parseXML (f.session.home().getChildFile (settings_file.front()));

    if (xml != nullptr)
        if (auto const* value = xml->getChildByAttribute ("name", key))
            return value->getStringAttribute ("val");

    return {};
}

// The device answered the app's identity request, and its record starts afresh.
inline void device_ready (Fixture& f)
{
    ASSERT_TRUE (f.device_got (kf_test::EmulatedDevice::identity_request())) << "the app asked the device who it is";
    f.device().clear_received();
}

// Messages in hex, each whole, joined by " | ": two records compare equal only when every byte does.
inline juce::String hex (std::vector<kf_test::EmulatedDevice::Bytes> const& all)
{
    juce::StringArray lines;

    for (auto const& b : all)
        lines.add (juce::String::toHexString (b.data(), (int) b.size()));

    return lines.joinIntoString (" | ");
}

// The device's record, a message a line in hex, for a failure's message: a long sysex shows its
// first 24 bytes.
inline juce::String hex_record (Fixture& f)
{
    juce::StringArray lines;

    for (auto const& b : f.device_received())
        lines.add (juce::String::toHexString (b.data(), (int) juce::jmin ((size_t) 24, b.size())) + (b.size() > 24 ? " ..." : ""));

    return lines.joinIntoString ("\n");
}

// Synth 1, synth 2 and drums' channels as the settings file keeps the synth port's channel
// slots ("midi_chs_0"), e.g. "1;2;10".
inline juce::String part_channels_stored (Fixture& f)
{
    auto slots = juce::StringArray::fromTokens (setting (f, "midi_chs_0"), ";", {});
    slots.removeRange (3, slots.size());
    return slots.joinIntoString (";");
}

inline Route make (juce::String name, juce::String page, std::function<void (Fixture&)> act,
            std::function<void (Fixture&, Layout const&)> check)
{
    Route r;
    r.name = std::move (name);
    r.page = std::move (page);
    r.act = std::move (act);
    r.check = std::move (check);
    return r;
}

// An edit of the patch: after the restart the slot shows as stored.
inline Route edit (Route r, Keep keep, juce::String section)
{
    r.stores = Stores::something;
    auto const setup = r.setup;
    r.setup = keep_dials (keep, section, setup);
    r.check_after_restart = as_stored (keep, section);
    return r;
}


} // namespace kf_screen::route_steps
