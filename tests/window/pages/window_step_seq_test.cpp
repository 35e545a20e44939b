// The step-sequencer editor in the Reruzov window, whose options give it no tracks, steps or
// lanes: the page is built but empty, its buttons are off, and patches carry no sequence.

#include "kel_gui/main/MainGUI_Base.h"
#include "kel_gui/motion/SynthSeq.h"
#include "kel_midi/Presets.h"
#include "kel_midi/patches/Preset.h"
#include "support/views/ReruzovPages.h"

#include <gtest/gtest.h>

namespace
{

class WindowStepSeqTest : public kf_test::ReruzovPagesTest
{
protected:
    void SetUp() override { start_pages_quiet(); }
};

TEST_F (WindowStepSeqTest, ReruzovOptionsLeaveThePageEmptyAndPatchesWithoutSequence)
{
    auto& w = *gui();
    auto const& options = m_processor->get_app()->get_options().synth_seq;
    ASSERT_EQ (options.zezozi, 0);

    auto& page = w.get_synth_seq();
    EXPECT_TRUE (page.bank.multi_step.lane_components.empty());
    EXPECT_TRUE (page.bank.track_selector.get_items().isEmpty());
    EXPECT_FALSE (page.bank.step_on_selector.isVisible());

    for (auto* b : { &page.send_button, &page.copy_button, &page.paste_button, &page.load_button, &page.save_button })
        EXPECT_FALSE (b->isEnabled()) << b->getButtonText();

    EXPECT_EQ (slot (0).seq, nullptr);
    auto const* temp = dynamic_cast<kel_midi::Preset*> (m_bank->get_temp_preset (0));
    EXPECT_TRUE (temp == nullptr || temp->seq == nullptr);

    juce::XmlElement stored ("Patch");
    slot (0).store (stored);
    EXPECT_EQ (stored.getChildByName ("Seq"), nullptr);
}

} // namespace
