#pragma once

// A page of bound knobs in a desktop window, as the paint count test and the knob-page benchmark
// see it: the controller stand-in, the skin in use, a look and feel that counts what it draws,
// and the page itself, whose knobs sit on it directly or are built by a parameter section on it.

#include "kel_app/AppState.h"
#include "kel_audio_app/AppState.h"
#include "kel_audio_app/AudioApp_Base.h"
#include "kel_gui/labelled/LabelSlider.h"
#include "kel_gui/laf/KnobforgeLookAndFeel.h"
#include "kel_gui/laf/SkinPainter.h"
#include "kel_gui/section/UIComponent_Section.h"
#include "kel_midi/params/Parameters.h"
#include "platform/Platform.h"
#include "support/platform/MessagePump.h"
#include "support/device/TestHub.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <memory>
#include <unordered_map>
#include <vector>

namespace kf_test
{

// The controller with a hub that has no device and a registry, owned as in the application, on
// the platform given (the tests' fake one, or the desktop's). Threads: the message thread.
class Knob_Page_App : public kel_audio_app::AudioApp_Base
{
public:
    explicit Knob_Page_App (std::unique_ptr<kel_platform::Platform> platform) : AudioApp_Base (parts (std::move (platform)))
    {
        auto* hub = new TestHub (this);
        registry = new kel_midi::Parameters (hub);
        hub->set_params (registry);
        set_midi_proc (hub);
        m_params = registry;
    }

    void create_gui (bool) override {}
    bool do_auto_save_new (int, Auto_Save) override { return true; }

    kel_midi::Parameters* registry = nullptr;

private:
    static Parts parts (std::unique_ptr<kel_platform::Platform> platform)
    {
        Parts parts;
        parts.version = "1.0.0";
        parts.app_state = new kel_audio_app::AppState (nullptr, { "Knobforge-Reruzov", "Reruzov", "Reruzov" });
        parts.platform = std::move (platform);
        return parts;
    }
};

// Skins 0 to 3 are the vector knob styles; this one is the painted image skin.
constexpr int painted_skin = 4;

// Puts the skin in place for the scope and the previous one back after it. Threads: the message
// thread.
struct Current_Skin
{
    explicit Current_Skin (int style)
    {
        auto& skin = kel_app::AppState::m_current_skin;

        if (style == painted_skin)
        {
            skin = kel_gui::make_painted_skin (painted_skin);
        }
        else
        {
            skin = kel_app::Skin();
            skin.m_id = skin.m_style = style;
        }
    }

    ~Current_Skin() { kel_app::AppState::m_current_skin = saved; }

    kel_app::Skin const saved = kel_app::AppState::m_current_skin;
};

// The look and feel of the page, counting what it draws for each slider and label: the paint
// count of the page's knobs, whoever built them. Threads: the message thread.
class Counting_Look : public kel_gui::KnobforgeLookAndFeel
{
public:
    void drawRotarySlider (juce::Graphics& g, int x, int y, int w, int h, float position, float start, float end,
                           juce::Slider& slider) override
    {
        ++drawn[&slider];
        KnobforgeLookAndFeel::drawRotarySlider (g, x, y, w, h, position, start, end, slider);
    }

    void drawLabel (juce::Graphics& g, juce::Label& label) override
    {
        ++drawn[&label];
        KnobforgeLookAndFeel::drawLabel (g, label);
    }

    int count (juce::Component const& c) const
    {
        auto const it = drawn.find (&c);
        return it == drawn.end() ? 0 : it->second;
    }

    std::unordered_map<juce::Component const*, int> drawn;
};

// The page: keeps the areas its paints were clipped to (the knobs are not opaque, so the page
// paints behind whatever is repainted on it). Threads: the message thread.
class Counting_Page : public kel_gui::UIComponent_Base
{
public:
    using UIComponent_Base::UIComponent_Base;

    void paint (juce::Graphics& g) override
    {
        clips.push_back (g.getClipBounds());
        UIComponent_Base::paint (g);
    }

    std::vector<juce::Rectangle<int>> clips;
};

// How the knobs are laid out and held.
struct Knob_Grid
{
    int columns = 20;
    int knob_w = 64, knob_h = 84;
    bool markers = true;      // the macro markers shown (the setting "show_macro_mod_map")
    bool in_section = false;  // built by a parameter section filling the page, under its header
};

// A grid of bound knobs with their captions above, shown on the desktop. On the page itself each
// knob has its value box below; in a section they are what the section's builder makes. The
// registry keys are synth/page/knob<i>; every value starts, and is stored, as 0.
// Threads: the message thread.
class Knob_Page
{
public:
    Knob_Page (Knob_Page_App& app, int count, Knob_Grid const& grid)
        : registry (*app.registry), page (&app, "Page"), layout (grid)
    {
        auto& state = app.get_app_state();
        state.set_switch ("has_extended_macro_mod_map", grid.markers);
        state.set_setting ("show_macro_mod_map", grid.markers);
        registry.macro_dest_map.entries = { { "Knob", 0, 0 } };
        registry.num_macros = registry.num_macro_dests = 4;
        page.setLookAndFeel (&look);

        for (int i = 0; i < count; ++i)
            add_param (i);

        auto const rows = (count + grid.columns - 1) / grid.columns;
        page.setSize (grid.columns * grid.knob_w, rows * grid.knob_h);

        if (grid.in_section)
            build_section (app, rows);
        else
            for (int i = 0; i < count; ++i)
                add_knob (i);

        page.addToDesktop (0);
        page.setVisible (true);
    }

    ~Knob_Page()
    {
        page.removeFromDesktop();
        section.reset();
        own_knobs.clear();
        page.setLookAndFeel (nullptr);
    }

    // True when every parameter is bound to its knob.
    bool bound() const
    {
        for (size_t i = 0; i < params.size(); ++i)
            if (i >= knobs.size() || knobs[i] == nullptr || params[i]->control != knobs[i])
                return false;

        return true;
    }

    // True once every knob has been drawn after the window appeared.
    bool shown()
    {
        return pump_until ([this] {
            return std::all_of (knobs.begin(), knobs.end(), [this] (auto const* knob) { return look.count (knob->slider) > 0; });
        });
    }

    // Runs the message loop for 100 ms (some frames of the window, and the asynchronous notices
    // of a change); true when nothing was painted meanwhile.
    bool quiet()
    {
        auto const painted = page.clips.size();
        pump_until ([] { return false; }, 100);
        return page.clips.size() == painted;
    }

    // The X server exposes a new window some time after it is mapped, and the window then paints
    // itself whole once more: true once it has been quiet.
    bool settled()
    {
        for (int i = 0; i < 50; ++i)
        {
            clear_counts();

            if (quiet())
                return true;
        }

        return false;
    }

    void clear_counts()
    {
        look.drawn.clear();
        page.clips.clear();
    }

    // The device sets the knob's parameter: the value is stored and marked for the control
    // refresh, which runs as the window's timer runs it; then the window paints what is pending.
    // In a section the dirty check comes first: the input thread's update_dirty_state posts
    // command_dirty, handled here in place as the message loop would (check, "*" title mark).
    void device_sets (int index, int value)
    {
        auto& p = *params[(size_t) index];
        p.set_awaiting_update();
        p.set_val (value, kel_midi::Set::no_dirty_notice);

        if (section != nullptr)
            section->handleCommandMessage (kel_gui::UIComponent_Section::command_dirty);

        registry.update_ui (true);
        page.getPeer()->performAnyPendingRepaintsNow();
    }

    // The knob's area on the page.
    juce::Rectangle<int> area_of (juce::Component const& knob) const { return page.getLocalArea (&knob, knob.getLocalBounds()); }

    Counting_Look look;
    kel_midi::Parameters& registry;
    Counting_Page page;
    int frames = 0;   // frames of the window (its paints of pending areas follow each)
    juce::VBlankAttachment frame_counter { &page, [this] { ++frames; } };
    std::vector<kel_midi::Parameter*> params;
    std::vector<kel_gui::LabelSlider*> knobs;
    std::unique_ptr<kel_gui::UIComponent_Section> section;

private:
    void add_param (int i)
    {
        kel_midi::Parameter t ("synth/page/knob" + juce::String (i), i);
        t.macro_dest_index = i;
        t.display_name_override = "Knob " + juce::String (i + 1);
        t.add (registry);
        auto* p = registry.get_params().back();
        p->set_val (0);
        params.push_back (p);
    }

    void add_knob (int i)
    {
        auto* p = params[(size_t) i];
        auto knob = std::make_unique<kel_gui::LabelSlider> (p->display_name, false, p);
        knob->slider.setSliderStyle (juce::Slider::RotaryVerticalDrag);
        knob->slider.setTextBoxStyle (juce::Slider::TextBoxBelow, false, 50, 14);
        knob->set_has_label (true, kel_gui::LabeledControl::Pos::above, -1, 16, 13, -1, {});
        knob->setBounds (i % layout.columns * layout.knob_w, i / layout.columns * layout.knob_h, layout.knob_w, layout.knob_h);
        page.addAndMakeVisible (*knob);
        page.add_control_component (knob.get(), p->index, 0, 0);
        knobs.push_back (knob.get());
        own_knobs.push_back (std::move (knob));
    }

    // The section's builder makes the knobs (rotary, caption above); its rows of equal cells
    // place them in the body, which the header and a 3-pixel inset all round leave.
    void build_section (Knob_Page_App& app, int rows)
    {
        using Section = kel_gui::UIComponent_Section;
        section = std::make_unique<Section> (&app, "/page", "Knobs", 1);
        section->set_parameters (juce::Array<kel_midi::Parameter*> (params.data(), (int) params.size()), Section::Build::clear);
        section->setBounds (page.getLocalBounds());
        page.setSize (page.getWidth(), page.getHeight() + section->header_height() + 6);
        section->setBounds (page.getLocalBounds());
        page.addAndMakeVisible (*section);
        section->ui_post_create();
        section->simple_layout (juce::FlexBox::Direction::row,
                                std::vector<std::vector<float>> ((size_t) rows, std::vector<float> ((size_t) layout.columns, 1.0f)),
                                {}, {}, {}, {});

        for (int i = 0; i < section->num_controls(); ++i)
            knobs.push_back (dynamic_cast<kel_gui::LabelSlider*> (section->get_control (i)));
    }

    Knob_Grid const layout;
    std::vector<std::unique_ptr<kel_gui::LabelSlider>> own_knobs;
};

} // namespace kf_test
