// Entry points for the sequencer file and the single-element files of motion and sequence data.

#include "fuzz/FuzzApp.h"
#include "fuzz/SeqFuzz.h"
#include "fuzz/targets.h"

#include "kel_midi/Presets.h"
#include "kel_midi/patches/FileIO.h"

namespace kf_fuzz
{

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

int sequencer_file (uint8_t const* data, size_t size)
{
    ensure_juce();
    auto const file = scratch_folder ("sequencer").getChildFile ("seq_auto.xml");
    file.replaceWithData (data, size);

    Seq_Engine seq;
    Pattern_Engine pattern;
    auto restored = false;
    kel_midi::FileIO::load_seq (file.getFullPathName(), &seq, &pattern, false, [&restored] (bool ok) { restored = ok; });

    if (restored)
    {
        juce::XmlElement again ("Sequencer");
        seq.store (again);
        pattern.store (again);
        again.toString();
    }

    pump();
    return 0;
}

} // namespace kf_fuzz
