#pragma once

#include "kel_gui/controls/MyLabel.h"
#include "kel_gui/panels/UIComponent_Base.h"

#include <atomic>
#include <memory>

namespace kel_gui
{

// A small panel around one control: a caption (above, left or turned on the left), an optional
// outline, the caption's dirty highlight and the macro and mod markers. Mapping-status refreshes
// asked for within 250 ms collapse into one, which also tells the main window (command -108).
//
// Threads: the message thread, except set_dirty, which any thread may call: off the message
// thread it posts the change to the wrapper instead of touching the caption.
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

    LabeledControl (kel_app::AudioApp_Interface* app, juce::String const& name);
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
    void handleCommandMessage (int dirty) override;

    // The caption's dirty highlight; any thread.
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
    // Carries a dirty mark from another thread to the message thread; the wrapper leaves it
    // when it goes, so a mark that arrives later is dropped.
    struct Mailbox
    {
        std::atomic<LabeledControl*> owner { nullptr };
    };

    void paint_markers (juce::Graphics& g);
    juce::Colour caption_colour() const;

    std::shared_ptr<Mailbox> const m_mailbox = std::make_shared<Mailbox>();
};

} // namespace kel_gui
