/*
 * Turns the user's control pages and their snapshots into settings texts and back, and recalls
 * snapshots into parameters. init() must run first: it builds each page from its stored grid and
 * cells and then adds that page's snapshots. Commas separate the entries of a text and colons the
 * fields of an entry, so the static readers and writers have to agree on both. The methods that
 * work on snapshots of one page go through current_page and check it against the pages that exist.
 * Recall goes through the page's params list, not through its cells.
 */
#include "kel_midi/patches/UserLayout.h"
#include "kel_app/AppState.h"
#include "kel_app/SettingsText.h"
#include "kel_midi/MIDIProcessor.h"
#include "kel_midi/params/Parameter.h"
#include "kel_midi/params/Parameters.h"

namespace kel_midi
{

namespace
{
    // A stored number as it has always been read: "17.5" is 17, "x" is 0.
    int number (juce::String const& text)
    {
        return kel_app::SettingsText::leading_int (text).value_or (0);
    }

    bool phone_layout()
    {
        return kel_app::AppState::m_phone;
    }

    juce::String page_key (int p) { return "layout_" + juce::String (p); }
    juce::String snapshot_names_key (int p) { return "layout_snapshot_names_" + juce::String (p); }
    // Both numbers count from 0: snapshot 3 of page 2 is kept under "layout_snapshot_2_3".
    juce::String snapshot_key (int p, int s) { return "layout_snapshot_" + juce::String (p) + "_" + juce::String (s); }

    UserLayout::LayoutEntry read_cell (juce::String const& token)
    {
        auto const parts = kel_app::SettingsText::split_keep_empty (token, ':');
        UserLayout::LayoutEntry cell;
        cell.param = number (parts[0]);

        // The style and range are taken only from a complete entry. "12:1:0:64" sets all four
        // fields, while "12" or "12:1" sets the parameter alone and leaves style 0 and range 0 to
        // 127.
        if (parts.size() == 4)
        {
            cell.display_type = number (parts[1]);
            // Limits to plus or minus 16777216, so a stored 99999999 is read as 16777216.
            auto const bounded = [] (int v) { return juce::jlimit (-UserLayout::cell_value_limit, UserLayout::cell_value_limit, v); };
            cell.min = bounded (number (parts[2]));
            cell.max = bounded (number (parts[3]));
        }

        return cell;
    }

    juce::String cell_text (UserLayout::LayoutEntry const& cell)
    {
        // An empty cell is written without its style and range; reading it back gives the defaults
        // for them.
        if (cell.param == -1)
            return "-1";

        return juce::String (cell.param) + ":" + juce::String (cell.display_type) + ":" + juce::String (cell.min) + ":"
               + juce::String (cell.max);
    }
}

//==============================================================================
UserLayout::Page& UserLayout::Page::operator= (Page const& other)
{
    // Needed because the snapshots are cleared before the source's are copied; assigning a page to
    // itself would lose them.
    if (this == &other)
        return *this;

    name = other.name;
    columns = other.columns;
    rows = other.rows;
    cells = other.cells;
    // The pointers are shared with the source page, since a page does not own its parameters.
    params = other.params;
    snapshots.clear();

    // Each snapshot is duplicated, so changing one in the copy leaves the source alone. The
    // pointers in the source must not be null.
    for (auto const& snapshot : other.snapshots)
        snapshots.push_back (std::make_unique<Snapshot> (*snapshot));

    return *this;
}

bool UserLayout::Page::has_assigned_cell() const
{
    return std::any_of (cells.begin(), cells.end(), [] (LayoutEntry const& cell) { return cell.param != -1; });
}

//==============================================================================
UserLayout::UserLayout (kel_app::AppState& state, int num_pages)
    : m_state (state), m_num_pages (num_pages), m_num_snapshots (num_pages)
{
}

juce::String UserLayout::default_snapshot_name (int s) const
{
    // Names count from 1 while indexes count from 0: index 0 is "Snapshot 1", or "Snap 1" on the
    // phone.
    return (phone_layout() ? "Snap " : "Snapshot ") + juce::String (s + 1);
}

void UserLayout::init (int max_columns, int max_rows)
{
    m_max_columns = max_columns;
    m_max_rows = max_rows;
    pages.clear();

    auto const names = kel_app::SettingsText::split_keep_empty (m_state.get_setting ("layout_names", juce::String()), ',');

    for (int p = 0; p < m_num_pages; ++p)
    {
        pages.push_back (make_page (p, names));
        // The snapshots are read into the page already in the vector; the reference is used only
        // until the next page is added.
        read_snapshots (p, pages.back());
    }
}

UserLayout::Page UserLayout::make_page (int p, juce::StringArray const& names) const
{
    Page page;
    // These sizes hold unless the stored text brings a valid grid of its own, which read_page()
    // then puts in their place.
    page.columns = phone_layout() ? 4 : 6;
    page.rows = phone_layout() ? 3 : 5;
    page.name = p < names.size() ? names[p] : "Page " + juce::String (p + 1);

    if (m_state.has_setting (page_key (p)))
        read_page (m_state.get_setting (page_key (p), juce::String()), page);

    // Every cell of the grid exists, however few the stored text holds.
    if ((int) page.cells.size() < page.columns * page.rows)
        page.cells.resize ((size_t) (page.columns * page.rows));

    return page;
}

void UserLayout::read_snapshots (int p, Page& page) const
{
    auto const names = kel_app::SettingsText::split_keep_empty (m_state.get_setting (snapshot_names_key (p), juce::String()), ',');

    for (int s = 0; s < m_num_snapshots; ++s)
    {
        auto snapshot = std::make_unique<Snapshot>();
        // Fewer stored names than snapshots is normal; the rest get their numbered default.
        snapshot->name = s < names.size() ? names[s] : default_snapshot_name (s);
        read_snapshot (m_state.get_setting (snapshot_key (p, s), juce::String()), *snapshot);
        page.snapshots.push_back (std::move (snapshot));
    }
}

//==============================================================================
void UserLayout::read_page (juce::String const& text, Page& page)
{
    auto const tokens = kel_app::SettingsText::split_keep_empty (text, ',');
    auto const columns = number (tokens[0]);
    auto const rows = number (tokens[1]);
    // The first two numbers count as a grid only within these limits and with at least one cell
    // after them. "6,5,12:0:0:127" is a 6 by 5 grid whose first cell shows parameter 12. In
    // "40,41,42" the 40 is too large for a column count, so all three are cells and the page keeps
    // the grid it came with.
    auto const has_grid = tokens.size() >= 3 && columns >= 2 && columns <= 12 && rows >= 2 && rows <= 8;

    if (has_grid)
    {
        page.columns = columns;
        page.rows = rows;
    }

    page.cells.clear();

    for (int i = has_grid ? 2 : 0; i < tokens.size(); ++i)
        page.cells.push_back (read_cell (tokens[i]));
}

juce::String UserLayout::page_text (Page const& page)
{
    juce::StringArray tokens { juce::String (page.columns), juce::String (page.rows) };

    // Writes exactly columns times rows cells, padding with "-1", so a 6 by 5 page always gives 32
    // tokens.
    for (int i = 0; i < page.columns * page.rows; ++i)
        tokens.add (i < (int) page.cells.size() ? cell_text (page.cells[(size_t) i]) : "-1");

    return tokens.joinIntoString (",");
}

void UserLayout::read_snapshot (juce::String const& text, Snapshot& snapshot)
{
    for (auto const& entry : kel_app::SettingsText::split_keep_empty (text, ','))
    {
        auto const parts = kel_app::SettingsText::split_keep_empty (entry, ':');

        // Two forms lead to the same kind of key: "5:64" and ":5:64" both store 64 under ":5", and
        // "a:5:64" stores it under "a:5". Entries with another number of fields are skipped, and a
        // repeated key keeps its last value. Values already in the snapshot are not cleared first.
        if (parts.size() == 3)
            snapshot.values[parts[0] + ":" + juce::String (number (parts[1]))] = number (parts[2]);
        else if (parts.size() == 2)
            snapshot.values[":" + juce::String (number (parts[0]))] = number (parts[1]);
    }
}

juce::String UserLayout::snapshot_text (Snapshot const& snapshot)
{
    juce::StringArray entries;

    // Follows the map's text order, so ":12" comes before ":5". The key already holds its colon,
    // which gives entries such as ":5:64".
    for (auto const& [key, value] : snapshot.values)
        entries.add (key + ":" + juce::String (value));

    return entries.joinIntoString (",");
}

//==============================================================================
juce::StringArray UserLayout::set_names (Names which, bool store)
{
    juce::StringArray shown, plain;

    // Builds both lists side by side. An empty page named "A,B" is shown as "[A,B]" but saved as
    // "A_B"; the brackets never reach the settings.
    auto add = [&] (juce::String const& name, bool empty)
    {
        shown.add (empty ? "[" + name + "]" : name);
        plain.add (name.replaceCharacter (',', '_'));
    };

    if (which == Names::pages)
    {
        for (auto const& page : pages)
            add (page.name, ! page.has_assigned_cell());
    }
    else if (juce::isPositiveAndBelow (current_page, (int) pages.size()))
    {
        for (auto const& snapshot : pages[(size_t) current_page].snapshots)
            add (snapshot->name, snapshot->values.empty());
    }

    if (store)
        save_setting (which == Names::pages ? juce::String ("layout_names") : snapshot_names_key (current_page),
                      plain.joinIntoString (","));

    return shown;
}

void UserLayout::load_snapshot (int s)
{
    if (! juce::isPositiveAndBelow (current_page, (int) pages.size()))
        return;

    auto const& page = pages[(size_t) current_page];

    if (! juce::isPositiveAndBelow (s, (int) page.snapshots.size()))
        return;

    for (auto const& [key, value] : page.snapshots[(size_t) s]->values)
    {
        auto const parts = kel_app::SettingsText::split_keep_empty (key, ':');

        // Only keys with nothing before the colon are recalled, such as ":12"; one like "a:12"
        // stays in the snapshot but is passed over.
        if (parts.size() < 2 || parts[0].isNotEmpty())
            continue;

        // The search goes on after a match, so each entry in the list with this index is set and
        // sent.
        for (auto* p : page.params)
        {
            if (p == nullptr || number (parts[1]) != p->index)
                continue;

            // The value must be set first, because the calls to the hub below receive the
            // parameter and not the value. Without a hub the parameter still changes, but nothing
            // is sent.
            p->set_val (value, Set::no_dirty_notice);
            auto* hub = p->owner != nullptr ? p->owner->get_midi_proc() : nullptr;

            if (hub != nullptr)
            {
                // A plug-in's host hears the recalled value, in a gesture of its own.
                hub->follow_in_host (*p);
                hub->output_control (*p, Send_Flags::mark_awaiting | Send_Flags::allow_sysex);
            }

            p->mark_refresh_pending();

            if (hub != nullptr)
                hub->set_ui_needs_update (true);
        }
    }
}

void UserLayout::store_snapshots()
{
    for (int p = 0; p < (int) pages.size(); ++p)
    {
        auto const& snapshots = pages[(size_t) p].snapshots;

        for (int s = 0; s < (int) snapshots.size(); ++s)
        {
            auto const& snapshot = *snapshots[(size_t) s];

            // Removing the key keeps a snapshot that was emptied from coming back with its old
            // values at the next init().
            if (snapshot.values.empty())
                m_state.remove_setting (snapshot_key (p, s));
            else
                save_setting (snapshot_key (p, s), snapshot_text (snapshot));
        }
    }
}

void UserLayout::store_page (int p)
{
    if (! juce::isPositiveAndBelow (p, (int) pages.size()))
        return;

    // A page as the settings hold it (one never stored: as a new page is) writes nothing.
    auto const text = page_text (pages[(size_t) p]);
    auto const kept = m_state.has_setting (page_key (p)) ? m_state.get_setting (page_key (p), juce::String()) : page_text (Page());

    if (text != kept)
        save_setting (page_key (p), text);
}

void UserLayout::save_setting (juce::String const& key, juce::String const& value)
{
    m_state.set_setting (key, value, true);
}

} // namespace kel_midi
