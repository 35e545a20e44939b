/*
 * Checks how custom scales travel between memory and the application's settings. Each scale has a
 * numbered setting, custom_scale_0 upwards, holding its name and then its notes, separated by
 * colons. Tests either seed m_state and call restore, or fill get_scales and call store, then look
 * at the other side.
 */
#include "kel_audio_app/AppState.h"
#include "kel_audio_app/CustomScales.h"
#include "kel_app/App_Base.h"
#include "support/platform/TempHome.h"

#include <gtest/gtest.h>

namespace
{

using kel_audio_app::CustomScales;
using Scale = CustomScales::CustomScale;

class CustomScalesTest : public kf_test::TempHomeTest
{
protected:
    // Must stay declared before m_scales, which is constructed from it: members are initialised in
    // declaration order.
    kel_audio_app::AppState m_state { nullptr, { "Knobforge-Reruzov", "Reruzov", "Reruzov" } };
    CustomScales m_scales { m_state };
};

TEST_F (CustomScalesTest, ParsesStoredText)
{
    // Notes from -1 to 12 survive parsing. In the Odd row -2 and 13 fall just outside, and the
    // last number does not fit 32 bits, leaving 5 and 11.
    struct Case { char const* text; Scale expected; };
    Case const cases[] = {
        { "Dorian:0:2:3:", { "Dorian", { 0, 2, 3 } } },
        { "Lyd:0:2:4", { "Lyd", { 0, 2, 4 } } },             // last note kept without trailing ':'
        { "Empty:", { "Empty", {} } },
        { "NameOnly", { "NameOnly", {} } },
        { "", { "", {} } },
        { "Odd::x:5:-2:13:11:99999999999:", { "Odd", { 5, 11 } } },   // empty, non-numeric, out of range skipped
        { "Gap:0:2:-1:7:12:", { "Gap", { 0, 2, -1, 7, 12 } } },       // a "N/A" gap and the octave kept
        { "Spaced: 4 :7:", { "Spaced", { 4, 7 } } },
    };

    for (auto const& c : cases)
        EXPECT_EQ (CustomScales::from_setting_text (c.text), c.expected) << c.text;
}

TEST_F (CustomScalesTest, RoundTrip)
{
    m_scales.get_scales() = { { "Dorian", { 0, 2, 3, 5, 7, 9, 10 } }, { "Silent", {} } };
    m_scales.store();

    EXPECT_EQ (m_state.get_setting ("custom_scale_0").toString(), "Dorian:0:2:3:5:7:9:10:");
    EXPECT_EQ (m_state.get_setting ("custom_scale_1").toString(), "Silent:");

    // A second object on the same state, so its scales can only come from the stored settings.
    CustomScales restored (m_state);
    restored.restore();
    EXPECT_EQ (restored.get_scales(), m_scales.get_scales());
}

TEST_F (CustomScalesTest, DefaultScaleWhenNothingStored)
{
    m_scales.restore();
    ASSERT_EQ (m_scales.get_scales().size(), 1u);
    EXPECT_EQ (m_scales.get_scales()[0], (Scale { "Custom 1", { 0, 2, 4, 5, 7, 9, 11 } }));
}

TEST_F (CustomScalesTest, GapEndsTheList)
{
    m_state.set_setting ("custom_scale_0", "Dorian:0:2:3:");
    // Key 1 is missing, so restore stops there and never reaches this scale.
    m_state.set_setting ("custom_scale_2", "Hidden:0:");
    m_scales.restore();
    ASSERT_EQ (m_scales.get_scales().size(), 1u);
    EXPECT_EQ (m_scales.get_scales()[0].name, "Dorian");
}

TEST_F (CustomScalesTest, ReadsAtMost64)
{
    // Writes S0 to S64, one more than restore accepts, so S63 is the last one read.
    for (int i = 0; i < 65; ++i)
        m_state.set_setting ("custom_scale_" + juce::String (i), "S" + juce::String (i) + ":0:");

    m_scales.restore();
    ASSERT_EQ (m_scales.get_scales().size(), 64u);
    EXPECT_EQ (m_scales.get_scales().back().name, "S63");
}

TEST_F (CustomScalesTest, StoreLeavesLaterKeysAndSaves)
{
    juce::PropertiesFile file (kel_app::App_Base::make_properties_options ("Knobforge-Reruzov", ".properties",
                                                                          kel_platform::XdgPaths()));
    // Gives the state its backing file, and must come before store, which saves there.
    ASSERT_TRUE (m_state.load_settings (&file));
    m_state.set_setting ("custom_scale_2", "Older:1:");

    m_scales.get_scales() = { { "A", { 0 } }, { "B", { 1 } } };
    m_scales.store();

    // Reads the file afresh, proving that store itself wrote to disk. Key 2 survives because store
    // writes only the keys of its two scales.
    juce::PropertiesFile on_disk (file.getFile(), juce::PropertiesFile::Options());
    EXPECT_EQ (on_disk.getValue ("custom_scale_0"), "A:0:");
    EXPECT_EQ (on_disk.getValue ("custom_scale_1"), "B:1:");
    EXPECT_EQ (on_disk.getValue ("custom_scale_2"), "Older:1:");
}

} // namespace
