#pragma once

#include "kel_gui/controls/MyLabel.h"
#include "kel_gui/controls/UIControl.h"

#include <memory>

namespace kel_gui
{

// The combo box with the mapping side of a bound control, an XY source and an optional
// caption. In the mapping modes a click picks the combo (or toggles its selection) instead of
// opening it, and the combo shows its mapping colours; a mapping request (right button, or the
// "select_map" option button on touch layouts) opens only the mapping menu.
//
// Threads: the message thread.
class MyCombo : public juce::ComboBox, public UIControl, public XYSource_Interface
{
public:
    static constexpr juce::uint32 plain_background = 0xff202020;

    explicit MyCombo (juce::String const& name = {});
    ~MyCombo() override;

    // juce::ComboBox
    void mouseDown (juce::MouseEvent const& e) override;
    void resized() override;
    // A colour change reaches the text box as its colours. JUCE's combo makes a whole new text
    // box for it, and combos change colour for every tint and mapping mark.
    void colourChanged() override;
    // JUCE's combo makes a whole new text box at every change of its parents, for the look and
    // feel it may have come to inherit: once per level as a page is put together, and again for
    // every combo of a page that is moved. Only a change of the look itself needs a new box.
    void parentHierarchyChanged() override;
    void lookAndFeelChanged() override;

    virtual bool is_label_left() const { return ! caption_on_top; }
    virtual int get_label_h() const { return caption_h; }
    virtual bool has_label() const { return caption != nullptr && caption_visible; }
    // The caption's width for a caption on the left (0 when it follows the combo's width).
    int get_label_w() const { return caption_w > 0 ? caption_w : 0; }

    // UIControl
    void set_mapping_target (kel_app::Mapping_Interface* target, MappingMode mode, bool selected) override;
    void set_mapping_target_selected (bool selected) override;
    int get_min() const override { return 0; }
    int get_max() const override { return getNumItems() - 1; }

    // XYSource_Interface: selects item v and notifies asynchronously, as a pad drag does.
    void set_value (int v) override;

    // A caption above the combo, label_h high, at font_size (-1: keep the caption font size).
    void set_has_label_top (bool, int label_h, int font_size, int = 0);
    MyLabel* get_caption() const { return caption.get(); }

    // Background and text colour for the mapping state.
    void set_combo_colour();

    juce::String caption_text;
    int caption_w = -1;            // -1: the combo's width
    int caption_h = 15;
    int caption_font_size = 15;
    int caption_font_margin = 2;   // added to a font size for the pop-up offset
    int popup_offset_h = -1;       // -1: the combo's height
    bool arrow_shown = true;
    bool caption_on_top = true;
    bool caption_visible = true;

protected:
    std::unique_ptr<MyLabel> caption;

private:
    bool handle_mapping_click();
    juce::Label* text_box() const;

    juce::LookAndFeel const* text_box_look = nullptr;   // the look the text box was made for

    JUCE_DECLARE_NON_COPYABLE (MyCombo)
};

} // namespace kel_gui
