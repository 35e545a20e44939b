// The session page's sections, the V-Macros' ranges and names, and the macros' ranges, driven on
// the standalone's own screen with an emulated Reruzov behind the app's MIDI socket
// (ScreenRoutes.h, DeviceRouteTest). Each session row turns some dials of one section (or picks
// from its lists), then stores the session: every dial shows its new value, the device hears
// exactly the CC or NRPN of each step on the session's channel (16) or the drums' (10), the
// sessions file holds the values, and after a restart the page shows them again.

#include "screen/ScreenLibrarySteps.h"
#include "screen/ScreenRouteSteps.h"

#include <sstream>

namespace
{

using namespace kf_screen;
using namespace kf_screen::route_steps;
using kf_screen::library_steps::Row;
using kf_test::EmulatedDevice;
using Bytes = EmulatedDevice::Bytes;

//==============================================================================
// What the device hears

// Where a value travels: a CC, or an NRPN (msb * 128 + lsb), on a channel (1..16).
struct Address
{
    int channel = 16;
    bool nrpn = false;
    int number = 0;
};

constexpr int session_channel = 16;
constexpr int drum_channel = 10;

Address cc (int channel, int number) { return { channel, false, number }; }
Address nrpn (int msb, int lsb) { return { session_channel, true, msb * 128 + lsb }; }

// The messages one value takes to that address.
std::vector<Bytes> messages_of (Address const& a, int value)
{
    auto const status = (juce::uint8) (0xB0 + a.channel - 1);

    if (! a.nrpn)
        return { Bytes { status, (juce::uint8) a.number, (juce::uint8) value } };

    return { Bytes { status, 0x63, (juce::uint8) (a.number / 128) }, Bytes { status, 0x62, (juce::uint8) (a.number % 128) },
             Bytes { status, 0x06, (juce::uint8) value } };
}

juce::String text_of (std::vector<Bytes> const& messages)
{
    std::ostringstream out;

    for (auto const& m : messages)
    {
        for (auto const b : m)
            out << std::hex << std::uppercase << (b < 16 ? "0" : "") << (int) b << ' ';

        out << "| ";
    }

    return out.str();
}

// Once the last of the expected messages came, the device's whole record since it was cleared
// is exactly the expected one: the app sends in order, so nothing else can come between.
void expect_heard (Fixture& f, std::vector<Bytes> const& expected)
{
    ASSERT_FALSE (expected.empty());
    auto const& last = expected.back();
    EXPECT_TRUE (f.device_wait ([&] (std::vector<Bytes> const& got) {
        return std::find (got.begin(), got.end(), last) != got.end(); }, state_bound_ms))
        << "the device never heard " << text_of ({ last }) << "; it heard " << text_of (f.device_received());
    EXPECT_EQ (text_of (f.device_received()), text_of (expected)) << "what the device heard";
}

// The device has answered the app's identity request and has nothing else on its record.
void device_quiet (Fixture& f)
{
    ASSERT_TRUE (f.device_got (EmulatedDevice::identity_request())) << "the app asked the device who it is";
    f.settled_device();
    f.device().clear_received();
}

//==============================================================================
// The sessions file

juce::File sessions_file (Fixture& f)
{
    auto const found = f.session.home().findChildFiles (juce::File::findFiles, true, "sessions.xml");
    return found.isEmpty() ? juce::File() : found.getFirst();
}

// The session's number as the session bar shows it ("1: Init Session"), counted from 1.
int shown_session (Layout const& l)
{
    auto const* names = l.with_name ("PresetNames", "gui::MultiCombo");
    return names != nullptr ? names->text.getIntValue() : 0;
}

// The stored values of session n (counted from 1) as the sessions file holds them, by attribute.
std::map<juce::String, juce::String> stored_values (Fixture& f, int n)
{
    std::map<juce::String, juce::String> values;
    auto const xml = juce::parseXML (sessions_file (f));
    EXPECT_NE (xml, nullptr) << "the sessions file reads";

    if (xml == nullptr)
        return values;

    if (auto const* session = xml->getChildByAttribute ("index", juce::String (n - 1)))
        if (auto const* parameters = session->getChildByName ("Parameters"))
            for (int a = 0; a < parameters->getNumAttributes(); ++a)
                values[parameters->getAttributeName (a)] = parameters->getAttributeValue (a);

    return values;
}

juce::String text_of (std::map<juce::String, juce::String> const& values)
{
    juce::String all;

    for (auto const& [k, v] : values)
        all << k << "=" << v << " ";

    return all;
}

//==============================================================================
// Session rows

// The editor takes the device's own patch at the start, which differs from the slot: a switch
// from the patch to the session then asks whether the patch's changes may go, and Ok lets them
// go. Whether it asks depends on whether the device's patch came before the switch, so the rows
// start on Synth 1 and take the session page either way, also after a restart.
void open_session_page (Fixture& f)
{
    f.select ("Session");
    auto const asked = [] (Layout const& l) { return l.modal() != nullptr; };
    auto const shown = [] (Layout const& l) { return section_of (l, "Delay") != nullptr && l.modal() == nullptr; };
    auto const which = f.wait_for_either ({ asked, shown });
    ASSERT_GE (which, 0) << "the session page opens";

    if (which == 0)
        f.press ("Ok");

    ASSERT_TRUE (f.wait (shown)) << "the session page opens";
    f.last = f.session.settled();
}

// A dial of a section: where its value travels, and what the dial shows for MIDI value 0 (the
// bipolar ones show -64). The sessions file keeps the value as shown.
struct Dial
{
    juce::String name;
    Address address;
    int shown_at_zero = 0;
    juce::String stored_as;   // the attribute of the sessions file
};

// A list of a section: the cell picked, the value it stands for.
struct Pick
{
    juce::String list;
    juce::String cell;
    int value = 0;
    Address address;
    juce::String stored_as;
};

struct Section_Case
{
    juce::String section;
    std::vector<Dial> dials;
    std::vector<Pick> picks;
};

constexpr int steps = 3;

struct Session_Kept
{
    std::map<juce::String, double> before;     // each dial as shown before the row
    int session = 0;
};

// The dials' values after the row: each three steps up from where it was.
double after_of (Session_Kept const& k, Dial const& d) { return k.before.at (d.name) + steps; }

std::vector<Bytes> expected_messages (Section_Case const& c, Session_Kept const& k)
{
    std::vector<Bytes> all;

    for (auto const& d : c.dials)
        for (int s = 1; s <= steps; ++s)
            for (auto const& m : messages_of (d.address, (int) k.before.at (d.name) + s - d.shown_at_zero))
                all.push_back (m);

    for (auto const& p : c.picks)
        for (auto const& m : messages_of (p.address, p.value))
            all.push_back (m);

    return all;
}

void expect_shown (Fixture& f, Section_Case const& c, Session_Kept const& k)
{
    for (auto const& d : c.dials)
        EXPECT_TRUE (f.wait ([&] (Layout const& l) { return dial (l, c.section, d.name) == after_of (k, d); }))
            << c.section << " / " << d.name << " shows " << after_of (k, d) << ", not " << dial (f.last, c.section, d.name);

    for (auto const& p : c.picks)
        EXPECT_EQ (combo_in (f.last, c.section, p.list).text, p.cell) << c.section << " / " << p.list;
}

Route session_row (Section_Case const& c)
{
    auto k = std::make_shared<Session_Kept>();
    juce::StringArray what;

    for (auto const& d : c.dials)
        what.add (d.name + " Up");

    for (auto const& p : c.picks)
        what.add (p.list + " " + p.cell);

    return Row()
        .name ("Session / " + c.section + " / " + what.joinIntoString (", ") + " then Store")
        .page ("Synth 1")
        .setup ([c, k] (Fixture& f) {
            ASSERT_NO_FATAL_FAILURE (open_session_page (f));
            f.last = f.session.settled();
            k->session = shown_session (f.last);

            for (auto const& d : c.dials)
                k->before[d.name] = dial (f.last, c.section, d.name);

            ASSERT_NO_FATAL_FAILURE (device_quiet (f));
        })
        .act ([c] (Fixture& f) {
            for (auto const& d : c.dials)
                key_on_dial (f, c.section, d.name, "Up", steps);

            for (auto const& p : c.picks)
                grid_pick (f, combo_in (f.session.settled(), c.section, p.list), p.cell);

            expect_mark (f, c.section, true);
            f.session.click (Fixture::bar_button (f.session.settled(), "Store")->centre());
            expect_mark (f, c.section, false);
        })
        .check ([c, k] (Fixture& f, Layout const&) {
            expect_shown (f, c, *k);
            expect_heard (f, expected_messages (c, *k));
            auto const stored = stored_values (f, k->session);

            for (auto const& d : c.dials)
                EXPECT_EQ (stored.count (d.stored_as) ? stored.at (d.stored_as) : "", juce::String (after_of (*k, d)))
                    << d.stored_as << " in session " << k->session << ": " << text_of (stored);

            for (auto const& p : c.picks)
                EXPECT_EQ (stored.count (p.stored_as) ? stored.at (p.stored_as) : "", juce::String (p.value))
                    << p.stored_as << " in session " << k->session << ": " << text_of (stored);
        })
        .stores (Stores::something)
        .may_change ({ "Documents/Tarnwick/Knobforge-Reruzov/sessions.xml" })
        .check_after_restart ([c, k] (Fixture& f, Layout const&) {
            ASSERT_NO_FATAL_FAILURE (open_session_page (f));
            expect_shown (f, c, *k);
            expect_mark (f, c.section, false);
            EXPECT_FALSE (f.store_is_red());
        });
}

std::vector<Route> session_rows()
{
    std::vector<Section_Case> const cases {
        { "Reverb", { { "Decay", nrpn (1, 19), 0, "Reverb_Decay" }, { "Synth 1", cc (session_channel, 88), 0, "Reverb_S1send" } },
          { { "Type", "Large Hall", 4, nrpn (1, 18), "Reverb_Type" } } },
        { "Pan", { { "Synth 1", cc (session_channel, 117), -64, "Pan_Synth1" }, { "Drum 1", cc (drum_channel, 77), -64, "Pan_Drum1" } }, {} },
        { "Master", { { "Synth1", cc (session_channel, 12), 0, "Mixer_Synth1" }, { "Cutoff", cc (session_channel, 74), -64, "Filter_Cutoff" },
                      { "Res", cc (session_channel, 71), 0, "Filter_Res" } }, {} },
        { "Drum 1", { { "Pitch", cc (drum_channel, 14), -64, "Drum1_Pitch" }, { "Level", cc (drum_channel, 12), 0, "Drum1_Level" } }, {} },
        { "Sidechain 2", { { "Attack", nrpn (2, 66), 0, "Sc2_Attack" } }, { { "Source", "Drum 3", 2, nrpn (2, 65), "Sc2_Source" } } },
        { "Delay", { { "Time", nrpn (1, 6), 0, "Delay_Time" }, { "Synth 2", cc (session_channel, 112), 0, "Delay_S2send" } },
          { { "L/R", "3-4", 2, nrpn (1, 10), "Delay_Lr" } } },
        // The other drums' levels, each on its own CC of the drum channel.
        { "Drum 2", { { "Level", cc (drum_channel, 23), 0, "Drum2_Level" } }, {} },
        { "Drum 3", { { "Level", cc (drum_channel, 45), 0, "Drum3_Level" } }, {} },
        { "Drum 4", { { "Level", cc (drum_channel, 53), 0, "Drum4_Level" } }, {} },
    };

    std::vector<Route> rows;

    for (auto const& c : cases)
        rows.push_back (session_row (c));

    return rows;
}

//==============================================================================
// V-Macro and macro ranges

// Keys on a section's dials, in order: each dial's key so many times.
struct Turn
{
    char const* dial;
    char const* key;
    int times;
};

void turn (Fixture& f, juce::String const& section, std::vector<Turn> const& turns)
{
    for (auto const& t : turns)
        key_on_dial (f, section, t.dial, t.key, t.times);
}

// Synth 1's Filter Cutoff, which the rows aim their destinations at: CC 74 on synth 1's channel.
Address const synth_1_cutoff { 1, false, 74 };

// What the V-Macro engine sets a destination to: start + (end - start) x (depth / 127) x
// (pos / 127), in that order, truncated toward zero.
int vmacro_value (int start, int end, int depth, int pos)
{
    return (int) (start + (end - start) * (depth / 127.0) * (pos / 127.0));
}

// A destination's moves as the engine sends them: a value equal to the one the destination
// holds is not sent.
struct Destination_Record
{
    int value = 0;
    std::vector<Bytes> sent;

    void move_to (int v)
    {
        if (v == value)
            return;

        value = v;
        auto const m = messages_of (synth_1_cutoff, v);
        sent.insert (sent.end(), m.begin(), m.end());
    }
};

// Synth 1's Cutoff as its page shows it, read on the way to the row's page.
void keep_cutoff (Fixture& f, int& cutoff)
{
    open_page (f, "Synth 1");
    ASSERT_TRUE (f.wait ([] (Layout const& l) { return section_of (l, "Filter") != nullptr; }));
    cutoff = (int) dial (f.last, "Filter", "Cutoff");
}

// The V-Macro range row's steps.
constexpr int start_up = 20, end_down = 27, pos_up = 9;

struct VMacro_Kept
{
    int cutoff = 0;
};

// V-Macro 1 aimed at synth 1's Cutoff: Start 20 steps up, End 27 down, then the position 9
// up. Every step of Start moves the Cutoff (the position is 0, where the Cutoff is Start); End
// moves nothing there; each step of the position moves it along the new range.
Route vmacro_range_row()
{
    auto k = std::make_shared<VMacro_Kept>();
    juce::String const s ("V-Macro 1");


    return Row()
        .name ("V-Macro / V-Macro 1 / Start and End set, then Pos moves its Cutoff within them")
        .page ("V-Macro")
        .before ([k] (Fixture& f) { keep_cutoff (f, k->cutoff); })
        .setup ([s] (Fixture& f) {
            ASSERT_EQ (grid_pick (f, combo_in (f.session.settled(), s, "Dest"), "Cutoff"), "Cutoff");
            ASSERT_TRUE (f.wait ([&] (Layout const& l) { return ! dial_item (l, s, "Start").has_flag ("off"); }))
                << "Start takes the Cutoff's range";
            EXPECT_EQ (dial (f.last, s, "Start"), 0);
            EXPECT_EQ (dial (f.last, s, "End"), 127);
            EXPECT_EQ (dial (f.last, s, "Depth"), 127);
            ASSERT_NO_FATAL_FAILURE (device_quiet (f));
        })
        .act ([s] (Fixture& f) { turn (f, s, { { "Start", "Up", start_up }, { "End", "Down", end_down }, { "VMacro 1 Pos", "Up", pos_up } }); })
        .check ([k, s] (Fixture& f, Layout const&) {
            EXPECT_TRUE (f.wait ([&] (Layout const& l) { return dial (l, s, "VMacro 1 Pos") == pos_up; }));
            EXPECT_EQ (dial (f.last, s, "Start"), start_up);
            EXPECT_EQ (dial (f.last, s, "End"), 127 - end_down);

            Destination_Record cutoff { k->cutoff, {} };

            for (int v = 1; v <= start_up; ++v)
                cutoff.move_to (vmacro_value (v, 127, 127, 0));

            for (int v = 126; v >= 127 - end_down; --v)
                cutoff.move_to (vmacro_value (start_up, v, 127, 0));

            for (int p = 1; p <= pos_up; ++p)
                cutoff.move_to (vmacro_value (start_up, 127 - end_down, 127, p));

            ASSERT_EQ (cutoff.value, 25) << "20 + 80 x 9 / 127 = 25.67, truncated";
            expect_heard (f, cutoff.sent);

            open_page (f, "Synth 1");
            EXPECT_TRUE (f.wait ([&] (Layout const& l) { return section_of (l, "Filter") != nullptr
                                                                && dial (l, "Filter", "Cutoff") == cutoff.value; }))
                << "synth 1's page shows the Cutoff the V-Macro set";
        });
}

// The last value the device heard on synth 1's Cutoff (-1: none).
int last_cutoff_heard (std::vector<Bytes> const& all)
{
    for (auto it = all.rbegin(); it != all.rend(); ++it)
        if (it->size() == 3 && (*it)[0] == 0xB0 && (*it)[1] == synth_1_cutoff.number)
            return (*it)[2];

    return -1;
}

// V-Macro 1's menu Rand Dials with Dest A on synth 1's Cutoff: Start, End and Depth take new
// values inside their ranges (the randomise draws from the session's seed), the Dest stays, and
// the Cutoff moves to what the macro gives at its position 0: the new Start. Rand All may aim
// the tab elsewhere too: its values stay inside the ranges, and it keeps a destination.
Route vmacro_rand_row (juce::String const& item)
{
    auto k = std::make_shared<VMacro_Kept>();
    auto before = std::make_shared<std::map<juce::String, juce::String>>();
    juce::String const s ("V-Macro 1");

    return Row()
        .name ("V-Macro / V-Macro 1 menu / " + item + (item == "Rand All" ? " keeps its values in range" : " keeps Dest A and moves its Cutoff to the new Start"))
        .page ("V-Macro")
        .before ([k] (Fixture& f) { keep_cutoff (f, k->cutoff); })
        .setup ([s, before] (Fixture& f) {
            ASSERT_EQ (grid_pick (f, combo_in (f.session.settled(), s, "Dest"), "Cutoff"), "Cutoff");
            ASSERT_TRUE (f.wait ([&] (Layout const& l) { return ! dial_item (l, s, "Start").has_flag ("off"); }));
            *before = dials_of (f.last, s);
            ASSERT_NO_FATAL_FAILURE (device_quiet (f));
        })
        .act ([s, item] (Fixture& f) { section_menu (f, s, { item }); })
        .check ([k, s, before, item] (Fixture& f, Layout const&) {
            auto const moved = [&] (Layout const& l) {
                auto const now = dials_of (l, s);
                return now.at ("Start") != before->at ("Start") || now.at ("End") != before->at ("End")
                       || now.at ("Depth") != before->at ("Depth");
            };
            ASSERT_TRUE (f.wait (moved)) << "Start, End and Depth take new values";
            auto const start = (int) dial (f.last, s, "Start");

            EXPECT_EQ (dial (f.last, s, "VMacro 1 Pos"), 0);
            auto const depth = dial (f.last, s, "Depth");
            EXPECT_TRUE (depth >= 0 && depth <= 127) << "Depth " << depth;

            if (item == "Rand All")
            {
                // Another destination brings its own range: a bipolar one reaches down to -64.
                EXPECT_NE (combo_in (f.last, s, "Dest").text, "None") << "the tab keeps a destination";

                for (auto const* d : { "Start", "End" })
                    EXPECT_TRUE (dial (f.last, s, d) >= -64 && dial (f.last, s, d) <= 127) << d << " " << dial (f.last, s, d);

                return;
            }

            for (auto const* d : { "Start", "End" })
                EXPECT_TRUE (dial (f.last, s, d) >= 0 && dial (f.last, s, d) <= 127) << d << " " << dial (f.last, s, d) << " lies in the Cutoff's range";

            EXPECT_EQ (combo_in (f.last, s, "Dest").text, "Cutoff") << "the destination stays";

            // The session's seed gives a Start other than the Cutoff, so the move shows.
            ASSERT_NE (start, k->cutoff);
            EXPECT_TRUE (f.device_wait ([&] (std::vector<Bytes> const& got) { return last_cutoff_heard (got) == start; }, state_bound_ms))
                << "the device hears the Cutoff at the new Start " << start << "; it heard " << text_of (f.device_received());
        });
}

// Synth 1's Macro 1 aimed somewhere, then its Start and End a few steps up and its position a
// few steps up. The device applies a macro's range itself: the app sends Start and End as NRPN
// 3:1 and 3:2 and the position as CC 80, each step once, on synth 1's channel, and nothing else.
constexpr int macro_start_up = 5, macro_end_up = 7, macro_pos_up = 3;

Route macro_range_row()
{
    auto before = std::make_shared<std::map<juce::String, double>>();
    juce::String const s ("Macro 1");

    return Row()
        .name ("Macro / Macro 1 / Start and End set, then Pos sends the position the device moves them by")
        .page ("Macro")
        .setup ([s, before] (Fixture& f) {
            ASSERT_NE (grid_pick (f, combo_in (f.session.settled(), s, "Dest")), "");
            ASSERT_TRUE (f.wait ([&] (Layout const& l) { return ! dial_item (l, s, "Start").has_flag ("off"); }))
                << "a destination frees Start";

            for (auto const* d : { "Start", "End", "Pos" })
                (*before)[d] = dial (f.last, s, d);

            ASSERT_NO_FATAL_FAILURE (device_quiet (f));
        })
        .act ([s] (Fixture& f) { turn (f, s, { { "Start", "Up", macro_start_up }, { "End", "Up", macro_end_up }, { "Pos", "Up", macro_pos_up } }); })
        .check ([s, before] (Fixture& f, Layout const&) {
            std::vector<Bytes> expected;
            auto const add = [&] (Address const& a, int from, int count) {
                for (int v = from + 1; v <= from + count; ++v)
                    for (auto const& m : messages_of (a, v))
                        expected.push_back (m);
            };
            add ({ 1, true, 3 * 128 + 1 }, (int) before->at ("Start"), macro_start_up);
            add ({ 1, true, 3 * 128 + 2 }, (int) before->at ("End"), macro_end_up);
            add ({ 1, false, 80 }, (int) before->at ("Pos"), macro_pos_up);
            expect_heard (f, expected);

            EXPECT_EQ (dial (f.last, s, "Start"), before->at ("Start") + macro_start_up);
            EXPECT_EQ (dial (f.last, s, "End"), before->at ("End") + macro_end_up);
            EXPECT_EQ (dial (f.last, s, "Pos"), before->at ("Pos") + macro_pos_up);
        });
}

std::vector<Route> macro_rows()
{
    return { vmacro_range_row(), vmacro_rand_row ("Rand Dials"), vmacro_rand_row ("Rand All"), macro_range_row() };
}

//==============================================================================
// A V-Macro's name

// V-Macro 1's name label, the top-left of the names, a copy.
Item vmacro_name (Layout const& l)
{
    Item first;

    for (auto const& i : l.items())
        if (i.name == "MacroName" && i.kind.contains ("MyLabel") && ! i.bounds.isEmpty()
            && (first.bounds.isEmpty()
                || std::make_pair (i.bounds.getY(), i.bounds.getX()) < std::make_pair (first.bounds.getY(), first.bounds.getX())))
            first = i;

    return first;
}

juce::String const slot_1_file ("Documents/Tarnwick/Knobforge-Reruzov/patches/Patch_0.xml");

// The name slot 1's file keeps for V-Macro 1 (empty when none).
juce::String stored_vmacro_name (Fixture& f)
{
    auto const xml = juce::parseXML (f.session.home().getChildFile (slot_1_file));
    auto const* names = xml != nullptr ? xml->getChildByName ("VMacros") : nullptr;

    if (names == nullptr && xml != nullptr)
        for (auto* child : xml->getChildIterator())
            if ((names = child->getChildByName ("VMacros")) != nullptr)
                break;

    return names != nullptr ? names->getStringAttribute ("name_0") : juce::String();
}

// V-Macro 1 aimed at synth 1's Cutoff (without a destination the macro keeps its bracketed
// name whatever is typed), renamed by a click on its name and typing, then the patch stored:
// the section shows the name, slot 1's file keeps it, and the next start shows it again.
Route vmacro_name_row()
{
    return Row()
        .name ("V-Macro / V-Macro 1 / name typed, then Store")
        .page ("V-Macro")
        .setup ([] (Fixture& f) {
            ASSERT_EQ (grid_pick (f, combo_in (f.session.settled(), "V-Macro 1", "Dest"), "Cutoff"), "Cutoff");
            ASSERT_TRUE (f.wait ([] (Layout const& l) { return vmacro_name (l).text == "S1 Filter Cutoff"; }))
                << "the macro takes its destination's name, not \"" << vmacro_name (f.last).text << "\"";
        })
        .act ([] (Fixture& f) {
            ASSERT_TRUE (f.wait ([] (Layout const& l) { return ! vmacro_name (l).bounds.isEmpty(); })) << "the name shows";
            f.session.click (vmacro_name (f.last).centre());
            ASSERT_TRUE (f.type_into_field ("Sweep"));
            f.session.key ("Return");
            ASSERT_TRUE (f.wait ([] (Layout const& l) { return vmacro_name (l).text == "Sweep"; })) << "the name reads Sweep";
            expect_mark (f, "V-Macro 1", true);
            f.session.click (Fixture::bar_button (f.session.settled(), "Store")->centre());
            expect_mark (f, "V-Macro 1", false);
        })
        .check ([] (Fixture& f, Layout const&) {
            EXPECT_EQ (vmacro_name (f.last).text, "Sweep");
            EXPECT_EQ (stored_vmacro_name (f), "Sweep") << "slot 1's file keeps the name";
        })
        .stores (Stores::something)
        .may_change ({ slot_1_file })
        .check_after_restart ([] (Fixture& f, Layout const&) {
            EXPECT_TRUE (f.wait ([] (Layout const& l) { return vmacro_name (l).text == "Sweep"; }))
                << "the stored name, not \"" << vmacro_name (f.last).text << "\"";
            expect_mark (f, "V-Macro 1", false);
        });
}

// A fresh start shows the levels at the defaults the live session starts at, not the dials' 0.
Route fresh_levels_row()
{
    return make ("Fresh start shows the session levels at their defaults", "Session",
        [] (Fixture& f) {
            f.last = f.session.settled();
            struct Level { char const* section; char const* dial; };

            for (auto const& [section, dial] : { Level { "Master", "Synth1" }, Level { "Master", "Synth2" },
                                                 Level { "Drum 1", "Level" }, Level { "Drum 4", "Level" } })
            {
                SCOPED_TRACE ((juce::String (section) + " " + dial).toStdString());
                auto const dials = dials_of (f.last, section);
                auto const found = dials.find (dial);
                ASSERT_NE (found, dials.end());
                EXPECT_EQ (found->second, juce::String ("100"));
            }
        },
        [] (Fixture&, Layout const&) {});
}

} // namespace

namespace kf_screen
{
KF_DEVICE_ROUTE_TABLE (Session, session_rows());
KF_DEVICE_ROUTE_TABLE (Ranges, macro_rows());
KF_ROUTE_TABLE (VMacroName, std::vector<Route> { vmacro_name_row() });
KF_ROUTE_TABLE (FreshLevels, std::vector<Route> { fresh_levels_row() });
}
