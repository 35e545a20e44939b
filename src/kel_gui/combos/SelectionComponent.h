#pragma once

#include "kel_gui/combos/SelectionOptions.h"
#include "kel_gui/controls/MyLabel.h"

#include <functional>
#include <optional>
#include <vector>

namespace kel_gui
{

// A grid of selectable text cells: the drop-down of a grid combo, an inline list or a
// multi-selection grid. Each cell is a MyLabel. Lists longer than the grid are paged with two
// arrow cells ("<< p/n" and ">> p/n"; with Shift "First" and "Last"). The grid keeps one
// selected index or, multi-selecting, one flag per item, colours its cells (the highlight, an
// owner's colour map, darker empty cells) and reports picks to its listener; index -1 with an
// empty text means the grid was dismissed (Escape, or a click outside it while modal). A
// Shift-click picks the range from the item clicked last, but only while that item shows picked:
// a grid refilled, or a cell unpicked with Command, leaves no range to grow from.
//
// Paging with N cells: page 0 shows items 0 ... N-2 and a next-arrow in the last cell; page
// p >= 1 shows a previous-arrow in cell 0 and item p (N-2) + k in cell k; the last cell is a
// next-arrow while a later page exists, else it shows an item too. No page is empty; grids of
// fewer than three cells do not page.
//
// Cells that start drags (their label has a drag description) take a Shift-click when the button
// is let go without a drag: Shift held to pick how a dragged cell lands leaves the selection as
// it shows. A drag's picture is opaque, so the cells it passes over never show through its text:
// the cell's own text, or a text of the owner's (how many patches it carries).
//
// Threads: the message thread only. The drag-paint value is shared by all grids.
class SelectionComponent : public juce::Component, public MyLabel::Listener, public juce::DragAndDropTarget
{
public:
    using Options = Selection_Options;
    using Direction = Options::Direction;
    // (items, first index, count) -> one colour per item first ... first + count - 1; a
    // transparent (zero) colour leaves an item uncoloured.
    using Colour_Map_Callback = std::function<juce::Array<juce::Colour> (juce::StringArray const&, int, int)>;
    using Label_Click_Callback = std::function<void (MyLabel*, juce::String const&, int, bool)>;
    // (item whose cell is dragged) -> what the drag's picture says; empty: the cell's own picture.
    using Drag_Text_Callback = std::function<juce::String (int)>;

    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void selection_clicked (juce::Component* grid, int index, juce::String const& text, int modifiers) = 0;
        virtual void selection_released (juce::Component* grid, int index, juce::String const& text) = 0;
        virtual juce::Array<juce::Colour> get_selection_colour_map (juce::Component*) { return {}; }
    };

    // Decides drops on the grid; owned by the grid's owner.
    class Drop_Handler
    {
    public:
        virtual ~Drop_Handler() = default;
        virtual bool is_interested (SourceDetails const&) = 0;
        virtual void item_dropped (SourceDetails const&) = 0;
    };

    // Set by the constructor; an owner or a look and feel may change them before init.
    enum ColourIds
    {
        highlightColourId = 0x4b20101,   // the selected cell
        arrowColourId = 0x4b20102        // the page-arrow cells
    };

    static constexpr juce::uint32 default_highlight = 0xffe0e0e0;

    explicit SelectionComponent (juce::String const& name = {});
    ~SelectionComponent() override;

    // Numbered items (first_number, first_number + 1, ...; count of them, or columns × rows
    // when count is -1), or blank ones when first_number is -1.
    void init (int columns, int rows, Options const& options, int count = -1);
    void init (int columns, int rows, juce::StringArray const& items, Options const& options);

    // New items; selects the item named selected_name (or keeps the index when it is empty)
    // with keep_selection. True when the grid sized and laid itself out.
    bool set_items (juce::StringArray const& items, bool notify, bool update_bounds, juce::String const& selected_name = {});
    void set_tooltips (juce::StringArray const& tips) { tooltips = tips; }
    void set_selected_item_index (int index, bool notify);
    // Refreshes the cells of the current page.
    bool update_items (bool update_bounds);
    void show_selection (bool notify, bool clear);
    bool calc_bounds (int max_width, int max_height);
    void do_flex_layout (bool take_component_size);
    void refresh_colour_map (bool = false);
    void set_font_size (int size);

    void set_page (int page);
    // The page on which an item is shown.
    int page_of (int index) const;

    // Multi-select: the flags are one per item; missing flags are false, extra ones ignored.
    void set_selected (std::vector<bool> const& new_flags, bool = false);
    // The last click's pick taken back (its listener declined what the click asked for): the
    // grid shows again what was picked before it, and reports nothing.
    void take_back_click();
    std::vector<int> get_selected_indexes (bool = false, bool = false) const;
    std::vector<bool> const& get_selected_flags() const { return selected; }

    void set_colour_map_callback (Colour_Map_Callback callback);
    void set_label_click_callback (Label_Click_Callback callback) { label_click_callback = std::move (callback); }
    void set_drag_text_callback (Drag_Text_Callback callback) { drag_text_callback = std::move (callback); }

    // juce::Component
    void mouseDown (juce::MouseEvent const& e) override;
    void mouseDrag (juce::MouseEvent const& e) override;
    void paint (juce::Graphics& g) override;
    bool keyPressed (juce::KeyPress const& key) override;
    void resized() override;
    void visibilityChanged() override;
    void handleCommandMessage (int command) override;
    void inputAttemptWhenModal() override;
    // Tells the listener at once that the grid was dismissed (index -1), as Escape does a moment
    // later: the owner of a pop-up grid closes it.
    void dismiss();

    // MyLabel::Listener
    void label_clicked (MyLabel* label, juce::String const& text, int modifiers, bool) override;
    void label_released (MyLabel* label, juce::String const& text, bool long_press_fired) override;
    juce::ScaledImage drag_image (MyLabel* label) override;

    // juce::DragAndDropTarget
    bool isInterestedInDragSource (SourceDetails const& details) override;
    void itemDropped (SourceDetails const& details) override;

    // Reading the grid
    Options const& get_options() const { return options; }
    juce::StringArray const& get_items() const { return items; }
    int get_selected_index() const { return selected_index; }
    juce::String get_selected_text() const { return juce::isPositiveAndBelow (selected_index, items.size()) ? items[selected_index] : juce::String(); }
    int get_num_cells() const { return cell_count(); }
    // The cell labels are made when the grid is first shown (or asked for one): a hidden grid
    // is only its items, texts and colours.
    MyLabel* get_cell (int cell) { ensure_cells(); return cells[cell]; }
    MyLabel* get_small_label (int cell) { ensure_cells(); return small_labels[cell]; }
    bool has_cells() const { return ! cells.isEmpty(); }
    // The cell's label when the labels are made, else nullptr.
    MyLabel const* made_cell (int cell) const { return cells[cell]; }
    // The text each cell shows on the current page.
    juce::StringArray const& get_shown_texts() const { return shown; }
    int get_page() const { return page; }
    int get_page_count() const { return page_count; }
    int get_first_index() const { return first_index; }
    int get_used_columns() const { return used_columns; }
    int get_used_rows() const { return used_rows; }
    int get_cell_w() { settle_measure(); return options.cell_w; }
    int get_cell_h() { settle_measure(); return options.cell_h; }
    int get_computed_width() const { return computed_w; }
    int get_computed_height() const { return computed_h; }
    juce::Array<juce::Colour> const& get_colours() const { return colours; }
    // The unhighlighted colour of the highlighted cell (black until one is highlighted).
    juce::Colour get_selected_item_colour() const { return selected_item_colour; }
    // The cell colour: the look and feel's combo background brightened by 0.1, taken by init.
    juce::Colour get_cell_colour() const { return cell_colour; }

    // Wraps at spaces into lines of at most line_length characters (see update_item).
    static juce::String wrap_text (juce::String const& text, int line_length);
    static juce::Colour brightened (juce::Colour colour, float amount);
    static juce::Colour scaled (juce::Colour colour, float factor);

    Listener* listener = nullptr;
    Drop_Handler* drop_handler = nullptr;
    // On: a click is not reported, only the release. Every owner that acts on a click clears it
    // (a pop-up, the user page's rows, the motion editor's lists); a grid it refills reports
    // its restored pick as a click unless its options clear notify_on_set.
    bool report_on_release = true;
    int max_width = -1, max_height = -1;

private:
    void build_cells();
    void ensure_cells();
    int cell_count() const { return columns * rows; }
    juce::Font cell_font() const;
    void fit_to_item_count();
    void update_paging();
    bool measure_items();
    void settle_measure() { if (measure_pending) measure_items(); }
    juce::String update_item (int cell, bool main_label, bool has_previous, bool has_next);
    void colour_cell (int cell, bool clear, juce::Colour highlight);
    void colour_cell_multi (int cell, juce::Colour highlight);
    void apply_colour (int cell, juce::Colour colour, bool highlighted);
    juce::Colour map_colour (int item) const;
    int item_at_cell (int cell) const { return first_index + cell; }
    bool is_arrow_cell (int cell) const;
    int cell_of (MyLabel* label) const { return cells.indexOf (label); }
    int cell_at (juce::Point<int> position) const;
    void paint_cell (int cell);
    bool handle_item_click (int item, juce::ModifierKeys mods);
    bool waits_for_release (MyLabel const& label, juce::ModifierKeys mods) const;
    void finish_waiting_click (MyLabel* label);
    bool click_multi (int item, juce::ModifierKeys mods);
    // Where a Shift-click's range starts: the current item while it shows picked, else -1.
    int anchor() const;
    bool click_single (int item);
    void report_clicked (int index, int modifiers);
    void request_colours();
    int page_step() const { return cell_count() - 2; }

    Options options;
    int columns = 0, rows = 0;
    int used_columns = 0, used_rows = 0;
    juce::OwnedArray<MyLabel> cells;
    juce::OwnedArray<MyLabel> small_labels;
    juce::StringArray items;
    juce::StringArray tooltips;
    juce::StringArray shown;
    juce::Array<juce::Colour> colours;     // for items colour_first ... colour_first + size - 1
    int colour_first = 0;
    std::vector<bool> selected;
    // The pick as it was before the last click, for take_back_click.
    struct Pick
    {
        std::vector<bool> flags;
        int index = -1;
    };
    Pick before_click;
    juce::Colour cell_colour { 0 };
    juce::Colour selected_item_colour { juce::Colours::black };
    int selected_index = 0;
    int page_count = 0;
    int page = 0;
    int first_index = 0;
    int computed_w = 0, computed_h = 0;
    bool measure_pending = false;   // a hidden grid measures its items when first shown or sized
    Colour_Map_Callback colour_map_callback;
    Label_Click_Callback label_click_callback;
    Drag_Text_Callback drag_text_callback;

    // A press whose click waits for the release (see waits_for_release).
    struct Waiting_Click
    {
        int cell;
        juce::String text;
        int modifiers;
        bool flag;
    };
    std::optional<Waiting_Click> waiting_click;

    static bool drag_paint_value;

    JUCE_DECLARE_NON_COPYABLE (SelectionComponent)
};

} // namespace kel_gui
