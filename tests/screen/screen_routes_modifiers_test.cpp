// The route table of the patch bar's device buttons with a modifier held (SHIFT-Init and Ctrl-Init,
// Ctrl-Fetch, SHIFT-Upload), with an emulated Reruzov on the app's MIDI, and of SHIFT on a part's
// selector button (its colour). Each device row checks the exact messages the device received,
// its slots and edit buffer after, and every slot file of the app's bank against the row's own
// record; the colour row checks the colour set, shown on the button, stored and kept.
//
// Threads: the test's thread only.

#include "screen/ScreenLibrarySteps.h"
#include "screen/ScreenPatchFiles.h"
#include "screen/ScreenRouteSteps.h"

namespace
{

using namespace kf_screen;
namespace steps = kf_screen::library_steps;
namespace files = kf_screen::patch_files;
using files::Patch_Facts;
using kf_test::EmulatedDevice;
using kf_test::operator+;
using Bytes = EmulatedDevice::Bytes;

juce::String const settings_file = ".config/Knobforge-Reruzov/Knobforge-Reruzov.properties";

// The app's initial patch as a slot file and an image hold it after an Init.
Patch_Facts const init_patch { "Init Patch", files::default_cutoff, files::default_res };

void device_ready (Fixture& f)
{
    ASSERT_TRUE (f.device_got (EmulatedDevice::identity_request())) << "the app asked the device who it is";
    f.device().clear_received();
}

// The device's record without the messages of the app's own clock (none of which is sysex).
std::vector<Bytes> sysex_received (Fixture& f)
{
    std::vector<Bytes> found;

    for (auto const& b : f.device_received())
        if (! b.empty() && b[0] == 0xF0)
            found.push_back (b);

    return found;
}

// The device's slots, by slot from 1, as the facts of their images (empty slots as "(no image)").
std::map<int, Patch_Facts> device_bank (Fixture& f)
{
    std::map<int, Patch_Facts> bank;
    auto& device = f.settled_device();

    for (int n = 1; n <= device.num_slots(); ++n)
        bank[n] = files::facts_of_image (device.slot_patch (n - 1));

    return bank;
}

void expect_bank (std::map<int, Patch_Facts> const& bank, std::function<Patch_Facts (int)> const& expected, juce::String const& where)
{
    for (int n = 1; n <= files::bank_slots; ++n)
    {
        SCOPED_TRACE ((where + ", slot " + juce::String (n)).toStdString());
        ASSERT_EQ (bank.count (n), 1u);
        EXPECT_EQ (bank.at (n), expected (n));
    }
}

// The bar's Res raised by five and stored in slot 1: slot 1 then differs from every other slot.
void slot_1_res_stored (Fixture& f)
{
    route_steps::key_on_dial (f, "Filter", "Res", "Up", 5);
    ASSERT_TRUE (f.wait ([] (Layout const& l) { return steps::filter_marked (l); }));
    steps::bar_click (f, "Store");
    ASSERT_TRUE (f.wait ([] (Layout const& l) { return ! steps::filter_marked (l); })) << "Store takes the mark away";
    ASSERT_EQ (files::slot_patch (f, 1).res, 5) << "slot 1's file holds the stored Res";
}

// The app's bank as the row left it: slot 1 as its file holds it after the store (the editor held
// the device's patch, fetched when the device was found), every other slot as the app made it.
std::function<Patch_Facts (int)> bank_with_slot_1 (Patch_Facts const& slot_1)
{
    return [slot_1] (int n) { return n == 1 ? slot_1 : Patch_Facts { "Init P" + juce::String (n), files::default_cutoff, files::default_res }; };
}

// Every slot file of the bank; each row that writes the whole bank names them all.
Texts with_settings (Texts paths)
{
    paths.push_back (settings_file);
    return paths;
}

//==============================================================================
// SHIFT-Init and Ctrl-Init: after the question, every slot of the app's bank holds the initial
// patch (its files too); the editor takes slot 1's, which goes to the device's edit buffer; no
// slot of the device is written.

struct Init_Case
{
    juce::String key, caption, title, asked;
};

Route init_row (Init_Case const& c)
{
    return steps::Row()
        .name ("Patch bar / " + c.caption + "-Init (" + c.title + ") with the device").page ("Faves")
        .setup ([] (Fixture& f) {
            device_ready (f);
            ASSERT_NO_FATAL_FAILURE (slot_1_res_stored (f));
            f.device().clear_received();
        })
        .act ([c] (Fixture& f) {
            steps::bar_click (f, "Init", { c.key });
            ASSERT_NO_FATAL_FAILURE (steps::answer_question (f, "Initialise " + c.title, "Continuing will initialise " + c.asked + " on Reruzov",
                                                             "route_" + c.caption + "_init_asks", "Continue"));
            EXPECT_TRUE (f.wait ([] (Layout const& l) { return l.modal() == nullptr && steps::list_text (l) == "1: Init Patch"; }))
                << "the bar names slot 1's initial patch: " << steps::list_text (f.last);
        })
        .check ([] (Fixture& f, Layout const&) {
            expect_bank (files::bank_on_disk (f), [] (int) { return init_patch; }, "the app's slot files");
            EXPECT_EQ (steps::res_shown (f.last), "0") << "the editor holds the initial patch";
            EXPECT_FALSE (steps::filter_marked (f.last)) << "the editor holds slot 1 as stored";

            // Slot 1 reloaded goes to the edit buffer of part 1, and nothing else goes as sysex.
            auto const edit = files::edit_head();
            EXPECT_TRUE (f.device_wait ([&edit] (std::vector<Bytes> const& all) {
                return std::any_of (all.begin(), all.end(), [&edit] (Bytes const& b) { return files::head_of (b) == edit; });
            })) << "the initial patch reaches the edit buffer:\n" << route_steps::hex_record (f);
            EXPECT_EQ (files::facts_of_image (f.settled_device().current_patch (0)), init_patch);
            for (auto const& b : sysex_received (f))
                EXPECT_EQ (files::head_of (b), edit) << "only the edit buffer is written:\n" << route_steps::hex_record (f);
            expect_bank (device_bank (f), [] (int) { return Patch_Facts { "(no image)", -1, -1 }; }, "the device's slots");
        })
        .stores (Stores::something)
        .check_after_restart ([] (Fixture& f, Layout const&) {
            EXPECT_TRUE (f.wait ([] (Layout const& l) { return steps::list_text (l) == "1: Init Patch"; })) << steps::list_text (f.last);
            expect_bank (files::bank_on_disk (f), [] (int) { return init_patch; }, "the slot files after the restart");
        })
        .may_change (with_settings (kf_screen::every_slot_path()))
        .before (steps::full);
}

//==============================================================================
// Ctrl-Fetch: after the question, every slot of the device is picked by program change and
// fetched, in slot order; every slot of the app's bank then holds the device's patch.

Bytes const fetch_synth_1 = EmulatedDevice::header (EmulatedDevice::Mode::reruzov) + Bytes { 0x40, 0x00, 0xF7 };

Route ctrl_fetch_row()
{
    return steps::Row()
        .name ("Patch bar / Ctrl-Fetch (bank A) from the device").page ("Faves")
        .setup ([] (Fixture& f) {
            device_ready (f);
            for (int n = 1; n <= f.device().num_slots(); ++n)
                f.device().set_slot_patch (n - 1, files::image_of (files::known_patch (n)));
        })
        .act ([] (Fixture& f) {
            auto const received = f.device().received().size();
            steps::bar_click (f, "Fetch", { "Control_L" });
            steps::ok_to_discard (f, received);
            ASSERT_NO_FATAL_FAILURE (steps::answer_question (f, "Fetch Bank A", "Continuing will fetch and overwrite Bank A from Reruzov",
                                                             "route_ctrl_fetch_asks", "Continue"));
            auto const slots = (size_t) f.device().num_slots();
            EXPECT_TRUE (f.device_wait ([slots] (std::vector<Bytes> const& all) {
                return (size_t) std::count (all.begin(), all.end(), fetch_synth_1) >= slots; }, state_bound_ms))
                << "a fetch for every slot:\n" << route_steps::hex_record (f);
            EXPECT_TRUE (f.wait ([] (Layout const& l) { return l.modal() == nullptr && steps::list_text (l) == "1: Known 1"; }))
                << "the bar names slot 1's fetched patch: " << steps::list_text (f.last);
        })
        .check ([] (Fixture& f, Layout const&) {
            juce::StringArray expected, got;
            for (int slot = 0; slot < f.device().num_slots(); ++slot)
                expected.add ("c0" + juce::String::toHexString ((juce::uint8) slot).paddedLeft ('0', 2) + " then a fetch");
            for (auto const& b : f.device_received())
                if ((b[0] & 0xF0) == 0xC0)
                    got.add (juce::String::toHexString (b.data(), (int) b.size()).removeCharacters (" "));
                else if (b == fetch_synth_1 && ! got.isEmpty())
                    got.set (got.size() - 1, got[got.size() - 1] + " then a fetch");
                else if (b == fetch_synth_1)
                    got.add ("a fetch");
            EXPECT_EQ (got.joinIntoString ("\n"), expected.joinIntoString ("\n"));
            expect_bank (files::bank_on_disk (f), files::known_patch, "the app's slot files");
            expect_bank (device_bank (f), files::known_patch, "the device's slots, unchanged");
        })
        .stores (Stores::something)
        .check_after_restart ([] (Fixture& f, Layout const&) {
            EXPECT_TRUE (f.wait ([] (Layout const& l) { return steps::list_text (l) == "1: Known 1"; })) << steps::list_text (f.last);
            expect_bank (files::bank_on_disk (f), files::known_patch, "the slot files after the restart");
        })
        .may_change (with_settings (kf_screen::every_slot_path()))
        .before (steps::full);
}

//==============================================================================
// SHIFT-Upload: after the question, every slot of the app's bank is stored in the device's slot
// of the same number, in slot order, and nothing else is written there.

Route shift_upload_row()
{
    auto const slot_1 = steps::kept<Patch_Facts>();
    return steps::Row()
        .name ("Patch bar / SHIFT-Upload (all) to the device").page ("Faves")
        .setup ([slot_1] (Fixture& f) {
            device_ready (f);
            ASSERT_NO_FATAL_FAILURE (slot_1_res_stored (f));
            *slot_1 = files::slot_patch (f, 1);
            f.device().clear_received();
        })
        .act ([] (Fixture& f) {
            steps::bar_click (f, "Upload", { "Shift_L" });
            ASSERT_NO_FATAL_FAILURE (steps::answer_question (f, "Upload All Patches", "Continuing will upload and overwrite all patches on Reruzov",
                                                             "route_shift_upload_asks", "Upload"));
            auto const slots = (size_t) f.device().num_slots();
            EXPECT_TRUE (f.device_wait ([slots] (std::vector<Bytes> const& all) {
                return (size_t) std::count_if (all.begin(), all.end(), [] (Bytes const& b) { return ! b.empty() && b[0] == 0xF0; }) >= slots;
            }, state_bound_ms)) << "a store for every slot:\n" << route_steps::hex_record (f);
            EXPECT_TRUE (f.wait ([] (Layout const& l) { return l.modal() == nullptr; })) << "the progress window closes";
        })
        .check ([slot_1] (Fixture& f, Layout const&) {
            auto const bank = bank_with_slot_1 (*slot_1);
            auto const sent = sysex_received (f);
            ASSERT_EQ (sent.size(), (size_t) files::bank_slots) << route_steps::hex_record (f);
            for (int slot = 0; slot < files::bank_slots; ++slot)
            {
                SCOPED_TRACE ("store " + std::to_string (slot + 1));
                EXPECT_EQ (files::head_of (sent[(size_t) slot]), files::store_head (slot));
                EXPECT_EQ (files::facts_of_image (files::image_in (sent[(size_t) slot])), bank (slot + 1));
            }
            expect_bank (device_bank (f), bank, "the device's slots");
            expect_bank (files::bank_on_disk (f), bank, "the app's slot files, unchanged");
        })
        .before (steps::full);
}

//==============================================================================
// SHIFT-click on Synth 1: the colour picker opens on the part's colour; the colour typed into its
// field becomes the part's colour: the button shows it, the settings keep it, and so does the
// window after a restart. Synth 2's colour stays.

juce::Colour const picked_colour (0xff2080c0);

// The pixels of an item drawn in the colour's hue, as a colour and not a grey.
int pixels_in_hue (juce::Image const& picture, Item const& item, juce::Colour colour)
{
    auto count = 0;

    for (int y = item.bounds.getY(); y < item.bounds.getBottom(); ++y)
        for (int x = item.bounds.getX(); x < item.bounds.getRight(); ++x)
        {
            auto const p = picture.getPixelAt (x, y);
            count += std::abs (p.getHue() - colour.getHue()) < 0.03f && p.getSaturation() > 0.3f;
        }

    return count;
}

// Whether most of the button's face (its caption and rim aside) is drawn in the colour's hue, as
// a colour and not a grey: the look shades the face and mixes grey into it.
bool face_in (juce::Image const& picture, Item button, juce::Colour colour)
{
    button.bounds = button.bounds.reduced (2);
    return pixels_in_hue (picture, button, colour) * 3 > button.bounds.getWidth() * button.bounds.getHeight();
}

// Each of Synth 1's macro knobs above its page is drawn in the colour and not in the one before.
void expect_macro_knobs_in (Fixture& f, juce::Image const& picture, juce::Colour colour, juce::Colour before)
{
    for (int k = 0; k < 8; ++k)
    {
        auto const* knob = f.last.with_name ("Macro" + juce::String (k), "LabelSlider");
        ASSERT_NE (knob, nullptr) << "Macro " << k + 1 << "'s knob shows";
        EXPECT_GT (pixels_in_hue (picture, *knob, colour), 0) << "Macro " << k + 1 << "'s knob in the part's colour";
        EXPECT_EQ (pixels_in_hue (picture, *knob, before), 0) << "Macro " << k + 1 << "'s knob in the colour before";
    }
}

Item part_button (Layout const& l, juce::String const& part)
{
    auto const* b = l.with_text_within (part, "Button", "Selector");
    EXPECT_NE (b, nullptr) << "the selector shows " << part;
    return b != nullptr ? *b : Item {};
}

juce::String colour_setting (Fixture& f, int index)
{
    auto const xml = juce::parseXML (f.session.home().getChildFile (settings_file));

    if (xml != nullptr)
        for (auto const* value : xml->getChildIterator())
            if (value->getStringAttribute ("name") == "colour_" + juce::String (index))
                return value->getStringAttribute ("val");

    return {};
}

// The picker's box of a channel ("red", "green", "blue": two hex digits) clicked, the digits
// typed over what it holds, then Return; the box shows them.
void type_channel (Fixture& f, juce::String const& channel, juce::String const& hex)
{
    auto const box = [channel] (Layout const& l) -> Item const* {
        return l.find ([&l, channel] (Item const& i) {
            auto const chain = l.ancestors (i);
            return i.kind.contains ("Label") && ! chain.empty() && chain.front().name == channel
                   && chain.front().kind.contains ("ColourComponentSlider");
        });
    };
    ASSERT_TRUE (f.wait ([&] (Layout const& l) { return box (l) != nullptr; })) << "the picker's " << channel << " box";
    f.session.click (box (f.last)->centre());
    ASSERT_TRUE (f.type_into_field (hex));
    f.session.key ("Return");
    ASSERT_TRUE (f.wait ([&] (Layout const& l) { auto const* b = box (l); return b != nullptr && b->text == hex && Fixture::field_with_keys (l) == nullptr; }))
        << channel << " shows " << hex;
}

Route colour_row()
{
    auto const synth_2_face = steps::kept<bool>();
    return steps::Row()
        .name ("Selector / SHIFT-click Synth 1 / Colour typed / Closed").page ("Synth 1")
        .act ([synth_2_face] (Fixture& f) {
            f.last = f.session.settled();
            *synth_2_face = face_in (f.session.stable_capture(), part_button (f.last, "Synth 2"), picked_colour);
            route_steps::click_holding (f, part_button (f.last, "Synth 1").centre(), { "Shift_L" });
            ASSERT_TRUE (f.wait ([] (Layout const& l) { return l.of_kind ("ColourSelector") != nullptr; })) << "the colour picker opens";
            f.session.save ("route_colour_picker_open");
            for (auto const& [channel, hex] : { std::pair<char const*, char const*> { "red", "20" }, { "green", "80" }, { "blue", "C0" } })
                ASSERT_NO_FATAL_FAILURE (type_channel (f, channel, hex));
            ASSERT_TRUE (f.wait ([] (Layout const& l) { return l.with_text ("FF2080C0", "Label") != nullptr; }))
                << "the picker shows the colour typed";
            f.session.save ("route_colour_picker_typed");
            f.session.key ("Escape");
            ASSERT_TRUE (f.wait ([] (Layout const& l) { return l.of_kind ("ColourSelector") == nullptr; })) << "the picker closes";
        })
        .check ([synth_2_face] (Fixture& f, Layout const&) {
            f.last = f.session.settled();
            auto const picture = f.session.stable_capture();
            EXPECT_TRUE (face_in (picture, part_button (f.last, "Synth 1"), picked_colour)) << "Synth 1 shows its new colour";
            EXPECT_EQ (face_in (picture, part_button (f.last, "Synth 2"), picked_colour), *synth_2_face) << "Synth 2 keeps its colour";
            expect_macro_knobs_in (f, picture, picked_colour, juce::Colours::magenta);
            EXPECT_EQ (colour_setting (f, 0), juce::String ((int) picked_colour.getARGB())) << "the settings keep the colour";
        })
        .stores (Stores::something)
        .check_after_restart ([] (Fixture& f, Layout const&) {
            auto const picture = f.session.stable_capture();
            EXPECT_TRUE (face_in (picture, part_button (f.last, "Synth 1"), picked_colour)) << "Synth 1 keeps its colour";
            expect_macro_knobs_in (f, picture, picked_colour, juce::Colours::magenta);
            EXPECT_EQ (colour_setting (f, 0), juce::String ((int) picked_colour.getARGB()));
        })
        .may_change ({ settings_file });
}

std::vector<Route> device_rows()
{
    return {
        init_row ({ "Shift_L", "SHIFT", "All Patches", "all patches" }),
        init_row ({ "Control_L", "Ctrl", "Bank A", "Bank A" }),
        ctrl_fetch_row(),
        shift_upload_row(),
    };
}

std::vector<Route> rows() { return { colour_row() }; }

} // namespace

namespace kf_screen
{
KF_DEVICE_ROUTE_TABLE (ModifiersDevice, device_rows());
KF_ROUTE_TABLE (Modifiers, rows());
}
