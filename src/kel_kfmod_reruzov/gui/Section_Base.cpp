#include "kel_kfmod_reruzov/gui/Section_Base.h"
#include "kel_kfmod_reruzov/gui/Section_Base_Metrics.h"
#include "kel_app/AppState.h"
#include "kel_gui/controls/UIControl.h"
#include "kel_gui/panels/Value_Attachment.h"
#include "kel_midi/params/Parameters.h"

namespace kel_kf::Reruzov
{

namespace
{
    using M = Section_Base_Metrics;

    constexpr int synth_part = 1;   // the image part of a synth-part parameter

    bool fits (juce::Label const& label, juce::String const& text, juce::Font const& font)
    {
        auto const area = label.getBorderSize().subtractedFrom (label.getLocalBounds());
        return font.getStringWidthFloat (text) * M::least_text_scale <= (float) area.getWidth();
    }
}

// A side header is as wide as a header is high: its title is drawn turned a quarter clockwise,
// reading downwards in the strip above the header's option button, squeezed a little when it
// is longer than the strip. Every other label keeps its parent's look.
class Side_Title_Look : public juce::LookAndFeel_V4
{
public:
    void drawLabel (juce::Graphics& g, juce::Label& label) override
    {
        auto const* title = dynamic_cast<kel_gui::MyLabel const*> (&label);
        auto* parent = label.getParentComponent();

        if (title == nullptr || title->vertical_text != 1 || parent == nullptr)
        {
            auto& look = parent != nullptr ? parent->getLookAndFeel() : juce::LookAndFeel::getDefaultLookAndFeel();

            if (&look != this)
                look.drawLabel (g, label);

            return;
        }

        g.fillAll (label.findColour (juce::Label::backgroundColourId));
        auto const length = strip_length (label, *parent);
        auto const width = label.getWidth();

        if (length <= 0 || width <= 0)
            return;

        juce::Graphics::ScopedSaveState saved (g);
        g.addTransform (juce::AffineTransform::rotation (juce::MathConstants<float>::halfPi).translated ((float) width, 0.0f));
        g.setColour (label.findColour (juce::Label::textColourId).withMultipliedAlpha (label.isEnabled() ? 1.0f : 0.5f));
        g.setFont (label.getFont());
        g.drawFittedText (label.getText(), { 0, 0, length, width }, juce::Justification::centred, 1, M::least_title_scale);
    }

private:
    // The title's length along the strip, up to the option button below it.
    static int strip_length (juce::Label const& label, juce::Component const& parent)
    {
        auto const* section = dynamic_cast<kel_gui::UIComponent_Section const*> (&parent);

        if (section != nullptr && section->opt_btn.isVisible() && section->opt_btn.getY() > label.getY())
            return juce::jmin (label.getHeight(), section->opt_btn.getY() - label.getY() - M::title_button_gap);

        return label.getHeight();
    }
};

UIComponent_Section::UIComponent_Section (kel_gui::SynthMain_Interface* page, juce::String const& pre,
                                          juce::String const& title_text, int section_id, Options const& o)
    : kel_gui::UIComponent_Section (page, pre, title_text, section_id, o)
{
    title.setLookAndFeel (&title_look.get());
    touch_header_step();
}

UIComponent_Section::UIComponent_Section (kel_app::AudioApp_Interface* a, juce::String const& pre,
                                          juce::String const& title_text, int section_id, Options const& o)
    : kel_gui::UIComponent_Section (a, pre, title_text, section_id, o)
{
    title.setLookAndFeel (&title_look.get());
    touch_header_step();
}

UIComponent_Section::~UIComponent_Section()
{
    // The attachments go first: no value reaches the section while it is taken apart.
    dependencies.clear();
    title.setLookAndFeel (nullptr);
}

// Touch layouts: A/B moves into the header menu, a titled section keeps a header strip along
// its left edge, an untitled one none.
void UIComponent_Section::touch_header_step()
{
    if (! kel_app::AppState::is_touch())
        return;

    no_ab_entry = false;
    ab_btn.setVisible (false);
    show_header = get_name().isNotEmpty();
    title.setVisible (show_header);
    compact_header = true;
    setup_label_menu();
}

int UIComponent_Section::get_section_label_font_size() const
{
    return kel_app::AppState::m_tablet ? M::tablet_title_size : M::desktop_title_size;
}

int UIComponent_Section::get_section_label_height_adjust() const
{
    return kel_app::AppState::m_tablet ? M::tablet_height_adjust : 0;
}

//==============================================================================================
// Control all

void UIComponent_Section::do_control_all (kel_midi::Parameter const* p, int value)
{
    if (p == nullptr || p->sysex_part != synth_part || p->owner == nullptr)
        return;

    auto const& key = p->key;

    if (! (key.startsWith ("/s1/") || key.startsWith ("/s2/")))
        return;

    auto const other_key = (p->sysex_index != 0 ? "/s1/" : "/s2/") + key.substring (4);
    auto* other = p->owner->get_param_ (other_key);

    if (other == nullptr || other == p || other->control == nullptr)
        return;

    // The other control goes through its own edit path: its synth's channel and parameter. Its
    // own mirror finds this control at the value already, so the echo stops there.
    if (auto* source = dynamic_cast<kel_gui::XYSource_Interface*> (other->control))
        source->set_value (value);
}

//==============================================================================================
// Parameters and dependent controls

int UIComponent_Section::collect (int expected, juce::String const& more_suffix)
{
    auto* registry = get_registry();

    if (registry == nullptr)
        return 0;

    set_parameters (*registry, get_prefix(), true);

    // Appended parameters get controls of their own after those made so far.
    if (more_suffix.isNotEmpty())
    {
        auto list = params;
        juce::Array<kel_midi::Parameter*> extra;

        for (auto* p : registry->get_parameters_for_prefix (more_suffix))
            extra.add (p);

        set_parameters (extra, Build::plain);
        list.addArray (extra);
        params = list;
    }

    if (num_controls() != expected)
        juce::Logger::writeToLog ("Section " + get_name() + " (" + get_prefix() + "): " + juce::String (num_controls())
                                  + " controls, " + juce::String (expected) + " expected");

    return num_controls();
}

int UIComponent_Section::index_of (juce::String const& suffix) const
{
    auto const key = get_prefix() + suffix;

    for (int i = 0; i < params.size(); ++i)
        if (params[i] != nullptr && params[i]->key == key)
            return i;

    return -1;
}

juce::Component* UIComponent_Section::control_of (juce::String const& suffix) const
{
    auto const i = index_of (suffix);
    return i == -1 ? nullptr : get_control (i);
}

void UIComponent_Section::follow (juce::String const& watched, juce::String const& dependent, Enable_When rule)
{
    auto* p = get_param (watched);

    if (p == nullptr)
        return;

    // By index: the list may move as it grows.
    auto const index = dependencies.size();
    auto attachment = std::make_unique<kel_gui::Value_Attachment> (p, [this, index] (int value) { apply (dependencies[index], value); });
    dependencies.push_back ({ p, dependent, rule, std::move (attachment) });
    apply (dependencies.back(), p->value_or_default());
}

void UIComponent_Section::apply (Dependency const& d, int value)
{
    auto* c = control_of (d.dependent);

    // While A/B holds the controls they stay as it left them.
    if (c == nullptr || is_ab_on())
        return;

    auto const on = d.rule == Enable_When::zero ? value == 0 : value >= 3;

    if (c->isEnabled() != on)
        c->setEnabled (on);
}

void UIComponent_Section::process_ab (bool on, bool keep_values)
{
    kel_gui::UIComponent_Section::process_ab (on, keep_values);

    if (on)
        return;

    for (auto const& d : dependencies)
    {
        d.watched->refresh_val();
        apply (d, d.watched->value_or_default());
    }
}

void UIComponent_Section::fit_captions()
{
    for (int i = 0; i < num_controls(); ++i)
    {
        auto* labelled = dynamic_cast<kel_gui::LabeledControl*> (get_control (i));
        auto* p = params[i];

        if (labelled == nullptr || p == nullptr || ! labelled->caption_visible || labelled->caption.vertical_text == 1
            || labelled->caption.getWidth() <= 0)
            continue;

        auto& caption = labelled->caption;
        auto const full = labelled->getName();
        auto const size = (float) labelled->caption_font_size;
        auto text = full;
        auto font = juce::Font (size);

        if (! fits (caption, full, font))
        {
            if (p->short_label.isNotEmpty() && fits (caption, p->short_label, font))
                text = p->short_label;
            else
                while (font.getHeight() > M::least_caption_font && ! fits (caption, full, font))
                    font = font.withHeight (font.getHeight() - 1.0f);
        }

        if (caption.getText() != text || caption.getFont().getHeight() != font.getHeight())
        {
            caption.setText (text, juce::dontSendNotification);
            caption.setFont (font);
        }
    }
}

void UIComponent_Section::set_captions (std::vector<int> const& indexes, bool show)
{
    for (auto i : indexes)
        if (juce::isPositiveAndBelow (i, num_controls()))
            show_label (i, show);
}

} // namespace kel_kf::Reruzov
