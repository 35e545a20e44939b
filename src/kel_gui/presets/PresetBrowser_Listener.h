#pragma once

// What the patch browser asks of the window, without the browser itself: the window derives
// from it, and PresetBrowser.h names it as its own Listener.

#include "kel_app/BrowserDB_Interface.h"

#include <functional>
#include <vector>

namespace kel_midi { class Preset; }

namespace kel_gui
{

// What the browser asks of the window; every operation has an empty default, so a listener
// overrides only what it handles. Message thread.
class PresetBrowserListener
{
public:
    virtual ~PresetBrowserListener() = default;
    virtual void pb_internal_selection (int /*slot*/, bool /*load*/, bool /*refresh_names*/) {}
    virtual void pb_swap_presets (int /*from*/, int /*to*/) {}
    // True when load was asked and the entry's patch reached the editor (and the temporary patch).
    virtual bool pb_storage_selection (kel_app::BrowserDB_Interface::Entry const* /*entry*/, bool /*load*/) { return false; }
    // patch null: the editor's current patch.
    virtual void pb_store_favourite (int /*slot*/, bool /*plugin*/, kel_midi::Preset* /*patch*/) {}
    virtual void pb_showing_organise (bool /*showing*/) {}
    // all, bank (-1: none), slots, then called when done.
    virtual void pb_init_preset (bool, int, std::vector<int> const& /*slots*/, std::function<void()> /*done*/) {}
    virtual void pb_upload_preset (bool, int, std::vector<int> const& /*slots*/, bool, std::function<void()>) {}
    // slot -1: the Storage patch loaded last.
    virtual void pb_category_updated (int /*slot*/, int /*category*/) {}
    virtual void pb_genre_updated (int /*slot*/, int /*genre*/) {}
    virtual void pb_rating_updated (int /*slot*/, int /*rating*/) {}
    virtual void pb_patch_loaded (juce::String const& /*name*/) {}
    // Asked before the file browser may replace the editor's patch; answer(true) goes on.
    virtual void pb_may_replace_patch (std::function<void (bool)> answer) { answer (true); }
};

} // namespace kel_gui
