#pragma once

#include "kel_gui/buttons/MyTextButton.h"
#include "kel_gui/combos/MultiCombo.h"
#include "kel_gui/controls/MyLabel.h"
#include "kel_gui/panels/UIComponent_Base.h"
#include "kel_gui/sliders/MySlider.h"
#include "kel_gui/status/StatusBar_Listener.h"

namespace kel_gui
{

class MainGUI_Base;

// The strip across the main window: the compact patch bar (when the window asks for it), the
// current patch's name with its category, genre and rating, an info text, the zoom slider, the
// program version and the help toggle. The user's choices go to its listeners (the window); an
// update notice the window hands over alternates with the info text on each timer tick.
//
// A device window derives its own bar from it: it sets the layout positions below, may replace
// resized and format_patch_info and adds its own buttons.
//
// Threads: the message thread only, the timer included.
class StatusBar : public UIComponent_Base,
                  public juce::Button::Listener,
                  public juce::ComboBox::Listener,
                  public juce::Timer
{
public:
    // Declared in StatusBar_Listener.h, which the window includes instead of this header.
    using Listener = StatusBarListener;

    // What the bar needs of the patch bar it may hold in compact form.
    class Patch_Bar
    {
    public:
        virtual ~Patch_Bar() = default;
        virtual juce::Component& get_component() = 0;
        // The user opened the bar's full form with its expand arrow.
        virtual bool is_expanded() const = 0;
        // shown: the bar sits inside the status bar; minimal: in its compact form.
        virtual void set_minimal (bool shown, bool minimal) = 0;
    };

    // The info label's colours with and without the update notice.
    enum ColourIds
    {
        infoBackgroundColourId = 0x4b30200,
        infoTextColourId = 0x4b30201,
        noticeBackgroundColourId = 0x4b30202,
        noticeTextColourId = 0x4b30203
    };

    static constexpr int update_notice_period_ms = 30000;
    static constexpr int zoom_slider_max_w = 100;
    static constexpr int help_button_max_w = 60;
    // Left edge of the info group while the patch bar is expanded and expanded_info_x is 0.
    static constexpr int expanded_info_inset = 250;
    // Rating items, "*****" first: item i reports 4 - i.
    static juce::StringArray rating_names();

    // window and patch_bar may be null (a bar on its own, or one without the compact patch bar).
    StatusBar (kel_app::AudioApp_Interface* app, MainGUI_Base* window, Patch_Bar* patch_bar);
    ~StatusBar() override;

    void add_listener (Listener* listener) { listeners.add (listener); }
    void remove_listener (Listener* listener) { listeners.remove (listener); }

    // Fills the category combo (when names is not empty) and, every time, the rating combo.
    void set_patch_categories (juce::StringArray const& names);
    // Fills the genre combo when names is not empty.
    void set_patch_genres (juce::StringArray const& names);

    // Stores an available update's version and starts the notice cycle (an empty version
    // stops it and shows the info text).
    void set_update_version (juce::String const& version);
    void set_info_text (juce::String const& text);
    bool is_update_notice_shown() const { return update_notice_shown; }

    // juce::Component
    void paint (juce::Graphics& g) override;
    void resized() override;

    virtual void format_patch_info (juce::Rectangle<int> const& area);
    // The info group from x to the right edge; max_w limits the info label (-1: no limit).
    void format_info (int x, int max_w);
    virtual void expand_changed (bool) {}

    // juce::Timer: advances the update notice.
    void timerCallback() override;
    // juce::Button::Listener: the help toggle.
    void buttonClicked (juce::Button* button) override;
    // juce::ComboBox::Listener
    void comboBoxChanged (juce::ComboBox* combo) override;
    // juce::Slider::Listener: the zoom is reported when a drag ends, or when a value arrives
    // outside a drag (an edit typed into the text box, a double-click reset).
    void sliderValueChanged (juce::Slider* slider) override;
    void sliderDragStarted (juce::Slider* slider) override;
    void sliderDragEnded (juce::Slider* slider) override;

    MyLabel& get_name_label() { return name_label; }
    MyLabel& get_version_label() { return version_label; }
    MyLabel& get_info_label() { return info_label; }
    MultiCombo& get_category_combo() { return category_combo; }
    MultiCombo& get_genre_combo() { return genre_combo; }
    MultiCombo& get_rating_combo() { return rating_combo; }
    MyTextButton& get_help_button() { return help_button; }
    MySlider& get_zoom_slider() { return zoom_slider; }

    // Layout positions a device bar sets.
    bool show_patch_bar = false;   // the patch bar may sit in the bar
    int patch_bar_w = 0;           // width reserved for the compact patch bar
    int patch_info_x = 0;
    int patch_info_w = 0;
    int info_x = 0;
    int expanded_info_x = 0;       // 0: width - expanded_info_inset
    int info_max_w = -1;           // -1: no limit
    int version_w = 65;

protected:
    MainGUI_Base* main_window;     // not owned
    Patch_Bar* patch_bar;          // not owned

    MyLabel name_label { "Name", nullptr };
    MyLabel version_label { "Version", nullptr };
    MyLabel info_label { "Info", nullptr };
    MultiCombo category_combo { "Category" };
    MultiCombo genre_combo { "Genre" };
    MultiCombo rating_combo { "Rating" };
    MyTextButton help_button { "Help" };
    MySlider zoom_slider { "Zoom" };

private:
    void fill_combo (MultiCombo& combo, juce::StringArray const& names);
    // The patch bar is placed in the bar: returns whether it was shown.
    bool place_patch_bar (bool touch);
    void show_info();
    void report_zoom (juce::Slider const& slider);
    // Adds the item to the box and its component to the bar, visible.
    void add_item (juce::FlexBox& box, juce::Component& c, juce::FlexItem item);

    juce::ListenerList<Listener> listeners;
    juce::String info_text;
    juce::String update_version;
    bool update_notice_shown = false;
    bool zoom_dragging = false;

    JUCE_DECLARE_NON_COPYABLE (StatusBar)
};

} // namespace kel_gui
