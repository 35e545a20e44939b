#pragma once

#include "kel_app/BrowserDB_Interface.h"
#include "kel_gui/buttons/MyTextButton.h"
#include "kel_gui/panels/UIComponent_Base.h"

#include <functional>
#include <vector>

namespace kel_midi { class Preset; }

namespace kel_gui
{

// The patch browser ("Browser") and the patch organiser ("Organiser", organiser flag set): a
// list of patches from which a click loads a patch into the editor through the listener.
//
// What it does today: populate lists the names of the application's patch bank (the internal
// source); a click reports pb_internal_selection. The storage source (browser database), the
// filters, the context menu, the organiser grid and drag and drop are later work.
//
// Threads: the message thread only.
class PresetBrowser : public UIComponent_Base,
                      public juce::ListBoxModel,
                      public juce::Button::Listener
{
public:
    // What the browser asks of the window; every operation has an empty default, so a listener
    // overrides only what it handles.
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void pb_internal_selection (int /*index*/, bool /*send*/, bool /*refresh_names*/) {}
        virtual void pb_storage_selection (kel_app::BrowserDB_Interface::Entry const* /*entry*/, bool /*load*/) {}
        virtual void pb_store_favourite (int /*slot*/, bool /*plugin*/, kel_midi::Preset* /*patch*/) {}
        virtual void pb_swap_presets (int /*from*/, int /*to*/) {}
        virtual void pb_showing_organise (bool /*showing*/) {}
        virtual void pb_init_preset (bool, int, std::vector<int> const& /*slots*/, std::function<void()> /*done*/) {}
        virtual void pb_upload_preset (bool, int, std::vector<int> const& /*slots*/, bool, std::function<void()>) {}
        virtual void pb_category_updated (int /*index*/, int /*category*/) {}
        virtual void pb_genre_updated (int /*index*/, int /*genre*/) {}
        virtual void pb_rating_updated (int /*index*/, int /*rating*/) {}
        virtual void pb_patch_loaded (juce::String const& /*name*/) {}
    };

    static constexpr int row_h = 22;
    static constexpr int button_h = 30;

    PresetBrowser (juce::String const& name, bool organiser);
    ~PresetBrowser() override;

    // Fills the list with the names of the application's patch bank (no application: empty),
    // each as "<number>: <name>" with slot 0 numbered first_slot_number.
    void populate();
    // Whether a drag comes from a browser or an organiser ("PresetBrowser..." or "PresetOrganiser...").
    bool is_interested (juce::DragAndDropTarget::SourceDetails const& details) const;
    // Takes a drop from a browser or an organiser; handling it is later work (nothing happens).
    void item_dropped (juce::DragAndDropTarget::SourceDetails const& details);
    // Opens or closes the organise view and tells the listener.
    void show_organise (bool show);
    bool is_showing_organise() const { return showing_organise; }

    juce::StringArray const& get_names() const { return names; }

    // juce::ListBoxModel
    int getNumRows() override { return names.size(); }
    void paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool selected) override;
    void listBoxItemClicked (int row, juce::MouseEvent const&) override;

    void buttonClicked (juce::Button* button) override;
    void resized() override;

    Listener* listener = nullptr;   // the window; not owned
    bool organiser;                 // the organiser's layout
    bool showing_organise = false;  // the organise view is open
    int first_slot_number = 1;      // number shown for slot 0, as in the patch bar
    juce::ListBox list { "Patches", this };
    MyTextButton organise_button { "Organise" };

private:
    juce::StringArray names;

    JUCE_DECLARE_NON_COPYABLE (PresetBrowser)
};

} // namespace kel_gui
