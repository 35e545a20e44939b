#pragma once

#include "kel_gui/panels/Selector_Base.h"
#include "kel_gui/panels/UIComponent_Base.h"
#include "kel_gui/setup/Setup.h"

#include <memory>

namespace kel_gui
{

// The touch settings page: it holds the desktop settings page on tablet and phone layouts and
// shows it filling its area. It is a selector-bar listener for its own page selector.
//
// What it does today: holds and shows the settings page. Its page selector adds no items yet
// and a press on it does nothing (later work).
//
// Threads: the message thread only.
class TabletSetup : public UIComponent_Base,
                    public Selector_Base::Listener
{
public:
    // Owns the page (null: none).
    TabletSetup (kel_app::AudioApp_Interface* app, std::unique_ptr<Setup> page);
    // Shows a page owned elsewhere (the main window); the page must outlive this one.
    TabletSetup (kel_app::AudioApp_Interface* app, Setup& page);
    ~TabletSetup() override;

    Setup* get_setup() const { return setup; }

    // Selector_Base::Listener
    void selector_pressed (juce::Button*) override {}
    void create_selector (Selector_Base&, juce::Array<MyTextButton*>&, juce::Array<MyTextButton*>&,
                          juce::Array<MyTextButton*>&, bool) override {}

    void resized() override;

private:
    std::unique_ptr<Setup> owned;
    Setup* setup = nullptr;

    JUCE_DECLARE_NON_COPYABLE (TabletSetup)
};

} // namespace kel_gui
