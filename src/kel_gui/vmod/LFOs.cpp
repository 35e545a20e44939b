/*
 * Binds the type and offset parameters of each LFO section to the hub's LFO of the same index, and
 * sets the four sections in a row. Each binding is an attachment whose callback hands the value to
 * apply, which looks up the engine LFO at that moment instead of keeping a pointer. The strip
 * holds the registry by reference, so the registry must outlive it.
 */
#include "kel_gui/vmod/LFOs.h"
#include "kel_gui/panels/Value_Attachment.h"
#include "kel_gui/vmod/VModSections.h"
#include "kel_midi/MIDIProcessor.h"

namespace kel_gui
{

//==============================================================================================
// A section

LFO::LFO (kel_app::AudioApp_Interface* application, LFOs& strip, int index)
    : UIComponent_Section (application, "/vlfo", "LFO ", 0, vmod_section_options (index)),
      lfos_page (strip)
{
    key_filter = prefix + "/";

    if (set_parameters (lfos_page.registry, prefix, false) != num_params)
        dump();

    follow ("/type", Value_Kind::type);
    follow ("/offset", Value_Kind::offset);
    set_label_colour (lfos_page.colour_index, 1.0f);
}

// Defined here because the header only declares Value_Attachment, and unique_ptr needs the
// complete type to delete it.
LFO::~LFO() = default;

// Section index 0 with "/type" looks up "/vlfo1/type". A key the registry does not have adds no
// attachment, so followed_keys leaves it out.
void LFO::follow (juce::String const& suffix, Value_Kind kind)
{
    if (auto* p = lfos_page.registry.get_param_ (prefix + suffix))
        attachments.push_back (std::make_unique<Value_Attachment> (p, [this, kind] (int value) { apply (kind, value); }));
}

juce::StringArray LFO::followed_keys() const
{
    juce::StringArray keys;

    for (auto const& a : attachments)
        keys.add (a->get_parameter()->key);

    return keys;
}

kel_midi::LFO* LFO::engine_lfo()
{
    auto* hub = get_hub();
    return hub != nullptr && juce::isPositiveAndBelow (get_index(), kel_midi::MIDIProcessor::num_lfos) ? hub->get_lfo (get_index())
                                                                                                       : nullptr;
}

void LFO::apply (Value_Kind kind, int value)
{
    auto* lfo = engine_lfo();

    // Without a hub or an LFO at this index the value is dropped, not kept for later.
    if (lfo == nullptr)
        return;

    switch (kind)
    {
        case Value_Kind::type:   lfo->set_type (value); break;
        case Value_Kind::offset: lfo->offset = value; break;
    }
}

void LFO::resized()
{
    simple_layout (juce::FlexBox::Direction::column, { { 1, 1 }, { 1 }, { 1 }, { 1 } }, {}, {}, {}, {});
}

//==============================================================================================
// The strip

LFOs::LFOs (kel_app::AudioApp_Interface* application, kel_midi::Parameters& params, int colour, int, float)
    : UIComponent_Base (application, "LFOs"), registry (params), colour_index (colour)
{
    // The sections read registry and colour_index from the strip while they are built; both are
    // set before this loop runs.
    for (int i = 0; i < num_lfos; ++i)
        addAndMakeVisible (lfo_sections.add (new LFO (application, *this, i)));
}

LFOs::~LFOs() = default;

void LFOs::resized()
{
    lay_out_strip (lfo_sections, getLocalBounds(), gap);
}

} // namespace kel_gui
