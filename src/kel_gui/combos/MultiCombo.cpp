/*
 * Gives a combo box a drop-down made of a grid of cells or of a grouped menu. showPopup picks the
 * form: the menu when there are menu entries, the framework's list when no host is set, otherwise
 * the grid, with popup_hook deciding when it opens. A pick in the grid returns through
 * selection_clicked, which selects the matching combo item and closes the grid; comboBoxChanged
 * carries changes the other way. A grid index is the combo id minus 1, and id 0 means no
 * selection. Two statics name the combo whose grid is open, so that opening another closes it
 * first.
 */
#include "kel_gui/combos/MultiCombo.h"
#include "kel_gui/controls/Input_Gate.h"
#include "kel_gui/panels/Colours.h"
#include "kel_gui/labelled/LabeledControl.h"
#include "kel_app/AppState.h"
#include "kel_gui/panels/Toolkit_Window.h"
#include "kel_gui/panels/UIComponent_Base.h"

#include <algorithm>

namespace kel_gui
{

namespace
{
    constexpr float phone_scale = 0.8f;
    constexpr int phone_font_size = 13;

    // A sub-menu of the grouped menu: its items (text, id), then its own sub-menus.
    struct Menu_Node
    {
        juce::String name;
        std::vector<std::pair<juce::String, int>> items;
        std::vector<Menu_Node> children;
    };

    // Calls itself for the children; at each level the items come before the sub-menus.
    juce::PopupMenu menu_of (Menu_Node const& node)
    {
        juce::PopupMenu menu;

        for (auto const& [text, id] : node.items)
            menu.addItem (id, text);

        for (auto const& child : node.children)
            menu.addSubMenu (child.name, menu_of (child));

        return menu;
    }

    // Finds or creates. The reference points into the vector and is good only until the next node
    // is added, so use it at once.
    Menu_Node& node_named (std::vector<Menu_Node>& nodes, juce::String const& name)
    {
        for (auto& node : nodes)
            if (node.name == name)
                return node;

        nodes.push_back ({ name, {}, {} });
        return nodes.back();
    }

    // Moves every sub-menu matching "Token" (or "Token:Exception") into one named after the token.
    void apply_grouping_rule (std::vector<Menu_Node>& subs, juce::String const& rule)
    {
        // "Bass:Bass Drum" gathers "Bass Synth" and "Bass Pick" under "Bass" but leaves "Bass
        // Drum" where it is. Without a colon the second token is empty and nothing is excepted.
        auto const tokens = juce::StringArray::fromTokens (rule, ":", "");
        auto const first = tokens[0];
        auto const second = tokens[1];

        // Every name starts with an empty text, so such a rule would move the whole menu.
        if (first.isEmpty())
            return;

        Menu_Node group { first, {}, {} };
        auto const matches = [&] (Menu_Node const& n)
        {
            return n.name.startsWith (first) && (second.isEmpty() || ! n.name.startsWith (second));
        };

        // Copied out before the erase, because remove_if leaves the removed elements in no usable
        // state.
        std::copy_if (subs.begin(), subs.end(), std::back_inserter (group.children), matches);

        // A rule that matches nothing adds no empty sub-menu.
        if (group.children.empty())
            return;

        subs.erase (std::remove_if (subs.begin(), subs.end(), matches), subs.end());
        // Natural order puts "Kit 2" before "Kit 10".
        std::stable_sort (group.children.begin(), group.children.end(),
                          [] (Menu_Node const& a, Menu_Node const& b) { return a.name.compareNatural (b.name) < 0; });
        subs.push_back (std::move (group));
    }
}

bool MultiCombo::m_visible = false;
MultiCombo* MultiCombo::m_p_instance = nullptr;

// The unnamed arguments are not read; columns, rows and options come with init.
MultiCombo::MultiCombo (juce::String const& name, int, int, juce::Component*, juce::Component*, Options const&)
    : MyCombo (name), grid (name)
{
    long_press_time = 300;
    grid.listener = this;
    // The combo listens to itself, so that comboBoxChanged keeps the grid in step with a notified
    // change.
    addListener (this);
}

MultiCombo::~MultiCombo()
{
    // The open-grid pointer must not outlive the combo it names.
    if (m_p_instance == this)
    {
        m_p_instance = nullptr;
        m_visible = false;
    }

    // An open grid is still modal and must leave that state before it is destroyed with the combo.
    if (grid.isCurrentlyModal (false))
        grid.exitModalState (0);

    grid.listener = nullptr;
    removeListener (this);
    colour_map_callback = nullptr;
    items_provider = nullptr;
    on_dismiss = nullptr;
    popup_hook = nullptr;
    pick_filter = nullptr;
}

//==============================================================================
// Set-up

MultiCombo::Options MultiCombo::phone_options (Options o)
{
    // Works on its own copy, so the caller's options stay as they were. Sizes are cut to whole
    // pixels: 50 becomes 40, 33 becomes 26.
    o.cell_w = (int) ((float) o.cell_w * phone_scale);
    o.cell_h = (int) ((float) o.cell_h * phone_scale);
    o.fit_width = false;
    o.fit_height = false;
    o.font_size = phone_font_size;
    return o;
}

void MultiCombo::init (int columns, int rows, juce::StringArray const& items, Options const& o)
{
    options = kel_app::AppState::m_phone ? phone_options (o) : o;

    // The combo pointer has to be in the options before the grid receives them.
    if (options.match_combo)
        options.combo = this;

    grid.init (columns, rows, items, options);

    // Reads the items back from the grid, so it must follow grid.init.
    if (options.fill_combo)
        fill_from_grid();
}

void MultiCombo::init (int columns, int rows, Options const& o, int count)
{
    options = kel_app::AppState::m_phone ? phone_options (o) : o;

    if (options.match_combo)
        options.combo = this;

    grid.init (columns, rows, options, count);

    if (options.fill_combo)
        fill_from_grid();
}

void MultiCombo::fill_from_grid()
{
    // Silent, so that refilling does not reach listeners as an edit.
    clear (juce::dontSendNotification);
    auto const& items = grid.get_items();

    // Ids are the grid indexes + 1, so never twice; a blank item has no combo entry (a combo
    // cannot show one). Straight into the combo's menu, as addItem puts them: addItem's check
    // for a repeated id reads every earlier item, which makes a list of hundreds quadratic.
    auto& menu = *getRootMenu();

    // The items "A", "", "C" get the ids 1 and 3: the gap keeps grid index 2 matched to id 3.
    for (int i = 0; i < items.size(); ++i)
        if (items[i].isNotEmpty())
            menu.addItem (i + 1, items[i], true, false);

    // If the first cell is blank it has no entry, and the combo is left without a selection.
    select_grid_index (0, juce::dontSendNotification);
}

void MultiCombo::set_colour_map_callback (Colour_Map_Callback callback)
{
    // Copied here and moved into the grid on the next line, in that order; show_popup tests this
    // copy to see whether colours need refreshing.
    colour_map_callback = callback;
    grid.set_colour_map_callback (std::move (callback));
}

void MultiCombo::select_grid_index (int index, juce::NotificationType notification)
{
    // Index 4 becomes id 5 if the combo has that id. A negative index, one past the end or a blank
    // cell becomes 0, which clears the selection.
    auto const id = index >= 0 && indexOfItemId (index + 1) >= 0 ? index + 1 : 0;
    setSelectedId (id, notification);
}

//==============================================================================
// Mouse, layout, captions

void MultiCombo::mouseDown (juce::MouseEvent const& e)
{
    auto const mods = juce::ModifierKeys::currentModifiers;

    // Cmd-click picks the first item (reported once the grid reports on click), where the
    // mouse could change the combo: JUCE hands presses to a disabled combo too.
    if (mods.isCommandDown() && mods.isLeftButtonDown())
    {
        if (Input_Gate::takes_press (*this))
            grid.set_selected_item_index (0, true);

        // Also reached when the gate refuses: a Cmd press does not go on to open the drop-down.
        return;
    }

    MyCombo::mouseDown (e);
}

void MultiCombo::resized()
{
    MyCombo::resized();

    // A grid not shown yet is laid out when it is.
    if (grid.has_cells())
        grid.resized();
}

bool MultiCombo::is_label_left() const
{
    return dynamic_cast<Control_Wrapper*> (getParentComponent()) != nullptr ? false : MyCombo::is_label_left();
}

int MultiCombo::get_label_h() const
{
    // The caption belongs to the wrapper here, so its height is the one that counts.
    if (auto const* wrapper = dynamic_cast<LabeledControl const*> (getParentComponent()))
        return wrapper->caption_pixels();

    return MyCombo::get_label_h();
}

bool MultiCombo::has_label() const
{
    // Inside a Control_Wrapper the combo reports no caption of its own, and the popup placement
    // leaves no room for one.
    return dynamic_cast<Control_Wrapper*> (getParentComponent()) != nullptr ? false : MyCombo::has_label();
}

//==============================================================================
// The drop-down

void MultiCombo::showPopup()
{
    if (! menu_entries.empty())
    {
        // The menu answers later, when the combo may be gone; the safe pointer turns that answer
        // into nothing.
        juce::Component::SafePointer<MultiCombo> self (this);
        build_menu().showMenuAsync (juce::PopupMenu::Options().withTargetComponent (this), [self] (int id)
        {
            if (self != nullptr)
                self->handle_menu_choice (id);
        });
        return;
    }

    if (popup_host == nullptr || popup_bounds == nullptr)
        return juce::ComboBox::showPopup();

    if (popup_hook)
    {
        // The hook may keep the callback and call it later: true opens the grid, false ends the
        // menu state without opening.
        juce::Component::SafePointer<MultiCombo> self (this);
        popup_hook ([self] (bool open)
        {
            if (self == nullptr)
                return;

            if (open)
                self->show_popup();
            else
                self->end_menu_state();
        });
        return;
    }

    show_popup();
}

bool MultiCombo::guard_allows() const
{
    if (popup_guard == nullptr)
        return true;

    auto const mods = juce::ModifierKeys::currentModifiers;

    // Shift is asked first, so with both keys held its answer decides.
    if (mods.isShiftDown())
        return popup_guard->may_open_shift();

    if (mods.isCommandDown())
        return popup_guard->may_open_cmd();

    return popup_guard->may_open_plain();
}

void MultiCombo::drop_down_over (juce::Component& host)
{
    // The grid moves to the new host, which then serves both as its parent and as the area it must
    // fit in.
    if (grid.getParentComponent() != nullptr)
        grid.getParentComponent()->removeChildComponent (&grid);

    host.addChildComponent (grid);
    popup_host = &host;
    popup_bounds = &host;
}

void MultiCombo::show_popup()
{
    // A refused opening ends through end_menu_state, as a closed grid does.
    if (popup_host == nullptr || popup_bounds == nullptr || ! guard_allows())
        return end_menu_state();

    // At most one grid is open: the earlier one goes before this one is filled and placed.
    if (m_visible && m_p_instance != nullptr)
        m_p_instance->close_popup();

    if (grid.get_selected_index() != get_selected_grid_index())
        grid.set_selected_item_index (get_selected_grid_index(), false);

    if (items_provider)
    {
        // The provider delivers the items and the name of the current one, asked anew at each
        // opening. Ids follow the same index + 1 rule as in fill_from_grid; a name not in the list
        // gives index -1 and so no selection.
        auto const [items, name] = items_provider();
        clear (juce::dontSendNotification);

        for (int i = 0; i < items.size(); ++i)
            if (items[i].isNotEmpty())
                addItem (items[i], i + 1);

        grid.set_items (items, false, true, name);
        select_grid_index (items.indexOf (name), juce::dontSendNotification);
    }

    // After the items, so that the colours are worked out for the new ones.
    if (colour_map_callback)
        grid.refresh_colour_map();

    // Must precede popup_bounds_in_host, which reads the computed size.
    grid.calc_bounds (grid.max_width, grid.max_height);

    if (grid.getParentComponent() != popup_host)
        popup_host->addChildComponent (grid);

    grid.setBounds (popup_bounds_in_host());
    grid.setVisible (true);
    grid.toFront (false);
    m_visible = true;
    m_p_instance = this;
    grid.listener = this;
    grid.report_on_release = false;
    grid.enterModalState (false);
}

int MultiCombo::offset_height() const
{
    // The distance from the combo's top to the grid's. With caption_h 14 it is 19 for a caption on
    // the left and 38 for one above, but not more than the combo's own height.
    if (has_label())
        return juce::jmin (getHeight(), is_label_left() ? caption_h + 5 : 2 * caption_h + 10);

    if (auto const* wrapper = dynamic_cast<Control_Wrapper*> (getParentComponent()); wrapper != nullptr)
        if (auto const size = getProperties()["font_size"]; ! size.isVoid())
            return (int) size + caption_font_margin + 2;

    // -1 stands for no set offset: the grid starts at the combo's lower edge.
    return popup_offset_h != -1 ? popup_offset_h : getHeight();
}

juce::Rectangle<int> MultiCombo::popup_bounds_in_host() const
{
    auto* limits = popup_bounds;

    if (popup_host == nullptr || limits == nullptr)
        return {};

    auto const grid_w = grid.get_computed_width() > 0 ? grid.get_computed_width() : grid.getWidth();
    auto const grid_h = grid.get_computed_height() > 0 ? grid.get_computed_height() : grid.getHeight();
    // Placement is worked out in the coordinates of popup_bounds and converted to the host's only
    // at the end, as the two may differ.
    auto const combo = limits->getLocalArea (this, getLocalBounds());
    auto const offset = offset_height();
    auto const caption_left = has_label() && is_label_left() ? get_label_w() : 0;
    auto const caption_top = has_label() && ! is_label_left() ? caption_h : 0;
    auto x = combo.getX() + caption_left;
    auto y = combo.getY() + offset;

    // Right edges aligned when it does not fit to the right.
    if (x + grid_w > limits->getWidth())
    {
        // A combo at 300, 80 wide, with a 200 wide grid in an area of 400: 300 + 200 is too far,
        // so x becomes 300 + 80 - 200 = 180 and both right edges lie at 380.
        x += getWidth() - grid_w;

        if (auto* window = dynamic_cast<Toolkit_Window*> (limits); window != nullptr && x < 0)
        {
            x = window->get_main_view_left_pos (false);

            if (x + grid_w > limits->getWidth())
                x += getWidth() - grid_w;
        }
    }

    // Above the combo when it does not fit below.
    if (y + grid_h > limits->getHeight())
    {
        // y already contains the offset, so taking it off again puts the grid's bottom at the
        // combo's top: top 500, offset 30, grid 200 gives 530 - 200 - 30 = 300.
        auto const above = y - grid_h - offset;
        y = above - caption_top >= 0 ? above : y - grid_h - getHeight() + caption_top;
    }

    // The edge is clamped first and the offset added after, so a set offset still shifts a grid
    // held at 0.
    x = juce::jmax (0, x) + popup_offset_x;
    y = juce::jmax (0, y) + popup_offset_y;
    // What still does not fit is cut off: at x 180 in an area of 400 the grid gets at most 220.
    auto const w = juce::jmax (0, juce::jmin (grid_w, limits->getWidth() - x));
    auto const h = juce::jmax (0, juce::jmin (grid_h, limits->getHeight() - y));
    auto const origin = popup_host->getLocalPoint (limits, juce::Point<int> (x, y));
    return { origin.x, origin.y, w, h };
}

void MultiCombo::close_popup()
{
    if (grid.isCurrentlyModal (false))
        grid.exitModalState (0);

    grid.setVisible (false);

    // Another combo's grid may be the open one; its entry must not be cleared from here.
    if (m_p_instance == this)
    {
        m_p_instance = nullptr;
        m_visible = false;
    }

    end_menu_state();
}

void MultiCombo::selection_clicked (juce::Component* source, int index, juce::String const& text, int)
{
    if (source != &grid)
        return;

    // Cleared before the callbacks, since one of them may open another combo's grid; close_popup
    // below then finds that other combo named and leaves it.
    m_visible = false;
    m_p_instance = nullptr;
    juce::Component::SafePointer<MultiCombo> self (this);

    // -1 reports that the grid was left without a pick.
    if (index == -1)
    {
        if (on_dismiss)
            on_dismiss();
    }
    else if (pick_filter)
    {
        // The filter's answer decides only whether listeners hear of it; the item is selected
        // either way, even if it was selected before. The filter may also delete the combo, hence
        // the test that follows.
        auto const notify = pick_filter (index, text);

        if (self != nullptr)
            select_grid_index (index, notify ? juce::sendNotificationSync : juce::dontSendNotification);
    }
    else if (index != get_selected_grid_index())
    {
        // Picking the selected cell again does not get here, so listeners hear only of a change.
        select_grid_index (index, juce::sendNotificationSync);
    }

    // A listener may have deleted the combo (and its grid) on the pick.
    if (self != nullptr)
        close_popup();
}

void MultiCombo::comboBoxChanged (juce::ComboBox* combo)
{
    if (combo != this)
        return;

    grid.set_selected_item_index (get_selected_grid_index(), false);

    if (! tint_from_selection)
        return;

    // Taken after the grid has followed the selection, so it is the new cell's colour; the text
    // colour is chosen to stand out against it.
    auto const colour = grid.get_selected_item_colour();
    set_colour (*this, juce::ComboBox::backgroundColourId, colour);
    set_colour (*this, juce::ComboBox::textColourId, MyLabel::contrasting_text (colour));
}

//==============================================================================
// The grouped menu

juce::PopupMenu MultiCombo::build_menu() const
{
    Menu_Node top;

    for (auto const& entry : menu_entries)
    {
        if (entry.text.isEmpty())
            continue;

        // Only the first slash splits: "Keys/Piano/Soft" becomes the item "Piano/Soft" in the
        // sub-menu "Keys".
        auto const slash = entry.text.indexOfChar ('/');

        // Ids are index + 1 because the menu reports 0 when it is closed without a choice.
        if (slash < 0)
            top.items.emplace_back (entry.text, entry.index + 1);
        else
            node_named (top.children, entry.text.substring (0, slash)).items.emplace_back (entry.text.substring (slash + 1), entry.index + 1);
    }

    // Rules run in order on the list as the earlier ones left it, so a later rule can move a group
    // made before.
    for (auto const& rule : grouping_rules)
        apply_grouping_rule (top.children, rule);

    // Sorted last, so that new groups find their place among the sub-menus; the items keep the
    // order of menu_entries.
    std::stable_sort (top.children.begin(), top.children.end(),
                      [] (Menu_Node const& a, Menu_Node const& b) { return a.name < b.name; });
    return menu_of (top);
}

void MultiCombo::handle_menu_choice (int id)
{
    // A choice is an edit like a grid pick: the combo's listeners (the panel) hear of it.
    for (size_t i = 0; i < menu_entries.size() && id != 0; ++i)
        if (menu_entries[i].index + 1 == id)
        {
            // Selects by the entry's position in menu_entries, not by its index field, which
            // served only to recognise the id.
            setSelectedItemIndex ((int) i, juce::sendNotificationSync);
            break;
        }

    end_menu_state();
}

//==============================================================================
// Parameter::Control_Interface

void MultiCombo::ci_set_value (int v)
{
    select_grid_index (v, juce::dontSendNotification);
    // The silent selection above does not reach comboBoxChanged, so the grid is brought into step
    // here.
    grid.set_selected_item_index (get_selected_grid_index(), false);
}

void MultiCombo::ci_update_xy (Control_Interface* other, int v)
{
    XYSource_Interface::follow (dynamic_cast<XYSource_Interface const*> (other), v);
}

void MultiCombo::ci_set_mapping_target (kel_app::Mapping_Interface* target, int mode, bool selected)
{
    set_mapping_target (target, static_cast<MappingMode> (mode), selected);
}

} // namespace kel_gui
