// Entry point for a sequence file loaded into the step-sequencer editor.

#include "fuzz/FuzzApp.h"
#include "fuzz/SeqFuzz.h"
#include "fuzz/targets.h"
#include "support/views/SeqTestOptions.h"

#include "kel_gui/motion/SynthSeq.h"
#include "kel_midi/patches/FileIO.h"

namespace kf_fuzz
{

// The file goes where the editor's "Load" puts it (the temporary patch's sequence), then into
// the editor as the window hands it over; every track is shown and every lane edited once, so
// whatever the file held meets the widgets that read and write the steps.
int seq_editor_file (uint8_t const* data, size_t size)
{
    ensure_juce();
    auto const file = scratch_folder ("seq_editor").getChildFile ("sequence.xml");
    file.replaceWithData (data, size);

    Step_World world;
    auto& patch = *world.patch;

    if (kel_midi::FileIO::read_single_element (file, file.getFileName(), patch, kel_midi::FileIO::Element_Kind::seq))
    {
        kel_gui::SynthSeq page;
        page.set_info (kf_test::seq_test_description());
        page.setBounds (0, 0, 900, 400);
        page.seq_data = *patch.seq;
        page.bank.set_data (&page.seq_data);
        auto& multi_step = page.bank.multi_step;

        for (int t = 0; t < page.bank.track_selector.get_items().size(); ++t)
        {
            page.bank.selection_clicked (&page.bank.track_selector, t, {}, 0);

            for (auto const& row : multi_step.lane_components)
                for (int k = 0; k < page.seq_info.steps; ++k)
                    multi_step.set_data_val (k, row.lane.lane_data, k, row.lane.value_hook, row.component.get());
        }

        juce::XmlElement again ("Patch");
        page.seq_data.store (again);
        again.toString();
    }

    pump();
    return 0;
}

} // namespace kf_fuzz
