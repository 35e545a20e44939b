// The patch bar (geometry, bank words, compact form, commands, loading a slot into the live
// parameters), its patch viewer grid, the favourites panel read from the application's
// favourites, the browser's drag test, the audition panel's pages and the settings pages.

#include "kel_gui/presets/Audition.h"
#include "kel_gui/presets/Favourites.h"
#include "kel_gui/presets/PresetBrowser.h"
#include "kel_gui/presets/Presets_UI.h"
#include "kel_gui/setup/Setup.h"
#include "kel_gui/setup/TabletSetup.h"
#include "kel_gui/tuning/Tuning.h"
#include "kel_midi/Presets.h"
#include "kel_midi/params/Parameters.h"
#include "support/MessagePump.h"
#include "support/Screenshots.h"
#include "support/StateOnlyApp.h"
#include "support/TempHome.h"
#include "support/TestHub.h"

#include <gtest/gtest.h>

namespace
{

using kel_gui::Presets_UI;
using kel_midi::Parameter;
using kel_midi::Preset;
using kel_midi::Presets;

// Told when a patch became current.
struct Recording_Listener : kel_app::Preset_Interface::Listener
{
    // Each notice is stored as "index name" with a zero-based index, so a test can search for a
    // string such as "2 Patch 3"; the first number and the flag are dropped.
    void preset_changed (int, int index, juce::String const& name, bool) override
    {
        calls.add (juce::String (index) + " " + name);
    }
    void preset_renamed (int, int, juce::String const&) override {}

    juce::StringArray calls;
};

// An application with a hub, a registry holding one synth-1 parameter and a bank of patches
// "Patch 1" ... whose cutoff values are 10, 20, ...
struct Patch_World
{
    // The members declared at the end of the struct are built before this body runs, so the hub,
    // the registry and the bank can be used here from the first line.
    explicit Patch_World (int patches = 4, int banks = 1)
    {
        registry.instance_key_prefix = "/s";
        hub.set_params (&registry);
        registry.get_sysex_buffers().add (1, 0);
        auto& c = registry.context;
        c.instance_prefix = "s1";
        c.sysex_part = 1;
        c.sysex_index = 0;
        // The local is only a template and ends with this constructor. The pointer kept for the
        // tests is therefore taken from the back of the registry's list right after the add,
        // before anything else can be appended.
        Parameter cutoff ("synth/filter/cutoff", 0);
        // Patch values are multiples of ten, so 64 cannot be mistaken for a value that came from a
        // patch.
        cutoff.default_val = 64;
        cutoff.add (registry);
        cutoff_param = registry.get_params().back();

        bank.set_num (patches, banks, 1);

        for (int i = 0; i < patches; ++i)
        {
            // Slots count from 0 and names from 1: slot 2 holds "Patch 3" with a cutoff of (2 + 1)
            // * 10 = 30. The expected numbers in the tests below come from this rule.
            auto* patch = new Preset (&hub, i, "Patch " + juce::String (i + 1), "Reruzov Patch");
            patch->set_val (cutoff_param->key, (i + 1) * 10, false);
            EXPECT_GE (bank.add (patch, false), 0);
        }
    }

    int cutoff() { return (int) cutoff_param->val; }

    // The order of these members matters. The hub takes the address of the application and the
    // registry that of the hub, and C++ builds members in declaration order and destroys them in
    // reverse, so the bank and its patches go before the hub they were given.
    kf_test::StateOnlyApp app { "Reruzov" };
    kf_test::TestHub hub { &app };
    kel_midi::Parameters registry { &hub };
    Presets bank { { "Patches", "Patch", "Patches" }, 64, 1, 1 };
    // Null until the constructor body has filled the registry; cutoff() dereferences it without a
    // check.
    Parameter* cutoff_param = nullptr;
};

// Adds nothing to its base. It gives the cases below one suite name and the base's set-up,
// including those for the favourites, the browser and the settings pages.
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

    // The options are copied twice, with the flag and the callback set in between, so the last
    // copy proves that a callback which is set travels along with the plain flags.
    Presets_UI::Options copy = o;
    copy.has_send = true;
    // The callback is not run in this test; only its presence in the copy is checked.
    copy.can_change = [] (Presets_UI::Continuation k) { k (false); return true; };
    Presets_UI::Options again = copy;
    EXPECT_TRUE (again.has_send);
    EXPECT_TRUE ((bool) again.can_change);
}

TEST_F (PatchBarTest, InitRecordsTheBankGeometry)
{
    // The expected patches per bank are max_size / banks, so 32 / 2 = 16 and -1 / -1 = 1, while a
    // bank count of 0 must give 0 instead of a division by zero. Bank mode and the bank list are
    // expected only with more than one bank.
    struct Case { int max_size, banks, write_banks; bool bank_mode; int per_bank; bool combo_shown; };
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
        // The bank list is judged by its parent: with a single bank it must not even be a child of
        // the bar.
        EXPECT_EQ (bar.m_banks_combo.getParentComponent() == &bar, c.combo_shown);
        // Being a child is separate from being shown: the button is attached here although
        // has_send is false by default.
        EXPECT_EQ (bar.m_send.getParentComponent(), &bar);
        EXPECT_EQ (bar.m_store.shift_text, "Rename");
    }
}

TEST_F (PatchBarTest, BankWordsInTheTooltipsFollowBankMode)
{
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

    // The option is written straight into the bar, so set_use_banks is called once more before the
    // texts are read. The SHIFT hint must then be gone from both the tooltip and the button.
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
    EXPECT_EQ (bar.m_store.cmd_text, "Store To");
    EXPECT_FALSE (bar.m_load_bank.isVisible());     // the compact form leaves the file buttons out

    // A marker text that the bar does not use itself. If the second call with the same value did
    // its work again, "Store To" would replace it.
    bar.m_store.cmd_text = "untouched";
    bar.set_minimal (true, true);
    EXPECT_EQ (bar.m_store.cmd_text, "untouched");

    // A real change must undo what the first one did: the extra command text is cleared and the
    // file button returns.
    bar.set_minimal (false, true);
    EXPECT_EQ (bar.m_store.cmd_text, "");
    EXPECT_TRUE (bar.m_load_bank.isVisible());
}

TEST_F (PatchBarTest, LoadPresetPutsTheSlotIntoTheLiveParameters)
{
    Patch_World w;
    Recording_Listener listener;
    // The constructor gets the number of patches and init the bank's maximum size; the bar shows
    // no patches until set_presets binds the bank.
    Presets_UI bar (&w.app, w.bank.size());
    bar.init (w.bank.get_max_size(), 1, 1);
    bar.set_presets (&listener, false, &w.bank, 0, {}, {});
    EXPECT_EQ (bar.m_patch_combo.getNumItems(), 4);

    // Slot 2 is the third patch, so the cutoff becomes 30 and the number field shows 3. The list's
    // id is also 3, because a juce::ComboBox uses id 0 for "nothing selected" and the ids here are
    // slot + 1.
    EXPECT_TRUE (bar.load_preset (2, false));
    EXPECT_EQ (w.cutoff(), 30);
    EXPECT_EQ (bar.m_current, 2);
    EXPECT_EQ (bar.m_current_name, "Patch 3");
    EXPECT_EQ (bar.m_patch_num.getText(), "3");
    EXPECT_EQ (bar.m_patch_combo.getSelectedId(), 3);
    EXPECT_EQ (w.bank.get_current(), 2);
    // The listener is checked after the pending messages have run, so the notice counts whether it
    // was sent directly or posted to the message queue.
    kf_test::pump_pending();
    EXPECT_TRUE (listener.calls.contains ("2 Patch 3"));

    // -1 reloads the remembered slot after the parameter was moved.
    w.cutoff_param->set_val (99);
    EXPECT_TRUE (bar.load_preset (-1, false));
    EXPECT_EQ (w.cutoff(), 30);

    // Out of range: refused, nothing changes.
    for (int bad : { 4, -2, 1000 })
    {
        // With four patches the valid slots are 0 to 3. The value 4 is the first one past the end,
        // -2 lies just below the special -1, and 1000 is far outside; after each the bar must
        // still be on slot 2 with a cutoff of 30.
        EXPECT_FALSE (bar.load_preset (bad, false));
        EXPECT_EQ (bar.m_current, 2);
        EXPECT_EQ (w.cutoff(), 30);
    }

    // Without a device layer there is no image to send.
    EXPECT_FALSE (bar.send_current());
}

TEST_F (PatchBarTest, LoadPresetWithoutABankIsRefused)
{
    Presets_UI bar (nullptr, -1);
    bar.init (-1, -1, -1);
    EXPECT_FALSE (bar.load_preset (0, true));
    // The remembered slot starts at -1, and a refused load must leave it there.
    EXPECT_EQ (bar.m_current, -1);
}

TEST_F (PatchBarTest, CommandsActOnThePendingSlotOnce)
{
    Patch_World w;
    Presets_UI bar (&w.app, w.bank.size());
    bar.init (w.bank.get_max_size(), 1, 1);
    bar.set_presets (nullptr, false, &w.bank, 0, {}, {});
    // Starts from a known slot, so that the loop below can tell "nothing changed" from "never
    // set".
    bar.load_preset (0, false);

    // No pending slot: 2 to 4 change nothing.
    for (int command : { 2, 3, 4 })
    {
        bar.handleCommandMessage (command);
        EXPECT_EQ (bar.m_current, 0);
    }

    // Command 3 loads the pending slot: slot 3 gives a cutoff of 40 and list id 4. The pending
    // slot falls back to -1, so a repeated command finds nothing left to do.
    bar.m_pending = 3;
    bar.handleCommandMessage (3);
    EXPECT_EQ (bar.m_current, 3);
    EXPECT_EQ (bar.m_pending, -1);
    EXPECT_EQ (w.cutoff(), 40);
    EXPECT_EQ (bar.m_patch_combo.getSelectedId(), 4);

    // 2 only moves the remembered slot.
    bar.m_pending = 1;
    // The remembered slot and the live parameters part here: m_current becomes 1 while the cutoff
    // keeps the 40 of slot 3. Command 0 then loads slot 1 and brings them together again at 20.
    bar.handleCommandMessage (2);
    EXPECT_EQ (bar.m_current, 1);
    EXPECT_EQ (w.cutoff(), 40);

    bar.handleCommandMessage (0);   // load current
    EXPECT_EQ (w.cutoff(), 20);
}

TEST_F (PatchBarTest, ModifiedCommandsColourTwoButtons)
{
    Presets_UI bar (nullptr, 8);
    bar.init (8, 1, 1);
    // Command 5 sets the modified state and command 6 clears it; the flag and the button colour
    // must move together, since the colour is what the user sees of the flag.
    bar.handleCommandMessage (5);
    EXPECT_TRUE (bar.m_dirty);
    EXPECT_EQ (bar.m_store.findColour (juce::TextButton::buttonColourId), juce::Colour (Presets_UI::modified_colour));
    EXPECT_EQ (bar.m_save_bank.findColour (juce::TextButton::buttonColourId), juce::Colour (Presets_UI::modified_colour));

    bar.handleCommandMessage (6);
    EXPECT_FALSE (bar.m_dirty);
    EXPECT_EQ (bar.m_store.findColour (juce::TextButton::buttonColourId), juce::Colour (Presets_UI::clean_colour));
}

TEST_F (PatchBarTest, BindingTheSameBankAgainOnlyTakesTheSynth)
{
    Patch_World w;
    Recording_Listener listener;
    Presets_UI bar (&w.app, w.bank.size());
    bar.init (w.bank.get_max_size(), 1, 1);
    bar.set_presets (&listener, true, &w.bank, 0, {}, {});
    // The first binding may already have told the listener, so the later count is compared with
    // this one and not with zero.
    auto const told = listener.calls.size();

    Presets_UI::Options o;
    o.has_send = true;
    // The bank is the same object but the synth and the options differ. Both must be taken over
    // without a new notice to the listener.
    bar.set_presets (&listener, true, &w.bank, 1, o, {});
    EXPECT_EQ (bar.m_synth, 1);
    EXPECT_TRUE (bar.m_options.has_send);
    EXPECT_EQ (listener.calls.size(), told);
    EXPECT_EQ (bar.m_tablet.getButtonText(), "Patches");
}

TEST_F (PatchBarTest, GuardDecidesTheAudition)
{
    Patch_World w;
    Presets_UI bar (&w.app, w.bank.size());
    bar.init (w.bank.get_max_size(), 1, 1);
    bar.set_presets (nullptr, false, &w.bank, 0, {}, {});
    bar.load_preset (1, false);

    int opened = 0;
    int shown_slot = -1;
    // Stands in for opening the browser: it counts the calls and keeps the slot that the bar
    // passes as selected.
    bar.browse_for_presets = [&] (Presets*, Presets_UI*, int selected, int, juce::String const&)
    {
        ++opened;
        shown_slot = selected;
    };

    bool answer = false;
    // The guard holds answer by reference, so one function first refuses and then agrees. It runs
    // the continuation before it returns, which is why the result can be checked straight after
    // show_audition().
    bar.m_can_change = [&answer] (Presets_UI::Continuation k) { k (answer); return true; };
    bar.show_audition();
    EXPECT_EQ (opened, 0);

    answer = true;
    bar.show_audition();
    EXPECT_EQ (opened, 1);
    // The slot passed on is the one loaded above, not the first of the bank.
    EXPECT_EQ (shown_slot, 1);
}

TEST_F (PatchBarTest, ScreenshotShowsALegibleRow)
{
    Patch_World w;
    Presets_UI::Options o;
    // Sending is off by default, so it has to be asked for before the button's visibility and
    // place can be checked.
    o.has_send = true;
    Presets_UI bar (&w.app, w.bank.size());
    bar.init (w.bank.get_max_size(), 1, 1);
    bar.set_presets (nullptr, false, &w.bank, 0, o, {});
    bar.load_preset (0, false);
    bar.setSize (1400, 34);
    // JUCE calls resized() from setSize only when the size really changes; the direct call makes
    // the layout run in any case.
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
    // The first flag goes to set_minimal and the second to patch_view. The last case sets both,
    // where the patch view must win over the compact form.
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
        // A full bank of 64 gives the grid its last label, index 63, which the patch view check
        // below needs.
        Patch_World w (64);
        Presets_UI bar (&w.app, w.bank.size());
        bar.init (w.bank.get_max_size(), 1, 1);
        bar.set_presets (nullptr, false, &w.bank, 0, {}, {});
        bar.set_minimal (c.minimal, false);
        // A plain assignment lays nothing out, so the flag is set before the size and the layout
        // calls that read it.
        bar.patch_view = c.patch_view;
        bar.setSize (c.w, c.h);
        bar.resized();

        // Holds the visible direct children except the grid, which is not a row control and has
        // its own checks further down.
        std::vector<juce::Component*> shown;

        for (auto* child : bar.getChildren())
            if (child->isVisible() && child != &bar.m_viewer)
                shown.push_back (child);

        EXPECT_TRUE (bar.m_patch_combo.isVisible());
        EXPECT_TRUE (bar.m_prev.isVisible());
        EXPECT_TRUE (bar.m_next.isVisible());
        // Without a lower bound the loops below would pass on a bar that shows next to nothing.
        EXPECT_GE (shown.size(), 5u);

        for (auto* child : shown)
        {
            SCOPED_TRACE (child->getName());
            EXPECT_TRUE (bar.getLocalBounds().contains (child->getBounds()));
            EXPECT_LE (child->getHeight(), Presets_UI::row_h);
            // All the heights in the table are 20 or more, so this comes to 20 in every case: a
            // control must be between 20 pixels and row_h high.
            EXPECT_GE (child->getHeight(), juce::jmin (c.h, 20));

            for (auto* other : shown)
                if (other != child)
                    EXPECT_FALSE (child->getBounds().intersects (other->getBounds())) << other->getName();

            if (auto* b = dynamic_cast<juce::TextButton*> (child); b != nullptr && b->getButtonText().isNotEmpty())
            {
                // The width is measured with the font that the button's own look and feel picks
                // for its present height, so the check follows the text as drawn. Buttons without
                // text are left out.
                auto const font = b->getLookAndFeel().getTextButtonFont (*b, b->getHeight());
                EXPECT_GE ((float) b->getWidth(), font.getStringWidthFloat (b->getButtonText()));
            }

            if (c.patch_view)
                EXPECT_GE (child->getX(), Presets_UI::patch_view_inset);     // clear of the window's logo
        }

        auto const top = bar.m_patch_combo.getY();
        // The compact checks apply only when the patch view is off, because a minimal flag left
        // set does not shrink the patch view.
        auto const compact = c.minimal && ! c.patch_view;

        if (compact)
        {
            for (auto* child : shown)
                EXPECT_EQ (child->getY(), top);     // one row

            EXPECT_TRUE (bar.m_expand.isVisible());
            // getRight() is the first pixel past the button, so equality with the bar's width
            // means that it touches the right edge.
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
            // With a height of 400 the grid must be more than 300 pixels high, which leaves less
            // than 100 for the controls above it.
            EXPECT_GT (grid.getHeight(), c.h * 3 / 4);
            EXPECT_GE (grid.getX(), Presets_UI::patch_view_inset);
            EXPECT_EQ (bar.m_viewer.m_labels[1]->getText(), "Patch 2");
            // A label's bounds are relative to the grid, while the grid's are relative to the bar.
            // Adding the grid's position brings the last label into the same coordinates before
            // the two are compared.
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
    // Putting the bank in place by hand makes the binding below look like a repeat of the same
    // bank, the case that otherwise takes over only the synth and the options. The labels must be
    // filled all the same.
    bar.m_presets = &w.bank;
    bar.set_presets (nullptr, false, &w.bank, 0, {}, {});
    EXPECT_EQ (bar.m_viewer.m_labels[63]->getText(), "Patch 64");
    bar.patch_view = true;
    bar.setSize (800, 400);
    bar.resized();
    ASSERT_TRUE (bar.m_viewer.isVisible());

    bar.patch_view = false;
    // The new size triggers the layout by itself, and it is this layout that has to hide the grid
    // and empty its area.
    bar.setSize (350, 180);
    EXPECT_FALSE (bar.m_viewer.isVisible());
    EXPECT_TRUE (bar.get_viewer_area().isEmpty());
}

//==============================================================================
// Patch viewer

TEST_F (PatchBarTest, ViewerLabelsOnePerSlot)
{
    for (int count : { 64, 0, -1 })
    {
        Presets_UI bar (nullptr, count);
        // Both 0 and -1 mean no labels; a negative count must not reach the code that creates them
        // as a size.
        EXPECT_EQ (bar.m_viewer.get_num_labels(), juce::jmax (0, count));
    }

    Presets_UI bar (nullptr, 64);
    EXPECT_EQ (bar.m_viewer.m_labels[0]->getName(), "PVLabel");
    // Until a bank is bound the labels carry placeholder texts counted from 1, so index 63 reads
    // "Label 64".
    EXPECT_EQ (bar.m_viewer.m_labels[63]->getText(), "Label 64");
    EXPECT_EQ (bar.m_viewer.getNumChildComponents(), 64);    // desktop: no buttons
}

TEST_F (PatchBarTest, ViewerShowsTheBankNames)
{
    Patch_World w;
    Presets_UI bar (&w.app, w.bank.size());
    bar.init (w.bank.get_max_size(), 1, 1);
    bar.set_presets (nullptr, false, &w.bank, 0, {}, {});
    // The patch view is off here and the bar has no size, so the names must be filled in by the
    // binding and not by the layout.
    EXPECT_EQ (bar.m_viewer.m_labels[1]->getText(), "Patch 2");
}

//==============================================================================
// Favourites

struct Recording_Favourites : kel_gui::Favourites::Listener
{
    // A null patch is recorded as " current", which lets a test tell a store without a given patch
    // from one that names a patch.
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
        // Fills both lists by hand, in step, so that index i in either list is the slot with
        // number i.
        for (int i = 0; i < kel_gui::Favourites::slots_per_list; ++i)
            for (bool plugin : { false, true })
            {
                auto* slot = new kel_gui::Favourites::Favourite (panel, i, plugin);
                panel.addAndMakeVisible (slot);
                (plugin ? panel.plugin_slots : panel.global_slots).add (slot);
            }

        // The application hands out its favourites under another type, so they are cast to Presets
        // before patches can be added.
        auto* list = dynamic_cast<Presets*> (w.app.get_favourites());
        EXPECT_NE (list, nullptr);
        list->add (new Preset (&w.hub, 0, "Warm Pad", "Reruzov Patch"), false);
        // The panel treats a patch of this name as an empty slot, which the test of the disabled
        // buttons relies on.
        list->add (new Preset (&w.hub, 1, "<Empty>", "Reruzov Patch"), false);
        panel.add_listener (&listener);
        panel.add_listener (&listener);     // once only
    }

    // Must stay before the panel, which is built with the address of this world's application.
    Patch_World w;
    kel_gui::Favourites panel { &w.app };
    Recording_Favourites listener;
};

TEST_F (PatchBarTest, FavouritesShowNamesAndDisableEmptySlots)
{
    Favourites_Fixture f;
    // With false only the global list is refreshed; the last check of this test shows that a
    // plug-in slot keeps its initial text.
    f.panel.populate (false);
    auto& filled = *f.panel.global_slots[0];
    auto& empty = *f.panel.global_slots[1];

    EXPECT_EQ (filled.name_button.getButtonText(), "Warm Pad");
    EXPECT_TRUE (filled.name_button.isEnabled());
    EXPECT_EQ (empty.name_button.getButtonText(), "<Empty>");
    // An empty slot can be stored into but neither selected nor cleared, as there is no patch to
    // act on.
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
    // The handler is called directly with the slot and one of its buttons, and the button decides
    // the action. The reported number is the zero-based 5, although the label beside a slot counts
    // from 1.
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
    // Slot 8 lies to the right of slot 0, so the list must run over more than one column at this
    // size.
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
    // Builds a drag whose only varying part is the description, so the answers below depend on
    // that text alone.
    auto details = [&source] (juce::String const& text)
    {
        return juce::DragAndDropTarget::SourceDetails (text, &source, {});
    };

    // The text may go on after the name, here with ":3". The shorter "Preset" is refused below
    // although both accepted names begin with it, so a partial name is not enough.
    EXPECT_TRUE (browser.is_interested (details ("PresetBrowser:3")));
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
    organiser.show_organise (true);
    EXPECT_TRUE (organiser.is_showing_organise());
    organiser.show_organise (false);
    // Comparing the whole list checks the order and also that each change was told exactly once.
    EXPECT_EQ (listener.shown, (std::vector<bool> { true, false }));
}

// The browser numbers its rows as the patch bar does: slot 0 is "1".
TEST_F (PatchBarTest, BrowserNumbersRowsFromTheFirstSlotNumber)
{
    struct Bank_App : kf_test::StateOnlyApp
    {
        // The hub is a member and so exists before this body runs; the patches created here can
        // take its address.
        Bank_App() : StateOnlyApp ("Reruzov")
        {
            m_presets.reset (new Presets ({ "Patches", "Patch", "Patches" }, 64, 1, 1));
            m_presets->set_num (3, 1, 1);

            for (int i = 0; i < 3; ++i)
                EXPECT_GE (m_presets->add (new Preset (&hub, i, "Init P" + juce::String (i + 1), "Reruzov Patch"), false), 0);
        }

        kf_test::TestHub hub { this };
    } app;

    // The browser is given no application in its constructor, so it is placed in a host that has
    // one before populate() reads the bank.
    kel_gui::UIComponent_Base host (&app, "Host");
    kel_gui::PresetBrowser browser ("Browser", false);
    host.addAndMakeVisible (browser);
    browser.populate();
    EXPECT_EQ (browser.get_names(), (juce::StringArray { "1: Init P1", "2: Init P2", "3: Init P3" }));

    // The same numbers as the patch bar's list of the same bank.
    Presets_UI bar (&app, 64);
    bar.init (64, 1, 1);
    bar.set_presets (nullptr, false, dynamic_cast<Presets*> (app.get_presets()), 0, {}, {});
    bar.load_preset (2, false);
    // The list text includes the number, so slot 2 must read "3: Init P3" in both places; a
    // different first number in either would show here.
    EXPECT_EQ (bar.m_patch_combo.getText(), browser.get_names()[2]);
}

TEST_F (PatchBarTest, AuditionShowsOnePageOfTheBank)
{
    Patch_World w (8, 2);
    kel_gui::Audition audition (4);
    ASSERT_EQ (audition.slot_labels.size(), 4);
    EXPECT_EQ (audition.slot_labels[3]->getText(), "Label 4");

    // The bank and the page are plain members, and setting them changes no label until
    // set_preset_names() runs. Page 1 with four labels starts at slot 1 * 4 = 4, which is "Patch
    // 5".
    audition.bank = &w.bank;
    audition.page = 1;
    audition.set_preset_names();
    EXPECT_EQ (audition.slot_labels[0]->getText(), "Patch 5");

    // The slot counts over the whole bank: slot 6 is on page 6 / 4 = 1 at label 6 % 4 = 2. The
    // neighbouring label must keep the plain background.
    audition.show_selected_preset (6);
    EXPECT_EQ (audition.slot_labels[2]->findColour (juce::Label::backgroundColourId), juce::Colour (kel_gui::Audition::selected_colour));
    EXPECT_EQ (audition.slot_labels[1]->findColour (juce::Label::backgroundColourId), juce::Colours::darkgrey);

    kel_gui::Audition none (0);
    EXPECT_EQ (none.slot_labels.size(), 0);
}

TEST_F (PatchBarTest, TuningPageKeepsItsListener)
{
    struct Tuning_Listener : kel_midi::TuningData::Listener
    {
        void tuning_settings_changed (int, int, int, int) override {}
    } listener;

    kel_gui::Tuning page (nullptr, &listener);
    EXPECT_EQ (page.getName(), "Tuning");
    // The pointer itself is compared, so the page must hold the listener it was given.
    EXPECT_EQ (page.tuning_listener, &listener);
}

TEST_F (PatchBarTest, TabletSetupHoldsTheSettingsPage)
{
    auto owned = std::make_unique<kel_gui::Setup> (nullptr);
    // Taken before the move, because a moved-from unique_ptr is null and could no longer tell
    // which page was handed over.
    auto* page = owned.get();
    kel_gui::TabletSetup tablet (nullptr, std::move (owned));
    EXPECT_EQ (tablet.get_setup(), page);

    // Declared outside the inner block so that it outlives the holder; its parent can then be
    // checked after the holder has been destroyed.
    kel_gui::Setup shared (nullptr);
    {
        // Passing the page by reference only lends it: the holder becomes its parent for as long
        // as the holder lives, whereas the unique_ptr above hands over ownership.
        kel_gui::TabletSetup holder (nullptr, shared);
        EXPECT_EQ (holder.get_setup(), &shared);
        EXPECT_EQ (shared.getParentComponent(), &holder);
    }
    EXPECT_EQ (shared.getParentComponent(), nullptr);   // given back, not deleted
}

} // namespace
