#pragma once

// What the favourites panel asks of the window, without the panel itself: the window derives
// from it, and Favourites.h names it as its own Listener.

#include <functional>

namespace kel_midi { class Preset; }

namespace kel_gui
{

// The window's handling of the slot presses; every operation has an empty default, so a
// listener overrides only what it handles. Message thread.
class FavouritesListener
{
public:
    virtual ~FavouritesListener() = default;
    // patch null: the editor's current state.
    virtual void store_favourite (int /*slot*/, bool /*plugin*/, kel_midi::Preset* /*patch*/) {}
    virtual void clear_favourite (int /*slot*/, bool /*plugin*/) {}
    virtual void favourite_selected (int /*slot*/, bool /*plugin*/) {}
    // Asked before a recall replaces the editor's patch; answer(true) goes on.
    virtual void favourite_may_replace_patch (std::function<void (bool)> answer) { answer (true); }
};

} // namespace kel_gui
