/*
 * Runs the morph panel: a change of the position slider becomes either a call to the owner's
 * callback or a registry morph between the patches picked in the two lists. Both lists are filled
 * through one helper, and their selections, the noise amount and the dials toggle are read only
 * when the position moves. A drag yields many morphs but one closing end_morph, which the drag
 * flag arranges. The exclusion button follows a separate path that either hands the state to the
 * callback or switches the mode and then tells the listeners. Layout is chosen at each resize, so
 * the public settings must be in place before the first one.
 */
#include "kel_gui/perform/MorphControls.h"
#include "kel_gui/perform/MorphControls_Metrics.h"
#include "kel_app/AppState.h"
#include "kel_app/AudioApp_Interface.h"
#include "kel_gui/main/MainGUI_Base.h"
#include "kel_midi/MIDIProcessor.h"
#include "kel_midi/params/Parameters.h"

namespace kel_gui
{

namespace
{
    using Mapping = kel_app::Mapping_Interface;
    using M = MorphControls_Metrics;

    // Gives a control its place in a single row at the panel's top edge; these bounds hold until a
    // resize lays the control out.
    void place_first (juce::Component& c, M::Place p) { c.setBounds (p.x, 0, p.w, M::first_row_h); }
}

MorphControls::MorphControls (kel_app::AudioApp_Interface* application)
    : UIComponent_Base (application, "MorphControls")
{
    auto const phone = kel_app::AppState::m_phone;

    perform_panel::set_up_slider (m_noise_slider, { "Noise", -50, 50, 0, true });
    perform_panel::set_up_slider (m_morph_slider, { "Morph %age", 0, 127, 0, false, false });
    m_preset1_combo.setTooltip (TRANS ("1st preset"));
    m_preset2_combo.setTooltip (TRANS ("2nd preset"));
    m_exclude_button.setTooltip (TRANS ("Exclude parameters"));
    m_exclude_button.setButtonText (TRANS (phone ? "Excl" : "Exclude Morph"));
    // The button flips its own state before the click is reported, so buttonClicked can read the
    // new state through is_excluding.
    m_exclude_button.setClickingTogglesState (true);
    perform_panel::set_up_toggle (m_dials_only_toggle, "Dials Only", {});

    // No listener is added here for the noise slider or the dials toggle: changing them sends
    // nothing by itself, and the next move of the position picks up their values.
    m_morph_slider.addListener (this);
    m_preset1_combo.addListener (this);
    m_preset2_combo.addListener (this);
    m_exclude_button.addListener (this);

    // The position first: in the vertical layout the lists lie over its ends.
    for (juce::Component* c : std::initializer_list<juce::Component*> {
             &m_morph_slider, &m_noise_slider, &m_preset1_combo, &m_preset2_combo, &m_dials_only_toggle, &m_exclude_button })
        addAndMakeVisible (c);

    place_first (m_noise_slider, M::first_noise);
    place_first (m_preset1_combo, M::first_list1);
    place_first (m_morph_slider, M::first_morph);
    place_first (m_preset2_combo, M::first_list2);
    place_first (m_dials_only_toggle, M::first_dials);
    place_first (m_exclude_button, M::first_exclude);
}

MorphControls::~MorphControls()
{
    m_morph_slider.removeListener (this);
    m_preset1_combo.removeListener (this);
    m_preset2_combo.removeListener (this);
    m_exclude_button.removeListener (this);
}

// Looks the window up on first need, since the panel has no parent while it is being constructed.
// A failed search leaves main_gui null and is repeated at the next call, so callers may get null.
MainGUI_Base* MorphControls::window()
{
    if (main_gui == nullptr)
        set_window (findParentComponentOfClass<MainGUI_Base>());

    return main_gui;
}

//==============================================================================
// The two lists

void MorphControls::set_num_items (int count)
{
    juce::StringArray numbers;

    // A count of 0 or less still gives one item: 0 yields "1", and 3 yields "1", "2", "3".
    for (int i = 1; i <= juce::jmax (1, count); ++i)
        numbers.add (juce::String (i));

    fill_lists (numbers);
}

void MorphControls::set_patch_names (juce::StringArray const& names)
{
    fill_lists (names);
}

void MorphControls::fill_lists (juce::StringArray const& items)
{
    // This is the real number of entries, so an empty list of patch names makes it 0, whereas
    // set_num_items never goes below 1.
    m_num_items = items.size();

    for (auto* combo : { &m_preset1_combo, &m_preset2_combo })
        perform_panel::attach_popup (*combo, *this, window());

    perform_panel::fill_patch_lists (m_preset1_combo, m_preset2_combo, items);
}

//==============================================================================
// Morph

void MorphControls::sliderValueChanged (juce::Slider* slider)
{
    if (slider == &m_morph_slider)
        morph();
    else
        UIComponent_Base::sliderValueChanged (slider);
}

void MorphControls::morph()
{
    auto const position = (int) m_morph_slider.getValue();
    auto const noise = (int) m_noise_slider.getValue();

    // With a callback installed neither the registry nor the picked patches are touched, and the
    // callback's result is not used.
    if (m_callback != nullptr)
    {
        m_callback->morph (m_name, position, noise);
        return;
    }

    auto* registry = get_registry();

    if (registry == nullptr)
        return;

    using perform_panel::Image;
    // The choice covers both patches: with m_refresh_sysex on, each image is rendered anew at
    // every step of a drag; with it off, the images are used as they stand.
    auto const image = m_refresh_sysex ? Image::rendered : Image::as_is;
    auto* first = perform_panel::picked_patch (m_preset1_combo, window(), image);
    auto* second = perform_panel::picked_patch (m_preset2_combo, window(), image);

    // A list without a selection, or one that names a slot the bank no longer has: no morph.
    if (first == nullptr || second == nullptr)
        return;

    kel_midi::Parameters::Morph_Options how;
    how.position = (float) position;
    how.noise = noise;
    how.dials_only = m_dials_only_toggle.getToggleState();
    how.send = true;
    registry->morph (*first, *second, how);

    // A move made in one step (a click, a key, the host) ends here; a drag ends when let go.
    if (! m_dragging)
        registry->end_morph();
}

void MorphControls::sliderDragStarted (juce::Slider* slider)
{
    UIComponent_Base::sliderDragStarted (slider);

    // Set before the drag's value changes arrive, so that morph leaves the move open. Dragging
    // from 0 to 64 morphs at each change on the way and calls end_morph once, on release.
    if (slider == &m_morph_slider)
        m_dragging = true;
}

// Values that travel only inside the part's image reach the device once the move ends.
void MorphControls::sliderDragEnded (juce::Slider* slider)
{
    UIComponent_Base::sliderDragEnded (slider);

    if (slider != &m_morph_slider)
        return;

    m_dragging = false;

    // The same condition as in morph: a move that went to the callback opened nothing in the
    // registry, so there is nothing to end.
    if (auto* registry = get_registry(); registry != nullptr && m_callback == nullptr)
        registry->end_morph();
}

void MorphControls::comboBoxChanged (juce::ComboBox* combo)
{
    // Called for the rendering alone; the returned patch is dropped and morph asks for it again.
    // The cast holds because the pointer has just been matched against the two MultiCombo members.
    if (combo == &m_preset1_combo || combo == &m_preset2_combo)
        perform_panel::picked_patch (*static_cast<MultiCombo*> (combo), window(), perform_panel::Image::rendered);
}

//==============================================================================
// Exclusion

void MorphControls::buttonClicked (juce::Button* button)
{
    if (button != &m_exclude_button)
        return;

    auto const on = is_excluding();

    if (m_callback_exclude)
    {
        if (m_callback != nullptr)
            m_callback->show_exclude (on);

        return;
    }

    // Runs before the switch and only when turning on, so the other user of the registry's picking
    // has let go by the time this mode starts.
    if (on && on_exclusion_starting)
        on_exclusion_starting();

    set_exclusion (on);
}

void MorphControls::set_exclusion (bool on)
{
    // The mode is switched first, so listeners already find it in its new state. Both the click
    // and end_exclusion come through here.
    perform_panel::switch_exclusion (*this, window(), Mapping::MAPPING_EXCLUDE_MORPH, on);
    m_listeners.call ([on] (Listener& l) { l.exclude_morph (on); });
}

void MorphControls::end_exclusion()
{
    if (! is_excluding() || m_callback_exclude)
        return;

    // Silent, because a notified change would also run buttonClicked and switch the exclusion
    // twice. Clearing the button first also makes is_excluding false for the listeners, and a
    // nested end_exclusion returns at once.
    m_exclude_button.setToggleState (false, juce::dontSendNotification);
    set_exclusion (false);
}

//==============================================================================
// Layout

void MorphControls::resized()
{
    if (m_layout == Layout::vertical)
        lay_out_vertical();
    else
        lay_out_horizontal();
}

void MorphControls::lay_out_vertical()
{
    auto const w = getWidth(), h = getHeight();
    // Height kept free at the bottom for the exclusion button, taken off both the slider's height
    // and the second list's position; without the owner's exclusion it is 0 and the second list
    // ends at the bottom edge.
    auto const e = m_callback_exclude ? M::exclude_room : 0;
    m_preset1_combo.setBounds (0, 0, M::list_w, M::list_h);
    m_morph_slider.setBounds (0, M::slider_top, w, h - M::slider_room - e);
    m_preset2_combo.setBounds (0, h - M::list_h - e, M::list_w, M::list_h);

    if (m_callback_exclude)
        m_exclude_button.setBounds (0, h - M::exclude_h, w, M::exclude_h);
}

void MorphControls::lay_out_horizontal()
{
    auto const touch = kel_app::AppState::is_touch();
    auto const phone = kel_app::AppState::m_phone;
    auto const list_margin = touch ? M::touch_list_margin : 0.0f;
    auto const list = [list_margin] (juce::Component& c)
    {
        return juce::FlexItem (c).withFlex (1.0f).withMaxWidth (M::list_max_w).withMaxHeight (M::row_max_h)
            .withMargin ({ list_margin, 0, list_margin, 0 });
    };

    // Emptied first, as items would otherwise pile up with each resize. Both rows are members that
    // the outer box's items refer to, so they must stay alive until performLayout has run.
    m_morph_row = {};
    m_morph_row.flexDirection = juce::FlexBox::Direction::row;
    m_morph_row.items.add (juce::FlexItem (m_noise_slider).withFlex (M::noise_share).withMargin ({ 0, M::slider_gap, 0, 0 }));
    m_morph_row.items.add (list (m_preset1_combo));
    m_morph_row.items.add (juce::FlexItem (m_morph_slider).withFlex (phone ? M::phone_morph_share : M::morph_share)
                               .withMargin ({ 0, M::slider_gap, 0, M::slider_gap }));
    m_morph_row.items.add (list (m_preset2_combo));

    m_option_row = {};
    m_option_row.flexDirection = phone ? juce::FlexBox::Direction::column : juce::FlexBox::Direction::row;

    if (phone)
    {
        m_option_row.items.add (juce::FlexItem (m_dials_only_toggle).withFlex (1.0f));
        m_option_row.items.add (juce::FlexItem (m_exclude_button).withFlex (1.0f));
    }
    else
    {
        m_option_row.items.add (juce::FlexItem (m_dials_only_toggle).withFlex (M::dials_share));
        m_option_row.items.add (juce::FlexItem (m_exclude_button).withFlex (M::exclude_share).withMaxHeight (M::row_max_h)
                                    .withMargin ({ list_margin, 0, list_margin, M::exclude_gap }));
    }

    juce::FlexBox panel;

    if (! touch)
    {
        panel.flexDirection = juce::FlexBox::Direction::column;
        panel.items.add (juce::FlexItem (m_morph_row).withFlex (1.0f).withMaxHeight (M::row_max_h).withMargin ({ 0, 0, M::row_gap, 0 }));
        panel.items.add (juce::FlexItem (m_option_row).withFlex (1.0f).withMaxHeight (M::row_max_h));
    }
    else
    {
        panel.flexDirection = juce::FlexBox::Direction::row;
        panel.items.add (juce::FlexItem (m_morph_row).withFlex (M::touch_morph_share));
        auto options = juce::FlexItem (m_option_row).withFlex (1.0f);
        panel.items.add (phone ? options.withMaxWidth (M::phone_options_max_w).withMargin ({ 0, 0, 0, M::phone_options_gap }) : options);
    }

    // Lays out the nested rows as well, so this one call places all six controls.
    panel.performLayout (getLocalBounds());
}

} // namespace kel_gui
