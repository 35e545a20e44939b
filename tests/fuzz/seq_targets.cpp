// Entry points for the sequencer file and the single-element files of motion and sequence data.

#include "fuzz/FuzzApp.h"
#include "fuzz/SeqFuzz.h"
#include "fuzz/targets.h"

#include "kel_gui/motion/Motion.h"
#include "kel_midi/Presets.h"
#include "kel_midi/patches/FileIO.h"

namespace kf_fuzz
{

// The one file is tried as both kinds on one patch, motion first, so the sequence read meets a
// patch that may already hold the motion data. A refused read skips its own write-back and leaves
// the other kind to be tried.
int element_files (uint8_t const* data, size_t size)
{
    ensure_juce();
    auto const file = scratch_folder ("elements").getChildFile ("element.xml");
    file.replaceWithData (data, size);

    Step_World world;
    auto& patch = *world.patch;

    for (auto const kind : { kel_midi::FileIO::Element_Kind::motion, kel_midi::FileIO::Element_Kind::seq })
        if (kel_midi::FileIO::read_single_element (file, file.getFileName(), patch, kind))
            kel_midi::FileIO::make_single_element (patch, kind)->toString();     // and written again

    pump();
    return 0;
}

namespace
{
    // Options whose motion page has the four lanes of the world's patch, every control on.
    kel_app::AudioApp_Interface::Options motion_page_options()
    {
        // The counts come from the pattern engine's own description, so the page's lanes and steps
        // fit the patch data shown on it.
        kel_app::AudioApp_Interface::Options o;
        auto const d = Pattern_Engine::motion_description();
        o.motion_slots = d.slots;
        o.motion_banks = d.slots;
        o.motion_steps = d.steps;
        o.motion_sub_steps = d.values_per_step;
        o.motion_lane_enables = true;
        o.motion_step_enables = true;
        o.motion_global_enables = true;
        o.motion_smooth = true;
        // The same three names, in the same order, are given ranges in motion_page_file.
        o.motion_names = { "Level", "Bipolar", "Empty" };
        return o;
    }
}

int motion_page_file (uint8_t const* data, size_t size)
{
    ensure_juce();
    auto const file = scratch_folder ("motion_page").getChildFile ("lanes.xml");
    file.replaceWithData (data, size);

    Step_World world;
    auto& patch = *world.patch;

    if (kel_midi::FileIO::read_single_element (file, file.getFileName(), patch, kel_midi::FileIO::Element_Kind::motion))
    {
        // The page as "Load" fills it: every lane shown in both views and under every kind of
        // range, then written back into the patch.
        kel_gui::Motion page;
        page.configure (motion_page_options());
        // The ranges start at zero, cross zero, or have both ends at 5; that last one has a width
        // of 0, which a division by the width would meet.
        page.bank.set_params ({ { "Level", 0, 127, 0 }, { "Bipolar", -64, 63, 64 }, { "Empty", 5, 5, 0 } });
        page.setBounds (0, 0, 640, 240);
        page.show_patch_data (*patch.motion);

        for (int lane = 0; lane < (int) page.bank.data.size(); ++lane)
        {
            page.bank.show_lane (lane);
            // Flips whatever the file set. The synchronous notification makes the button's
            // listeners run before the next line reads the lane.
            page.bank.smooth_button.setToggleState (! page.bank.data[(size_t) lane].smoothed, juce::sendNotificationSync);
            // Steps to the next of the three parameters and wraps round: 0 becomes 1, 2 becomes 0.
            page.bank.selection_clicked (&page.bank.param_selector, (page.bank.data[(size_t) lane].param + 1) % 3, {}, 0);
            page.bank.multi_slider.panel.set_shown_val (0, 1);
        }

        // Runs the page's painting without a window; the image itself is dropped.
        page.createComponentSnapshot (page.getLocalBounds());
        page.store_patch_data (*patch.motion);
        kel_midi::FileIO::make_single_element (patch, kel_midi::FileIO::Element_Kind::motion)->toString();
    }

    pump();
    return 0;
}

int sequencer_file (uint8_t const* data, size_t size)
{
    ensure_juce();
    auto const file = scratch_folder ("sequencer").getChildFile ("seq_auto.xml");
    file.replaceWithData (data, size);

    Seq_Engine seq;
    Pattern_Engine pattern;
    auto restored = false;
    // The flag is read straight after this call, so an answer counts here if it is given before
    // load_seq returns.
    kel_midi::FileIO::load_seq (file.getFullPathName(), &seq, &pattern, false, [&restored] (bool ok) { restored = ok; });

    if (restored)
    {
        // Both engines write into the same element.
        juce::XmlElement again ("Sequencer");
        seq.store (again);
        pattern.store (again);
        again.toString();
    }

    pump();
    return 0;
}

} // namespace kf_fuzz
