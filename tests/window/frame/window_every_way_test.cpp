// Every way in to a control asks the one input gate, with the window in a top-level window on the
// desktop and real mouse events sent through that window's peer: while something blocks the
// mouse from a dial (the Help overlay, an open grid, a dialog, the Audition panel, the dial
// disabled), a right-click on it opens no menu, and a double-click or a release in reset mode
// resets nothing; the dial's value, its section's mark and Store stay, and nothing reaches the
// device. Once nothing blocks it, the same input acts. A Cmd-click on a combo picks nothing there, and the XY pad and the sequencer bars,
// which JUCE hands presses and drags while disabled (and the drag of the press that closed an open
// grid), change nothing then either.

#include "kel_gui/buttons/MyTextButton.h"
#include "kel_gui/keyboard/Keyboard.h"
#include "kel_gui/keyboard/KeyboardPad.h"
#include "kel_gui/motion/MultiSlider.h"
#include "kel_gui/setup/Setup.h"
#include "kel_gui/perform/XYPanel.h"
#include "kel_gui/presets/Audition.h"
#include "kel_gui/presets/Presets_UI.h"
#include "kel_gui/sliders/MySlider.h"
#include "kel_gui/status/StatusBar.h"
#include "kel_gui/labelled/LabelMultiCombo.h"
#include "kel_gui/vmod/VMacroTab.h"
#include "kel_gui/vmod/VMacros.h"
#include "support/views/OpenMenus.h"
#include "support/views/ReruzovPages.h"

#include <gtest/gtest.h>

namespace
{

using kel_gui::MainGUI_Base;

class WindowEveryWayTest : public kf_test::ReruzovPagesTest
{
protected:
    void SetUp() override
    {
        start_pages_quiet();
        open_from_full (MainGUI_Base::item_xy_perf);
        show_on_desktop (holder);
        ASSERT_NE (slider_of (filter(), "/cutoff"), nullptr);
        ASSERT_TRUE (shown (dial()));
        kf_test::pump_pending();
    }

    void TearDown() override
    {
        juce::PopupMenu::dismissAllActiveMenus();
        kf_test::pump_pending();
        holder.removeFromDesktop();

        if (auto* w = gui())
            holder.removeChildComponent (w);
    }

    Section& filter() const { return *section_titled (*page (0), "Filter"); }
    // The dial under test: the Filter's Cutoff, whose double-click sends it home to 0.
    kel_gui::MySlider& dial() const { return dynamic_cast<kel_gui::MySlider&> (*slider_of (filter(), "/cutoff")); }
    kel_gui::Presets_UI& bar() const { return *gui()->get_patch_bar(); }

    bool marked() const { return filter().title.getText().startsWith ("*"); }
    bool store_red() { return bar().m_store.findColour (juce::TextButton::buttonColourId) == juce::Colour (kel_gui::Presets_UI::modified_colour); }

    juce::Point<float> centre_of (juce::Component& c) const
    {
        return holder.getLocalArea (&c, c.getLocalBounds()).getCentre().toFloat();
    }

    // The modifiers are the platform's first (as its event loop sets them), then the event.
    void mouse (juce::Point<float> at, juce::ModifierKeys mods)
    {
        juce::ModifierKeys::currentModifiers = mods;
        holder.getPeer()->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, at, mods,
                                            juce::MouseInputSource::defaultPressure, 0.0f, ++time);
    }

    // A press and a release at the point with that button, a millisecond apart.
    void click_at (juce::Point<float> at, juce::ModifierKeys button = juce::ModifierKeys::leftButtonModifier)
    {
        mouse (at, {});
        mouse (at, button);
        mouse (at, {});
    }

    // A gesture of its own: well past the double-click time of any press before.
    void new_gesture() { time += 5000; }

    void click (juce::Component& c)
    {
        new_gesture();
        click_at (centre_of (c));
        kf_test::pump_pending();
    }

    bool key (int code)
    {
        auto const used = holder.getPeer()->handleKeyPress (juce::KeyPress (code, {}, 0));
        kf_test::pump_pending();
        return used;
    }

    juce::Component holder;
    juce::Component dialog;
    juce::int64 time = juce::Time::currentTimeMillis();
};

// What stands between the mouse and the dial.
struct Blocker
{
    char const* what;
    std::function<void()> open;
    std::function<bool()> is_open;
    std::function<void()> close;
};

// The ways in over the dial; each with what it leaves when it acts.
enum class Way
{
    right_click,     // the mapping menu
    double_click,    // the dial back to its double-click value
    reset_release,   // a click in reset mode: the release springs the dial back to its home value
};

TEST_F (WindowEveryWayTest, ARightClickOrADoubleClickActsOnlyWhereTheMouseCouldTurnTheDial)
{
    auto const grid_open = [] { return dynamic_cast<kel_gui::SelectionComponent*> (juce::Component::getCurrentlyModalComponent()) != nullptr; };
    auto* chorus_sync = combo_of (*section_titled (*page (0), "Chorus"), "/sync");
    ASSERT_NE (chorus_sync, nullptr);
    auto& help = gui()->get_status_bar()->get_help_button();
    Blocker const blockers[] = {
        { "the Help overlay", [&] { click (help); }, [&] { return gui()->is_help_shown(); }, [&] { click (help); } },
        // The press that closes the grid is the grid's: the next press begins a double-click.
        { "the Chorus Sync grid", [&] { click (*chorus_sync); }, grid_open, [&] { key (juce::KeyPress::escapeKey); } },
        { "the dial disabled", [&] { dial().setEnabled (false); }, [&] { return ! dial().isEnabled(); },
          [&] { dial().setEnabled (true); } },
        // A dialog's window enters the modal state over the window, as the application's own do.
        { "a dialog",
          [&] {
              dialog.setBounds (holder.getScreenBounds().getRight() + 20, 0, 200, 100);
              dialog.addToDesktop (0);
              dialog.setVisible (true);
              dialog.enterModalState (true);
              kf_test::pump_pending();
          },
          [&] { return dialog.isCurrentlyModal(); },
          [&] {
              dialog.exitModalState (0);
              dialog.removeFromDesktop();
              kf_test::pump_pending();
          } },
        { "the Audition panel",
          [&] {
              // Faves shows the whole patch bar, Audition with it, under the synth page.
              if (! shown (bar().m_audition))
                  click (gui()->get_item (MainGUI_Base::item_faves));
              holder.setSize (gui()->getWidth(), gui()->getHeight());   // the window grows
              kf_test::pump_pending();
              ASSERT_TRUE (shown (bar().m_audition));
              m_dialogs->script (0);   // an edit may be left behind
              click (bar().m_audition);
              m_dialogs->clear_script();
          },
          [&] { return gui()->get_audition() != nullptr && gui()->get_audition()->isCurrentlyModal(); },
          [&] { key (juce::KeyPress::escapeKey); } },
    };

    // The dial away from home, as the patch holds it: nothing shows an edit.
    auto const start = 100;
    auto const home = (int) dial().getDoubleClickReturnValue();
    auto const clean_at_start = [&] {
        dial().setValue (start, juce::sendNotificationSync);
        exchange();
        mark_all_clean_against (slot (bar().m_current));
        gui()->update_dirty_state (kel_app::MainGUI_Interface::Dirty_Refresh::sections | kel_app::MainGUI_Interface::Dirty_Refresh::notify);
        kf_test::pump_pending();
    };
    clean_at_start();
    ASSERT_TRUE (dial().isDoubleClickReturnEnabled());
    ASSERT_NE (start, home) << "a reset shows";
    ASSERT_FALSE (marked());
    ASSERT_FALSE (store_red());

    auto const input = [&] (Way way) {
        new_gesture();
        auto const at = centre_of (dial());
        mouse (at, {});
        EXPECT_EQ (juce::Desktop::getInstance().getMainMouseSource().getComponentUnderMouse(), &dial()) << "nothing lies over the dial";

        if (way == Way::right_click)
            return click_at (at, juce::ModifierKeys::rightButtonModifier);

        if (way == Way::reset_release)
        {
            dial().reset_mode = true;
            dial().reset_value = home;
            click_at (at);
            dial().reset_mode = false;
            return;
        }

        // Two clicks as a hand makes them; what the first leaves to the message loop (a grid
        // closing) runs between them.
        click_at (at);
        kf_test::pump_pending();
        click_at (at);
        kf_test::pump_pending();
    };
    Way const ways[] = { Way::right_click, Way::double_click, Way::reset_release };
    auto const name = [] (Way w) {
        return w == Way::right_click ? "a right-click" : w == Way::double_click ? "a double-click" : "a release in reset mode";
    };

    // Blocked: nothing happens. Each case starts from the dial away from home, nothing marked.
    for (auto const& b : blockers)
        for (auto const way : ways)
        {
            SCOPED_TRACE (juce::String (b.what) + ", " + name (way));
            clean_at_start();
            b.open();
            ASSERT_TRUE (b.is_open());
            m_device->clear_received();
            input (way);
            kf_test::pump_pending();
            exchange();
            EXPECT_FALSE (kf_test::menu_open()) << kf_test::open_menu_captions().joinIntoString (", ");
            juce::PopupMenu::dismissAllActiveMenus();
            kf_test::pump_pending();
            EXPECT_EQ ((int) dial().getValue(), start);
            EXPECT_FALSE (marked()) << "the Filter shows no mark";
            EXPECT_FALSE (store_red()) << "Store stays grey";
            EXPECT_TRUE (device_got().empty()) << "nothing reaches the device";

            if (b.is_open())
                b.close();

            ASSERT_FALSE (b.is_open());
        }

    // Nothing blocks: the same input acts.
    for (auto const& b : blockers)
        for (auto const way : ways)
        {
            SCOPED_TRACE (juce::String (b.what) + " gone, " + name (way));
            b.open();
            b.close();
            ASSERT_FALSE (b.is_open());
            dial().setValue (start, juce::sendNotificationSync);
            exchange();
            m_device->clear_received();
            input (way);
            kf_test::pump_pending();
            exchange();

            if (way == Way::right_click)
            {
                EXPECT_NE (kf_test::open_menu_item ("MIDI Learn"), nullptr) << "the mapping menu opens";
                juce::PopupMenu::dismissAllActiveMenus();
                kf_test::pump_pending();
                continue;
            }

            EXPECT_EQ ((int) dial().getValue(), home) << "the dial goes home";
            EXPECT_TRUE (marked());
            EXPECT_TRUE (store_red());
            EXPECT_EQ (device_got(), (std::vector<Bytes> { { 0xb0, 74, (juce::uint8) home } }));
        }
}

// A Cmd-click on a combo picks its first item where a click could open it: not while the combo
// is disabled or under the Help overlay, nor beside an open grid. Then it picks it.
TEST_F (WindowEveryWayTest, ACmdClickPicksNothingOnAComboTheMouseCannotChange)
{
    auto* combo = combo_of (*section_titled (*page (0), "Chorus"), "/sync");
    ASSERT_NE (combo, nullptr);
    auto& help = gui()->get_status_bar()->get_help_button();
    Blocker const blockers[] = {
        { "the Help overlay", [&] { click (help); }, [&] { return gui()->is_help_shown(); }, [&] { click (help); } },
        { "the combo disabled", [&] { combo->setEnabled (false); }, [&] { return ! combo->isEnabled(); },
          [&] { combo->setEnabled (true); } },
        { "the top bar's Genre grid", [&] { click (page (0)->genre_combo); },
          [] { return dynamic_cast<kel_gui::SelectionComponent*> (juce::Component::getCurrentlyModalComponent()) != nullptr; },
          [&] { key (juce::KeyPress::escapeKey); } },
    };
    auto const cmd_click = [&] {
        new_gesture();
        click_at (centre_of (*combo), juce::ModifierKeys (juce::ModifierKeys::commandModifier | juce::ModifierKeys::leftButtonModifier));
        juce::ModifierKeys::currentModifiers = {};
        kf_test::pump_pending();
        exchange();
    };
    auto const start = 2;
    // The combo's grid has opened once: from then on a Cmd-click picks at once.
    click (*combo);
    key (juce::KeyPress::escapeKey);
    ASSERT_EQ (juce::Component::getCurrentlyModalComponent(), nullptr);

    for (auto const& b : blockers)
    {
        SCOPED_TRACE (b.what);
        combo->setSelectedItemIndex (start, juce::sendNotificationSync);
        kf_test::pump_pending();
        exchange();
        b.open();
        ASSERT_TRUE (b.is_open());
        m_device->clear_received();
        cmd_click();
        EXPECT_EQ (combo->getSelectedItemIndex(), start) << "nothing is picked";
        EXPECT_TRUE (device_got().empty()) << "nothing reaches the device";

        if (b.is_open())
            b.close();

        ASSERT_FALSE (b.is_open());
        cmd_click();
        EXPECT_EQ (combo->getSelectedItemIndex(), 0) << "with nothing over it, the first item is picked";
        EXPECT_FALSE (device_got().empty()) << "the pick reaches the device";
    }
}

// The XY pad and the sequencer bars take no press and no drag while they or their page are
// disabled (JUCE hands them both), nor the drag of the press that closed an open grid beside them
// (JUCE hands the drag once the grid has gone); with nothing in the way, the same press and drag
// move them.
TEST_F (WindowEveryWayTest, ThePadAndTheSequencerBarsChangeNothingWhileDisabled)
{
    auto& w = *gui();
    w.uic_map_xy (&param ("/s1/filter/cutoff"), false, 0, false, true);
    w.uic_map_xy (&param ("/s1/filter/res"), false, 0, true, true);
    auto& pad = w.get_xy_panel().m_strips[0]->m_pad;
    ASSERT_TRUE (pad.is_mapped());
    ASSERT_TRUE (shown (pad));

    // A panel of bars on a page of its own over the window's corner (the Reruzov's motion page
    // shows none): the panel the motion page holds, under the same peer.
    juce::Component page_of_bars;
    kel_gui::MultiSliderPanel bars;
    page_of_bars.setBounds (0, 0, 160, 100);
    bars.setBounds (page_of_bars.getLocalBounds());
    page_of_bars.addAndMakeVisible (bars);
    holder.addAndMakeVisible (page_of_bars);
    page_of_bars.toFront (false);
    bars.set_stored_vals (std::vector<int> (16, 0));

    struct Target
    {
        char const* what;
        juce::Component& part;
        std::function<std::vector<int>()> state;
        std::function<void()> reset;
    };
    Target const targets[] = {
        { "the pad", pad, [&] { return std::vector<int> { pad.m_pos.x, pad.m_pos.y, value ("/s1/filter/cutoff"), value ("/s1/filter/res") }; },
          [&] { pad.process_mouse (pad.m_travel / 2, pad.m_travel / 2); } },
        { "the bars", bars, [&] { return bars.vals; }, [&] { bars.set_stored_vals (std::vector<int> (16, 0)); } },
    };
    struct Disabling
    {
        char const* what;
        std::function<void (juce::Component&)> apply, undo;
    };
    auto* chorus_sync = combo_of (*section_titled (*page (0), "Chorus"), "/sync");
    ASSERT_NE (chorus_sync, nullptr);
    auto const grid_open = [] { return dynamic_cast<kel_gui::SelectionComponent*> (juce::Component::getCurrentlyModalComponent()) != nullptr; };
    Disabling const disablings[] = {
        { "disabled", [] (juce::Component& c) { c.setEnabled (false); }, [] (juce::Component& c) { c.setEnabled (true); } },
        { "its page disabled", [] (juce::Component& c) { c.getParentComponent()->setEnabled (false); },
          [] (juce::Component& c) { c.getParentComponent()->setEnabled (true); } },
        // The press closes the grid; JUCE hands the drag and the release that follow to the part.
        { "beside the Chorus Sync grid", [&] (juce::Component&) { click (*chorus_sync); ASSERT_TRUE (grid_open()); },
          [&] (juce::Component&) {
              if (grid_open())
                  key (juce::KeyPress::escapeKey);
          } },
    };

    // A press near the bottom-left and a drag to the top-right.
    auto const press_and_drag = [&] (juce::Component& c) {
        new_gesture();
        auto const area = holder.getLocalArea (&c, c.getLocalBounds()).toFloat().reduced (4.0f);
        mouse (area.getBottomLeft(), {});
        mouse (area.getBottomLeft(), juce::ModifierKeys::leftButtonModifier);
        // What the press left to the message loop (a grid closing) runs before the drag.
        kf_test::pump_pending();
        mouse (area.getCentre(), juce::ModifierKeys::leftButtonModifier);
        mouse (area.getTopRight(), juce::ModifierKeys::leftButtonModifier);
        mouse (area.getTopRight(), {});
        kf_test::pump_pending();
    };

    for (auto const& t : targets)
        for (auto const& d : disablings)
        {
            SCOPED_TRACE (juce::String (t.what) + " " + d.what);
            t.reset();
            exchange();
            d.apply (t.part);
            auto const before = t.state();
            m_device->clear_received();
            press_and_drag (t.part);
            exchange();
            EXPECT_EQ (t.state(), before) << "nothing moves";
            EXPECT_TRUE (device_got().empty()) << "nothing reaches the device";

            d.undo (t.part);
            t.reset();
            exchange();
            press_and_drag (t.part);
            exchange();
            EXPECT_NE (t.state(), before) << "enabled, the press and the drag move it";
        }

    holder.removeChildComponent (&page_of_bars);
}

} // namespace

namespace
{

// A click on a name (a V-Macro's name on its page, the patch's name in the bar) opens its editor
// only where a click could edit it: not with the press that closes an open grid (the release
// comes after the grid has gone), not beside an open dialog, not while the name is disabled.
// With nothing in the way, the same click opens the editor.
TEST_F (WindowEveryWayTest, AClickOpensANameEditorOnlyWhereTheMouseCouldEditTheName)
{
    auto& w = *gui();
    auto const grid_open = [] { return dynamic_cast<kel_gui::SelectionComponent*> (juce::Component::getCurrentlyModalComponent()) != nullptr; };
    auto const label_of = [] (juce::Component& combo) -> juce::Label& {
        for (auto* child : combo.getChildren())
            if (auto* label = dynamic_cast<juce::Label*> (child))
                return *label;

        throw std::runtime_error ("a combo without its text box");
    };

    struct Target
    {
        char const* what;
        std::function<void()> show;         // the page the name is on
        std::function<juce::Label&()> name;
        std::function<juce::Component&()> grid_combo;   // a combo beside it whose grid opens
    };
    auto const show_vmacros = [&] {
        holder.setSize (1500, 860);
        w.setSize (1500, 860);
        auto& item = w.get_item (MainGUI_Base::item_vmacro);
        item.setToggleState (true, juce::dontSendNotification);
        w.selector_pressed (&item);
        kf_test::pump_pending();
    };
    auto const show_synth = [&] { kf_test::pump_pending(); };
    auto& vmacro = *w.get_vmacros()->vmacros[0];
    Target const targets[] = {
        { "the patch's name in the bar", show_synth, [&]() -> juce::Label& { return label_of (bar().m_patch_combo); },
          [&]() -> juce::Component& { return page (0)->genre_combo; } },
        { "a V-Macro's name", show_vmacros, [&]() -> juce::Label& { return vmacro.name_label; },
          [&]() -> juce::Component& { return vmacro.get_tab (0)->get_dest_control()->combo; } },
    };

    auto const click_name = [&] (juce::Label& name) {
        new_gesture();
        auto const at = centre_of (name);
        mouse (at, {});
        mouse (at, juce::ModifierKeys::leftButtonModifier);
        // What the press left to the message loop (a grid closing) runs before the release.
        kf_test::pump_pending();
        mouse (at, {});
        kf_test::pump_pending();
    };

    for (auto const& t : targets)
    {
        t.show();
        auto& name = t.name();
        ASSERT_TRUE (shown (name)) << t.what;
        ASSERT_TRUE (name.isEditableOnSingleClick()) << t.what;
        Blocker const blockers[] = {
            { "an open grid", [&] { click (t.grid_combo()); }, grid_open, [&] { key (juce::KeyPress::escapeKey); } },
            { "the name disabled", [&] { name.getParentComponent()->setEnabled (false); },
              [&] { return ! name.isEnabled(); }, [&] { name.getParentComponent()->setEnabled (true); } },
            { "a dialog",
              [&] {
                  dialog.setBounds (holder.getScreenBounds().getRight() + 20, 0, 200, 100);
                  dialog.addToDesktop (0);
                  dialog.setVisible (true);
                  dialog.enterModalState (true);
                  kf_test::pump_pending();
              },
              [&] { return dialog.isCurrentlyModal(); },
              [&] {
                  dialog.exitModalState (0);
                  dialog.removeFromDesktop();
                  kf_test::pump_pending();
              } },
        };

        for (auto const& b : blockers)
        {
            SCOPED_TRACE (juce::String (t.what) + ", " + b.what);
            b.open();
            ASSERT_TRUE (b.is_open());
            click_name (name);
            EXPECT_FALSE (name.isBeingEdited()) << "no editor opens";
            name.hideEditor (true);

            if (b.is_open())
                b.close();

            ASSERT_FALSE (b.is_open());
            click_name (name);
            EXPECT_TRUE (name.isBeingEdited()) << "with nothing in the way, the click opens the editor";
            name.hideEditor (true);
            kf_test::pump_pending();
        }
    }
}

// The keyboard's piano and its pads play nothing while they or the keyboard's page are disabled
// (JUCE hands them the press then) or while a grid is open over them; with nothing in the way the
// same press plays its note on the synth port.
TEST_F (WindowEveryWayTest, ThePianoAndThePadsPlayNothingWhereTheMouseCannotPressThem)
{
    // Keys on the main bar, as a musician opens them: Settings, "Perform" ticked, then "Keys".
    if (auto& item = gui()->get_item (MainGUI_Base::item_settings); shown (item))
        click (item);
    else
        open_from_full (MainGUI_Base::item_settings);

    auto* settings = gui()->get_settings_page();
    ASSERT_NE (settings, nullptr);
    ASSERT_TRUE (shown (settings->desktop_touch_toggle));
    click (settings->desktop_touch_toggle);
    ASSERT_TRUE (settings->desktop_touch_toggle.getToggleState());
    click (gui()->get_item (MainGUI_Base::item_keys));
    holder.setSize (gui()->getWidth(), gui()->getHeight());
    kf_test::pump_pending();
    auto& k = *gui()->get_keyboard();
    ASSERT_TRUE (shown (k));

    auto const notes_on = [&] {
        int n = 0;

        for (auto const& bytes : device_got())
            n += bytes.size() == 3 && (bytes[0] & 0xf0) == 0x90 && bytes[2] > 0;

        return n;
    };
    struct Target
    {
        char const* what;
        std::function<void()> show;
        std::function<juce::Component&()> part;
    };
    auto const choose = [&] (kel_gui::Keyboard::View view) {
        k.view_mode_combo.select_grid_index ((int) view, juce::sendNotificationSync);
        kf_test::pump_pending();
    };
    Target const targets[] = {
        { "the piano", [&] { choose (kel_gui::Keyboard::View::standard); }, [&]() -> juce::Component& { return *k.piano_view; } },
        { "a pad", [&] { choose (kel_gui::Keyboard::View::iso); }, [&]() -> juce::Component& { return *k.pads[56]; } },
    };

    for (auto const& t : targets)
    {
        t.show();
        auto& part = t.part();
        ASSERT_TRUE (shown (part)) << t.what;
        auto const press = [&] {
            new_gesture();
            auto const area = holder.getLocalArea (&part, part.getLocalBounds()).toFloat();
            // Low on the piano (where only white keys lie, away from its scroll buttons); the pad's centre.
            auto const at = juce::Point<float> (area.getCentreX(), area.getBottom() - 5.0f);
            click_at (&part == k.piano_view.get() ? at : area.getCentre());
            kf_test::pump_pending();
            exchange();
        };
        Blocker const blockers[] = {
            { "disabled", [&] { part.setEnabled (false); }, [&] { return ! part.isEnabled(); }, [&] { part.setEnabled (true); } },
            { "its page disabled", [&] { k.setEnabled (false); }, [&] { return ! k.isEnabled(); }, [&] { k.setEnabled (true); } },
            { "an open grid", [&] { click (k.view_mode_combo); },
              [] { return dynamic_cast<kel_gui::SelectionComponent*> (juce::Component::getCurrentlyModalComponent()) != nullptr; },
              [&] { key (juce::KeyPress::escapeKey); } },
        };

        for (auto const& b : blockers)
        {
            SCOPED_TRACE (juce::String (t.what) + ", " + b.what);
            b.open();
            ASSERT_TRUE (b.is_open());
            m_device->clear_received();
            press();
            EXPECT_EQ (notes_on(), 0) << "no note sounds";

            if (b.is_open())
                b.close();

            ASSERT_FALSE (b.is_open());
            m_device->clear_received();
            press();
            EXPECT_EQ (notes_on(), 1) << "with nothing in the way, the press plays";
        }
    }
}

// A button that acts on its press and again on its release (the performance page's Select, which
// holds its option while pressed) acts on neither while it or its page is disabled, nor on the
// release of the press that closed an open grid; with nothing in the way a click acts on both.
TEST_F (WindowEveryWayTest, AButtonActingOnPressAndReleaseActsOnlyOnAPressTheGateLetsThrough)
{
    // The button as the performance page makes it, on a page of its own over the window's corner.
    juce::Component page_of_button;
    kel_gui::MyTextButton button ("Select");
    button.option_button_name = "select";
    button.getProperties().set ("trigger_up_and_down", 1);
    button.setClickingTogglesState (false);
    int acted = 0;
    button.onClick = [&] { ++acted; };
    page_of_button.setBounds (0, 0, 120, 60);
    button.setBounds (page_of_button.getLocalBounds().reduced (10));
    page_of_button.addAndMakeVisible (button);
    holder.addAndMakeVisible (page_of_button);
    page_of_button.toFront (false);

    auto* chorus_sync = combo_of (*section_titled (*page (0), "Chorus"), "/sync");
    ASSERT_NE (chorus_sync, nullptr);
    Blocker const blockers[] = {
        { "disabled", [&] { button.setEnabled (false); }, [&] { return ! button.isEnabled(); }, [&] { button.setEnabled (true); } },
        { "its page disabled", [&] { page_of_button.setEnabled (false); }, [&] { return ! page_of_button.isEnabled(); },
          [&] { page_of_button.setEnabled (true); } },
        { "the Chorus Sync grid", [&] { click (*chorus_sync); },
          [] { return dynamic_cast<kel_gui::SelectionComponent*> (juce::Component::getCurrentlyModalComponent()) != nullptr; },
          [&] { key (juce::KeyPress::escapeKey); } },
    };
    auto const press_and_release = [&] {
        new_gesture();
        auto const at = centre_of (button);
        mouse (at, {});
        mouse (at, juce::ModifierKeys::leftButtonModifier);
        // What the press left to the message loop (a grid closing) runs before the release.
        kf_test::pump_pending();
        mouse (at, {});
        kf_test::pump_pending();
    };

    for (auto const& b : blockers)
    {
        SCOPED_TRACE (b.what);
        b.open();
        ASSERT_TRUE (b.is_open());
        acted = 0;
        press_and_release();
        EXPECT_EQ (acted, 0) << "neither the press nor the release acts";

        if (b.is_open())
            b.close();

        ASSERT_FALSE (b.is_open());
        acted = 0;
        press_and_release();
        EXPECT_EQ (acted, 2) << "with nothing in the way, the press and the release act";
    }

    holder.removeChildComponent (&page_of_button);
}

} // namespace
