/*
 * Lays out the bar's controls and turns their callbacks into calls to the bar's listeners. Layout
 * starts in resized, which detaches all children and lets the placing methods add back what the
 * current mode shows. The info label has two sources, the info text and the update notice: the
 * setters and the timer change the stored state, and show_info writes the label from it. A second
 * flag marks a running zoom drag, so that listeners hear of the zoom once the drag is over.
 */
#include "kel_gui/status/StatusBar.h"
#include "kel_app/AppState.h"
#include "kel_gui/main/MainGUI_Base.h"

namespace kel_gui
{

namespace
{
    constexpr double zoom_min = 0.5;
    constexpr double zoom_max = 2.5;
    constexpr double zoom_step = 0.05;
    constexpr int zoom_text_w = 30;
    constexpr int zoom_text_h = 20;
    constexpr int item_gap = 2;
    constexpr int rating_count = 6;
    constexpr juce::uint32 name_background = 0xff202020;

    // The colour a look and feel or the component sets, or the bar's own default.
    juce::Colour colour_or (juce::Component const& c, int id, juce::Colour fallback)
    {
        // Checked first because findColour, asked for an id that nobody has set, asserts and gives
        // black instead of the fallback.
        auto const specified = c.isColourSpecified (id) || c.getLookAndFeel().isColourSpecified (id);
        return specified ? c.findColour (id) : fallback;
    }
}

juce::StringArray StatusBar::rating_names()
{
    return { "*****", "****", "***", "**", "*", "None" };
}

StatusBar::StatusBar (kel_app::AudioApp_Interface* a, MainGUI_Base* window, Patch_Bar* bar)
    : UIComponent_Base (a, "StatusBar"), main_window (window), patch_bar (bar)
{
    version_label.setJustificationType (juce::Justification::right);

    // The button keeps an on or off state, which buttonClicked reads and passes on.
    help_button.setClickingTogglesState (true);
    help_button.addListener (this);

    // The bar is black: its own texts are light on it.
    name_label.setColour (juce::Label::backgroundColourId, juce::Colour (name_background));
    name_label.setColour (juce::Label::textColourId, MyLabel::contrasting_text (juce::Colour (name_background)));
    version_label.setColour (juce::Label::textColourId, juce::Colours::white);
    zoom_slider.setColour (juce::Slider::textBoxTextColourId, juce::Colours::white);

    zoom_slider.setRange (zoom_min, zoom_max, zoom_step);
    zoom_slider.setSliderStyle (juce::Slider::LinearHorizontal);
    zoom_slider.setTextBoxStyle (juce::Slider::TextBoxRight, false, zoom_text_w, zoom_text_h);
    zoom_slider.setTextBoxIsEditable (true);
    zoom_slider.setValue (1.0, juce::dontSendNotification);
    zoom_slider.addListener (this);

    category_combo.setTooltip ("Category");
    genre_combo.setTooltip ("Genre");
    rating_combo.setTooltip ("Rating");

    for (auto* combo : { &category_combo, &genre_combo, &rating_combo })
        combo->addListener (this);

    // Gives the info label its text and colours from the start, before any text or version has
    // been set.
    show_info();
}

StatusBar::~StatusBar()
{
    stopTimer();
    help_button.removeListener (this);
    zoom_slider.removeListener (this);

    for (auto* combo : { &category_combo, &genre_combo, &rating_combo })
        combo->removeListener (this);
}

//==============================================================================
// Combos

void StatusBar::fill_combo (MultiCombo& combo, juce::StringArray const& names)
{
    auto* parent = getParentComponent();
    // Without a parent the bar hosts the grid itself. With one, the grid becomes the bar's
    // sibling, so the bar's low height does not clip it.
    auto* host = parent != nullptr ? parent : static_cast<juce::Component*> (this);

    MultiCombo::Options options;
    options.fit_width = true;
    options.reference = parent;

    // The grid goes on top of the host's children, hidden until the combo opens it.
    auto& grid = combo.get_grid();

    // addChildComponent leaves a component that is already a child where it is in the z-order.
    // Taking the grid out first makes the add below put it on top again.
    if (grid.getParentComponent() == host)
        host->removeChildComponent (&grid);

    host->addChildComponent (grid);
    combo.popup_host = host;
    combo.popup_bounds = host;

    combo.init (1, names.size(), names, options);
}

void StatusBar::set_patch_categories (juce::StringArray const& names)
{
    // An empty list leaves the items of an earlier call in place.
    if (! names.isEmpty())
        fill_combo (category_combo, names);

    fill_combo (rating_combo, rating_names());
}

void StatusBar::set_patch_genres (juce::StringArray const& names)
{
    if (! names.isEmpty())
        fill_combo (genre_combo, names);
}

void StatusBar::comboBoxChanged (juce::ComboBox* combo)
{
    // The index is -1 when nothing is selected. The category and genre listeners receive that
    // value as it is; the rating branch drops it.
    auto const index = combo->getSelectedItemIndex();

    if (combo == &category_combo)
        return listeners.call ([index] (Listener& l) { l.category_updated (index); });

    if (combo == &genre_combo)
        return listeners.call ([index] (Listener& l) { l.genre_updated (index); });

    // A rating combo showing nothing has no rating to report.
    if (! juce::isPositiveAndBelow (index, rating_count))
        return;

    // The list runs from best to worst, so the index is turned round: 0 gives 6 - 2 - 0 = 4, 4
    // gives 0, and 5 ("None") gives -1. An index of -1 would give 5, which the check above keeps
    // out.
    auto const rating = rating_count - 2 - index;
    listeners.call ([rating] (Listener& l) { l.rating_updated (rating); });
}

//==============================================================================
// Zoom and help

void StatusBar::report_zoom (juce::Slider const& slider)
{
    auto const zoom = (float) slider.getValue();
    listeners.call ([zoom] (Listener& l) { l.zoom_updated (zoom); });
}

void StatusBar::sliderValueChanged (juce::Slider* slider)
{
    // While a drag runs the value moves on every step; only its end counts.
    if (slider == &zoom_slider && ! zoom_dragging)
        report_zoom (*slider);
}

void StatusBar::sliderDragStarted (juce::Slider* slider)
{
    if (slider == &zoom_slider)
        zoom_dragging = true;
}

void StatusBar::sliderDragEnded (juce::Slider* slider)
{
    if (slider == &zoom_slider)
        zoom_dragging = false;

    report_zoom (*slider);
}

void StatusBar::buttonClicked (juce::Button* button)
{
    // The click has already flipped the state, so this is the new one.
    auto const show = button->getToggleState();
    listeners.call ([show] (Listener& l) { l.show_help (show); });
}

//==============================================================================
// Info text and update notice

void StatusBar::set_update_version (juce::String const& version)
{
    update_version = version;

    if (version.isEmpty())
    {
        // All three steps are needed: the timer must not bring the notice back, the flag must not
        // keep it up, and the label must change now instead of at a later tick.
        stopTimer();
        update_notice_shown = false;
        show_info();
        return;
    }

    // The label is not touched here, so a first notice appears after one full period: shown at 30
    // s, replaced by the info text at 60 s, shown again at 90 s. A call while the timer runs
    // starts the period afresh.
    startTimer (update_notice_period_ms);
}

void StatusBar::set_info_text (juce::String const& text)
{
    info_text = text;
    // While the notice is up this redraws the notice; the new text is kept and appears when the
    // next tick clears the flag.
    show_info();
}

void StatusBar::timerCallback()
{
    // Flips the flag, but it can turn true only while there is a version to name.
    update_notice_shown = ! update_notice_shown && update_version.isNotEmpty();
    show_info();
}

void StatusBar::show_info()
{
    // Both branches set text and both colours, because they share one label and would otherwise
    // inherit the other's look.
    if (update_notice_shown)
    {
        info_label.setText ("Update available to: " + update_version + " (Go to Settings)", juce::dontSendNotification);
        info_label.setColour (juce::Label::backgroundColourId, colour_or (*this, noticeBackgroundColourId, juce::Colours::red));
        info_label.setColour (juce::Label::textColourId, colour_or (*this, noticeTextColourId, juce::Colours::white));
        return;
    }

    info_label.setText (info_text, juce::dontSendNotification);
    info_label.setColour (juce::Label::backgroundColourId, colour_or (*this, infoBackgroundColourId, juce::Colours::black));
    info_label.setColour (juce::Label::textColourId, colour_or (*this, infoTextColourId, juce::Colours::white));
}

//==============================================================================
// Layout

void StatusBar::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colours::black);
}

// Needs a non-null patch_bar, which resized checks before the call. A bar without a window shows
// it; with a window, the patch view hides it, and so does full mode unless the window asks for
// presets on the status bar.
bool StatusBar::place_patch_bar (bool touch)
{
    auto const shown = main_window == nullptr
                       || ((! main_window->is_full() || main_window->show_presets_on_status_bar())
                           && ! main_window->is_patch_view());

    if (shown)
    {
        // Outside touch mode two pixels of the reserved width stay free, and the result never goes
        // below 0: 200 gives 198, 3 gives 1, 2 gives 0.
        auto const w = touch ? getWidth() : (patch_bar_w < 3 ? 0 : patch_bar_w - 2);
        auto& bar = patch_bar->get_component();
        bar.setBounds (0, 0, w, getHeight());
        bar.setVisible (true);
        // Needed on each layout, since resized has just detached the patch bar. When it is not to
        // be shown it simply stays detached.
        addChildComponent (bar);
    }

    // Told in both cases, so the patch bar also learns that it has left the status bar.
    patch_bar->set_minimal (shown, true);
    return shown;
}

void StatusBar::resized()
{
    // Start from no children, so that whatever this layout does not place disappears. The controls
    // are members and the patch bar is not owned, so detaching them deletes nothing.
    removeAllChildren();

    auto const touch = kel_app::AppState::is_touch();
    auto const expanded = patch_bar != nullptr && patch_bar->is_expanded();

    if (show_patch_bar && patch_bar != nullptr)
        place_patch_bar (touch);

    // An expanded patch bar leaves no place for the patch's name and combos. In touch mode they
    // are left out too, and format_info returns at once, so the patch bar is all that can remain.
    if (! touch && ! expanded)
        format_patch_info ({ patch_info_x, 0, juce::jmax (patch_info_w, 0), getHeight() });

    if (expanded)
        format_info (expanded_info_x != 0 ? expanded_info_x - 2 : getWidth() - expanded_info_inset, -1);
    else
        format_info (info_x, info_max_w);
}

// The order of calls is the order from left to right. The flex item refers to the component, whose
// bounds are set later by performLayout.
void StatusBar::add_item (juce::FlexBox& box, juce::Component& c, juce::FlexItem item)
{
    box.items.add (item);
    addAndMakeVisible (c);
}

void StatusBar::format_patch_info (juce::Rectangle<int> const& area)
{
    juce::FlexBox box;
    juce::FlexItem::Margin const gap (0.0f, (float) item_gap, 0.0f, 0.0f);
    // The name takes two of five shares. In an area 506 wide, the three gaps use 6, the name gets
    // 200 and each combo 100.
    add_item (box, name_label, juce::FlexItem (name_label).withFlex (2.0f, 1.0f).withMargin (gap));
    add_item (box, category_combo, juce::FlexItem (category_combo).withFlex (1.0f, 1.0f).withMargin (gap));
    add_item (box, genre_combo, juce::FlexItem (genre_combo).withFlex (1.0f, 1.0f).withMargin (gap));
    add_item (box, rating_combo, juce::FlexItem (rating_combo).withFlex (1.0f, 1.0f));

    box.performLayout (area);
}

void StatusBar::format_info (int x, int max_w)
{
    if (kel_app::AppState::is_touch())
        return;

    juce::FlexBox box;
    auto info = juce::FlexItem (info_label).withFlex (1.0f, 1.0f);

    // -1 must not reach withMaxWidth; leaving the limit unset lets the label grow freely.
    if (max_w != -1)
        info = info.withMaxWidth ((float) max_w);

    add_item (box, info_label, info);
    add_item (box, zoom_slider, juce::FlexItem (zoom_slider).withFlex (1.0f, 1.0f).withMaxWidth ((float) zoom_slider_max_w));
    add_item (box, version_label, juce::FlexItem (version_label).withFlex (1.0f, 1.0f).withMaxWidth ((float) version_w));
    add_item (box, help_button, juce::FlexItem (help_button).withFlex (1.0f, 1.0f).withMaxWidth ((float) help_button_max_w));

    // The other three items stop at their maximum widths and the info label takes the rest. With
    // 625 to share, no limit and the default version_w, they get 100, 65 and 60 and the label 400.
    // An x beyond the right edge gives an empty area, not a negative width.
    box.performLayout (juce::Rectangle<int> (x, 0, juce::jmax (getWidth() - x, 0), getHeight()));
}

} // namespace kel_gui
