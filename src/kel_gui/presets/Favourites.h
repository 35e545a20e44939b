#pragma once

#include "kel_gui/buttons/MyTextButton.h"
#include "kel_gui/controls/MyLabel.h"
#include "kel_gui/panels/UIComponent_Base.h"
#include "kel_gui/presets/Favourites_Listener.h"

namespace kel_midi { class Preset; }

namespace kel_gui
{

// The favourites panel: two lists of sixteen favourite slots, the application's ("Global") and
// the plug-in instance's ("Plugin"). Each slot offers "+" (store the edited patch), its name
// (recall the favourite) and "X" (empty the slot). The panel holds no patch data: every press
// goes to the listeners (the main window), then the panel re-reads the names of that list from
// the application's favourites banks. The main window creates the slots and adds them to the
// two lists, which own them.
//
// Threads: the message thread only.
class Favourites : public UIComponent_Base
{
public:
    static constexpr int slots_per_list = 16;
    static constexpr int slots_per_column = 8;
    static constexpr int small_item_w = 30;
    static constexpr int header_h = 15;
    // The name of an empty favourite.
    static juce::String empty_name() { return "<Empty>"; }

    // Declared in Favourites_Listener.h, which the window includes instead of this header.
    using Listener = FavouritesListener;

    // One favourite slot: its number, "+", the name button and "X".
    class Favourite : public juce::Component, public juce::Button::Listener
    {
    public:
        Favourite (Favourites& owner, int index, bool plugin);
        ~Favourite() override;

        // Shows name; the name button and "X" are enabled unless the slot is empty.
        void show_name (juce::String const& name);

        void resized() override;
        void buttonClicked (juce::Button* button) override;

        Favourites& owner;
        MyLabel index_label { "Index", nullptr };
        MyTextButton store_button { "+" };
        MyTextButton name_button { "Name" };
        MyTextButton clear_button { "X" };
        int index;
        bool plugin;

        JUCE_DECLARE_NON_COPYABLE (Favourite)
    };

    explicit Favourites (kel_app::AudioApp_Interface* app);
    ~Favourites() override;

    void add_listener (Listener* l) { listeners.add (l); }     // no duplicates
    void remove_listener (Listener* l) { listeners.remove (l); }

    // Shows the names of the application favourites (false) or the plug-in favourites (true)
    // on that list's slots. Without an application or list nothing changes.
    void populate (bool plugin);

    // Reports a slot press to the listeners, then refreshes that slot's list.
    void slot_pressed (Favourite& slot, juce::Button& button);
    // A name pressed: once the first listener allows the editor's patch to be replaced, every
    // listener recalls the favourite, and the list is refreshed.
    void recall (int index, bool plugin);

    void ui_post_create() override;
    void resized() override;

    juce::OwnedArray<Favourite> global_slots;   // the application list, index 0 to 15
    juce::OwnedArray<Favourite> plugin_slots;   // the plug-in list, index 0 to 15
    juce::ListenerList<Listener> listeners;
    juce::Label global_label { "Global", "Global" };
    juce::Label plugin_label { "Plugin", "Plugin" };

    JUCE_DECLARE_NON_COPYABLE (Favourites)
};

} // namespace kel_gui
