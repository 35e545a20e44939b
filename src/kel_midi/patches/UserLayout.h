#pragma once

#include <juce_core/juce_core.h>

#include <map>
#include <memory>
#include <vector>

namespace kel_app { class AppState; }

namespace kel_midi
{

class Parameter;

// The user's own control pages: grids of cells that each show a chosen parameter, and per page
// a fixed number of snapshots of parameter values that are recalled in one step. Kept in the
// application settings under "layout_" keys, written as soon as they change.
//
// Threads: the message thread only.
class UserLayout
{
public:
    // The bound of a cell's stored min and max: far past any parameter's range, and far enough
    // from the int's ends that the arithmetic on a cell's range (min + 1) cannot overflow.
    static constexpr int cell_value_limit = 1 << 24;

    // One cell: the registration index of its parameter (-1: empty), the style of its control
    // and the range it covers.
    struct LayoutEntry
    {
        int param = -1;
        int display_type = 0;
        int min = 0;
        int max = 127;
    };

    // Remembered values by key ":" + registration index, in the keys' text order.
    struct Snapshot
    {
        juce::String name;
        std::map<juce::String, int> values;
    };

    // A copy owns copies of the snapshots.
    struct Page
    {
        Page() = default;
        Page (Page const& other) { *this = other; }
        Page& operator= (Page const& other);
        Page (Page&&) = default;
        Page& operator= (Page&&) = default;

        // True when some cell shows a parameter.
        bool has_assigned_cell() const;

        juce::String name;
        int columns = 6, rows = 5;
        std::vector<LayoutEntry> cells;
        std::vector<Parameter*> params;     // what the cells show now; not owned, not stored
        std::vector<std::unique_ptr<Snapshot>> snapshots;
    };

    enum class Names { pages, snapshots };

    // Pages and snapshots per page: 6 on the desktop, 1 in the touch layouts and in an
    // external application's instance.
    UserLayout (kel_app::AppState& state, int num_pages);

    // Builds every page from the settings, again on a second call; the editor's grid limits
    // are only kept here.
    void init (int max_columns, int max_rows);
    // The pages' names, or the current page's snapshots' names, in brackets when the page has no
    // assigned cell or the snapshot no value. With store the plain names are saved at once
    // ("," in a name is saved as "_", which would otherwise split it in two).
    juce::StringArray set_names (Names which, bool store);
    // Sets and sends every parameter of the current page that snapshot s names. An index that
    // names no snapshot of the page does nothing.
    void load_snapshot (int s);
    // Every page's snapshots to the settings; an empty snapshot's key is removed.
    void store_snapshots();
    // One page's grid and cells to the settings ("layout_" + p), saved at once; a page as the
    // settings already hold it (one never stored: empty, as a new page is) writes nothing.
    void store_page (int p);

    // The settings texts of a page and a snapshot, and their readers.
    static juce::String page_text (Page const& page);
    static void read_page (juce::String const& text, Page& page);
    static juce::String snapshot_text (Snapshot const& snapshot);
    static void read_snapshot (juce::String const& text, Snapshot& snapshot);

    juce::String default_snapshot_name (int s) const;
    int get_num_pages() const { return m_num_pages; }
    int get_num_snapshots() const { return m_num_snapshots; }
    int get_max_columns() const { return m_max_columns; }
    int get_max_rows() const { return m_max_rows; }

    std::vector<Page> pages;
    int current_page = 0;

private:
    Page make_page (int p, juce::StringArray const& names) const;
    void read_snapshots (int p, Page& page) const;
    void save_setting (juce::String const& key, juce::String const& value);

    kel_app::AppState& m_state;
    int m_num_pages;
    int m_num_snapshots;
    int m_max_columns = 0, m_max_rows = 0;
};

} // namespace kel_midi
