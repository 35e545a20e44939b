#pragma once

#include "kel_gui/combos/MultiCombo.h"
#include "kel_gui/labelled/LabeledControl.h"

namespace kel_gui
{

// A grid combo showing a choice parameter (or the entries of its value map), with its caption;
// the parameter, when given, is the one whose dirty marks the caption shows.
//
// Threads: the message thread; ci_set_dirty from any thread.
class LabelMultiCombo : public LabeledControl,
                        public UIControl,
                        public XYSource_Interface,
                        public kel_midi::Parameter::Control_Interface
{
public:
    explicit LabelMultiCombo (juce::String const& name, kel_midi::Parameter* parameter = nullptr);

    juce::Component* get_control() override { return &combo; }

    void ci_set_value (int value) override { combo.ci_set_value (value); }
    void ci_update_xy (Control_Interface* other, int value) override { combo.ci_update_xy (other, value); }
    bool ci_can_map() override { return combo.can_map; }
    void ci_repaint() override { repaint(); }
    void ci_set_mapping_target (kel_app::Mapping_Interface* target, int mode, bool selected) override;
    void ci_update_mapping_status() override { request_mapping_refresh(); }
    void ci_set_dirty (bool dirty) override { set_dirty (dirty); }
    juce::Component* ci_get_real_control() override { return &combo; }
    int get_min() const override { return 0; }
    int get_max() const override { return combo.getNumItems() - 1; }

    // XYSource_Interface: the item at that index, notified asynchronously.
    void set_value (int value) override { combo.set_value (value); }

    MultiCombo combo;

protected:
    UIControl* mapping_side() override { return this; }
};

} // namespace kel_gui
