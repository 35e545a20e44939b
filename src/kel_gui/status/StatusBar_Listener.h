#pragma once

// What the status bar reports to the window, without the bar itself: the window derives from it,
// and StatusBar.h names it as its own Listener.

namespace kel_gui
{

// What the bar reports; the main window implements it. Message thread.
class StatusBarListener
{
public:
    virtual ~StatusBarListener() = default;
    virtual void zoom_updated (float zoom) = 0;
    virtual void category_updated (int category) = 0;
    virtual void genre_updated (int genre) = 0;
    // 4 ("*****") down to 0 ("*"), -1 for "None".
    virtual void rating_updated (int rating) = 0;
    virtual void show_help (bool show) = 0;
};

} // namespace kel_gui
