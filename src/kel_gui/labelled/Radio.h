#pragma once

#include "kel_gui/buttons/MyTextButton.h"
#include "kel_gui/controls/MyLabel.h"
#include "kel_gui/panels/UIComponent_Base.h"
#include "kel_gui/sliders/MySlider.h"

#include <functional>
#include <vector>

namespace kel_gui
{

// One choice parameter as a group of text buttons, one lit. The chosen index lives in an
// invisible slider, which is the group's real control: mappings, MIDI learn and XY pads see it,
// and two groups showing one parameter share its value. A click on a button goes to the device
// through the group's own panel side; a value from the model lights a button silently.
//
// Threads: the message thread.
class Radio : public UIControl,
              public UIComponent_Base,
              public juce::Button::Listener,
              public kel_midi::Parameter::Control_Interface,
              public XYSource_Interface,
              public juce::Value::Listener
{
public:
    static constexpr int radio_group_id = 1;
    static constexpr juce::uint32 button_on_colour = 0xff808080;

    explicit Radio (juce::String const& name);
    ~Radio() override;

    // Appends a choice button; the group owns it.
    void add_button (MyTextButton* button);
    // Finds the parameter with p's key in the hub's registry and binds the group to it: its
    // channel, exclusivity and index; the buttons join or leave the radio group.
    bool bind (kel_midi::Parameter& p);
    void layout();
    int num_buttons() const { return buttons.size(); }
    MyTextButton* get_button (int index) const { return buttons[index]; }

    // juce::Component
    void resized() override;
    void paint (juce::Graphics& g) override;
    void mouseDown (juce::MouseEvent const& e) override;
    void mouseUp (juce::MouseEvent const&) override { pressed = false; }

    void set_mapping_target (kel_app::Mapping_Interface* target, kel_app::Mapping_Interface::MappingMode mode, bool selected) override;
    void buttonClicked (juce::Button* button) override;
    void sliderValueChanged (juce::Slider* slider) override;
    void valueChanged (juce::Value& value) override;
    int control_changed (int index, int value) override;

    // Parameter::Control_Interface
    void ci_set_value (int value) override;
    void ci_update_xy (Control_Interface* other, int value) override { hidden_slider.ci_update_xy (other, value); }
    bool ci_can_map() override { return hidden_slider.can_map; }
    void ci_repaint() override { repaint(); }
    void ci_set_mapping_target (kel_app::Mapping_Interface* target, int mode, bool selected) override;
    juce::Component* ci_get_real_control() override { return &hidden_slider; }

    // XYSource_Interface: the value hook, else button v lit with notification (so it is sent).
    void set_value (int value) override;

    bool exclusive = true;
    bool pressed = false;
    bool has_label = false;
    bool fixed_width = false;
    int extra_width = 10;
    int label_h = -1;
    int control_index = -1;
    juce::FlexBox::Direction direction = juce::FlexBox::Direction::row;
    std::vector<std::vector<float>> rows;   // per group, the flex-grow of each of its buttons
    std::vector<float> row_weights;          // per group; missing: 1
    std::function<bool (Radio&, int)> value_hook;
    std::function<int (Radio&, int)> index_hook;
    MyTextButton toggle_button { "RadioToggle" };
    MyLabel label { "Label", nullptr };
    MySlider hidden_slider { "Radio_Hidden" };
    int max_text_width = 0;

private:
    void light (int index, juce::NotificationType notification);
    void join_group (MyTextButton& button, int group);
    int button_height() const;
    int max_button_width() const;
    juce::FlexItem button_item (MyTextButton& button, float grow) const;
    void layout_list (juce::FlexBox& main);
    void layout_groups (juce::FlexBox& main);
    void measure_text_width();

    juce::OwnedArray<MyTextButton> buttons;
    std::vector<std::unique_ptr<juce::FlexBox>> m_boxes;   // one per button or group, rebuilt by layout
};

} // namespace kel_gui
