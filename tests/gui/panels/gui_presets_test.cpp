// The patch bar (geometry, bank words, compact form, commands, loading a slot into the live
// parameters), its patch viewer grid, the favourites panel read from the application's
// favourites, the browser's drag test, the audition panel's pages and the settings pages.

#include "kel_gui/presets/Audition.h"
#include "kel_gui/presets/Favourites.h"
#include "kel_gui/presets/PathList.h"
#include "kel_gui/presets/PresetBrowser.h"
#include "kel_gui/presets/Presets_UI.h"
#include "kel_gui/presets/Presets_UI_Metrics.h"
#include "kel_gui/setup/Setup.h"
#include "kel_gui/setup/TabletSetup.h"
#include "kel_gui/tuning/Tuning.h"
#include "kel_midi/Presets.h"
#include "kel_midi/params/Parameters.h"
#include "kel_midi/patches/FileIO.h"
#include "support/platform/MessagePump.h"
#include "support/views/Screenshots.h"
#include "support/device/StateOnlyApp.h"
#include "support/device/StubSysexProcessor.h"
#include "support/platform/TempHome.h"
#include "support/device/TestHub.h"
#include "support/platform/FakeDialogs.h"
#include "kel_app/App_Base.h"

#include <gtest/gtest.h>

#include <optional>

namespace
{

using kel_gui::Presets_UI;
using kel_gui::Presets_UI_Metrics;
using kel_gui::MyLabel;
using kel_midi::Parameter;
using kel_midi::Preset;
using kel_midi::Presets;

// Told when a patch became current.
struct Recording_Listener : kel_app::Preset_Interface::Listener
{
    // Joins the zero-based slot and the name, so loading the third patch reads "2 Patch 3". The
    // other two arguments are left out of the record.
    void preset_changed (int, int index, juce::String const& name, bool) override
    {
        calls.add (juce::String (index) + " " + name);
    }
    // Renames go to a list of their own, so a rename cannot pass for a load in a test, nor the
    // other way round.
    void preset_renamed (int, int index, juce::String const& name) override
    {
        renames.add (juce::String (index) + " " + name);
    }

    juce::StringArray calls;
    juce::StringArray renames;
};

// A hub that answers the bar's load question as told.
struct Gate_Hub : kf_test::TestHub
{
    using kf_test::TestHub::TestHub;
    // Answers within the call, so a test sees the outcome of a pick as soon as the click returns.
    // With allow set to false the bar's refusal path runs.
    void can_load_preset (std::function<void (bool)> proceed) override { proceed (allow); }
    bool allow = true;
};

// Holds modifier keys down for a scope, as the bar samples them when a button is pressed.
struct Keys_Held
{
    // JUCE keeps the current modifiers in one static value for the whole process. The destructor
    // sets it to no keys rather than to the earlier state, so two of these scopes must not be
    // nested.
    explicit Keys_Held (int flags) { juce::ModifierKeys::currentModifiers = juce::ModifierKeys (flags); }
    ~Keys_Held() { juce::ModifierKeys::currentModifiers = juce::ModifierKeys(); }
};

// An application with a hub, a registry holding one synth-1 parameter and a bank of patches
// "Patch 1" ... whose cutoff values are 10, 20, ...
struct Patch_World
{
    // Builds the world in the order its parts depend on each other: dialogs, hub and registry
    // first, then the parameter, then the bank whose patches refer to that parameter by key.
    explicit Patch_World (int patches = 4, int banks = 1)
    {
        // FileIO holds its dialogs outside this object, so the destructor has to take the same
        // ones off again before the application that owns them goes.
        kel_midi::FileIO::set_dialogs (&dialogs());
        registry.instance_key_prefix = "/s";
        hub.set_params (&registry);
        registry.get_sysex_buffers().add (1, 0);
        // The context is filled in before the parameter is added, since the registry uses it while
        // adding.
        auto& c = registry.context;
        c.instance_prefix = "s1";
        c.sysex_part = 1;
        c.sysex_index = 0;
        Parameter cutoff ("synth/filter/cutoff", 0);
        cutoff.default_val = 64;
        cutoff.add (registry);
        // Further work goes through the registry's own entry, the last one after the add, and not
        // through the local object, which ends with this constructor.
        cutoff_param = registry.get_params().back();

        bank.midi_proc = &hub;
        bank.set_num (patches, banks, 1);
        // The scratch patch that single-patch files pass through, as the application makes it.
        bank.set_temp_preset (0, new Preset (&hub, 0, "Temp Patch 1", "Reruzov Patch"));

        for (int i = 0; i < patches; ++i)
        {
            auto* patch = new Preset (&hub, i, "Patch " + juce::String (i + 1), "Reruzov Patch");
            // Each patch gets a value that names its slot: slot 0 holds 10 and slot 3 holds 40. A
            // wrong slot therefore shows in the cutoff alone.
            patch->set_val (cutoff_param->key, (i + 1) * 10, false);
            // A negative result would mean the bank did not take the patch, and later slot numbers
            // would no longer match the names.
            EXPECT_GE (bank.add (patch, false), 0);
        }
    }

    ~Patch_World() { kel_midi::FileIO::clear_dialogs (&dialogs()); }

    int cutoff() { return (int) cutoff_param->val; }
    // The cast gives access to the scripting and recording side of the dialogs, which the
    // platform's interface does not offer.
    kf_test::FakeDialogs& dialogs()
    {
        return *dynamic_cast<kf_test::FakeDialogs*> (app.get_platform_layers().dialogs.get());
    }
    // Moves the cutoff off its stored value: the editor holds a change.
    void edit (int value)
    {
        cutoff_param->set_val (value);
        // Setting the value is not enough here: the dirty state is brought up to date at once,
        // because the guard and the Store tests read it straight after the edit.
        registry.update_dirty_state (false, nullptr);
    }
    juce::String name_of (int slot)
    {
        // load_now asks for the patch itself, so its name can be read at once. The slot must be a
        // filled one, because the result is used unchecked.
        return bank.get (slot, Presets::Lookup::load_now)->get_name (kel_app::Preset_Interface::Name::plain);
    }
    int cutoff_of (int slot)
    {
        // Reads the value stored in the slot, as opposed to cutoff(), which reads the editor.
        // Comparing the two tells a store from a load.
        auto* patch = dynamic_cast<Preset*> (bank.get (slot, Presets::Lookup::load_now));
        return patch->get_values().at (cutoff_param->key);
    }

    // The order of these members matters: the hub takes the application's address and the registry
    // the hub's. They are built from top to bottom and destroyed in reverse, so nothing outlives
    // what it points to.
    kf_test::StateOnlyApp app { "Reruzov" };
    Gate_Hub hub { &app, &app.get_platform_layers() };
    kel_midi::Parameters registry { &hub };
    Presets bank { { "Patches", "Patch", "Patches" }, 64, 1, 1 };
    Parameter* cutoff_param = nullptr;
};

// The fixture has no members of its own. Each test builds the world or bar it needs, so no bank or
// edit carries over from one test to the next.
class PatchBarTest : public kf_test::TempHomeTest
{
};

//==============================================================================
// Patch bar

TEST_F (PatchBarTest, OptionsDefaultsOfferUploadButNotSend)
{
    Presets_UI::Options const o;
    EXPECT_TRUE (o.has_upload);     // the fourth flag
    EXPECT_FALSE (o.has_send);      // the seventh flag
    EXPECT_FALSE (o.tuning_tables);
    EXPECT_EQ (o.first_slot_number, 1);
    EXPECT_EQ (o.fetch_block, 1);

    // Copies a changed set of options once more, to show that flags and the stored function both
    // survive copying.
    Presets_UI::Options copy = o;
    copy.has_send = true;
    copy.can_change = [] (Presets_UI::Continuation k) { k (false); return true; };
    Presets_UI::Options again = copy;
    EXPECT_TRUE (again.has_send);
    EXPECT_TRUE ((bool) again.can_change);
}

// Checks the sums behind the geometry, bank mode and the presence of the bank selector for
// ordinary sizes and for the two edge cases without a usable bank.
TEST_F (PatchBarTest, InitRecordsTheBankGeometry)
{
    struct Case { int max_size, banks, write_banks; bool bank_mode; int per_bank; bool combo_shown; };
    // Patches per bank are the size divided by the banks: 64 / 1 = 64, 32 / 2 = 16 and -1 / -1 =
    // 1. With 0 banks the result has to be 0, so that division must be avoided. Bank mode needs
    // more than one bank.
    Case const cases[] = {
        { 64, 1, -1, false, 64, false },
        { 32, 2, -1, true, 16, true },
        { -1, -1, -1, false, 1, false },    // no application bank: -1 / -1
        { 10, 0, 0, false, 0, false },      // no banks: no patches per bank
    };

    for (auto const& c : cases)
    {
        SCOPED_TRACE (juce::String (c.max_size) + "/" + juce::String (c.banks));
        Presets_UI bar (nullptr, c.max_size);
        bar.init (c.max_size, c.banks, c.write_banks);
        EXPECT_EQ (bar.m_use_banks, c.bank_mode);
        EXPECT_EQ (bar.m_slots_per_bank, c.per_bank);
        EXPECT_EQ (bar.m_bank_count, c.banks);
        // The selector is a child of the bar only in bank mode, so its parent is tested rather
        // than its visible flag.
        EXPECT_EQ (bar.m_banks_combo.getParentComponent() == &bar, c.combo_shown);
        EXPECT_EQ (bar.m_send.getParentComponent(), &bar);
        EXPECT_EQ (bar.m_store.shift_text, "Rename");
    }
}

TEST_F (PatchBarTest, BankWordsInTheTooltipsFollowBankMode)
{
    // Two banks bring the CMD form into the tooltips and captions; the single-bank bar further
    // down must not offer it.
    Presets_UI banked (nullptr, 32);
    banked.init (32, 2, -1);
    EXPECT_EQ (banked.m_upload.getTooltip(), "Upload patch to synth (SHIFT for all; CMD for bank)");
    EXPECT_EQ (banked.m_fetch.cmd_text, "Bank");

    // A single bank shows no bank words even when bank mode is asked for.
    Presets_UI single (nullptr, 64);
    single.init (64, 1, -1);
    single.set_use_banks (true);
    EXPECT_EQ (single.m_upload.getTooltip(), "Upload patch to synth (SHIFT for all)");
    EXPECT_EQ (single.m_init.cmd_text, "");

    // Changing the option does nothing by itself. The call to set_use_banks() that follows writes
    // the captions anew, and it does so even though bank mode stays off.
    single.m_options.upload_all_on_shift = false;
    single.set_use_banks (false);
    EXPECT_EQ (single.m_upload.getTooltip(), "Upload patch to synth");
    EXPECT_EQ (single.m_upload.shift_text, "");
}

TEST_F (PatchBarTest, SetMinimalChangesOnlyOnAChange)
{
    Presets_UI bar (nullptr, 8);
    bar.init (8, 1, 1);
    bar.setSize (900, 30);
    bar.set_minimal (true, true);
    EXPECT_TRUE (bar.m_minimal);
    // The compact form puts Store To on the Store button as its CMD form, so its caption shows
    // which form is in force.
    EXPECT_EQ (bar.m_store.cmd_text, "Store To");
    EXPECT_FALSE (bar.m_load_bank.isVisible());     // the compact form leaves the file buttons out

    // A marker text: if the second call with the same value did the work again, it would write
    // "Store To" over it.
    bar.m_store.cmd_text = "untouched";
    bar.set_minimal (true, true);
    EXPECT_EQ (bar.m_store.cmd_text, "untouched");

    bar.set_minimal (false, true);
    EXPECT_EQ (bar.m_store.cmd_text, "");
    EXPECT_TRUE (bar.m_load_bank.isVisible());
}

// Follows one load through its effects: the live parameter, the bar's own record, the number and
// combo box, the bank's current slot and finally the listener.
TEST_F (PatchBarTest, LoadPresetPutsTheSlotIntoTheLiveParameters)
{
    Patch_World w;
    Recording_Listener listener;
    Presets_UI bar (&w.app, w.bank.size());
    bar.init (w.bank.get_max_size(), 1, 1);
    bar.set_presets (&listener, false, &w.bank, 0, {});
    EXPECT_EQ (bar.m_patch_combo.getNumItems(), 4);

    EXPECT_TRUE (bar.load_preset (2, false));
    EXPECT_EQ (w.cutoff(), 30);
    EXPECT_EQ (bar.m_current, 2);
    EXPECT_EQ (bar.m_current_name, "Patch 3");
    EXPECT_EQ (bar.m_patch_num.getText(), "3");
    // Combo box ids start at 1, because JUCE keeps 0 for "nothing selected". Slot 2 therefore has
    // id 3 and the number "3".
    EXPECT_EQ (bar.m_patch_combo.getSelectedId(), 3);
    EXPECT_EQ (w.bank.get_current(), 2);
    // The listener's record is read after the message queue has been emptied, so a notification
    // that was posted rather than made directly is counted too.
    kf_test::pump_pending();
    EXPECT_TRUE (listener.calls.contains ("2 Patch 3"));

    // -1 reloads the remembered slot after the parameter was moved.
    w.cutoff_param->set_val (99);
    EXPECT_TRUE (bar.load_preset (-1, false));
    EXPECT_EQ (w.cutoff(), 30);

    // Out of range: refused, nothing changes.
    for (int bad : { 4, -2, 1000 })
    {
        EXPECT_FALSE (bar.load_preset (bad, false));
        EXPECT_EQ (bar.m_current, 2);
        EXPECT_EQ (w.cutoff(), 30);
    }

    // Without a device layer there is no image to send.
    EXPECT_FALSE (bar.send_current());
}

TEST_F (PatchBarTest, LoadPresetWithoutABankIsRefused)
{
    // -1 stands for a bar without an application or bank. The load must fail before it looks for a
    // slot and leave the current slot at -1.
    Presets_UI bar (nullptr, -1);
    bar.init (-1, -1, -1);
    EXPECT_FALSE (bar.load_preset (0, true));
    EXPECT_EQ (bar.m_current, -1);
}

// The commands act on a slot left in m_pending. Reading it also clears it, so a command that
// arrives twice cannot act twice.
TEST_F (PatchBarTest, CommandsActOnThePendingSlotOnce)
{
    Patch_World w;
    Presets_UI bar (&w.app, w.bank.size());
    bar.init (w.bank.get_max_size(), 1, 1);
    bar.set_presets (nullptr, false, &w.bank, 0, {});
    bar.load_preset (0, false);

    // No pending slot: 2 to 4 change nothing.
    for (int command : { 2, 3, 4 })
    {
        bar.handleCommandMessage (command);
        EXPECT_EQ (bar.m_current, 0);
    }

    bar.m_pending = 3;
    // Command 3 takes the pending slot and loads it: slot 3 holds 40 and has combo id 4.
    // Afterwards the pending slot is back at -1.
    bar.handleCommandMessage (3);
    EXPECT_EQ (bar.m_current, 3);
    EXPECT_EQ (bar.m_pending, -1);
    EXPECT_EQ (w.cutoff(), 40);
    EXPECT_EQ (bar.m_patch_combo.getSelectedId(), 4);

    // 2 only moves the remembered slot.
    bar.m_pending = 1;
    // Command 2 makes slot 1 the remembered one but leaves the editor alone, so the cutoff keeps
    // the 40 of the earlier load until command 0 loads slot 1 with its 20.
    bar.handleCommandMessage (2);
    EXPECT_EQ (bar.m_current, 1);
    EXPECT_EQ (w.cutoff(), 40);

    bar.handleCommandMessage (0);   // load current
    EXPECT_EQ (w.cutoff(), 20);
}

TEST_F (PatchBarTest, OnlyTheDirtyCommandsColourStoreAndStoreTo)
{
    Presets_UI bar (nullptr, 8);
    bar.init (8, 1, 1);
    auto const colour = [] (juce::Button& b) { return b.findColour (juce::TextButton::buttonColourId); };
    // Taken before any command has run, as the reference for a button that must keep its colour
    // throughout.
    auto const save_bank = colour (bar.m_save_bank);

    struct Case { int command; bool dirty; juce::uint32 shade; };
    // Marks, clears and marks again, so both changes are seen and the second mark does not depend
    // on the first state of the buttons.
    Case const cases[] = { { 5, true, 0xff8b0000 }, { 6, false, 0xff555555 }, { 5, true, 0xff8b0000 } };

    for (auto const& c : cases)
    {
        SCOPED_TRACE (c.command);
        bar.handleCommandMessage (c.command);
        EXPECT_EQ (bar.m_dirty, c.dirty);
        EXPECT_EQ (colour (bar.m_store), juce::Colour (c.shade));
        EXPECT_EQ (colour (bar.m_store_to), juce::Colour (c.shade));
        EXPECT_EQ (colour (bar.m_save_bank), save_bank);
    }

    // Other commands leave the mark alone.
    bar.handleCommandMessage (1);
    // Command 1 and the unknown 42 follow a set mark, so a command that wrongly cleared it would
    // be noticed.
    bar.handleCommandMessage (42);
    EXPECT_TRUE (bar.m_dirty);
}

// A second binding of the same bank takes over the synth number and the options but does not
// announce the current patch again.
TEST_F (PatchBarTest, BindingTheSameBankAgainOnlyTakesTheSynth)
{
    Patch_World w;
    Recording_Listener listener;
    Presets_UI bar (&w.app, w.bank.size());
    bar.init (w.bank.get_max_size(), 1, 1);
    bar.set_presets (&listener, true, &w.bank, 0, {});
    // The first binding may tell the listener something itself, so the later check compares with
    // this count and not with zero.
    auto const told = listener.calls.size();

    Presets_UI::Options o;
    o.has_send = true;
    bar.set_presets (&listener, true, &w.bank, 1, o);
    EXPECT_EQ (bar.m_synth, 1);
    EXPECT_TRUE (bar.m_options.has_send);
    EXPECT_EQ (listener.calls.size(), told);
    EXPECT_EQ (bar.m_tablet.getButtonText(), "Patches");
}

// The audition panel opens only once the guard has answered yes, and it is given the current slot
// to start from.
TEST_F (PatchBarTest, GuardDecidesTheAudition)
{
    Patch_World w;
    Presets_UI bar (&w.app, w.bank.size());
    bar.init (w.bank.get_max_size(), 1, 1);
    bar.set_presets (nullptr, false, &w.bank, 0, {});
    bar.load_preset (1, false);

    int opened = 0;
    int shown_slot = -1;
    bar.browse_for_presets = [&] (Presets*, Presets_UI*, int selected, int, juce::String const&)
    {
        ++opened;
        shown_slot = selected;
    };

    bool answer = false;
    // The answer is captured by reference, so one guard serves for both the refusal and the
    // consent. It calls the continuation directly, so the result is there when show_audition()
    // returns.
    bar.m_can_change = [&answer] (Presets_UI::Continuation k) { k (answer); return true; };
    bar.show_audition();
    EXPECT_EQ (opened, 0);

    answer = true;
    bar.show_audition();
    // A count of 1 also shows that the refused request was dropped and not kept back to open the
    // panel later.
    EXPECT_EQ (opened, 1);
    EXPECT_EQ (shown_slot, 1);
}

//==============================================================================
// Selection, renaming and the discard-changes guard

// A bar bound to a bank of the world, with slot `current` loaded.
struct Bound_Bar
{
    // Binds the bar and loads the wanted slot. A current slot below 0 gives a bar bound to a
    // filled bank with no patch chosen, a state that is set by hand after the binding.
    Bound_Bar (Patch_World& w, int current = 1, Presets_UI::Options options = {}, int write_banks = -1)
        : bar (&w.app, w.bank.size())
    {
        bar.init (w.bank.get_max_size(), w.bank.get_num_banks(), write_banks);
        bar.set_presets (&listener, false, &w.bank, 0, options);

        if (current >= 0)
            bar.load_preset (current, false);
        else
            bar.m_current = -1;     // no patch is current
    }

    // Declared before the bar, so it is destroyed after it: the bar holds the listener's address
    // for as long as it lives.
    Recording_Listener listener;
    Presets_UI bar;
};

// Runs picks and steps as a table, then repeats a patch pick and a bank pick with the hub refusing
// the load.
TEST_F (PatchBarTest, PicksStepsAndRefusalsMoveTheCurrentSlot)
{
    struct Case
    {
        char const* what;
        int patches, banks, from;
        std::function<void (Presets_UI&)> act;
        int current;        // afterwards
        int bank_shown;
    };
    // Takes a zero-based entry and adds 1 for the combo id. The synchronous notification makes the
    // bar handle the pick inside the call.
    auto const pick = [] (int entry) { return [entry] (Presets_UI& b) { b.m_patch_combo.setSelectedId (entry + 1, juce::sendNotificationSync); }; };
    auto const plus = [] (Presets_UI& b) { b.buttonClicked (&b.m_next); };
    auto const minus = [] (Presets_UI& b) { b.buttonClicked (&b.m_prev); };

    // Steps run over the whole bank and wrap at both ends. With 8 patches in 2 banks, "+" from
    // slot 3 gives slot 4 in bank 1. Picking bank 1 from slot 1 keeps entry 1: 4 + 1 = 5.
    Case const cases[] = {
        { "pick", 4, 1, 1, pick (2), 2, 0 },
        { "re-pick", 4, 1, 1, pick (1), 1, 0 },
        { "+", 4, 1, 1, plus, 2, 0 },
        { "-", 4, 1, 1, minus, 0, 0 },
        { "+ past the end", 4, 1, 3, plus, 0, 0 },
        { "- before the start", 4, 1, 0, minus, 3, 0 },
        { "+ at a bank's end", 8, 2, 3, plus, 4, 1 },
        { "- at bank 0's start", 8, 2, 0, minus, 7, 1 },
        { "+ after the last bank", 8, 2, 7, plus, 0, 0 },
        { "bank pick keeps the entry", 8, 2, 1,
          [] (Presets_UI& b) { b.m_banks_combo.setSelectedId (2, juce::sendNotificationSync); }, 5, 1 },
    };

    for (auto const& c : cases)
    {
        SCOPED_TRACE (c.what);
        Patch_World w (c.patches, c.banks);
        Bound_Bar b (w, c.from);
        c.act (b.bar);
        EXPECT_EQ (b.bar.m_current, c.current);
        EXPECT_EQ (b.bar.m_current_bank, c.bank_shown);
        // The combo lists only the patches of the bank shown, so slot 5 with 4 patches per bank
        // has id 5 % 4 + 1 = 2.
        EXPECT_EQ (b.bar.m_patch_combo.getSelectedId(), c.current % (c.patches / c.banks) + 1);
        EXPECT_EQ (w.cutoff(), (c.current + 1) * 10);     // the editor holds the slot's values
    }

    // The hub refuses the load: the combos return to the current patch, nothing loads.
    for (bool bank_combo : { false, true })
    {
        SCOPED_TRACE (bank_combo ? "refused bank" : "refused patch");
        Patch_World w (8, 2);
        Bound_Bar b (w, 1);
        // Refusal is switched on only after slot 1 has been loaded, so it affects the pick alone.
        w.hub.allow = false;

        if (bank_combo)
            b.bar.m_banks_combo.setSelectedId (2, juce::sendNotificationSync);
        else
            b.bar.m_patch_combo.setSelectedId (3, juce::sendNotificationSync);

        // A pick changes the combo box before the hub has answered. After a refusal both boxes
        // have to be set back, here to patch id 2 and bank id 1 for slot 1.
        EXPECT_EQ (b.bar.m_current, 1);
        EXPECT_EQ (b.bar.m_patch_combo.getSelectedId(), 2);
        EXPECT_EQ (b.bar.m_banks_combo.getSelectedId(), 1);
        EXPECT_EQ (w.cutoff(), 20);
    }
}

// With no patches a step has nowhere to go. It must neither divide by the empty count nor leave -1
// for a slot that does not exist.
TEST_F (PatchBarTest, EmptyBanksAndMissingSlotsAreIgnored)
{
    Patch_World w (0);
    Bound_Bar b (w, -1);
    b.bar.buttonClicked (&b.bar.m_next);
    b.bar.buttonClicked (&b.bar.m_prev);
    EXPECT_EQ (b.bar.m_current, -1);
    EXPECT_FALSE (b.bar.load_preset (0, true));

    // A typed name without a current patch renames nothing.
    Patch_World full (4);
    Bound_Bar none (full, -1);
    // A text that is none of the items counts as typing a new name. The names are then compared
    // slot by slot, because a rename with no current patch could hit any of them.
    none.bar.m_patch_combo.setText ("Typed", juce::sendNotificationSync);
    for (int slot = 0; slot < 4; ++slot)
        EXPECT_EQ (full.name_of (slot), "Patch " + juce::String (slot + 1));
}

TEST_F (PatchBarTest, TypingIntoThePatchComboRenamesTheCurrentPatchWithoutLoading)
{
    Patch_World w;
    Bound_Bar b (w, 2);
    // Puts a value in the editor that no slot holds. If the rename loaded the patch again, the
    // cutoff would go back to 30.
    w.cutoff_param->set_val (99);
    b.bar.m_patch_combo.setText ("Warm Pad", juce::sendNotificationSync);
    EXPECT_EQ (w.name_of (2), "Warm Pad");
    // The item is rewritten with its number in front, so the list shows the new name without being
    // built again by a new binding.
    EXPECT_EQ (b.bar.m_patch_combo.getItemText (2), "3: Warm Pad");
    EXPECT_EQ (w.cutoff(), 99);     // nothing was loaded
    EXPECT_EQ (b.bar.m_current, 2);
}

// Checks in turn when the guard asks and what follows from the answer, that one open box keeps off
// a second, and that "+" and Reload go through it.
TEST_F (PatchBarTest, DiscardGuardAsksOnlyWhenTheEditorHoldsChanges)
{
    using Answer = kf_test::FakeDialogs::Answer;
    // asked says whether a box appears, proceeds what the continuation is told and switched_off
    // whether the setting that silences the guard is on afterwards.
    struct Case
    {
        char const* what;
        bool dirty;
        std::function<void (Patch_World&, Presets_UI&)> arrange;
        std::optional<Answer> answer;     // none: Escape
        bool asked, proceeds, switched_off;
    };
    auto const nothing = [] (Patch_World&, Presets_UI&) {};
    // The button numbers follow the box: 0 Ok, 1 Cancel, 2 "Don't show this again". The third
    // counts as consent and also turns the guard off, whereas Escape is only a refusal.
    Case const cases[] = {
        { "Ok", true, nothing, Answer (0), true, true, false },
        { "Cancel", true, nothing, Answer (1), true, false, false },
        { "Don't show this again", true, nothing, Answer (2), true, true, true },
        { "Escape cancels and keeps the box", true, nothing, std::nullopt, true, false, false },
        { "clean editor", false, nothing, std::nullopt, false, true, false },
        { "setting off", true, [] (Patch_World& w, Presets_UI&) { w.app.get_app_state().set_setting ("ignore_discard_changes", true); },
          std::nullopt, false, true, true },
        // Only Store To's own pick comes without the guard: anything else ends the Store To.
        { "Store To waits", true, [] (Patch_World&, Presets_UI& bar) { bar.m_store_to_pending = true; },
          std::nullopt, true, false, false },
    };

    for (auto const& c : cases)
    {
        SCOPED_TRACE (c.what);
        Patch_World w;
        Bound_Bar b (w, 1);

        if (c.dirty)
            w.edit (99);

        // Checks the precondition: were the edit not noticed, the rows that expect no box would
        // pass for the wrong reason.
        ASSERT_EQ (w.registry.is_dirty(), c.dirty);
        c.arrange (w, b.bar);
        // Clears what the set-up may have recorded, so the number of boxes counted below belongs
        // to the guard alone.
        w.dialogs().clear();

        if (c.answer)
            w.dialogs().script (*c.answer);

        std::vector<bool> answers;
        // The answers are collected in a list, which shows that the continuation ran exactly once
        // as well as what it was told.
        b.bar.can_change_preset ([&] (bool ok) { answers.push_back (ok); });
        EXPECT_EQ (answers, std::vector<bool> { c.proceeds });
        ASSERT_EQ (w.dialogs().records().size(), c.asked ? 1u : 0u);

        if (c.asked)
        {
            auto const& box = w.dialogs().last();
            EXPECT_EQ (box.title, "Discard Changes - Patch");
            EXPECT_EQ (box.text, "Changes made to this preset will be discarded if you continue");
            EXPECT_EQ (box.buttons, juce::StringArray ({ "Ok", "Cancel", "Don't show this again" }));
        }

        EXPECT_EQ ((bool) w.app.get_app_state().get_setting_with_default ("ignore_discard_changes", false), c.switched_off);
        EXPECT_FALSE (Presets_UI::is_guard_open());
        // The guard ends a waiting Store To whatever the answer, so this holds for the row that
        // arranged one and for the others alike.
        EXPECT_FALSE (b.bar.is_storing_to());
    }

    // While a guard box is open, a second request (from any bar) is dropped.
    Patch_World w;
    // Two bars on one world show that the open box is counted for the whole class and not for a
    // single bar.
    Bound_Bar first (w, 1), second (w, 1);
    w.edit (99);
    // Keeps the box open until answer_open(), which leaves time for the second request to arrive.
    w.dialogs().hold_open = true;
    int calls = 0;
    first.bar.can_change_preset ([&] (bool) { ++calls; });
    second.bar.can_change_preset ([&] (bool) { ++calls; });
    EXPECT_EQ (w.dialogs().num_open(), 1);
    w.dialogs().script (Answer (0));
    w.dialogs().answer_open();
    // Only the first continuation runs. The second request is dropped and not queued, so its
    // caller hears nothing, not even a refusal.
    EXPECT_EQ (calls, 1);
    EXPECT_FALSE (Presets_UI::is_guard_open());

    // "+" asks the guard first: a Cancel leaves the slot.
    w.dialogs().hold_open = false;
    w.dialogs().script (Answer (1));
    // The same guard stands before a step. Both bars still hold the edit, so the box appears and
    // the scripted Cancel keeps slot 1.
    first.bar.buttonClicked (&first.bar.m_next);
    EXPECT_EQ (first.bar.m_current, 1);

    // Reload of a bank with no reload of its own puts the slot as stored in the editor: it asks
    // first too, and only Ok takes the edit away.
    for (auto const ok : { false, true })
    {
        SCOPED_TRACE (ok ? "Reload, Ok" : "Reload, Cancel");
        // The edit is made again for each answer, because Ok in one round would leave a clean
        // editor and no question in the next.
        w.edit (99);
        w.dialogs().clear();
        w.dialogs().script (Answer (ok ? 0 : 1));
        first.bar.buttonClicked (&first.bar.m_reload);
        ASSERT_EQ (w.dialogs().records().size(), 1u);
        EXPECT_EQ (w.dialogs().last().title, "Discard Changes - Patch");
        // After Ok the editor equals the stored slot; after Cancel it still holds the 99.
        EXPECT_EQ (w.cutoff(), ok ? w.cutoff_of (first.bar.m_current) : 99);
    }
}

//==============================================================================
// Storing

TEST_F (PatchBarTest, StoreWritesTheEditorIntoTheSlotAndItsFileOnlyWhenItStores)
{
    using Answer = kf_test::FakeDialogs::Answer;
    // keys are the modifiers held during the click. A stored slot of -1 means that nothing may be
    // written, neither to the slot nor to its file.
    struct Case
    {
        char const* what;
        int current;
        int keys;
        std::optional<Answer> answer;
        int stored_slot;                // -1: nothing stored
        juce::String name;
    };
    Case const cases[] = {
        { "Store", 1, 0, std::nullopt, 1, "Patch 2" },
        { "SHIFT+Store, Ok", 1, juce::ModifierKeys::shiftModifier, Answer (juce::String ("Fat Bass")), 1, "Fat Bass" },
        { "SHIFT+Store, Cancel", 1, juce::ModifierKeys::shiftModifier, std::nullopt, -1, "" },
        { "no current patch", -1, 0, std::nullopt, -1, "" },
    };

    for (auto const& c : cases)
    {
        SCOPED_TRACE (c.what);
        Patch_World w;
        Bound_Bar b (w, c.current);
        w.edit (77);
        // Command 5 marks the bar as changed, the state in which Store would normally be pressed.
        b.bar.handleCommandMessage (5);

        if (c.answer)
            w.dialogs().script (*c.answer);

        {
            // The keys are held for the click only, so the checks that follow run without
            // modifiers.
            Keys_Held keys (c.keys);
            b.bar.buttonClicked (&b.bar.m_store);
        }

        if (c.stored_slot == -1)
        {
            // A cancelled name prompt must stop the whole store. Slot 1 keeps its 20, no file is
            // saved and the edit stays marked as not yet stored.
            EXPECT_TRUE (w.app.auto_saved.empty());
            EXPECT_TRUE (w.registry.is_dirty());      // nothing stored: the changes stay marked
            EXPECT_EQ (w.cutoff_of (1), 20);
            continue;
        }

        // Exactly one save, of the slot that was written. A second entry would mean that the
        // rename had caused a save of its own.
        EXPECT_EQ (w.app.auto_saved, std::vector<int> { c.stored_slot });
        EXPECT_EQ (w.cutoff_of (c.stored_slot), 77);
        EXPECT_EQ (w.name_of (c.stored_slot), c.name);
        EXPECT_EQ (b.bar.m_current, c.stored_slot);

        // Only the SHIFT form asks for a name and reports a rename; a plain Store keeps the slot's
        // name.
        if (c.keys != 0)
        {
            auto const& prompt = w.dialogs().last();
            EXPECT_EQ (prompt.title, "Store Patch");
            EXPECT_EQ (prompt.text, "Please enter new name");
            EXPECT_EQ (b.listener.renames, juce::StringArray ({ "1 Fat Bass" }));
        }
    }
}

// Without banks Store To works in two steps: the toggle arms it, and the next pick in the patch
// combo names the target instead of loading.
TEST_F (PatchBarTest, StoreToWithoutBanksStoresIntoThePickedSlot)
{
    Patch_World w;
    Bound_Bar b (w, 1);
    w.edit (66);

    // buttonClicked() is called directly and does not flip the toggle as a real click would, so
    // the test sets the state first. The bar reads it to tell arming from cancelling.
    b.bar.m_store_to.setToggleState (true, juce::dontSendNotification);
    b.bar.buttonClicked (&b.bar.m_store_to);
    EXPECT_TRUE (b.bar.is_storing_to());
    EXPECT_TRUE (b.bar.m_store_to.getToggleState());

    // The next pick is the target; it is stored under the current patch's name.
    b.bar.m_patch_combo.setSelectedId (4, juce::sendNotificationSync);
    EXPECT_EQ (w.cutoff_of (3), 66);
    EXPECT_EQ (w.name_of (3), "Patch 2");
    EXPECT_EQ (b.bar.m_current, 3);
    EXPECT_FALSE (b.bar.is_storing_to());
    EXPECT_FALSE (b.bar.m_store_to.getToggleState());
    EXPECT_EQ (w.cutoff_of (1), 20);

    // Switching the toggle off again cancels a waiting Store To: the next pick loads.
    b.bar.m_store_to.setToggleState (true, juce::dontSendNotification);
    b.bar.buttonClicked (&b.bar.m_store_to);
    // The same handler with the toggle off. If the waiting state survived, the pick below would
    // write the editor over slot 0 instead of loading its 10.
    b.bar.m_store_to.setToggleState (false, juce::dontSendNotification);
    b.bar.buttonClicked (&b.bar.m_store_to);
    EXPECT_FALSE (b.bar.is_storing_to());
    b.bar.m_patch_combo.setSelectedId (1, juce::sendNotificationSync);
    EXPECT_EQ (w.cutoff_of (0), 10);
    EXPECT_EQ (w.cutoff(), 10);
}

// With banks the target comes from the two upload combo boxes, so Store To acts at once after a
// confirmation and does not wait for a pick.
TEST_F (PatchBarTest, StoreToWithBanksConfirmsTheUploadSlotAndRefusesNone)
{
    using Answer = kf_test::FakeDialogs::Answer;
    struct Case
    {
        char const* what;
        // Counts from 0 inside the second bank, which begins at slot 4: entry 1 is slot 5 and
        // entry 2 is slot 6.
        int upload_entry;       // -1: none chosen
        int keys;
        std::vector<Answer> answers;
        int stored;             // -1: nothing
        juce::String name;
    };
    Case const cases[] = {
        { "Ok", 1, 0, { Answer (true) }, 5, "Patch 2" },
        { "Cancel", 1, 0, { Answer (false) }, -1, "" },
        { "SHIFT, Ok, named", 2, juce::ModifierKeys::shiftModifier, { Answer (true), Answer (juce::String ("Lead")) }, 6, "Lead" },
        { "no upload slot", -1, 0, {}, -1, "" },
    };

    for (auto const& c : cases)
    {
        SCOPED_TRACE (c.what);
        Patch_World w (8, 2);
        Bound_Bar b (w, 1);
        w.edit (55);
        // Chosen without a notification, because only the selection matters here and the bar
        // should not react to it as to a user's pick.
        b.bar.m_upload_bank_combo.setSelectedId (2, juce::dontSendNotification);

        if (c.upload_entry >= 0)
            b.bar.m_upload_patch_combo.setSelectedId (c.upload_entry + 1, juce::dontSendNotification);
        else
            b.bar.m_upload_patch_combo.setSelectedId (0, juce::dontSendNotification);

        // The answers are used in the order they are scripted: first the confirmation, then the
        // name asked for by SHIFT.
        for (auto const& a : c.answers)
            w.dialogs().script (a);

        {
            Keys_Held keys (c.keys);
            b.bar.m_store_to.setToggleState (true, juce::dontSendNotification);
            b.bar.buttonClicked (&b.bar.m_store_to);
        }

        // The toggle is released in each case, refusals included, so that the button never looks
        // armed when nothing is waiting.
        EXPECT_FALSE (b.bar.m_store_to.getToggleState());
        EXPECT_FALSE (b.bar.is_storing_to());

        if (c.stored == -1)
        {
            // Checks the whole bank and not just the chosen slot, because with no upload slot
            // selected a wrong write could land anywhere.
            for (int slot = 0; slot < 8; ++slot)
                EXPECT_EQ (w.cutoff_of (slot), (slot + 1) * 10);

            EXPECT_EQ (b.bar.m_current, 1);
            continue;
        }

        EXPECT_EQ (w.dialogs().records().front().title, "Store To");
        // The box must name the target by bank and entry. Slot 5 is entry 5 - 4 = 1 of the second
        // bank, whose index is 1.
        EXPECT_EQ (w.dialogs().records().front().text,
                   "Do you wish to store the current editor buffer to " + w.bank.format_bank_and_patch (1, c.stored - 4, true) + "?");
        EXPECT_EQ (w.cutoff_of (c.stored), 55);
        EXPECT_EQ (w.name_of (c.stored), c.name);
        EXPECT_EQ (b.bar.m_current, c.stored);     // the stored slot becomes current, also after a rename
        EXPECT_EQ (b.bar.m_current_bank, 1);
    }
}

//==============================================================================
// File buttons

// Each file button opens its chooser; SHIFT and CMD pick the folder and sysex forms, and with
// "combine_preset_buttons" only a button that carries the modifier's caption takes it.
TEST_F (PatchBarTest, FileButtonsOpenTheirChoosersByModifierAndSwitch)
{
    using Kind = kf_test::FakeDialogs::Kind;
    auto constexpr shift = juce::ModifierKeys::shiftModifier;
    auto constexpr cmd = juce::ModifierKeys::commandModifier;
    // cmd_caption is the CMD text given to the button before the click. With combined on, it
    // decides whether a held key is obeyed.
    struct Case
    {
        char const* button;
        int keys;
        bool combined;
        juce::String cmd_caption;
        Kind kind;
        juce::String title;
    };
    // Without the switch SHIFT always opens the folder or sysex form. With it, SHIFT on a button
    // without that caption falls back to the plain file chooser, while CMD works where the caption
    // was given.
    Case const cases[] = {
        { "Save Bank", 0, false, {}, Kind::save_file, "Save Bank" },
        { "Save Bank", shift, false, {}, Kind::folder, "Save Folder" },
        { "Save Bank", shift, true, {}, Kind::save_file, "Save Bank" },          // no SHIFT caption
        { "Save Bank", cmd, true, "Save Folder", Kind::folder, "Save Folder" },
        { "Load Bank", 0, false, {}, Kind::open_file, "Load Bank" },
        { "Load Bank", shift, false, {}, Kind::folder, "Load Folder" },
        { "Load Bank", shift, true, {}, Kind::open_file, "Load Bank" },
        { "Load Bank", cmd, true, "Load Folder", Kind::folder, "Load Folder" },
        { "Load Sysex Bank", 0, false, {}, Kind::open_file, "Load Sysex Bank" },
        { "Load Sysex Bank", shift, false, {}, Kind::folder, "Load Sysex Folder" },
        { "Save Sysex Bank", 0, false, {}, Kind::save_file, "Save Sysex Bank" },
        { "Save Sysex Bank", shift, false, {}, Kind::folder, "Save Sysex Folder" },
        { "Load", 0, false, {}, Kind::open_file, "Load" },
        { "Load", shift, false, {}, Kind::open_file, "Load Sysex" },
        { "Save", 0, false, {}, Kind::save_file, "Save" },
        { "Load Sysex Patch", 0, false, {}, Kind::open_file, "Load Sysex" },
    };

    for (auto const& c : cases)
    {
        SCOPED_TRACE (juce::String (c.button) + " keys " + juce::String (c.keys) + (c.combined ? " combined" : ""));
        Patch_World w;
        Bound_Bar b (w, 1);
        w.app.get_app_state().set_switch ("combine_preset_buttons", c.combined);
        juce::Button* button = nullptr;

        // Finds the button by its component name, so the table can also name buttons by the text a
        // user would know. The ASSERT below catches a name that no longer matches.
        for (auto* child : b.bar.getChildren())
            if (child->getName() == c.button)
                button = dynamic_cast<juce::Button*> (child);

        ASSERT_NE (button, nullptr);

        if (auto* my = dynamic_cast<kel_gui::MyTextButton*> (button))
            my->cmd_text = c.cmd_caption;

        {
            Keys_Held keys (c.keys);
            // No answer is scripted, so the chooser counts as cancelled and no file is touched.
            // Only its kind and title are of interest.
            b.bar.buttonClicked (button);
        }

        ASSERT_FALSE (w.dialogs().records().empty());
        EXPECT_EQ (w.dialogs().last().kind, c.kind);
        EXPECT_EQ (w.dialogs().last().title, c.title);
    }
}

// Extract Sounds relays the bank's count in a warning box (nothing when none was extracted);
// Extract Pattern asks the device layer for the pattern and opens the extra row once it
// answers; the last extra button closes the row, the others leave it.
TEST_F (PatchBarTest, ExtractButtonsRelayTheBankAndTheDeviceLayer)
{
    // Stands in for a bank that can extract sounds: it notes whether all were asked for and
    // reports a settable count at once.
    struct Extracting_Bank : Presets
    {
        using Presets::Presets;

        void extract_sounds (bool all, std::function<void (int)> done) override
        {
            asked.push_back (all);
            done (count);
        }

        std::vector<bool> asked;
        int count = 3;
    };

    // A device layer that answers a fetch inside the call, with no data. The bar needs only the
    // fact of the answer to open its extra row.
    struct Answering_Layer : kf_test::StubSysexProcessor
    {
        using StubSysexProcessor::StubSysexProcessor;

        bool fetch_sysex_buf (int type, int index, Fetch const& fetch) override
        {
            asked.emplace_back (type, index);

            if (fetch.done)
                fetch.done (nullptr, 0, 0);

            return true;
        }

        std::vector<std::pair<int, int>> asked;
    };

    Patch_World w;
    Extracting_Bank bank { { "Patches", "Patch", "Patches" }, 4, 1, 1 };
    // This bank replaces the world's own in the test, so it needs the same hub and geometry before
    // patches are added.
    bank.midi_proc = &w.hub;
    bank.set_num (4, 1, 1);

    for (int i = 0; i < 4; ++i)
        bank.add (new Preset (&w.hub, i, "Patch " + juce::String (i + 1), "Reruzov Patch"), false);

    Answering_Layer layer (&w.hub);
    // The hub keeps the address of this local layer. It is taken off again on the last line,
    // because the layer is destroyed before the hub.
    w.hub.set_sysex_processor (&layer, false);
    Recording_Listener listener;
    Presets_UI::Options options;
    // Extraction is off unless asked for, so the option has to be set before the bar is bound.
    options.has_extract = true;
    Presets_UI bar (&w.app, bank.size());
    bar.init (bank.get_max_size(), bank.get_num_banks(), -1);
    bar.set_presets (&listener, false, &bank, 0, options);

    {
        Keys_Held keys (juce::ModifierKeys::shiftModifier);
        bar.buttonClicked (&bar.m_extract_sounds);
    }

    EXPECT_EQ (bank.asked, std::vector<bool> { true }) << "SHIFT: every patch";
    ASSERT_FALSE (w.dialogs().records().empty());
    EXPECT_EQ (w.dialogs().last().kind, kel_platform::Dialogs::Kind::warning);
    EXPECT_EQ (w.dialogs().last().title, "Extract Sounds");
    EXPECT_EQ (w.dialogs().last().text, "Extracted 3 sounds");

    w.dialogs().clear();
    bank.count = 0;
    // Without SHIFT only the current patch is asked for, hence the false in the second place. A
    // count of 0 must not open a box.
    bar.buttonClicked (&bar.m_extract_sounds);
    EXPECT_EQ (bank.asked, (std::vector<bool> { true, false }));
    EXPECT_TRUE (w.dialogs().records().empty()) << "nothing extracted, nothing said";

    bar.buttonClicked (&bar.m_extract_pattern);
    // The bar asks for type -1 and index 0, and asks once.
    EXPECT_EQ (layer.asked, (std::vector<std::pair<int, int>> { { -1, 0 } }));
    // The layer has answered already, but the row is opened by a posted message, so it appears
    // only after the queue has been emptied.
    EXPECT_FALSE (bar.m_extra_row_shown) << "posted, not yet handled";
    kf_test::pump_pending();
    EXPECT_TRUE (bar.m_extra_row_shown);

    // The buttons are added after the row is open. What a click does depends on the place in the
    // list and not on the caption: only the last one closes the row.
    auto* first = bar.m_extra_buttons.add (new juce::TextButton ("One"));
    auto* last = bar.m_extra_buttons.add (new juce::TextButton ("Close"));
    bar.buttonClicked (first);
    EXPECT_TRUE (bar.m_extra_row_shown);
    bar.buttonClicked (last);
    EXPECT_FALSE (bar.m_extra_row_shown);
    w.hub.set_sysex_processor (nullptr, false);
}

// What Save Bank and Save write, Load Bank and Load read back: the bank's names, and a patch
// into the editor (which then differs from its slot).
TEST_F (PatchBarTest, BankAndPatchFilesRoundTripThroughTheChooser)
{
    auto const home = juce::File::getSpecialLocation (juce::File::userHomeDirectory);
    auto const bank_file = home.getChildFile ("Round.xml");
    auto const patch_file = home.getChildFile ("One.xml");

    Patch_World w;
    Bound_Bar b (w, 2);
    // The answer has to be scripted before the click, because the chooser is answered while the
    // click is being handled.
    w.dialogs().script (bank_file);
    b.bar.buttonClicked (&b.bar.m_save_bank);
    ASSERT_TRUE (bank_file.existsAsFile());

    w.dialogs().script (patch_file);
    b.bar.buttonClicked (&b.bar.m_save);
    ASSERT_TRUE (patch_file.existsAsFile());

    // Changes the names in memory alone. If Load Bank did nothing, "Changed" would remain and the
    // comparison below would fail.
    for (int slot = 0; slot < 4; ++slot)
        dynamic_cast<Preset*> (w.bank.get (slot, Presets::Lookup::load_now))->set_name ("Changed", kel_app::Preset_Interface::Rename::name_only);

    w.dialogs().script (bank_file);
    // Loading a bank takes two answers, the file first and then the consent to replace what is
    // there.
    w.dialogs().script (true);      // "Load Bank": replace the bank?
    b.bar.buttonClicked (&b.bar.m_load_bank);

    for (int slot = 0; slot < 4; ++slot)
        EXPECT_EQ (w.name_of (slot), "Patch " + juce::String (slot + 1));

    EXPECT_EQ (b.bar.m_patch_combo.getItemText (0), "1: Patch 1");

    // The single patch goes into the editor, not into a slot.
    b.bar.load_preset (0, false);
    w.dialogs().script (patch_file);
    b.bar.buttonClicked (&b.bar.m_load);
    EXPECT_EQ (w.cutoff(), 30);
    EXPECT_EQ (b.bar.m_current_name, "Patch 3");
    // The slot keeps its own 10 although the editor now shows the loaded patch. That difference is
    // why the registry counts as changed.
    EXPECT_EQ (w.cutoff_of (0), 10);
    EXPECT_TRUE (w.registry.is_dirty());
}

TEST_F (PatchBarTest, ScreenshotShowsALegibleRow)
{
    Patch_World w;
    Presets_UI::Options o;
    o.has_send = true;
    Presets_UI bar (&w.app, w.bank.size());
    bar.init (w.bank.get_max_size(), 1, 1);
    bar.set_presets (nullptr, false, &w.bank, 0, o);
    bar.load_preset (0, false);
    // Wide enough for the full row at a single height, so the order from left to right can be
    // checked by comparing edges.
    bar.setSize (1400, 34);
    bar.resized();

    EXPECT_TRUE (bar.m_patch_combo.isVisible());
    EXPECT_TRUE (bar.m_send.isVisible());
    EXPECT_GT (bar.m_send.getX(), bar.m_patch_combo.getRight());
    auto const image = bar.createComponentSnapshot (bar.getLocalBounds());
    kf_test::save_png (image, "patch_bar.png");
}

// The three forms of the bar as the window shows them: the compact row in the status bar, the
// sub-panel box under the page and the patch view over the whole window. In each, every control
// shown lies whole inside the bar, is at most a row high, overlaps no other control and is wide
// enough for its text on one line.
TEST_F (PatchBarTest, EachFormShowsItsControlsWholeAndApart)
{
    // w and h are the sizes the window gives to that form. minimal and patch_view are separate
    // flags, and the last row sets both to show that the patch view wins.
    struct Case { char const* name; bool minimal; bool patch_view; int w, h; };
    Case const cases[] = {
        { "compact", true, false, 330, 20 },
        { "sub_panel", false, false, 350, 180 },
        { "patch_view", false, true, 800, 400 },
        { "patch_view_left_compact", true, true, 800, 400 },   // the status bar's flag is still set
    };

    for (auto const& c : cases)
    {
        SCOPED_TRACE (c.name);
        Patch_World w (64);
        Presets_UI bar (&w.app, w.bank.size());
        bar.init (w.bank.get_max_size(), 1, 1);
        bar.set_presets (nullptr, false, &w.bank, 0, {});
        bar.set_minimal (c.minimal, false);
        bar.patch_view = c.patch_view;
        bar.setSize (c.w, c.h);
        bar.resized();

        std::vector<juce::Component*> shown;

        // The grid is left out because it is larger than a row. It gets its own checks at the end.
        for (auto* child : bar.getChildren())
            if (child->isVisible() && child != &bar.m_viewer)
                shown.push_back (child);

        EXPECT_TRUE (bar.m_patch_combo.isVisible());
        EXPECT_TRUE (bar.m_prev.isVisible());
        EXPECT_TRUE (bar.m_next.isVisible());
        EXPECT_GE (shown.size(), 5u);

        for (auto* child : shown)
        {
            SCOPED_TRACE (child->getName());
            EXPECT_TRUE (bar.getLocalBounds().contains (child->getBounds()));
            EXPECT_LE (child->getHeight(), Presets_UI_Metrics::row_h);
            // A control is at least 20 high, or as high as the bar when the bar is lower than
            // that.
            EXPECT_GE (child->getHeight(), juce::jmin (c.h, 20));

            // Compares each control with the others. The test for the control itself is needed
            // because bounds always intersect themselves.
            for (auto* other : shown)
                if (other != child)
                    EXPECT_FALSE (child->getBounds().intersects (other->getBounds())) << other->getName();

            if (auto* b = dynamic_cast<juce::TextButton*> (child); b != nullptr && b->getButtonText().isNotEmpty())
            {
                auto const font = b->getLookAndFeel().getTextButtonFont (*b, b->getHeight());
                // Measures the caption with the font the look and feel would use at this height,
                // so a text that would be squeezed or cut is found without looking at the picture.
                EXPECT_GE ((float) b->getWidth(), font.getStringWidthFloat (b->getButtonText()));
            }

            if (c.patch_view)
                EXPECT_GE (child->getX(), bar.patch_view_inset());     // clear of the window's logo
        }

        auto const top = bar.m_patch_combo.getY();
        // The compact flag counts only outside the patch view, so a bar with both flags is held to
        // the rules of the full form.
        auto const compact = c.minimal && ! c.patch_view;

        if (compact)
        {
            for (auto* child : shown)
                EXPECT_EQ (child->getY(), top);     // one row

            EXPECT_TRUE (bar.m_expand.isVisible());
            // The button that leaves the compact form sits at the far right edge, with no gap
            // after it.
            EXPECT_EQ (bar.m_expand.getRight(), bar.getWidth());
        }
        else
        {
            EXPECT_LE (top, 4);                     // top-aligned, not centred in the box
            EXPECT_TRUE (bar.m_store.isVisible());
        }

        if (c.patch_view)
        {
            // The grid fills the window under the row of controls and shows the bank's names.
            ASSERT_TRUE (bar.m_viewer.isVisible());
            auto const grid = bar.m_viewer.getBounds();
            EXPECT_EQ (grid, bar.get_viewer_area());
            EXPECT_GE (grid.getY(), bar.m_patch_combo.getBottom());
            // For a height of 400 the grid must be more than 300 high, which leaves the controls
            // less than a quarter of the window.
            EXPECT_GT (grid.getHeight(), c.h * 3 / 4);
            EXPECT_GE (grid.getX(), bar.patch_view_inset());
            EXPECT_EQ (bar.m_viewer.m_labels[1]->getText(), "Patch 2");
            // Label bounds are relative to the grid and the grid's to the bar, so they are shifted
            // by the grid's position before the comparison. The last label is the one that would
            // fall outside first.
            EXPECT_TRUE (grid.contains (bar.m_viewer.m_labels[63]->getBounds() + grid.getPosition()));
            kf_test::save_png (bar.createComponentSnapshot (bar.getLocalBounds()), "patch_bar_patch_view.png");
        }
        else
        {
            EXPECT_FALSE (bar.m_viewer.isVisible());
        }

        if (compact)
            kf_test::save_png (bar.createComponentSnapshot (bar.getLocalBounds()), "patch_bar_compact.png");
        else if (! c.patch_view)
            kf_test::save_png (bar.createComponentSnapshot (bar.getLocalBounds()), "patch_bar_sub_panel.png");
    }
}

// The grid shows the bank even when the bank was put in place before the binding; leaving the
// patch view hides the grid again.
TEST_F (PatchBarTest, PatchViewGridGoesWithThePatchView)
{
    Patch_World w (64);
    Presets_UI bar (&w.app, w.bank.size());
    bar.init (w.bank.get_max_size(), 1, 1);
    // Sets the bank beforehand, so the binding below finds the same bank in place and takes its
    // short path. The names in the grid have to be filled in there too.
    bar.m_presets = &w.bank;
    bar.set_presets (nullptr, false, &w.bank, 0, {});
    EXPECT_EQ (bar.m_viewer.m_labels[63]->getText(), "Patch 64");
    bar.patch_view = true;
    bar.setSize (800, 400);
    bar.resized();
    ASSERT_TRUE (bar.m_viewer.isVisible());

    bar.patch_view = false;
    // setSize() alone has to hide the grid, since no call to resized() follows here.
    bar.setSize (350, 180);
    EXPECT_FALSE (bar.m_viewer.isVisible());
    EXPECT_TRUE (bar.get_viewer_area().isEmpty());
}

// The touch patch view: the grid of names beside a column of the bank and device buttons, among
// them Init All, Upload All and Fetch All, each whole and apart; 64 names make one page, 65 two.
TEST_F (PatchBarTest, TabletPatchViewPlacesTheGridAndTheWholeBankButtons)
{
    if (! kel_app::AppState::m_tablet)
        GTEST_SKIP() << "runs in the tablet process (gui_tablet)";

    // 64 names fill one page exactly, so 65 is the smallest bank that needs a second.
    for (int patches : { 64, 65 })
    {
        SCOPED_TRACE (patches);
        Patch_World w (patches);
        Presets_UI bar (&w.app, w.bank.size());
        bar.init (w.bank.get_max_size(), 1, 1);
        bar.set_presets (nullptr, false, &w.bank, 0, {});
        bar.load_preset (2, false);
        bar.patch_view = true;
        bar.setSize (1280, 800);
        bar.resized();

        // The controls that share the column beside the grid. They are listed by hand, so one that
        // is hidden fails the test instead of being passed over.
        std::vector<juce::Component*> const column { &bar.m_load_bank, &bar.m_save_bank, &bar.m_store, &bar.m_store_to,
                                                     &bar.m_init_all, &bar.m_upload, &bar.m_upload_patch_combo,
                                                     &bar.m_upload_all, &bar.m_fetch_all };

        for (auto* c : column)
        {
            SCOPED_TRACE (c->getName());
            EXPECT_TRUE (c->isVisible());
            // The lower limit keeps the buttons large enough for a finger.
            EXPECT_GE (c->getHeight(), 25);
            EXPECT_TRUE (bar.getLocalBounds().contains (c->getBounds()));
            EXPECT_FALSE (c->getBounds().intersects (bar.m_viewer.getBounds()));

            for (auto* other : column)
                if (other != c)
                    EXPECT_FALSE (c->getBounds().intersects (other->getBounds())) << other->getName();
        }

        // In this view the grid takes the place of the patch combo, so the two must not be shown
        // together.
        EXPECT_FALSE (bar.m_patch_combo.isVisible());
        ASSERT_TRUE (bar.m_viewer.isVisible());
        EXPECT_EQ (bar.m_viewer.num_pages, patches > 64 ? 2 : 1);
        EXPECT_EQ (bar.m_viewer.m_cols, 4);

        if (patches == 64)
            kf_test::save_png (bar.createComponentSnapshot (bar.getLocalBounds()), "patch_bar_grid_tablet.png");
    }
}

//==============================================================================
// Patch viewer

// A click on a cell asks the guard, then loads and sends that slot through the bar's command;
// a patch dragged from the audition panel onto a cell swaps whole patches and saves both slots.
TEST_F (PatchBarTest, ViewerClicksGoThroughTheGuardAndDropsSwapWholePatches)
{
    Patch_World w (8);
    Bound_Bar b (w, 0);
    b.bar.patch_view = true;
    b.bar.setSize (800, 400);
    b.bar.resized();
    auto& viewer = b.bar.m_viewer;
    ASSERT_TRUE (viewer.isVisible());

    // Refused by the guard: nothing moves.
    b.bar.m_can_change = [] (Presets_UI::Continuation k) { k (false); return true; };
    // This guard refuses within the call. The queue is still emptied afterwards, to show that no
    // load was posted on the way.
    viewer.label_clicked (viewer.m_labels[3], {}, 0, false);
    kf_test::pump_pending();
    EXPECT_EQ (b.bar.m_current, 0);

    b.bar.m_can_change = nullptr;
    // The viewer does not load the slot itself but posts the bar's command, so slot 3 becomes
    // current only after the pump.
    viewer.label_clicked (viewer.m_labels[3], {}, 0, false);
    kf_test::pump_pending();
    EXPECT_EQ (b.bar.m_current, 3);
    EXPECT_EQ (w.cutoff(), 40);

    // The viewer learns the source slot from the number at the front of the label's text: "2:"
    // means slot 1.
    MyLabel dragged ("Label", "2: Patch 2", false, nullptr);
    auto const drop_on = [&] (juce::Point<int> at)
    {
        viewer.itemDropped (juce::DragAndDropTarget::SourceDetails ("Audition", &dragged, at));
    };

    // Outside every cell, and onto the source's own slot: nothing.
    drop_on ({ -5, -5 });
    // Cell 1 is the slot the dragged label came from. A swap with itself would change nothing and
    // must not save a file either.
    drop_on (viewer.m_labels[1]->getBounds().getCentre());
    EXPECT_TRUE (w.app.auto_saved.empty());

    drop_on (viewer.m_labels[5]->getBounds().getCentre());
    EXPECT_EQ (w.name_of (1), "Patch 6");
    EXPECT_EQ (w.name_of (5), "Patch 2");
    EXPECT_EQ (w.cutoff_of (5), 20);
    // Both slots changed, so both files are written, and the slot dropped on becomes the current
    // one in place of slot 3.
    EXPECT_EQ (w.app.auto_saved, (std::vector<int> { 1, 5 }));
    EXPECT_EQ (viewer.m_labels[5]->getText(), "Patch 2");
    EXPECT_EQ (b.bar.m_current, 5);
}

TEST_F (PatchBarTest, ViewerLabelsOnePerSlot)
{
    // A size of -1, the bar without a bank, has to give no labels, the same as an empty bank.
    for (int count : { 64, 0, -1 })
    {
        Presets_UI bar (nullptr, count);
        EXPECT_EQ (bar.m_viewer.get_num_labels(), juce::jmax (0, count));
    }

    Presets_UI bar (nullptr, 64);
    EXPECT_EQ (bar.m_viewer.m_labels[0]->getName(), "PVLabel");
    // Before a bank is bound the cells carry placeholder texts, numbered from 1.
    EXPECT_EQ (bar.m_viewer.m_labels[63]->getText(), "Label 64");
    EXPECT_EQ (bar.m_viewer.getNumChildComponents(), 64);    // desktop: no buttons
}

TEST_F (PatchBarTest, ViewerShowsTheBankNames)
{
    Patch_World w;
    Presets_UI bar (&w.app, w.bank.size());
    bar.init (w.bank.get_max_size(), 1, 1);
    // Binding alone must carry the names over to the grid: neither a load nor a resize takes place
    // here.
    bar.set_presets (nullptr, false, &w.bank, 0, {});
    EXPECT_EQ (bar.m_viewer.m_labels[1]->getText(), "Patch 2");
}

//==============================================================================
// Favourites

struct Recording_Favourites : kel_gui::Favourites::Listener
{
    // A null patch is recorded as "current": the request names no patch, so the one in the editor
    // is meant.
    void store_favourite (int slot, bool plugin, kel_midi::Preset* patch) override
    {
        calls.add ("store " + juce::String (slot) + (plugin ? " plugin" : "") + (patch == nullptr ? " current" : ""));
    }
    void clear_favourite (int slot, bool plugin) override { calls.add ("clear " + juce::String (slot) + (plugin ? " plugin" : "")); }
    void favourite_selected (int slot, bool plugin) override { calls.add ("select " + juce::String (slot) + (plugin ? " plugin" : "")); }

    juce::StringArray calls;
};

struct Favourites_Fixture
{
    Favourites_Fixture()
    {
        // Fills both lists by hand, a global and a plug-in slot for each index, since the panel is
        // built here without its usual contents.
        for (int i = 0; i < kel_gui::Favourites::slots_per_list; ++i)
            for (bool plugin : { false, true })
            {
                auto* slot = new kel_gui::Favourites::Favourite (panel, i, plugin);
                panel.addAndMakeVisible (slot);
                (plugin ? panel.plugin_slots : panel.global_slots).add (slot);
            }

        // The panel reads its names from the application's own favourites, so the patches are
        // added there and not given to the panel.
        auto* list = dynamic_cast<Presets*> (w.app.get_favourites());
        EXPECT_NE (list, nullptr);
        list->add (new Preset (&w.hub, 0, "Warm Pad", "Reruzov Patch"), false);
        list->add (new Preset (&w.hub, 1, "<Empty>", "Reruzov Patch"), false);
        panel.add_listener (&listener);
        panel.add_listener (&listener);     // once only
    }

    Patch_World w;
    kel_gui::Favourites panel { &w.app };
    Recording_Favourites listener;
};

TEST_F (PatchBarTest, FavouritesShowNamesAndDisableEmptySlots)
{
    Favourites_Fixture f;
    // false chooses the global list. The plug-in buttons keep their first text, which the last
    // check relies on.
    f.panel.populate (false);
    auto& filled = *f.panel.global_slots[0];
    auto& empty = *f.panel.global_slots[1];

    EXPECT_EQ (filled.name_button.getButtonText(), "Warm Pad");
    EXPECT_TRUE (filled.name_button.isEnabled());
    EXPECT_EQ (empty.name_button.getButtonText(), "<Empty>");
    // An empty slot can be neither chosen nor cleared, but it can be stored into, so only that
    // button stays enabled.
    EXPECT_FALSE (empty.name_button.isEnabled());
    EXPECT_FALSE (empty.clear_button.isEnabled());
    EXPECT_TRUE (empty.store_button.isEnabled());
    EXPECT_EQ (empty.index_label.getText(), "2");
    EXPECT_EQ (f.panel.plugin_slots[0]->name_button.getButtonText(), "Name");    // plug-in list untouched
}

TEST_F (PatchBarTest, FavouriteButtonsReportToTheListenerOnce)
{
    Favourites_Fixture f;
    auto& slot = *f.panel.plugin_slots[5];
    // Presses are passed in with the slot and the button, and the panel finds the request by
    // comparing the button. The listener was added twice, yet each press may appear only once.
    f.panel.slot_pressed (slot, slot.store_button);
    f.panel.slot_pressed (slot, slot.name_button);
    f.panel.slot_pressed (slot, slot.clear_button);
    EXPECT_EQ (f.listener.calls, juce::StringArray ({ "store 5 plugin current", "select 5 plugin", "clear 5 plugin" }));
}

TEST_F (PatchBarTest, FavouritesScreenshot)
{
    Favourites_Fixture f;
    f.panel.populate (false);
    f.panel.setSize (600, 320);
    f.panel.resized();
    // Sixteen slots stand in two columns: slot 8 begins the second one, to the right of slot 0.
    // Slot 15 is checked because the last would be the first to lose its space.
    EXPECT_GT (f.panel.global_slots[8]->getX(), f.panel.global_slots[0]->getX());
    EXPECT_FALSE (f.panel.global_slots[15]->getBounds().isEmpty());
    kf_test::save_png (f.panel.createComponentSnapshot (f.panel.getLocalBounds()), "favourites.png");
}

//==============================================================================
// Browser, audition, tuning, settings

TEST_F (PatchBarTest, BrowserTakesOnlyBrowserAndOrganiserDrags)
{
    kel_gui::PresetBrowser browser ("Browser", false);
    juce::Component source;
    // The position is left at its default, since only the description decides whether the browser
    // takes the drag.
    auto details = [&source] (juce::String const& text)
    {
        return juce::DragAndDropTarget::SourceDetails (text, &source, {});
    };

    EXPECT_TRUE (browser.is_interested (details ("PresetBrowser")));
    // The description has to match as a whole: one that merely starts with "PresetBrowser" is
    // refused, as is the shorter "Preset".
    EXPECT_FALSE (browser.is_interested (details ("PresetBrowser:3")));
    EXPECT_TRUE (browser.is_interested (details ("PresetOrganiser")));
    EXPECT_FALSE (browser.is_interested (details ("Preset")));
    EXPECT_FALSE (browser.is_interested (details ("Audition")));
}

TEST_F (PatchBarTest, BrowserOrganiseViewTellsTheListener)
{
    struct Organise_Listener : kel_gui::PresetBrowser::Listener
    {
        void pb_showing_organise (bool showing) override { shown.push_back (showing); }
        std::vector<bool> shown;
    } listener;

    kel_gui::PresetBrowser organiser ("Organiser", true);
    organiser.listener = &listener;
    // The listener is set before the first switch, so it should hear of both, in order and once
    // each.
    organiser.show_organise (true);
    EXPECT_TRUE (organiser.is_showing_organise());
    organiser.show_organise (false);
    EXPECT_EQ (listener.shown, (std::vector<bool> { true, false }));
}

// The browser numbers its rows as the patch bar does: slot 0 is "1".
TEST_F (PatchBarTest, BrowserNumbersRowsFromTheFirstSlotNumber)
{
    struct Bank_App : kf_test::StateOnlyApp
    {
        // The hub is a member of this class and already exists when the constructor's body runs,
        // so its address can be given to the patches here.
        Bank_App() : StateOnlyApp ("Reruzov")
        {
            m_presets.reset (new Presets ({ "Patches", "Patch", "Patches" }, 64, 1, 1));
            m_presets->set_num (3, 1, 1);

            for (int i = 0; i < 3; ++i)
                EXPECT_GE (m_presets->add (new Preset (&hub, i, "Init P" + juce::String (i + 1), "Reruzov Patch"), false), 0);
        }

        kf_test::TestHub hub { this };
    } app;

    kel_gui::UIComponent_Base host (&app, "Host");
    kel_gui::PresetBrowser browser ("Browser", false);
    // The browser is given no application of its own. It finds one through its parent, so it has
    // to be added to the host before populate() is called.
    host.addAndMakeVisible (browser);
    browser.populate();
    EXPECT_EQ (browser.results_list.get_items(), (juce::StringArray { "1: Init P1", "2: Init P2", "3: Init P3" }));

    // The same numbers as the patch bar's list of the same bank.
    Presets_UI bar (&app, 64);
    bar.init (64, 1, 1);
    bar.set_presets (nullptr, false, dynamic_cast<Presets*> (app.get_presets()), 0, {});
    bar.load_preset (2, false);
    // Both lists build their text from the slot number and the name. Comparing them directly keeps
    // the two from drifting apart.
    EXPECT_EQ (bar.m_patch_combo.getText(), browser.results_list.get_items()[2]);
}

// The panel shows as many slots as it was built with. Page 1 of four labels covers slots 4 to 7,
// so label 0 reads "5: Patch 5".
TEST_F (PatchBarTest, AuditionShowsOnePageOfTheBank)
{
    Patch_World w (8, 2);
    kel_gui::Audition audition (4);
    ASSERT_EQ (audition.slot_labels.size(), 4);
    EXPECT_EQ (audition.slot_labels[3]->getText(), "Label 4");

    audition.bank = &w.bank;
    audition.page = 1;
    audition.set_preset_names();
    EXPECT_EQ (audition.slot_labels[0]->getText(), "5: Patch 5");

    // Takes a slot of the bank and not a label index: slot 6 on page 1 is label 6 - 4 = 2. The
    // label next to it must keep the plain colour.
    audition.show_selected_preset (6);
    EXPECT_EQ (audition.slot_labels[2]->findColour (juce::Label::backgroundColourId), juce::Colour (kel_gui::Audition::selected_colour));
    EXPECT_EQ (audition.slot_labels[1]->findColour (juce::Label::backgroundColourId), juce::Colours::darkgrey);

    kel_gui::Audition none (0);
    EXPECT_EQ (none.slot_labels.size(), 0);
}

// ">>" never overwrites a slot with nothing auditioned; a drop of one slot on another swaps the
// whole patches and writes both slot files; Escape and "Close" end the panel. (What ">>" does once
// a file was auditioned is tested on the device, with the file browser's own tests.)
TEST_F (PatchBarTest, AuditionTransfersOnlyWhatWasAuditionedAndSwapsWholePatches)
{
    Patch_World w (8, 1);
    Bound_Bar b (w, 0);
    kel_gui::Audition audition (8);
    // The fields are set one by one, in place of opening the panel from the bar. A transfer or a
    // swap needs the hub, the bank and the bar.
    audition.midi_proc = &w.hub;
    audition.bank_count = 1;
    audition.bank = &w.bank;
    audition.patch_bar = &b.bar;
    audition.page = 0;

    // Nothing auditioned: the selected slot keeps its patch.
    audition.show_selected_preset (2);
    // A selected slot is not enough for a transfer. Without an auditioned file it must report
    // failure and leave "Patch 3" where it is.
    EXPECT_FALSE (audition.do_transfer());
    EXPECT_EQ (w.name_of (2), "Patch 3");

    // A swap moves the whole patches (names and values) and saves both slots.
    EXPECT_TRUE (audition.swap_slots (1, 4));
    EXPECT_EQ (w.name_of (1), "Patch 5");
    EXPECT_EQ (w.name_of (4), "Patch 2");
    // Values have to move with the names: slot 1 now holds the 50 that came from slot 4, and slot
    // 4 the 20 from slot 1.
    EXPECT_EQ (w.cutoff_of (1), 50);
    EXPECT_EQ (w.cutoff_of (4), 20);
    EXPECT_EQ (w.app.auto_saved, (std::vector<int> { 1, 4 }));
    EXPECT_EQ (audition.slot_labels[1]->getText(), "2: Patch 5");
    EXPECT_FALSE (audition.swap_slots (3, 3));
    // Slot 8 lies one past the end of the eight patches. It is refused, just like a swap of a slot
    // with itself.
    EXPECT_FALSE (audition.swap_slots (3, 8));

    // Escape ends the panel.
    audition.setVisible (true);
    EXPECT_TRUE (audition.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
    EXPECT_FALSE (audition.isVisible());
    // Other keys must be reported as not handled, so that they can pass on to the rest of the
    // window.
    EXPECT_FALSE (audition.keyPressed (juce::KeyPress ('a')));
}

TEST_F (PatchBarTest, TuningPageKeepsItsListener)
{
    struct Tuning_Listener : kel_midi::TuningData::Listener
    {
        void tuning_settings_changed (int, int, int, int) override {}
    } listener;

    kel_gui::Tuning page (nullptr, &listener);
    EXPECT_EQ (page.getName(), "Tuning");
    // The page keeps the listener's address and not a copy, so the listener has to outlive it, as
    // it does here by being declared first.
    EXPECT_EQ (page.tuning_listener, &listener);
}

// The holder has two forms. Given a unique_ptr it owns the page; given a reference it only shows
// it and must hand it back.
TEST_F (PatchBarTest, TabletSetupHoldsTheSettingsPage)
{
    auto owned = std::make_unique<kel_gui::Setup> (nullptr);
    // The plain pointer is taken before the move, since the unique_ptr is empty afterwards.
    auto* page = owned.get();
    kel_gui::TabletSetup tablet (nullptr, std::move (owned));
    EXPECT_EQ (tablet.get_setup(), page);

    kel_gui::Setup shared (nullptr);
    {
        kel_gui::TabletSetup holder (nullptr, shared);
        EXPECT_EQ (holder.get_setup(), &shared);
        // While it is held, the page is a child of the holder. When the inner scope ends, the page
        // must be detached and still alive.
        EXPECT_EQ (shared.getParentComponent(), &holder);
    }
    EXPECT_EQ (shared.getParentComponent(), nullptr);   // given back, not deleted
}

//==============================================================================
// The search folder list

class PathListTest : public kf_test::TempHomeTest, public kel_gui::PathList::Listener
{
protected:
    // The fixture is itself the listener, so requests from the list end up in calls. The fixed
    // size of 500 by 100 is what the geometry checks count on.
    PathListTest()
    {
        list.add_listener (this);
        list.setBounds (0, 0, 500, 100);
    }

    // Runs before the members are destroyed, so the list never holds the address of a listener
    // that has partly gone.
    ~PathListTest() override { list.remove_listener (this); }

    void pl_rescan() override { calls.add ("rescan"); }
    void pl_add_path (juce::String const& path) override { calls.add ("add " + path); }
    void pl_remove_path (int index) override { calls.add ("remove " + juce::String (index)); }

    // The same recording dialogs the list reaches through the application, which lets a test
    // script the folder chooser.
    kf_test::FakeDialogs& dialogs() { return *dynamic_cast<kf_test::FakeDialogs*> (app.get_platform_layers().dialogs.get()); }

    static juce::StringArray folders (int n)
    {
        juce::StringArray paths;

        for (int i = 0; i < n; ++i)
            paths.add ("/home/user/Patches/Folder " + juce::String (i + 1));

        return paths;
    }

    kf_test::StateOnlyApp app { "Reruzov" };
    kel_gui::PathList list { &app };
    juce::StringArray calls;
};

TEST_F (PathListTest, RowsShowPathsCountsAndTheirPlace)
{
    // Goes from the empty list to three rows with mixed counts and then to rows without counts,
    // filling the same list again each time.
    EXPECT_EQ (list.getName(), "PathList");
    list.populate ({}, {});
    EXPECT_EQ (list.row_panel.getHeight(), 0) << "no folders: an empty list";
    EXPECT_TRUE (list.plus_button.isVisible());
    EXPECT_TRUE (list.scan_button.isVisible());

    // A count of -1 hides that row's count only; no counts at all hide them all.
    list.populate (folders (3), { 12, -1, 0 });
    ASSERT_EQ (list.row_panel.row_list.size(), 3);
    auto const& rows = list.row_panel.row_list;
    EXPECT_EQ (rows[0]->name_label.getText(), "/home/user/Patches/Folder 1");
    EXPECT_EQ (rows[0]->count_label.getText(), "12");
    EXPECT_TRUE (rows[0]->count_label.isVisible());
    EXPECT_FALSE (rows[1]->count_label.isVisible());
    EXPECT_TRUE (rows[2]->count_label.isVisible());
    // A count of 0 is a real result and is shown. Only -1 stands for "no count".
    EXPECT_EQ (rows[2]->count_label.getText(), "0");

    // The buttons take at most 100 wide, the list the rest after a gap of 5; rows 20 high.
    EXPECT_EQ (list.plus_button.getBounds(), juce::Rectangle<int> (0, 0, 100, 25));
    EXPECT_EQ (list.scan_button.getBounds(), juce::Rectangle<int> (0, 25, 100, 25));
    // The buttons are 100 wide and a gap of 5 follows, so the list begins at 105. Three rows of 20
    // make its content 60 high.
    EXPECT_EQ (list.viewport.getX(), 105);
    EXPECT_EQ (list.row_panel.getHeight(), 60);

    for (int i = 0; i < rows.size(); ++i)
    {
        SCOPED_TRACE (i);
        EXPECT_EQ (rows[i]->getBounds(), juce::Rectangle<int> (0, 20 * i, list.row_panel.getWidth(), 20));
        EXPECT_EQ (rows[i]->remove_button.getWidth(), 50);
    }

    // Without a count the name takes the count's place.
    EXPECT_GT (rows[1]->name_label.getWidth(), rows[0]->name_label.getWidth());
    EXPECT_EQ (rows[0]->count_label.getWidth(), 75);

    list.populate (folders (2), {});
    EXPECT_FALSE (list.row_panel.row_list[0]->count_label.isVisible());
    EXPECT_FALSE (list.row_panel.row_list[1]->count_label.isVisible());
}

TEST_F (PathListTest, TenFoldersScrollToTheLast)
{
    list.populate (folders (10), {});
    // Ten rows of 20 are 200 high, twice the height of the whole control, so the list has to
    // scroll. The largest position is the content less the visible height.
    EXPECT_EQ (list.row_panel.getHeight(), 200);
    auto const& view = list.viewport;
    EXPECT_EQ (view.getViewPositionY(), 200 - view.getViewHeight()) << "the last row is in view";
    EXPECT_GT (view.getViewPositionY(), 0);

    kf_test::save_png (list.createComponentSnapshot (list.getLocalBounds(), true, 1.0f), "path_list.png");
}

TEST_F (PathListTest, ButtonsReportTheirRequests)
{
    list.populate (folders (3), { 1, 2, 3 });

    // "X" on the third row asks to remove folder 2.
    list.row_panel.row_list[2]->remove_button.triggerClick();
    list.scan_button.triggerClick();
    kf_test::pump_pending();
    EXPECT_EQ (calls, juce::StringArray ({ "remove 2", "rescan" }));

    // "+": the folder chooser; cancelled, nothing is asked for.
    calls.clear();
    // With no answer scripted the chooser is cancelled. The recorded title proves that it was
    // opened, so the empty list of requests is not due to a click that went nowhere.
    list.plus_button.triggerClick();
    kf_test::pump_pending();
    ASSERT_FALSE (dialogs().records().empty());
    EXPECT_EQ (dialogs().last().title, "Select folder to search");
    EXPECT_TRUE (calls.isEmpty());

    auto const chosen = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("Chosen");
    dialogs().script (chosen);
    list.plus_button.triggerClick();
    kf_test::pump_pending();
    EXPECT_EQ (calls, juce::StringArray ({ "add " + chosen.getFullPathName() }));
}

} // namespace

// What a drop inside the organiser writes, worked out before anything is written: each slot
// written takes the old contents of one slot, and no patch is lost or doubled unless copied.
TEST (OrganiserMovePlan, EveryMoveKeepsEachPatchOnceUnlessItCopies)
{
    using Move = kel_gui::PresetBrowser::Move;

    // after lists, for each of the ten slots, the old slot whose contents it ends up with, so an
    // unchanged bank reads 0 to 9.
    struct Case
    {
        char const* what;
        std::vector<int> selected;
        int target;
        Move how;
        std::vector<int> after;   // slots 0 ... 9: whose old contents each holds
    };

    // Swapping 5, 6 onto 6 fills slots 6 and 7, and the old 7 goes to slot 5, the one left free.
    // An insert takes the patches out and closes the gap. A block that would run past slot 9, or a
    // selected slot outside the bank, leaves the plan empty.
    Case const cases[] = {
        { "swap 5 onto 2", { 5 }, 2, Move::swap, { 0, 1, 5, 3, 4, 2, 6, 7, 8, 9 } },
        { "swap 5, 6 onto 6", { 5, 6 }, 6, Move::swap, { 0, 1, 2, 3, 4, 7, 5, 6, 8, 9 } },
        { "swap 6, 5 given out of order", { 6, 5 }, 6, Move::swap, { 0, 1, 2, 3, 4, 7, 5, 6, 8, 9 } },
        { "swap 1, 3 onto 2", { 1, 3 }, 2, Move::swap, { 0, 2, 1, 3, 4, 5, 6, 7, 8, 9 } },
        { "copy 5 onto 2", { 5 }, 2, Move::copy, { 0, 1, 5, 3, 4, 5, 6, 7, 8, 9 } },
        { "copy 1, 2, 3 onto 2", { 1, 2, 3 }, 2, Move::copy, { 0, 1, 1, 2, 3, 5, 6, 7, 8, 9 } },
        { "insert 5 at 2", { 5 }, 2, Move::insert, { 0, 1, 5, 2, 3, 4, 6, 7, 8, 9 } },
        { "insert 3, 6 at 1", { 3, 6 }, 1, Move::insert, { 0, 3, 6, 1, 2, 4, 5, 7, 8, 9 } },
        { "insert at the first selected", { 5 }, 5, Move::insert, { 0, 1, 2, 3, 4, 5, 6, 7, 8, 9 } },
        { "insert after the selected", { 2 }, 5, Move::insert, { 0, 1, 2, 3, 4, 5, 6, 7, 8, 9 } },
        { "swap past the end", { 1, 2 }, 9, Move::swap, { 0, 1, 2, 3, 4, 5, 6, 7, 8, 9 } },
        { "copy past the end", { 1, 2, 3 }, 8, Move::copy, { 0, 1, 2, 3, 4, 5, 6, 7, 8, 9 } },
        { "a selected slot outside the bank", { 4, 12 }, 0, Move::swap, { 0, 1, 2, 3, 4, 5, 6, 7, 8, 9 } },
        { "nothing selected", {}, 0, Move::swap, { 0, 1, 2, 3, 4, 5, 6, 7, 8, 9 } },
    };

    for (auto const& c : cases)
    {
        SCOPED_TRACE (c.what);
        std::vector<int> bank { 0, 1, 2, 3, 4, 5, 6, 7, 8, 9 };
        // The plan speaks of the contents before the move, so values are read from this copy.
        // Reading from the bank itself would pick up slots that were already overwritten, for
        // example when copying 1, 2, 3 onto 2.
        auto const old = bank;

        for (auto const& w : kel_gui::PresetBrowser::plan_move (c.selected, c.target, c.how, (int) bank.size()).writes)
            bank[(size_t) w.slot] = old[(size_t) w.from];

        EXPECT_EQ (bank, c.after);
    }
}

// On tablets and phones Store's long press reaches the bar, so do the "All" buttons' in bank
// mode, and Load Bank toggles until the first bar is bound; the desktop has none of it.
TEST_F (PatchBarTest, TouchRulesOfTheBarOnTabletAndPhone)
{
    auto const touch = kel_app::AppState::m_tablet || kel_app::AppState::m_phone;
    // A switch shared by the whole process. It is set here so that the result does not depend on
    // what an earlier test left in it.
    kel_gui::presets_use_tablet_browser = false;
    Patch_World w (16, 2);
    Presets_UI bar (&w.app, w.bank.size());
    bar.init (w.bank.get_max_size(), w.bank.get_num_banks(), 2);

    EXPECT_EQ (bar.m_store.long_press_armed(), touch);
    EXPECT_EQ (bar.m_store_to.isVisible(), ! touch);
    // Load Bank acts as a toggle only on touch devices and only for bars made before any bar was
    // bound, so this is checked ahead of set_presets().
    EXPECT_EQ (bar.m_load_bank.getClickingTogglesState(), touch);
    EXPECT_EQ (bar.m_upload_all.getButtonText(), kel_app::AppState::m_phone ? "Upld All" : "Upload All");

    if (touch)
        EXPECT_EQ (bar.m_load_bank.findColour (juce::TextButton::textColourOnId), juce::Colours::azure);

    for (bool banks : { true, false })
    {
        SCOPED_TRACE (banks ? "bank mode" : "no banks");
        // Changing bank mode has to arm and disarm the long press on the buttons that already
        // exist. Off a touch device it stays disarmed in both rounds.
        bar.set_use_banks (banks);

        for (auto* b : { &bar.m_init_all, &bar.m_fetch_all, &bar.m_upload_all })
            EXPECT_EQ (b->long_press_armed(), banks && touch) << b->getButtonText();
    }

    bar.set_presets (nullptr, false, &w.bank, 0, {});
    bar.load_preset (1, false);
    w.edit (55);

    if (touch)
    {
        // Held long enough: the bar asks for a name, as SHIFT+Store does, and stores the edit.
        w.dialogs().script (juce::String ("Held"));
        bar.m_store.start_long_press();
        // Calls the timer's handler directly in place of waiting for the long press to run out. It
        // must be started first, as a finger going down would do.
        bar.m_store.timerCallback (kel_gui::Touch_Base::long_press_timer);
        EXPECT_EQ (w.name_of (1), "Held");
        EXPECT_EQ (w.cutoff_of (1), 55);
    }

    // A second bar, made after the first was bound: here Load Bank must be an ordinary button on
    // touch devices as well.
    Presets_UI later (&w.app, w.bank.size());
    later.init (w.bank.get_max_size(), w.bank.get_num_banks(), 2);
    EXPECT_FALSE (later.m_load_bank.getClickingTogglesState()) << "a bar was bound already";

    if (kel_app::AppState::m_tablet)
    {
        // The bar as a tablet shows it: no Store To, every shown button whole inside the bar.
        bar.setSize (1024, 40);
        bar.resized();
        EXPECT_FALSE (bar.m_store_to.isVisible());

        // Children with empty bounds take no part in this layout and are skipped, since there is
        // nothing of them to see.
        for (auto* child : bar.getChildren())
            if (child->isVisible() && ! child->getBounds().isEmpty())
                EXPECT_TRUE (bar.getLocalBounds().contains (child->getBounds())) << child->getName();

        kf_test::save_png (bar.createComponentSnapshot (bar.getLocalBounds()), "patch_bar_tablet.png");
    }
}
