// The route table of the patch bar's and the settings page's files: a sysex patch, a sysex bank
// and a folder of patches the test wrote loaded through the bar's choosers, and what the bar's
// Save Sysex Patch, Save Sysex Bank, Save Bank (to a file and, with SHIFT, to a folder) and the
// settings page's Save wrote, read back and parsed. Each load is checked against the test's own
// record of the patches it wrote (the editor, every slot's file, and both after a restart);
// each save against what the editor and the slots held; each row names exactly the files it
// may change.

#include "screen/ScreenLibrarySteps.h"
#include "screen/ScreenPatchFiles.h"
#include "screen/ScreenRouteSteps.h"

#include <gtest/gtest.h>

namespace
{

using kf_screen::Files;
using kf_screen::Fixture;
using kf_screen::Layout;
using kf_screen::Route;
using kf_screen::Stores;
using kf_screen::Texts;
namespace steps = kf_screen::library_steps;
namespace files = kf_screen::patch_files;
using files::Patch_Facts;

// Where the choosers open at a first start, and where the rows' files are.
juce::File documents (Fixture const& f) { return f.session.home().getChildFile ("Documents"); }

// The bar's name of the patch in the editor: "1: Init P1" names slot 1's "Init P1"; a patch
// from a file shows its name alone.
juce::String bar_name (Layout const& l)
{
    auto const text = steps::list_text (l);
    return text.contains (": ") ? text.fromFirstOccurrenceOf (": ", false, false) : text;
}

// The Filter's Cutoff and Res as the editor shows them, with the bar's name.
Patch_Facts editor_patch (Layout const& l)
{
    auto const* cutoff = l.with_name ("Cutoff", "MySlider");
    return { bar_name (l), cutoff != nullptr ? cutoff->text.getIntValue() : -1,
             steps::res_shown (l).isNotEmpty() ? steps::res_shown (l).getIntValue() : -1 };
}

// The editor shows this patch (its name in the bar), the Filter unmarked or marked as an edit.
void expect_editor (Fixture& f, Patch_Facts const& patch, bool marked)
{
    EXPECT_TRUE (f.wait ([&] (Layout const& l) { return editor_patch (l) == patch && steps::filter_marked (l) == marked; }, 60000))
        << "the editor shows " << ::testing::PrintToString (patch) << (marked ? ", marked" : ", unmarked") << ", not "
        << ::testing::PrintToString (editor_patch (f.last)) << (steps::filter_marked (f.last) ? ", marked" : ", unmarked");
}

// The box a file operation shows when it is done, answered.
void done_says (Fixture& f, juce::String const& text)
{
    ASSERT_TRUE (f.wait ([&] (Layout const& l) { return steps::dialog_text (l).contains (text); }, 60000))
        << "the box says \"" << text << "\": " << steps::dialog_text (f.last);
    f.session.save ("route_box_" + kf_screen::file_safe (text));
    steps::dialog_button (f, "OK");
}

// A load that replaces the editor asks first when the editor holds an edit (the device's patch
// fetched at its start): Ok. Either the question or the chooser opens.
void past_the_guard (Fixture& f, juce::String const& chooser)
{
    ASSERT_TRUE (f.wait ([] (Layout const& l) { return l.modal() != nullptr; }, 60000)) << "the chooser or a question opens";

    if (! steps::chooser_shows (f.last, chooser))
        steps::dialog_button (f, "Ok", false);
}

//==============================================================================
// Loads

// The test's bank of 64 known patches as the device's stores of its slots, back to back.
void write_known_sysex_bank (Fixture& f)
{
    files::Bytes bytes;

    for (int n = 1; n <= files::bank_slots; ++n)
    {
        auto const dump = files::slot_dump (n - 1, files::image_of (files::known_patch (n)));
        bytes.insert (bytes.end(), dump.begin(), dump.end());
    }

    ASSERT_TRUE (files::write_bytes (documents (f).getChildFile ("knownbank.syx"), bytes));
}

// Load Sysex Bank of the test's file: every slot holds the file's patch, the editor slot 1's.
Route load_sysex_bank_row (steps::Open_Answer answer)
{
    auto const loaded = [] (Fixture& f) {
        expect_editor (f, files::known_patch (1), false);
        EXPECT_TRUE (f.wait ([&] (Layout const&) { return files::slot_patch (f, files::bank_slots) == files::known_patch (files::bank_slots); }, 60000));
        files::expect_known_bank (f);
    };
    return steps::Row()
        .name ("Patch bar / Load Sysex Bank / " + steps::answer_text (answer)).page ("Faves")
        .setup ([] (Fixture& f) { write_known_sysex_bank (f); })
        .act ([answer] (Fixture& f) {
            steps::bar_click (f, "Load Sysex Bank");
            steps::open_in_chooser (f, "Load Sysex Bank", "knownbank", ".syx", answer);
            ASSERT_TRUE (f.wait ([] (Layout const& l) { return steps::dialog_text (l).contains ("Load knownbank.syx"); }, 60000))
                << "the load asks first: " << steps::dialog_text (f.last);
            steps::dialog_button (f, "Ok", false);
            done_says (f, "Loaded knownbank.syx");
        })
        .check ([loaded] (Fixture& f, Layout const&) { loaded (f); })
        .stores (Stores::something)
        .check_after_restart ([loaded] (Fixture& f, Layout const&) { loaded (f); })
        .may_change (files::every_slot_file())
        .before (steps::full);
}

Patch_Facts const known_single { "Known Patch", 33, 77 };

// Load Sysex Patch of the test's file: the editor holds it, as an edit of slot 1; no slot changes.
Route load_sysex_patch_row (steps::Open_Answer answer)
{
    return steps::Row()
        .name ("Patch bar / Load Sysex Patch / " + steps::answer_text (answer)).page ("Faves")
        .setup ([] (Fixture& f) {
            auto const dump = kf_test::EmulatedDevice::patch_dump (kf_test::EmulatedDevice::Mode::reruzov, 0, files::image_of (known_single));
            ASSERT_TRUE (files::write_bytes (documents (f).getChildFile ("knownpatch.syx"), dump));
        })
        .act ([answer] (Fixture& f) {
            steps::bar_click (f, "Load Sysex Patch");
            past_the_guard (f, "Load Sysex");
            steps::open_in_chooser (f, "Load Sysex", "knownpatch", ".syx", answer);
            done_says (f, "Loaded knownpatch.syx");
        })
        .check ([] (Fixture& f, Layout const&) {
            expect_editor (f, known_single, true);
            EXPECT_TRUE (f.store_is_red()) << "the editor differs from slot 1";
        })
        .before (steps::full);
}

// The same load with the device on: synth 1's edit buffer takes the file's patch, byte for byte.
Route load_sysex_patch_to_device_row()
{
    auto const image = files::image_of (known_single);
    return steps::Row()
        .name ("Patch bar / Load Sysex Patch / sent to the device").page ("Faves")
        .setup ([image] (Fixture& f) {
            ASSERT_TRUE (f.device_got (kf_test::EmulatedDevice::identity_request())) << "the app asked the device who it is";
            auto const dump = kf_test::EmulatedDevice::patch_dump (kf_test::EmulatedDevice::Mode::reruzov, 0, image);
            ASSERT_TRUE (files::write_bytes (documents (f).getChildFile ("knownpatch.syx"), dump));
            f.device().clear_received();
        })
        .act ([] (Fixture& f) {
            steps::bar_click (f, "Load Sysex Patch");
            past_the_guard (f, "Load Sysex");
            steps::open_in_chooser (f, "Load Sysex", "knownpatch", ".syx", steps::Open_Answer::typed);
            done_says (f, "Loaded knownpatch.syx");
        })
        .check ([image] (Fixture& f, Layout const&) {
            expect_editor (f, known_single, true);
            auto const dump = kf_test::EmulatedDevice::patch_dump (kf_test::EmulatedDevice::Mode::reruzov, 0, image);
            EXPECT_TRUE (f.device_got (dump, 60000)) << "synth 1's patch is replaced by the file's";
            EXPECT_EQ (files::image_differences (image, f.settled_device().current_patch (0)), "")
                << "the file's image against the device's edit buffer";
        })
        .before (steps::full);
}

//==============================================================================
// Saves: the file read back

// Slot 1 holds Res 5, stored, so that the bank holds a patch of the row's own.
void slot_1_res_5 (Fixture& f)
{
    kf_screen::route_steps::stored_res (f);
    ASSERT_TRUE (f.wait ([&] (Layout const&) { return files::slot_patch (f, 1).res == 5; }, 60000)) << "Store wrote Res 5 to slot 1";
}

// The file's patches, one a message, are the bank's: the device's store of each slot in turn.
void expect_sysex_bank (Fixture const& f, juce::File const& file)
{
    auto const messages = files::sysex_messages (file);
    ASSERT_EQ (messages.size(), (size_t) files::bank_slots) << "a message a slot";

    for (int slot = 0; slot < files::bank_slots; ++slot)
    {
        SCOPED_TRACE ("slot " + juce::String (slot + 1).toStdString());
        EXPECT_EQ (files::head_of (messages[(size_t) slot]), files::store_head (slot));
        EXPECT_EQ (files::facts_of_image (files::image_in (messages[(size_t) slot])), files::slot_patch (f, slot + 1));
    }
}

// The file's Patch elements are the bank's, slot by slot, in order.
void expect_xml_bank (Fixture const& f, juce::XmlElement const& holder)
{
    std::vector<Patch_Facts> patches;

    for (auto const* patch : holder.getChildWithTagNameIterator ("Patch"))
        patches.push_back (files::facts_of_patch (*patch));

    ASSERT_EQ (patches.size(), (size_t) files::bank_slots) << "a patch a slot";

    for (int n = 1; n <= files::bank_slots; ++n)
    {
        SCOPED_TRACE ("slot " + juce::String (n).toStdString());
        EXPECT_EQ (patches[(size_t) n - 1], files::slot_patch (f, n));
    }
}

Route save_sysex_patch_row()
{
    return steps::Row()
        .name ("Patch bar / Save Sysex Patch / Name typed / Return").page ("Faves")
        .setup ([] (Fixture& f) { kf_screen::route_steps::edit_res (f, 5); })
        .act ([] (Fixture& f) {
            steps::bar_click (f, "Save Sysex Patch");
            steps::answer_chooser (f, "Save Sysex", "routepatch");
            done_says (f, "Saved routepatch.syx");
        })
        .check ([] (Fixture& f, Layout const&) {
            auto const messages = files::sysex_messages (documents (f).getChildFile ("routepatch.syx"));
            ASSERT_EQ (messages.size(), (size_t) 1) << "one message";
            EXPECT_EQ (files::head_of (messages[0]), files::edit_head()) << "the device's edit buffer takes it";
            auto const shown = editor_patch (f.last);
            EXPECT_EQ (shown.res, 5);
            EXPECT_EQ (files::facts_of_image (files::image_in (messages[0])), shown) << "the file holds the editor's patch";
            EXPECT_TRUE (steps::filter_marked (f.last)) << "the edit stays an edit of slot 1";
        })
        .may_change ({ "Documents/routepatch.syx" })
        .check_files ([] (Files const& before, Files const& after) { steps::expect_written (before, after, "Documents/routepatch.syx"); })
        .before (steps::full);
}

// The XML bank file's patches are the bank's.
void expect_xml_bank_file (Fixture const& f, juce::File const& file)
{
    auto const root = files::parse (file);
    ASSERT_NE (root, nullptr) << "the bank file parses";
    expect_xml_bank (f, *root);
}

// The bar's save of the bank to a file, its name typed (slot 1 holding Res 5 first): the file,
// read back as its kind is read, holds the bank; it alone is written.
Route save_bank_file_row (juce::String const& button, juce::String const& file_name,
                          std::function<void (Fixture const&, juce::File const&)> holds_bank)
{
    auto const path = "Documents/" + file_name;
    return steps::Row()
        .name ("Patch bar / " + button + " / Name typed / Return").page ("Faves")
        .setup (slot_1_res_5)
        .act ([=] (Fixture& f) {
            steps::bar_click (f, button);
            steps::answer_chooser (f, button, file_name.upToLastOccurrenceOf (".", false, false));
            done_says (f, "Saved " + file_name);
        })
        .check ([=] (Fixture& f, Layout const&) {
            EXPECT_EQ (files::slot_patch (f, 1).res, 5);
            holds_bank (f, documents (f).getChildFile (file_name));
        })
        .may_change ({ path })
        .check_files ([path] (Files const& before, Files const& after) { steps::expect_written (before, after, path); })
        .before (steps::full);
}

//==============================================================================
// Folders of patches: SHIFT with Load Bank and Save Bank

// The folder's patch files, by name.
std::map<juce::String, juce::File> folder_files (juce::File const& folder)
{
    std::map<juce::String, juce::File> found;

    for (auto const& file : folder.findChildFiles (juce::File::findFiles, false, "*"))
        found[file.getFileName()] = file;

    return found;
}

// The patch of a folder's XML file; a name saying why when it holds none.
Patch_Facts xml_file_patch (juce::File const& file, int)
{
    auto const root = files::parse (file);
    auto const* patch = root != nullptr ? root->getChildByName ("Patch") : nullptr;
    return patch != nullptr ? files::facts_of_patch (*patch) : Patch_Facts { "(no patch in the file)", -1, -1 };
}

// The patch of a folder's sysex file, which is the device's store of slot n (from 1).
Patch_Facts sysex_file_patch (juce::File const& file, int n)
{
    auto const messages = files::sysex_messages (file);

    if (messages.size() != 1 || files::head_of (messages[0]) != files::store_head (n - 1))
        return { "(not one store of slot " + juce::String (n) + ")", -1, -1 };

    return files::facts_of_image (files::image_in (messages[0]));
}

// Slot n's file of the test's known folder, written as a slot file is (slot n's own file with
// the known name and values).
void write_known_xml (Fixture& f, juce::File const& file, int n)
{
    auto const root = files::parse (f.slot_file (n));
    auto* patch = root != nullptr ? root->getChildByName ("Patch") : nullptr;
    auto* values = patch != nullptr ? patch->getChildByName ("Parameters") : nullptr;
    ASSERT_NE (values, nullptr) << "slot " << n << "'s file parses";
    auto const known = files::known_patch (n);
    patch->setAttribute ("name", known.name);
    values->setAttribute ("Filter_Cutoff", known.cutoff);
    values->setAttribute ("Filter_Res", known.res);
    ASSERT_TRUE (file.replaceWithText (root->toString()));
}

// Slot n's file of the test's known folder as sysex: the device's store of the slot.
void write_known_sysex (Fixture&, juce::File const& file, int n)
{
    ASSERT_TRUE (files::write_bytes (file, files::slot_dump (n - 1, files::image_of (files::known_patch (n)))));
}

// A folder of patches, a file a slot named "<slot> - <name><extension>": the bar's buttons that
// SHIFT turns to it, their choosers, and how a file is read and how the test writes its own.
struct Folder_Form
{
    juce::String save, save_chooser, load, load_chooser, extension;
    std::function<Patch_Facts (juce::File const&, int)> read;
    std::function<void (Fixture&, juce::File const&, int)> write_known;
};

Folder_Form const xml_folder { "Save Bank", "Save Folder", "Load Bank", "Load Folder", ".xml", xml_file_patch, write_known_xml };
Folder_Form const sysex_folder { "Save Sysex Bank", "Save Sysex Folder", "Load Sysex Bank", "Load Sysex Folder", ".syx",
                                 sysex_file_patch, write_known_sysex };

// SHIFT with the save button, an empty folder picked: a file a slot, each holding the slot's
// patch; slot files unchanged.
Route save_folder_row (Folder_Form const& form)
{
    return steps::Row()
        .name ("Patch bar / SHIFT-" + form.save + " (folder) / Folder picked / Open").page ("Faves")
        .setup ([] (Fixture& f) {
            slot_1_res_5 (f);
            ASSERT_TRUE (documents (f).getChildFile ("savedfolder").createDirectory().wasOk());
        })
        .act ([form] (Fixture& f) {
            steps::bar_click (f, form.save, { "Shift_L" });
            steps::pick_in_chooser (f, form.save_chooser, "savedfolder", "Open");
        })
        .check ([form] (Fixture& f, Layout const&) {
            auto const folder = documents (f).getChildFile ("savedfolder");
            EXPECT_TRUE (f.wait ([&] (Layout const&) { return folder_files (folder).size() >= (size_t) files::bank_slots; }, 60000));
            auto const found = folder_files (folder);
            EXPECT_EQ (found.size(), (size_t) files::bank_slots) << "a file a slot";
            EXPECT_EQ (files::slot_patch (f, 1).res, 5);

            for (int n = 1; n <= files::bank_slots; ++n)
            {
                SCOPED_TRACE ("slot " + juce::String (n).toStdString());
                auto const slot = files::slot_patch (f, n);
                auto const file = found.find (juce::String (n) + " - " + slot.name + form.extension);
                ASSERT_NE (file, found.end()) << "the slot's file is named after it";
                EXPECT_EQ (form.read (file->second, n), slot);
            }
        })
        .may_change ({ "Documents/savedfolder/*" })
        .before (steps::full);
}

// SHIFT with the load button, the test's folder of 64 known patches picked: every slot holds its
// file's patch, the editor slot 1's, and so after a restart.
Route load_folder_row (Folder_Form const& form)
{
    auto const loaded = [] (Fixture& f) {
        expect_editor (f, files::known_patch (1), false);
        files::expect_known_bank (f);
    };
    return steps::Row()
        .name ("Patch bar / SHIFT-" + form.load + " (folder) / Folder picked / Open").page ("Faves")
        .setup ([form] (Fixture& f) {
            auto const folder = documents (f).getChildFile ("knownfolder");
            ASSERT_TRUE (folder.createDirectory().wasOk());

            for (int n = 1; n <= files::bank_slots; ++n)
                ASSERT_NO_FATAL_FAILURE (form.write_known (f, folder.getChildFile (juce::String (n) + " - " + files::known_patch (n).name
                                                                                  + form.extension), n));
        })
        .act ([form] (Fixture& f) {
            steps::bar_click (f, form.load, { "Shift_L" });
            past_the_guard (f, form.load_chooser);
            steps::pick_in_chooser (f, form.load_chooser, "knownfolder", "Open");
        })
        .check ([loaded] (Fixture& f, Layout const&) { loaded (f); })
        .stores (Stores::something)
        .check_after_restart ([loaded] (Fixture& f, Layout const&) { loaded (f); })
        .may_change (files::every_slot_file())
        .before (steps::full);
}

// Load Sysex Bank of a file that holds no bank (a text saved under the name): the box says so,
// and no slot, nor the editor, changes.
Route load_sysex_bank_refused_row()
{
    return steps::Row()
        .name ("Patch bar / Load Sysex Bank / a file that is no bank").page ("Faves")
        .setup ([] (Fixture& f) { ASSERT_TRUE (documents (f).getChildFile ("notabank.syx").replaceWithText ("a shopping list\n")); })
        .act ([] (Fixture& f) {
            steps::bar_click (f, "Load Sysex Bank");
            steps::open_in_chooser (f, "Load Sysex Bank", "notabank", ".syx", steps::Open_Answer::typed);
            done_says (f, "Not a valid sysex bank file");
        })
        .check ([] (Fixture& f, Layout const&) {
            EXPECT_TRUE (steps::list_text (f.last) == "1: Init P1" && ! steps::filter_marked (f.last))
                << "the editor keeps slot 1: " << steps::list_text (f.last);
            EXPECT_EQ (files::slot_patch (f, 1), (Patch_Facts { "Init P1", files::default_cutoff, files::default_res }));
        })
        .before (steps::full);
}

//==============================================================================
// The settings page's Save: the settings, the bank and the sessions in one file

// The settings file's values by name.
std::map<juce::String, juce::String> settings_values (Fixture const& f)
{
    std::map<juce::String, juce::String> values;
    auto const root = files::parse (f.session.home().getChildFile (".config/Knobforge-Reruzov/Knobforge-Reruzov.properties"));

    if (root != nullptr)
        for (auto const* value : root->getChildWithTagNameIterator ("VALUE"))
            values[value->getStringAttribute ("name")] = value->getStringAttribute ("val");

    return values;
}

bool show_vals_on (Layout const& l)
{
    auto const* t = l.with_name ("Show Vals", "ToggleButton");
    return t != nullptr && t->has_flag ("on");
}

Route settings_save_row()
{
    return steps::Row()
        .name ("Settings / Save / Name typed / Return").page ("Settings")
        .before ([] (Fixture& f) {
            steps::full (f);
            kf_screen::open_page (f, "Faves");
            slot_1_res_5 (f);
        })
        .setup ([] (Fixture& f) {
            auto const toggle = steps::settings_control (f, "Show Vals", "ToggleButton");
            ASSERT_FALSE (toggle.bounds.isEmpty());
            f.session.click (toggle.centre());
            ASSERT_TRUE (f.wait (show_vals_on));
            ASSERT_TRUE (f.wait ([&] (Layout const&) { return settings_values (f)["show_vals"] == "1"; }, 60000))
                << "the settings file holds Show Vals on";
        })
        .act ([] (Fixture& f) {
            auto const item = steps::settings_control (f, "Save", "TextButton");
            ASSERT_FALSE (item.bounds.isEmpty());
            f.session.click (item.centre());
            steps::answer_chooser (f, "Save All", "routeall");
        })
        .check ([] (Fixture& f, Layout const&) {
            auto const root = files::parse (documents (f).getChildFile ("routeall.xml"));
            ASSERT_NE (root, nullptr) << "the file parses";
            auto const* properties = root->getChildByName ("General") != nullptr ? root->getChildByName ("General")->getChildByName ("Properties")
                                                                                : nullptr;
            ASSERT_NE (properties, nullptr) << "the file holds the settings";
            std::map<juce::String, juce::String> saved;

            for (auto const* p : properties->getChildWithTagNameIterator ("Property"))
                saved[p->getStringAttribute ("name")] = p->getStringAttribute ("val");

            EXPECT_EQ (saved["show_vals"], "1") << "Show Vals is saved on";

            // Every setting the app keeps in its settings file is saved with the value it holds.
            for (auto const& [name, value] : settings_values (f))
                if (saved.count (name) != 0)
                {
                    SCOPED_TRACE (name.toStdString());
                    EXPECT_EQ (saved[name], value);
                }

            expect_xml_bank (f, *root);
            auto const* sessions = root->getChildByName ("Sessions");
            ASSERT_NE (sessions, nullptr) << "the file holds the sessions";
            EXPECT_EQ (sessions->getNumChildElements(), 32) << "the 32 sessions";
        })
        .may_change ({ "Documents/routeall.xml" })
        .check_files ([] (Files const& before, Files const& after) { steps::expect_written (before, after, "Documents/routeall.xml"); });
}

std::vector<Route> file_rows()
{
    using Answer = steps::Open_Answer;
    return {
        load_sysex_bank_row (Answer::picked),
        load_sysex_bank_row (Answer::typed),
        load_sysex_patch_row (Answer::picked),
        load_sysex_patch_row (Answer::typed),
        save_sysex_patch_row(),
        save_bank_file_row ("Save Sysex Bank", "routesysexbank.syx", expect_sysex_bank),
        // A name with "_" in it, as a musician's file names often have.
        save_bank_file_row ("Save Bank", "route_bank.xml", expect_xml_bank_file),
        save_folder_row (xml_folder),
        load_folder_row (xml_folder),
        save_folder_row (sysex_folder),
        load_folder_row (sysex_folder),
        load_sysex_bank_refused_row(),
        settings_save_row(),
    };
}

} // namespace

namespace kf_screen
{
KF_ROUTE_TABLE (Files, file_rows());
KF_DEVICE_ROUTE_TABLE (FilesDevice, std::vector<Route> { load_sysex_patch_to_device_row() });
}
