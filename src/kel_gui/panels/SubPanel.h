#pragma once

namespace kel_gui
{

// The sub-panel strip: its listener (the main window) opens and closes the strip and
// re-lays out the patch bar when the strip shows or hides the patches.
class SubPanel
{
public:
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void sp_show_sub_panel (bool show) = 0;
        virtual void sp_show_presets (bool show) = 0;
    };
};

} // namespace kel_gui
