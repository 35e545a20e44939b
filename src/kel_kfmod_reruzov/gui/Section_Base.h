#pragma once

#include "kel_gui/section/UIComponent_Section.h"

#include <memory>
#include <vector>

namespace kel_gui { class Value_Attachment; }

namespace kel_kf::Reruzov
{

class Side_Title_Look;

// Who a section is: title, path prefix, section id and the number of parameters registered
// under the prefix.
struct Section_Identity
{
    char const* title;
    char const* prefix;
    int id;
    int expected;
};

// The base of every titled section of the Reruzov synth and session pages: the generic
// parameter section with the Reruzov header metrics, the touch-layout header style, control-all
// mirroring between the two synth parts, and controls whose enablement follows another
// parameter's value.
//
// Threads: the message thread only. Followed parameters report through their value attachments,
// on the message thread.
class UIComponent_Section : public kel_gui::UIComponent_Section
{
public:
    // When a dependent control is enabled, given the value of the parameter it follows.
    enum class Enable_When
    {
        zero,          // a sync value of 0: the free rate or time
        at_least_3     // an oscillator waveform after "Saw"
    };

    UIComponent_Section (kel_gui::SynthMain_Interface* page, juce::String const& prefix, juce::String const& title,
                         int section_id, Options const& options = {});
    UIComponent_Section (kel_app::AudioApp_Interface* app, juce::String const& prefix, juce::String const& title,
                         int section_id, Options const& options = {});
    ~UIComponent_Section() override;

    // The same parameter of the other synth part follows a user edit of a synth-part parameter.
    void do_control_all (kel_midi::Parameter const* p, int value) override;
    int get_section_label_font_size() const override;
    int get_section_label_height_adjust() const override;

    // A/B: switching back re-announces every followed parameter, so enablement follows the
    // restored values.
    void process_ab (bool on, bool keep_values) override;

    // Collects the registry's parameters under the section's prefix (plus more_suffix when
    // given, appended after them); a count other than expected is listed in the log.
    int collect (int expected, juce::String const& more_suffix = {});
    // The index of the control bound to prefix + suffix; -1 when there is none.
    int index_of (juce::String const& suffix) const;
    juce::Component* control_of (juce::String const& suffix) const;
    // The control of dependent is enabled by rule from the value of watched, now and on every
    // change of it.
    void follow (juce::String const& watched, juce::String const& dependent, Enable_When rule);
    // Shows or hides the caption of each control index.
    void set_captions (std::vector<int> const& indexes, bool show);
    // Each shown caption reads whole at its present width: its full text where it fits, else
    // the parameter's short caption where it has one and that fits, else the full text in a
    // smaller font. Run after the section is laid out.
    void fit_captions();


private:
    struct Dependency
    {
        kel_midi::Parameter* watched;
        juce::String dependent;
        Enable_When rule;
        std::unique_ptr<kel_gui::Value_Attachment> attachment;   // applies the rule on each change
    };

    void touch_header_step();
    void apply (Dependency const& d, int value);

    std::vector<Dependency> dependencies;
    // Draws the title turned along a side header; shared by every section.
    juce::SharedResourcePointer<Side_Title_Look> title_look;

    JUCE_DECLARE_NON_COPYABLE (UIComponent_Section)
};

} // namespace kel_kf::Reruzov
