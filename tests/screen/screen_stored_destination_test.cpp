// Map to Mod and Map to Macro from a dial's right-click menu on a real screen: the slot's panel
// names the device's destination for that dial, Store writes the device's number into the slot
// file, and after a restart the Mod and Macro pages still name it. Real X events, pictures from
// the X server.

#include "screen/ScreenFixture.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace
{

using kf_screen::Item;
using kf_screen::Layout;

// One mapping: the dial (its section and its caption), the menu route to the slot, the page that
// lists every slot, and what the device calls the destination and numbers it.
struct Mapping_Case
{
    juce::String section, dial;
    juce::String submenu, item_prefix;
    juce::String page;
    juce::String device_name;
    juce::String attribute;
    int number;
    juce::String shot;
};

class ScreenStoredDestinationTest : public kf_screen::Fixture
{
protected:
    // The showing dial of that caption inside the section titled title.
    static Item const* dial_in (Layout const& l, juce::String const& title, juce::String const& dial)
    {
        auto const* heading = l.with_name ("Section:" + title, "MyLabel");

        if (heading == nullptr)
            return nullptr;

        return l.find ([&] (Item const& i)
        {
            if (! i.kind.contains ("MySlider") || ! i.name.equalsIgnoreCase (dial))
                return false;

            // Its nearest ancestor that holds a section title holds this one.
            for (auto const& a : l.ancestors (i))
            {
                auto const titles = l.find_all ([&] (Item const& t) {
                    return t.kind.contains ("MyLabel") && t.name.startsWith ("Section:") && a.bounds.contains (t.bounds)
                           && t.window == a.window; });

                if (! titles.empty())
                    return std::any_of (titles.begin(), titles.end(), [&] (Item const& t) { return t.name == heading->name; })
                           && titles.size() == 1;
            }

            return false;
        });
    }

    // A showing destination combo that names the destination.
    static bool names_destination (Layout const& l, juce::String const& device_name)
    {
        return l.find ([&] (Item const& i) { return i.kind.contains ("MultiCombo") && i.name.contains ("Dest")
                                                    && i.text.trimEnd() == device_name; }) != nullptr;
    }

    // Follows the menu route, the items found by the start of their captions.
    void pick_by_prefix (juce::StringArray const& prefixes)
    {
        for (int i = 0; i < prefixes.size(); ++i)
        {
            SCOPED_TRACE (prefixes[i].toStdString());
            auto const match = [&] (Item const& item) { return item.kind.contains ("PopupMenu") && item.text.startsWith (prefixes[i]); };
            ASSERT_TRUE (wait ([&] (Layout const& l) { return l.find (match) != nullptr; }));
            auto const shown = juce::Time::getMillisecondCounter();
            last = session.settled();
            auto const* item = last.find (match);
            ASSERT_NE (item, nullptr);
            session.move_to (item->centre());

            if (i + 1 == prefixes.size())
            {
                wait_out_menu_opening (shown);
                session.click (item->centre());
            }
        }

        ASSERT_TRUE (wait ([] (Layout const& l) { return l.of_kind ("PopupMenu") == nullptr; }));
    }

    juce::XmlElement const* stored_values (std::unique_ptr<juce::XmlElement> const& xml) const
    {
        auto const* patch = xml != nullptr ? xml->getChildByName ("Patch") : nullptr;
        return patch != nullptr ? patch->getChildByName ("Parameters") : nullptr;
    }
};

TEST_F (ScreenStoredDestinationTest, AMappedDialsDestinationIsTheDevicesOnScreenInTheFileAndAfterARestart)
{
    Mapping_Case const cases[] = {
        { "Osc 1", "Vsync", "Map to Mod", "Map to Mod 1:", "Mod", "Osc1 VSync", "Mod0_Dest", 3, "stored_destination_mod" },
        { "Osc 1", "Interpol", "Map to Macro", "Map to Macro 1-Dest: 1:", "Macro", "Osc1 Wave Interp", "M1_Desta_Dest", 3,
          "stored_destination_macro" },
    };

    for (auto const& c : cases)
    {
        SCOPED_TRACE (c.device_name.toStdString());
        select ("Synth");
        ASSERT_TRUE (wait ([&] (Layout const& l) { return dial_in (l, c.section, c.dial) != nullptr; }))
            << c.section << " " << c.dial;
        auto const dial = *dial_in (last, c.section, c.dial);
        session.click (dial.centre(), 3);
        pick_by_prefix ({ c.submenu, c.item_prefix });

        // The slot's panel shows beside the dials, naming the device's destination.
        EXPECT_TRUE (wait ([&] (Layout const& l) { return names_destination (l, c.device_name); }))
            << "the slot's panel reads " << c.device_name;
        session.move_to ({ 5, session.screen_h() - 5 });
        session.settled();
        session.stable_capture();
        session.save (c.shot);
    }

    ASSERT_TRUE (wait ([] (Layout const& l) { return l.with_text_within ("Store", "Button", "Presets_UI") != nullptr; }));
    session.click (last.with_text_within ("Store", "Button", "Presets_UI")->centre());
    ASSERT_TRUE (wait ([] (Layout const& l) { auto const* t = l.with_name ("Section:Osc 1", "MyLabel");
                                              return t != nullptr && t->text == "Osc 1"; }))
        << "the store left no mark";

    auto const files = slot_files();
    ASSERT_EQ (files.count (1), 1u) << "slot 1's file";
    auto const xml = juce::parseXML (files.at (1).toString());
    auto const* values = stored_values (xml);
    ASSERT_NE (values, nullptr);

    for (auto const& c : cases)
        EXPECT_EQ (values->getIntAttribute (c.attribute, -1), c.number) << c.attribute;

    ASSERT_TRUE (session.restart_app()) << session.failure().toStdString();
    // The help opens again at a start; it is put away as at the first.
    ASSERT_TRUE (wait ([] (Layout const& l) { return l.with_text ("Help", "Button") != nullptr; }, 60000));

    if (last.with_text ("Help", "Button")->has_flag ("on"))
        press ("Help");

    for (auto const& c : cases)
    {
        SCOPED_TRACE (("after the restart: " + c.device_name).toStdString());
        select (c.page);
        EXPECT_TRUE (wait ([&] (Layout const& l) { return names_destination (l, c.device_name); }))
            << "the " << c.page << " page reads " << c.device_name;

        if (c.page == "Macro")
        {
            // Macro 1's destination A (top left) aims somewhere: its Start dial takes a turn.
            auto starts = last.find_all ([] (Item const& i) { return i.kind.contains ("Slider") && i.name == "Start"; });
            ASSERT_FALSE (starts.empty());
            std::sort (starts.begin(), starts.end(), [] (Item const& a, Item const& b) {
                return std::make_pair (a.bounds.getY(), a.bounds.getX()) < std::make_pair (b.bounds.getY(), b.bounds.getX()); });
            EXPECT_FALSE (starts.front().has_flag ("off")) << "Macro 1 Dest A's Start is enabled";
            EXPECT_TRUE (starts.back().has_flag ("off")) << "Macro 8 Dest A aims nowhere";
        }

        session.move_to ({ 5, session.screen_h() - 5 });
        session.settled();
        session.stable_capture();
        session.save (c.shot + "_after_restart");
    }
}

} // namespace
