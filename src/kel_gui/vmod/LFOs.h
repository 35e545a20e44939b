#pragma once

#include "kel_gui/section/UIComponent_Section.h"

#include <memory>
#include <vector>

namespace kel_midi { class LFO; }

namespace kel_gui
{

class LFOs;
class Value_Attachment;

// One virtual LFO's section, "LFO  1" to "LFO  4" (section index 0..3), over the five
// parameters "/vlfo" + 1..4 in their registration order. Its type picks the hub LFO's waveform
// (0 sine, 1 saw, 2 reverse saw, 3 triangle, 4 square, any other none) and its offset is copied;
// the delay is edited and stored with the patch but reaches no engine field. The callbacks do
// not run when the section is built.
//
// Threads: the message thread; values set on other threads arrive through the attachments, so
// the engine LFO is written on the message thread only, every value in the order it was set.
class LFO : public UIComponent_Section
{
public:
    enum class Value_Kind : int { type = 0, offset = 1 };

    static constexpr int num_params = 5;

    LFO (kel_app::AudioApp_Interface* app, LFOs& strip, int index);
    ~LFO() override;

    // Controls 1 and 2 stacked, then 3, 4 and 5 side by side.
    void resized() override;

    int get_index() const { return options.number; }
    // The keys of the parameters the engine follows, in order.
    juce::StringArray followed_keys() const;

    LFOs& lfos_page;

private:
    void apply (Value_Kind kind, int value);
    // Binds the parameter under the prefix to the engine field of that kind.
    void follow (juce::String const& suffix, Value_Kind kind);
    kel_midi::LFO* engine_lfo();

    std::vector<std::unique_ptr<Value_Attachment>> attachments;   // last: they go before what they reach

    JUCE_DECLARE_NON_COPYABLE (LFO)
};

// The strip of the four LFO sections under the V-Mod page's modulators.
//
// Threads: the message thread only.
class LFOs : public UIComponent_Base
{
public:
    static constexpr int num_lfos = 4;
    static constexpr int gap = 5;

    // The last two arguments are not used.
    LFOs (kel_app::AudioApp_Interface* app, kel_midi::Parameters& registry, int colour_index, int, float);
    ~LFOs() override;

    // One row of the four sections, 5 pixels apart.
    void resized() override;

    kel_midi::Parameters& registry;
    int const colour_index;
    juce::OwnedArray<LFO> lfo_sections;

private:
    JUCE_DECLARE_NON_COPYABLE (LFOs)
};

} // namespace kel_gui
