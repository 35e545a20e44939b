/*
 * Builds the window's two columns of buttons and turns presses on them into view-mode and sub-mode
 * changes. A build goes through start_selector, which empties the sub-panel bar and adds the page
 * items, and then the bar kind in the current mode's traits row decides whether a built page takes
 * the bar over or end_selector adds the sub-panel column. A press enters at selector_pressed,
 * becomes an item number in item_of, and goes on to handle_sub_panel_item, handle_page_item or
 * open_page. Builds read m_view_mode and m_more_shown, so those must be set before
 * rebuild_selector is called.
 */
#include "kel_gui/main/MainGUI_Base.h"
#include "kel_gui/combos/MultiCombo.h"
#include "kel_gui/main/MainGUI_Base_Metrics.h"
#include "kel_gui/main/View_Traits.h"
#include "kel_gui/monitor/MIDI_Monitor.h"
#include "kel_gui/perform/XYPanel.h"
#include "kel_gui/presets/Presets_UI.h"
#include "kel_gui/status/StatusBar.h"
#include "kel_gui/panels/Services.h"
#include "kel_app/App_Base.h"
#include "kel_app/AppState.h"
#include "kel_app/AudioApp_Interface.h"
#include "kel_gui/monitor/SysexTesterTask.h"
#include "kel_gui/perform/CustomLayout.h"
#include "kel_gui/perform/PerformanceView.h"
#include "kel_gui/section/UIComponent_Section.h"
#include "kel_gui/setup/Setup.h"
#include "kel_gui/setup/TabletSetup.h"
#include "platform/Platform.h"

// The two selector bars: their items, and what a press on each does. Message thread only.

namespace kel_gui
{

namespace
{
    using M = MainGUI_Base_Metrics;
    // The two group ids must differ. On phones with "More" on, both columns sit in the same bar,
    // and JUCE radio groups work among siblings that share an id, so one id for both would let a
    // sub-panel press switch off the lit page item.
    constexpr int page_items_group = 3;   // radio group of the main bar's page items
    constexpr int sub_items_group = 4;    // radio group of the sub-panel items

    // A selector item: grows and shrinks with its column, at most the table's item height unless told.
    juce::FlexItem bar_item (juce::Component& c, int top, int bottom, bool limit_height = true)
    {
        // Growth and shrink factors are both 1, so the items of a column share its height evenly;
        // the margins are fixed and come on top of that share.
        auto item = juce::FlexItem (c).withFlex (1.0f, 1.0f).withMargin (
            juce::FlexItem::Margin ((float) top, 0.0f, (float) bottom, 0.0f));
        return limit_height ? item.withMaxHeight (M::item_max_h) : item;
    }

    // White on dark colours, black on light ones.
    juce::Colour text_on (juce::Colour c)
    {
        // The weights add up to 1, so luma runs from 0 to 1. Pure red gives 0.299 and gets white
        // text; pure green gives 0.587 and gets black. For greys the change falls between 127
        // (about 0.498, white) and 128 (about 0.502, black).
        auto const luma = 0.299f * (float) c.getRed() / 255.0f + 0.587f * (float) c.getGreen() / 255.0f
                          + 0.114f * (float) c.getBlue() / 255.0f;
        return luma <= 0.5f ? juce::Colours::white : juce::Colours::black;
    }

    bool is_shift_down()
    {
        // Reads JUCE's last known modifier state instead of an event, so it also answers for
        // presses made in code, such as those from comboBoxChanged.
        return juce::ModifierKeys::currentModifiers.isShiftDown();
    }

    // The full-screen editor the "Motion" item's option names; both editors for any other text.
    int full_screen_editor_mode (juce::String const& option)
    {
        // Two checks are needed: the text may match no mode at all, or match a mode without a
        // sequence editor. Both fall back to view_motion_seq, so the result is an editor mode
        // whatever the button says.
        auto const mode = view_mode_labelled (option.toRawUTF8());
        return mode >= 0 && view_has (mode, View_Part::seq_editor) ? mode : (int) MainGUI_Base::view_motion_seq;
    }

    bool is_full_screen_editor (int mode)
    {
        return view_has (mode, View_Part::seq_editor);
    }

    bool page_owns_bar (int mode)
    {
        return view_traits (mode).bar == View_Bar::page_owned;
    }

    // The sub mode each sub-panel item selects.
    int sub_mode_of (int item)
    {
        // Doubles as the test for a sub-panel item: handle_selector_press sends each item with a
        // result other than sub_unset to handle_sub_panel_item. "Hide" and "Back" have no sub mode
        // and are tested by item number there, so a new sub-panel item needs a case here to be
        // routed.
        switch (item)
        {
            case MainGUI_Base::item_xy: return MainGUI_Base::sub_xy;
            case MainGUI_Base::item_perf: return MainGUI_Base::sub_perf;
            case MainGUI_Base::item_xy_perf: return MainGUI_Base::sub_xy_perf;
            case MainGUI_Base::item_rand: return MainGUI_Base::sub_rand;
            case MainGUI_Base::item_morph: return MainGUI_Base::sub_morph;
            case MainGUI_Base::item_rand_morph: return MainGUI_Base::sub_rand_morph;
            case MainGUI_Base::item_faves: return MainGUI_Base::sub_faves;
            case MainGUI_Base::item_browse: return MainGUI_Base::sub_browse;
            case MainGUI_Base::item_sub_midi_monitor: return MainGUI_Base::sub_midi_monitor;
            case MainGUI_Base::item_settings: return MainGUI_Base::sub_settings;
            default: return MainGUI_Base::sub_unset;
        }
    }
}

//==============================================================================================
// Capability inputs of the bar building

bool MainGUI_Base::touch_interface() const
{
    // Decides whether the perform, user, keys and drum items exist, so the desktop_touch setting
    // can bring them to a desktop window. Bar widths and long presses ask AppState::is_touch()
    // alone and do not follow that setting.
    return kel_app::AppState::is_touch() || (bool) setting ("desktop_touch");
}

// The switch is the window's side and the slot count the application's; both must agree. Without
// an application the answer is no, which also keeps the options from being read through a null
// pointer.
bool MainGUI_Base::has_motion() const
{
    return get_switch ("has_motion") && app != nullptr && app->get_options().motion_slots > 0;
}

bool MainGUI_Base::has_synth_seq() const
{
    return get_switch ("has_synth_seq") && app != nullptr && ! app->get_options().synth_seq.lanes.empty();
}

bool MainGUI_Base::has_midi_monitor() const
{
    if (app == nullptr || ! app->show_midi_monitor (m_options.midi_monitor))
        return false;

    // Either screenshot switch, the window's own or the global one, is enough to take the monitor
    // item out of the bar.
    return ! get_switch ("do_screenshots") && ! global_switch ("do_screenshots");
}

//==============================================================================================
// Building

void MainGUI_Base::create_selector (Selector_Base& bar, juce::Array<MyTextButton*>& first,
                                    juce::Array<MyTextButton*>& second, juce::Array<MyTextButton*>& third, bool clear)
{
    if (! get_switch ("has_main_selector"))
        return;

    // Walking backwards while inserting at position 0 keeps the order: with buttons A, B and an
    // array holding X, the steps give B X and then A B X. The caller's array is changed by this.
    for (auto it = synth_buttons.rbegin(); it != synth_buttons.rend(); ++it)
        second.insert (0, *it);

    // Has to come before the switch, because it empties the bars; anything added earlier would be
    // lost from the sub-panel bar, and from this one too when clear is set.
    start_selector (bar, first, second, third, clear);

    // With page_items the sub-panel bar stays empty, as start_selector left it. The no_custom and
    // full kinds both end with the sub-panel column; full first lets create_custom_selector add to
    // the bar.
    switch (view_traits (m_view_mode).bar)
    {
        case View_Bar::page_owned:
            hand_bar_to_page (bar);
            break;
        case View_Bar::page_items:
            break;
        case View_Bar::no_custom:
            end_selector (bar);
            break;
        case View_Bar::full:
            create_custom_selector (bar);
            end_selector (bar);
            break;
    }

    // A synth button's position is also its index in the colour map, the same index that a
    // shift-press hands to the colour picker.
    for (size_t i = 0; i < synth_buttons.size(); ++i)
        if (synth_buttons[i] != nullptr)
            colour_selector_button (*synth_buttons[i], get_map_colour ((int) i));

    bar.resized();
    resize_selector();
}

// A built page that hears the bar (the performance page, the user layout) adds its own items
// and hears the bar's presses, except "Back", which stays with the window. Other view modes take
// the bar back.
void MainGUI_Base::hand_bar_to_page (Selector_Base& bar)
{
    // The cast gives null both when no page has been built for this mode and when the page does
    // not listen to bars. The bar then keeps the items start_selector gave it, and the window
    // stays its listener.
    auto* page = dynamic_cast<Selector_Base::Listener*> (get_built_page (m_view_mode));
    juce::Array<MyTextButton*> a, b, c;

    if (page == nullptr)
        return;

    // The page adds to the bar; clearing it would take "Back" away.
    page->create_selector (bar, a, b, c, false);
    // Presses now go to the page, while the per-name entry below routes "Back" to the window.
    // start_selector undoes both once the mode no longer owns the bar, and finds the entry by the
    // same item name.
    bar.listener = page;
    bar.set_listener (get_item (item_back).getName(), this);
}

// Whether the bar's listener is a built page that took the bar (the performance page, the user
// layout).
bool MainGUI_Base::is_page_listener (Selector_Base::Listener const* listener) const
{
    // Needed for a right answer, not just for speed: a built page that is no listener casts to
    // null below, and would otherwise count as equal to a null listener.
    if (listener == nullptr)
        return false;

    // The cast comes before the comparison because a page's component pointer and its listener
    // pointer can be different addresses within the same object.
    return std::any_of (m_built_pages.begin(), m_built_pages.end(), [listener] (Built_Page const& built)
                        { return dynamic_cast<Selector_Base::Listener const*> (built.page.get()) == listener; });
}

// Builds the bar again for the current mode and flags. Callers change m_view_mode, m_more_shown or
// m_sub_panel_shown first, since the build reads the state as it stands.
void MainGUI_Base::rebuild_selector()
{
    if (m_main_selector == nullptr)
        return;

    // The arrays start out empty, so a rebuild gets just the synth buttons that create_selector
    // puts in second, plus whatever an override adds.
    juce::Array<MyTextButton*> first, second, third;
    create_selector (*m_main_selector, first, second, third, true);

    // Whatever rebuilt the bar (Full, More...), it lights the page that shows; a page that holds
    // the bar lights its own items.
    if (! page_owns_bar (m_view_mode) && ! m_settings_shown)
        set_current_selector_state();
}

// removeAllChildren only detaches components in JUCE. The window keeps its item buttons in m_items
// and synth_buttons, so the same ones can be added again by the next build.
void MainGUI_Base::empty_bar (Selector_Base& bar)
{
    bar.clear_flex();
    bar.removeAllChildren();
    bar.buttons.clear();
}

void MainGUI_Base::start_selector (Selector_Base& bar, juce::Array<MyTextButton*>& first,
                                   juce::Array<MyTextButton*>& second, juce::Array<MyTextButton*>&, bool clear)
{
    auto const width = kel_app::AppState::is_touch() || kel_app::AppState::m_tablet_as_phone ? M::bar_w_touch : M::bar_w;

    // A changed width is applied before any item goes in; an unchanged one costs no extra layout
    // pass.
    if (bar.width != width)
    {
        bar.width = width;
        bar.resized();
    }

    if (clear)
        empty_bar (bar);

    // Emptied whatever clear says, so that a mode which never reaches end_selector does not go on
    // showing the sub-panel items of the build before it.
    empty_bar (m_sub_panel_bar);

    // A bar that no page holds any longer is the window's again.
    if (! page_owns_bar (m_view_mode) && &bar == m_main_selector.get() && is_page_listener (bar.listener) && ! m_settings_shown)
    {
        // Reverses both steps of hand_bar_to_page. The is_page_listener test above leaves alone a
        // listener that is not one of the built pages.
        bar.listener = this;
        bar.set_listener (get_item (item_back).getName(), nullptr);
    }

    auto* box = bar.get_new_flex_box (-1);
    add_page_items (*box, first, second);
    box->flexDirection = juce::FlexBox::Direction::column;

    auto const page = page_owns_bar (m_view_mode);
    // The column takes its height in proportion to this factor. It has one value while a page owns
    // the bar and another while "More" gives the bar a second column; with a single column in the
    // bar, 1 is enough.
    auto const grow = page ? M::page_column : (m_more_shown ? M::more_column : 1.0f);
    auto const column = juce::FlexItem (*box).withFlex (grow, 1.0f).withMargin (
        juce::FlexItem::Margin (M::column_top, 0.0f, page ? M::column_top : 0.0f, 0.0f));
    bar.add (column, page_items_group, juce::Colours::transparentBlack, 1);

    // A click then leaves their toggle state as it was. It also means handle_selector_press cannot
    // drop their presses as a radio item being switched off, since that test needs a button that
    // toggles on click.
    for (auto item : { item_section, item_all })
        get_item (item).setClickingTogglesState (false);

    if (kel_app::AppState::is_touch())
    {
        get_item (item_section).long_press_enabled = true;
        get_item (item_section).long_press_listener = this;
    }

    // Group 0 means no radio group in JUCE, so these two switch on and off without changing which
    // page item is lit. This has to follow bar.add, which is given the group id for the whole
    // column.
    for (auto item : { item_map, item_help })
        get_item (item).setRadioGroupId (0);

    // When the sequencer is not a full-screen page, its item opens and closes a part of the
    // window, so its off press matters. Left in the radio group, that press would be dropped by
    // handle_selector_press and the part could not be closed.
    if (! get_switch ("seq_full_screen"))
        get_item (item_seq).setRadioGroupId (0);
}

// The page items of the main bar, in their order. The performance page and the user layout
// keep only "Back".
void MainGUI_Base::add_page_items (juce::FlexBox& box, juce::Array<MyTextButton*>& first,
                                   juce::Array<MyTextButton*>& second)
{
    auto const touch = kel_app::AppState::is_touch();
    auto const phone = kel_app::AppState::m_phone;
    auto const page = page_owns_bar (m_view_mode);
    auto const ext = is_ext_app();
    auto const ti = touch_interface();
    auto const has_perf = get_switch ("has_perf");

    auto const audition = get_switch ("tablet_has_audition") && touch;
    auto const tuning = app != nullptr && app->get_options().has_tuning;
    auto const monitor = has_midi_monitor();
    // A window that made no performance page has nothing to open (the bar is built before the
    // page; a window without one rebuilds it then).
    auto const perf = ! ext && has_perf && ti && (get_performance_view() != nullptr || ! stage_built (Page_Stage::init));
    auto const user = get_switch ("app_has_controls") && ti;
    auto const keys = m_options.keyboard && ti && (ext || has_perf);
    auto const drums = m_options.drum_pads && ti && (ext || has_perf);

    // Rows 1 to 7 end with a gap unless a later page item follows; on phones they never do.
    auto gap_unless = [phone] (bool followed) { return phone || followed ? 0 : M::group_gap; };

    // While a page owns the bar, everything but "Back" is filtered out here, so the calls below
    // need not test for it. The lists that add straight to the box have to check page themselves.
    auto add = [&box, page, this] (int item, bool present, int top, int bottom, bool limit = true)
    {
        if (present && (! page || item == item_back))
            box.items.add (bar_item (get_item (item), top, bottom, limit));
    };

    // The bottom margin closes a group only where nothing follows it. With tuning and keys
    // present, no drums and not on a phone, tuning gets 0 because keys follows, and keys gets
    // group_gap. A new row among these has to be added to the conditions of the rows above it.
    add (item_audition, audition, 0, gap_unless (tuning || user || keys || drums));
    add (item_tuning, tuning, 0, gap_unless (perf || user || keys || drums));
    add (item_midi_monitor, monitor, 0, gap_unless (perf || user || keys || drums));
    add (item_perform, perf, 0, gap_unless (user || keys || drums));
    add (item_user, user, 0, gap_unless (keys || drums));
    add (item_keys, keys, 0, gap_unless (drums));
    add (item_drumpad, drums, 0, gap_unless (false));
    add_built_page_items (box, page);
    add (item_seq, seq_item, M::row_gap, M::group_gap);
    add (item_pseq, get_switch ("has_pattern_seq"), M::row_gap, M::group_gap);

    if (! page)
    {
        // The first of the caller's buttons stands off by the larger group gap and the rest by the
        // row gap, so that they read as one group.
        for (int i = 0; i < first.size(); ++i)
            box.items.add (bar_item (*first[i], i == 0 ? M::group_gap : M::row_gap, 0));

        // An item without a component: it takes up one row's share of the height and draws
        // nothing, which sets the caller's first items apart from what follows.
        if (! first.isEmpty())
            box.items.add (juce::FlexItem().withFlex (1.0f, 1.0f).withMaxHeight (M::item_max_h).withMargin (
                juce::FlexItem::Margin ((float) M::row_gap, 0.0f, 0.0f, 0.0f)));
    }

    auto const synth = ! ext && single_synth_item && (get_switch ("has_vmacro") || get_switch ("has_vmod") || keys);

    if (synth && touch && synth_colour_editing)
    {
        get_item (item_synth).long_press_enabled = true;
        get_item (item_synth).long_press_listener = this;
    }

    add (item_synth, synth, M::row_gap, 0);
    add (item_macro, m_options.macro_item, M::row_gap, 0);
    add (item_mod, m_options.mod_item, M::row_gap, 0);

    if (! page)
        for (int i = 0; i < second.size(); ++i)
            box.items.add (bar_item (*second[i], i == 0 ? M::group_gap : M::row_gap, 0));

    // add_sub_panel_items works out the same condition as in_main_bar. The two must change
    // together, or the button could be claimed by both bars at once.
    auto const motion_item = (get_switch ("full_screen_motion_seq") || touch) && (has_motion() || has_synth_seq());

    if (motion_item && ! page)
        set_motion_options();

    add (item_motion, motion_item, M::row_gap, 0);
    add (item_vmacro, get_switch ("has_vmacro"), M::row_gap, 0);
    add (item_vmod, get_switch ("has_vmod"), M::row_gap, 0);
    // Present just when a page owns the bar. It is passed without the height limit, so it can fill
    // the column.
    add (item_back, page, 0, 0, false);
    add_mapping_items (box);
    add (item_sysex, get_switch ("sysex_test"), 0, 0, false);
}

// "Section", "Map" and "All": the touch mapping tools of the pages with parameter controls.
void MainGUI_Base::add_mapping_items (juce::FlexBox& box)
{
    // Asks for a real touch device, not touch_interface(), so a desktop window with the
    // desktop_touch setting does not get these tools.
    if (! kel_app::AppState::is_touch() || is_ext_app() || ! view_has (m_view_mode, View_Part::mapping_tools))
        return;

    box.items.add (bar_item (get_item (item_section), kel_app::AppState::m_phone ? M::section_gap_phone : M::group_gap, 0));
    box.items.add (bar_item (get_item (item_map), M::row_gap, 0));

    if (get_switch ("has_control_all") && m_options.control_all)
        box.items.add (bar_item (get_item (item_all), M::row_gap, 0));
}

// The "Motion" item steps through the full-screen editors; from any other page a press opens
// the editor it names instead of stepping.
void MainGUI_Base::set_motion_options()
{
    // With both editors available the choices are "Motion", "Seq" and "M/S"; with one of them
    // there is a single name and nothing to step to. The names are also the text that
    // full_screen_editor_mode looks up, so the wording matters.
    juce::StringArray names;

    if (has_motion())
        names.add ("Motion");

    if (has_synth_seq())
        names.add ("Seq");

    if (names.size() == 2)
        names.add ("M/S");

    // The callbacks run long after this method has returned, so they hold the names by copy. The
    // button is held by reference, which works because it belongs to the window's own items.
    auto& button = get_item (item_motion);
    button.set_options (
        names,
        [this, names] (int index)
        {
            if (juce::isPositiveAndBelow (index, names.size()))
                set_view_mode (full_screen_editor_mode (names[index]));
        },
        false,
        [this, &button] (bool)
        {
            // True lets the button step on. For example, from the synth page with the button
            // reading "Seq", the first press opens that editor and returns false; the next press
            // finds an editor showing and moves on to "M/S".
            if (is_full_screen_editor (m_view_mode))
                return true;

            set_view_mode (full_screen_editor_mode (button.getButtonText()));
            return false;
        });
}

void MainGUI_Base::end_selector (Selector_Base& bar)
{
    // On phones with "More" on, the sub-panel items become a second column of the main bar;
    // otherwise they go into their own bar.
    auto& target = kel_app::AppState::m_phone && m_more_shown ? bar : m_sub_panel_bar;
    auto* box = target.get_new_flex_box (-1);
    box->items.clear();

    if (is_ext_app() || kel_app::AppState::m_tablet_as_phone)
    {
        // The combo stands in for the separate buttons here. set_select_extra_items leaves it
        // without entries when no panel is available, and the column then stays empty.
        if (m_extra->getNumItems() > 0)
            box->items.add (juce::FlexItem (*m_extra).withFlex (1.0f, 1.0f).withMargin (
                juce::FlexItem::Margin ((float) M::row_gap, 0.0f, 0.0f, 0.0f)));
    }
    else
    {
        add_sub_panel_items (*box);
    }

    box->flexDirection = juce::FlexBox::Direction::column;
    auto const column = juce::FlexItem (*box).withFlex (m_more_shown ? M::more_column : 1.0f, 1.0f).withMargin (
        juce::FlexItem::Margin (&target == &m_sub_panel_bar ? M::sub_column_top : M::more_column_top, 0.0f, 0.0f, 0.0f));
    target.add (column, sub_items_group, juce::Colours::transparentBlack, 1);
    // Runs for either target, so that when the items went into the main bar the emptied sub-panel
    // bar is laid out again as well.
    m_sub_panel_bar.flex_box.flexDirection = juce::FlexBox::Direction::column;
    m_sub_panel_bar.resized();

    // Each press on this item opens the audition, so a click must not leave it toggled. Staying
    // out of click toggling also keeps its presses past the switched-off test in
    // handle_selector_press.
    get_item (item_audition).setClickingTogglesState (false);

    // Uses colour 0, the slot that the synth item's shift-press and long press open in the picker.
    if (synth_colour_editing)
        colour_selector_button (get_item (item_synth), get_map_colour (0));
}

// The sub-panel items: the desktop pairs XY with Perf and Rand with Morph in one item each;
// touch layouts offer each alone, with "Hide" to close the strip.
void MainGUI_Base::add_sub_panel_items (juce::FlexBox& box)
{
    auto const touch = kel_app::AppState::is_touch();
    auto add = [&box, this] (int item, bool present)
    {
        if (present)
            box.items.add (juce::FlexItem (get_item (item)).withFlex (1.0f, 1.0f).withMargin (
                juce::FlexItem::Margin ((float) M::row_gap, 0.0f, 0.0f, 0.0f)));
    };

    auto const xy = get_switch ("has_xy");
    auto const perf = get_switch ("has_perf");
    auto const rand = get_switch ("has_rand");
    auto const morph = get_switch ("has_morph");

    // On touch a long press on this item switches global XY; on the desktop a shift-press does the
    // same through choose_sub_mode.
    if (touch && xy)
    {
        get_item (item_xy).long_press_enabled = true;
        get_item (item_xy).long_press_listener = this;
    }

    // At most one form of each panel is offered: the paired items need both of their switches and
    // no touch, the single ones need touch. The sub modes differ too, so the pairs are not just
    // other labels.
    add (item_hide, touch);
    add (item_settings, true);
    add (item_xy_perf, ! touch && xy && perf);
    add (item_xy, touch && xy);
    add (item_perf, touch && perf);
    add (item_rand_morph, ! touch && rand && morph);
    add (item_rand, touch && rand);
    add (item_morph, touch && morph);
    add (item_faves, get_switch ("has_favourites"));
    add (item_browse, get_switch ("has_patch_browse"));

    // On touch layouts the main bar may hold the "Motion" item already; a component has one place.
    auto const fsms = get_switch ("full_screen_motion_seq");
    auto const in_main_bar = (fsms || touch) && (has_motion() || has_synth_seq());
    // This leaves one case: a desktop window with motion slots and the full-screen editor switch
    // off.
    add (item_motion, has_motion() && ! fsms && ! in_main_bar);
}

//==============================================================================================
// Placing

void MainGUI_Base::resize_selector (juce::Rectangle<int> const&)
{
    auto const x = get_selector_left_pos();
    // Before any startup bounds are recorded their height is 0, and the window's present height
    // stands in for it.
    auto const startup_h = kel_app::AppState::m_startup_bounds.getHeight() > 0
                               ? kel_app::AppState::m_startup_bounds.getHeight()
                               : getHeight();

    if (m_main_selector != nullptr)
    {
        auto& bar = *m_main_selector;

        if (is_desktop())
        {
            auto const main_h = get_main_panel_h();
            bar.setBounds (x, M::bar_top, bar.width, juce::jmax (0, main_h - M::bar_top));
            // With a startup height of 800 and a sub-panel of 200, full screen puts the strip at
            // 600 less the gap. In a window 1000 high the gap cancels out of the height, which
            // comes to 1000 - 600 = 400. The jmax guards against negative sizes in a very small
            // window.
            auto const y = (m_full_screen ? startup_h - get_sub_panel_h() : main_h) - M::sub_bar_gap;
            m_sub_panel_bar.setBounds (x, y, bar.width, juce::jmax (0, getHeight() - y - M::sub_bar_gap));
        }
        else
        {
            auto const kf = global_switch ("kfcontrol");
            auto const d = kel_app::AppState::is_tablet_screen() ? (kf ? M::bar_top_tablet_kf : M::bar_top_tablet)
                                                                 : (m_view_mode == view_perform && kf ? M::bar_top_perform_kf : M::bar_top_touch);
            bar.setBounds (x, d, bar.width, juce::jmax (0, startup_h - d));

            if (! view_has (m_view_mode, View_Part::extra_stays))
            {
                // Must follow the bar's setBounds. As a child of the bar, the combo is placed in
                // the bar's own coordinates; as a sibling, in the parent's. With the bar at y 50
                // and 700 high, a combo 40 high goes to 660 in the first case and 710 in the
                // second.
                auto const bottom = m_extra->getParentComponent() == &bar ? bar.getHeight() : bar.getBottom();
                m_extra->setTopLeftPosition (m_extra->getX(), bottom - m_extra->getHeight());
            }
        }
    }

    auto const phone_layout = kel_app::AppState::m_phone && ! kel_app::AppState::m_tablet_as_phone;
    auto const left_hand = (bool) setting ("left_hand");
    auto const logo_x = ! left_hand ? 0 : (phone_layout ? x : juce::roundToInt ((float) x / M::tablet_logo_scale) + M::logo_gap);
    m_logo.setBounds (logo_x, 0, is_desktop() ? M::logo_w : M::logo_w_touch, kel_app::AppState::m_phone ? M::logo_h_phone : M::logo_h);
}

// The left_hand setting puts the bar at the right edge: a window 1000 wide with a bar of 80 gives
// 920. Without a bar the answer is 0, so callers can use it unchecked.
int MainGUI_Base::get_selector_left_pos()
{
    if (! get_switch ("has_main_selector") || m_main_selector == nullptr)
        return 0;

    if ((bool) setting ("left_hand"))
        return getWidth() - m_main_selector->width;

    return m_main_selector->left;
}

// Lights the item that belongs to the current view mode, without going through a press. Also used
// to put the light back after a refused page change, when the click has already lit the wrong
// item.
void MainGUI_Base::set_current_selector_state()
{
    if (m_main_selector == nullptr)
        return;

    juce::String text;
    auto const& traits = view_traits (m_view_mode);
    // Turns a synth number into a position in synth_buttons: with an offset of 2, synth 3 is
    // button 1. The range test below catches a synth that has no button in this window.
    auto const i = m_current_synth_instance - m_options.first_synth_offset;

    if (view_has (m_view_mode, View_Part::shows_item))
    {
        // A negative item means the traits row names none of the window's own items, so the page
        // may have brought its own button.
        if (traits.item >= 0)
            text = get_item (traits.item).getButtonText();
        else if (auto* built = get_built_page_item (m_view_mode))
            text = built->getButtonText();
    }
    else if (single_synth_item)
        text = get_item (item_synth).getButtonText();
    else if (juce::isPositiveAndBelow (i, (int) synth_buttons.size()) && synth_buttons[(size_t) i] != nullptr)
        text = synth_buttons[(size_t) i]->getButtonText();

    // The bar finds the item by the text it shows at this moment, so renamed or stepping items
    // still match. With no text found, the bar keeps what is lit.
    if (text.isNotEmpty())
        m_main_selector->select (text, false, false);
}

//==============================================================================================
// Colours

void MainGUI_Base::colour_selector_button (juce::TextButton& button, juce::Colour c)
{
    if (auto* item = dynamic_cast<MyTextButton*> (&button))
        item->on_colour = c;

    // Text colour is chosen separately for each state, because dimming can carry a colour across
    // the limit in text_on: a luma of 0.6 takes black text, but once dimmed to 0.3 it takes white.
    auto const off = dimmed (c, off_colour_factor);
    button.setColour (juce::TextButton::buttonOnColourId, c);
    button.setColour (juce::TextButton::textColourOnId, text_on (c));
    button.setColour (juce::TextButton::buttonColourId, off);
    button.setColour (juce::TextButton::textColourOffId, text_on (off));
}

// White stands for "no colour": it is returned without an application and for any index outside
// the map, so callers may pass a button position unchecked.
juce::Colour MainGUI_Base::get_map_colour (int index) const
{
    if (app == nullptr)
        return juce::Colours::white;

    auto const& state = app->get_app_state();
    return juce::isPositiveAndBelow (index, state.get_num_colours()) ? state.get_colour (index) : juce::Colours::white;
}

void MainGUI_Base::open_colour_picker (int index, juce::Rectangle<int> size)
{
    show_colour_selector (get_map_colour (index), index, size, {}, {});
}

//==============================================================================================
// Presses

int MainGUI_Base::item_of (juce::Button const* button) const
{
    // An item's number is its position in m_items. Buttons kept elsewhere, such as synth buttons
    // and the pages' own items, give -1, and handle_selector_press then looks for them in their
    // own lists.
    for (size_t i = 0; i < m_items.size(); ++i)
        if (m_items[i].get() == button)
            return (int) i;

    return -1;
}

void MainGUI_Base::selector_pressed (juce::Button* button)
{
    handle_selector_press (button);
}

bool MainGUI_Base::handle_selector_press (juce::Button* button)
{
    if (button == nullptr)
        return false;

    // Looked up before the filter below, which exempts "More": its switching off has to get
    // through to handle_page_item, or the extra column could not be closed.
    auto const item = item_of (button);
    auto const on = button->getToggleState();

    // Switching a radio item on reports the item it switched off as well: that press is not one.
    if (button->getClickingTogglesState() && button->getRadioGroupId() != 0 && ! on && item != item_more)
        return false;

    if (item == -1)
    {
        // Pages built from their rows keep their button beside the page, so the button itself
        // tells which mode to open.
        for (auto const& built : m_built_pages)
            if (built.own_item != nullptr && built.own_item.get() == button)
                return open_page (built.mode, on, *button);

        auto const& list = synth_buttons;
        auto const it = std::find (list.begin(), list.end(), button);

        if (it == list.end())
            return false;

        auto const i = (int) std::distance (list.begin(), it);

        // With shift held, the press edits the button's colour and leaves the page and the synth
        // as they are.
        if (is_shift_down())
        {
            auto const phone = kel_app::AppState::m_phone;
            open_colour_picker (i, { 0, 0, phone ? M::picker_w_phone : M::picker_w_large, phone ? M::picker_h_phone : M::picker_h_large });
        }
        else
        {
            // The synth's number is the button's position plus the window's offset: with an offset
            // of 4, the third button is synth 6. synth_selected then decides whether that synth is
            // shown.
            auto const n = m_options.first_synth_offset + i;
            set_view_mode (view_synth);
            cancel_mapping();

            if (synth_selected (n))
                show_synth (n);
        }

        set_child_visibility();
        return true;
    }

    if (sub_mode_of (item) != sub_unset || item == item_hide || item == item_back)
        return handle_sub_panel_item (item, on);

    return handle_page_item (item, on);
}

// The items of the main bar and the window's own items; true when handled.
bool MainGUI_Base::handle_page_item (int item, bool on)
{
    auto* button = &get_item (item);
    auto const phone = kel_app::AppState::m_phone;
    auto const mode = view_mode_of_item (item);

    if (item == item_vmod)
        show_vmod_notice();

    // Pages whose traits row says how they open are dealt with here, ahead of the switch. The
    // cases below serve items that have no mode, or whose row says View_Open::none.
    if (mode >= 0 && view_traits (mode).open != View_Open::none)
        return open_page (mode, on, *button);

    switch (item)
    {
        case item_patches:
            m_patch_view = on;

            if (m_patch_bar != nullptr)
            {
                // The patch bar is set up and laid out for its new state before the window lays
                // itself out around it.
                m_patch_bar->patch_view = on;
                presets_use_tablet_browser = true;
                m_patch_bar->setup_flex (true);
                m_patch_bar->perform_layout (-1);

                // Closing the patch view on touch also switches off the bank button, with a
                // notification so that its own listeners act on the change.
                if (kel_app::AppState::is_touch() && ! on)
                    m_patch_bar->m_load_bank.setToggleState (false, juce::sendNotification);
            }

            perform_layout (-1);
            // Brings the logo back above whatever the layout has just placed; false means it does
            // not take the keyboard focus.
            m_logo.toFront (false);
            cancel_mapping();
            break;
        case item_full:
            m_sub_panel_shown = on;
            rebuild_selector();
            break;
        case item_setup:
            show_setup (on);
            break;
        case item_more:
            m_more_shown = on;
            rebuild_selector();
            break;
        case item_synth:
            // can_change_main_mode may refuse. The click has already lit this item by then, so the
            // last branch lights the item of the page that is still showing.
            if (is_shift_down() && synth_colour_editing)
                open_colour_picker (0, { 0, 0, phone ? M::picker_w_phone : M::picker_w, phone ? M::picker_h_phone : M::picker_h });
            else if (can_change_main_mode (button))
            {
                set_view_mode (view_synth);
                cancel_mapping();
            }
            else
                set_current_selector_state();
            break;
        // The option callbacks installed by set_motion_options have the work for "Motion"; false
        // reports the press as not handled here.
        case item_motion:
        case item_seq2:
            return false;
        case item_help:
            show_help (on);
            return false;
        case item_audition:
            if (m_patch_bar != nullptr)
                m_patch_bar->show_audition();
            return false;
        case item_seq:
            // As a full-screen page the item only ever opens. Otherwise start_selector took it out
            // of the radio group, so on may be false here and closes the sequencer.
            if (get_switch ("seq_full_screen"))
                set_view_mode (view_seq);
            else
            {
                show_seq (on);
                cancel_mapping();
            }
            break;
        case item_sysex:
            start_sysex_tester();
            break;
        default:
            return false;
    }

    set_child_visibility();
    return true;
}

// A press on the item of a page that its view-traits row opens.
bool MainGUI_Base::open_page (int mode, bool on, juce::Button& item)
{
    switch (view_traits (mode).open)
    {
        case View_Open::with_back:
        case View_Open::with_return:
            // The device window still sees the press.
            save_return_and_switch (mode, on, view_traits (mode).open == View_Open::with_back);
            return false;
        case View_Open::guarded_toggle:
            // A refused change still counts as handled: the break leads to the visibility update
            // and a true result, with the light put back where it was.
            if (! can_change_main_mode (&item))
            {
                set_current_selector_state();
                break;
            }
            [[fallthrough]];
        case View_Open::toggle:
            // Switching the item off goes to the synth page. From handle_selector_press, on is
            // false only for items outside a radio group or that do not toggle on click, as the
            // others were filtered out there.
            set_view_mode (on ? mode : (int) view_synth);
            cancel_mapping();
            break;
        case View_Open::none:
        case View_Open::option:
            // An option item's own choices open its pages.
            return false;
    }

    set_child_visibility();
    return true;
}

// The items of the pages the window built from their rows, after the played pages' items.
void MainGUI_Base::add_built_page_items (juce::FlexBox& box, bool page)
{
    if (page)
        return;

    for (auto const& built : m_built_pages)
        if (built.own_item != nullptr)
            box.items.add (bar_item (*built.own_item, 0, kel_app::AppState::m_phone ? 0 : M::group_gap));
}

// The pages that remember the page they leave for "Back" (with_return, with_back in their rows);
// those with "Back" keep the sub-panel closed while they show.
void MainGUI_Base::save_return_and_switch (int mode, bool on, bool back_item)
{
    // The button stays disabled until back_pressed enables it again.
    if (back_item && m_expand_button != nullptr)
        m_expand_button->setEnabled (false);

    // Has to come before set_view_mode, which replaces m_view_mode; the other way round, "Back"
    // would return to the page it is leaving.
    m_return_view_mode = m_view_mode;
    set_view_mode (on ? mode : view_synth);
    cancel_mapping();
    rebuild_selector();

    // Follows the rebuild because "Back" is only put into the bar when it is built for a mode that
    // owns it.
    if (back_item && m_main_selector != nullptr)
        m_main_selector->select (get_item (item_back).getButtonText(), false, false);
}

// The sub-panel items, "Hide" and "Back".
bool MainGUI_Base::handle_sub_panel_item (int item, bool)
{
    auto const touch = kel_app::AppState::is_touch();

    if (item == item_hide)
    {
        // Hiding leaves a control-mapping mode on; only the exclusion mapping ends with its panel.
        m_sub_panel_hidden = true;

        // The flag above is set first, so this layout pass already sees the strip as hidden.
        if (touch)
            resized();

        set_sub_mode (sub_hidden, false);
    }
    else if (item == item_back)
    {
        back_pressed();
    }
    else
    {
        choose_sub_mode (&get_item (item), item);
    }

    set_child_visibility();
    return true;
}

// Opens the sub-panel of the given item. A shift-press on an XY item flips global XY first and
// then opens the panel as usual.
void MainGUI_Base::choose_sub_mode (juce::Button* button, int item)
{
    if (is_desktop() && is_shift_down() && (item == item_xy || item == item_xy_perf))
        toggle_global_xy (button);

    m_sub_panel_hidden = false;

    if (kel_app::AppState::is_touch())
        resized();

    set_sub_mode (sub_mode_of (item), false);
    cancel_mapping();
    // Clears a "Hide" left lit, for example by the Extra combo. No notification is sent, so this
    // does not come back as a press on "Hide".
    get_item (item_hide).setToggleState (false, juce::dontSendNotification);
}

// Undoes save_return_and_switch. The order matters: the view mode is restored before the rebuild,
// so that start_selector sees a mode that does not own the bar and takes the bar's presses back
// from the page.
void MainGUI_Base::back_pressed()
{
    if (m_expand_button != nullptr)
        m_expand_button->setEnabled (true);

    set_view_mode (m_return_view_mode);
    set_sub_mode (m_sub_mode, kel_app::AppState::is_touch());
    cancel_mapping();
    rebuild_selector();

    // The items of the pages that held the bar.
    for (int mode = 0; mode < num_view_modes(); ++mode)
        if (page_owns_bar (mode) && view_traits (mode).item >= 0)
            get_item (view_traits (mode).item).setToggleState (false, juce::dontSendNotification);

    // Comes after the loop, which switches page-owned items off. It is also called here directly
    // because rebuild_selector skips it while the settings are showing.
    set_current_selector_state();
    create_sub_panel (true);
}

// Flips the shared flag, passes it to the panel and recolours the pressed item as the visible
// sign: map colour 0 while global, the option colour otherwise. An item that is no text button is
// left uncoloured.
void MainGUI_Base::toggle_global_xy (juce::Button* item)
{
    m_global_xy = ! m_global_xy;
    m_xy_panel->use_global (m_global_xy, true);

    if (auto* text_button = dynamic_cast<juce::TextButton*> (item))
        colour_selector_button (*text_button, m_global_xy ? get_map_colour (0) : option_colour());
}

// Once per settings store, the device applications say that virtual modulators need them
// running. The page opens at once; the notice does not hold it up.
void MainGUI_Base::show_vmod_notice()
{
    if (app == nullptr)
        return;

    auto const name = app->get_app_state().get_display_name();

    if ((name != "Reruzov" && name != "Zezozi") || (bool) setting ("vmod_shown"))
        return;

    auto* dialogs = dialogs_of (app);

    if (dialogs == nullptr)
        return;

    dialogs->show_info ("Virtual Modulators",
                        "This functionality is provided by the application and will only operate when the "
                        "application is running.",
                        {});
    // Set only once the dialog has been asked for. A press while no dialogs exist returns earlier,
    // so the notice is still to come the next time.
    set_setting ("vmod_shown", true, true);
}

// The tester runs behind its own progress window and ends by itself; the window only keeps a
// pointer to it while it runs.
void MainGUI_Base::start_sysex_tester()
{
    auto* dialogs = dialogs_of (app);

    if (hub() == nullptr || dialogs == nullptr)
    {
        juce::Logger::writeToLog ("Main window: the sysex tester needs a MIDI hub and dialogs");
        return;
    }

    // The task can end after this window is gone; the safe pointer then reads as null and the
    // callback does nothing.
    juce::Component::SafePointer<MainGUI_Base> self (this);
    // The callback compares addresses, so a task that ends late cannot clear the pointer to a
    // newer one. The result is a shared pointer: a count of 1 means this local is the sole owner
    // and the task dies on return, so keeping its raw address would leave it dangling.
    auto task = SysexTesterTask::start (*m_hub, *dialogs, {}, [self] (SysexTesterTask const& ended) {
        if (self != nullptr && self->m_sysex_tester == &ended)
            self->m_sysex_tester = nullptr;
    });

    // The progress window holds the task while it runs; a task that ended already is not kept.
    if (task.use_count() > 1)
        m_sysex_tester = task.get();
}

//==============================================================================================
// The window's own buttons and combos

void MainGUI_Base::buttonClicked (juce::Button* button)
{
    auto const on = button != nullptr && button->getToggleState();

    if (button == nullptr)
        return;

    if (button == m_expand_button.get())
    {
        // On touch, and with the ipad_sim switch on a desktop, the expand button opens the setup
        // instead of the sub-panel.
        if (kel_app::AppState::is_touch() || global_switch ("ipad_sim"))
            show_setup (on);
        else
            show_sub_panel (on);
    }
    else if (button == m_patches_button.get())
    {
        show_patches (on);
    }
    else if (button == &m_logo)
    {
        on_logo_clicked();
    }
    else if (button == &m_help_toggle)
    {
        on_help_toggle_clicked();
    }
}

// The desktop logo toggles full screen. On other layouts a plain press shows the application's
// menu and hides this window, while a shift-press toggles the settings page.
void MainGUI_Base::on_logo_clicked()
{
    if (is_desktop())
    {
        // Full screen belongs to the standalone application's window; a plug-in has none.
        if (kel_app::AppState::is_plugin())
            return;

        show_full_screen (! m_full_screen);
        // Stores the flag as it stands after the call, so the setting records what
        // show_full_screen left behind.
        set_setting ("full_screen", m_full_screen, true);
        return;
    }

    if (! is_shift_down())
    {
        if (app != nullptr)
            app->show_kfcontrol_menu();

        setVisible (false);
        return;
    }

    if (m_settings_shown)
    {
        set_view_mode (view_previous);
        rebuild_selector();
    }
    else
    {
        if (m_main_selector != nullptr)
        {
            juce::Array<MyTextButton*> a, b, c;
            // The class name in the call picks this class's own build even where a subclass
            // overrides it. It runs while the old view mode is still set, so the bar is built for
            // the page being left.
            MainGUI_Base::create_selector (*m_main_selector, a, b, c, true);
        }

        set_view_mode (view_setup);
    }

    show_setup (! m_settings_shown);
}

// Closes the help, brings the status bar's help button into line, and records that the help need
// not open at startup.
void MainGUI_Base::on_help_toggle_clicked()
{
    show_help (false);

    if (m_status_bar != nullptr)
        m_status_bar->get_help_button().setToggleState (false, juce::sendNotification);

    set_setting ("skip_help_at_startup", true, true);
}

void MainGUI_Base::comboBoxChanged (juce::ComboBox* combo)
{
    if (combo == nullptr)
        return;

    if (combo == m_extra.get())
    {
        // Entries are read by their text, so a list without some of them still means the same.
        auto const entry = m_extra->getText();
        // The item is set on before the press is passed along, because handle_selector_press
        // ignores a radio item whose state is off. It is set silently, so that only the explicit
        // call below counts as the press.
        auto press = [this] (int item)
        {
            get_item (item).setToggleState (true, juce::dontSendNotification);
            selector_pressed (&get_item (item));
        };

        if (entry == "Hide")
            press (item_hide);
        else if (entry == "Glob XY" || entry == "XY")
        {
            // Two entries share this one item and differ only in the value passed to use_global,
            // which comes after the press has chosen the panel.
            press (item_xy);
            m_xy_panel->use_global (entry == "Glob XY", true);
        }
        else if (entry == "Perf")
            press (item_perf);
        else if (entry == "Rand")
            press (item_rand);
        else if (entry == "Morph")
            press (item_morph);

        return;
    }

    auto const index = find_control_component (combo);

    // The selected index is -1 when the combo's text matches no entry; nothing is sent to the
    // control then.
    if (index >= 0 && combo->getSelectedItemIndex() >= 0)
        control_moved (index, combo->getSelectedItemIndex(), false);
}

//==============================================================================================
// Long presses

bool MainGUI_Base::long_press_clicked (juce::Component* component)
{
    if (component == &m_logo)
    {
        // The performance view keeps its page during a long press on the logo.
        if (! get_switch ("has_setup") || m_view_mode == view_perform)
            return false;

        if (m_main_selector != nullptr)
        {
            juce::Array<MyTextButton*> a, b, c;
            MainGUI_Base::create_selector (*m_main_selector, a, b, c, true);
        }

        set_view_mode (view_setup);

        if (get_settings_page() != nullptr)
            show_setup (true);

        return true;
    }

    auto const item = item_of (dynamic_cast<juce::Button*> (component));
    auto const phone = kel_app::AppState::m_phone;

    // "Section" and "All" are undone in long_press_released. The colour picker and the global XY
    // change have no counterpart there and stay after the finger lifts.
    if (item == item_section)
        show_section_options (true);
    else if (item == item_synth)
        open_colour_picker (0, { 0, 0, phone ? M::picker_w_phone : M::picker_w, phone ? M::picker_h_phone : M::picker_h });
    else if (item == item_all && m_patch_bar != nullptr)
        m_patch_bar->m_reload.setButtonText ("Reload All");
    else if (item == item_xy || item == item_xy_perf)
        toggle_global_xy (&get_item (item));

    return false;
}

void MainGUI_Base::long_press_released (juce::Component* component)
{
    // The logo's long press shows the settings only while it lasts.
    if (component == &m_logo)
    {
        // A release acts only if the settings page is showing, so letting go after a long press
        // that was turned down changes nothing.
        if (! get_switch ("has_setup") || m_view_mode != view_setup)
            return;

        set_view_mode (view_previous);
        // Follows set_view_mode, so the bar is built for the page that comes back and not for the
        // settings.
        rebuild_selector();

        if (get_settings_page() != nullptr)
            show_setup (false);

        return;
    }

    auto const item = item_of (dynamic_cast<juce::Button*> (component));

    if (item == item_section)
        show_section_options (false);
    else if (item == item_all && m_patch_bar != nullptr)
        m_patch_bar->m_reload.setButtonText ("Reload");
}

//==============================================================================================
// The "Extra" combo

juce::Component* MainGUI_Base::extra_popup_parent()
{
    auto& grid = m_extra->get_grid();

    if (auto* editor = app != nullptr ? app->getActiveEditor() : nullptr)
    {
        // JUCE ignores adding a child to the parent it already has. Taking the grid out first
        // makes the caller's addChildComponent insert it anew, in front of the editor's ordinary
        // children.
        if (grid.getParentComponent() == editor)
            editor->removeChildComponent (&grid);

        return editor;
    }

    // Without an active editor the main bar hosts the popup. This can be null as well, so the
    // caller tests the result.
    return m_main_selector.get();
}

// Fills the combo from the panel switches: has_xy and has_rand together give Hide, Glob XY, XY,
// Rand. comboBoxChanged compares these exact texts, so a changed label has to be changed in both
// places.
void MainGUI_Base::set_select_extra_items()
{
    juce::StringArray entries;

    if (get_switch ("has_xy"))
        entries.addArray ({ "Glob XY", "XY" });

    if (get_switch ("has_perf"))
        entries.add ("Perf");

    if (get_switch ("has_rand"))
        entries.add ("Rand");

    if (get_switch ("has_morph"))
        entries.add ("Morph");

    // "Hide" is added only when there is something to hide. With no panels the list stays empty,
    // and end_selector then leaves the combo out of the bar.
    if (! entries.isEmpty())
        entries.insert (0, "Hide");

    auto* editor = app != nullptr ? app->getActiveEditor() : nullptr;

    if (auto* parent = extra_popup_parent())
    {
        // addChildComponent attaches the grid without making it visible, so nothing pops up while
        // the list is being filled.
        parent->addChildComponent (m_extra->get_grid());
        m_extra->popup_host = parent;
        m_extra->popup_bounds = parent;
    }

    MultiCombo::Options options;
    options.match_combo = true;
    options.reference = editor;
    m_extra->init (1, entries.size(), entries, options);
}

} // namespace kel_gui
