// The tuning table page over an application that declares four tables (cents -50..50): its rows,
// the edits that reach the hub's edit table, the discard-changes question of its patch bar,
// storing, a table the synth sends, the pages of touch layouts; and the black page of an
// application that declares none.

#include "kel_app/AppState.h"
#include "kel_gui/presets/Presets_UI.h"
#include "kel_gui/tuning/Tuning.h"
#include "kel_midi/Presets.h"
#include "kel_midi/patches/Tuning.h"
#include "support/platform/FakeDialogs.h"
#include "support/platform/MessagePump.h"
#include "support/views/Screenshots.h"
#include "support/platform/TempHome.h"
#include "support/device/TuningApp.h"

#include <gtest/gtest.h>

namespace
{

using kel_gui::Tuning;
using Entry = kel_midi::TuningData::Entry;
using Answer = kf_test::FakeDialogs::Answer;
using Mods = juce::ModifierKeys;

// Every edit the page sends, passed on to the hub.
struct Recording_Listener : kel_midi::TuningData::Listener
{
    explicit Recording_Listener (kel_midi::MIDIProcessor& h) : hub (h) {}

    struct Edit
    {
        int note, target, cents;
        bool operator== (Edit const& o) const { return note == o.note && target == o.target && cents == o.cents; }
    };

    void tuning_settings_changed (int table, int note, int target, int fine) override
    {
        edits.push_back ({ note, target, fine });
        hub.tuning_settings_changed (table, note, target, fine);
    }

    kel_midi::MIDIProcessor& hub;
    std::vector<Edit> edits;
};

juce::MouseEvent mouse_event (juce::Component& target, juce::Point<int> at)
{
    auto const now = juce::Time::getCurrentTime();
    auto const p = at.toFloat();
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), p, Mods::currentModifiers, 1.0f, 0.0f, 0.0f,
                             0.0f, 0.0f, &target, &target, now, p, now, 1, false);
}

class TuningPageTest : public kf_test::TempHomeTest
{
protected:
    explicit TuningPageTest (int tables = 4) : world (tables) {}
    ~TuningPageTest() override { page.reset(); }

    // The page as the window builds it, laid out at the size.
    Tuning& build (int pages = 1, juce::Rectangle<int> size = { 0, 0, 1600, 900 })
    {
        page = std::make_unique<Tuning> (&app, &listener);
        page->set_num_pages (pages);
        page->ui_post_create();
        page->setBounds (size);
        kf_test::pump_pending();
        return *page;
    }

    kf_test::FakeDialogs& dialogs() { return *dynamic_cast<kf_test::FakeDialogs*> (app.get_platform_layers().dialogs.get()); }

    kel_midi::Tuning& table (int number)
    {
        return *dynamic_cast<kel_midi::Tuning*> (hub.tunings->get (number, kel_midi::Presets::Lookup::load_now));
    }

    Tuning::Note& row (int note) { return *page->note_rows[note]; }

    // How a form factor pages the table: pages of per_page notes, per_line to a line.
    struct Page_Shape
    {
        int pages, per_page, per_line;
    };

    void expect_pages_show_every_note_once (Page_Shape const& shape);

    // A pick of a target in the row's grid, as a click on its cell makes it.
    static void pick (Tuning::Note& note, int target)
    {
        auto& combo = note.target_combo;
        combo.showPopup();
        combo.selection_clicked (&combo.get_grid(), target, combo.getItemText (target), 0);
    }

    // A drag along the row's slider from its left end to its right end, in steps.
    void drag_slider (Tuning::Note& note)
    {
        auto& slider = note.tune_slider;
        auto const track = slider.getLocalBounds().withTrimmedLeft (34);
        auto const y = track.getCentreY();
        slider.mouseDown (mouse_event (slider, { track.getX() + 2, y }));

        for (int x = track.getX() + 10; x < track.getRight(); x += 10)
            slider.mouseDrag (mouse_event (slider, { x, y }));

        slider.mouseUp (mouse_event (slider, { track.getRight() - 1, y }));
    }

    kf_test::Tuning_World world;
    kf_test::Tuning_App& app = world.app;
    kf_test::TestHub& hub = world.hub;
    Recording_Listener listener { hub };
    std::unique_ptr<Tuning> page;
};

// 128 rows named by the note rule (octave offset -2), each a grid of the 128 names and a slider
// over the declared cents; the bar shows table 0 of four.
TEST_F (TuningPageTest, RowsAreNamedByTheNoteRuleAndOfferEveryNoteAndTheDeclaredCents)
{
    auto& p = build();
    ASSERT_EQ (p.note_rows.size(), 128);
    ASSERT_NE (p.tuning_bar, nullptr);
    EXPECT_EQ (p.tuning_bar->m_presets, hub.tunings.get());
    EXPECT_EQ (p.tuning_bar->m_current, 0);

    struct Case { int note; char const* name; };

    for (auto const& c : { Case { 0, "C-2" }, Case { 1, "C#-2" }, Case { 11, "B-2" }, Case { 12, "C-1" },
                           Case { 60, "C3" }, Case { 70, "A#3" }, Case { 127, "G8" } })
    {
        SCOPED_TRACE (c.note);
        auto& r = row (c.note);
        EXPECT_EQ (r.getName(), "Note" + juce::String (c.note));
        EXPECT_EQ (r.name_label.getText(), c.name);
        EXPECT_EQ (r.target_combo.getNumItems(), 128);
        EXPECT_EQ (r.target_combo.getItemText (c.note), c.name);
        EXPECT_EQ (r.target_combo.get_selected_grid_index(), c.note);
        EXPECT_EQ (r.tune_slider.getMinimum(), -50.0);
        EXPECT_EQ (r.tune_slider.getMaximum(), 50.0);
        // The grid covers the page, not the row.
        EXPECT_EQ (r.target_combo.get_grid().getParentComponent(), &p);
        EXPECT_FALSE (r.target_combo.get_grid().isVisible());
    }

    EXPECT_TRUE (listener.edits.empty());
    EXPECT_FALSE (p.tuning_bar->is_dirty());
}

// A fresh row maps its note to itself; the table the bar loads first then shows in every row.
TEST_F (TuningPageTest, TheFirstTableShowsInEveryRow)
{
    {
        auto& stored = table (0).table;
        stored.entries[60] = { 60, 61, 128 };
        stored.entries[127] = { 127, 0, 205 };
        stored.store();
    }

    auto& p = build();
    EXPECT_EQ (p.table_index, -1);

    for (int n = 0; n < 128; ++n)
    {
        SCOPED_TRACE (n);
        auto const pitch = Tuning::to_pitch (hub.tuning_table.entries[(size_t) n], 50);
        EXPECT_EQ (row (n).target_combo.get_selected_grid_index(), pitch.target);
        EXPECT_EQ ((int) row (n).tune_slider.getValue(), pitch.cents);
    }

    EXPECT_EQ (row (60).target_combo.get_selected_grid_index(), 61);
    EXPECT_EQ (row (60).tune_slider.getValue(), 50.0);
    EXPECT_EQ (row (127).target_combo.get_selected_grid_index(), 1);
    EXPECT_EQ (row (127).tune_slider.getValue(), -20.0);
}

// A row's target and cents against what the table keeps, a note and 256ths of a semitone above
// it: negative cents sound below the target, and every pitch a row can show comes back as shown.
TEST (TuningPitch, CentsBecomeTheTablesNoteAndFineAndComeBackAsShown)
{
    struct Case { int target, cents; Entry entry; Tuning::Pitch shown; };

    for (auto const& c : { Case { 60, 0, { 7, 60, 0 }, { 60, 0 } }, Case { 60, 12, { 7, 60, 31 }, { 60, 12 } },
                           Case { 60, 50, { 7, 60, 128 }, { 60, 50 } }, Case { 60, -20, { 7, 59, 205 }, { 60, -20 } },
                           Case { 60, -50, { 7, 59, 128 }, { 59, 50 } },   // the same pitch from the note below
                           Case { 0, -20, { 7, 0, 0 }, { 0, 0 } },         // nothing sounds below note 0
                           Case { 127, 50, { 7, 127, 128 }, { 127, 50 } } })
    {
        SCOPED_TRACE (juce::String (c.target) + " " + juce::String (c.cents));
        auto const entry = Tuning::to_entry (7, { c.target, c.cents });
        EXPECT_EQ (entry, c.entry);
        EXPECT_EQ (Tuning::to_pitch (entry, 50), c.shown);
    }

    for (int target : { 0, 1, 64, 126, 127 })
        for (int cents = -50; cents <= 50; ++cents)
        {
            if ((target == 0 && cents < 0) || cents == -50)
                continue;

            ASSERT_EQ (Tuning::to_pitch (Tuning::to_entry (0, { target, cents }), 50), (Tuning::Pitch { target, cents }))
                << target << " " << cents;
        }
}

// A pick in the grid sends the target with the slider's cents; a slider sends nothing while it
// moves and its value with the target once the drag ends (both as the table keeps them). The edit table takes both, is marked
// changed, and the bar turns dirty.
TEST_F (TuningPageTest, TargetAndCentsGoTogetherOnAPickAndOnDragEndOnly)
{
    auto& p = build();
    auto& r = row (60);
    r.tune_slider.setValue (12.0, juce::dontSendNotification);

    pick (r, 72);
    ASSERT_EQ (listener.edits.size(), 1u);
    EXPECT_EQ (listener.edits.back(), (Recording_Listener::Edit { 60, 72, 31 })) << "12 cents in 256ths of a semitone";
    EXPECT_EQ (hub.tuning_table.entries[60], (Entry { 60, 72, 31 }));
    EXPECT_TRUE (hub.tuning_table.modified);
    kf_test::pump_pending();
    EXPECT_TRUE (p.tuning_bar->is_dirty());

    auto& other = row (3);
    drag_slider (other);
    ASSERT_EQ (listener.edits.size(), 2u) << "one edit for the whole drag";
    EXPECT_EQ (listener.edits.back(), (Recording_Listener::Edit { 3, 3, 128 }));
    EXPECT_EQ (hub.tuning_table.entries[3], (Entry { 3, 3, 128 }));
}

// The bar's question before another table replaces the edit table: none for a clean table;
// "Cancel" keeps the edits and the slot; "Ok" loads the table and clears the changed mark.
TEST_F (TuningPageTest, AnotherTableLoadsAtOnceWhenCleanAndAfterTheQuestionWhenEdited)
{
    {
        auto& second = table (1).table;
        second.entries[0] = { 0, 5, 64 };
        second.store();
    }

    auto& p = build();
    auto& bar = *p.tuning_bar;
    bar.inc_preset();
    kf_test::pump_pending();
    EXPECT_TRUE (dialogs().records().empty());
    EXPECT_EQ (bar.m_current, 1);
    EXPECT_EQ (row (0).target_combo.get_selected_grid_index(), 5);

    pick (row (0), 9);
    kf_test::pump_pending();
    ASSERT_TRUE (bar.is_dirty());

    struct Case { char const* name; bool ok; int slot; Entry entry0; bool modified; };

    for (auto const& c : { Case { "cancel", false, 1, { 0, 9, 64 }, true }, Case { "ok", true, 2, { 0, 0, 0 }, false } })
    {
        SCOPED_TRACE (c.name);
        dialogs().clear();
        dialogs().script (Answer (c.ok));
        bar.inc_preset();
        kf_test::pump_pending();
        ASSERT_EQ (dialogs().records().size(), 1u);
        auto const& box = dialogs().last();
        EXPECT_EQ (box.title, "Discard Changes - Tuning");
        EXPECT_EQ (box.text, "Changes made to this preset will be discarded if you continue");
        EXPECT_EQ (box.buttons, (juce::StringArray { "Ok", "Cancel" }));
        EXPECT_EQ (bar.m_current, c.slot);
        EXPECT_EQ (hub.tuning_table.entries[0], c.entry0);
        EXPECT_EQ (row (0).target_combo.get_selected_grid_index(), c.entry0.target_note);
        EXPECT_EQ (hub.tuning_table.modified, c.modified);
        EXPECT_EQ (bar.is_dirty(), c.modified);
    }
}

// Store writes the edit table into the bar's slot and its setting; the bar turns clean.
TEST_F (TuningPageTest, StoreWritesTheEditTableIntoTheCurrentTable)
{
    auto& p = build();
    pick (row (64), 65);
    row (64).tune_slider.setValue (-20.0, juce::dontSendNotification);
    drag_slider (row (10));
    kf_test::pump_pending();

    ASSERT_TRUE (p.tuning_bar->store_preset ("Stretched", -1));
    kf_test::pump_pending();
    EXPECT_EQ (table (0).table.entries, hub.tuning_table.entries);
    EXPECT_EQ (table (0).table.entries[10], (Entry { 10, 10, 128 }));
    EXPECT_FALSE (p.tuning_bar->is_dirty());

    kel_midi::TuningData::TuningTable reread (&app.get_app_state(), 0);
    reread.restore();
    EXPECT_EQ (reread.entries, hub.tuning_table.entries);
}

// A table the synth sends for the bar's slot replaces the edit table, and the bar shows it
// modified; a table for another slot changes neither.
TEST_F (TuningPageTest, ATableFromTheSynthReloadsTheEditTable)
{
    auto& p = build();

    kel_midi::TuningData::TuningTable other (nullptr, 2);
    other.name = "Other";
    other.entries[1] = { 1, 2, 3 };
    ASSERT_TRUE (hub.apply_tuning_dump (other));
    kf_test::pump_pending();
    EXPECT_EQ (row (1).target_combo.get_selected_grid_index(), 1);
    EXPECT_FALSE (p.tuning_bar->is_dirty());

    kel_midi::TuningData::TuningTable received (nullptr, 0);
    received.name = "From Synth";
    received.entries[69] = { 69, 70, 64 };
    ASSERT_TRUE (hub.apply_tuning_dump (received));
    kf_test::pump_pending();
    EXPECT_EQ (hub.tuning_table.entries, received.entries);
    EXPECT_EQ (row (69).target_combo.get_selected_grid_index(), 70);
    EXPECT_EQ (row (69).tune_slider.getValue(), 25.0);
    EXPECT_TRUE (p.tuning_bar->is_dirty());
}

// Which notes each page shows and where: the desktop all 128 in 8 lines of 16; a tablet's two
// pages 64 each and a phone's four pages 32 each, 8 to a line. Every page stays inside 0..127,
// every note is reachable, and the rows of a page sit inside it without overlapping. Each form
// factor runs in its own process, as the application chooses it once.
void TuningPageTest::expect_pages_show_every_note_once (Page_Shape const& shape)
{
    auto& p = build (shape.pages);
    std::vector<int> shown (128, 0);

    for (int page_number = 0; page_number < shape.pages; ++page_number)
    {
        SCOPED_TRACE (page_number);

        if (shape.pages >= 2)
        {
            p.page_buttons[page_number]->setToggleState (true, juce::sendNotificationSync);
            EXPECT_TRUE (p.page_buttons[page_number]->isVisible());
        }

        juce::Rectangle<int> first_cell;

        for (int n = 0; n < 128; ++n)
        {
            auto const expected = n >= page_number * shape.per_page && n < (page_number + 1) * shape.per_page;
            ASSERT_EQ (row (n).isVisible(), expected) << n;

            if (! expected)
                continue;

            ++shown[(size_t) n];
            auto const bounds = row (n).getBounds();
            EXPECT_TRUE (p.getLocalBounds().contains (bounds)) << n;
            auto const k = n - page_number * shape.per_page;

            if (k == 0)
                first_cell = bounds;

            EXPECT_EQ (bounds.getX(), first_cell.getX() + (k % shape.per_line) * first_cell.getWidth()) << n;
            EXPECT_EQ (bounds.getY(), first_cell.getY() + (k / shape.per_line) * first_cell.getHeight()) << n;
        }
    }

    EXPECT_EQ (shown, std::vector<int> (128, 1));
}

TEST_F (TuningPageTest, PagesShowEveryNoteOnceAndNothingOutsideTheTable)
{
    if (kel_app::AppState::m_tablet || kel_app::AppState::m_phone)
        GTEST_SKIP() << "runs in the desktop process";

    expect_pages_show_every_note_once ({ 1, 128, 16 });
}

TEST_F (TuningPageTest, TabletPagesShowEveryNoteOnce)
{
    if (! kel_app::AppState::m_tablet)
        GTEST_SKIP() << "runs in the tablet process";

    expect_pages_show_every_note_once ({ 2, 64, 8 });
}

TEST_F (TuningPageTest, PhonePagesShowEveryNoteOnce)
{
    if (! kel_app::AppState::m_phone)
        GTEST_SKIP() << "runs in the phone process";

    expect_pages_show_every_note_once ({ 4, 32, 8 });
}

// An application that declares no tables: the page builds nothing and paints only black.
class EmptyTuningPageTest : public TuningPageTest
{
protected:
    EmptyTuningPageTest() : TuningPageTest (0) {}
};

TEST_F (EmptyTuningPageTest, ThePageIsBlackWithNoRowsAndNoBar)
{
    auto& p = build (1, { 0, 0, 1200, 700 });
    EXPECT_TRUE (p.note_rows.isEmpty());
    EXPECT_EQ (p.tuning_bar, nullptr);
    EXPECT_EQ (p.getNumChildComponents(), 0);

    auto const image = p.createComponentSnapshot (p.getLocalBounds());
    kf_test::save_png (image, "tuning_empty.png");
    EXPECT_EQ (kf_test::pixels_near (image, image.getBounds(), juce::Colours::black, 0), 1200 * 700);
}

} // namespace
