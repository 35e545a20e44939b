// The route table of the performance page's control bank: its value banks (Store, Store To,
// Init, a bank picked each way the bank list is picked) and its slot tools (Clear, the Map
// buttons, Exclude, Range; MIDI Learn is a control-surface row), with an emulated Reruzov on the
// app's MIDI. The bank's first slot plays Synth 1's Filter Res (CC 71 on channel 1), so a value
// the bank sets is checked by the bytes the device receives; what the bank stores is read back
// from the settings' "perform_controls" document, parsed.
//
// Threads: the test's thread only.

#include "screen/ScreenRouteSteps.h"
#include "screen/ScreenLibrarySteps.h"
#include "screen/ScreenUserSteps.h"

namespace
{

using namespace kf_screen;
using namespace kf_screen::route_steps;
using namespace kf_screen::user_steps;
using kf_test::EmulatedDevice;
using Bytes = EmulatedDevice::Bytes;
using library_steps::Row;

constexpr int res_cc = 71;

// The control bank, a copy.
Item bank (Layout const& l)
{
    auto const* b = l.of_kind ("PerformControls");
    EXPECT_NE (b, nullptr) << "no control bank shows";
    return b != nullptr ? *b : Item {};
}

// The bank's own button with this text (Init, Store, Store To), a copy.
Item bank_button (Layout const& l, juce::String const& text)
{
    auto const b = bank (l);
    auto const* found = l.find ([&] (Item const& i) { return i.kind.contains ("Button") && b.bounds.contains (i.bounds)
                                                             && i.text.replace ("\n", " ").replace ("\r", "") == text; });
    EXPECT_NE (found, nullptr) << "the bank shows no " << text;
    return found != nullptr ? *found : Item {};
}

// The settings' "perform_controls" document, parsed (null when the settings hold none).
std::unique_ptr<juce::XmlElement> perform_document (Fixture& f)
{
    auto const settings = juce::parseXML (f.session.home().getChildFile (settings_file.front()));
    auto const* entry = settings != nullptr ? settings->getChildByAttribute ("name", "perform_controls") : nullptr;
    return entry != nullptr ? juce::parseXML (entry->getStringAttribute ("val")) : nullptr;
}

// The attributes of an element of the stored "Perform" ("Banks": the bank values, as
// "val_<bank * 16 + slot>=<value>"; "Controls": the slots' mappings), as name=value in order.
juce::String stored (Fixture& f, juce::String const& element)
{
    auto const doc = perform_document (f);
    auto const* perform = doc != nullptr ? doc->getChildByName ("Perform") : nullptr;
    auto const* e = perform != nullptr ? perform->getChildByName (element) : nullptr;

    if (e == nullptr)
        return "no " + element;

    juce::StringArray values;

    for (int i = 0; i < e->getNumAttributes(); ++i)
        values.add (e->getAttributeName (i) + "=" + e->getAttributeValue (i));

    return values.joinIntoString (" ");
}

juce::String stored_banks (Fixture& f) { return stored (f, "Banks"); }
juce::String stored_controls (Fixture& f) { return stored (f, "Controls"); }


// Res sent to the device with this value.
bool device_heard_res (Fixture& f, int value)
{
    return f.device_got (Bytes { 0xB0, (juce::uint8) res_cc, (juce::uint8) value }, state_bound_ms);
}

// Slot 1 assigned to Synth 1's Filter Res through its menu, the bank's banks bar shown, and the
// device's record begun afresh.
void slot_on_res (Fixture& f)
{
    ASSERT_TRUE (f.device_got (EmulatedDevice::identity_request())) << "the app asked the device who it is";
    f.session.click (slot_of (f.session.settled(), 1).centre(), 3);
    f.pick ({ "Assign", "Synth 1", "Filter", "Res" });
    ASSERT_TRUE (f.wait ([] (Layout const& l) { return slot_caption (l) == "S1 Filter Res"; })) << slot_caption (f.last);
    f.last = f.session.settled();
    auto const* banks = f.last.with_text ("Banks", "Button");
    ASSERT_NE (banks, nullptr) << "the page's bar shows Banks";
    f.session.click (banks->centre());
    ASSERT_TRUE (f.wait ([] (Layout const& l) { auto const* b = l.of_kind ("PerformControls");
                                                auto const* s = l.with_text ("Store", "Button");
                                                return b != nullptr && s != nullptr && b->bounds.contains (s->bounds); }))
        << "the bank shows its banks bar";
    f.device().clear_received();
}

// Slot 1 dragged up; its value, which the device heard as Res.
int slot_up (Fixture& f)
{
    auto const s = slot_slider_of (f.session.settled(), 1);
    auto const before = slot_value (f.last);
    f.session.drag (s.centre(), s.centre().translated (0, -60));
    EXPECT_TRUE (f.wait ([before] (Layout const& l) { return slot_value (l) > before; })) << "the slot moved up";
    auto const v = slot_value (f.last);
    EXPECT_TRUE (device_heard_res (f, v)) << "the slot plays Res " << v << ": " << hex_record (f);
    return v;
}

// The bank's own list of banks ("Preset 1", as the morph panel's first list is named too).
Item const* find_bank_list (Layout const& l)
{
    auto const* b = l.of_kind ("PerformControls");
    return b == nullptr ? nullptr : l.find ([b] (Item const& i) { return i.kind.contains ("gui::MultiCombo") && i.name == "Preset 1"
                                                                         && b->bounds.contains (i.bounds); });
}

// The bank list showing this bank's number.
bool bank_shown (Layout const& l, int n)
{
    auto const* c = find_bank_list (l);
    return c != nullptr && c->text == juce::String (n);
}

Item bank_list (Layout const& l)
{
    auto const* c = find_bank_list (l);
    EXPECT_NE (c, nullptr) << "no bank list";
    return c != nullptr ? *c : Item {};
}

// Bank n picked from the bank list's menu.
void pick_bank (Fixture& f, int n)
{
    f.session.click (bank_list (f.session.settled()).centre());
    f.pick ({ juce::String (n) });
    ASSERT_TRUE (f.wait ([n] (Layout const& l) { return bank_shown (l, n); })) << "the bank list shows " << n;
}

void click_bank_button (Fixture& f, juce::String const& text)
{
    f.session.click (bank_button (f.session.settled(), text).centre());
}

// Store To armed, then bank n picked: the slots' values go into bank n.
void store_to (Fixture& f, int n)
{
    click_bank_button (f, "Store To");
    ASSERT_TRUE (f.wait ([] (Layout const& l) { return bank_button (l, "Store To").has_flag ("on"); })) << "Store To armed";
    pick_bank (f, n);
}

// Slot n's Exclude button (empty when it does not show).
Item exclude_button (Layout const& l, int n)
{
    auto const s = slot_slider_of (l, n);
    auto const* e = l.find ([&] (Item const& i) { return i.kind.contains ("Button") && i.text == "Exclude"
                                                         && i.bounds.getX() <= s.centre().x && s.centre().x < i.bounds.getRight(); });
    return e != nullptr ? *e : Item {};
}

// A button of the page's bar clicked.
void press_bar (Fixture& f, juce::String const& text)
{
    f.last = f.session.settled();
    auto const* b = f.last.find ([&] (Item const& i) { return i.kind.contains ("Button") && i.text == text
                                                              && ! bank (f.last).bounds.contains (i.bounds); });
    ASSERT_NE (b, nullptr) << "the page's bar shows " << text;
    f.session.click (b->centre());
}

// Slot 1's range slider (empty when it does not show).
Item range_slider (Layout const& l)
{
    auto const slot = slot_of (l, 1);
    auto const s = slot_slider_of (l, 1);
    auto const* r = l.find ([&] (Item const& i) { return i.name == "Range" && i.kind.contains ("Slider")
                                                         && i.bounds.getY() < s.centre().y && s.centre().y < i.bounds.getBottom()
                                                         && slot.bounds.getX() <= i.bounds.getX() && i.bounds.getX() < slot.bounds.getRight(); });
    return r != nullptr ? *r : Item {};
}

// Slot 1 pushed past its top; the Res the device then heard last.
int slot_to_top (Fixture& f)
{
    f.device().clear_received();
    auto const s = slot_slider_of (f.session.settled(), 1);
    f.session.drag (s.centre(), { s.centre().x, s.bounds.getY() - 300 });
    f.last = f.session.settled();
    auto const shown = slot_value (f.last);
    EXPECT_TRUE (device_heard_res (f, shown)) << "Res " << shown << ": " << hex_record (f);
    return shown;
}

// A row of the performance page with slot 1 on Res and the banks bar shown; the files it may
// change are the settings file alone, and when it stores, only that file changed.
Row bank_row (juce::String const& name)
{
    return Row()
        .name ("Perform / " + name).page ("Perform")
        .before ([] (Fixture& f) { perform_pages_on (f); })
        .may_change (settings_file);
}

void settings_alone_changed (Files const& before, Files const& after)
{
    EXPECT_EQ (changed_files (before, after), juce::StringArray (settings_file.front()))
        << "the settings file alone keeps the bank; no slot file is written";
}

// After a restart: the settings hold bank's slot 1 value alone, and the banks picked in turn
// (the last one the bank) bring it back to slot 1 and to the device's Res.
void kept_bank_plays (Fixture& f, int bank_index, int value, std::vector<int> const& picks)
{
    EXPECT_EQ (stored_banks (f), "val_" + juce::String (bank_index * 16) + "=" + juce::String (value));
    ASSERT_TRUE (f.wait ([] (Layout const& l) { return slot_caption (l) == "S1 Filter Res"; })) << slot_caption (f.last);
    // The banks bar is shown again: the page keeps none of its bar's states.
    press_bar (f, "Banks");
    f.device().clear_received();

    for (auto n : picks)
        pick_bank (f, n);

    EXPECT_TRUE (f.wait ([value] (Layout const& l) { return slot_value (l) == value; }))
        << "bank " << picks.back() << " plays its " << value << ", not " << slot_value (f.last);
    EXPECT_TRUE (device_heard_res (f, value)) << hex_record (f);
}

std::vector<Route> bank_rows()
{
    std::vector<Route> rows;

    // Store: the slots' values go into the current bank (1), kept in the settings at once.
    {
        auto const v = library_steps::kept<int>();
        rows.push_back (bank_row ("Banks / Store")
            .setup ([v] (Fixture& f) { slot_on_res (f); *v = slot_up (f); })
            .act ([] (Fixture& f) { click_bank_button (f, "Store"); })
            .check ([v] (Fixture& f, Layout const&) {
                EXPECT_TRUE (f.wait ([&] (Layout const&) { return stored_banks (f) == "val_0=" + juce::String (*v); }))
                    << "bank 1 holds slot 1's " << *v << " and nothing else: " << stored_banks (f);
            })
            .check_files (settings_alone_changed)
            .stores (Stores::something)
            .check_after_restart ([v] (Fixture& f, Layout const&) { kept_bank_plays (f, 0, *v, { 2, 1 }); }));
    }

    // Store To: armed, a bank picked from the list stores into that bank, which becomes the
    // current one without loading; Store To goes off.
    {
        auto const v = library_steps::kept<int>();
        rows.push_back (bank_row ("Banks / Store To bank 5")
            .setup ([v] (Fixture& f) { slot_on_res (f); *v = slot_up (f); })
            .act ([] (Fixture& f) { store_to (f, 5); })
            .check ([v] (Fixture& f, Layout const&) {
                EXPECT_TRUE (f.wait ([&] (Layout const&) { return stored_banks (f) == "val_64=" + juce::String (*v); }))
                    << "bank 5's slot 1 (4 * 16) holds " << *v << ", bank 1 nothing: " << stored_banks (f);
                EXPECT_TRUE (f.wait ([v] (Layout const& l) { return ! bank_button (l, "Store To").has_flag ("on")
                                                                    && slot_value (l) == *v && bank_shown (l, 5); }))
                    << "Store To off, the slot as it was, bank 5 shown";
            })
            .check_files (settings_alone_changed)
            .stores (Stores::something)
            .check_after_restart ([v] (Fixture& f, Layout const&) { kept_bank_plays (f, 4, *v, { 5 }); }));
    }

    // Init: the slots to 0 (Res heard at 0) and the current bank emptied.
    {
        rows.push_back (bank_row ("Banks / Init")
            .setup ([] (Fixture& f) {
                slot_on_res (f);
                slot_up (f);
                click_bank_button (f, "Store");
                ASSERT_TRUE (f.wait ([&] (Layout const&) { return stored_banks (f).startsWith ("val_0="); })) << stored_banks (f);
                f.device().clear_received();
            })
            .act ([] (Fixture& f) { click_bank_button (f, "Init"); })
            .check ([] (Fixture& f, Layout const&) {
                EXPECT_TRUE (f.wait ([] (Layout const& l) { return slot_value (l) == 0; })) << "slot 1 at 0, not " << slot_value (f.last);
                EXPECT_TRUE (device_heard_res (f, 0)) << "Res goes to 0: " << hex_record (f);
                EXPECT_TRUE (f.wait ([&] (Layout const&) { return stored_banks (f).isEmpty(); })) << "bank 1 emptied: " << stored_banks (f);
            })
            .check_files (settings_alone_changed)
            .stores (Stores::something)
            .check_after_restart ([] (Fixture& f, Layout const&) {
                EXPECT_EQ (stored_banks (f), "");
                EXPECT_TRUE (f.wait ([] (Layout const& l) { return slot_value (l) == 0; })) << slot_value (f.last);
            }));
    }

    // A bank picked loads it: slot 1 takes the bank's value and the device hears it as Res. The
    // list's menu is the way a bank is picked on this window.
    {
        auto const v = library_steps::kept<int>();
        rows.push_back (bank_row ("Banks / bank 2 picked from the list's menu")
            .setup ([v] (Fixture& f) {
                slot_on_res (f);
                *v = slot_up (f);
                store_to (f, 2);
                pick_bank (f, 1);
                ASSERT_TRUE (f.wait ([] (Layout const& l) { return slot_value (l) == 0; })) << "bank 1 holds 0";
                ASSERT_TRUE (device_heard_res (f, 0));
                f.device().clear_received();
            })
            .act ([] (Fixture& f) { pick_bank (f, 2); })
            .check ([v] (Fixture& f, Layout const&) {
                EXPECT_TRUE (f.wait ([v] (Layout const& l) { return slot_value (l) == *v; }))
                    << "slot 1 reads bank 2's " << *v << ", not " << slot_value (f.last);
                EXPECT_TRUE (device_heard_res (f, *v)) << hex_record (f);
            }));
    }
    // Exclude: the morph panel's exclusion shows a button under each slot; slot 1 excluded, a
    // morph to bank 2 moves slot 2 (Cutoff) and leaves slot 1 (Res) where it is.
    {
        auto const v2 = library_steps::kept<int>();
        rows.push_back (bank_row ("Exclude / slot 1 kept out of a morph")
            .setup ([v2] (Fixture& f) {
                slot_on_res (f);
                f.session.click (slot_of (f.session.settled(), 2).centre(), 3);
                f.pick ({ "Assign", "Synth 1", "Filter", "Cutoff" });
                ASSERT_TRUE (f.wait ([] (Layout const& l) { return slot_caption (l, 2) == "S1 Filter Cutoff"; })) << slot_caption (f.last, 2);
                slot_up (f);
                auto const s2 = slot_slider_of (f.session.settled(), 2);
                auto const before = slot_value (f.last, 2);
                f.session.drag (s2.centre(), s2.centre().translated (0, -60));
                ASSERT_TRUE (f.wait ([before] (Layout const& l) { return slot_value (l, 2) != before; })) << "slot 2 moved";
                *v2 = slot_value (f.last, 2);
                store_to (f, 2);
                pick_bank (f, 1);
                ASSERT_TRUE (f.wait ([] (Layout const& l) { return slot_value (l, 1) == 0 && slot_value (l, 2) == 0; })) << "bank 1 holds 0";
                press_bar (f, "Morph");
                ASSERT_TRUE (f.wait ([] (Layout const& l) { return l.with_text ("Exclude Morph", "Button") != nullptr; }));
                f.session.click (f.last.with_text ("Exclude Morph", "Button")->centre());
                ASSERT_TRUE (f.wait ([] (Layout const& l) { return ! exclude_button (l, 1).bounds.isEmpty(); })) << "the slots' Exclude show";
                f.session.click (exclude_button (f.last, 1).centre());
                ASSERT_TRUE (f.wait ([] (Layout const& l) { return exclude_button (l, 1).has_flag ("on"); })) << "slot 1 excluded";
                f.session.save ("route_perform_slot_1_excluded");
                f.session.click (f.last.with_text ("Exclude Morph", "Button")->centre());
                ASSERT_TRUE (f.wait ([] (Layout const& l) { return exclude_button (l, 1).bounds.isEmpty(); })) << "the Exclude buttons hide";
                f.device().clear_received();
            })
            .act ([] (Fixture& f) {
                f.last = f.session.settled();
                auto const* m = f.last.find ([] (Item const& i) { return i.name == "morph" && i.kind.contains ("MySlider"); });
                ASSERT_NE (m, nullptr) << "the morph position shows";
                auto const at = m->bounds;
                f.session.drag (at.getCentre(), { at.getCentreX(), at.getY() - 300 });
            })
            .check ([v2] (Fixture& f, Layout const&) {
                EXPECT_TRUE (f.wait ([v2] (Layout const& l) { return slot_value (l, 2) == *v2; }))
                    << "slot 2 reaches bank 2's " << *v2 << ", not " << slot_value (f.last, 2);
                EXPECT_EQ (slot_value (f.last, 1), 0) << "slot 1, excluded, stays at bank 1's 0";
                ASSERT_TRUE (f.device_got (Bytes { 0xB0, 74, (juce::uint8) *v2 }, state_bound_ms)) << hex_record (f);
                auto const heard = f.device_received();
                EXPECT_TRUE (std::none_of (heard.begin(), heard.end(), [] (Bytes const& b) { return b.size() == 3 && b[0] == 0xB0 && b[1] == res_cc; }))
                    << "Res not sent: " << hex_record (f);
            }));
    }

    // Clear: the slot plays nothing; the settings forget its mapping at once.
    rows.push_back (bank_row ("bank slot 1 / right-click Clear")
        .setup (slot_on_res)
        .act ([] (Fixture& f) {
            f.session.click (slot_of (f.session.settled(), 1).centre(), 3);
            f.pick ({ "Clear" });
        })
        .check ([] (Fixture& f, Layout const&) {
            EXPECT_TRUE (f.wait ([] (Layout const& l) { return slot_caption (l).isEmpty(); })) << slot_caption (f.last);
            EXPECT_TRUE (f.wait ([&] (Layout const&) { return stored_controls (f).isEmpty(); }))
                << "no slot mapped in the settings: " << stored_controls (f);
        })
        .check_files (settings_alone_changed)
        .stores (Stores::something)
        .check_after_restart ([] (Fixture& f, Layout const&) {
            EXPECT_EQ (stored_controls (f), "");
            EXPECT_TRUE (f.wait ([] (Layout const& l) { return slot_caption (l).isEmpty(); })) << slot_caption (f.last);
        }));

    // Range: slot 1's window narrowed to its lower part with the range slider's upper thumb;
    // Range off keeps the window in the settings, and slot 1 pushed to its top plays Res at the
    // window's top, not at 127.
    {
        auto const top = library_steps::kept<int>();
        rows.push_back (bank_row ("Range / slot 1's window narrowed")
            .setup ([] (Fixture& f) {
                slot_on_res (f);
                press_bar (f, "Range");
                ASSERT_TRUE (f.wait ([] (Layout const& l) { return ! range_slider (l).bounds.isEmpty(); })) << "slot 1's range shows";
            })
            .act ([] (Fixture& f) {
                auto const r = range_slider (f.session.settled());
                f.session.drag ({ r.centre().x, r.bounds.getY() + 4 }, r.centre());
                press_bar (f, "Range");
                ASSERT_TRUE (f.wait ([] (Layout const& l) { return range_slider (l).bounds.isEmpty(); })) << "the range hides";
            })
            .check ([top] (Fixture& f, Layout const&) {
                auto const controls = juce::StringArray::fromTokens (stored_controls (f), " ", "");
                ASSERT_EQ (controls.size(), 3) << stored_controls (f);
                EXPECT_TRUE (controls[0].startsWith ("id_0=")) << controls[0];
                EXPECT_EQ (controls[1], "min_0=0");
                auto const window_top = controls[2].fromFirstOccurrenceOf ("max_0=", false, false).getIntValue();
                EXPECT_TRUE (window_top > 10 && window_top < 90) << "the window ends half way: " << controls[2];
                *top = (int) (window_top / 100.0 * 127);
                EXPECT_EQ (slot_to_top (f), *top) << "slot 1 at its top plays Res at the window's top";
            })
            .check_files (settings_alone_changed)
            .stores (Stores::something)
            .check_after_restart ([top] (Fixture& f, Layout const&) {
                EXPECT_TRUE (f.wait ([] (Layout const& l) { return slot_caption (l) == "S1 Filter Res"; }));
                EXPECT_EQ (slot_to_top (f), *top) << "the window kept";
            }));
    }

    rows.push_back (Row()
        .name ("Perform / bank slot 1 / Map, SHIFT Unmap, CMD Invert").page ("Perform")
        .left_out ("the desktop window has no Map buttons: with the slots' right-click menus on (has_control_rhm), the "
                   "sub-panel lays out no Map row and the performance page's bars none; a slot is mapped with its menu's "
                   "Assign and freed with its Clear (rows above)"));

    return rows;
}

} // namespace

KF_DEVICE_ROUTE_TABLE (PerformBanks, bank_rows());
