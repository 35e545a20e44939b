#pragma once

#include "kel_app/Flags.h"

#include <juce_core/juce_core.h>

namespace kel_app
{

// One patch (or session) as the application core sees it.
class Preset_Interface
{
public:
    // Told when a patch of a bank becomes current or is renamed.
    class Listener
    {
    public:
        virtual ~Listener() = default;

        virtual void preset_changed (int bank, int index, juce::String const& name, bool) = 0;
        virtual void preset_renamed (int bank, int index, juce::String const& name) = 0;

    private:
        // Open dialogs hold a listener by weak reference: it may be gone when they answer.
        JUCE_DECLARE_WEAK_REFERENCEABLE (Listener)
    };

    // How get_name gives the name: as it is, or after the patch's slot label with its bank
    // letter ("1: Bass", "A003: Pad").
    enum class Name { plain, with_slot };

    // Whether set_name also writes the name into the patch's sysex image.
    enum class Rename { name_only, also_in_image };

    // Whether from_sysex also takes the patch name from the image (an empty name is not taken).
    enum class ImageName { ignore, take };

    // What save_gui captures: every parameter of the part, or only_changed (those whose value
    // differs from the stored one); update_dirty then refreshes the registry's dirty state.
    // keep_stored takes a copy and leaves the parameters' stored values (what the editor's
    // dirty marks compare with) as they are: a copy is not a store.
    enum class Save : unsigned { all = 0, only_changed = 1, update_dirty = 2, keep_stored = 4 };

    // How set_category, set_genre and set_rating apply a value: none keeps it in the bank's
    // custom attributes; as_parameter sets the patch's own parameter instead (ratings have
    // none); all_same_name gives it to every patch of the bank with this patch's name; save
    // writes the attributes file, or for a parameter asks for the slot to be saved.
    enum class Attribute : unsigned { none = 0, as_parameter = 1, all_same_name = 2, save = 4 };

    virtual ~Preset_Interface() = default;

    virtual juce::String get_name (Name how) const = 0;
    virtual void set_name (juce::String const& name, Rename how) = 0;
    // Fills the values from the sysex image of the given kind (-1: the bank's).
    virtual int from_sysex (ImageName name, int image_type) = 0;
    // Builds the sysex image from the values.
    virtual int to_sysex() = 0;
    // Captures the live parameters of `part`; returns the number of stored values that changed.
    virtual int save_gui (int part, Save what) = 0;
    virtual void set (Preset_Interface const& other) = 0;
    virtual void swap (Preset_Interface& other) = 0;
    virtual int get_val (juce::String const& key, int part, juce::String prefix) const = 0;
    virtual int get_val0 (juce::String const& key, int part, juce::String prefix) const = 0;
    virtual int get_val_with_default (juce::String const& key, int default_value) const = 0;
    virtual void set_category (int value, Attribute how) = 0;
    virtual void set_genre (int value, Attribute how) = 0;
    // Ratings have no parameter: as_parameter is ignored.
    virtual void set_rating (int value, Attribute how) = 0;
    virtual void dump_vals (juce::String const& title, juce::String const& prefix) const = 0;
    virtual int get_category (bool from_parameter) const = 0;
    virtual int get_genre (bool from_parameter) const = 0;
    virtual int get_rating() const = 0;
};

KEL_APP_FLAGS (Preset_Interface::Save)
KEL_APP_FLAGS (Preset_Interface::Attribute)

} // namespace kel_app
