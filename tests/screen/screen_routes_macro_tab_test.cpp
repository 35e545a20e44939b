// The menu of a macro's destination tab on the standalone's own screen, with an emulated
// Reruzov behind the app's MIDI socket (ScreenRoutes.h, DeviceRouteTest): Macro 1 with its
// position moved and destinations B, C and A aimed somewhere, then Dest A's Opt → Init or Reset.
// Dest A alone goes back ("Off"), the device hears Dest A's four values and nothing else (NRPN
// 3:0 to 3:3), its edit buffer keeps Macro 1's position and destinations B and C, and the window
// still marks "*Macro 1", "*Dest B" and "*Dest C" with Store red.

#include "screen/ScreenLibrarySteps.h"
#include "screen/ScreenRouteSteps.h"

namespace
{

using namespace kf_screen;
using namespace kf_screen::route_steps;
using kf_test::EmulatedDevice;
using Bytes = EmulatedDevice::Bytes;

// Where the device keeps Macro 1 in a part's image: its position, then four bytes for each
// destination (destination, start, end, depth).
constexpr size_t pos_byte = 204;
constexpr size_t dest_byte (int tab) { return 205 + 4 * (size_t) tab; }

juce::String letter (int tab) { return juce::String::charToString ((juce::juce_wchar) ('A' + tab)); }

// Macro 1's tab "Dest <letter>" (the other macros have tabs of the same titles), a copy.
Item tab_of_macro_1 (Layout const& l, int tab)
{
    auto const* macro = section_of (l, "Macro 1");

    if (macro != nullptr)
        for (auto const& i : l.descendants (*macro))
            if (i.name == "Section:Dest " + letter (tab))
            {
                auto const chain = l.ancestors (i);
                return chain.empty() ? Item {} : chain.front();
            }

    return {};
}

// The item of that kind and name (or text) inside the tab, a copy.
Item in_tab (Layout const& l, int tab, juce::String const& kind, juce::String const& name_or_text)
{
    auto const t = tab_of_macro_1 (l, tab);

    for (auto const& i : l.descendants (t))
        if (i.kind.contains (kind) && (i.name == name_or_text || i.text == name_or_text))
            return i;

    return {};
}

juce::String title_of (Layout const& l, juce::String const& name, Item const& within)
{
    for (auto const& i : l.descendants (within))
        if (i.name == "Section:" + name)
            return i.text;

    return {};
}

void show_tab (Fixture& f, int tab)
{
    f.session.click (section_button (f.session.settled(), "Macro 1", letter (tab)).centre());
    ASSERT_TRUE (f.wait ([tab] (Layout const& l) { return ! tab_of_macro_1 (l, tab).bounds.isEmpty(); }))
        << "Dest " << letter (tab) << " shows";
}

// What the musician made of Macro 1, read back from the window: the position and the
// destination each of B, C and A names.
struct Macro_1
{
    juce::String pos;
    std::map<int, juce::String> dests;
};

// Macro 1's position dragged, and destinations B, C and A aimed at a cell of their grids.
void edit_macro_1 (Fixture& f, std::shared_ptr<Macro_1> const& kept)
{
    ASSERT_TRUE (f.device_got (EmulatedDevice::identity_request())) << "the app asked the device who it is";
    auto const pos = dial_item (f.session.settled(), "Macro 1", "Pos");
    f.session.drag (pos.centre(), pos.centre() + juce::Point<int> (60, 0));
    ASSERT_TRUE (f.wait ([&pos] (Layout const& l) { return dial_item (l, "Macro 1", "Pos").text != pos.text; }));
    kept->pos = dial_item (f.last, "Macro 1", "Pos").text;

    for (auto const tab : { 1, 2, 0 })
    {
        ASSERT_NO_FATAL_FAILURE (show_tab (f, tab));
        kept->dests[tab] = grid_pick (f, in_tab (f.last, tab, "gui::MultiCombo", "Dest"));
        ASSERT_NE (kept->dests[tab], "Off");
    }

    // The device holds the edits before the action is counted.
    ASSERT_TRUE (f.wait ([] (Layout const& l) { return title_of (l, "Dest A", tab_of_macro_1 (l, 0)) == "*Dest A"; }));
    f.settled_device();
    f.device().clear_received();
}

// The NRPN numbers the device received on synth 1's channel, in order.
std::vector<int> nrpns_received (Fixture& f)
{
    std::vector<int> numbers;
    int msb = -1;

    for (auto const& b : f.device_received())
    {
        if (b.size() == 3 && b[0] == 0xB0 && b[1] == 0x63)
            msb = b[2];
        else if (b.size() == 3 && b[0] == 0xB0 && b[1] == 0x62 && msb >= 0)
            numbers.push_back (msb * 128 + b[2]);
    }

    return numbers;
}

Route tab_menu_row (juce::String const& item)
{
    auto kept = std::make_shared<Macro_1>();
    auto const image_before = std::make_shared<Bytes>();
    Route r;
    r.name = "Macro / Macro 1 / Dest A menu / " + item + " changes Dest A alone";
    r.page = "Macro";
    r.setup = [kept, image_before] (Fixture& f) {
        edit_macro_1 (f, kept);
        *image_before = f.settled_device().current_patch (0);
    };
    r.act = [item] (Fixture& f) {
        f.session.click (in_tab (f.session.settled(), 0, "Button", "Opt").centre());
        f.pick ({ item });
    };
    r.check = [kept, image_before, item] (Fixture& f, Layout const&) {
        EXPECT_TRUE (f.wait ([] (Layout const& l) { return in_tab (l, 0, "gui::MultiCombo", "Dest").text == "Off"; }))
            << "Dest A goes back";
        EXPECT_TRUE (f.device_wait ([] (std::vector<Bytes> const& got) {
            return std::find (got.begin(), got.end(), Bytes { 0xB0, 0x62, 0x00 }) != got.end(); }))
            << "the device hears Dest A's destination";

        for (auto const n : nrpns_received (f))
            EXPECT_TRUE (n >= 3 * 128 && n < 3 * 128 + 4) << "NRPN 3:" << n - 3 * 128 << " is not Dest A's";

        auto const image = f.settled_device().current_patch (0);
        EXPECT_EQ (image[dest_byte (0)], 0) << "Dest A aims nowhere on the device";
        EXPECT_EQ (image[pos_byte], (*image_before)[pos_byte]) << "the device keeps Macro 1's position";

        for (auto const tab : { 1, 2 })
            EXPECT_EQ (image[dest_byte (tab)], (*image_before)[dest_byte (tab)]) << "the device keeps Dest " << letter (tab);

        f.last = f.session.settled();
        EXPECT_EQ (dial_item (f.last, "Macro 1", "Pos").text, kept->pos);
        EXPECT_EQ (title_of (f.last, "Macro 1", *section_of (f.last, "Macro 1")), "*Macro 1");
        EXPECT_TRUE (f.store_is_red());

        for (auto const tab : { 1, 2 })
        {
            ASSERT_NO_FATAL_FAILURE (show_tab (f, tab));
            EXPECT_EQ (in_tab (f.last, tab, "gui::MultiCombo", "Dest").text, kept->dests[tab]) << "Dest " << letter (tab) << " keeps its pick";
            EXPECT_EQ (title_of (f.last, "Dest " + letter (tab), tab_of_macro_1 (f.last, tab)), "*Dest " + letter (tab));
            f.session.save ("route_macro_tab_" + item + "_dest_" + letter (tab));
        }
    };
    return r;
}

// A destination tab holds nothing the randomise may move (its values are not mappable): its
// menu shows Rand Dials and Rand All greyed beside Init and Reset, and a click on Rand All
// leaves the tab and the device as they were.
Route tab_rand_row()
{
    auto kept = std::make_shared<Macro_1>();
    auto const image_before = std::make_shared<Bytes>();
    Route r;
    r.name = "Macro / Macro 1 / Dest A menu / Rand Dials and Rand All greyed";
    r.page = "Macro";
    r.setup = [kept, image_before] (Fixture& f) {
        edit_macro_1 (f, kept);
        *image_before = f.settled_device().current_patch (0);
    };
    r.act = [] (Fixture& f) {
        f.session.click (in_tab (f.session.settled(), 0, "Button", "Opt").centre());
        auto const item = [] (Layout const& l, juce::String const& text) {
            return l.find ([&] (Item const& i) { return i.kind.contains ("PopupMenu") && i.text == text; });
        };
        ASSERT_TRUE (f.wait ([&] (Layout const& l) { return item (l, "Rand All") != nullptr && item (l, "Init") != nullptr; }))
            << "the tab's menu shows";
        f.session.save ("route_macro_tab_menu");

        for (auto const* text : { "Init", "Reset" })
            EXPECT_FALSE (item (f.last, text)->has_flag ("off")) << text << " acts";

        for (auto const* text : { "Rand Dials", "Rand All" })
        {
            ASSERT_NE (item (f.last, text), nullptr) << text << " shows";
            EXPECT_TRUE (item (f.last, text)->has_flag ("off")) << text << " is greyed";
        }

        f.session.click (item (f.last, "Rand All")->centre());
        f.session.key ("Escape");
        ASSERT_TRUE (f.wait ([&] (Layout const& l) { return item (l, "Rand All") == nullptr; })) << "the menu closes";
    };
    r.check = [kept, image_before] (Fixture& f, Layout const& l) {
        EXPECT_EQ (in_tab (l, 0, "gui::MultiCombo", "Dest").text, kept->dests[0]) << "Dest A keeps its pick";
        EXPECT_TRUE (f.device_received().empty()) << "the device hears nothing";
        EXPECT_EQ (f.settled_device().current_patch (0), *image_before);
    };
    return r;
}

std::vector<Route> macro_tab_rows()
{
    return { tab_menu_row ("Init"), tab_menu_row ("Reset"), tab_rand_row() };
}

} // namespace

namespace kf_screen
{
KF_DEVICE_ROUTE_TABLE (MacroTab, macro_tab_rows());
}
