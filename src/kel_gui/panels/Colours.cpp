/*
 * Stores and looks up component colours as properties, with the property keys cached per colour
 * id. Reading tries the component's own property first and then its look and feel.
 */
#include "kel_gui/panels/Colours.h"

#include <unordered_map>

namespace kel_gui
{

namespace
{
    // JUCE's key: "jcclr_" and the id in lower-case hexadecimal, without leading zeros.
    juce::Identifier make_key (int colour_id)
    {
        char digits[16];
        auto* start = digits + sizeof (digits) - 1;
        *start = 0;

        // Digits are written from the end backwards: 26 gives "a", then "1", so "1a". The unsigned
        // cast makes the shift end for negative ids, and testing after writing gives id 0 its one
        // digit.
        for (auto v = (juce::uint32) colour_id;;)
        {
            *--start = "0123456789abcdef"[v & 15];
            v >>= 4;

            if (v == 0)
                break;
        }

        return juce::Identifier (juce::String ("jcclr_") + juce::String (start));
    }
}

juce::Identifier const& colour_key (int colour_id)
{
    static juce::SpinLock lock;
    static std::unordered_map<int, juce::Identifier> keys;   // never shrinks: references stay valid

    // Held through the search and the insertion, so two threads cannot change the map at once.
    juce::SpinLock::ScopedLockType const held (lock);
    auto known = keys.find (colour_id);

    if (known == keys.end())
        known = keys.emplace (colour_id, make_key (colour_id)).first;

    return known->second;
}

juce::Colour find_colour (juce::Component const& component, int colour_id)
{
    // The colour is stored as a signed int, so opaque white is kept as -1; the casts restore the
    // same 32 bits.
    if (auto const* value = component.getProperties().getVarPointer (colour_key (colour_id)))
        return juce::Colour ((juce::uint32) static_cast<int> (*value));

    return component.getLookAndFeel().findColour (colour_id);
}

void set_colour (juce::Component& component, int colour_id, juce::Colour colour)
{
    // set returns true only for a new or different value, so repeating a colour triggers no
    // colourChanged.
    if (component.getProperties().set (colour_key (colour_id), (int) colour.getARGB()))
        component.colourChanged();
}

} // namespace kel_gui
