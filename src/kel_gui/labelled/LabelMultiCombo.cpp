/*
 * Wraps a grid combo in a labelled control: the constructor shows the combo, and a mapping target
 * set on the wrapper is passed on to it.
 */
#include "kel_gui/labelled/LabelMultiCombo.h"

namespace kel_gui
{

LabelMultiCombo::LabelMultiCombo (juce::String const& name, kel_midi::Parameter* p)
    : LabeledControl (nullptr, name, p), XYSource_Interface (Kind::label_multi_combo, this), combo (name)
{
    addAndMakeVisible (combo);
}

void LabelMultiCombo::ci_set_mapping_target (kel_app::Mapping_Interface* target, int mode, bool selected)
{
    combo.set_mapping_target (target, static_cast<kel_app::Mapping_Interface::MappingMode> (mode), selected);
}

} // namespace kel_gui
