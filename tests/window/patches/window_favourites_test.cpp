// The favourites panel's "+", name and "X" in the Reruzov window against the emulated device:
// what each slot holds, what the device receives on a recall, what "favourites.xml" holds after
// each change of the application list; and the route to the panel as a musician takes it.

#include "kel_midi/Presets.h"
#include "kel_gui/presets/Favourites.h"
#include "kel_gui/presets/Presets_UI.h"
#include "kel_midi/patches/Preset.h"
#include "support/views/ReruzovPages.h"

#include <gtest/gtest.h>

namespace
{

using kel_gui::Favourites;
using kel_gui::MainGUI_Base;
using Rename = kel_app::Preset_Interface::Rename;
using Name = kel_app::Preset_Interface::Name;

// Drives the favourites through the panel's own button handler or the window's calls, then reads
// the outcome in the slot in memory, the panel's buttons, the XML file and the bytes the emulated
// device got. The plugin flag picks one of two lists with the same slot indices, and the helpers
// default to the application's. Each helper looks its object up afresh, so a test can act and then
// ask again. Tests about the file delete it first, so that finding it later proves a write.
class WindowFavouritesTest : public kf_test::ReruzovPagesTest
{
protected:
    void SetUp() override { start_pages_quiet(); }

    kel_midi::Presets& list (bool plugin) const
    {
        auto* a = m_processor->get_app();
        return *dynamic_cast<kel_midi::Presets*> (plugin ? a->get_plugin_favourites() : a->get_favourites());
    }

    kel_midi::Preset& favourite (int index, bool plugin = false) const
    {
        return *dynamic_cast<kel_midi::Preset*> (list (plugin).get (index, kel_midi::Presets::Lookup::in_memory));
    }

    // Returns -1 for a key the slot does not hold, so a missing value fails the comparison with an
    // expected cutoff instead of throwing as at() would.
    int favourite_value (int index, juce::String const& key, bool plugin = false) const
    {
        auto const& values = favourite (index, plugin).get_values();
        auto const it = values.find (key);
        return it != values.end() ? it->second : -1;
    }

    juce::File favourites_file() const
    {
        return juce::File (m_processor->get_app()->get_storage_root()).getChildFile ("favourites.xml");
    }

    // The index counts from 0, while the step names in the tests count from 1: "+ on 16" is index
    // 15.
    Favourites::Favourite& panel_slot (int index, bool plugin = false) const
    {
        auto& panel = gui()->get_favourites();
        return *(plugin ? panel.plugin_slots : panel.global_slots)[index];
    }

    // A press of one of the slot's buttons, as its click reports it.
    static void press (Favourites::Favourite& s, juce::Button& button) { s.buttonClicked (&button); }

    // The image is read from the preset's sysex buffer, so to_sysex() has to run first. The bytes
    // are copied out, and the result stays as it was when the buffer is filled again.
    Bytes image_of (kel_midi::Preset& patch) const
    {
        patch.to_sysex();
        auto const* image = patch.sysex_buf.get_image();
        return Bytes (image, image + kf_test::EmulatedDevice::patch_size);
    }


};

//==============================================================================================
// Store and clear

TEST_F (WindowFavouritesTest, PlusCapturesThePartInViewAndXKeepsItsValuesUnderTheEmptyName)
{
    auto& w = *gui();
    param ("/s1/filter/cutoff").set_val (11);
    param ("/s2/filter/cutoff").set_val (77);
    param ("/s2/preset/name").set_val (juce::String ("Second Part"), kel_midi::Set::notify_dirty);
    // Taken after the edits and before the first "+", so the later comparison sees only what the
    // captures did.
    auto const stored_before = param ("/s2/filter/cutoff").stored_val;

    // Part 1 goes first: slot 2 holds 77, then the second pass must replace it with 11. That shows
    // both that "+" follows the part in view and that it overwrites a filled slot.
    for (int part : { 1, 0 })
    {
        SCOPED_TRACE (part);
        w.show_synth (part, false, false);
        ASSERT_EQ (w.get_current_synth_instance(), part);
        auto& s = panel_slot (2);
        press (s, s.store_button);

        // Both parts store under the first part's keys.
        EXPECT_EQ (favourite_value (2, "/s1/filter/cutoff"), part == 1 ? 77 : 11);
        EXPECT_TRUE (s.name_button.isEnabled());
        EXPECT_TRUE (s.clear_button.isEnabled());
    }

    EXPECT_EQ (param ("/s2/filter/cutoff").stored_val, stored_before) << "a capture is not a store";

    // The loop ended on part 0 with 11 in the slot. Capturing part 1 again brings back 77 and its
    // name, which the checks after the clear rely on.
    w.show_synth (1, false, false);
    auto& s = panel_slot (2);
    press (s, s.store_button);
    EXPECT_EQ (s.name_button.getButtonText(), "Second Part");

    press (s, s.clear_button);
    EXPECT_EQ (favourite (2).get_name (Name::plain), "<Empty>");
    EXPECT_EQ (s.name_button.getButtonText(), "<Empty>");
    EXPECT_FALSE (s.name_button.isEnabled());
    EXPECT_FALSE (s.clear_button.isEnabled());
    EXPECT_EQ (favourite_value (2, "/s1/filter/cutoff"), 77) << "the values stay";
    EXPECT_TRUE (sysex_got().empty()) << "storing and clearing send nothing";
}

// The first line where two texts part, with its number: what a long golden comparison reports.
std::string first_difference (juce::String const& got, juce::String const& want)
{
    // addLines drops the line breaks, so texts that differ only in CR LF against LF give equal
    // arrays and reach the last return.
    juce::StringArray a, b;
    a.addLines (got);
    b.addLines (want);

    // Runs to the longer text. An index past the end of a StringArray gives an empty string, so a
    // missing line is reported as blank against the other text's line.
    for (int i = 0; i < juce::jmax (a.size(), b.size()); ++i)
        if (a[i] != b[i])
            return ("line " + juce::String (i + 1) + "\n  written: " + a[i] + "\n  golden:  " + b[i]).toStdString();

    return "the texts differ only in their line ends";
}

// The application list is written after every store and clear, all sixteen slots; the golden
// file holds three stores and a clear of a fresh list.
TEST_F (WindowFavouritesTest, EveryChangeOfTheApplicationListRewritesTheFavouritesFile)
{
    auto& w = *gui();
    auto const file = favourites_file();
    // Without a file the first step starts from an empty string and has to create it.
    file.deleteFile();

    // The browser's patch gets cutoff 70 and the editor 33, so the golden file tells a store from
    // the browser from a "+".
    slot (7).set_val ("/s1/filter/cutoff", 70, false);
    slot (7).set_name ("Browser Seven", Rename::name_only);
    param ("/s1/filter/cutoff").set_val (33);

    struct Step { char const* what; std::function<void()> act; };
    // The order matters to the golden comparison: the last step clears what the third stored, and
    // slots 1 and 6 keep their names. The lambdas look their slot up when they run.
    Step const steps[] = {
        { "+ on 1", [&] { press (panel_slot (0), panel_slot (0).store_button); } },
        { "browser store on 6", [&] { w.pb_store_favourite (5, false, &slot (7)); } },
        { "+ on 16", [&] { press (panel_slot (15), panel_slot (15).store_button); } },
        { "X on 16", [&] { press (panel_slot (15), panel_slot (15).clear_button); } },
    };

    for (auto const& s : steps)
    {
        SCOPED_TRACE (s.what);
        auto const before = file.existsAsFile() ? file.loadFileAsString() : juce::String();
        s.act();
        ASSERT_TRUE (file.existsAsFile());
        EXPECT_NE (file.loadFileAsString(), before);
        auto const xml = juce::parseXML (file);
        ASSERT_NE (xml, nullptr);
        EXPECT_EQ (xml->getTagName(), "Favourites");
        // The count is already full after the first step, when only one slot has been stored.
        EXPECT_EQ (xml->getNumChildElements(), Favourites::slots_per_list);
    }

    // Nothing pressed this slot's own buttons: the store went through the window's call.
    EXPECT_EQ (panel_slot (5).name_button.getButtonText(), "Browser Seven") << "the browser's store refreshes the panel";

    // Found from this source's own path: from tests/window/patches up to tests/window, then data.
    // The source tree must therefore be in place when the test runs.
    auto const golden = juce::File (__FILE__).getParentDirectory().getSiblingFile ("data").getChildFile ("favourites_golden.xml");
    ASSERT_TRUE (golden.existsAsFile()) << golden.getFullPathName();
    juce::MemoryBlock written, expected;
    ASSERT_TRUE (file.loadFileAsData (written) && golden.loadFileAsData (expected));
    // The bytes decide, so line ends count too; the texts are loaded only to word the failure.
    EXPECT_TRUE (written == expected) << first_difference (file.loadFileAsString(), golden.loadFileAsString());
    EXPECT_TRUE (file.loadFileAsString().contains ("\r\n"));
    // With each CR LF pair removed, a remaining LF would be a bare one. The line before is needed
    // because a text without line breaks would pass this check.
    EXPECT_FALSE (file.loadFileAsString().replace ("\r\n", "").contains ("\n")) << "every line ends in CR LF";
}

TEST_F (WindowFavouritesTest, ThePluginListNeverTouchesTheFile)
{
    auto& w = *gui();
    auto const file = favourites_file();
    file.deleteFile();
    param ("/s1/filter/cutoff").set_val (44);

    press (panel_slot (3, true), panel_slot (3, true).store_button);
    w.pb_store_favourite (4, true, &slot (2));
    press (panel_slot (3, true), panel_slot (3, true).clear_button);

    EXPECT_FALSE (file.exists());
    // The "X" came after the "+", so the slot has lost its name but still holds the 44 it
    // captured.
    EXPECT_EQ (favourite_value (3, "/s1/filter/cutoff", true), 44);
    EXPECT_EQ (favourite (3, true).get_name (Name::plain), "<Empty>");
    EXPECT_EQ (favourite (4, true).get_values(), slot (2).get_values());
}

TEST_F (WindowFavouritesTest, SlotsOutsideTheListAreRefusedAndChangeNothing)
{
    auto& w = *gui();
    auto const file = favourites_file();
    file.deleteFile();
    auto const cutoff = value ("/s1/filter/cutoff");

    // Valid indices run from 0 to slots_per_list - 1, so these are the nearest one on each side
    // and one far beyond.
    for (bool plugin : { false, true })
        for (int index : { -1, Favourites::slots_per_list, 1000 })
        {
            SCOPED_TRACE (juce::String (plugin ? "plug-in " : "application ") + juce::String (index));
            w.store_favourite (index, plugin, nullptr);
            w.pb_store_favourite (index, plugin, &slot (1));
            w.clear_favourite (index, plugin);
            w.favourite_selected (index, plugin);
            exchange();
            EXPECT_FALSE (file.exists());
            EXPECT_TRUE (sysex_got().empty());
            EXPECT_EQ (value ("/s1/filter/cutoff"), cutoff);
        }

    // Catches a bad index that was clamped or wrapped onto a real slot instead of being refused.
    for (bool plugin : { false, true })
        for (int i = 0; i < Favourites::slots_per_list; ++i)
            EXPECT_EQ (favourite (i, plugin).get_name (Name::plain), "<Empty>");
}

//==============================================================================================
// Recall

// The name recalls into the part in view, and the device's edit buffer of that part receives
// the favourite's image; a cleared favourite still recalls its values. The part is compared
// with the slot the bar still names (which Store would write), not with the favourite: it shows
// changed where the favourite differs from that slot.
TEST_F (WindowFavouritesTest, ANameRecallsIntoThePartInViewAndTheDeviceGetsItsImage)
{
    auto& w = *gui();
    auto& fave = favourite (4);
    fave.set_val ("/s1/filter/cutoff", 55, false);
    fave.set_name ("Fave Four", Rename::name_only);
    // The slot was filled directly, not through the window, so the panel is populated again before
    // its name button is pressed.
    w.get_favourites().populate (false);
    auto const first_before = value ("/s1/filter/cutoff");
    // If the part already held 55, the recall would prove nothing.
    ASSERT_NE (first_before, 55);

    struct Case { int part; bool clear_first; int cutoff; };
    // The third case returns to part 1, which holds 55 from the first, so it uses 56 to make the
    // recall visible.
    Case const cases[] = { { 1, false, 55 }, { 0, false, 55 }, { 1, true, 56 } };

    for (auto const& c : cases)
    {
        SCOPED_TRACE (juce::String (c.part) + (c.clear_first ? " cleared" : ""));
        fave.set_val ("/s1/filter/cutoff", c.cutoff, false);
        w.show_synth (c.part, false, false);
        // Cleared after the switch of part, so that what the device lists afterwards belongs to
        // this recall.
        m_device->clear_received();

        if (c.clear_first)
            w.clear_favourite (4, false);

        if (c.clear_first)
            w.favourite_selected (4, false);    // the panel disables the name of a cleared slot
        else
            letting_edits_go ([&] { press (panel_slot (4), panel_slot (4).name_button); });

        exchange();
        auto const key = juce::String (c.part == 0 ? "/s1" : "/s2") + "/filter/cutoff";
        EXPECT_EQ (value (key), c.cutoff);
        // A slot keeps its values under the "/s1" keys whichever part is in view, so
        // "/s2/filter/cutoff" is compared with the slot's "/s1/filter/cutoff", or with the default
        // if the slot lacks that key.
        auto const& held = slot (w.get_patch_bar()->m_current).get_values();
        auto const in_slot = held.count ("/s1/filter/cutoff") != 0 ? held.at ("/s1/filter/cutoff")
                                                                   : kel_midi::Preset::patch_default (param (key));
        EXPECT_EQ (param (key).stored_val, in_slot) << "compared with the bar's slot";
        EXPECT_TRUE (m_params->is_dirty()) << "the favourite is not the slot's patch (its name differs)";

        auto const image = image_of (fave);
        // Compared with a list of one message, so a second dump or one for the other part fails as
        // well.
        EXPECT_EQ (sysex_got(), std::vector<Bytes> { kf_test::EmulatedDevice::patch_dump (Mode::reruzov, c.part, image) });
        EXPECT_EQ (m_device->current_patch (c.part), image);
        EXPECT_EQ (w.get_patch_bar()->m_current_name, c.clear_first ? "<Empty>" : "Fave Four");
    }

    // Part 0 was recalled with 55 in the second case; the 56 sent to part 1 afterwards must not
    // reach it.
    EXPECT_EQ (value ("/s1/filter/cutoff"), 55) << "the first part kept its own recall";
}

//==============================================================================================
// The route: "Full", "Faves", then "+" on the first favourite

TEST_F (WindowFavouritesTest, ScreenshotOfThePanelAfterAPlus)
{
    auto& w = *gui();
    open_from_full (MainGUI_Base::item_faves);

    auto& panel = w.get_favourites();
    ASSERT_TRUE (shown (panel));
    param ("/s1/preset/name").set_val (juce::String ("Warm Keys"), kel_midi::Set::notify_dirty);
    auto& s = panel_slot (0);
    // triggerClick only posts the click, so the messages must be pumped before the name is read.
    s.store_button.triggerClick();
    kf_test::pump_pending();
    ASSERT_EQ (s.name_button.getButtonText(), "Warm Keys");

    // Every slot of the application list lies inside the panel, the panel inside the window.
    auto const window = w.getLocalBounds();
    // Converted to the window's coordinates, as the panel's own bounds start at 0, 0 and could not
    // be compared with the window's.
    auto const panel_area = w.getLocalArea (&panel, panel.getLocalBounds());
    EXPECT_TRUE (window.contains (panel_area)) << panel_area.toString();

    for (int i = 0; i < Favourites::slots_per_list; ++i)
    {
        SCOPED_TRACE (i);
        auto& f = panel_slot (i);
        EXPECT_TRUE (panel.getLocalBounds().contains (f.getBounds())) << f.getBounds().toString();
        EXPECT_GE (f.name_button.getHeight(), 14);
        EXPECT_GE (f.name_button.getWidth(), 60);
    }

    // Scale 1.0 makes one image pixel one component unit, so the areas measured below can be used
    // on the image unscaled.
    auto const image = w.createComponentSnapshot (w.getLocalBounds(), true, 1.0f);
    kf_test::save_png (image, "tools_favourites.png");

    // The filled slot's name is drawn enabled: more light pixels than an empty slot's name.
    auto const light = [&image, &w] (juce::Component& c)
    {
        return kf_test::pixels_near (image, w.getLocalArea (&c, c.getLocalBounds()), juce::Colours::white, 90);
    };
    // Only slot 0 was filled here, so slot 1 serves as the empty, disabled name to compare with.
    EXPECT_GT (light (s.name_button), light (panel_slot (1).name_button));
}

} // namespace
