// A musician's choices that are kept in files of their own (the settings file: the zoom, the
// global XY pads, the control bank, the settings page's toggles, the keyboard's options; the
// patches' attributes file and the browser's database: a rating; the favourites; Settings'
// Save; the MIDI monitor's output) are said when their file cannot be written, and no success
// is claimed; a rating is there again after a restart. Driven through the Reruzov window on the
// emulated device.
//
// A file is made unwritable by a folder standing where it goes: the tests may run as root, where
// a read-only mode stops no write, and the writer refuses to rename over a folder.

#include "kel_audio_app/BrowserDB.h"
#include "kel_gui/keyboard/Keyboard.h"
#include "kel_gui/main/MainGUI_Base.h"
#include "kel_gui/monitor/MIDI_Monitor.h"
#include "kel_gui/presets/Favourites.h"
#include "kel_gui/perform/XYPanel.h"
#include "kel_gui/status/StatusBar.h"
#include "kel_kfmod_reruzov/gui/Reruzov_Setup.h"
#include "kel_midi/Presets.h"
#include "kel_midi/patches/FileIO.h"
#include "support/views/OpenMenus.h"
#include "support/views/ReruzovPages.h"

#include <gtest/gtest.h>

namespace
{

using Kind = kel_platform::Dialogs::Kind;

constexpr char const* failed_title = "Cannot open for writing";

class WindowStoredChoicesTest : public kf_test::ReruzovPagesTest
{
protected:
    void SetUp() override
    {
        start_pages_quiet();
        // The attributes file is written once, so it is the program's own file from here on.
        rate (1, "***");
        ASSERT_TRUE (attributes_file().existsAsFile());
        m_dialogs->clear();
    }

    void TearDown() override
    {
        unblock();
        m_dialogs->hold_open = false;
        m_dialogs->dismiss_all();
        kf_test::pump_pending();
    }

public:
    // The routes' table reaches these.
    juce::File settings_file() const { return m_processor->get_app()->get_app_state().get_settings_file()->getFile(); }
    juce::File attributes_file() const { return juce::File (m_bank->get_custom_attributes().path); }
    juce::File favourites_file() const
    {
        return juce::File (m_processor->get_app()->get_storage_root()).getChildFile ("favourites.xml");
    }
    kel_audio_app::BrowserDB& db() const
    {
        return *dynamic_cast<kel_audio_app::BrowserDB*> (m_processor->get_app()->get_browser_db (false));
    }
    juce::File database_file() const { return db().get_db_file(); }

    // A bank file of three patches in a folder of the home, searched and scanned; the browser
    // lists the stored patches.
    void show_stored_patches()
    {
        auto const folder = m_home.path().getChildFile ("My Patches");
        ASSERT_TRUE (folder.createDirectory());
        ASSERT_TRUE (kel_midi::FileIO::save_bank_file (folder.getChildFile ("Pads.xml"), *m_bank, 3, 3, false));
        db().add_path (folder.getFullPathName());
        db().scan();
        ASSERT_TRUE (kf_test::pump_until ([this] { return ! db().is_scanning(); }));
        kf_test::pump_pending();
        ASSERT_TRUE (database_file().existsAsFile());

        if (! shown (browser()))
            open_from_full (kel_gui::MainGUI_Base::item_browse);

        if (shown (browser().organiser_grid))
            browser().organise_button.triggerClick();

        browser().update_packs();

        if (browser().source_button.getButtonText() != "Storage")
            browser().source_button.triggerClick();

        kf_test::pump_pending();
        ASSERT_EQ (browser().source_button.getButtonText(), "Storage");
        ASSERT_TRUE (shown (browser().results_list));
    }

    // The first stored patch of the list rated in its right-click menu.
    void rate_stored (juce::String const& stars)
    {
        auto& list = browser().results_list;
        click_cell (list, list.get_first_index(), juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier));
        ASSERT_TRUE (kf_test::pump_until ([] { return kf_test::menu_open(); }));
        auto const caption = "Rating: " + stars;
        ASSERT_NE (kf_test::open_menu_item (caption), nullptr)
            << "no item \"" << caption << "\" among " << kf_test::open_menu_captions().joinIntoString (" | ");
        ASSERT_TRUE (kf_test::press_menu_item (caption));
        ASSERT_TRUE (kf_test::pump_until ([] { return ! kf_test::menu_open(); }));
        kf_test::pump_pending();
    }

    juce::File chosen_file() const { return m_home.documents().getChildFile ("everything.xml"); }
    juce::File monitor_file() const { return m_home.documents().getChildFile ("midi_mon.txt"); }
    kel_gui::StatusBar& status_bar() const { return *gui()->get_status_bar(); }

    // A folder where the file goes: no write can replace it, as root too.
    void block (juce::File const& file)
    {
        file.deleteFile();
        ASSERT_TRUE (file.createDirectory().wasOk());
        m_blocked = file;
    }

    void unblock()
    {
        if (m_blocked.isDirectory())
            m_blocked.deleteRecursively();

        m_blocked = juce::File();
    }

    // The organiser's cell clicked (its patch loads), then "Rating: <stars>" of its right-click
    // menu pressed.
    void rate (int cell, juce::String const& stars)
    {
        if (! shown (browser()))
            open_from_full (kel_gui::MainGUI_Base::item_browse);

        if (! shown (browser().organiser_grid))
        {
            browser().organise_button.triggerClick();
            kf_test::pump_pending();
        }

        ASSERT_TRUE (shown (browser().organiser_grid));
        letting_edits_go ([this, cell] { click_cell (browser().organiser_grid, cell); });
        settle_device();
        click_cell (browser().organiser_grid, cell, juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier));
        ASSERT_TRUE (kf_test::pump_until ([] { return kf_test::menu_open(); }));
        auto const caption = "Rating: " + stars;
        ASSERT_NE (kf_test::open_menu_item (caption), nullptr)
            << "no item \"" << caption << "\" among " << kf_test::open_menu_captions().joinIntoString (" | ");
        ASSERT_TRUE (kf_test::press_menu_item (caption));
        ASSERT_TRUE (kf_test::pump_until ([] { return ! kf_test::menu_open(); }));
        kf_test::pump_pending();
    }

    juce::String current_patch_name() const
    {
        auto const* patch = m_bank->get (m_bank->get_current(), kel_app::Presets_Interface::Lookup::in_memory);
        return patch != nullptr ? patch->get_name (kel_app::Preset_Interface::Name::plain) : juce::String();
    }

    std::vector<kf_test::FakeDialogs::Record> failures() const
    {
        std::vector<kf_test::FakeDialogs::Record> found;

        for (auto const& r : m_dialogs->records())
            if (r.title == failed_title)
                found.push_back (r);

        return found;
    }

protected:
    juce::File m_blocked;
};

struct Route
{
    char const* what;
    juce::File (WindowStoredChoicesTest::*target)() const;
    std::function<void (WindowStoredChoicesTest&, kel_gui::MainGUI_Base&)> act;
    char const* success_title;     // what the route says when it has written ("" when nothing)
    bool says_why = true;          // the alert gives the writer's reason besides the file
    bool chooser = false;          // a file chooser asks first (it is answered with the target)
    std::function<void (WindowStoredChoicesTest&)> prepare = {};   // before the file is blocked
};

// Each route with its file blocked: one alert names the file and why, while it is open nothing
// else is piled on it, nothing claims the write, and the folder is left as it was.
TEST_F (WindowStoredChoicesTest, AChoiceWhoseFileCannotBeWrittenIsSaid)
{
    auto* cutoff = m_params->get_param_ ("/s1/filter/cutoff");
    auto* resonance = m_params->get_param_ ("/s1/filter/res");
    ASSERT_TRUE (cutoff != nullptr && resonance != nullptr);

    Route const routes[] = {
        { "the zoom from the status bar", &WindowStoredChoicesTest::settings_file,
          [] (auto& t, auto& w) {
              t.status_bar().get_zoom_slider().setValue (1.3, juce::dontSendNotification);
              w.handleCommandMessage (kel_gui::MainGUI_Base::command_zoom);
          }, "" },
        { "a global XY pad's mapping", &WindowStoredChoicesTest::settings_file,
          [cutoff] (auto&, auto& w) { w.uic_map_xy (cutoff, true, 1, true, true); }, "" },
        { "a control-bank assignment", &WindowStoredChoicesTest::settings_file,
          [resonance] (auto&, auto& w) { w.uic_map_custom (resonance, 2, true); }, "" },
        { "a toggle of the settings page", &WindowStoredChoicesTest::settings_file,
          [] (auto&, auto& w) {
              w.get_settings_page()->track_pc_toggle.triggerClick();
          }, "" },
        { "the keyboard's Vel Sens", &WindowStoredChoicesTest::settings_file,
          [] (auto&, auto& w) {
              auto* keys = w.get_keyboard();
              ASSERT_NE (keys, nullptr);
              keys->vel_sens_button.triggerClick();
          }, "" },
        { "a rating from the organiser's menu", &WindowStoredChoicesTest::attributes_file,
          [] (auto& t, auto&) { t.rate (1, "*****"); }, "" },
        { "a rating of a stored patch (the browser's database)", &WindowStoredChoicesTest::database_file,
          [] (auto& t, auto&) { t.rate_stored ("*****"); }, "", true, false,
          [] (auto& t) { t.show_stored_patches(); } },
        { "a favourite stored with its \"+\"", &WindowStoredChoicesTest::favourites_file,
          [] (auto&, auto& w) { w.get_favourites().global_slots[2]->store_button.triggerClick(); }, "", false },
        { "Settings' Save to a place that cannot be written", &WindowStoredChoicesTest::chosen_file,
          [] (auto&, auto& w) { w.get_settings_page()->save_all_button.triggerClick(); }, "", false, true },
        { "the MIDI monitor's Save Output", &WindowStoredChoicesTest::monitor_file,
          [] (auto&, auto& w) {
              w.get_midi_monitor().save_output_button.triggerClick();
          }, "MIDI Monitor" },
    };

    for (auto const& r : routes)
    {
        SCOPED_TRACE (r.what);

        if (r.prepare)
        {
            r.prepare (*this);
            ASSERT_FALSE (HasFatalFailure());
        }

        auto const target = (this->*r.target)();
        block (target);
        m_dialogs->clear();

        // The musician has not closed the alert yet (a chooser must answer first, so it is left).
        if (r.chooser)
            m_dialogs->script (target);
        else
            m_dialogs->hold_open = true;

        r.act (*this, *gui());
        kf_test::pump_pending();

        auto const said = failures();
        EXPECT_EQ (said.size(), 1u) << m_dialogs->alerts().joinIntoString ("; ");

        if (! said.empty())
        {
            EXPECT_TRUE (said.front().text.contains (target.getFullPathName())) << said.front().text;
            if (r.says_why)
                EXPECT_TRUE (said.front().text.contains ("is a folder")) << said.front().text;
        }

        EXPECT_TRUE (target.isDirectory()) << "nothing was written in its place";

        if (juce::String (r.success_title).isNotEmpty())
            for (auto const& d : m_dialogs->records())
                EXPECT_NE (d.title, r.success_title) << "no success is claimed: " << d.text;

        m_dialogs->hold_open = false;
        m_dialogs->dismiss_all();
        kf_test::pump_pending();
        unblock();
    }
}

// A rating given in the organiser's menu is in the attributes file at once, and the patch has it
// again after the application was closed and started again.
TEST_F (WindowStoredChoicesTest, ARatingSurvivesARestart)
{
    rate (1, "****");
    auto const name = current_patch_name();
    auto const* kept = m_bank->get_custom_attributes().find (name);
    ASSERT_NE (kept, nullptr) << name;
    EXPECT_EQ (kept->rating, 3);
    EXPECT_TRUE (failures().empty()) << m_dialogs->alerts().joinIntoString ("; ");

    stop();
    start_pages_quiet();
    auto const* back = m_bank->get_custom_attributes().find (name);
    ASSERT_NE (back, nullptr) << name << " has its attributes after the restart";
    EXPECT_EQ (back->rating, 3);
}

} // namespace
