#pragma once

// The Reruzov window started as the standalone starts it, on an emulated device, and what the
// page tests read of its synth and session pages: sections by title, a control's slider or
// combo by key suffix, a move of a control and the device's answer to it.

#include "kel_app/AppState.h"
#include "kel_audio_app/AudioApp_Base.h"
#include "kel_gui/combos/SelectionComponent.h"
#include "kel_gui/labelled/LabelMultiCombo.h"
#include "kel_gui/labelled/LabelSlider.h"
#include "kel_gui/presets/PresetBrowser.h"
#include "kel_gui/presets/Presets_UI.h"
#include "kel_kfmod_reruzov/gui/MainGUI.h"
#include "kel_kfmod_reruzov/gui/SessionMain.h"
#include "kel_kfmod_reruzov/gui/SynthMain.h"
#include "platform/WaitingXEvents.h"
#include "support/platform/MessagePump.h"
#include "support/device/ReruzovOnDevice.h"
#include "support/views/GridClicks.h"
#include "support/views/Screenshots.h"
#include "support/platform/ScriptedRandom.h"

namespace kf_test
{

class ReruzovPagesTest : public ReruzovOnDeviceTest
{
protected:
    using Section = kel_gui::UIComponent_Section;
    using SynthMain = kel_kf::Reruzov::SynthMain;
    using ViewMode = kel_kf::Reruzov::App::ViewMode;

    // setup runs on the device before the application's port opens (as in start).
    void start_pages (Mode mode = Mode::reruzov, std::function<void (EmulatedDevice&)> const& setup = {})
    {
        if (kel_app::AppState::m_tablet)
            kel_app::AppState::m_startup_bounds = { 0, 0, 1024, 768 };
        else if (kel_app::AppState::m_phone)
            kel_app::AppState::m_startup_bounds = { 0, 0, 812, 375 };

        start_and_fetch (mode, setup);
        ASSERT_NE (gui(), nullptr);
        ASSERT_TRUE (pump_until ([this] { return gui()->has_started(); }));
        // A loaded machine may start the window only after the device's start-up: the window
        // then shows the bank's first patch and fetches the device's state again. Its answer
        // is in before a test looks.
        exchange();
        ASSERT_TRUE (pump_until ([this] { return ! any_value_shielded() && requests_settled(); }));
        exchange();
        ASSERT_NE (page (0), nullptr);
        ASSERT_NE (page (1), nullptr);
        ASSERT_NE (session(), nullptr);
        show_pending_values();
        m_device->clear_received();
    }

    // start_pages, then the test drives the window's ticks and the device has received nothing.
    // The application draws from a script of the test's, and no earlier randomise's settings
    // linger; every slot is named for its number ("Slot 3") and holds its number at key.
    ScriptedRandom* script_random_and_number_slots (juce::String const& key)
    {
        auto& layers = dynamic_cast<kel_audio_app::AudioApp_Base*> (m_processor->get_app())->get_platform_layers();
        auto random = std::make_unique<ScriptedRandom>();
        auto* scripted = random.get();
        layers.random = std::move (random);
        kel_midi::Parameters::forget_last_rand_args();

        for (int s = 0; s < m_bank->size(); ++s)
        {
            slot (s).set_val (key, s, false);
            slot (s).set_name ("Slot " + juce::String (s), kel_app::Preset_Interface::Rename::name_only);
        }

        return scripted;
    }

    void start_pages_quiet (Mode mode = Mode::reruzov, std::function<void (EmulatedDevice&)> const& setup = {})
    {
        start_pages (mode, setup);
        gui()->stopTimer();
        exchange();
        m_device->clear_received();
    }

    kel_kf::Reruzov::MainGUI* gui() const
    {
        return dynamic_cast<kel_kf::Reruzov::MainGUI*> (m_processor->get_app()->get_main_gui_interface());
    }

    SynthMain* page (int synth) const { return gui()->get_synth_page (synth); }
    kel_kf::Reruzov::Session* session() const { return gui()->get_session_page(); }

    // The section of the page (a synth page, or the session page) whose title is title.
    static Section* section_titled (juce::Component& page, juce::String const& title)
    {
        for (auto* child : page.getChildren())
            if (auto* s = dynamic_cast<Section*> (child); s != nullptr && s->get_name() == title)
                return s;

        return nullptr;
    }

    static juce::Slider* slider_of (Section& s, juce::String const& suffix)
    {
        auto* p = s.get_param (suffix);

        for (int i = 0; i < s.num_controls(); ++i)
            if (s.get_params()[i] == p)
                if (auto* labelled = dynamic_cast<kel_gui::LabelSlider*> (s.get_control (i)))
                    return &labelled->slider;

        return nullptr;
    }

    static juce::Component* control_of (Section& s, juce::String const& suffix)
    {
        auto* p = s.get_param (suffix);

        for (int i = 0; i < s.num_controls(); ++i)
            if (s.get_params()[i] == p)
                return s.get_control (i);

        return nullptr;
    }

    static juce::ComboBox* combo_of (Section& s, juce::String const& suffix)
    {
        auto* c = control_of (s, suffix);

        if (auto* labelled = dynamic_cast<kel_gui::LabelMultiCombo*> (c))
            return &labelled->combo;

        return dynamic_cast<juce::ComboBox*> (c);
    }

    // What reached the device after the move, once it went quiet.
    std::vector<Bytes> after (std::function<void()> const& move)
    {
        m_device->clear_received();
        move();
        exchange();
        // What the move left on a timer to go out (a request's resend or a refetch, a session's
        // program recall waiting its 10 ms gap) has gone once no such timer runs; a recall a
        // test holds back with a long gap, to step the timer itself, stays held.
        EXPECT_TRUE (pump_until ([this] { return requests_settled() && ! recall_waits_its_gap(); }));
        exchange();
        return device_got();
    }

    bool recall_waits_its_gap() const
    {
        auto* page = session();
        return page != nullptr && page->is_recall_pending() && page->recall_gap == kel_kf::Reruzov::Session::recall_gap_ms;
    }

    // One pass of the window's 50 ms timer.
    void tick()
    {
        gui()->timerCallback();
        pump_pending();
    }

    // Shown in the window: it and every parent up to the window are visible, with a size.
    bool shown (juce::Component& c) const
    {
        for (auto* p = &c; p != nullptr && p != gui(); p = p->getParentComponent())
            if (! p->isVisible() || p->getBounds().isEmpty())
                return false;

        return true;
    }

    kel_gui::Presets_UI& bar() const { return *gui()->get_patch_bar(); }
    kel_gui::PresetBrowser& browser() const { return gui()->get_browser(); }

    // What the window asked of the device is answered, and what the answers asked again too.
    void settle_device()
    {
        exchange();
        ASSERT_TRUE (pump_until ([this] { return requests_settled(); }));
        exchange();
    }

    // A click on a button shown in the window, with keys held, and the device's answers to it.
    void click (juce::Button& button, juce::ModifierKeys mods = {})
    {
        ASSERT_TRUE (shown (button)) << "\"" << button.getButtonText() << "\" is on the screen";
        juce::ModifierKeys::currentModifiers = mods;
        button.triggerClick();
        pump_pending();
        juce::ModifierKeys::currentModifiers = {};
        settle_device();
    }

    // A pick in the bar's patch list, as the list hands it over (its grid where it has one).
    void pick (int index)
    {
        auto& combo = bar().m_patch_combo;
        ASSERT_TRUE (shown (combo));

        if (combo.popup_host == nullptr)
        {
            combo.setSelectedId (index + 1, juce::sendNotificationSync);
        }
        else
        {
            combo.showPopup();
            pump_pending();
            auto& grid = combo.get_grid();
            ASSERT_TRUE (grid.isVisible());
            combo.selection_clicked (&grid, index, grid.get_items()[index], 0);
        }

        pump_pending();
        settle_device();
    }

    // The window inside holder, on the desktop with a peer of its own, as a musician sees it.
    void show_on_desktop (juce::Component& holder)
    {
        auto& w = *gui();
        holder.setBounds (w.getBounds().withPosition (0, 0));
        holder.addAndMakeVisible (w);
        rest_the_pointer_outside (holder.getBounds());
        holder.addToDesktop (0);
        holder.setVisible (true);
        ASSERT_TRUE (pump_until ([&w] { return w.getPeer() != nullptr && w.isShowing(); }));
        ASSERT_TRUE (take_the_focus (holder)) << "the window has the focus";
    }

    // The X server's own pointer rests where no window of the test's lies: a window mapped
    // under it hears it enter and move, in the server's own time, and JUCE's mouse would jump
    // there between a test's press and release (a drag, not a click).
    static void rest_the_pointer_outside (juce::Rectangle<int> window)
    {
        auto const screen = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->totalArea;
        auto const corner = screen.getBottomRight() - juce::Point<int> (1, 1);
        if (! window.contains (corner))
            juce::Desktop::getInstance().getMainMouseSource().setScreenPosition (corner.toFloat());
    }

    // The X server gives a window the focus only once it has mapped it, in its own time: ask
    // until the server says the window has it. The server's FocusIn may then wait unread in
    // Xlib's queue, and JUCE's loop would hand it on in the middle of a test, where it moves
    // the focus back to the window; so every event sent up to then is handed on first. The
    // peer takes a FocusIn only while it thinks itself unfocused, so none sent later can move
    // the focus again while the window keeps it. The focus then lies inside the holder,
    // whether that FocusIn came before this wait or during it.
    static bool take_the_focus (juce::Component& holder)
    {
        auto& peer = *holder.getPeer();
        auto asked = juce::Time::getMillisecondCounter() - 1000;

        auto const server_focused = pump_until ([&]
        {
            if (juce::Time::getMillisecondCounter() - asked < 50)
                return false;

            asked = juce::Time::getMillisecondCounter();

            if (peer.isFocused())
                return true;

            peer.grabFocus();
            return false;
        });

        if (! server_focused)
            return false;

        kel_platform::dispatch_every_x_event_sent();

        if (! holder.hasKeyboardFocus (true))
            holder.grabKeyboardFocus();

        return holder.hasKeyboardFocus (true);
    }

    juce::File slot_file (int s) const { return m_bank->get_slot_file (s); }

    using Files = std::vector<juce::MemoryBlock>;

    // Every slot's file, as it is on disk now.
    Files slot_files() const
    {
        Files files;

        for (int s = 0; s < m_bank->size(); ++s)
        {
            juce::MemoryBlock bytes;
            slot_file (s).loadFileAsData (bytes);
            files.push_back (bytes);
        }

        return files;
    }

    // "Full", then the item, as a musician opens a panel of the sub-panel area.
    void open_from_full (kel_gui::MainGUI_Base::Item item)
    {
        auto& w = *gui();
        auto* full = w.get_expand_button();
        ASSERT_NE (full, nullptr);
        ASSERT_EQ (full->getButtonText(), "Full");
        full->triggerClick();
        pump_pending();
        auto& button = w.get_item (item);
        ASSERT_TRUE (shown (button)) << "\"" << button.getButtonText() << "\" is offered";
        button.triggerClick();
        pump_pending();
    }

    // A click on a grid's item as the mouse makes it, with keys held: press, then release.
    static void click_cell (kel_gui::SelectionComponent& grid, int item, juce::ModifierKeys mods = {})
    {
        kf_test::click_cell (grid, item, mods);
    }

    void shoot (juce::Component& c, juce::String const& name)
    {
        pump_pending();
        save_png (c.createComponentSnapshot (c.getLocalBounds(), true, 1.0f), name);
    }
};

} // namespace kf_test
