#pragma once

#include "kel_gui/section/UIComponent_Section.h"

#include <memory>
#include <vector>

namespace kel_midi { class VMod; }

namespace kel_gui
{

class VMods;
class Value_Attachment;

// One virtual modulator's section, "V-Mod  1" to "V-Mod  8" (section 1025 + index), over the
// parameters "/vmod" + a..h: source1, source2, dest, depth and bypass, in that order. Its value
// callbacks drive the hub's modulator of the same index: either source subscribes it to its LFO,
// dest gives it the chosen destination parameter with that parameter's range, depth and bypass
// are copied. Every callback also runs once with the value the parameter holds when the section
// is built.
//
// Threads: the message thread. Values set on other threads arrive through the attachments, so
// the engine modulator and its LFO's listener list are written on the message thread only, every
// value in the order it was set.
class VMod : public UIComponent_Section
{
public:
    // The kinds of value the section follows.
    enum class Value_Kind : int { source = 0, dest = 1, depth = 2, bypass = 3 };

    static constexpr int num_params = 5;
    static constexpr int dest_columns = 4;
    static constexpr int dest_rows = 10;

    // The destination names and parameters are the page's (entry 0: "None", no parameter).
    VMod (kel_app::AudioApp_Interface* app, VMods& page, int index, juce::StringArray const& dest_names,
          juce::Array<kel_midi::Parameter*> const& dest_params);
    ~VMod() override;

    // Source 1 and 2 and the dest grid in a column; depth over bypass beside them.
    void resized() override;
    // A destination index (0 or more), or the section's own.
    void handleCommandMessage (int command) override;

    // The modulator index, 0..7.
    int get_index() const { return options.number; }
    int get_current_dest() const { return current_dest; }
    // The keys of the parameters the engine follows, in order.
    juce::StringArray followed_keys() const;

    VMods& vmods_page;
    juce::Array<kel_midi::Parameter*> const& dest_params;

private:
    // Applies a value on the message thread.
    void apply (Value_Kind kind, int value);
    // Enables the sources and depth exactly for a destination; a new one goes to the engine.
    void choose_dest (int d);
    void fill_dest_grid (juce::StringArray const& dest_names);
    kel_midi::VMod* engine_mod();
    // The page registry's parameter under the section's prefix.
    kel_midi::Parameter* param (juce::String const& suffix);
    // Binds the parameter under the prefix to the engine field of that kind; its value now
    // applies at once.
    void follow (juce::String const& suffix, Value_Kind kind);

    int current_dest = -1;
    std::vector<std::unique_ptr<Value_Attachment>> attachments;   // last: they go before what they reach

    JUCE_DECLARE_NON_COPYABLE (VMod)
};

} // namespace kel_gui
