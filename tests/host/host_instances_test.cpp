// Plug-in instances of one process share its look: one that goes leaves the others' as it was.

#include "kel_app/AppState.h"
#include "support/device/ProcessorFixture.h"

#include <gtest/gtest.h>

namespace
{

class PluginInstancesTest : public kf_test::ProcessorTest
{
};

// Two instances in a host, the second skin picked; the musician closes one of them: the other
// keeps drawing with the picked skin. Once the last goes, the process's skin is reset.
TEST_F (PluginInstancesTest, ClosingOneInstanceLeavesTheOthersSkin)
{
    auto& first = make_processor (juce::AudioProcessor::wrapperType_VST3);
    make_processor (juce::AudioProcessor::wrapperType_VST3);
    ASSERT_TRUE (first.has_started());

    auto const picked = first.get_app()->get_skin (1);
    ASSERT_EQ (picked.m_id, 1) << "the process has a second skin";
    kel_app::AppState::m_current_skin = picked;

    m_processors.pop_back();
    EXPECT_EQ (kel_app::AppState::m_current_skin.m_id, 1) << "the open instance lost its skin";

    m_processors.clear();
    EXPECT_EQ (kel_app::AppState::m_current_skin.m_id, -1) << "the last instance's skin outlived it";
}

} // namespace
