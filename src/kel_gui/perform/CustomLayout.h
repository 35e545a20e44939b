#pragma once

#include "kel_gui/buttons/MyTextButton.h"
#include "kel_gui/combos/MultiCombo.h"
#include "kel_gui/combos/SelectionComponent.h"
#include "kel_gui/panels/Selector_Base.h"
#include "kel_gui/section/UIComponent_Section.h"
#include "kel_gui/sliders/MySlider.h"
#include "kel_midi/patches/UserLayout.h"

#include <map>

namespace kel_app { class AppState; }
namespace kel_midi { class MIDIProcessor; }
namespace kel_platform { class Dialogs; }

namespace kel_gui
{

// The "User" view: pages of controls for parameters of the user's choice. The play view shows
// one bound control per cell of the current page; the edit view shows per cell a Param list, a
// Display list and Min and Max sliders under a header with the grid size, Clear, Copy and Paste.
// Leaving the edit view writes the grid to the page and to the setting "layout_" + page. Under
// the grid a row of pages and a row of the page's snapshots: a click shows the page or recalls
// the snapshot, a Shift-click names it (storing the page's values into a snapshot).
//
// The pages live in the model (kel_midi::UserLayout); the edit widgets hold an edit only until
// edit mode is left.
//
// Threads: the message thread only.
class CustomLayout : public UIComponent_Section,
                     public Selector_Base::Listener
{
public:
    static constexpr int none_choice = 0;
    // The panel's own section number, apart from the synths' sections and the V-Macros.
    static constexpr int section_number = 1023;
    // The buttons of the name dialog: "Ok" or "Store", "Cancel", and for a snapshot "Clear".
    static constexpr int store_choice = 0, clear_choice = 2;
    static constexpr char const* instance_key = "[instance]";

    CustomLayout (kel_app::AudioApp_Interface* app, kel_midi::UserLayout& layout, bool allow_all);
    ~CustomLayout() override;

    // Shows page p: the edit widgets from its cells, the play view's controls bound to its
    // parameters, its snapshot names. A page larger than the grid limits is shown clamped.
    void set_page (int p);
    // The parameters a cell may show ("None" first, a null entry) and their names; with the
    // setting "mark_midiless_params" a parameter without CC and NRPN reads "[" + name + "]".
    juce::StringArray get_params (kel_midi::MIDIProcessor* hub, juce::Array<kel_midi::Parameter*>& out);
    // Rebuilds the Param, Display, Min and Max widgets of every grid position.
    void create_edit_cells();
    // The edit widgets are made when the edit view first opens, shown as the current page holds.
    void ensure_edit_cells();
    bool has_edit_cells() const { return ! m_param_combos.isEmpty(); }
    // The parameter set changed: the Param choices are fetched again and the page is shown anew.
    // In the edit view the refresh waits until the edit is committed, so the edit is not lost.
    void refresh_params();
    // Enters or leaves the edit view; leaving commits the grid.
    void toggle_edit_mode();
    // Opens the name dialog for the current page, or for the snapshot row's selected cell.
    void rename (bool snapshot);
    // Copy, Paste and Clear of the edit header.
    void copy_page();
    void paste_page();
    void clear_page();

    // Selector_Base::Listener: "Edit", "Pages" and "Snapshots" in the window's bar.
    void create_selector (Selector_Base& bar, juce::Array<MyTextButton*>& first, juce::Array<MyTextButton*>& second,
                          juce::Array<MyTextButton*>& third, bool) override;
    void selector_pressed (juce::Button* button) override;

    // juce::Component, UIComponent_Section
    void resized() override;
    void buttonClicked (juce::Button* button) override;
    void selection_clicked (juce::Component* grid, int index, juce::String const& text, int modifiers) override;
    void selection_released (juce::Component* grid, int index, juce::String const& text) override;
    bool long_press_clicked (juce::Component* component) override;
    // A broadcast change of the parameter set: refresh_params.
    void changeListenerCallback (juce::ChangeBroadcaster*) override { refresh_params(); }
    // juce::Slider::Listener: keeps Min not above Max.
    void sliderValueChanged (juce::Slider* slider) override;

    // The grid limits of the form factor.
    struct Limits
    {
        int max_columns, max_rows, columns, rows;
    };
    static Limits limits_for (bool phone);

    SelectionComponent m_page_selector { "Page" };
    SelectionComponent m_snapshot_selector { "Snapshot" };
    kel_midi::UserLayout& m_user_layout;
    MyTextButton m_edit_button { "Edit" };
    MultiCombo m_num_cols { "NumCols" };
    MultiCombo m_num_rows { "NumRows" };
    MyTextButton m_clear_button { "Clear" };
    MyTextButton m_copy_button { "Copy" };
    MyTextButton m_paste_button { "Paste" };
    MyTextButton m_half_button { "Page 1" };
    MyTextButton m_pages_button { "Pages" };
    MyTextButton m_snapshots_button { "Snapshots", "Snaps" };
    juce::OwnedArray<juce::Label> m_column_labels;
    juce::OwnedArray<MultiCombo> m_param_combos;
    juce::OwnedArray<MultiCombo> m_display_combos;
    juce::OwnedArray<MySlider> m_min_sliders, m_max_sliders;
    std::map<juce::String, juce::Array<kel_midi::Parameter*>> m_params;
    std::map<juce::String, juce::StringArray> m_param_names;
    kel_midi::UserLayout::Page m_copy_buffer;
    bool m_has_copy = false;
    bool m_edit_mode = false;
    int m_current_page = 0;
    int m_current_snapshot = 0;
    int m_max_columns, m_max_rows;
    int m_num_pages = 0;
    int m_columns, m_rows;
    int m_edit_half = 0;
    bool m_allow_all;
    bool m_show_pages = false, m_show_snapshots = false;
    bool m_params_stale = false;   // a refresh waits for the edit view to close
    kel_app::AppState* m_app_state = nullptr;

private:
    // While the grid is edited the bar's Back, Pages and Snapshots wait until it is committed.
    void enable_bar_buttons (Selector_Base& bar);
    juce::Array<kel_midi::Parameter*> const& choices() { return m_params[instance_key]; }
    void param_chosen (int position, int choice);
    int choice_for (kel_midi::UserLayout::LayoutEntry const& cell);
    void show_cell (int position, kel_midi::UserLayout::LayoutEntry const& cell,
                    juce::Array<kel_midi::Parameter*>& resolved);
    void show_edit_cell (int position, kel_midi::UserLayout::LayoutEntry const& cell, int choice);
    void style_play_controls();
    void commit_grid();
    void set_grid_size (int columns, int rows);
    void layout_play (juce::Rectangle<int> area);
    void layout_edit (juce::Rectangle<int> area);
    void update_visibility();
    void refresh_page_names (bool store);
    void refresh_snapshot_names (bool store);
    void store_snapshot (int s, juce::String const& snapshot_name);
    void clear_snapshot (int s);
    void save_flag (juce::String const& key, bool on);
    kel_platform::Dialogs* dialogs();
    kel_midi::UserLayout::Page* current_page();

    Selector_Base* m_bar = nullptr;   // the window's bar while this view holds it; not owned

    JUCE_DECLARE_NON_COPYABLE (CustomLayout)
};

class Toolkit_Window;

// The page of the view-traits row "user": the user layout of the window's application (null when
// the application keeps none), offering "All" as the window's options say.
std::unique_ptr<juce::Component> build_user_page (Toolkit_Window& window);

} // namespace kel_gui
