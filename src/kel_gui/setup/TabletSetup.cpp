#include "kel_gui/setup/TabletSetup.h"

namespace kel_gui
{

TabletSetup::TabletSetup (kel_app::AudioApp_Interface* application, std::unique_ptr<Setup> page)
    : UIComponent_Base (application, "TabletSetup"), owned (std::move (page)), setup (owned.get())
{
    if (setup != nullptr)
        addAndMakeVisible (*setup);
}

TabletSetup::TabletSetup (kel_app::AudioApp_Interface* application, Setup& page)
    : UIComponent_Base (application, "TabletSetup"), setup (&page)
{
    addAndMakeVisible (page);
}

TabletSetup::~TabletSetup()
{
    // A page owned elsewhere is only taken off this one.
    if (setup != nullptr && owned == nullptr && setup->getParentComponent() == this)
        removeChildComponent (setup);
}

void TabletSetup::resized()
{
    if (setup != nullptr)
        setup->setBounds (getLocalBounds());
}

} // namespace kel_gui
