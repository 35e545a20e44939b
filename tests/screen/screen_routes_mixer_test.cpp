// The route table of the performance page's mixer, with an emulated Reruzov on the app's MIDI:
// each strip's level bar and knobs, the session filter's Cutoff and Res, the mute buttons and
// FX. Each row checks the exact messages the device receives (the session's parameters travel
// on channel 16, the drums' levels on the drum channel 10), the value the control shows and,
// for a knob, the session page's control that shares it. The mixer's values are the device's
// session: nothing is written to a file.
//
// Threads: the test's thread only.

#include "screen/ScreenLibrarySteps.h"
#include "screen/ScreenRouteSteps.h"
#include "screen/ScreenPatchFiles.h"

#include <algorithm>

namespace
{

using namespace kf_screen;
using namespace kf_screen::route_steps;
using kf_test::EmulatedDevice;
using Bytes = EmulatedDevice::Bytes;

constexpr juce::uint8 session_cc = 0xBF, drum_cc = 0xB9;

// The whole mixer (its strips are mixers' channels of a kind of their own).
Item const* the_mixer (Layout const& l)
{
    return l.find ([] (Item const& i) { return i.kind.endsWith ("PerfMixer"); });
}

// The Perform page's "Mixer" layout, the device's record started afresh once it shows.
void mixer_shown (Fixture& f)
{
    device_ready (f);
    f.press ("Mixer");
    ASSERT_TRUE (f.wait ([] (Layout const& l) { return the_mixer (l) != nullptr && l.with_text ("FX", "Button") != nullptr; }))
        << "the mixer shows";
    f.device().clear_received();
}

// The strip captioned caption (its coloured title), or the whole mixer for an empty caption.
juce::Range<int> strip_columns (Layout const& l, juce::String const& caption)
{
    auto const* mixer = the_mixer (l);

    if (mixer == nullptr)
        return {};

    if (caption.isEmpty())
        return mixer->bounds.getHorizontalRange();

    for (auto const& i : l.descendants (*mixer))
        if (i.text == caption && ! i.kind.contains ("Slider"))
            return i.bounds.getHorizontalRange();

    return {};
}

// The mixer's control of that name below the strip's caption (Cutoff and Res stand alone).
Item mixer_control (Layout const& l, juce::String const& caption, juce::String const& name, juce::String const& kind)
{
    auto const columns = strip_columns (l, caption);
    auto const* mixer = the_mixer (l);

    if (mixer != nullptr && ! columns.isEmpty())
        for (auto const& i : l.descendants (*mixer))
            if (i.name == name && i.kind.contains (kind) && columns.contains (i.bounds.getCentreX()))
                return i;

    ADD_FAILURE() << "no " << name << " under " << caption;
    return {};
}

int shown_value (Layout const& l, juce::String const& caption, juce::String const& name)
{
    return juce::roundToInt (mixer_control (l, caption, name, "Slider").text.getDoubleValue());
}

// One knob or bar of the mixer: where it is, the CC its parameter travels as on channel 16, and
// the offset the value carries on the wire (64 for the bipolar ones).
struct Knob
{
    char const* caption;
    char const* name;
    int cc;
    int offset;
    char const* session_section;   // the session page's control that shares the value
    char const* session_name;
};

// The session page, opened from the performance page's Back and the selector, shows the value.
void session_page_shows (Fixture& f, Knob const& k, int value)
{
    f.press ("Back");
    ASSERT_TRUE (f.wait ([] (Layout const& l) { return l.with_text_within ("Session", "Button", "Selector") != nullptr; }))
        << "the selector shows again";
    f.session.click (f.last.with_text_within ("Session", "Button", "Selector")->centre());
    // The device's edit buffer is Synth 1's unstored edit: the part switch asks first.
    auto const on_page = [&] (Layout const& l) { return dials_of (l, k.session_section).count (k.session_name) == 1; };
    auto const asks = [] (Layout const& l) { return library_steps::dialog_text (l).contains ("Discard Changes"); };
    ASSERT_GE (f.wait_for_either ({ on_page, asks }), 0) << "the session page or the question shows";

    if (asks (f.last))
        library_steps::dialog_button (f, "Ok");

    ASSERT_TRUE (f.wait (on_page)) << "the session page shows " << k.session_section << " / " << k.session_name;
    EXPECT_EQ (juce::roundToInt (dial (f.last, k.session_section, k.session_name)), value)
        << k.session_section << " / " << k.session_name << " moved with the mixer";
}

// The knob dragged up: every message the device hears is that CC on channel 16, the last one
// with the value the knob then shows.
void drag_sends (Fixture& f, Knob const& k)
{
    f.last = f.session.settled();
    auto const before = shown_value (f.last, k.caption, k.name);
    auto const control = mixer_control (f.last, k.caption, k.name, "Slider");
    // A knob drags from wherever it is grabbed; a level bar jumps to the grab, so it is grabbed
    // at its level's height (0 to 127 up its length).
    auto const c = juce::String (k.name) == "Level"
                       ? juce::Point<int> (control.bounds.getCentreX(), control.bounds.getBottom() - control.bounds.getHeight() * before / 127)
                       : control.centre();
    f.session.drag (c, c.translated (0, -40));
    ASSERT_TRUE (f.wait ([&] (Layout const& l) { return shown_value (l, k.caption, k.name) > before; })) << k.name << " moved up";
    auto const value = shown_value (f.session.settled(), k.caption, k.name);
    Bytes const last { session_cc, (juce::uint8) k.cc, (juce::uint8) (value + k.offset) };
    ASSERT_TRUE (f.device_got (last, 60000)) << "the device hears " << hex ({ last }) << "; it heard " << hex (f.device_received());

    for (auto const& b : f.device_received())
        EXPECT_TRUE (b.size() == 3 && b[0] == session_cc && b[1] == k.cc) << "only the knob's CC: " << hex ({ b });

    EXPECT_EQ (hex ({ f.device_received().back() }), hex ({ last })) << "the last value is the one shown";
}

std::vector<Route> mixer_rows()
{
    std::vector<Route> rows;

    Knob const knobs[] = {
        { "Synth 1", "Level", 12, 0, "Master", "Synth1" },
        { "Synth 2", "Pan", 118, 64, "Pan", "Synth 2" },
        { "Drum 1", "Delay", 113, 0, "Delay", "Drum 1" },
        { "Drum 4", "Reverb", 110, 0, "Reverb", "Drum 4" },
        { "", "Cutoff", 74, 64, "Master", "Cutoff" },
        { "", "Res", 71, 0, "Master", "Res" },
    };

    for (auto const& k : knobs)
    {
        auto const where = juce::String (k.caption).isEmpty() ? juce::String() : juce::String (k.caption) + " ";
        rows.push_back (library_steps::Row().name ("Perform / Mixer / " + where + k.name + " drag up").page ("Perform")
            .before (perform_pages_on).setup (mixer_shown)
            .act ([k] (Fixture& f) {
                drag_sends (f, k);
                session_page_shows (f, k, shown_value (f.session.settled(), k.caption, k.name));
            })
            .check ([] (Fixture&, Layout const&) {}));
    }

    // A mute sends the channel's level 0 (Synth 1's session level, Drum 2's drum level); the
    // second press sends the level the strip shows.
    struct Mute { char const* caption; int strip; juce::uint8 status; int cc; };
    Mute const mutes[] = { { "Synth 1", 0, session_cc, 12 }, { "Drum 2", 3, drum_cc, 23 } };

    for (auto const& m : mutes)
        rows.push_back (library_steps::Row().name (juce::String ("Perform / Mixer / ") + m.caption + " Mute, then again").page ("Perform")
            .before (perform_pages_on)
            .setup ([m] (Fixture& f) {
                // The level raised first (the device's session starts it at 0), so the unmute's
                // value shows it is the level remembered.
                mixer_shown (f);
                f.last = f.session.settled();
                auto const c = mixer_control (f.last, m.caption, "Level", "Slider").centre();
                f.session.drag (c, c.translated (0, -60));
                ASSERT_TRUE (f.wait ([&] (Layout const& l) { return shown_value (l, m.caption, "Level") > 0; })) << "the level raised";
                ASSERT_TRUE (f.device_wait ([&] (std::vector<Bytes> const& all) {
                    return ! all.empty() && all.back()[2] == shown_value (f.session.settled(), m.caption, "Level");
                }, 60000)) << "the device heard the level";
                f.device().clear_received();
            })
            .act ([m] (Fixture& f) {
                f.last = f.session.settled();
                auto const level = shown_value (f.last, m.caption, "Level");
                ASSERT_GT (level, 0);
                auto const mute = mixer_control (f.last, m.caption, "Mute", "Button");
                f.session.click (mute.centre());
                Bytes const silent { m.status, (juce::uint8) m.cc, 0 };
                ASSERT_TRUE (f.device_got (silent, 60000)) << "muted: " << hex (f.device_received());
                ASSERT_TRUE (f.wait ([&] (Layout const& l) { return mixer_control (l, m.caption, "Mute", "Button").has_flag ("on"); }));
                f.session.save ("route_mixer_muted");
                f.session.click (mute.centre());
                Bytes const back { m.status, (juce::uint8) m.cc, (juce::uint8) level };
                ASSERT_TRUE (f.device_got (back, 60000)) << "unmuted: " << hex (f.device_received());
                EXPECT_EQ (hex (f.device_received()), hex ({ silent, back })) << "nothing else is sent";
            })
            .check ([m] (Fixture&, Layout const& l) {
                EXPECT_FALSE (mixer_control (l, m.caption, "Mute", "Button").has_flag ("on"));
            }));

    // "FX" off sends the effects switch 1 (off) as NRPN 1:21 on channel 16, on again 0.
    rows.push_back (library_steps::Row().name ("Perform / Mixer / FX off, then on").page ("Perform")
        .before (perform_pages_on).setup (mixer_shown)
        .act ([] (Fixture& f) {
            auto const nrpn = [] (int value) {
                return std::vector<Bytes> { { session_cc, 99, 1 }, { session_cc, 98, 21 }, { session_cc, 6, (juce::uint8) value } };
            };
            f.press ("FX");
            ASSERT_TRUE (f.device_wait ([] (std::vector<Bytes> const& all) { return all.size() >= 3; }, 60000)) << hex (f.device_received());
            EXPECT_EQ (hex (f.device_received()), hex (nrpn (1))) << "FX off";
            ASSERT_TRUE (f.wait ([] (Layout const& l) { auto const* b = l.with_text ("FX", "Button"); return b != nullptr && ! b->has_flag ("on"); }));
            f.device().clear_received();
            f.press ("FX");
            ASSERT_TRUE (f.device_wait ([] (std::vector<Bytes> const& all) { return all.size() >= 3; }, 60000)) << hex (f.device_received());
            EXPECT_EQ (hex (f.device_received()), hex (nrpn (0))) << "FX on";
        })
        .check ([] (Fixture&, Layout const& l) {
            auto const* b = l.with_text ("FX", "Button");
            EXPECT_TRUE (b != nullptr && b->has_flag ("on"));
        }));

    return rows;
}

// The performance page's state button with this text (the row across the page's top).
Item state_button (Layout const& l, juce::String const& text)
{
    auto const* b = l.find ([&] (Item const& i) { return i.kind.contains ("Button") && i.text == text && ! i.name.startsWith ("Selector"); });
    EXPECT_NE (b, nullptr) << "no state button " << text;
    return b != nullptr ? *b : Item {};
}

// The page's list ("Performance View") with its cells' texts; empty when it does not show.
juce::StringArray list_cells (Layout const& l)
{
    juce::StringArray cells;

    if (auto const* list = l.with_name ("Performance View", "SelectionComponent"))
        for (auto const& c : l.descendants (*list))
            if (c.kind.contains ("Label"))
                cells.add (c.text);

    return cells;
}

// The state buttons: a plain click mutes a drum (the mixer's mute follows) and unmutes it; a
// SHIFT-click on a synth opens the patch bank's list without muting; "Session" opens the
// sessions' list. A list closed without a choice sends nothing.
std::vector<Route> state_button_rows()
{
    std::vector<Route> rows;

    rows.push_back (library_steps::Row().name ("Perform / Drum 3 click mutes, the mixer follows, again unmutes").page ("Perform")
        .before (perform_pages_on)
        .setup ([] (Fixture& f) {
            // Drum 3's level raised on the mixer first, so the unmute's value is the level kept.
            mixer_shown (f);
            f.last = f.session.settled();
            auto const c = mixer_control (f.last, "Drum 3", "Level", "Slider").centre();
            f.session.drag (c, c.translated (0, -60));
            ASSERT_TRUE (f.wait ([] (Layout const& l) { return shown_value (l, "Drum 3", "Level") > 0; }));
            f.press ("Mixer");
            ASSERT_TRUE (f.wait ([] (Layout const& l) { return the_mixer (l) == nullptr; })) << "the mixer hides";
            f.device().clear_received();
        })
        .act ([] (Fixture& f) {
            f.press ("Mixer");
            ASSERT_TRUE (f.wait ([] (Layout const& l) { return the_mixer (l) != nullptr; }));
            auto const level = shown_value (f.last, "Drum 3", "Level");
            f.press ("Mixer");
            ASSERT_TRUE (f.wait ([] (Layout const& l) { return the_mixer (l) == nullptr; }));

            f.session.click (state_button (f.session.settled(), "Drum 3").centre());
            Bytes const silent { drum_cc, 45, 0 };
            ASSERT_TRUE (f.device_got (silent, 60000)) << hex (f.device_received());
            f.session.save ("route_perform_drum_3_muted");
            f.press ("Mixer");
            EXPECT_TRUE (f.wait ([] (Layout const& l) { return the_mixer (l) != nullptr && mixer_control (l, "Drum 3", "Mute", "Button").has_flag ("on"); }))
                << "the mixer's Drum 3 Mute is on";
            f.press ("Mixer");
            ASSERT_TRUE (f.wait ([] (Layout const& l) { return the_mixer (l) == nullptr; }));

            f.session.click (state_button (f.session.settled(), "Drum 3").centre());
            Bytes const back { drum_cc, 45, (juce::uint8) level };
            ASSERT_TRUE (f.device_wait ([] (std::vector<Bytes> const& all) { return all.size() >= 2; }, 60000)) << hex (f.device_received());
            EXPECT_EQ (hex (f.device_received()), hex ({ silent, back })) << "muted, then Drum 3's level " << level << " again";
        })
        .check ([] (Fixture&, Layout const& l) { EXPECT_FALSE (state_button (l, "Drum 3").has_flag ("on")) << "unmuted"; }));

    // The bank's slot 5 picked: the device's Synth 2 edit buffer takes it, whole, and the editor
    // stays on Synth 1 with its patch.
    rows.push_back (library_steps::Row().name ("Perform / SHIFT-click Synth 2 opens the patch list, slot 5 picked").page ("Perform")
        .before (perform_pages_on)
        .setup ([] (Fixture& f) { device_ready (f); f.device().clear_received(); })
        .act ([] (Fixture& f) {
            click_holding (f, state_button (f.session.settled(), "Synth 2").centre(), { "Shift_L" });
            ASSERT_TRUE (f.wait ([] (Layout const& l) { return list_cells (l).size() == 64; })) << "the bank's 64 patches listed";
            EXPECT_EQ (list_cells (f.last)[4], "Init P5") << "the bank's names, in slot order";
            f.session.save ("route_perform_patch_list");
            auto const* list = f.last.with_name ("Performance View", "SelectionComponent");
            auto const cells = f.last.descendants (*list);
            auto const fifth = std::find_if (cells.begin(), cells.end(), [] (Item const& c) { return c.text == "Init P5"; });
            ASSERT_NE (fifth, cells.end());
            f.session.click (fifth->centre());
            ASSERT_TRUE (f.device_wait ([] (std::vector<Bytes> const& all) {
                return std::any_of (all.begin(), all.end(), [] (Bytes const& b) { return ! b.empty() && b[0] == 0xF0; });
            }, 60000)) << "a patch sent";
            auto const got = f.device_received();
            auto const sent = *std::find_if (got.begin(), got.end(), [] (Bytes const& b) { return ! b.empty() && b[0] == 0xF0; });
            namespace files = kf_screen::patch_files;
            EXPECT_EQ (hex ({ files::head_of (sent) }), hex ({ files::head_of (EmulatedDevice::patch_dump (EmulatedDevice::Mode::reruzov, 1, {})) }))
                << "Synth 2's edit buffer";
            EXPECT_EQ (files::facts_of_image (files::image_in (sent)).name, "Init P5") << "slot 5's patch";
            EXPECT_EQ (f.settled_device().current_patch (1), files::image_in (sent)) << "the device's Synth 2 holds it";
            ASSERT_TRUE (f.wait ([] (Layout const& l) { return list_cells (l).isEmpty(); })) << "the list closes";
        })
        .check ([] (Fixture& f, Layout const& l) {
            EXPECT_FALSE (state_button (l, "Synth 2").has_flag ("on")) << "no mute";
            auto sysex = f.device_received();
            sysex.erase (std::remove_if (sysex.begin(), sysex.end(), [] (Bytes const& b) { return b.empty() || b[0] != 0xF0; }), sysex.end());
            EXPECT_EQ (sysex.size(), 1u) << "one patch sent: " << hex (sysex);
        }));

    rows.push_back (library_steps::Row().name ("Perform / Session opens the session list, closed without a pick").page ("Perform")
        .before (perform_pages_on)
        .setup ([] (Fixture& f) { device_ready (f); f.device().clear_received(); })
        .act ([] (Fixture& f) {
            f.session.click (state_button (f.session.settled(), "Session").centre());
            ASSERT_TRUE (f.wait ([] (Layout const& l) { return list_cells (l).size() == 32; })) << "the Reruzov's 32 sessions listed";
            EXPECT_EQ (list_cells (f.last)[0], "Init Session");
            f.session.save ("route_perform_session_list");
            f.session.key ("Escape");
            ASSERT_TRUE (f.wait ([] (Layout const& l) { return list_cells (l).isEmpty(); })) << "the list closes";
        })
        .check ([] (Fixture& f, Layout const&) { EXPECT_EQ (hex (f.device_received()), "") << "nothing sent"; }));

    return rows;
}

} // namespace

namespace kf_screen
{
KF_DEVICE_ROUTE_TABLE (MixerDevice, mixer_rows());
KF_DEVICE_ROUTE_TABLE (StateButtonsDevice, state_button_rows());
}
