/*
 * Builds a bar out of flex items owned elsewhere. add walks an item, prepares the controls it
 * recognises and appends the item to the column that resized lays out. Presses come back through
 * buttonClicked, which chooses a listener by component name, whereas select and enable search the
 * same flex tree by displayed text or by pointer. Since the tree and the button list hold plain
 * pointers, the destructor relies on a separate list of safe pointers to detach itself.
 */
#include "kel_gui/panels/Selector_Base.h"
#include "kel_app/AppState.h"
#include "kel_app/AudioApp_Interface.h"
#include "kel_gui/buttons/MyTextButton.h"
#include "kel_gui/combos/MultiCombo.h"
#include "kel_gui/controls/MyLabel.h"
#include "kel_gui/widgets/TouchSelectButton.h"

namespace kel_gui
{

namespace
{
    // Red, green and blue multiplied by factor and truncated; alpha kept.
    juce::Colour darkened (juce::Colour c, float factor)
    {
        // Truncation rounds down: 255 with the standard factor gives 141.67 and so 141, and with
        // the white factor 51.
        auto const scale = [factor] (juce::uint8 v) { return (juce::uint8) juce::jlimit (0, 255, (int) ((float) v * factor)); };
        return juce::Colour (scale (c.getRed()), scale (c.getGreen()), scale (c.getBlue()), c.getAlpha());
    }
}

Selector_Base::Sizes Selector_Base::sizes_for (bool tablet, bool phone)
{
    Sizes s;
    // Phone is tested before tablet for the height, while the text size looks at tablet alone.
    // With both flags set the result is 30 px rows, 20 px text and a 3 px margin.
    s.button_height = phone ? 30 : tablet ? 45 : 40;
    s.button_text_size = tablet ? 20 : 15;
    s.margin = phone ? 3 : 5;
    return s;
}

Selector_Base::Selector_Base (juce::Colour background)
    : UIComponent_Base (nullptr, "Selector_Base"), colour (background)
{
    auto const s = sizes_for (kel_app::AppState::m_tablet, kel_app::AppState::m_phone);
    button_height = s.button_height;
    button_text_size = s.button_text_size;
    margin = s.margin;
}

Selector_Base::~Selector_Base()
{
    // A safe pointer turns null when its button is deleted, so buttons that went before the bar
    // are skipped.
    for (auto& b : listened)
        if (b != nullptr)
            b->removeListener (this);

    // The nested boxes of the layout belong to the owner and may be gone already: the panel
    // base must not walk into them.
    flex_box.items.clear();
}

//==============================================================================
// Adding

int Selector_Base::add (juce::FlexItem const& item, int radio_group, juce::Colour c, int add_to_layout, bool, bool, Listener*)
{
    int count = 0;

    if (item.associatedFlexBox != nullptr)
    {
        // Nested items are passed with add_to_layout 0: their controls are prepared and counted,
        // but they stay in their own box and do not also land in the bar's column.
        for (auto const& inner : item.associatedFlexBox->items)
            count += add (inner, radio_group, c, 0);
    }
    else if (item.associatedComponent != nullptr)
    {
        count += prepare (*item.associatedComponent, radio_group, c);
    }

    if (add_to_layout != 0)
    {
        // The item is const, so the height limit goes on a copy, which still points to the same
        // component or box.
        auto appended = item;

        // The limit grows with the number of controls, not of rows: a box with three buttons at 40
        // px may become 120 px high, even when they stand side by side.
        if (button_height != -1)
            appended.maxHeight = (float) (button_height * count);

        flex_box.items.add (appended);
    }

    return count;
}

int Selector_Base::prepare (juce::Component& component, int radio_group, juce::Colour c)
{
    // The first matching type decides. A component of none of the three types returns 0 and adds
    // nothing to the height limit.
    if (auto* button = dynamic_cast<MyTextButton*> (&component))
    {
        addAndMakeVisible (button);
        style_button (*button, radio_group, c);
        return 1;
    }

    if (auto* combo = dynamic_cast<MultiCombo*> (&component))
    {
        addAndMakeVisible (combo);
        return 1;
    }

    // Only the font size of its list is set here; the button is counted, but not made a child of
    // the bar or listened to by it.
    if (auto* touch = dynamic_cast<TouchSelectButton*> (&component))
    {
        if (button_text_size != -1)
            touch->grid.set_font_size (button_text_size);

        return 1;
    }

    return 0;
}

std::pair<juce::Colour, float> Selector_Base::button_base (juce::Colour c)
{
    // Fully zero ARGB is the request for the option colour. Without an application to ask, the
    // colour passed is used as it is.
    if (c.getARGB() == 0)
        if (auto* a = get_app())
        {
            auto const option = a->get_app_state().m_option_colour;
            // White takes the stronger factor, so its off state becomes a dark grey of 51 per
            // channel instead of 141.
            return { option, option == juce::Colours::white ? white_option_factor : darker_factor };
        }

    return { c, darker_factor };
}

void Selector_Base::style_button (MyTextButton& button, int radio_group, juce::Colour c)
{
    // A button that is on turns the others of its new group off.
    if (button.joins_radio_group && button.getRadioGroupId() != radio_group)
        button.setRadioGroupId (radio_group, juce::sendNotificationSync);

    button.setClickingTogglesState (true);

    // Must be tested before the button is appended to buttons below; a button added again is
    // restyled, but not registered for detaching a second time.
    if (! buttons.contains (&button))
    {
        button.addListener (this);
        listened.emplace_back (&button);
    }

    button.selector = true;

    auto const [base, factor] = button_base (c);
    // The given colour is the on state and its darkened form the off state, each with a text
    // colour chosen to contrast with it.
    auto const off = darkened (base, factor);
    auto text_on = MyLabel::contrasting_text (base);

    auto const& skin_buttons = kel_app::AppState::m_current_skin.m_buttons;

    // The first skin button overrides the text colour of the on state only, and only when its off
    // colour is valid.
    if (! skin_buttons.empty() && skin_buttons.front().off.isValid())
        text_on = skin_buttons.front().on_text_colour;

    button.on_colour = base;
    button.setColour (juce::TextButton::buttonOnColourId, base);
    button.setColour (juce::TextButton::textColourOnId, text_on);
    button.setColour (juce::TextButton::buttonColourId, off);
    button.setColour (juce::TextButton::textColourOffId, MyLabel::contrasting_text (off));

    if (button_text_size != -1)
        button.font_size = button_text_size;

    buttons.add (&button);
}

//==============================================================================
// Finding

bool Selector_Base::iterate (juce::FlexBox& box, std::function<bool (juce::Component*)> const& visit)
{
    for (auto& item : box.items)
    {
        if (item.associatedFlexBox != nullptr)
        {
            // Passing true upwards ends the walk at every nesting level, not just in the inner
            // box.
            if (iterate (*item.associatedFlexBox, visit))
                return true;
        }
        else if (item.associatedComponent != nullptr && visit (item.associatedComponent))
        {
            return true;
        }
    }

    return false;
}

void Selector_Base::enable (juce::String const& text, bool on)
{
    iterate (flex_box, [&] (juce::Component* c)
    {
        auto* button = dynamic_cast<juce::TextButton*> (c);

        // Returning false keeps the search going; the true below ends it, so later buttons with
        // the same text stay unchanged.
        if (button == nullptr || button->getButtonText() != text)
            return false;

        button->setEnabled (on);
        return true;
    });
}

void Selector_Base::enable (juce::TextButton* button, bool on)
{
    // A null pointer is refused here, before the tree is walked.
    if (button == nullptr)
        return;

    iterate (flex_box, [&] (juce::Component* c)
    {
        if (c != button)
            return false;

        button->setEnabled (on);
        return true;
    });
}

void Selector_Base::select (juce::String const& text, bool notify, bool off)
{
    iterate (flex_box, [&] (juce::Component* c)
    {
        auto* button = dynamic_cast<MyTextButton*> (c);

        if (button == nullptr || button->getButtonText() != text)
            return false;

        // With notify the listeners, this bar among them, are called before select returns;
        // without it the state changes silently.
        button->setToggleState (! off, notify ? juce::sendNotificationSync : juce::dontSendNotification);
        return true;
    });
}

//==============================================================================
// Presses, painting, layout

void Selector_Base::set_listener (juce::String const& button_name, Listener* l)
{
    // Erasing instead of storing null keeps the map free of null entries, so buttonClicked can
    // call what it finds without a check.
    if (l == nullptr)
        listeners_by_name.erase (button_name);
    else
        listeners_by_name[button_name] = l;
}

void Selector_Base::buttonClicked (juce::Button* button)
{
    // Set before the listener is called, so the listener can already read it.
    last_clicked = button;

    // A listener registered by name replaces the default one for that press; the two are not both
    // called. With neither, the press is only remembered.
    if (auto const it = listeners_by_name.find (button->getName()); it != listeners_by_name.end())
        it->second->selector_pressed (button);
    else if (listener != nullptr)
        listener->selector_pressed (button);
}

void Selector_Base::paint (juce::Graphics& g)
{
    g.fillAll (colour);
}

void Selector_Base::resized()
{
    if (flex_box.items.isEmpty())
        return;

    // Set at each layout, so the outermost box is a column whatever direction it had before;
    // nested boxes keep their own.
    flex_box.flexDirection = juce::FlexBox::Direction::column;
    flex_box.performLayout (getLocalBounds());
}

} // namespace kel_gui
