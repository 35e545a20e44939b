// A patch load in the Reruzov window starts clean, whichever way the patch comes: the bar's "+",
// the bar's patch grid, the browser and a program change from the device. A randomise of the old
// patch can no longer be undone into the new one, and a section left in A/B drops its copy of
// the old patch instead of pasting it back; the device hears nothing of the old patch.

#include "kel_gui/perform/RandControls.h"
#include "kel_gui/presets/Presets_UI.h"
#include "kel_kfmod_reruzov/gui/MainGUI.h"
#include "kel_midi/patches/Preset.h"
#include "platform/Platform.h"
#include "support/views/ReruzovPages.h"

#include <gtest/gtest.h>

namespace
{

enum class Source { bar_next, bar_grid, browser, program_change };

class WindowPatchLoadTest : public kf_test::ReruzovPagesTest, public ::testing::WithParamInterface<Source>
{
protected:
    void SetUp() override
    {
        start_pages_quiet();
        rng = script_random_and_number_slots (cutoff_key);

        // Only the cutoffs are randomised.
        for (auto* p : m_params->get_params())
            if (p != nullptr)
                p->rand_b = p->key.endsWith ("/filter/cutoff");
    }

    kel_gui::Presets_UI& bar() const { return *gui()->get_patch_bar(); }
    kel_gui::RandControls& rand() const { return gui()->get_rand_controls(); }
    kel_gui::UIComponent_Section& filter() const { return *section_titled (*page (0), "Filter"); }

    void click (juce::Button& button)
    {
        button.triggerClick();
        kf_test::pump_pending();
        exchange();
    }

    // Loads the slot after the current one the way the source does.
    int load_next (Source source)
    {
        auto const target = bar().m_current + 1;

        switch (source)
        {
            case Source::bar_next:
                m_dialogs->script (kf_test::FakeDialogs::Answer (true));   // the edits may go
                click (bar().m_next);
                break;
            case Source::bar_grid:
                m_dialogs->script (kf_test::FakeDialogs::Answer (true));   // a pick asks too
                bar().m_patch_combo.select_grid_index (target, juce::sendNotificationSync);
                break;
            case Source::browser:
                gui()->pb_internal_selection (target, true, true);
                break;
            case Source::program_change:
                m_processor->get_app()->get_app_state().set_setting ("track_pc", 1);
                dynamic_cast<kel_kf::Reruzov::MainGUI&> (*gui()).set_selected_synth (0);
                m_device->send_unsolicited ({ 0xc0, (juce::uint8) target });
                break;
        }

        EXPECT_TRUE (kf_test::pump_until ([this, target] { settle(); return bar().m_current == target; }));
        exchange();
        return target;
    }

    // The cutoff values the device heard, from controls and from patch dumps of part 1.
    std::vector<int> cutoffs_sent() const
    {
        std::vector<int> got;

        for (auto const& bytes : device_got())
        {
            if (bytes.size() == 3 && bytes[0] == 0xb0 && bytes[1] == 74)
                got.push_back (bytes[2]);
            else if (bytes.size() > 9 + 64 && bytes[0] == 0xf0 && bytes[7] == 0x00)
                got.push_back (bytes[9 + 64]);
        }

        return got;
    }

    static constexpr char const* cutoff_key = "/s1/filter/cutoff";
    kf_test::ScriptedRandom* rng = nullptr;
};

TEST_P (WindowPatchLoadTest, ALoadedPatchKeepsItsValuesWhateverTheOldOneLeftBehind)
{
    // The old patch randomised (500 % 128 = 116), then its filter section put in A/B.
    rng->fallback = 500;
    click (rand().m_rand_button);
    ASSERT_EQ (value (cutoff_key), 116);
    ASSERT_TRUE (rand().m_undo_button.isEnabled());
    click (filter().ab_btn);
    ASSERT_TRUE (filter().ab_btn.getToggleState());

    m_device->clear_received();
    auto const loaded = load_next (GetParam());
    EXPECT_EQ (value (cutoff_key), loaded);
    EXPECT_FALSE (filter().ab_btn.getToggleState()) << "A/B ends with the old patch";
    EXPECT_FALSE (rand().m_undo_button.isEnabled()) << "nothing of the old patch to undo";
    EXPECT_EQ (m_params->num_rand_undo_steps(), 0u);

    for (auto const sent : cutoffs_sent())
        EXPECT_EQ (sent, loaded) << "the device hears only the new patch";

    // A click on Undo brings none of the old patch back.
    m_device->clear_received();
    click (rand().m_undo_button);
    EXPECT_EQ (value (cutoff_key), loaded);
    EXPECT_TRUE (device_got().empty());
}

// With double-click set to the patch (mode 3), a double-click on a control returns it to the
// value of the patch loaded last.
TEST_F (WindowPatchLoadTest, DoubleClickGoesBackToTheLoadedPatch)
{
    m_hub->dc_mode = 3;
    auto const loaded = load_next (Source::bar_grid);
    auto& slider = dynamic_cast<kel_gui::LabelSlider&> (*param (cutoff_key).control).slider;
    EXPECT_TRUE (slider.isDoubleClickReturnEnabled());
    EXPECT_EQ ((int) slider.getDoubleClickReturnValue(), loaded);
}

std::string test_name (::testing::TestParamInfo<Source> const& info)
{
    switch (info.param)
    {
        case Source::bar_next: return "BarNext";
        case Source::bar_grid: return "BarGrid";
        case Source::browser: return "Browser";
        case Source::program_change: return "ProgramChange";
    }

    return "";
}

INSTANTIATE_TEST_SUITE_P (EverySource, WindowPatchLoadTest,
                          ::testing::Values (Source::bar_next, Source::bar_grid, Source::browser, Source::program_change),
                          test_name);

} // namespace
