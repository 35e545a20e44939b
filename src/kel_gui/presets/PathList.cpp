/*
 * Builds a column of folder rows inside a viewport and turns button presses into listener calls.
 * Nothing changes here on a press: a row reports its index, "Scan" and "+" report their request,
 * and the owner answers by calling populate, which deletes the rows and makes new ones. Each row's
 * index is therefore its place in the last populate. Sizes flow from the panel to the viewport and
 * from there to the rows, so place_rows has to follow whatever changes the viewport or the number
 * of rows.
 */
#include "kel_gui/presets/PathList.h"
#include "kel_gui/panels/Services.h"
#include "kel_app/App_Base.h"
#include "kel_app/AudioApp_Interface.h"

namespace kel_gui
{

//==============================================================================
// One folder

PathList::Row::Row (PathList& owner, juce::String const& path, juce::String const& count, int row_index)
    : path_list (&owner), index (row_index)
{
    setName ("PathListRow");
    addAndMakeVisible (remove_button);
    addAndMakeVisible (name_label);
    name_label.setText (path, juce::dontSendNotification);
    name_label.setColour (juce::Label::textColourId, juce::Colours::white);

    // Without a text the label is not added and stays invisible, which is what resized tests to
    // leave its column out.
    if (count.isNotEmpty())
    {
        addAndMakeVisible (count_label);
        count_label.setText (count, juce::dontSendNotification);
        count_label.setColour (juce::Label::textColourId, juce::Colours::white);
    }

    remove_button.addListener (this);
}

PathList::Row::~Row()
{
    remove_button.removeListener (this);
}

void PathList::Row::resized()
{
    juce::FlexBox row;
    row.flexDirection = juce::FlexBox::Direction::row;
    // All columns share the width equally until their maximum stops them, and the name has none.
    // In a row 400 wide with a count, the button takes 50 + 2, the count 75 + 2, and the name the
    // remaining 271.
    row.items.add (juce::FlexItem (remove_button).withFlex (1.0f, 1.0f, 0.0f).withMaxWidth (50.0f)
                       .withMargin (juce::FlexItem::Margin (0.0f, 2.0f, 0.0f, 0.0f)));
    row.items.add (juce::FlexItem (name_label).withFlex (1.0f, 1.0f, 0.0f));

    // A row without a count gives its place to the name.
    if (count_label.isVisible())
        row.items.add (juce::FlexItem (count_label).withFlex (1.0f, 1.0f, 0.0f).withMaxWidth (75.0f)
                           .withMargin (juce::FlexItem::Margin (0.0f, 0.0f, 0.0f, 2.0f)));

    row.performLayout (getLocalBounds());
}

void PathList::Row::buttonClicked (juce::Button* button)
{
    if (button == &remove_button && path_list != nullptr)
    {
        // The index is copied so that the call does not read this row again, which a listener may
        // delete by calling populate.
        auto const i = index;
        path_list->call_listeners ([i] (PathList::Listener& l) { l.pl_remove_path (i); });
    }
}

//==============================================================================
// The rows

PathList::Rows::Rows (kel_app::AudioApp_Interface* application, PathList& owner)
    : UIComponent_Base (application, "PathListRows"), path_list (&owner)
{
}

PathList::Rows::~Rows()
{
    // The last first, as they were stacked.
    while (! row_list.isEmpty())
        row_list.removeLast();
}

void PathList::Rows::resized()
{
    juce::FlexBox column;
    column.flexDirection = juce::FlexBox::Direction::column;
    column.justifyContent = juce::FlexBox::JustifyContent::flexStart;

    for (auto* row : row_list)
        column.items.add (juce::FlexItem (*row).withFlex (1.0f, 1.0f, 0.0f).withHeight ((float) row_h)
                              .withMinHeight ((float) row_h).withMaxHeight ((float) row_h));

    column.performLayout (juce::Rectangle<int> (0, 0, getWidth(), row_h * row_list.size()));
}

//==============================================================================
// The panel

PathList::PathList (kel_app::AudioApp_Interface* application)
    : UIComponent_Base (application, "PathList"), row_panel (application, *this)
{
    addAndMakeVisible (plus_button);
    addAndMakeVisible (scan_button);
    addAndMakeVisible (viewport);
    // False keeps ownership here: row_panel is a member, and the viewport must not delete it.
    viewport.setViewedComponent (&row_panel, false);
    viewport.setScrollBarThickness (scroll_bar_w);
    viewport.setScrollBarsShown (true, false);
    viewport.getVerticalScrollBar().setColour (juce::ScrollBar::thumbColourId, juce::Colours::white);

    plus_button.addListener (this);
    scan_button.addListener (this);
}

PathList::~PathList()
{
    plus_button.removeListener (this);
    scan_button.removeListener (this);
    viewport.setViewedComponent (nullptr, false);
}

void PathList::populate (juce::StringArray const& paths, juce::Array<int> const& counts, bool scanning)
{
    while (! row_panel.row_list.isEmpty())
        row_panel.row_list.removeLast();

    for (int k = 0; k < paths.size(); ++k)
    {
        // A folder beyond the end of counts is treated as one without a count. With three paths
        // and counts { 12, -1 }, the first row shows "12" and the other two nothing.
        auto const count = juce::isPositiveAndBelow (k, counts.size()) ? counts[k] : -1;
        auto const text = scanning ? juce::String (scanning_text) : count != -1 ? juce::String (count) : juce::String();
        auto* row = row_panel.row_list.add (new Row (*this, paths[k], text, k));
        row_panel.addAndMakeVisible (row);
    }

    // Sized before scrolling, because the viewport clamps against the panel's present height: five
    // rows make 100, so in a viewport 60 high the view stops at 40.
    place_rows();

    // The newest folder is the last: the viewport clamps this to its end.
    viewport.setViewPosition (0, row_h * row_panel.row_list.size());
}

void PathList::place_rows()
{
    // As wide as the viewport leaves beside its scroll bar, so it never scrolls sideways.
    auto const height = juce::jmax (0, row_h * row_panel.row_list.size());
    // The bar's width is given up only when the rows overflow. In a viewport of 300 x 90, four
    // rows (80) are 300 wide and five rows (100) are 280.
    auto const width = viewport.getWidth() - (height > viewport.getHeight() ? scroll_bar_w : 0);
    row_panel.setBounds (viewport.getX(), viewport.getY(), juce::jmax (0, width), height);
    // Called directly because setBounds skips resized when the size is unchanged, and new rows
    // replacing the same number of old ones would stay without bounds.
    row_panel.resized();
}

void PathList::resized()
{
    juce::FlexBox buttons;
    buttons.flexDirection = juce::FlexBox::Direction::column;
    buttons.justifyContent = juce::FlexBox::JustifyContent::flexStart;

    for (auto* b : { &plus_button, &scan_button })
        buttons.items.add (juce::FlexItem (*b).withFlex (1.0f, 1.0f).withMaxHeight ((float) button_h));

    juce::FlexBox box;
    box.flexDirection = juce::FlexBox::Direction::row;
    // The item refers to the buttons box rather than copying it, so that box must live until
    // performLayout.
    box.items.add (juce::FlexItem (buttons).withFlex (1.0f, 1.0f).withMaxWidth ((float) buttons_w));
    box.items.add (juce::FlexItem (viewport).withFlex (1.0f, 1.0f)
                       .withMargin (juce::FlexItem::Margin (0.0f, 0.0f, 0.0f, 5.0f)));
    box.performLayout (getLocalBounds());

    place_rows();
}

void PathList::buttonClicked (juce::Button* button)
{
    if (button == &scan_button)
    {
        call_listeners ([] (Listener& l) { l.pl_rescan(); });
        return;
    }

    if (button != &plus_button)
        return;

    auto* dialogs = dialogs_of (get_app());

    if (dialogs == nullptr)
        return;

    // Should the panel be deleted before the chooser answers, this pointer turns null and the
    // answer is dropped.
    juce::Component::SafePointer<PathList> self (this);
    dialogs->choose_folder ("Select folder to search", juce::File(), [self] (juce::File const& folder)
    {
        // Cancelled: nothing chosen, nothing sent.
        if (self == nullptr || folder == juce::File())
            return;

        auto const path = folder.getFullPathName();
        self->call_listeners ([&path] (Listener& l) { l.pl_add_path (path); });
    });
}

void PathList::call_listeners (std::function<void (Listener&)> const& call)
{
    // The listener list calls the most recently added first.
    listeners.call ([&call] (Listener& l) { call (l); });
}

} // namespace kel_gui
