#include "platform/MenuCloseRepaint.h"

namespace kel_platform
{

namespace
{
    // Repaints what lay under a menu window once it leaves; one watcher serves every menu.
    class Watcher : public juce::ComponentListener
    {
    public:
        void componentVisibilityChanged (juce::Component& c) override
        {
            if (! c.isVisible())
                repaint_under (c);
        }

        void componentBeingDeleted (juce::Component& c) override
        {
            repaint_under (c);
            c.removeComponentListener (this);
        }

    private:
        static void repaint_under (juce::Component& c)
        {
            if (! c.isOnDesktop())
                return;

            auto const area = c.getScreenBounds();
            auto* closing = &c;

            // After the menu's own window has gone from the screen.
            juce::MessageManager::callAsync ([area, closing]
            {
                auto& desktop = juce::Desktop::getInstance();

                for (int i = 0; i < desktop.getNumComponents(); ++i)
                    if (auto* window = desktop.getComponent (i); window != nullptr && window != closing)
                        window->repaint (window->getLocalArea (nullptr, area));
            });
        }
    };
}

void repaint_under_when_closed (juce::Component& menu_window)
{
    static Watcher watcher;
    menu_window.removeComponentListener (&watcher);
    menu_window.addComponentListener (&watcher);
}

} // namespace kel_platform
