// What a musician stores is what the slot files hold, and the window says so: a slot file that
// cannot be written is reported on every route that writes one, and the edit and its marks stay;
// the bar names the patch a bank load brought in, and a rename of the loaded patch, so Store
// writes that name. Driven through the Reruzov window on the emulated device, with its slot
// files on disk.
//
// A slot file is made unwritable by a folder standing where the file goes: the tests may run as
// root, where a read-only mode stops no write, and the writer refuses to rename over a folder.

#include "kel_gui/presets/Audition.h"
#include "kel_gui/presets/PresetBrowser.h"
#include "kel_gui/presets/Presets_UI.h"
#include "kel_midi/Presets.h"
#include "kel_midi/patches/FileIO.h"
#include "kel_midi/patches/Preset.h"
#include "support/views/OpenMenus.h"
#include "support/views/ReruzovPages.h"

#include <gtest/gtest.h>

namespace
{

using Window = kel_gui::MainGUI_Base;
using Name = kel_app::Preset_Interface::Name;
using Rename = kel_app::Preset_Interface::Rename;
using Auto_Save = kel_app::AudioApp_Interface::Auto_Save;
using Kind = kel_platform::Dialogs::Kind;

class WindowStoredPatchTest : public kf_test::ReruzovPagesTest
{
protected:
    static constexpr char const* cutoff_key = "/s1/filter/cutoff";

    // Every slot named for its number ("Slot 3") with its number as cutoff, in its file; slot 0
    // in the editor.
    void SetUp() override
    {
        start_pages_quiet();

        for (int s = 0; s < m_bank->size(); ++s)
        {
            slot (s).set_val (cutoff_key, s, false);
            slot (s).set_name ("Slot " + juce::String (s), Rename::name_only);
            slot (s).to_sysex();
        }

        m_bank->set_update_hashes (true);
        ASSERT_TRUE (m_processor->get_app()->save_slot_files (-1, Auto_Save::slot_files_anyway).wasOk());
        bar().set_preset_names (true);
        bar().load_preset (0, true);
        settle_device();
        m_dialogs->clear();
    }

    void TearDown() override
    {
        for (int s = 0; s < m_bank->size(); ++s)
            if (m_bank->get_slot_file (s).isDirectory())
                m_bank->get_slot_file (s).deleteRecursively();

        juce::ModifierKeys::currentModifiers = {};
        m_dialogs->dismiss_all();
        kf_test::pump_pending();
    }

    void click (juce::Button& button, juce::ModifierKeys mods = {})
    {
        ASSERT_TRUE (button.isEnabled()) << "\"" << button.getButtonText() << "\" can be clicked";
        ReruzovPagesTest::click (button, mods);
    }

    // The Filter's cutoff turned to value on synth 1's page.
    void edit (int value)
    {
        auto* p = m_params->get_param_ (cutoff_key);
        auto* labelled = p != nullptr ? dynamic_cast<kel_gui::LabelSlider*> (p->control) : nullptr;
        ASSERT_NE (labelled, nullptr);
        labelled->slider.setValue (value, juce::sendNotificationSync);
        kf_test::pump_pending();
        settle_device();
    }

    int editor_cutoff() const { return m_params->get_param_ (cutoff_key)->val; }

    // A folder where the slot's file goes: no write can replace it, as root too.
    void block (int s) const
    {
        ASSERT_TRUE (slot_file (s).deleteFile());
        ASSERT_TRUE (slot_file (s).createDirectory().wasOk());
    }

    // The name a slot's file holds ("" when it holds none).
    juce::String name_in_file (int s) const
    {
        auto const root = juce::parseXML (slot_file (s));
        auto const* patch = root != nullptr ? root->getChildByName ("Patch") : nullptr;
        return patch != nullptr ? patch->getStringAttribute ("name") : juce::String();
    }

    // The warnings that named a file that could not be written.
    std::vector<juce::String> write_warnings() const
    {
        std::vector<juce::String> texts;

        for (auto const& r : m_dialogs->records())
            if (r.kind == Kind::warning && r.title == "Cannot Store")
                texts.push_back (r.text);

        return texts;
    }

    // Whether an information alert with this title was shown.
    bool told (juce::String const& title) const
    {
        auto const& r = m_dialogs->records();
        return std::any_of (r.begin(), r.end(), [&title] (auto const& d) { return d.kind == Kind::info && d.title == title; });
    }

    // The keys that make a bank button work on a folder.
    std::pair<bool, bool> folder_keys() const
    {
        auto const combined = m_processor->get_app()->get_app_state().get_switch ("combine_preset_buttons");
        return combined ? std::pair<bool, bool> { false, true } : std::pair<bool, bool> { true, false };
    }

    bool store_is_red() const
    {
        return bar().is_dirty()
               && bar().m_store.findColour (juce::TextButton::buttonColourId) == juce::Colour (kel_gui::Presets_UI::modified_colour);
    }

    juce::String bar_text() const { return bar().m_patch_combo.getText(); }

    // The organiser open, the cell clicked (it loads), its menu's item pressed.
    void organiser_menu (int cell, juce::String const& caption)
    {
        open_organiser();
        click_cell (browser().organiser_grid, cell);
        settle_device();
        click_cell (browser().organiser_grid, cell, juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier));
        ASSERT_TRUE (kf_test::pump_until ([] { return kf_test::menu_open(); }));
        ASSERT_NE (kf_test::open_menu_item (caption), nullptr)
            << "no item \"" << caption << "\" among " << kf_test::open_menu_captions().joinIntoString (" | ");
        ASSERT_TRUE (kf_test::press_menu_item (caption));
        ASSERT_TRUE (kf_test::pump_until ([] { return ! kf_test::menu_open(); }));
        ASSERT_TRUE (kf_test::pump_until ([this] { return bar().get_bulk_task() == nullptr; }, 30000));
        m_dialogs->join_tasks();
        kf_test::pump_pending();
        settle_device();
    }

    // The organiser switched off (Store works on the bar's slot again).
    void close_organiser()
    {
        if (shown (browser().organiser_grid))
        {
            browser().organise_button.triggerClick();
            kf_test::pump_pending();
        }

        ASSERT_FALSE (shown (browser().organiser_grid));
    }

    void open_organiser()
    {
        if (! shown (browser()))
            open_from_full (Window::item_browse);

        if (! shown (browser().organiser_grid))
        {
            browser().organise_button.triggerClick();
            kf_test::pump_pending();
        }

        ASSERT_TRUE (shown (browser().organiser_grid));
    }

    // The audition panel opened from the bar, a label SHIFT-clicked (which renames its slot).
    void audition_shift_click (int s)
    {
        bar().buttonClicked (&bar().m_audition);
        kf_test::pump_pending();
        auto* panel = gui()->get_audition();
        ASSERT_NE (panel, nullptr);
        ASSERT_TRUE (panel->isVisible());
        auto* label = panel->slot_labels[s];   // the first page shows slot 1 on
        ASSERT_NE (label, nullptr);
        ASSERT_TRUE (label->getText().startsWith (juce::String (s + 1) + ": ")) << label->getText();
        panel->label_clicked (label, label->getText(), juce::ModifierKeys::shiftModifier, false);
        kf_test::pump_pending();
        panel->close();
        kf_test::pump_pending();
    }

    // The editor's patch name of part 1, as its name parameters show it and keep it as stored.
    std::pair<juce::String, juce::String> editor_name() const
    {
        for (auto* p : m_params->get_params())
            if (p != nullptr && p->sysex_type == kel_midi::SysexType::name && p->sysex_index == 0)
                return { p->text_val, p->stored_text };

        return { "(no name parameter)", {} };
    }

    // The current slot typed over in the bar's patch list.
    void type_in_bar (juce::String const& name)
    {
        bar().m_patch_combo.setText (name, juce::sendNotificationSync);
        kf_test::pump_pending();
    }
};

//==============================================================================================
// A slot file that cannot be written

// Every route that writes a slot file, with that file unwritable: an alert names the file and
// why; the slot keeps its patch and name, in the bank and on disk; no other file changes; a
// store keeps the editor's edit with Store red, as it was before.
TEST_F (WindowStoredPatchTest, AFailedSlotWriteIsReportedAndLosesNothing)
{
    enum class Kept { edit, name, bank };

    struct Case
    {
        char const* what;
        int blocked;                            // the slot whose file cannot be written
        std::function<void()> act;
        Kept kept;                              // what must be as before the act
        int editor_cutoff = -1;                 // the editor's cutoff after the act; -1: not checked
    };

    auto const xml_bank = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("stored_bank.xml");
    auto const syx_bank = xml_bank.withFileExtension ("syx");

    Case const cases[] = {
        { "Store", 0, [this] { edit (90); click (bar().m_store); }, Kept::edit, 90 },
        { "SHIFT-Store with a new name", 0,
          [this] { edit (91); m_dialogs->script (juce::String ("New Name")); click (bar().m_store, juce::ModifierKeys::shiftModifier); },
          Kept::edit, 91 },
        { "Store To slot 6", 5,
          [this]
          {
              edit (92);
              if (! shown (bar().m_store_to) && shown (bar().m_expand) && ! bar().is_expanded())
                  click (bar().m_expand);

              click (bar().m_store_to);
              ASSERT_TRUE (bar().is_storing_to());
              pick (5);
          },
          Kept::edit, 92 },
        { "Init", 0, [this] { edit (93); m_dialogs->script (true); click (bar().m_init); }, Kept::edit },
        { "rename typed in the bar's list", 0, [this] { type_in_bar ("Typed Name"); }, Kept::name },
        { "organiser Rename...", 11,
          [this] { m_dialogs->script (juce::String ("Kept Name")); organiser_menu (11, "Rename..."); }, Kept::name },
        { "organiser Init selected", 11, [this] { organiser_menu (11, "Init selected"); }, Kept::name },
        { "audition SHIFT-click rename", 11,
          [this] { m_dialogs->script (juce::String ("Kept Name")); audition_shift_click (11); }, Kept::name },
        { "Load Bank (XML)", 3,
          [this, xml_bank]
          {
              ASSERT_TRUE (kel_midi::FileIO::save_bank_file (xml_bank, *m_bank, 0, m_bank->size(), false));
              slot (3).set_name ("Changed Here", Rename::name_only);
              m_dialogs->script (xml_bank);
              m_dialogs->script (true);
              bar().load_bank_pressed (false, false);
              kf_test::pump_pending();
              settle_device();
          },
          Kept::bank },
        { "Load Sysex Bank", 3,
          [this, syx_bank]
          {
              m_dialogs->script (syx_bank);
              bar().save_sysex_bank_pressed (false);
              kf_test::pump_pending();
              m_dialogs->clear_script();
              m_dialogs->script (syx_bank);
              m_dialogs->script (true);
              bar().load_sysex_bank_pressed (false);
              kf_test::pump_pending();
              settle_device();
          },
          Kept::bank },
    };

    for (auto const& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto const before = slot_files();
        auto const old_name = "Slot " + juce::String (c.blocked);
        auto const editor_name_before = editor_name();
        block (c.blocked);
        m_dialogs->clear();

        c.act();
        kf_test::pump_pending();

        auto const warnings = write_warnings();
        ASSERT_EQ (warnings.size(), 1u) << "one alert says what was not stored";
        EXPECT_TRUE (warnings.front().contains (slot_file (c.blocked).getFullPathName())) << warnings.front();
        EXPECT_TRUE (warnings.front().contains ("is a folder")) << warnings.front();
        EXPECT_TRUE (slot_file (c.blocked).isDirectory()) << "nothing was written in its place";
        EXPECT_FALSE (told ("Load Bank")) << "no success is claimed";

        auto const after = slot_files();

        for (int s = 0; s < m_bank->size(); ++s)
            if (s != c.blocked)
                EXPECT_EQ (after[(size_t) s], before[(size_t) s]) << "slot " << s + 1 << "'s file";

        if (c.kept != Kept::bank)
        {
            EXPECT_EQ (slot (c.blocked).get_name (Name::plain), old_name) << "the slot keeps its name";
            EXPECT_EQ (slot (c.blocked).get_val (cutoff_key), c.blocked) << "the slot keeps its patch";
        }

        if (c.kept == Kept::edit)
        {
            EXPECT_TRUE (store_is_red()) << "the edit is still an edit";
            EXPECT_EQ (bar().m_current, 0) << "the bar stays on the slot it had";
            EXPECT_EQ (bar_text(), "1: Slot 0");

            // The stores keep the editor's name too (Init's edit is the initialised patch).
            if (c.editor_cutoff != -1)
            {
                EXPECT_EQ (editor_cutoff(), c.editor_cutoff) << "the editor keeps the edit";
                EXPECT_EQ (editor_name(), editor_name_before) << "the editor's patch keeps its name, as shown and as stored";
            }
        }

        // The file writable again, the next store writes it.
        ASSERT_TRUE (slot_file (c.blocked).deleteRecursively());
        ASSERT_TRUE (m_processor->get_app()->save_slot_files (c.blocked, Auto_Save::none).wasOk());
        EXPECT_EQ (name_in_file (c.blocked), slot (c.blocked).get_name (Name::plain));

        // The next case starts from the stored slots with slot 0 in the editor.
        for (int s = 0; s < m_bank->size(); ++s)
        {
            slot (s).set_val (cutoff_key, s, false);
            slot (s).set_name ("Slot " + juce::String (s), Rename::name_only);
        }

        ASSERT_TRUE (m_processor->get_app()->save_slot_files (-1, Auto_Save::none).wasOk());
        close_organiser();
        m_dialogs->dismiss_all();
        m_dialogs->clear_script();
        bar().set_preset_names (true);
        bar().load_preset (0, true);
        settle_device();
    }
}

// A Store that could not write its slot leaves Store red; once the file can be written, Store
// writes the edit and the bar is clean.
// Store To, plain and with SHIFT (a name asked for after the pick), from the patch list and from
// the patch grid: the edit goes into the slot picked, under the editor's name or the name typed,
// and no other slot file changes. The name field opens with the editor's name, as the one prompt.
TEST_F (WindowStoredPatchTest, StoreToWritesTheSlotPickedOnEveryRoute)
{
    enum class Route { patch_list, patch_grid };
    struct Case { char const* name; Route route; bool shift; int target; };
    Case const cases[] = {
        { "Store To, patch list", Route::patch_list, false, 8 },
        { "SHIFT-Store To, patch list", Route::patch_list, true, 8 },
        { "Store To, patch grid", Route::patch_grid, false, 11 },
        { "SHIFT-Store To, patch grid", Route::patch_grid, true, 11 },
    };

    for (auto const& c : cases)
    {
        SCOPED_TRACE (c.name);
        bar().load_preset (0, true);
        settle_device();
        m_dialogs->clear();
        edit (70 + c.target);
        auto const before = slot_files();

        if (! shown (bar().m_store_to) && shown (bar().m_expand) && ! bar().is_expanded())
            click (bar().m_expand);

        click (bar().m_store_to, c.shift ? juce::ModifierKeys::shiftModifier : juce::ModifierKeys());
        ASSERT_TRUE (bar().is_storing_to());

        if (c.shift)
            m_dialogs->script (juce::String ("Ember"));

        if (c.route == Route::patch_list)
            pick (c.target);
        else
        {
            auto& grid = bar().m_viewer;
            ASSERT_LT (c.target, grid.get_num_labels());
            grid.label_clicked (grid.m_labels[c.target], {}, 0, false);
            kf_test::pump_pending();
            settle_device();
        }

        auto const name = c.shift ? juce::String ("Ember") : juce::String ("Slot 0");
        EXPECT_EQ (name_in_file (c.target), name);
        EXPECT_EQ (slot (c.target).get_name (Name::plain), name);
        EXPECT_EQ (bar().m_current, c.target);
        EXPECT_FALSE (bar().is_storing_to());

        auto const after = slot_files();
        ASSERT_EQ (after.size(), before.size());
        for (size_t s = 0; s < before.size(); ++s)
            if ((int) s != c.target)
                EXPECT_TRUE (after[s] == before[s]) << "slot " << s << " is left as it was";

        auto const prompts = std::count_if (m_dialogs->records().begin(), m_dialogs->records().end(),
                                            [] (auto const& r) { return r.kind == Kind::text_entry; });
        EXPECT_EQ (prompts, c.shift ? 1 : 0);

        if (c.shift && prompts == 1)
            EXPECT_EQ (m_dialogs->last().initial, "Slot 0") << "the field opens with the editor's name";

        // The slot goes back to its own name for the next case.
        slot (c.target).set_name ("Slot " + juce::String (c.target), Rename::name_only);
    }
}

TEST_F (WindowStoredPatchTest, StoreAfterAFailedStoreWritesTheEdit)
{
    block (0);
    edit (77);
    click (bar().m_store);
    ASSERT_EQ (write_warnings().size(), 1u);
    ASSERT_TRUE (store_is_red());

    ASSERT_TRUE (slot_file (0).deleteRecursively());
    click (bar().m_store);
    EXPECT_FALSE (bar().is_dirty());
    EXPECT_EQ (slot (0).get_val (cutoff_key), 77);
    EXPECT_TRUE (slot_file (0).loadFileAsString().contains ("Slot 0"));
    EXPECT_EQ (write_warnings().size(), 1u) << "no further alert";
}

//==============================================================================================
// Bank loads, then Store

// Each bank load brings "Slot 0" back into slot 1 while the bar names another patch there: the
// bar then names the loaded patch, and Store writes that name.
TEST_F (WindowStoredPatchTest, AfterABankLoadTheBarNamesTheLoadedPatchAndStoreKeepsIt)
{
    auto const temp = juce::File::getSpecialLocation (juce::File::userHomeDirectory);   // the test's own home
    auto const syx_file = temp.getChildFile ("stored_bank.syx");
    auto const syx_folder = temp.getChildFile ("stored_syx_folder");
    auto const xml_file = temp.getChildFile ("stored_bank.xml");
    auto const xml_folder = temp.getChildFile ("stored_xml_folder");

    struct Case
    {
        char const* what;
        std::function<void()> save;     // the bank written away while slot 1 is "Slot 0"
        std::function<void()> load;     // and read back once slot 1 is "Other"
    };

    auto const load = [this] (juce::File const& chosen, std::function<void()> press)
    {
        m_dialogs->script (chosen);
        m_dialogs->script (true);
        press();
        kf_test::pump_pending();
        settle_device();
    };

    Case const cases[] = {
        { "Load Sysex Bank",
          [&] { m_dialogs->script (syx_file); bar().save_sysex_bank_pressed (false); },
          [&] { load (syx_file, [this] { bar().load_sysex_bank_pressed (false); }); } },
        { "Load Sysex Bank from a folder",
          [&] { syx_folder.createDirectory(); m_dialogs->script (syx_folder); bar().save_sysex_bank_pressed (true); },
          [&] { load (syx_folder, [this] { bar().load_sysex_bank_pressed (true); }); } },
        { "Load Bank (XML)",
          [&] { ASSERT_TRUE (kel_midi::FileIO::save_bank_file (xml_file, *m_bank, 0, m_bank->size(), false)); },
          [&] { load (xml_file, [this] { bar().load_bank_pressed (false, false); }); } },
        { "Load Bank from a folder (XML)",
          [&]
          {
              xml_folder.createDirectory();
              m_dialogs->script (xml_folder);
              bar().save_bank_pressed (folder_keys().first, folder_keys().second);
          },
          [&] { load (xml_folder, [this] { bar().load_bank_pressed (folder_keys().first, folder_keys().second); }); } },
    };

    for (auto const& c : cases)
    {
        SCOPED_TRACE (c.what);
        syx_file.deleteFile();
        xml_file.deleteFile();
        syx_folder.deleteRecursively();
        xml_folder.deleteRecursively();
        m_dialogs->clear_script();

        // Each case saves the bank with slot 1 as "Slot 0", whatever the case before left.
        slot (0).set_name ("Slot 0", Rename::name_only);
        slot (0).to_sysex();
        c.save();
        kf_test::pump_pending();
        m_dialogs->clear_script();

        // Slot 1 becomes "Other", stored, in the bar.
        slot (0).set_name ("Other", Rename::name_only);
        slot (0).to_sysex();
        ASSERT_TRUE (m_processor->get_app()->save_slot_files (0, Auto_Save::none).wasOk());
        bar().set_preset_names (true);
        bar().load_preset (0, true);
        settle_device();
        ASSERT_EQ (bar_text(), "1: Other");

        c.load();
        m_dialogs->clear_script();

        EXPECT_EQ (slot (0).get_name (Name::plain), "Slot 0") << "the bank took the loaded patch";
        EXPECT_EQ (bar_text(), "1: Slot 0") << "the bar names it";
        EXPECT_EQ (name_in_file (0), "Slot 0");

        click (bar().m_store);
        EXPECT_EQ (name_in_file (0), "Slot 0") << "Store keeps the loaded name";
        EXPECT_EQ (slot (0).get_name (Name::plain), "Slot 0");
        EXPECT_EQ (bar_text(), "1: Slot 0");
        m_dialogs->dismiss_all();
    }
}

//==============================================================================================
// Renames of the loaded patch, then Store

// Slot 12 loaded, renamed "Kept Name" by each route: the bar names it so, and an edit stored (or
// a plain Store) writes "Kept Name" into Patch_11.xml.
TEST_F (WindowStoredPatchTest, ARenameOfTheLoadedPatchIsWhatStoreWrites)
{
    struct Case
    {
        char const* what;
        std::function<void()> rename;
        bool edit_first;
    };

    auto const shift_cmd = juce::ModifierKeys (juce::ModifierKeys::shiftModifier | juce::ModifierKeys::commandModifier);
    Case const cases[] = {
        { "organiser Rename..., then an edit", [this] { organiser_menu (11, "Rename..."); }, true },
        { "organiser Rename..., then a plain Store", [this] { organiser_menu (11, "Rename..."); }, false },
        { "organiser SHIFT+CTRL click",
          [this, shift_cmd]
          {
              open_organiser();
              click_cell (browser().organiser_grid, 11, shift_cmd);
              kf_test::pump_pending();
              settle_device();
          },
          true },
        { "audition SHIFT-click", [this] { audition_shift_click (11); }, true },
        { "typed in the bar's list", [this] { type_in_bar ("Kept Name"); }, true },
    };

    for (auto const& c : cases)
    {
        SCOPED_TRACE (c.what);
        slot (11).set_name ("Slot 11", Rename::name_only);
        ASSERT_TRUE (m_processor->get_app()->save_slot_files (11, Auto_Save::none).wasOk());
        bar().set_preset_names (true);
        bar().load_preset (11, true);
        settle_device();
        ASSERT_EQ (bar_text(), "12: Slot 11");

        m_dialogs->clear_script();
        m_dialogs->script (juce::String ("Kept Name"));
        c.rename();

        EXPECT_EQ (name_in_file (11), "Kept Name");
        EXPECT_EQ (bar_text(), "12: Kept Name") << "the bar names the renamed patch";

        close_organiser();

        if (c.edit_first)
            edit (50);

        click (bar().m_store);
        EXPECT_EQ (name_in_file (11), "Kept Name") << "Store keeps the new name";
        EXPECT_EQ (slot (11).get_name (Name::plain), "Kept Name");
        EXPECT_EQ (bar_text(), "12: Kept Name");
        EXPECT_FALSE (bar().is_dirty());

        if (c.edit_first)
            EXPECT_EQ (slot (11).get_val (cutoff_key), 50) << "the edit is stored";
        m_dialogs->dismiss_all();
    }
}

} // namespace
