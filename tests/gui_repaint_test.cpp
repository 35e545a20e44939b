// Repaints on a page of bound knobs shown in a desktop window: a value from the device, once
// the registry has refreshed the controls and the window has flushed its pending repaint,
// repaints its own knob and nothing else on the page, whatever the skin.

#include "kel_app/AppState.h"
#include "kel_gui/labelled/LabelSlider.h"
#include "kel_gui/laf/KnobforgeLookAndFeel.h"
#include "kel_gui/laf/SkinPainter.h"
#include "kel_midi/params/Parameters.h"
#include "support/MessagePump.h"
#include "support/Screenshots.h"
#include "support/StateOnlyApp.h"
#include "support/TestHub.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <vector>

namespace
{

using kel_gui::LabeledControl;

// The look and feel of the page, counting what it draws for each slider and label.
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

    std::map<juce::Component const*, int> drawn;
};

// A knob that counts its own paints (the caption's marker corner and outline).
class Counting_Knob : public kel_gui::LabelSlider
{
public:
    using LabelSlider::LabelSlider;

    void paint (juce::Graphics& g) override
    {
        ++paints;
        LabelSlider::paint (g);
    }

    int paints = 0;
};

// The page: counts its paints and keeps the areas they were clipped to.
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

// The controller with a hub that has no device and a registry, both owned as in the application.
class Page_App : public kf_test::StateOnlyApp
{
public:
    Page_App() : StateOnlyApp ("Reruzov")
    {
        auto* hub = new kf_test::TestHub (this);
        registry = new kel_midi::Parameters (hub);
        hub->set_params (registry);
        set_midi_proc (hub);
        m_params = registry;
    }

    kel_midi::Parameters* registry = nullptr;
};

// Which drawing the page's knobs use.
struct Skin_Choice
{
    char const* name;
    int vector_style;   // -1: the painted image skin
    bool markers;       // the macro markers are shown (the setting "show_macro_mod_map")
};

// Puts the skin in place for the scope and the previous one back after it.
struct Current_Skin
{
    explicit Current_Skin (Skin_Choice const& choice)
    {
        auto& skin = kel_app::AppState::m_current_skin;

        if (choice.vector_style == -1)
        {
            skin = kel_gui::make_painted_skin (4);
        }
        else
        {
            skin = kel_app::Skin();
            skin.m_id = skin.m_style = choice.vector_style;
        }
    }

    ~Current_Skin() { kel_app::AppState::m_current_skin = saved; }

    kel_app::Skin const saved = kel_app::AppState::m_current_skin;
};

// A grid of bound knobs, each with its caption above and its value below, on a page shown on the
// desktop.
class Knob_Page
{
public:
    static constexpr int columns = 5;
    static constexpr int knob_w = 70, knob_h = 90;

    Knob_Page (Page_App& app, int count, bool markers) : registry (*app.registry), page (&app, "Page")
    {
        auto& state = app.get_app_state();
        state.set_switch ("has_extended_macro_mod_map", markers);
        state.set_setting ("show_macro_mod_map", markers);
        registry.macro_dest_map.entries = { { "Knob", 0, 0 } };
        registry.num_macros = registry.num_macro_dests = 4;

        page.setLookAndFeel (&look);

        for (int i = 0; i < count; ++i)
            add_knob (i);

        page.setBounds (0, 0, columns * knob_w, (count + columns - 1) / columns * knob_h);
        page.addToDesktop (0);
        page.setVisible (true);
    }

    ~Knob_Page()
    {
        page.removeFromDesktop();
        knobs.clear();
        page.setLookAndFeel (nullptr);
    }

    // True once every knob has been drawn after the window appeared.
    bool shown()
    {
        return kf_test::pump_until ([this] {
            for (auto const& knob : knobs)
                if (look.count (knob->slider) == 0)
                    return false;
            return true;
        });
    }

    // Runs the message loop for 100 ms (some frames of the window, and the asynchronous
    // notices of a change); true when nothing was painted meanwhile.
    bool quiet()
    {
        auto const painted = page.clips.size();
        kf_test::pump_until ([] { return false; }, 100);
        return page.clips.size() == painted;
    }

    // The X server exposes a new window some time after it is mapped, and the window then
    // paints itself whole once more: true once it has been quiet.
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

        for (auto& knob : knobs)
            knob->paints = 0;
    }

    // The device sets the knob's parameter: the value is stored and marked for the control
    // refresh, which runs as the window's timer runs it; then the window paints what is pending.
    void device_sets (int index, int value)
    {
        auto& p = *params[(size_t) index];
        p.set_awaiting_update();
        p.set_val (value, kel_midi::Set::no_dirty_notice);
        registry.update_ui (true);
        page.getPeer()->performAnyPendingRepaintsNow();
    }

    Counting_Look look;
    kel_midi::Parameters& registry;
    Counting_Page page;
    std::vector<kel_midi::Parameter*> params;
    std::vector<std::unique_ptr<Counting_Knob>> knobs;

private:
    void add_knob (int i)
    {
        kel_midi::Parameter t ("synth/page/knob" + juce::String (i), i);
        t.macro_dest_index = i;
        t.add (registry);
        auto* p = registry.get_params().back();
        p->set_val (0);
        params.push_back (p);

        auto knob = std::make_unique<Counting_Knob> ("Knob " + juce::String (i + 1), false, p);
        knob->slider.setSliderStyle (juce::Slider::RotaryVerticalDrag);
        knob->slider.setTextBoxStyle (juce::Slider::TextBoxBelow, false, 50, 14);
        knob->set_has_label (true, LabeledControl::Pos::above, -1, 16, 13, -1, {});
        knob->setBounds (i % columns * knob_w, i / columns * knob_h, knob_w, knob_h);
        page.addAndMakeVisible (*knob);
        EXPECT_TRUE (page.add_control_component (knob.get(), p->index, 0, 0));
        knobs.push_back (std::move (knob));
    }
};

Skin_Choice const skins[] = {
    { "filled vector knobs", 0, false },
    { "arc vector knobs, markers shown", 3, true },
    { "image skin, markers shown", -1, true },
};

TEST (GuiRepaint, ADeviceValueRepaintsItsKnobAndNothingElse)
{
    constexpr int changed = 7;

    for (auto const& choice : skins)
    {
        SCOPED_TRACE (choice.name);
        Current_Skin skin (choice);
        Page_App app;
        Knob_Page page (app, 20, choice.markers);
        ASSERT_TRUE (page.shown());
        ASSERT_TRUE (page.settled());

        page.device_sets (changed, 90);

        // The X server may still be taking the previous picture: the repaint then waits for
        // the window's next frame.
        auto& knob = *page.knobs[changed];
        ASSERT_TRUE (kf_test::pump_until ([&] { return page.look.count (knob.slider) > 0; }));
        page.quiet();
        EXPECT_EQ ((int) knob.slider.getValue(), 90);
        EXPECT_EQ (page.look.count (knob.slider), 1);

        for (size_t i = 0; i < page.knobs.size(); ++i)
        {
            if ((int) i == changed)
                continue;

            SCOPED_TRACE ("knob " + juce::String ((int) i));
            auto& other = *page.knobs[i];
            EXPECT_EQ (other.paints, 0);
            EXPECT_EQ (page.look.count (other.slider), 0);
            EXPECT_EQ (page.look.count (other.caption), 0);
        }

        // The page paints behind the knob only (the knob is not opaque).
        for (auto const& clip : page.page.clips)
            EXPECT_TRUE (knob.getBounds().contains (clip)) << clip.toString();

        // The same value again changes nothing on screen.
        page.clear_counts();
        page.device_sets (changed, 90);
        EXPECT_TRUE (page.quiet());
        EXPECT_TRUE (page.look.drawn.empty());

        kf_test::save_png (page.page.createComponentSnapshot (page.page.getLocalBounds()),
                           juce::String ("repaint_page_") + (choice.vector_style == -1 ? "image" : juce::String (choice.vector_style))
                               + ".png");
    }
}

} // namespace
