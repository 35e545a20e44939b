#pragma once

#include "kel_gui/combos/SelectionComponent.h"
#include "kel_gui/panels/UIComponent_Base.h"

#include <functional>
#include <map>
#include <utility>
#include <vector>

namespace kel_gui
{

class MyTextButton;

// The selector bar: a strip of text buttons, multi-column combos and pop-up list buttons in
// nested flex rows and columns (the main window's view selector, the sub-panel bar, the
// performance and user-layout selectors). Its owner creates the controls and hands each flex
// item to add, which gives the buttons the bar's look (radio group, colours, font size,
// selector flag), makes the bar their listener and appends the item to the bar's column. A
// press reaches the listener registered under the button's component name, else the default
// listener. The owner finds buttons again by their displayed text (select, enable).
//
// The bar owns none of the controls it lays out; it stops listening to the buttons that still
// exist when it dies, so the owner may delete them before or after the bar.
//
// Threads: the message thread only.
class Selector_Base : public UIComponent_Base,
                      public SelectionComponent::Listener,
                      public juce::Button::Listener
{
public:
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void selector_pressed (juce::Button* button) = 0;
        // Called by owners to fill a bar; the arrays collect the buttons they make.
        virtual void create_selector (Selector_Base& bar, juce::Array<MyTextButton*>& first,
                                      juce::Array<MyTextButton*>& second, juce::Array<MyTextButton*>& third, bool) = 0;
    };

    // The sizes of the bar on each form factor.
    struct Sizes
    {
        int button_height = 40;
        int button_text_size = 15;
        int margin = 5;
    };
    // Desktop 40 px rows with 15 px text, tablets 45 px with 20 px text, phones 30 px rows
    // and a 3 px margin.
    static Sizes sizes_for (bool tablet, bool phone);

    // Multiplier of the darker button colour when the bar takes the option-button colour and
    // that colour is opaque white; any other colour is darkened by the standard factor.
    static constexpr float white_option_factor = 0.2f;
    static constexpr float darker_factor = 0.5555556f;

    // Built without an application (the bar never registers with the main window); the
    // sizes follow the process's form factor.
    explicit Selector_Base (juce::Colour background);
    ~Selector_Base() override;

    // Prepares the controls of the item (nested boxes included) and, when add_to_layout is
    // not 0, appends the item to the bar's column, at most button_height per control high.
    // A transparent-black colour takes the application's option-button colour. Returns the
    // number of controls prepared. The two flags and the listener are not read.
    int add (juce::FlexItem const& item, int radio_group, juce::Colour colour, int add_to_layout = 1,
             bool = false, bool = false, Listener* = nullptr);

    // Visits the components of the box depth first (an item holding a nested box is walked
    // as a box only) and stops at the first visit that returns true; true when one did.
    static bool iterate (juce::FlexBox& box, std::function<bool (juce::Component*)> const& visit);

    // Enables or disables the first text button whose displayed text equals text.
    void enable (juce::String const& text, bool on);
    // Enables or disables that very button, when it is in the bar.
    void enable (juce::TextButton* button, bool on);
    // Switches the first text button whose displayed text equals text on (off when off is
    // set), notifying its listeners when notify is set.
    void select (juce::String const& text, bool notify, bool off);

    // Registers who hears the presses of the button with that component name (null: removes).
    void set_listener (juce::String const& button_name, Listener* l);

    // juce::Component
    void paint (juce::Graphics& g) override;
    void resized() override;

    // juce::Button::Listener
    void buttonClicked (juce::Button* button) override;

    // SelectionComponent::Listener: the bar's pop-up lists report to their owners.
    void selection_clicked (juce::Component*, int, juce::String const&, int) override {}
    void selection_released (juce::Component*, int, juce::String const&) override {}
    juce::Array<juce::Colour> get_selection_colour_map (juce::Component*) override { return {}; }

    int left = 0;              // x of the bar in the main window when it stands at the left edge
    int width = 0;             // width of the bar when it stands at the side of the main window
    int margin = 5;            // gap the main window leaves after a side-standing bar
    int button_height = 40;    // height per control given by add; -1: none
    int button_text_size = 15; // text size given to added buttons; -1: none
    juce::Array<MyTextButton*> buttons;   // every text button added, in order; not owned
    juce::Colour colour;                  // the background
    Listener* listener = nullptr;         // the default listener
    juce::Button* last_clicked = nullptr;

private:
    int prepare (juce::Component& component, int radio_group, juce::Colour colour);
    void style_button (MyTextButton& button, int radio_group, juce::Colour colour);
    // The base colour and darkening factor of the buttons for the colour passed to add.
    std::pair<juce::Colour, float> button_base (juce::Colour colour);

    std::map<juce::String, Listener*> listeners_by_name;
    std::vector<juce::Component::SafePointer<MyTextButton>> listened;   // to detach from

    JUCE_DECLARE_NON_COPYABLE (Selector_Base)
};

} // namespace kel_gui
