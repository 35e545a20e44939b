// The tips the status bar's "Help" lays over the Reruzov window, each tried in the window against
// the emulated device as a musician tries it. Tips that need real keys and a real pointer are
// tried on a real screen (tests/screen); every other tip has its check here, and a tip with
// neither fails.

#include "kel_gui/presets/PresetBrowser.h"
#include "kel_gui/presets/Presets_UI.h"
#include "kel_gui/setup/Setup.h"
#include "support/views/HeldKeys.h"
#include "support/views/ReruzovPages.h"

#include <gtest/gtest.h>

#include <optional>

namespace
{

using kel_gui::MainGUI_Base;
using kel_gui::Presets_UI;
using Answer = kf_test::FakeDialogs::Answer;
using Name = kel_app::Preset_Interface::Name;
using Mods = juce::ModifierKeys;

class WindowHelpTest : public kf_test::ReruzovPagesTest
{
protected:
    void SetUp() override { start_pages_quiet(); }

    Presets_UI& bar() const { return *gui()->get_patch_bar(); }

    // A bar button clicked with keys held; the bar's questions take the scripted answers.
    void click_held (juce::Button& button, int keys)
    {
        kf_test::Held_Keys held (keys);
        button.triggerClick();
        kf_test::pump_pending();
    }

    // The sub-panel item, from "Full" unless its bar is open already.
    void open_panel (MainGUI_Base::Item item)
    {
        auto& button = gui()->get_item (item);

        if (! shown (button))
            return open_from_full (item);

        button.triggerClick();
        kf_test::pump_pending();
    }

    // The first question after a click, past the offer to discard the patch's changes; it takes
    // the answer (none: cancelled).
    juce::String question_after (juce::Button& button, int keys, std::optional<Answer> answer = {})
    {
        m_dialogs->clear();
        m_dialogs->hold_open = true;
        click_held (button, keys);

        while (m_dialogs->num_open() > 0 && m_dialogs->last().title.startsWith ("Discard Changes"))
        {
            m_dialogs->script (Answer (true));
            m_dialogs->answer_open();
            kf_test::pump_pending();
        }

        auto const title = m_dialogs->num_open() > 0 ? m_dialogs->last().title : juce::String();

        if (answer.has_value())
            m_dialogs->script (*answer);

        answer.has_value() ? (void) m_dialogs->answer_open() : m_dialogs->dismiss_all();
        m_dialogs->hold_open = false;
        kf_test::pump_pending();
        return title;
    }

    void settings()
    {
        open_panel (MainGUI_Base::item_settings);
        EXPECT_TRUE (shown (*gui()->get_settings_page()));
    }

    void shift_clicks_act_on_all_patches()
    {
        struct Case
        {
            juce::Button& button;
            char const* question;
        };

        for (auto const& c : { Case { bar().m_fetch, "Fetch All Patches" }, Case { bar().m_upload, "Upload All Patches" },
                               Case { bar().m_init, "Initialise All Patches" } })
        {
            EXPECT_EQ (question_after (c.button, Mods::shiftModifier), c.question);
        }
    }

    void load_and_save_tooltips_name_their_alternatives()
    {
        for (auto* b : { &bar().m_load_bank, &bar().m_save_bank, &bar().m_load, &bar().m_save })
        {
            if (! shown (*b))
                continue;

            SCOPED_TRACE (b->getButtonText());
            EXPECT_TRUE (b->getTooltip().contains ("SHIFT")) << b->getTooltip();
        }
    }

    void shift_store_renames()
    {
        // Store renames the current slot.
        m_dialogs->script (Answer (juce::String ("Shifted Store")));
        click_held (bar().m_store, Mods::shiftModifier);
        EXPECT_EQ (slot (bar().m_current).get_name (Name::plain), "Shifted Store");

        // Store To renames the slot picked next.
        click_held (bar().m_store_to, Mods::shiftModifier);
        m_dialogs->script (Answer (juce::String ("Shifted Store To")));
        bar().m_patch_combo.setSelectedId (8, juce::sendNotificationSync);
        kf_test::pump_pending();

        EXPECT_EQ (slot (7).get_name (Name::plain), "Shifted Store To");
        EXPECT_FALSE (bar().m_store_to.getToggleState());
    }

    void shift_fetch_fetches_the_synth()
    {
        m_device->set_slot_patch (5, kf_test::EmulatedDevice::patch_image ("From The Synth", 9));
        m_dialogs->threaded_tasks = true;
        EXPECT_EQ (question_after (bar().m_fetch, Mods::shiftModifier, Answer (true)), "Fetch All Patches");
        ASSERT_TRUE (kf_test::pump_until ([&] { return bar().get_bulk_task() == nullptr; }, 60000));
        m_dialogs->join_tasks();
        exchange();
        EXPECT_EQ (slot (5).get_name (Name::plain), "From The Synth");
        m_dialogs->threaded_tasks = false;
    }

    void auto_upload_sends_a_stored_patch()
    {
        settings();
        auto& toggle = gui()->get_settings_page()->auto_upload_toggle;
        ASSERT_TRUE (shown (toggle));
        toggle.setToggleState (true, juce::sendNotificationSync);
        exchange();
        m_device->clear_received();
        bar().buttonClicked (&bar().m_store);
        kf_test::pump_pending();
        exchange();
        auto const got = m_device->received();
        EXPECT_TRUE (std::any_of (got.begin(), got.end(), [] (auto const& r) {
            return r.message.getRawDataSize() >= kf_test::EmulatedDevice::patch_size;
        })) << "the stored patch reaches the synth";
        toggle.setToggleState (false, juce::sendNotificationSync);
    }

    void browser_selects_with_keys()
    {
        open_panel (MainGUI_Base::item_browse);
        auto& browser = gui()->get_browser();
        auto& results = browser.results_list;
        ASSERT_TRUE (shown (results));
        click_cell (results, 3);
        click_cell (results, 5, Mods (Mods::commandModifier));
        EXPECT_EQ (results.get_selected_indexes(), (std::vector<int> { 3, 5 })) << "the command key adds";
        click_cell (results, 8, Mods (Mods::shiftModifier));
        EXPECT_EQ (results.get_selected_indexes(), (std::vector<int> { 3, 5, 6, 7, 8 })) << "Shift adds the range";
        EXPECT_GT (browser.build_rhm (false, 5).getNumItems(), 0) << "a right click offers options";
    }
};

TEST_F (WindowHelpTest, EveryLineKeepsItsPromise)
{
    // Tried by other tests: on the real screen (tests/screen) the zoom bar, the command key's
    // fine drag, the arrow keys over a hovered control, the right-click menu with MIDI learn,
    // the modifier clicks on section titles, the logo and the Help button; the organiser's drags
    // by WindowOrganiserTest.DropsMoveWholePatchesAndLoseNone.
    juce::StringArray const elsewhere { "There is a zoom bar", "Holding ", "Hover over a control", "Right click a control",
                                        "SHIFT clicking a section header", "CTRL clicking a section header",
                                        "Use the logo", "Use the HELP button", "In the Organiser, SHIFT-drag" };
    std::vector<std::pair<juce::String, std::function<void()>>> const here {
        { "Settings can be located", [this] { settings(); } },
        { "FETCH, UPLOAD & INIT", [this] { shift_clicks_act_on_all_patches(); } },
        { "LOAD & SAVE operations", [this] { load_and_save_tooltips_name_their_alternatives(); } },
        { "Patches can be renamed", [this] { shift_store_renames(); } },
        { "Start your journey", [this] { shift_fetch_fetches_the_synth(); } },
        { "Enable AUTO UPLOAD", [this] { auto_upload_sends_a_stored_patch(); } },
        { "In the Browser & Organiser", [this] { browser_selects_with_keys(); } },
    };

    auto const& entries = gui()->get_help_entries();
    EXPECT_EQ (entries.size(), 16);

    for (auto const& entry : entries)
    {
        SCOPED_TRACE (entry.text.toStdString());
        auto const text = entry.text.fromFirstOccurrenceOf (". ", false, false);
        auto const here_check = std::find_if (here.begin(), here.end(), [&] (auto const& c) { return text.startsWith (c.first); });
        auto const tried = std::any_of (elsewhere.begin(), elsewhere.end(), [&] (auto const& s) { return text.startsWith (s); });

        if (here_check != here.end())
            here_check->second();
        else
            EXPECT_TRUE (tried) << "no check for this line";
    }
}

} // namespace
