#pragma once

#include "kel_gui/buttons/MyTextButton.h"
#include "kel_gui/controls/MyLabel.h"
#include "kel_gui/panels/UIComponent_Base.h"

namespace kel_gui
{

// The folders the browser database searches for patch files: "+" adds one through a folder
// chooser, "Scan" rescans them all, and a scrolling list shows one row per folder with the number
// of patches found there and an "X" that removes it. The panel holds no data: it reports the
// user's requests to its listeners (the patch browser), which change the database and rebuild the
// rows with populate.
//
// Threads: the message thread only.
class PathList : public UIComponent_Base, public juce::Button::Listener
{
public:
    static constexpr int row_h = 20;
    static constexpr int buttons_w = 100;
    static constexpr int button_h = 25;
    static constexpr int scroll_bar_w = 20;

    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void pl_rescan() = 0;
        virtual void pl_add_path (juce::String const& path) = 0;
        virtual void pl_remove_path (int index) = 0;
    };

    // One folder: "X", its path and, when known, the number of patches found in it.
    class Row : public juce::Component, public juce::Button::Listener
    {
    public:
        // The count's text: the number, "Scanning", or none at all.
        Row (PathList& owner, juce::String const& path, juce::String const& count, int index);
        ~Row() override;

        void resized() override;
        void buttonClicked (juce::Button* button) override;

        PathList* path_list;
        MyTextButton remove_button { "X" };
        MyLabel name_label { "Name", nullptr };
        MyLabel count_label { "Count", nullptr };
        int index;

        JUCE_DECLARE_NON_COPYABLE (Row)
    };

    // The rows, stacked from the top, each as wide as the list.
    class Rows : public UIComponent_Base
    {
    public:
        Rows (kel_app::AudioApp_Interface* app, PathList& owner);
        ~Rows() override;

        void resized() override;

        PathList* path_list;
        juce::OwnedArray<Row> row_list;

        JUCE_DECLARE_NON_COPYABLE (Rows)
    };

    explicit PathList (kel_app::AudioApp_Interface* app);
    ~PathList() override;

    void add_listener (Listener* l) { listeners.add (l); }
    void remove_listener (Listener* l) { listeners.remove (l); }

    // Rebuilds the rows: one per path, with counts[k] when counts is not empty (-1: no count
    // shown for that row); while scanning, each row says so in place of its count (the counts
    // are the last scan's). The list then shows its last row.
    void populate (juce::StringArray const& paths, juce::Array<int> const& counts, bool scanning = false);

    static constexpr char const* scanning_text = "Scanning";

    void resized() override;
    void buttonClicked (juce::Button* button) override;

    // Calls every listener, the last registered first.
    void call_listeners (std::function<void (Listener&)> const& call);

    juce::ListenerList<Listener> listeners;
    MyTextButton plus_button { "+" };
    MyTextButton scan_button { "Scan" };
    Rows row_panel;
    juce::Viewport viewport { "ViewPort" };

private:
    // Lays the rows out below the viewport's top, as wide as it, 20 high each.
    void place_rows();

    JUCE_DECLARE_NON_COPYABLE (PathList)
};

} // namespace kel_gui
