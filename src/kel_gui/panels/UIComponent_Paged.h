#pragma once

#include "kel_gui/buttons/MyTextButton.h"
#include "kel_gui/panels/UIComponent_Base.h"

namespace kel_gui
{

// A panel whose content comes in pages, chosen with a row of numbered page buttons (the synth
// page base, the patch viewer grid, the tuning table editor). It owns the page buttons and the
// current page number; the derived panel shows a page in set_page. A page changes only when a
// page button is turned on (or the derived panel calls set_page itself).
//
// Threads: the message thread only.
class UIComponent_Paged : public UIComponent_Base, public juce::Button::Listener
{
public:
    static constexpr int page_radio_group = 1;

    UIComponent_Paged (kel_app::AudioApp_Interface* app, juce::String const& name);
    ~UIComponent_Paged() override;

    // Shows the page (0-based).
    virtual void set_page (int page) = 0;

    // A page button turned on selects its page; the others are ignored.
    void buttonClicked (juce::Button* button) override;

    // Back to page 0 of count pages; the old page buttons are deleted and, for two or more
    // pages, new ones "1" to "count" made with the first on (set_page is not called). The
    // flag is not read.
    void set_num_pages (int count, bool = false);
    // Lays the page buttons in one row of equal widths over the area (two or more pages).
    void set_page_buttons_bounds (juce::Rectangle<int> const& area);

    int num_pages = 0;
    int current_page = 0;
    juce::OwnedArray<MyTextButton> page_buttons;
    juce::FlexBox page_flex;   // for the derived panel's own layout

    JUCE_DECLARE_NON_COPYABLE (UIComponent_Paged)
};

} // namespace kel_gui
