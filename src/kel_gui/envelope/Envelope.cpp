/*
 * Keeps an envelope curve and the dials of its stage parameters in step and lays them out
 * together. set_type picks the stages of the chosen type from a table and binds each parameter it
 * finds; value changes then arrive through the attachments or the slider listener and end in
 * show_value. Edits on the curve go the other way: the display calls the updated callbacks, and
 * move_dial sets the matching slider. set_bounds takes its area from the first dial, so the dials
 * must be laid out before it is called.
 */
#include "kel_gui/envelope/Envelope.h"
#include "kel_app/AppState.h"
#include "kel_app/AudioApp_Interface.h"
#include "kel_gui/controls/UIControl.h"
#include "kel_gui/labelled/LabelSlider.h"
#include "kel_gui/panels/Value_Attachment.h"
#include "kel_gui/sliders/MySlider.h"
#include "kel_midi/params/Parameters.h"

namespace kel_gui
{

namespace
{
    using Type = EnvelopeDisplay::Type;

    // The enum value is the bit number, so types must stay below the bit width of unsigned for the
    // masks in the table to work.
    constexpr unsigned type_bit (Type t) { return 1u << (unsigned) t; }

    constexpr unsigned types_mask (std::initializer_list<Type> types)
    {
        unsigned mask = 0;

        for (auto t : types)
            mask |= type_bit (t);

        return mask;
    }

    // A stage the curve can follow: its key after the prefix, whether the name suffix is added,
    // the display value it sets and the types whose curve has it.
    struct Stage_Row
    {
        char const* key;
        bool suffixed;
        EnvelopeDisplay::Stage stage;
        unsigned types;
    };

    using D = EnvelopeDisplay;

    // In registration order.
    Stage_Row const stage_rows[] = {
        { "/delay", false, D::delay_time, types_mask ({ D::type_dahdsr, D::type_dadsr }) },
        { "/attack", true, D::attack_time,
          types_mask ({ D::type_adsr, D::type_ahd, D::type_ahdsr, D::type_aadsr, D::type_ad, D::type_dahdsr, D::type_dadsr, D::type_ar }) },
        { "/attacklevel", false, D::attack_level, types_mask ({ D::type_aadsr }) },
        { "/adtime", false, D::attackdecay_time, types_mask ({ D::type_aadsr }) },
        { "/adlevel", false, D::attackdecay_level, types_mask ({ D::type_aadsr }) },
        { "/hold", false, D::hold_time, types_mask ({ D::type_ahd, D::type_ahdsr, D::type_dahdsr }) },
        { "/decay", false, D::decay_time,
          types_mask ({ D::type_adsr, D::type_ahd, D::type_ahdsr, D::type_aadsr, D::type_ad, D::type_dahdsr, D::type_dadsr }) },
        { "/sustain", false, D::sustain_level, types_mask ({ D::type_adsr, D::type_ahdsr, D::type_aadsr, D::type_dahdsr, D::type_dadsr }) },
        { "/release", true, D::release_time,
          types_mask ({ D::type_adsr, D::type_ahdsr, D::type_aadsr, D::type_dahdsr, D::type_dadsr, D::type_ar }) },
    };

    // The range test comes before the shift, so a type outside type_adsr to type_ar has no stages
    // and its value is never used as a shift count.
    bool listed (Stage_Row const& row, Type type)
    {
        return type >= D::type_adsr && type <= D::type_ar && (row.types & type_bit (type)) != 0;
    }

    // The captions the font-size pass covers, timed stages with their sync companions.
    char const* const captioned_stages[] = { "/delay", "/delaysync", "/attack", "/attacksync", "/attacklevel", "/hold",
                                             "/holdsync", "/decay", "/decaysync", "/adtime", "/adlevel", "/sustain",
                                             "/release", "/releasesync" };

    // The slider of a dial: the control itself, or the slider inside a labelled wrapper.
    juce::Slider* slider_of (juce::Component* control)
    {
        // A bare slider is tried first, then the content of a wrapper. Null input or a control of
        // another kind gives null, which callers treat as nothing to follow or move.
        if (auto* slider = dynamic_cast<juce::Slider*> (control))
            return slider;

        if (auto* wrapper = dynamic_cast<Control_Wrapper*> (control))
            return dynamic_cast<juce::Slider*> (wrapper->get_control());

        return nullptr;
    }

    juce::Font caption_font (int size)
    {
        // The lower limit keeps the font height positive: a size of 0 becomes 0.1.
        return juce::Font ((float) juce::jlimit (0.1, 10000.0, (double) size));
    }
}

Envelope::Envelope (kel_midi::Parameters& parameters, int)
    : UIComponent_Base (nullptr, "Envelope"), display (parameters, EnvelopeDisplay::type_none, {}), params (parameters)
{
    // Routes edits made on the curve to the updated callbacks at the end of the class. The display
    // starts with type_none and an empty prefix until set_type is called.
    display.listener = this;
}

Envelope::~Envelope()
{
    // The dials are not owned here and can outlive the envelope, so the listener must be taken off
    // them before dial_follower is destroyed.
    remove_bindings();
}

//==============================================================================
// Following the stage parameters

void Envelope::set_type (EnvelopeDisplay::Type type, juce::String const& path_prefix, int suffix)
{
    // Old bindings go first, so a second call does not leave the curve following the stages of the
    // former type.
    remove_bindings();
    // Prefix and suffix must be stored before the loop, since get_param_name builds the suffixed
    // keys from them.
    prefix = path_prefix;
    display.prefix = path_prefix;
    name_suffix = suffix;
    display.set_type (type);
    addAndMakeVisible (display);

    for (auto const& row : stage_rows)
    {
        if (! listed (row, type))
            continue;

        auto const key = row.suffixed ? get_param_name (row.key) : prefix + row.key;
        auto* p = params.get_param_ (key);

        // A parameter the registry does not have gets no binding, and set_type leaves its display
        // value alone.
        if (p == nullptr)
            continue;

        // A copy, so that the callback holds the stage by value and does not depend on the loop
        // variable.
        auto const stage = row.stage;
        auto show = [this, stage] (int value) { show_value (stage, value); };
        auto const options = Value_Attachment::Options::applying_current().latest_only();
        // The dial starts out empty; follow_dials fills it in once the parameter has a control.
        bindings.push_back ({ std::make_unique<Value_Attachment> (p, std::move (show), options), stage, {} });
    }

    follow_dials();
}

// Can be called repeatedly: a binding that already has its dial is passed over, so the listener is
// not added twice. set_bounds calls it again because a control may be attached to its parameter
// only after set_type has run.
void Envelope::follow_dials()
{
    for (auto& b : bindings)
    {
        if (b.dial != nullptr)
            continue;

        b.dial = slider_of (dynamic_cast<juce::Component*> (b.attachment->get_parameter()->control));

        if (b.dial != nullptr)
            b.dial->addListener (&dial_follower);
    }
}

// Shows the value the parameter holds, not the slider position, for each stage bound to that
// slider.
void Envelope::dial_moved (juce::Slider* slider)
{
    for (auto const& b : bindings)
        if (b.dial == slider)
            show_value (b.stage, b.attachment->get_parameter()->value_or_default());
}

void Envelope::remove_bindings()
{
    // Must come before clear, which drops the pointers needed to reach the sliders.
    for (auto const& b : bindings)
        if (b.dial != nullptr)
            b.dial->removeListener (&dial_follower);

    bindings.clear();
}

// The keys come in the order of stage_rows and only for parameters that were found: type_ad gives
// at most the attack and decay keys.
juce::StringArray Envelope::get_registered_keys() const
{
    juce::StringArray keys;

    for (auto const& b : bindings)
        keys.add (b.attachment->get_parameter()->key);

    return keys;
}

// Only stores and repaints, without calling the listener, so a value coming back from a dial
// starts no new edit.
void Envelope::show_value (EnvelopeDisplay::Stage stage, int value)
{
    display.values[(size_t) stage] = (double) value;
    display.repaint();
}

//==============================================================================
// Names and captions

juce::String Envelope::get_param_name (juce::String const& stage) const
{
    // A suffix of -1 means none. With suffix 2 the stage /attack becomes the prefix followed by
    // /attack2.
    return name_suffix == -1 ? prefix + stage : prefix + stage + juce::String (name_suffix);
}

void Envelope::resized()
{
    display.setBounds (0, 0, getWidth(), getHeight());

    // Runs for the whole list whatever the type; set_font_size passes over stages without a
    // parameter or a control.
    for (auto const* stage : captioned_stages)
        set_font_size (stage);
}

void Envelope::set_font_size (juce::String const& stage)
{
    auto* p = params.get_param_ (prefix + stage);

    if (p == nullptr || p->control == nullptr)
        return;

    // Two kinds of dial are handled, a LabelSlider with its inner slider or a bare MySlider;
    // another control is left as it is.
    auto* wrapper = dynamic_cast<LabelSlider*> (p->control);
    auto* slider = wrapper != nullptr ? &wrapper->slider : dynamic_cast<MySlider*> (p->control);

    if (slider == nullptr)
        return;

    slider->caption_font_size = font_size;

    if (auto* caption = slider->get_caption())
        caption->setFont (caption_font (font_size));

    // JUCE calls resized only when the size changes, so after a new font it is called by hand to
    // lay the caption out again.
    slider->resized();
    slider->repaint();

    // A labelled dial shows its wrapper's caption.
    if (wrapper != nullptr)
    {
        wrapper->caption_font_size = font_size;
        wrapper->caption.setFont (caption_font (font_size));
        wrapper->resized();
        wrapper->repaint();
    }
}

//==============================================================================
// Layout

bool Envelope::setting_on (char const* key)
{
    // Both settings default to on; without an application the defaults hold.
    auto* a = get_app();
    return a == nullptr || (bool) a->get_app_state().get_setting_with_default (key, true);
}

void Envelope::set_bounds (juce::OwnedArray<UIControl> const& controls, int count, std::vector<int> const& order)
{
    Layout layout;
    layout.curve = setting_on ("show_env");
    layout.dials = setting_on ("show_env_controls");

    // The component at stage dial j, or null when the index or the entry is missing.
    auto const dial = [&controls, &order] (int j) -> juce::Component*
    {
        // An empty order means dial j is control j. With order 2, 0, 1 dial 0 is control 2, and
        // dial 3 gets -1, which the range check turns into null.
        auto const index = order.empty() ? j : (j < (int) order.size() ? order[(size_t) j] : -1);
        return juce::isPositiveAndBelow (index, controls.size()) ? dynamic_cast<juce::Component*> (controls[index]) : nullptr;
    };

    follow_dials();
    auto* first = dial (0);

    // Until the first dial has a height there is no area to divide, and only the visibility at the
    // end is applied.
    if (first != nullptr && first->getHeight() != 0)
    {
        // Copied before place_dial moves the first dial into the strip. For the same reason the
        // dials need their full bounds again before another call, or the strip itself would be
        // taken as the area.
        layout.area = first->getBounds();

        for (int j = 0; j < count; ++j)
            place_dial (dial (j), layout);

        // The curve gives up the strip plus 2 pixels when dials are shown: a height of 100 leaves
        // 98 without them and 98 less the strip with them.
        auto const curve_h = layout.area.getHeight() - (layout.dials ? dial_strip_height + 2 : 2);
        setVisible (layout.curve);
        // Spans all dials with the gaps between them but none after the last: 4 dials of width 40
        // give 160 plus three gaps. jmax catches a count of 0, which would give a negative width.
        // The position is in the coordinates of the dials' parent, so the envelope must share that
        // parent.
        setBounds (layout.area.getX(), layout.area.getY(), juce::jmax (0, count * (layout.area.getWidth() + dial_gap) - dial_gap),
                   juce::jmax (0, curve_h));
        // The envelope lets clicks through, while its child, the display, still receives them.
        setInterceptsMouseClicks (false, true);
    }

    setVisible (layout.curve);
}

void Envelope::place_dial (juce::Component* component, Layout const& layout)
{
    auto* slider = slider_of (component);

    // Also covers a null component, so the lines below can use it without a test.
    if (slider == nullptr)
        return;

    // Curve and dials together put the dial in the strip at the bottom of the area; in the other
    // cases it keeps its bounds.
    if (layout.curve && layout.dials)
        component->setBounds (component->getX(), layout.area.getBottom() - dial_strip_height, component->getWidth(),
                              dial_strip_height);

    // Beside or under a curve the dial lies flat; without the curve it stands upright.
    auto const style = layout.curve ? juce::Slider::LinearHorizontal : juce::Slider::LinearVertical;

    if (slider->getSliderStyle() != style)
    {
        slider->setSliderStyle (style);
        slider->repaint();
    }

    // Hidden only when the curve is on and the dials are off. With both settings off the dials
    // stay visible.
    component->setVisible (! layout.curve || layout.dials);
}

//==============================================================================
// Edits through the curve

void Envelope::move_dial (juce::String const& key, int value)
{
    auto* p = params.get_param_ (key);

    if (p == nullptr)
        return;

    // Goes through the slider, so its listeners run before the call returns, as they do for a
    // drag. A parameter without a slider ignores the edit.
    if (auto* slider = slider_of (p->control))
        slider->setValue ((double) value, juce::sendNotificationSync);
}

// Attack and release build their keys with get_param_name, the others from the prefix alone. This
// must match the suffixed flags in stage_rows, or an edit would move another parameter than the
// one the curve shows.
void Envelope::delay_updated (int value) { move_dial (prefix + "/delay", value); }
void Envelope::attack_updated (int value) { move_dial (get_param_name ("/attack"), value); }
void Envelope::attacklevel_updated (int value) { move_dial (prefix + "/attacklevel", value); }
void Envelope::attackdecay_updated (int value) { move_dial (prefix + "/adtime", value); }
void Envelope::attackdecaylevel_updated (int value) { move_dial (prefix + "/adlevel", value); }
void Envelope::hold_updated (int value) { move_dial (prefix + "/hold", value); }
void Envelope::decay_updated (int value) { move_dial (prefix + "/decay", value); }
void Envelope::sustain_updated (int value) { move_dial (prefix + "/sustain", value); }
void Envelope::release_updated (int value) { move_dial (get_param_name ("/release"), value); }

} // namespace kel_gui
