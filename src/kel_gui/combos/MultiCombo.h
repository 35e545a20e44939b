#pragma once

#include "kel_gui/combos/MyCombo.h"
#include "kel_gui/combos/SelectionComponent.h"
#include "kel_gui/controls/Touch_Base.h"
#include "kel_midi/params/Parameter.h"

#include <functional>
#include <utility>
#include <vector>

namespace kel_gui
{

// The editor's combo: its drop-down is an embedded selection grid (columns, rows, pages, a
// colour map) shown over a pop-up host, or a grouped pop-up menu when menu entries are set.
// One grid is open at a time across all grid combos. Combo item ids are the grid's item
// indexes + 1. It implements the parameter's control interface, so a choice parameter drives
// it; a pick is selected with notification so the panel that binds it sends the value.
//
// Threads: the message thread only (the open-grid statics included).
class MultiCombo : public MyCombo,
                   public SelectionComponent::Listener,
                   public juce::ComboBox::Listener,
                   public Touch_Base,
                   public kel_midi::Parameter::Control_Interface
{
public:
    using Options = SelectionComponent::Options;
    using Colour_Map_Callback = SelectionComponent::Colour_Map_Callback;
    // -> the items and the name of the item to select.
    using Items_Provider = std::function<std::pair<juce::StringArray, juce::String>()>;
    // Called with a continuation: true opens the grid.
    using Popup_Hook = std::function<void (std::function<void (bool)>)>;
    // (index, text) -> whether selecting that index notifies.
    using Pick_Filter = std::function<bool (int, juce::String const&)>;

    // Asked before the grid opens: whether a plain, a Shift or a Cmd click may open it.
    class Popup_Guard
    {
    public:
        virtual ~Popup_Guard() = default;
        virtual bool may_open_plain() = 0;
        virtual bool may_open_shift() = 0;
        virtual bool may_open_cmd() = 0;
    };

    // A menu entry: "Sub-menu/Item" or "Item", and the item index it stands for.
    struct Menu_Entry
    {
        juce::String text;
        int index = 0;
    };

    // The other arguments do not configure anything; init does.
    explicit MultiCombo (juce::String const& name, int = 0, int = 0, juce::Component* = nullptr,
                         juce::Component* = nullptr, Options const& = {});
    ~MultiCombo() override;

    void init (int columns, int rows, juce::StringArray const& items, Options const& options);
    // Numbered items from first_number: count of them, or columns × rows when count is -1.
    void init (int columns, int rows, Options const& options, int count = -1);
    // What init makes of the options on a phone: cells at 0.8 of their size, fixed, font 13.
    static Options phone_options (Options options);

    void set_colour_map_callback (Colour_Map_Callback callback);

    // juce::ComboBox
    void mouseDown (juce::MouseEvent const& e) override;
    void resized() override;
    void showPopup() override;

    // MyCombo
    bool is_label_left() const override;
    int get_label_h() const override;
    bool has_label() const override;

    // The grid pop-up, and where it goes in the host's coordinates.
    void show_popup();
    juce::Rectangle<int> popup_bounds_in_host() const;
    // Closes the grid without a pick (as when another combo opens its grid).
    void close_popup();
    // The grid drops down over host from now on: it becomes a hidden child of host, in front of
    // what host already holds.
    void drop_down_over (juce::Component& host);

    // The grouped menu of the menu entries, and what a choice from it does.
    juce::PopupMenu build_menu() const;
    void handle_menu_choice (int id);

    // SelectionComponent::Listener
    void selection_clicked (juce::Component* grid, int index, juce::String const& text, int modifiers) override;
    void selection_released (juce::Component*, int, juce::String const&) override {}
    juce::Array<juce::Colour> get_selection_colour_map (juce::Component*) override { return {}; }

    // juce::ComboBox::Listener
    void comboBoxChanged (juce::ComboBox* combo) override;

    // Parameter::Control_Interface
    void ci_set_value (int v) override;
    bool ci_can_map() override { return can_map; }
    void ci_repaint() override { repaint(); }
    void ci_set_mapping_target (kel_app::Mapping_Interface* target, int mode, bool selected) override;
    // The XY pad that uses the combo (or the captioned control around it) follows it.
    void ci_update_xy (Control_Interface* other, int v) override;

    void timerCallback (int id) override { Touch_Base::timerCallback (id); }

    // The grid index the combo shows (-1: none), and selecting one.
    int get_selected_grid_index() const { return getSelectedId() - 1; }
    void select_grid_index (int index, juce::NotificationType notification);

    SelectionComponent& get_grid() { return grid; }
    Options const& get_options() const { return options; }
    static bool is_popup_visible() { return m_visible; }
    static MultiCombo* get_open_instance() { return m_p_instance; }

    juce::Component* popup_host = nullptr;     // the grid's parent while it is shown
    juce::Component* popup_bounds = nullptr;   // whose size bounds the grid
    std::vector<Menu_Entry> menu_entries;      // not empty: the drop-down is a menu
    juce::StringArray grouping_rules;          // "Token" or "Token:Exception"
    bool tint_from_selection = false;
    Popup_Guard* popup_guard = nullptr;
    int popup_offset_x = 0, popup_offset_y = 0;
    Items_Provider items_provider;
    std::function<void()> on_dismiss;
    Popup_Hook popup_hook;
    Pick_Filter pick_filter;

private:
    bool guard_allows() const;
    void fill_from_grid();
    void end_menu_state() { hidePopup(); }
    int offset_height() const;

    Options options;
    SelectionComponent grid;
    Colour_Map_Callback colour_map_callback;

    static bool m_visible;               // a grid pop-up is open
    static MultiCombo* m_p_instance;     // the combo whose grid is open

    JUCE_DECLARE_NON_COPYABLE (MultiCombo)
};

} // namespace kel_gui
