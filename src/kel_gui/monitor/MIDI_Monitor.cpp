/*
 * Draws a monitor's entries as a scrolling stack of rows and passes button clicks on to the
 * listeners. Rows::refresh asks the monitor for what changed since last_serial, removes rows at
 * the front, builds new ones at the back and restacks them. Stacking sets total_height, which
 * place_rows turns into the size of the viewport's content, so place_rows has to run before any
 * scrolling. A Row makes its labels once, in its constructor, and afterwards only lays them out
 * and recolours them.
 */
#include "kel_gui/monitor/MIDI_Monitor.h"
#include "kel_gui/monitor/MIDI_Monitor_Metrics.h"
#include "kel_gui/panels/Services.h"
#include "kel_gui/panels/Toolkit_Window.h"
#include "kel_midi/MIDIProcessor.h"
#include "platform/Dialogs.h"

namespace kel_gui
{

namespace
{
    using M = MIDI_Monitor_Metrics;

    // The colour a component or one of its parents sets, else the look and feel's, else fallback.
    juce::Colour inherited_colour (juce::Component const& c, int id, juce::Colour fallback)
    {
        // The nearest component that sets the colour wins, so a colour set on the monitor page
        // reaches its rows without being copied to them.
        for (auto const* p = &c; p != nullptr; p = p->getParentComponent())
            if (p->isColourSpecified (id))
                return p->findColour (id);

        // Asked before findColour, because a look and feel asserts on a colour id it does not
        // know.
        auto& look = c.getLookAndFeel();
        return look.isColourSpecified (id) ? look.findColour (id) : fallback;
    }

    juce::Font small_font() { return juce::Font ("Courier New", M::small_font_h, juce::Font::plain); }
    juce::Font line_font (float height = M::line_font_h)
    {
        return juce::Font (juce::Font::getDefaultMonospacedFontName(), height, juce::Font::plain);
    }

    // The lines of a column are written in one size: the largest up to line_font_h at which the
    // longest of them fits the column.
    void fit_lines (juce::OwnedArray<MyLabel> const& lines)
    {
        // An empty column has no lines[0] to take the width from.
        if (lines.isEmpty())
            return;

        auto widest = 0.0f;

        // Measured at full size, not in the label's current font, so lines that were shrunk grow
        // again when the column gets wider.
        for (auto* line : lines)
            widest = juce::jmax (widest, line_font().getStringWidthFloat (line->getText()));

        auto const room = (float) juce::jmax (0, lines[0]->getWidth() - 2 * M::line_border);
        auto const height = widest > room ? juce::jmax (M::line_min_font_h, M::line_font_h * room / widest) : M::line_font_h;

        for (auto* line : lines)
            if (line->getFont().getHeight() != height)
                line->setFont (line_font (height));
    }

    juce::FlexItem limited (juce::Component& c, int max_w)
    {
        // Items start with equal shares of the width; what a capped item cannot use goes to the
        // others. A max_w of 0 means no cap.
        auto item = juce::FlexItem (c).withFlex (1.0f, 1.0f);
        return max_w > 0 ? item.withMaxWidth ((float) max_w) : item;
    }

    // A column of equal lines.
    void fill_column (juce::FlexBox& column, juce::OwnedArray<MyLabel> const& lines)
    {
        column.flexDirection = juce::FlexBox::Direction::column;

        for (auto* line : lines)
            column.items.add (juce::FlexItem (*line).withFlex (1.0f, 1.0f));
    }
}

//==============================================================================
// Row

int MIDI_Monitor::Row::lines_for (Monitor_Message const& m)
{
    auto const n = (int) m.bytes.size();

    if (n == 0)
        return 1;

    // A line width of 0 or less would break the division below; it counts as 1.
    auto const per_line = juce::jmax (1, m.line_width);
    // Rounds up: 17 bytes at 16 per line give (17 + 15) / 16 = 2 lines.
    auto const started = (n + per_line - 1) / per_line;
    // A stored count of -1 means none was stored. Any other is held between 1 and started: where
    // the bytes fill 2 lines, a stored 5 shows 2 and a stored 0 shows 1.
    return m.lines != -1 ? juce::jlimit (1, started, m.lines) : started;
}

juce::String MIDI_Monitor::Row::text_line (Monitor_Message const& m, int line)
{
    return m.sysex ? m.get_text_data (line, false) : juce::String();
}

// The constructor body reads message, never m, which has already been moved from.
MIDI_Monitor::Row::Row (Monitor_Message m, int position) : number (position), message (std::move (m))
{
    setInterceptsMouseClicks (false, false);

    add_label (index_label, juce::String (number));
    add_label (dir_label, message.midi ? juce::String (message.incoming ? "In" : "Out") : juce::String());
    add_label (comment_label, message.text);
    add_label (desc_label, message.label);

    // An entry without bytes is plain text: it gets no hex or character labels but still takes up
    // one line.
    if (message.bytes.empty())
        line_count = 1;
    else
        add_lines();

    // Comes last because it colours the labels made above. The row has no parent yet, so colours
    // set on the page are picked up later, through parentHierarchyChanged.
    apply_text_colour();
}

void MIDI_Monitor::Row::add_label (MyLabel& label, juce::String const& text)
{
    label.setFont (small_font());
    label.setText (text, juce::dontSendNotification);
    addAndMakeVisible (label);
}

void MIDI_Monitor::Row::add_lines()
{
    auto const count = lines_for (message);

    for (int j = 0; j < count; ++j)
    {
        // Both columns get a label for every line, so index j means the same line in each. For a
        // message that is not sysex the character labels stay empty and are never given a place in
        // the layout.
        for (auto* lines : { &hex_lines, &text_lines })
        {
            auto const hex = lines == &hex_lines;
            auto* label = lines->add (std::make_unique<MyLabel> ((hex ? "HexRow " : "TextRow ") + juce::String (j), nullptr));
            label->setFont (line_font());
            label->setBorderSize ({ 0, M::line_border, 0, M::line_border });
            label->setMinimumHorizontalScale (M::line_min_scale);
            label->setText (hex ? message.get_hex_data (j, false) : text_line (message, j), juce::dontSendNotification);
            addAndMakeVisible (label);
        }

        ++line_count;
    }
}

juce::Colour MIDI_Monitor::Row::get_background() const
{
    if (message.bytes.empty())
        return inherited_colour (*this, textLineBackgroundColourId, juce::Colours::darkslateblue);

    // Counted from 1, the first row takes the darker colour.
    return number % 2 == 0 ? inherited_colour (*this, oddRowBackgroundColourId, juce::Colours::grey)
                           : inherited_colour (*this, evenRowBackgroundColourId, juce::Colours::darkgrey);
}

void MIDI_Monitor::Row::apply_text_colour()
{
    // The text colour is worked out from the background, so it has to be set again whenever the
    // background can change: on a new parent or a new look and feel.
    auto const text = MyLabel::contrasting_text (get_background());

    for (auto* label : { &index_label, &desc_label, &comment_label })
        label->setColour (juce::Label::textColourId, text);

    dir_label.setColour (juce::Label::textColourId, juce::Colours::white);

    for (auto* lines : { &hex_lines, &text_lines })
        for (auto* label : *lines)
            label->setColour (juce::Label::textColourId, text);
}

void MIDI_Monitor::Row::paint (juce::Graphics& g)
{
    g.fillAll (get_background());
}

void MIDI_Monitor::Row::resized()
{
    // Rows are as wide as the whole page, so the scroll bar lies over their right edge. The 30
    // pixels kept free hold the 20 pixel bar: a row 800 wide lays out its labels in 770.
    auto const area = juce::Rectangle<int> (0, 0, juce::jmax (0, getWidth() - M::scroll_bar_room), getHeight());

    if (message.bytes.empty())
        layout_text_line (area);
    else
        layout_midi (area);
}

void MIDI_Monitor::Row::layout_text_line (juce::Rectangle<int> area)
{
    juce::FlexBox box;
    box.items.add (limited (index_label, M::index_w));
    // An empty item stands in for the direction, so that in a wide row the text starts at 25 + 25
    // = 50, where the hex column of a MIDI row starts.
    box.items.add (juce::FlexItem().withFlex (1.0f, 1.0f).withMaxWidth ((float) M::dir_w));
    box.items.add (limited (comment_label, 0));
    box.performLayout (area);
}

void MIDI_Monitor::Row::layout_midi (juce::Rectangle<int> area)
{
    // The outer box only points to the two column boxes, so they must live until performLayout has
    // run.
    juce::FlexBox box, hex_column, text_column;
    fill_column (hex_column, hex_lines);

    box.items.add (limited (index_label, M::index_w));
    box.items.add (limited (dir_label, M::dir_w));
    auto hex = juce::FlexItem (hex_column).withFlex (1.0f, 1.0f);
    // Sysex hex has no cap and takes the width the other columns leave; a short message's hex
    // stops at hex_w.
    box.items.add (message.sysex ? hex : hex.withMaxWidth ((float) M::hex_w));

    if (message.sysex)
    {
        fill_column (text_column, text_lines);
        box.items.add (juce::FlexItem (text_column).withFlex (1.0f, 1.0f).withMaxWidth ((float) M::text_w));
    }
    else
    {
        box.items.add (limited (desc_label, M::desc_w));
    }

    box.items.add (limited (comment_label, M::comment_w));
    box.performLayout (area);
    // Fitting reads the width of the labels, so it must follow performLayout.
    fit_lines (hex_lines);
    fit_lines (text_lines);
}

//==============================================================================
// Rows

void MIDI_Monitor::Rows::set_messages (Monitor_Messages* list)
{
    messages = list;
    rows.clear();
    // Serial 0 makes the refresh below start from the beginning of the new list instead of where
    // the old one stopped.
    last_serial = 0;
    // Needed even though refresh stacks too: with no list, or an empty one, refresh returns early
    // or finds no change, and total_height would keep the old rows' height.
    stack_rows();
    refresh();
}

bool MIDI_Monitor::Rows::refresh()
{
    if (messages == nullptr)
        return false;

    // Copied under the monitor's lock; the rows are built from the copies, unlocked.
    auto changes = messages->changes_since (last_serial);
    auto changed = drop_older_than (changes.oldest);

    if (! changes.added.empty())
    {
        add_rows (changes.added, changes.cleared_after);
        changed = true;
    }

    // Dropping rows at the top moves all the remaining ones up, so a removal needs restacking as
    // much as an addition.
    if (changed)
        stack_rows();

    return changed;
}

bool MIDI_Monitor::Rows::drop_older_than (juce::uint64 oldest)
{
    auto const before = rows.size();

    // Rows stand in rising serial order, so the loop can stop at the first one to keep. With
    // oldest at 5, rows 3, 4, 5, 6 lose 3 and 4. A deleted row removes itself from its parent
    // component.
    while (! rows.empty() && rows.front()->get_serial() < oldest)
        rows.pop_front();

    return rows.size() != before;
}

void MIDI_Monitor::Rows::add_rows (std::vector<Monitor_Message>& added, juce::uint64 cleared_after)
{
    for (auto& m : added)
    {
        // The number and the serial are read before the message is moved into its row. After the
        // loop last_serial is that of the last entry added, which is where the next refresh goes
        // on.
        auto const position = Monitor_Messages::row_number (m, cleared_after);
        last_serial = m.serial;
        rows.push_back (std::make_unique<Row> (std::move (m), position));
        addAndMakeVisible (*rows.back());
        ++rows_built;
    }
}

void MIDI_Monitor::Rows::stack_rows()
{
    auto y = 0;

    for (auto& row : rows)
    {
        // Height depends on the line count alone: 3 lines take 45 pixels. Width plays no part, so
        // total_height is right even before the component gets its final width.
        auto const h = row->get_line_count() * M::line_height;
        row->setBounds (0, y, getWidth(), h);
        y += h;
    }

    total_height = y;
}

void MIDI_Monitor::Rows::resized()
{
    stack_rows();
}

//==============================================================================
// The view

MIDI_Monitor::MIDI_Monitor (kel_app::AudioApp_Interface* a, kel_platform::Dialogs* d)
    : UIComponent_Base (a, "MIDI_Monitor"), dialogs (d)
{
    // False leaves ownership here: rows is a member, and the viewport must not delete it.
    viewport.setViewedComponent (&rows, false);
    viewport.setScrollBarsShown (true, false);
    viewport.setScrollBarThickness (M::scroll_bar_w);
    viewport.getVerticalScrollBar().setColour (juce::ScrollBar::thumbColourId, juce::Colours::white);
    addAndMakeVisible (viewport);

    for (auto* b : buttons())
        addAndMakeVisible (b);

    for (auto* b : { &diff_sysex_button, &save_sysex_button, &only_when_vis_button })
        b->setClickingTogglesState (true);

    for (auto* b : { &clear_button, &save_output_button, &save_sysex_button, &diff_sysex_button, &fetch_button,
                     &scan_button, &load_sysex_button })
        b->addListener (this);
}

MIDI_Monitor::~MIDI_Monitor()
{
    for (auto* b : buttons())
        b->removeListener (this);

    viewport.setViewedComponent (nullptr, false);
}

std::array<MyTextButton*, 8> MIDI_Monitor::buttons()
{
    return { &clear_button, &save_output_button, &diff_sysex_button, &fetch_button,
             &scan_button, &save_sysex_button, &load_sysex_button, &only_when_vis_button };
}

MyTextButton& MIDI_Monitor::get_button (juce::String const& text)
{
    for (auto* b : buttons())
        if (b->text == text)
            return *b;

    // A reference cannot be null, so an unknown text stops a debug build and otherwise yields the
    // Clear button. The text must match exactly.
    jassertfalse;
    return clear_button;
}

void MIDI_Monitor::set_messages (Monitor_Messages* list)
{
    rows.set_messages (list);
    place_rows();
}

void MIDI_Monitor::refresh()
{
    auto const before = rows.get_rows_built();

    if (! rows.refresh())
        return;

    place_rows();

    // Compares rows built, not rows present: when a full monitor drops one entry and adds one, the
    // number of rows stays the same but there is news to show. If rows only went, the view is not
    // sent to the bottom.
    if (rows.get_rows_built() != before)
        viewport.setViewPosition (0, rows.get_total_height());
}

void MIDI_Monitor::place_rows()
{
    rows.setSize (getWidth(), juce::jmax (0, rows.get_total_height()));
}

void MIDI_Monitor::resized()
{
    juce::FlexBox strip;
    juce::FlexItem::Margin const gap (0.0f, (float) M::button_gap, 0.0f, 0.0f);
    strip.items.add (juce::FlexItem (clear_button).withFlex (1.0f, 1.0f).withMargin (gap));
    strip.items.add (juce::FlexItem (save_output_button).withFlex (1.0f, 1.0f).withMargin (gap));
    strip.items.add (juce::FlexItem (save_sysex_button).withFlex (1.0f, 1.0f));
    strip.performLayout (juce::Rectangle<int> (0, 0, getWidth(), M::button_strip_h));

    // Refreshes the rows directly, not through the page's own refresh, so a resize does not scroll
    // to the newest row.
    rows.refresh();
    place_rows();

    auto const h = getHeight();
    // A page 400 high leaves 365 for the rows; one of 35 or less gives 0, never a negative height.
    viewport.setBounds (0, M::rows_top, getWidth(), h < M::rows_top + 1 ? 0 : h - M::rows_top);
}

void MIDI_Monitor::visibilityChanged()
{
    if (! isVisible())
        return;

    refresh();
    rows.resized();
    // Scrolls even when refresh found nothing new. The viewport limits the position to its
    // content, so the total height means the bottom.
    viewport.setViewPosition (0, rows.get_total_height());
}

//==============================================================================
// Buttons

void MIDI_Monitor::buttonClicked (juce::Button* button)
{
    // A toggling button has already changed state when its click arrives, so this is the new
    // state.
    auto const on = button->getToggleState();

    if (button == &clear_button)
        listeners.call ([] (Listener& l) { l.mm_clear(); });
    else if (button == &save_output_button)
        listeners.call ([] (Listener& l) { l.mm_save(); });
    else if (button == &diff_sysex_button)
        listeners.call ([on] (Listener& l) { l.mm_diff_sysex (on); });
    else if (button == &fetch_button)
        listeners.call ([] (Listener& l) { l.mm_fetch(); });
    else if (button == &scan_button)
        listeners.call ([] (Listener& l) { l.mm_scan(); });
    else if (button == &save_sysex_button)
        listeners.call ([on] (Listener& l) { l.mm_set_save_sysex (on); });
    else if (button == &load_sysex_button)
        load_sysex();
}

kel_platform::Dialogs* MIDI_Monitor::get_dialogs()
{
    return dialogs != nullptr ? dialogs : dialogs_of (get_app(), get_hub());
}

void MIDI_Monitor::load_sysex()
{
    // Without Shift the empty path leaves the choice of file to the listener; with Shift the page
    // asks for it.
    if (! juce::ModifierKeys::currentModifiers.isShiftDown())
        return listeners.call ([] (Listener& l) { l.mm_load_sysex ({}); });

    auto* chooser = get_dialogs();

    if (chooser == nullptr)
        return;

    // The page may be deleted while the chooser is open; the safe pointer is then null and the
    // answer is dropped.
    juce::Component::SafePointer<MIDI_Monitor> self (this);
    chooser->choose_file_to_open ("Load Sysex", juce::File(), "*.syx", [self] (juce::File const& file)
    {
        auto const path = file.getFullPathName();

        // An empty path means no file was chosen. Passed on, it would make the listener ask for a
        // file itself.
        if (self == nullptr || path.isEmpty())
            return;

        self->listeners.call ([&path] (Listener& l) { l.mm_load_sysex (path); });
    });
}

std::unique_ptr<juce::Component> build_midi_monitor_page (Toolkit_Window& window)
{
    auto page = std::make_unique<MIDI_Monitor> (window.get_app());

    // A window component that does not implement the listener still gets a page, but its buttons
    // reach nobody. The page keeps only a pointer to the listener and does not own it.
    if (auto* listener = dynamic_cast<MIDI_Monitor::Listener*> (&window.window_component()))
        page->add_listener (listener);

    return page;
}

} // namespace kel_gui
