#pragma once

// Steps the mapping rows share (screen_routes_xy_menu_test.cpp, screen_routes_mapping_test.cpp):
// what an XY pad says it plays, its menu, the global set and the control bank as the settings
// keep them, and the controller values the emulated device heard.
//
// Threads: the test's thread only.

#include "screen/ScreenRouteSteps.h"
#include "support/device/EmulatedDevice.h"

#include <cmath>
#include <map>

namespace kf_screen::mapping_steps
{

using Bytes = kf_test::EmulatedDevice::Bytes;

// Synth 1's Filter as the device hears it, on channel 1.
constexpr juce::uint8 cutoff_cc = 74;
constexpr juce::uint8 res_cc = 71;

inline juce::String axes (juce::String const& x, juce::String const& y)
{
    return "X: " + x + ", Y: " + y;
}

juce::String const none = "[None]";
juce::String const cutoff = "S1 Filter Cutoff";
juce::String const res = "S1 Filter Res";

// The first XY pad's accessible title ("X: S1 Filter Cutoff, Y: [None]"); empty when no pad shows.
inline juce::String pad_title (Layout const& l)
{
    auto const* pad = l.of_kind ("XYPad");
    return pad != nullptr ? pad->text : juce::String();
}

inline bool pad_reads (Fixture& f, juce::String const& title)
{
    return f.wait ([&] (Layout const& l) { return pad_title (l) == title; });
}

// The first XY pad, a copy (an empty item when none shows).
inline Item first_pad (Layout const& l)
{
    auto const* pad = l.of_kind ("XYPad");
    EXPECT_NE (pad, nullptr) << "no XY pad shows";
    return pad != nullptr ? *pad : Item {};
}

// The first pad's right-click menu, then the path through it.
inline void pad_menu (Fixture& f, juce::StringArray const& path)
{
    f.session.click (first_pad (f.session.settled()).centre(), 3);
    f.pick (path);
}

// The performance page's button with this text (its own group on the window's bar), a copy.
inline Item perform_bar (Layout const& l, juce::String const& text)
{
    auto const* b = l.with_text (text, "Button");
    EXPECT_NE (b, nullptr) << "no " << text << " on the page's bar";
    return b != nullptr ? *b : Item {};
}

// The performance page's "XY Global" on (pressed only when it is off), the pads then showing the
// global set.
inline void global_set_on (Fixture& f)
{
    if (! perform_bar (f.session.settled(), "XY Global").has_flag ("on"))
        f.session.click (perform_bar (f.last, "XY Global").centre());

    ASSERT_TRUE (f.wait ([] (Layout const& l) { return perform_bar (l, "XY Global").has_flag ("on"); })) << "XY Global on";
}

// The settings file's value under key, read and parsed (empty when it holds none).
inline juce::String stored (Fixture& f, juce::String const& key)
{
    auto const xml = juce::parseXML (f.session.home().getChildFile (route_steps::settings_file.front()));
    auto const* value = xml != nullptr ? xml->getChildByAttribute ("name", key) : nullptr;
    return value != nullptr ? value->getStringAttribute ("val") : juce::String();
}

// The attributes of a stored element (reached from the root of the document the setting holds
// through the child tags of path), by name.
inline std::map<juce::String, int> stored_attributes (Fixture& f, juce::String const& key, juce::StringArray const& path)
{
    std::map<juce::String, int> attributes;
    auto const xml = juce::parseXML (stored (f, key));
    auto const* element = xml.get();

    for (auto const& tag : path)
        element = element != nullptr ? element->getChildByName (tag) : nullptr;

    for (int i = 0; element != nullptr && i < element->getNumAttributes(); ++i)
        attributes[element->getAttributeName (i)] = element->getAttributeValue (i).getIntValue();

    return attributes;
}

// The global XY set as the settings keep it ("xy_global": id_<slot>, min_, max_, inv_).
inline std::map<juce::String, int> global_xy (Fixture& f)
{
    return stored_attributes (f, "xy_global", { "GlobalXY" });
}

// The mapped slots of a stored set ("id_<slot>" per slot).
inline juce::StringArray mapped_slots (std::map<juce::String, int> const& attributes)
{
    juce::StringArray slots;

    for (auto const& [name, value] : attributes)
        if (name.startsWith ("id_"))
            slots.add (name);

    return slots;
}

inline juce::String describe (std::map<juce::String, int> const& attributes)
{
    juce::StringArray parts;

    for (auto const& [name, value] : attributes)
        parts.add (name + "=" + juce::String (value));

    return parts.joinIntoString (" ");
}

// The value the device last heard for a controller on channel 1; -1 when it heard none.
inline int last_heard (std::vector<Bytes> const& record, juce::uint8 cc)
{
    for (auto m = record.rbegin(); m != record.rend(); ++m)
        if (m->size() == 3 && (*m)[0] == 0xB0 && (*m)[1] == cc)
            return (*m)[2];

    return -1;
}

// The value an XY axis plays at the lower end of its window lo (percent) over 0..127: the nearest
// step, halves to even.
inline int lower_end_value (int lo)
{
    auto const l = (float) (lo / 100.0);
    return (int) std::nearbyint (127.0 * (double) l);
}

} // namespace kf_screen::mapping_steps
