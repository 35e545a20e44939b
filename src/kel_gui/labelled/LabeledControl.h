#pragma once

#include "kel_gui/controls/MyLabel.h"
#include "kel_gui/panels/UIComponent_Base.h"

#include <memory>

namespace kel_gui
{

class Value_Mailbox;

// A small panel around one control: a caption (above, left or turned on the left), an optional
// outline, the caption's dirty highlight and the macro and mod markers. Mapping-status refreshes
// asked for within 250 ms collapse into one, which also tells the main window (command -108).
//
// Threads: the message thread, except set_dirty, which any thread may call: off the message
// thread the mark travels to the caption through an attachment to the wrapper's parameter (the
// registry's update queue, behind the parameter's values), and the wrapper's destructor drops a
// mark still on its way. A wrapper made without its parameter shows only the marks set on the
// message thread.
class LabeledControl : public UIComponent_Base, public Control_Wrapper, public juce::Timer
{
public:
    enum class Pos
    {
        above = 0,
        left = 1,
        rotated = 2
    };

    static constexpr int mapping_refresh_ms = 250;
    static constexpr int command_mapping_changed = -108;
    static constexpr juce::uint32 dirty_colour = 0x80800080;

    // parameter: the one the wrapper shows, whose registry carries its dirty marks (may be null).
    LabeledControl (kel_app::AudioApp_Interface* app, juce::String const& name, kel_midi::Parameter* parameter = nullptr);
    ~LabeledControl() override;

    // The caption: shown or not, where, its width (left) or height (above, rotated; -1 keeps
    // it), font size (-1 keeps it), colour index (-1 white) and control name.
    virtual void set_has_label (bool show, Pos pos, int width, int height, int font_size, int colour_index,
                                juce::String const& name);
    juce::Component* get_control() override = 0;
    void timerCallback() override;

    void lookAndFeelChanged() override;
    void paint (juce::Graphics& g) override;
    void resized() override;

    // The caption's dirty highlight: shown at once on the message thread; from any other thread
    // on the message thread's next turn.
    void set_dirty (bool dirty);
    // Starts (or restarts) the coalesced mapping-status refresh.
    void request_mapping_refresh();

    // The caption height in pixels: the integer, or the proportion times the font size.
    int caption_pixels() const;

    MyLabel caption { "Label", nullptr };
    int caption_width = 100;
    juce::var caption_height { 20 };
    int caption_font_size = 15;
    int caption_colour_index = 0;
    Pos caption_pos = Pos::above;
    bool caption_present = false;
    bool caption_visible = false;
    bool outline = false;
    juce::Colour outline_colour { juce::Colours::white };
    bool post_to_main_window = false;

protected:
    // The mapping side of the wrapper (the subclass's own), for the markers.
    virtual UIControl* mapping_side() = 0;

private:
    void paint_markers (juce::Graphics& g);
    juce::Colour caption_colour() const;
    // Message thread: the caption's background shows the mark.
    void show_dirty_mark (bool dirty);

    // Carries marks set on other threads; only the latest still on its way counts.
    std::unique_ptr<Value_Mailbox> const m_dirty_marks;
};

} // namespace kel_gui
