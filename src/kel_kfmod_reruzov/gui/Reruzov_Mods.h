#pragma once

#include "kel_gui/synth/Mods.h"

#include <memory>

namespace kel_gui { class Value_Attachment; }

namespace kel_kf::Reruzov
{

class Mods;

// One slot of the Reruzov modulation matrix: source 1, source 2 and the destination stacked on
// the left, the depth on the right. In single view the header has "Mixer" (back to the grid)
// and a chooser "1" to "20" that shows active slots in the synth colour. A destination change
// refreshes the mapping marks of the old and the new target, on the message thread.
//
// Threads: the message thread only.
class Mod : public kel_gui::Mod
{
public:
    Mod (Mods& owner, kel_gui::SynthMain_Interface* page, int instance, int index);
    ~Mod() override;

    // The slot modulates: its depth is not 0.
    bool is_active() const;

    void show_single (bool single) override;
    void populate_custom_buttons (bool radio) override;
    void custom_button_pressed (int button, bool state) override;
    void combo_changed (int item) override;
    void resized() override;

    static constexpr int preset_store = 53;

private:
    // "Mixer" leads back to the grid, where the panel offers one.
    bool has_back_button() const;
    // The destination is now value: the mapping marks of the old and the new target redraw.
    void dest_chosen (int value);

    kel_midi::Parameter* dest_param = nullptr;
    int last_dest = 0;
    std::unique_ptr<kel_gui::Value_Attachment> dest_attachment;   // last: it goes before what it reaches

    JUCE_DECLARE_NON_COPYABLE (Mod)
};

// The twenty slots of one synth part in a 5 x 4 grid on black, or one slot alone.
//
// Threads: the message thread only.
class Mods : public kel_gui::Mods
{
public:
    explicit Mods (kel_gui::SynthMain_Interface& page);
    ~Mods() override;

    Mod* slot (int i) const { return dynamic_cast<Mod*> (slots[i]); }

    // False while the page shows the panel one slot at a time with no grid to go back to.
    bool grid_offered = true;

    JUCE_DECLARE_NON_COPYABLE (Mods)
};

} // namespace kel_kf::Reruzov
