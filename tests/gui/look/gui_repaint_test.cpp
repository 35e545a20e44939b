// Repaints on a page of bound knobs shown in a desktop window: a value from the device, once
// the registry has refreshed the controls and the window has flushed its pending repaint,
// repaints its own knob and nothing else on the page, whatever the skin.

#include "support/views/KnobPage.h"
#include "support/platform/MessagePump.h"
#include "support/views/Screenshots.h"
#include "support/platform/TestPlatform.h"

#include <gtest/gtest.h>

namespace
{

// Which drawing the page's knobs use.
struct Skin_Choice
{
    char const* name;
    int style;      // 0..3 the vector styles, or kf_test::painted_skin
    bool markers;   // the macro markers are shown (the setting "show_macro_mod_map")
};

Skin_Choice const skins[] = {
    { "filled vector knobs", 0, false },
    { "arc vector knobs, markers shown", 3, true },
    { "image skin, markers shown", kf_test::painted_skin, true },
};

template <typename Clips>
bool only_inside (Clips const& clips, juce::Rectangle<int> area)
{
    for (auto const& clip : clips)
        if (! area.contains (clip))
            return false;

    return true;
}

TEST (GuiRepaint, ADeviceValueRepaintsItsKnobAndNothingElse)
{
    constexpr int changed = 7;

    for (auto const& choice : skins)
    {
        SCOPED_TRACE (choice.name);
        kf_test::Current_Skin skin (choice.style);
        kf_test::Knob_Page_App app (kf_test::make_test_platform().platform);
        kf_test::Knob_Grid grid;
        grid.columns = 5;
        grid.knob_w = 70;
        grid.knob_h = 90;
        grid.markers = choice.markers;
        kf_test::Knob_Page page (app, 20, grid);
        ASSERT_TRUE (page.bound());
        ASSERT_TRUE (page.shown());
        ASSERT_TRUE (page.settled());

        // The X server may still be taking the previous picture: the repaint then waits for
        // the window's next frame. A loaded machine can also deliver a late exposure of the
        // whole window; a change that met one is measured again with the next value.
        auto& knob = *page.knobs[changed];
        int value = 89;

        for (int attempt = 0; attempt < 3; ++attempt)
        {
            ++value;
            page.clear_counts();
            page.device_sets (changed, value);
            ASSERT_TRUE (kf_test::pump_until ([&] { return page.look.count (knob.slider) > 0; }));
            page.quiet();

            if (only_inside (page.page.clips, page.area_of (knob)))
                break;
        }

        EXPECT_EQ ((int) knob.slider.getValue(), value);
        EXPECT_EQ (page.look.count (knob.slider), 1);

        for (size_t i = 0; i < page.knobs.size(); ++i)
        {
            if ((int) i == changed)
                continue;

            SCOPED_TRACE ("knob " + juce::String ((int) i));
            auto& other = *page.knobs[i];
            EXPECT_EQ (page.look.count (other.slider), 0);
            EXPECT_EQ (page.look.count (other.caption), 0);
        }

        // The page paints behind the knob only (the knob is not opaque): no other knob's outline
        // or marker corner was painted either.
        for (auto const& clip : page.page.clips)
            EXPECT_TRUE (page.area_of (knob).contains (clip)) << clip.toString();

        // The same value again changes nothing on screen. A late exposure of the window (a
        // loaded machine's) paints beyond the knob, which no change of its value would: the
        // value is then set again once the exposure has passed.
        auto quiet = false;

        for (int attempt = 0; attempt < 3; ++attempt)
        {
            page.clear_counts();
            page.device_sets (changed, value);
            quiet = page.quiet();

            if (quiet || only_inside (page.page.clips, page.area_of (knob)))
                break;
        }

        EXPECT_TRUE (quiet);
        EXPECT_TRUE (page.look.drawn.empty());

        kf_test::save_png (page.page.createComponentSnapshot (page.page.getLocalBounds()),
                           juce::String ("repaint_page_") + (choice.style == kf_test::painted_skin ? "image" : juce::String (choice.style))
                               + ".png");
    }
}

} // namespace
