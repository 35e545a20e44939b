#pragma once

#include "kel_gui/controls/MyLabel.h"
#include "kel_gui/panels/Selector_Base.h"
#include "kel_gui/panels/UIComponent_Base.h"

namespace kel_midi { class UserLayout; }

namespace kel_gui
{

// The user layout page: the current page of the user's layout as a grid of cells, each named
// after the parameter it shows ("Empty" for none). Editing cells, choosing pages and recalling
// snapshots belong to the full page; this one shows the grid.
//
// Threads: the message thread only.
class CustomLayout : public UIComponent_Base, public Selector_Base::Listener
{
public:
    enum ColourIds
    {
        cellColourId = 0x4b31200,
        cellTextColourId = 0x4b31201
    };

    // control_all is kept for the cell controls of the full page (not read yet).
    CustomLayout (kel_app::AudioApp_Interface* app, kel_midi::UserLayout& layout, bool control_all);
    ~CustomLayout() override;

    // Selector_Base::Listener: the page adds no items of its own to the bar yet.
    void create_selector (Selector_Base& bar, juce::Array<MyTextButton*>& first, juce::Array<MyTextButton*>& second,
                          juce::Array<MyTextButton*>& third, bool) override;
    // Remembers the pressed button in last_pressed; the page has no items that act yet.
    void selector_pressed (juce::Button* button) override;

    // The cell texts of the current page, row by row (empty when the page index is invalid).
    juce::StringArray cell_texts() const;

    // juce::Component
    void paint (juce::Graphics& g) override;
    void resized() override;

    kel_midi::UserLayout& layout;           // the application's; outlives the page
    bool control_all;                       // the window's control-all option
    juce::Button* last_pressed = nullptr;   // not owned
    MyLabel title { "Layout", nullptr };

private:
    JUCE_DECLARE_NON_COPYABLE (CustomLayout)
};

} // namespace kel_gui
