// A section preset stored on the screen, in the built standalone driven with real X events and
// judged from the X server's own pictures: Opt, Save, a click on an empty slot, a name typed into
// the name box and Ok; the section turned on; a restart; Opt, Load: the slot shows the name and a
// click brings the section's value back. The open slots show all ten rows inside their box.

#include "screen/ScreenFixture.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace
{

using kf_screen::Item;
using kf_screen::Layout;

struct Preset_Case
{
    char const* section;   // the section's title
    char const* view;      // the synth page's view button that shows it (none: the page as it opens)
    char const* name;      // typed into the name box
    char const* shot;      // the screenshots' stem
};

constexpr Preset_Case preset_cases[] = {
    { "Osc 1", nullptr, "Bright Saw", "section_preset_osc1" },
    { "Mod 1", "Mod", "Slow Wobble", "section_preset_mod1" },
};

class ScreenStoredSectionPresetTest : public kf_screen::Fixture, public ::testing::WithParamInterface<std::size_t>
{
protected:
    Preset_Case const& row() const { return preset_cases[GetParam()]; }

    // The section whose title shows this text (with or without the edit mark).
    static Item const* section_of (Layout const& l, juce::String const& title)
    {
        auto const* label = l.with_name ("Section:" + title, "MyLabel");

        if (label == nullptr)
            return nullptr;

        auto const chain = l.ancestors (*label);
        return chain.empty() ? nullptr : l.find ([&] (Item const& i) { return i.index == chain.front().index; });
    }

    static std::vector<Item> inside (Layout const& l, juce::String const& title, juce::String const& kind)
    {
        std::vector<Item> found;

        if (auto const* s = section_of (l, title))
            for (auto const& i : l.descendants (*s))
                if (i.kind.contains (kind))
                    found.push_back (i);

        return found;
    }

    // The section's first dial.
    std::optional<Item> dial (juce::String const& title)
    {
        last = session.layout();
        auto const dials = inside (last, title, "MySlider");
        return dials.empty() ? std::nullopt : std::optional<Item> (dials.front());
    }

    // Opt, then the menu's item.
    void open_from_opt (juce::String const& title, juce::String const& item)
    {
        ASSERT_TRUE (wait ([&] (Layout const& l) {
            auto const buttons = inside (l, title, "Button");
            return std::any_of (buttons.begin(), buttons.end(), [] (Item const& b) { return b.text == "Opt"; });
        })) << "no Opt in " << title;
        auto const buttons = inside (last, title, "Button");
        auto const opt = *std::find_if (buttons.begin(), buttons.end(), [] (Item const& b) { return b.text == "Opt"; });
        session.click (opt.centre());
        pick ({ item });
    }

    // The open slots: the grid and its ten cells, top to bottom.
    std::optional<std::pair<Item, std::vector<Item>>> slots()
    {
        if (! wait ([] (Layout const& l) { return l.with_name ("Select", "SelectionComponent") != nullptr; }))
            return std::nullopt;

        last = session.settled();
        auto const* grid = last.with_name ("Select", "SelectionComponent");

        if (grid == nullptr)
            return std::nullopt;

        auto cells = last.descendants (*grid);
        cells.erase (std::remove_if (cells.begin(), cells.end(), [] (Item const& i) { return ! i.kind.contains ("Label"); }),
                     cells.end());
        std::sort (cells.begin(), cells.end(), [] (Item const& a, Item const& b) { return a.bounds.getY() < b.bounds.getY(); });
        return std::pair<Item, std::vector<Item>> { *grid, cells };
    }

    // The grid shows all ten rows inside its box, each with room for a line of text.
    static void expect_ten_rows_inside (std::pair<Item, std::vector<Item>> const& grid)
    {
        ASSERT_EQ (grid.second.size(), 10u);

        for (size_t r = 0; r < grid.second.size(); ++r)
        {
            auto const& cell = grid.second[r].bounds;
            EXPECT_TRUE (grid.first.bounds.contains (cell)) << "row " << r + 1 << " " << cell.toString().toStdString()
                                                            << " is outside the grid " << grid.first.bounds.toString().toStdString();
            EXPECT_GE (cell.getHeight(), 15) << "row " << r + 1;
        }
    }

    void show_section()
    {
        if (row().view != nullptr)
            select (row().view);

        ASSERT_TRUE (wait ([&] (Layout const& l) { return section_of (l, row().section) != nullptr; })) << "no " << row().section;
    }

    // The application's settings file, which keeps the section presets.
    juce::File settings_file() const
    {
        return session.home().getChildFile (".config/Knobforge-Reruzov/Knobforge-Reruzov.properties");
    }
};

TEST_P (ScreenStoredSectionPresetTest, SavedUnderANameAndLoadedAfterARestart)
{
    auto const title = juce::String (row().section);
    auto const name = juce::String (row().name);
    SCOPED_TRACE (title.toStdString());

    // The section's first dial turned away from where it starts.
    show_section();
    auto first = dial (title);
    ASSERT_TRUE (first.has_value()) << "no dial in " << title;
    auto const dial_name = first->name;
    session.move_to (first->centre());

    for (int i = 0; i < 3; ++i)
        session.key ("Up", { "Shift_L" });

    ASSERT_TRUE (wait ([&] (Layout const& l) {
        auto const dials = inside (l, title, "MySlider");
        return ! dials.empty() && dials.front().text != first->text;
    })) << "the dial turned";
    auto const saved = inside (last, title, "MySlider").front().text;

    // Opt, Save: ten slots, all in view; a click on the fourth, empty one asks for a name.
    open_from_opt (title, "Save");
    auto grid = slots();
    ASSERT_TRUE (grid.has_value()) << "Save opens the slots";
    expect_ten_rows_inside (*grid);
    session.move_to ({ 5, session.screen_h() - 5 });
    session.stable_capture();
    session.save (juce::String (row().shot) + "_save_slots");
    ASSERT_GE (grid->second.size(), 4u);
    EXPECT_TRUE (grid->second[3].text.isEmpty());
    session.click (grid->second[3].centre());

    ASSERT_TRUE (wait ([] (Layout const& l) {
        auto const* box = l.modal();
        if (box == nullptr)
            return false;
        auto const parts = l.descendants (*box);
        return std::any_of (parts.begin(), parts.end(), [] (Item const& i) { return i.kind.contains ("TextEditor") && i.has_flag ("focus"); });
    })) << "the empty slot asks for a name";
    EXPECT_TRUE (wait ([] (Layout const& l) { return l.with_name ("Select", "SelectionComponent") == nullptr; }))
        << "the slots closed";
    ASSERT_TRUE (type_into_field (name));
    last = session.settled();
    session.stable_capture();
    session.save (juce::String (row().shot) + "_name_box");
    auto const box = *last.modal();
    auto const parts = last.descendants (box);
    auto const ok = std::find_if (parts.begin(), parts.end(), [] (Item const& i) { return i.kind.contains ("Button") && i.text == "Ok"; });
    ASSERT_NE (ok, parts.end()) << "the name box has Ok";
    session.click (ok->centre());
    ASSERT_TRUE (wait ([] (Layout const& l) { return l.modal() == nullptr; }));
    // The dialog's answer reaches the section once the box has gone, in the same turn of the app's
    // message loop that writes the file.
    EXPECT_TRUE (wait ([&] (Layout const&) { return settings_file().loadFileAsString().contains (name); }))
        << "the settings file holds the name at once";

    // The musician turns back, then quits and starts again.
    session.move_to (dial (title)->centre());
    session.key ("Down", { "Shift_L" });
    ASSERT_TRUE (wait ([&] (Layout const& l) {
        auto const dials = inside (l, title, "MySlider");
        return ! dials.empty() && dials.front().text != saved;
    })) << "the dial turned on";

    ASSERT_TRUE (session.restart_app()) << session.failure().toStdString();
    ASSERT_TRUE (wait ([&] (Layout const& l) { return l.with_text ("Help", "Button") != nullptr; }, 60000));
    auto const* help = last.with_text ("Help", "Button");

    if (help != nullptr && help->has_flag ("on"))
        press ("Help");

    show_section();

    ASSERT_NE (dial (title)->text, saved) << "a new start shows another value";

    // Opt, Load: the fourth slot shows the name; a click on it brings the value back.
    open_from_opt (title, "Load");
    grid = slots();
    ASSERT_TRUE (grid.has_value()) << "Load opens the slots";
    expect_ten_rows_inside (*grid);
    ASSERT_GE (grid->second.size(), 4u);
    EXPECT_EQ (grid->second[3].text, name);
    session.move_to ({ 5, session.screen_h() - 5 });
    session.stable_capture();
    session.save (juce::String (row().shot) + "_load_slots");
    session.click (grid->second[3].centre());
    EXPECT_TRUE (wait ([&] (Layout const& l) {
        auto const dials = inside (l, title, "MySlider");
        return ! dials.empty() && dials.front().name == dial_name && dials.front().text == saved
               && l.with_name ("Select", "SelectionComponent") == nullptr;
    })) << "the value is back: " << saved << ", shows " << dial (title)->text;
}

INSTANTIATE_TEST_SUITE_P (Sections, ScreenStoredSectionPresetTest, ::testing::Range<std::size_t> (0, std::size (preset_cases)),
                          [] (auto const& c) { return juce::String (preset_cases[c.param].section).removeCharacters (" ").toStdString(); });

} // namespace
