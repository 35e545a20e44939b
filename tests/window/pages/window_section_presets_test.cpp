// Section presets in the Reruzov window on the emulated device: "Save" in a section's header
// menu opens the ten slots, a click stores the section's values (asking for a name where the
// slot is empty, or with Shift), the settings file holds them at once and a new start over the
// same home lists them; "Load" brings the values back into the section and sends them to the
// device. A name box left with Cancel stores nothing, and a settings file that cannot be written
// is said on screen and leaves the slot as it was. Every section kind that offers presets.

#include "kel_app/SettingsFile.h"
#include "kel_audio_app/AppState.h"
#include "kel_gui/section/UIComponent_Section.h"
#include "kel_kfmod_reruzov/gui/Reruzov_Mods.h"
#include "support/platform/FakeDialogs.h"
#include "support/views/ReruzovPages.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <set>

namespace
{

using Section = kel_gui::UIComponent_Section;
using Kind = kel_platform::Dialogs::Kind;

class WindowSectionPresetsTest : public kf_test::ReruzovPagesTest
{
protected:
    void SetUp() override { start_pages(); }

    kel_audio_app::AppState& state() const
    {
        return dynamic_cast<kel_audio_app::AppState&> (m_processor->get_app()->get_app_state());
    }

    juce::File settings_file() const { return state().get_settings_file()->getFile(); }

    // The settings file as it is on disk.
    juce::StringPairArray on_disk() const
    {
        juce::StringPairArray values;
        juce::MemoryBlock bytes;

        if (settings_file().loadFileAsData (bytes))
            EXPECT_TRUE (kel_app::read_properties (bytes.getData(), bytes.getSize(), values).wasOk());

        return values;
    }

    juce::String disk_value (Section const& s, int slot, juce::String const& store_key) const
    {
        return on_disk()[slot_key (s, slot) + ":" + store_key];
    }

    static juce::String slot_key (Section const& s, int slot)
    {
        return "_section:" + juce::String (s.get_preset_kind()) + ":" + juce::String (slot);
    }

    // The section as a musician finds it: on a synth page (0, 1) or the session page (-1); "Mod 1"
    // is the first slot of the page's mod panel.
    Section* find (int page_index, juce::String const& title) const
    {
        if (page_index >= 0 && title.startsWith ("Mod "))
            return page (page_index)->mods()->slot (title.fromFirstOccurrenceOf (" ", false, false).getIntValue() - 1);

        juce::Component& host = page_index == -1 ? static_cast<juce::Component&> (*session()) : *page (page_index);
        std::function<Section* (juce::Component&)> search = [&] (juce::Component& c) -> Section*
        {
            for (auto* child : c.getChildren())
            {
                if (auto* s = dynamic_cast<Section*> (child); s != nullptr && s->get_name() == title)
                    return s;

                if (auto* inner = search (*child))
                    return inner;
            }

            return nullptr;
        };
        return search (host);
    }

    // The page the section is on, shown: a section's operations act on the part in view.
    void show_page (int page_index)
    {
        gui()->select_mode (page_index == -1 ? ViewMode::session : ViewMode::synth, page_index == -1 ? -1 : page_index);
        kf_test::pump_pending();
    }

    // The header menu's item with this text, chosen.
    static void choose (Section& s, juce::String const& text)
    {
        for (juce::PopupMenu::MenuItemIterator it (s.get_menu()); it.next();)
            if (it.getItem().text == text)
            {
                ASSERT_TRUE (it.getItem().isEnabled) << text;
                s.process_menu (it.getItem().itemID);
                return;
            }

        FAIL() << "no \"" << text << "\" in the menu of " << s.get_name();
    }

    // Opens the slots with "Load" or "Save": they show, all ten rows inside the grid's box.
    kel_gui::SelectionComponent& open_slots (Section& s, juce::String const& item)
    {
        choose (s, item);
        kf_test::pump_pending();
        auto& grid = s.preset_list;
        EXPECT_TRUE (grid.isVisible()) << item;
        EXPECT_EQ (grid.get_num_cells(), 10);

        for (int c = 0; c < grid.get_num_cells(); ++c)
        {
            auto const cell = grid.get_cell (c)->getBounds();
            EXPECT_TRUE (grid.getLocalBounds().contains (cell)) << "row " << c + 1 << " " << cell.toString()
                                                                << " lies outside the grid " << grid.getLocalBounds().toString();
            EXPECT_GE (cell.getHeight(), 15) << "row " << c + 1 << " is too low for its text";
        }

        // Beside the options button, leaving the section's title in view.
        if (auto* content = grid.getParentComponent())
        {
            auto const title = content->getLocalArea (&s, s.title.getBounds());
            EXPECT_FALSE (grid.getBounds().intersects (title)) << grid.getBounds().toString() << " covers the title " << title.toString();
        }

        EXPECT_TRUE (grid.getParentComponent() != nullptr
                     && grid.getParentComponent()->getLocalBounds().contains (grid.getBounds()))
            << grid.getBounds().toString() << " in " << (grid.getParentComponent() != nullptr ? grid.getParentComponent()->getLocalBounds().toString() : juce::String());
        return grid;
    }

    // The first of the section's controls a musician turns or picks from, with a value that is
    // neither its value now nor its default, and a second value that is neither.
    struct Movable
    {
        kel_midi::Parameter* param = nullptr;
        std::function<void (int)> move;
        int a = 0, b = 0;
    };

    static Movable movable (Section& s)
    {
        for (int i = 0; i < s.num_controls(); ++i)
        {
            auto* p = s.get_params()[i];
            auto* c = s.get_control (i);

            if (p == nullptr || c == nullptr)
                continue;

            Movable m;
            m.param = p;
            int low = 0, high = -1;

            if (auto* labelled = dynamic_cast<kel_gui::LabelSlider*> (c))
            {
                auto* slider = &labelled->slider;
                low = (int) slider->getMinimum();
                high = (int) slider->getMaximum();
                m.move = [slider] (int v) { slider->setValue (v, juce::sendNotificationSync); };
            }
            else if (auto* combo = combo_of (s, p->key.fromLastOccurrenceOf ("/", true, false)); combo != nullptr && combo->getNumItems() > 2)
            {
                high = combo->getNumItems() - 1;
                m.move = [combo] (int v) { combo->setSelectedItemIndex (v, juce::sendNotificationSync); };
            }

            if (high - low < 3)
                continue;

            std::vector<int> picks;

            for (auto v = low + 1; v <= high && picks.size() < 2; ++v)
                if (v != (int) p->val && v != p->default_val)
                    picks.push_back (v);

            m.a = picks[0];
            m.b = picks[1];
            return m;
        }

        return {};
    }
};

// Every kind of section that offers presets, the first section of each kind on the first synth
// page and on the session page: a value saved into an empty slot under the name typed into the
// name box is in the settings file at once; after a new start over the same home "Load" lists
// the name and brings the value back, sending the device the bytes the move itself sent.
TEST_F (WindowSectionPresetsTest, SaveIntoAnEmptySlotAndLoadAfterARestart)
{
    struct Kept
    {
        int page;
        juce::String title;
        juce::String key;
        int a;
        std::vector<Bytes> bytes_of_a;
    };

    std::vector<Kept> kept;
    std::set<int> kinds;
    int const slot = 3;

    auto sections = gui()->get_sections();
    sections.push_back (find (0, "Mod 1"));

    for (auto* s : sections)
    {
        auto const page_index = page (0)->isParentOf (s) ? 0 : session()->isParentOf (s) ? -1 : -2;

        if (page_index == -2 || ! s->has_preset_slots() || s->get_preset_kind() < 0 || kinds.count (s->get_preset_kind()) != 0)
            continue;

        auto m = movable (*s);

        if (m.param == nullptr)
            continue;

        kinds.insert (s->get_preset_kind());
        SCOPED_TRACE (s->get_name() + " " + m.param->key);
        show_page (page_index);
        auto const name = "Kept " + s->get_name();
        auto const bytes_of_a = after ([&] { m.move (m.a); });
        ASSERT_EQ ((int) m.param->val, m.a);
        ASSERT_FALSE (bytes_of_a.empty()) << "the move reached the device";

        m_dialogs->clear();
        m_dialogs->script (kf_test::FakeDialogs::Answer (name));
        auto& grid = open_slots (*s, "Save");
        EXPECT_TRUE (grid.get_items()[slot].isEmpty());
        click_cell (grid, slot);
        kf_test::pump_pending();

        EXPECT_FALSE (grid.isVisible()) << "the slots close after the click";
        ASSERT_EQ (m_dialogs->records().size(), 1u) << "the empty slot asks for a name";
        EXPECT_EQ (m_dialogs->last().kind, Kind::text_entry);
        EXPECT_EQ (m_dialogs->last().title, "Load/Save Section");
        EXPECT_EQ (m_dialogs->last().text, "Please enter name");
        EXPECT_EQ (state().m_section_names.getReference (s->get_preset_kind())[slot], name);

        auto const disk = on_disk();
        EXPECT_EQ (disk[slot_key (*s, slot)], name) << "the name is on disk at once";
        auto const value_key = slot_key (*s, slot) + ":" + m_params->get_store_key (*m.param);
        EXPECT_EQ (disk[value_key], juce::String (m.a)) << "the value is on disk at once: " << value_key;

        // The musician goes on turning.
        after ([&] { m.move (m.b); });
        kept.push_back ({ page_index, s->get_name(), m.param->key, m.a, bytes_of_a });
    }

    // Every kind the Reruzov offers presets for is among them.
    for (auto const& [page_index, title] : { std::pair<int, char const*> { 0, "Osc 1" }, { 0, "Mod 1" }, { 0, "Filter" },
                                             { 0, "LFO 1" }, { 0, "Amp Env" }, { 0, "Dist" }, { 0, "Chorus" }, { 0, "EQ" },
                                             { 0, "Mixer" }, { -1, "Delay" }, { -1, "Reverb" }, { -1, "Drum 1" } })
    {
        auto* s = find (page_index, title);
        ASSERT_NE (s, nullptr) << title;
        EXPECT_EQ (kinds.count (s->get_preset_kind()), 1u) << title;
    }

    stop();
    start_pages();

    for (auto const& k : kept)
    {
        SCOPED_TRACE (k.title + " " + k.key);
        auto* s = find (k.page, k.title);
        ASSERT_NE (s, nullptr);
        show_page (k.page);
        ASSERT_NE (value (k.key), k.a) << "a new start shows another value";
        auto& grid = open_slots (*s, "Load");
        EXPECT_EQ (grid.get_items()[3], "Kept " + k.title) << "a new start lists the stored name";
        auto const got = after ([&] { click_cell (grid, 3); });
        EXPECT_FALSE (grid.isVisible());
        EXPECT_EQ (value (k.key), k.a) << "the value is back";
        EXPECT_EQ (got, k.bytes_of_a) << "the device gets the value as the move sent it";
    }
}

// The Filter's cutoff saved at 100 on synth 1 loads into the Filter of either part (both share one
// list), which sends the device the cutoff's controller on that part's channel.
TEST_F (WindowSectionPresetsTest, ALoadSendsTheStoredValueOnThePartsChannel)
{
    auto& filter1 = *find (0, "Filter");
    show_page (0);
    after ([&] { slider_of (filter1, "/cutoff")->setValue (100, juce::sendNotificationSync); });
    m_dialogs->script (kf_test::FakeDialogs::Answer (juce::String ("Open")));
    click_cell (open_slots (filter1, "Save"), 0);
    kf_test::pump_pending();
    ASSERT_EQ (state().m_section_names.getReference (filter1.get_preset_kind())[0], "Open");

    struct Case
    {
        int page;
        std::vector<Bytes> expected;
    };

    Case const cases[] = {
        { 0, { { 0xb0, 0x4a, 0x64 } } },
        { 1, { { 0xb1, 0x4a, 0x64 } } },
    };

    for (auto const& c : cases)
    {
        SCOPED_TRACE ("synth " + juce::String (c.page + 1));
        auto& filter = *find (c.page, "Filter");
        show_page (c.page);
        after ([&] { slider_of (filter, "/cutoff")->setValue (30, juce::sendNotificationSync); });
        auto& grid = open_slots (filter, "Load");
        EXPECT_EQ (grid.get_items()[0], "Open");
        EXPECT_EQ (after ([&] { click_cell (grid, 0); }), c.expected);
        EXPECT_EQ (value ("/s" + juce::String (c.page + 1) + "/filter/cutoff"), 100);
    }
}

// Each way of picking a slot in save mode: what the name box asks, what the slot is called
// afterwards, and what the settings file holds at once.
TEST_F (WindowSectionPresetsTest, SaveRoutesOfTheSlots)
{
    auto& s = *find (0, "Osc 1");
    auto m = movable (s);
    ASSERT_NE (m.param, nullptr);
    auto const kind = s.get_preset_kind();
    auto const shift = juce::ModifierKeys (juce::ModifierKeys::shiftModifier);
    auto const command = juce::ModifierKeys (juce::ModifierKeys::commandModifier);

    struct Case
    {
        char const* what;
        juce::String before;                 // the slot's name before (empty: an empty slot)
        juce::ModifierKeys mods;
        std::optional<juce::String> answer;  // typed into the name box; none: no box expected
        juce::String after;                  // the slot's name afterwards
        bool values_stored;                  // the slot holds the section's value now
    };

    Case const cases[] = {
        { "a click on an empty slot asks", {}, {}, juce::String ("Fat"), "Fat", true },
        { "a Shift-click on an empty slot asks", {}, shift, juce::String ("Thin"), "Thin", true },
        { "a click on a named slot stores under its name", "Old", {}, std::nullopt, "Old", true },
        { "a Shift-click on a named slot renames it", "Old", shift, juce::String ("New"), "New", true },
        { "a Command-click clears a named slot", "Old", command, std::nullopt, {}, false },
    };

    int slot = 0;

    for (auto const& c : cases)
    {
        SCOPED_TRACE (c.what);
        ++slot;
        state().m_section_names.getReference (kind).set (slot, c.before);
        state().m_section_values[(size_t) kind][(size_t) slot] = {};
        after ([&] { m.move (slot % 2 == 0 ? m.a : m.b); });
        auto const expected = (int) m.param->val;
        m_dialogs->clear();

        if (c.answer)
            m_dialogs->script (kf_test::FakeDialogs::Answer (*c.answer));

        auto& grid = open_slots (s, "Save");
        EXPECT_EQ (grid.get_items()[slot], c.before);
        click_cell (grid, slot, c.mods);
        kf_test::pump_pending();
        EXPECT_FALSE (grid.isVisible());

        if (c.answer)
        {
            ASSERT_EQ (m_dialogs->records().size(), 1u);
            EXPECT_EQ (m_dialogs->last().kind, Kind::text_entry);
            EXPECT_EQ (m_dialogs->last().initial, c.before) << "the box shows the slot's name";
        }
        else
        {
            EXPECT_TRUE (m_dialogs->records().empty());
        }

        EXPECT_EQ (state().m_section_names.getReference (kind)[slot], c.after);
        auto const& stored = state().m_section_values[(size_t) kind][(size_t) slot];
        auto const store_key = m_params->get_store_key (*m.param);
        auto const held = stored.count (store_key) != 0 && stored.at (store_key) == expected;
        EXPECT_EQ (held, c.values_stored);
        EXPECT_EQ (disk_value (s, slot, store_key), c.values_stored ? juce::String (expected) : juce::String());

        auto const disk = on_disk();
        EXPECT_EQ (disk.containsKey (slot_key (s, slot)), c.after.isNotEmpty());
        EXPECT_EQ (disk[slot_key (s, slot)], c.after);
    }
}

// Escape on the open slots, and Cancel in the name box, store nothing: the slot stays empty and
// the settings file as it was.
TEST_F (WindowSectionPresetsTest, CancelAtTheNameStoresNothing)
{
    for (auto const& [page_index, title] : { std::pair<int, char const*> { 0, "Osc 1" }, { 0, "Mod 1" }, { -1, "Delay" } })
    {
        SCOPED_TRACE (title);
        auto& s = *find (page_index, title);
        show_page (page_index);
        state().get_settings_file()->setValue ("probe", title);
        ASSERT_TRUE (kel_app::write_properties_file (*state().get_settings_file()).wasOk());
        juce::MemoryBlock before;
        ASSERT_TRUE (settings_file().loadFileAsData (before));

        m_dialogs->clear();
        m_dialogs->clear_script();
        // Escape on the open slots closes them and asks nothing.
        auto& grid = open_slots (s, "Save");
        grid.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey));
        kf_test::pump_pending();
        EXPECT_FALSE (grid.isVisible()) << "Escape closes the slots";
        EXPECT_TRUE (m_dialogs->records().empty());

        open_slots (s, "Save");
        click_cell (grid, 5);
        kf_test::pump_pending();
        ASSERT_EQ (m_dialogs->records().size(), 1u) << "the name box opened";

        EXPECT_TRUE (state().m_section_names.getReference (s.get_preset_kind())[5].isEmpty());
        EXPECT_TRUE (state().m_section_values[(size_t) s.get_preset_kind()][5].empty());
        juce::MemoryBlock now;
        ASSERT_TRUE (settings_file().loadFileAsData (now));
        EXPECT_EQ (now, before);
        EXPECT_TRUE (open_slots (s, "Load").get_items()[5].isEmpty());
        s.preset_list.exitModalState (0);
        s.preset_list.setVisible (false);
    }
}

// A settings file that cannot be written: the musician is told which file and why, and the slot
// stays empty (the grid shows nothing stored).
TEST_F (WindowSectionPresetsTest, AFailedWriteIsSaidAndStoresNothing)
{
    for (auto const& [page_index, title] : { std::pair<int, char const*> { 0, "Osc 1" }, { 0, "Mod 1" } })
    {
        SCOPED_TRACE (title);
        auto& s = *find (page_index, title);
        auto const file = settings_file();
        // A folder where the file was: no write can replace it, whoever runs the test.
        ASSERT_TRUE (file.deleteFile());
        ASSERT_TRUE (file.createDirectory());

        m_dialogs->clear();
        m_dialogs->script (kf_test::FakeDialogs::Answer (juce::String ("Lost")));
        auto& grid = open_slots (s, "Save");
        click_cell (grid, 2);
        kf_test::pump_pending();

        ASSERT_EQ (m_dialogs->records().size(), 2u) << "the name box, then the warning";
        EXPECT_EQ (m_dialogs->last().kind, Kind::warning);
        EXPECT_EQ (m_dialogs->last().title, "Load/Save Section");
        EXPECT_TRUE (m_dialogs->last().text.contains ("\"Lost\" could not be stored")) << m_dialogs->last().text;
        EXPECT_TRUE (m_dialogs->last().text.contains (file.getFullPathName())) << m_dialogs->last().text;
        EXPECT_TRUE (state().m_section_names.getReference (s.get_preset_kind())[2].isEmpty());
        EXPECT_TRUE (state().m_section_values[(size_t) s.get_preset_kind()][2].empty());
        EXPECT_TRUE (open_slots (s, "Load").get_items()[2].isEmpty());
        s.preset_list.exitModalState (0);
        s.preset_list.setVisible (false);

        ASSERT_TRUE (file.deleteRecursively());
        ASSERT_TRUE (kel_app::write_properties_file (*state().get_settings_file()).wasOk());
        EXPECT_FALSE (on_disk().containsKey (slot_key (s, 2))) << "a later write does not store it either";
    }
}

} // namespace
