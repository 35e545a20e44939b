// The window's keyboard focus, with the window in a top-level window on the desktop and real mouse
// and key events sent through that window's peer: whatever was clicked last (a button that disables itself, the Morph slider,
// a section's title) and whoever holds the focus (the top-level window too), Up and Down over a
// hovered dial move it and the move reaches the device; a text field that is being typed into
// keeps its keys.

#include "kel_gui/combos/MultiCombo.h"
#include "kel_gui/controls/Input_Gate.h"
#include "kel_gui/perform/MorphControls.h"
#include "kel_gui/perform/RandControls.h"
#include "kel_gui/presets/Audition.h"
#include "kel_gui/presets/Presets_UI.h"
#include "kel_gui/status/StatusBar.h"
#include "kel_gui/sliders/MySlider.h"
#include "support/views/ReruzovPages.h"
#include "support/platform/ScriptedRandom.h"

#include <gtest/gtest.h>

namespace
{

using kel_gui::MainGUI_Base;

class WindowFocusTest : public kf_test::ReruzovPagesTest
{
protected:
    void SetUp() override
    {
        start_pages_quiet();
        rng = script_random_and_number_slots ("/s1/filter/cutoff");

        // Only the cutoffs take part in randomising: the dial under test keeps its value.
        for (auto* p : m_params->get_params())
            if (p != nullptr)
                p->rand_b = p->key.endsWith ("/filter/cutoff");

        open_from_full (MainGUI_Base::item_rand_morph);
        show_on_desktop (holder);
        ASSERT_TRUE (shown (rand()));
        ASSERT_TRUE (shown (morph()));
        ASSERT_NE (slider_of (filter(), "/res"), nullptr);
        ASSERT_TRUE (shown (res()));
        kf_test::pump_pending();
    }

    void TearDown() override
    {
        holder.removeFromDesktop();

        if (auto* w = gui())
            holder.removeChildComponent (w);
    }

    kel_gui::RandControls& rand() const { return gui()->get_rand_controls(); }
    kel_gui::MorphControls& morph() const { return gui()->get_morph_controls(); }
    Section& filter() const { return *section_titled (*page (0), "Filter"); }
    juce::Slider& res() const { return *slider_of (filter(), "/res"); }

    juce::Point<float> centre_of (juce::Component& c) const
    {
        return holder.getLocalArea (&c, c.getLocalBounds()).getCentre().toFloat();
    }

    void mouse (juce::Point<float> at, juce::ModifierKeys mods)
    {
        holder.getPeer()->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, at, mods,
                                            juce::MouseInputSource::defaultPressure, 0.0f, next_time());
    }

    // The X server's own events (the pointer entering, the focus coming back) reach the peer
    // stamped with the time they happened: the test's events keep up with that clock, or one
    // of the server's between a press and its release would make the click a long press.
    juce::int64 next_time()
    {
        time = std::max (time + 1, juce::Time::currentTimeMillis());
        return time;
    }

    void hover (juce::Component& c) { mouse (centre_of (c), {}); }

    // Press and release over the component, then what the click leaves to the message loop.
    void click (juce::Component& c)
    {
        hover (c);
        mouse (centre_of (c), juce::ModifierKeys::leftButtonModifier);
        mouse (centre_of (c), {});
        kf_test::pump_pending();
    }

    // Whether the window or its frame used the key.
    bool key (int code, juce::ModifierKeys mods = {})
    {
        auto const used = holder.getPeer()->handleKeyPress (juce::KeyPress (code, mods, 0));
        kf_test::pump_pending();
        return used;
    }

    // The pointer over the dial: the dial is what the mouse would act on.
    void hover_dial (juce::Slider& dial)
    {
        hover (dial);
        ASSERT_EQ (juce::Desktop::getInstance().getMainMouseSource().getComponentUnderMouse(), &dial)
            << "nothing lies over the dial";
    }

    // The top-level window the window lies in, as the standalone's and a host's windows hold it:
    // keys that no component's focus claims go to it, not to the window.
    juce::Component holder;
    kf_test::ScriptedRandom* rng = nullptr;
    juce::int64 time = juce::Time::currentTimeMillis();
};

// Each click leaves the focus where JUCE puts it: on the Undo button, which then disables itself
// and leaves nothing holding the focus (the window takes it); on the caption of the morph panel's
// first slider, which takes Up and Down for itself, after a click on the Morph slider; on a
// section's title; on the top-level window around the window, which holds it at start and after
// a dialog. Whoever holds it keeps it, and Up, Shift-Up and Down over the hovered
// resonance dial move the dial by 1, 10 and -1 and send each move to the device; the morph
// panel's sliders stay where they are.
TEST_F (WindowFocusTest, UpAndDownOverAHoveredDialMoveItWhateverWasClickedLast)
{
    struct Case
    {
        char const* what;
        std::function<juce::Component*()> clicked;   // null: nothing is clicked
        std::function<bool (juce::Component const*)> holds;   // whether this holds the focus after the click
        std::function<void()> before;
    };
    Case const cases[] = {
        { "Undo, which disables itself", [this]() -> juce::Component* { return &rand().m_undo_button; },
          [this] (juce::Component const* c) { return c == gui(); },
          [this] {
              rng->fallback = 500;
              click (rand().m_rand_button);
              exchange();
              ASSERT_TRUE (rand().m_undo_button.isEnabled());
          } },
        { "the Morph slider", [this]() -> juce::Component* { return &morph().m_morph_slider; },
          [this] (juce::Component const* c) { return dynamic_cast<juce::Label const*> (c) != nullptr && morph().isParentOf (c); },
          [] {} },
        { "the Filter's title", [this]() -> juce::Component* { return &filter().title; },
          [this] (juce::Component const* c) { return c == &filter().title; }, [] {} },
        // A top-level window wants the focus and takes it when it opens or when a dialog over it
        // closes, and keeps it through clicks on what takes no focus.
        { "the top-level window", []() -> juce::Component* { return nullptr; },
          [this] (juce::Component const* c) { return c == &holder; },
          [this] {
              holder.setWantsKeyboardFocus (true);
              holder.grabKeyboardFocus();
              kf_test::pump_pending();
              ASSERT_TRUE (holder.hasKeyboardFocus (false));
          } },
    };

    for (auto const& c : cases)
    {
        SCOPED_TRACE (c.what);
        c.before();
        if (auto* clicked = c.clicked())
            click (*clicked);
        auto const* focused = juce::Component::getCurrentlyFocusedComponent();
        EXPECT_TRUE (c.holds (focused)) << "focus on " << (focused != nullptr ? focused->getName() : "nothing");
        auto const morph_at = morph().m_morph_slider.getValue();
        auto const noise_at = morph().m_noise_slider.getValue();

        hover (res());
        auto const start = (int) res().getValue();
        ASSERT_LT (start, 100);
        m_device->clear_received();
        key (juce::KeyPress::upKey);
        key (juce::KeyPress::upKey, juce::ModifierKeys::shiftModifier);
        EXPECT_EQ ((int) res().getValue(), start + 11);
        key (juce::KeyPress::downKey);
        EXPECT_EQ ((int) res().getValue(), start + 10);
        exchange();
        auto const res_cc = [] (int v) { return Bytes { 0xb0, 71, (juce::uint8) v }; };
        EXPECT_EQ (device_got(), (std::vector<Bytes> { res_cc (start + 1), res_cc (start + 11), res_cc (start + 10) }))
            << "each move reaches the device";
        EXPECT_EQ (morph().m_morph_slider.getValue(), morph_at) << "the Morph slider stays";
        EXPECT_EQ (morph().m_noise_slider.getValue(), noise_at) << "the morph panel's first slider stays";
        EXPECT_EQ (juce::Component::getCurrentlyFocusedComponent(), focused) << "the holder keeps the focus";
    }

    EXPECT_FALSE (rand().m_undo_button.isEnabled());
}

// A click on the patch bar's name opens its editor (typing a name renames the patch): Up and Down
// move its caret, typing goes in, and the hovered dial stays. Escape ends the typing, the editor
// goes with the focus, and the keys are the dial's again.
TEST_F (WindowFocusTest, ATextFieldBeingTypedIntoKeepsItsKeys)
{
    auto* bar = gui()->get_patch_bar();
    ASSERT_NE (bar, nullptr);
    auto& name = bar->m_patch_combo;
    ASSERT_TRUE (shown (name));
    click (name);
    // The editor takes the focus once the X server has given the window's peer the focus back.
    auto const focused_editor = [] { return dynamic_cast<juce::TextEditor*> (juce::Component::getCurrentlyFocusedComponent()); };
    ASSERT_TRUE (kf_test::pump_until ([&] { return focused_editor() != nullptr; })) << "the name is being edited";
    auto* editor = focused_editor();
    ASSERT_TRUE (name.isParentOf (editor));
    auto const typed_before = editor->getText();

    hover (res());
    auto const start = (int) res().getValue();
    editor->setCaretPosition (0);
    key (juce::KeyPress::downKey);
    EXPECT_EQ (editor->getCaretPosition(), editor->getTotalNumChars()) << "Down moves the caret to the end";
    key (juce::KeyPress::upKey);
    EXPECT_EQ (editor->getCaretPosition(), 0) << "Up moves it to the start";
    holder.getPeer()->handleKeyPress (juce::KeyPress ('x', {}, 'x'));
    kf_test::pump_pending();
    EXPECT_EQ (editor->getText(), "x" + typed_before);
    EXPECT_TRUE (editor->hasKeyboardFocus (false)) << "the field keeps the focus";
    EXPECT_EQ ((int) res().getValue(), start) << "the dial stays";

    key (juce::KeyPress::escapeKey);
    EXPECT_EQ (dynamic_cast<juce::TextEditor*> (juce::Component::getCurrentlyFocusedComponent()), nullptr);
    EXPECT_TRUE (gui()->hasKeyboardFocus (false));
    key (juce::KeyPress::upKey);
    EXPECT_EQ ((int) res().getValue(), start + 1);
}

// Up and Down with Ctrl, Alt or Cmd held turn no dial, send nothing and are not used, whoever
// holds the focus: they go on to the holder and, in a plug-in, to the host. Without them the
// same keys turn the dial.
TEST_F (WindowFocusTest, UpAndDownWithCtrlAltOrCmdTurnNoDialAndGoOn)
{
    using Mods = juce::ModifierKeys;
    struct Held
    {
        char const* what;
        Mods mods;
    };
    Held const helds[] = {
        { "Ctrl", Mods (Mods::ctrlModifier) },
        { "Alt", Mods (Mods::altModifier) },
        { "Cmd", Mods (Mods::commandModifier) },
        { "Shift and Ctrl", Mods (Mods::shiftModifier | Mods::ctrlModifier) },
        { "Shift and Alt", Mods (Mods::shiftModifier | Mods::altModifier) },
    };
    struct Holder
    {
        char const* what;
        std::function<void()> take_focus;
    };
    Holder const holders[] = {
        { "the top-level window",
          [this] {
              holder.setWantsKeyboardFocus (true);
              holder.grabKeyboardFocus();
              kf_test::pump_pending();
          } },
        { "the Filter's title", [this] { click (filter().title); } },
    };

    for (auto const& h : holders)
    {
        SCOPED_TRACE (h.what);
        h.take_focus();
        hover_dial (res());
        auto const start = (int) res().getValue();
        m_device->clear_received();

        for (auto const& held : helds)
            for (auto const code : { juce::KeyPress::upKey, juce::KeyPress::downKey })
            {
                SCOPED_TRACE (juce::String (held.what) + (code == juce::KeyPress::upKey ? " Up" : " Down"));
                EXPECT_FALSE (key (code, held.mods)) << "the key goes on";
                EXPECT_EQ ((int) res().getValue(), start);
            }

        exchange();
        EXPECT_TRUE (device_got().empty()) << "nothing reaches the device";
        EXPECT_TRUE (key (juce::KeyPress::upKey));
        EXPECT_EQ ((int) res().getValue(), start + 1) << "plain Up still turns it";
    }
}

// What blocks the mouse from a dial blocks the keys too: an open grid of a combo beside it,
// the Audition panel, the Help overlay over a disabled page. Up, Shift-Up and Down over the
// hovered dial then change nothing, send nothing and leave the grid or the panel open; once it
// is closed, Up turns the dial a step again. Each holder of the focus before the blocker opens
// brings the keys by a road of its own: the frame (no focus), a section's title (the section's
// key listener), the Morph slider's caption (the focus owner's listener on a holder).
TEST_F (WindowFocusTest, TheKeysTurnNoDialThatTheMouseCannotTurn)
{
    struct Holder
    {
        char const* what;
        std::function<juce::Component*()> clicked;   // null: the frame takes the focus
    };
    Holder const holders[] = {
        { "the frame", []() -> juce::Component* { return nullptr; } },
        { "the Filter's title", [this]() -> juce::Component* { return &filter().title; } },
        { "the Morph slider", [this]() -> juce::Component* { return &morph().m_morph_slider; } },
    };
    auto const take_focus = [this] (Holder const& h) {
        if (auto* c = h.clicked())
            return shown (*c) ? (click (*c), true) : false;

        holder.setWantsKeyboardFocus (true);
        holder.grabKeyboardFocus();
        kf_test::pump_pending();
        return true;
    };

    struct Blocker
    {
        char const* what;
        std::function<void()> open;
        std::function<bool()> is_open;
        std::function<void()> close;
        // Why the Morph slider cannot hold the focus while this is open; null: it can.
        char const* no_morph_focus = nullptr;
    };
    auto const grid_of = [this] (char const* what, juce::ComboBox* combo) {
        return Blocker { what,
                         [this, combo] {
                             ASSERT_NE (combo, nullptr);
                             click (*combo);
                         },
                         [] { return dynamic_cast<kel_gui::SelectionComponent*> (juce::Component::getCurrentlyModalComponent()) != nullptr; },
                         [this] { key (juce::KeyPress::escapeKey); } };
    };
    auto& help = gui()->get_status_bar()->get_help_button();
    Blocker const blockers[] = {
        grid_of ("the Chorus Sync grid", combo_of (*section_titled (*page (0), "Chorus"), "/sync")),
        grid_of ("the top bar's Genre grid", &page (0)->genre_combo),
        { "the Help overlay", [this, &help] { click (help); }, [this] { return gui()->is_help_shown(); },
          [this, &help] { click (help); } },
        { "the Audition panel",
          [this] {
              // Faves shows the whole patch bar, Audition with it, under the synth page.
              click (gui()->get_item (MainGUI_Base::item_faves));
              holder.setSize (gui()->getWidth(), gui()->getHeight());   // the window grows
              kf_test::pump_pending();
              ASSERT_TRUE (shown (gui()->get_patch_bar()->m_audition));
              m_dialogs->script (0);   // the turns before leave an edit: it may be left behind
              click (gui()->get_patch_bar()->m_audition);
          },
          [this] { return gui()->get_audition() != nullptr && gui()->get_audition()->isCurrentlyModal(); },
          [this] { key (juce::KeyPress::escapeKey); },
          // Only Faves (or Settings) shows the Audition button, in place of the morph panel: the
          // slider is hidden before the panel opens, and a hidden control gives the focus away.
          "the Audition is reached through Faves, which hides the morph panel" },
    };
    auto const morph_holder = &holders[2];

    for (auto const& b : blockers)
        for (auto const& h : holders)
        {
            if (&h == morph_holder && b.no_morph_focus != nullptr)
                continue;

            SCOPED_TRACE (juce::String (b.what) + ", the focus on " + h.what);

            // The panels of the blocker before may have covered the holder: its own panel again.
            if (&h == morph_holder && ! shown (morph().m_morph_slider))
                open_from_full (MainGUI_Base::item_rand_morph);

            ASSERT_TRUE (take_focus (h)) << "the holder shows and takes the focus";
            b.open();
            ASSERT_TRUE (b.is_open());
            hover_dial (res());
            auto const start = (int) res().getValue();
            m_device->clear_received();
            key (juce::KeyPress::upKey);
            key (juce::KeyPress::upKey, juce::ModifierKeys::shiftModifier);
            key (juce::KeyPress::downKey);
            exchange();
            EXPECT_EQ ((int) res().getValue(), start);
            EXPECT_TRUE (device_got().empty()) << "nothing reaches the device";
            EXPECT_TRUE (b.is_open()) << "still open";

            b.close();
            ASSERT_FALSE (b.is_open());
            hover_dial (res());
            key (juce::KeyPress::upKey);
            EXPECT_EQ ((int) res().getValue(), start + 1) << "closed, the key turns the dial";
        }
}

// A combo whose grid has closed (by Escape, by a pick, by a click outside it) keeps the focus
// but not the keys, and a key over a dial the gate refuses goes to no other control. With the
// focus on such a combo (a section's, or the patch bar's patch list) Up, Down, Left and Right
// over a blank spot of the status bar, over a disabled dial or over a button change no value and
// send nothing; over an enabled dial Up turns that dial one step and nothing else.
TEST_F (WindowFocusTest, ACombosKeysActOnlyUnderThePointerAfterItsGridCloses)
{
    // A combo of the page that a click gives the focus to (as Osc 1's Wave in the standalone's
    // layout); the Chorus's Sync leaves it on its caption.
    std::function<kel_gui::MultiCombo* (juce::Component&)> focusable = [&focusable] (juce::Component& c) -> kel_gui::MultiCombo* {
        for (auto* child : c.getChildren())
        {
            if (auto* combo = dynamic_cast<kel_gui::MultiCombo*> (child); combo != nullptr && combo->isShowing() && combo->getWantsKeyboardFocus()
                                                                         && combo->get_grid().get_num_cells() > 1)
                return combo;
            if (auto* inner = focusable (*child))
                return inner;
        }
        return nullptr;
    };
    auto* taking = focusable (*page (0));
    ASSERT_NE (taking, nullptr) << "a combo that takes the focus";
    auto* sync = dynamic_cast<kel_gui::MultiCombo*> (combo_of (*section_titled (*page (0), "Chorus"), "/sync"));
    ASSERT_NE (sync, nullptr);
    ASSERT_TRUE (shown (*sync));
    auto& patches = gui()->get_patch_bar()->m_patch_combo;
    ASSERT_TRUE (shown (patches));
    auto* key_sync = control_of (*section_titled (*page (0), "LFO 1"), "/keysync");
    ASSERT_NE (key_sync, nullptr);
    ASSERT_TRUE (shown (*key_sync));

    // A dial disabled by its section's own choice (a pulse width beside a wave that has none).
    juce::Slider* disabled = nullptr;
    for (auto* child : page (0)->getChildren())
        if (auto* section = dynamic_cast<Section*> (child); section != nullptr && disabled == nullptr)
            for (int i = 0; i < section->num_controls() && disabled == nullptr; ++i)
                if (auto* labelled = dynamic_cast<kel_gui::LabelSlider*> (section->get_control (i)))
                    if (labelled->isShowing() && ! kel_gui::Input_Gate::accepts (labelled->slider))
                        disabled = &labelled->slider;
    ASSERT_NE (disabled, nullptr) << "a disabled dial on the page";

    // A spot of the status bar with no control on it.
    auto& bar = *gui()->get_status_bar();
    juce::Point<float> blank;
    for (int x = bar.getWidth() - 4; x > 0 && blank.isOrigin(); x -= 3)
        if (bar.getComponentAt (x, bar.getHeight() / 2) == &bar)
            blank = holder.getLocalPoint (&bar, juce::Point<int> (x, bar.getHeight() / 2)).toFloat();
    ASSERT_FALSE (blank.isOrigin()) << "a blank spot on the status bar";

    auto const grid_open = [] { return juce::Component::getCurrentlyModalComponent() != nullptr; };
    // The patch list's text is a name field: its grid opens from the arrow at its right end.
    auto const open = [this, &patches, grid_open] (juce::ComboBox& combo) {
        auto const at = &combo == &patches
                            ? holder.getLocalPoint (&combo, juce::Point<int> (combo.getWidth() - 4, combo.getHeight() / 2)).toFloat()
                            : centre_of (combo);
        mouse (at, {});
        mouse (at, juce::ModifierKeys::leftButtonModifier);
        mouse (at, {});
        kf_test::pump_pending();
        ASSERT_TRUE (grid_open()) << "the grid opens";
    };

    struct Holder
    {
        char const* what;
        juce::ComboBox* combo;
        std::function<void()> close;
    };
    Holder const holders[] = {
        { "the Chorus's Sync, closed by Escape", sync, [this] { key (juce::KeyPress::escapeKey); } },
        { "the Chorus's Sync, closed by a pick", sync,
          [sync] {
              auto& grid = sync->get_grid();
              auto const cell = (sync->getSelectedItemIndex() + 1) % grid.get_num_cells();
              click_cell (grid, grid.get_first_index() + cell);
              kf_test::pump_pending();
          } },
        { "the Chorus's Sync, closed by a click outside", sync,
          [this, blank] {
              mouse (blank, {});
              mouse (blank, juce::ModifierKeys::leftButtonModifier);
              mouse (blank, {});
              kf_test::pump_pending();
          } },
        { "a combo that takes the focus, closed by Escape", taking, [this] { key (juce::KeyPress::escapeKey); } },
        { "a combo that takes the focus, closed by a click outside", taking,
          [this, blank] {
              mouse (blank, {});
              mouse (blank, juce::ModifierKeys::leftButtonModifier);
              mouse (blank, {});
              kf_test::pump_pending();
          } },
        { "the patch list, closed by Escape", &patches, [this] { key (juce::KeyPress::escapeKey); } },
    };

    struct Place
    {
        char const* what;
        std::function<void()> go;
        bool turns_res;
    };
    Place const places[] = {
        { "a blank spot of the status bar", [this, blank] { mouse (blank, {}); }, false },
        { "a disabled dial", [this, disabled] { hover_dial (*disabled); }, false },
        { "LFO 1's Key Sync button", [this, key_sync] { hover (*key_sync); }, false },
        { "the Res dial", [this] { hover_dial (res()); }, true },
    };

    auto const values = [this] {
        std::vector<int> v;
        for (auto* p : m_params->get_params())
            v.push_back (p != nullptr ? p->value_or_default() : 0);
        return v;
    };

    for (auto const& h : holders)
        for (auto const& place : places)
        {
            SCOPED_TRACE (juce::String (h.what) + " (" + h.combo->getName() + "), the pointer over " + place.what);
            open (*h.combo);
            h.close();
            ASSERT_FALSE (grid_open()) << "the grid closed";
            exchange();
            // The click leaves the focus in the combo (the patch list's text) or on its caption.
            auto* focused = juce::Component::getCurrentlyFocusedComponent();
            ASSERT_TRUE (focused != nullptr && h.combo->getParentComponent()->isParentOf (focused)) << "the combo keeps the focus";

            place.go();
            auto const before = values();
            auto const start = (int) res().getValue();
            m_device->clear_received();

            if (place.turns_res)
            {
                key (juce::KeyPress::upKey);
                exchange();
                auto after = values();
                EXPECT_EQ ((int) res().getValue(), start + 1) << "the dial under the pointer turns";
                EXPECT_EQ (device_got(), (std::vector<Bytes> { Bytes { 0xb0, 71, (juce::uint8) (start + 1) } }));
                auto changed = 0;
                for (size_t i = 0; i < after.size(); ++i)
                    changed += after[i] != before[i] ? 1 : 0;
                EXPECT_EQ (changed, 1) << "one value changed";
                continue;
            }

            for (auto const code : { juce::KeyPress::upKey, juce::KeyPress::upKey, juce::KeyPress::downKey, juce::KeyPress::leftKey,
                                     juce::KeyPress::rightKey })
                key (code);
            key (juce::KeyPress::upKey, juce::ModifierKeys::shiftModifier);
            exchange();
            EXPECT_EQ (values(), before) << "no value changes";
            EXPECT_TRUE (device_got().empty()) << "nothing reaches the device";
            EXPECT_EQ ((int) res().getValue(), start);
        }
}

} // namespace
