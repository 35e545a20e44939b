// What a musician stores of the session stays stored: every route that stores a session writes
// the sessions file, the marks clear and a fresh start brings the values, the patch-load mode,
// the programs and the picked patches back, and loading the session sends those patches (a
// write that fails is said, and shows nothing as stored); Settings Save then Load of everything,
// in the current layout, without sessions, in the layout of files saved before the sessions had
// an element of their own and in that of files saved before the patches were kept, leaves every
// slot file as it was and brings back every session; a damaged patch in the sessions file is
// refused alone and written back as it was by the next store; the plug-in's state brings back
// the session's values and touches neither bank. Each is judged against the test's own record of
// what it put where.

#include "kel_gui/perform/PerformanceView.h"
#include "kel_gui/presets/Presets_UI.h"
#include "kel_gui/setup/Setup.h"
#include "kel_kfmod_reruzov/Reruzov_Session.h"
#include "kel_kfmod_reruzov/gui/PerfMixer.h"
#include "kel_midi/Presets.h"
#include "support/views/ReruzovPages.h"

#include <gtest/gtest.h>

#include <array>
#include <map>
#include <mutex>

namespace
{

using kel_kf::Reruzov::Reruzov_Session;
using Name = kel_app::Preset_Interface::Name;
using Image = std::vector<juce::uint8>;
using Images = std::array<Image, 2>;

constexpr auto fback_key = "/ss/delay/fback";

// What is logged while it lives. Any thread logs; the lock guards the lines.
class Log_Capture : public juce::Logger
{
public:
    Log_Capture() : m_before (juce::Logger::getCurrentLogger()) { juce::Logger::setCurrentLogger (this); }
    ~Log_Capture() override { juce::Logger::setCurrentLogger (m_before); }

    juce::String text() const
    {
        std::lock_guard<std::mutex> const lock (m_lock);
        return m_lines.joinIntoString ("\n");
    }

private:
    void logMessage (juce::String const& message) override
    {
        std::lock_guard<std::mutex> const lock (m_lock);
        m_lines.add (message);
    }

    juce::Logger* m_before;
    mutable std::mutex m_lock;
    juce::StringArray m_lines;
};

class WindowStoredSessionTest : public kf_test::ReruzovPagesTest
{
protected:
    void SetUp() override { start_pages_quiet(); }

    void TearDown() override
    {
        juce::ModifierKeys::currentModifiers = {};
        m_dialogs->dismiss_all();
        kf_test::pump_pending();
    }

    // What the test put into a session, and reads back.
    struct Session_Record
    {
        juce::String name;
        int fback = 0;
        int mode = kel_kf::Reruzov::patch_store_off;
        int program_1 = 0;
        Images images;      // empty: no patch

        bool operator== (Session_Record const& o) const
        {
            return name == o.name && fback == o.fback && mode == o.mode && program_1 == o.program_1 && images == o.images;
        }
    };

    // The patches the Patch mode offers: slot numbers as the list shows them (1 is the first).
    struct Picks
    {
        int synth_1 = 0;
        int synth_2 = 0;
    };

    Reruzov_Session& stored (int index) const
    {
        return *dynamic_cast<Reruzov_Session*> (gui()->get_session_bank().get (index, kel_app::Presets_Interface::Lookup::load));
    }

    kel_midi::Parameter& fback() const
    {
        auto* p = m_params->get_param_ (fback_key);
        EXPECT_NE (p, nullptr);
        return *p;
    }

    Session_Record record_of (int index) const
    {
        auto& s = stored (index);
        auto const& values = s.get_values();
        auto const it = values.find (fback_key);
        Images images;

        for (int synth = 0; synth < 2; ++synth)
            if (! s.is_patch_image_empty (synth))
                images[(size_t) synth] = image_of (s.patch_images[(size_t) synth]);

        return { s.get_name (Name::plain), it != values.end() ? it->second : kel_midi::Preset::patch_default (fback()),
                 s.patch_store_mode, s.patch_store_mode == kel_kf::Reruzov::patch_store_prog ? s.program_1 : 0, images };
    }

    static Image image_of (kel_midi::Sysex_Buffer const& b)
    {
        return b.has_image() ? Image (b.get_image(), b.get_image() + b.get_image_length()) : Image();
    }

    // The name an image holds, as the patch lists show it.
    juce::String name_in (Image const& image) const
    {
        return slot (0).sysex_buf.get_name (image.data()).trim();
    }

    std::string describe (Session_Record const& r) const
    {
        auto image_text = [this] (Image const& i)
        { return i.empty() ? juce::String ("none") : "\"" + name_in (i) + "\" (" + juce::String ((int) i.size()) + " bytes)"; };

        return ("\"" + r.name + "\" fback " + juce::String (r.fback) + " mode " + juce::String (r.mode) + " program "
                + juce::String (r.program_1) + " patches " + image_text (r.images[0]) + ", " + image_text (r.images[1]))
            .toStdString();
    }

    // Slot numbers from..to (1 is the first) each a patch of their own, named for its number and
    // written to its slot file; the images the lists will copy, as the test records them.
    std::map<int, Image> number_slots (int from, int to)
    {
        std::map<int, Image> images;

        for (int number = from; number <= to; ++number)
        {
            auto& patch = slot (number - 1);
            patch.set_val ("/s1/filter/cutoff", (number * 11) % 128, false);
            patch.set_name ("Slot Nr " + juce::String (number), kel_app::Preset_Interface::Rename::also_in_image);
            patch.to_sysex();
            m_processor->get_app()->do_auto_save_new (number - 1, kel_app::AudioApp_Interface::Auto_Save::slot_files_anyway);
            images[number] = image_of (patch.sysex_buf);
            EXPECT_EQ (name_in (images[number]), "Slot Nr " + juce::String (number));
        }

        return images;
    }

    // The patch dumps among what the device got, in the order it got them.
    static std::vector<Bytes> patch_dumps (std::vector<Bytes> const& got)
    {
        auto const head = kf_test::EmulatedDevice::patch_dump (kf_test::EmulatedDevice::Mode::reruzov, 0, {});
        std::vector<Bytes> dumps;

        for (auto const& m : got)
            if (m.size() == head.size() + kf_test::EmulatedDevice::patch_size
                && std::equal (head.begin(), head.begin() + (long) head.size() - 3, m.begin()))
                dumps.push_back (m);

        return dumps;
    }

    // Loading session index from the bar as the musician does, "Ignore Session Patch" off: what
    // reached the device.
    std::vector<Bytes> load_recalling (int index)
    {
        m_hub->ignore_session_patch = false;
        auto got = after ([this, index] { bar().load_preset (index, true); });
        m_hub->ignore_session_patch = true;
        return got;
    }

    // The two patch dumps a Patch-mode session with these images recalls, synth 1 first.
    static std::vector<Bytes> recall_of (Images const& images)
    {
        std::vector<Bytes> want;

        for (int synth = 0; synth < 2; ++synth)
            if (! images[(size_t) synth].empty())
                want.push_back (kf_test::EmulatedDevice::patch_dump (kf_test::EmulatedDevice::Mode::reruzov, synth,
                                                                     images[(size_t) synth]));

        return want;
    }

    juce::File storage() const { return juce::File (m_processor->get_app()->get_storage_root()); }
    kel_gui::Presets_UI& bar() const { return *gui()->get_patch_bar(); }

    // Every file of the slot folder and the sessions file, byte for byte.
    std::map<juce::String, juce::MemoryBlock> slot_files() const
    {
        std::map<juce::String, juce::MemoryBlock> f;

        for (auto const& file : storage().getChildFile ("patches").findChildFiles (juce::File::findFiles, false, "*.xml"))
            file.loadFileAsData (f[file.getFileName()]);

        return f;
    }

    juce::String sessions_text() const { return gui()->get_sessions_file().loadFileAsString(); }

    void click (juce::Button& b)
    {
        ASSERT_TRUE (b.isEnabled()) << b.getButtonText();
        b.triggerClick();
        kf_test::pump_pending();
    }

    void show_session_page()
    {
        // The part's editor may hold what the device holds beside the slot: it is left.
        if (m_params->is_dirty())
            m_dialogs->script (0);

        click (gui()->session_button);
        m_dialogs->clear_script();
        ASSERT_EQ (gui()->get_reruzov_view_mode(), ViewMode::session)
            << (m_dialogs->records().empty() ? juce::String ("no dialog") : m_dialogs->last().title + ": " + m_dialogs->last().text)
            << " dirty " << m_params->is_dirty();
    }

    // The musician's edit of the shown session: Fback on its dial, the load mode "Prog" and the
    // synth 1 program, each in its own list.
    void edit_session (int fback_value, int program)
    {
        fback_slider().setValue (fback_value, juce::sendNotificationSync);
        session()->patch_load_mode_list.select_grid_index (kel_kf::Reruzov::patch_store_prog, juce::sendNotificationSync);
        session()->synth1_patch_list.select_grid_index (program, juce::sendNotificationSync);
        kf_test::pump_pending();
        ASSERT_EQ ((int) fback().val, fback_value);
    }

    // The same with the load mode "Patch" and a patch of the bank picked in each synth's list.
    void edit_session (int fback_value, Picks picks)
    {
        fback_slider().setValue (fback_value, juce::sendNotificationSync);
        session()->patch_load_mode_list.select_grid_index (kel_kf::Reruzov::patch_store_patch, juce::sendNotificationSync);
        session()->synth1_patch_list.select_grid_index (picks.synth_1, juce::sendNotificationSync);
        session()->synth2_patch_list.select_grid_index (picks.synth_2, juce::sendNotificationSync);
        kf_test::pump_pending();
        ASSERT_EQ ((int) fback().val, fback_value);
    }

    // The Delay's Fback dial on the session page.
    juce::Slider& fback_slider() const
    {
        auto* labelled = dynamic_cast<kel_gui::LabelSlider*> (fback().control);
        EXPECT_NE (labelled, nullptr);
        return labelled->slider;
    }

    bool store_red() const
    {
        return bar().m_store.findColour (juce::TextButton::buttonColourId) == juce::Colour (kel_gui::Presets_UI::modified_colour);
    }

    bool delay_marked() const
    {
        auto* delay = section_titled (*session(), "Delay");
        return delay != nullptr && delay->title.getText().startsWith ("*");
    }

    void restart()
    {
        stop();
        start_pages_quiet();
    }

    // Every slot a patch of its own, written to its slot file; every session a name, a Fback
    // and a program or two patches of its own (the sessions file written as a store writes it):
    // sessions 1, 3, 5 ... Prog, 2, 6, 10 ... Patch, the rest Off.
    void fill_banks()
    {
        for (int s = 0; s < m_bank->size(); ++s)
        {
            slot (s).set_val ("/s1/filter/cutoff", (s * 7) % 128, false);
            slot (s).set_name ("Slot " + juce::String (s), kel_app::Preset_Interface::Rename::also_in_image);
            m_processor->get_app()->do_auto_save_new (s, kel_app::AudioApp_Interface::Auto_Save::slot_files_anyway);
        }

        for (int i = 0; i < kel_kf::Reruzov::MainGUI::num_sessions; ++i)
        {
            auto& s = stored (i);
            s.set_name ("Set " + juce::String (i), kel_app::Preset_Interface::Rename::name_only);
            ASSERT_TRUE (slot (i % m_bank->size()).sysex_buf.has_image());
            s.set_val (fback_key, (i * 3 + 1) % 128, false);
            s.patch_store_mode = i % 2 == 0   ? kel_kf::Reruzov::patch_store_prog
                                 : i % 4 == 1 ? kel_kf::Reruzov::patch_store_patch
                                              : kel_kf::Reruzov::patch_store_off;
            s.program_1 = i % 2 == 0 ? i + 1 : 0;

            if (s.patch_store_mode == kel_kf::Reruzov::patch_store_patch)
                for (int synth = 0; synth < 2; ++synth)
                {
                    auto const& from = slot ((i + 5 * synth) % m_bank->size()).sysex_buf;
                    s.patch_images[(size_t) synth].set_image (from.get_image(), from.get_image_length());
                }
        }

        ASSERT_TRUE (gui()->save_sessions().wasOk());
    }

    static constexpr int damaged = 5;   // session 6, in the Patch mode: the damage rows spoil its synth 1 patch

    // A text of the damaged session's synth 1 patch in the sessions file.
    struct Damage
    {
        char const* name;
        juce::String text;
    };

    // The sessions file fill_banks wrote, and the damaged session's synth 1 patch in it as hex.
    struct Good_File
    {
        std::unique_ptr<juce::XmlElement> document;
        juce::String hex;
    };

    Good_File read_good_file() const
    {
        Good_File f { juce::parseXML (gui()->get_sessions_file()), {} };
        auto const* element = f.document != nullptr ? f.document->getChildByAttribute ("index", juce::String (damaged)) : nullptr;
        EXPECT_NE (element, nullptr);

        if (element != nullptr)
            f.hex = element->getStringAttribute (Reruzov_Session::image_attributes[0]);

        EXPECT_EQ (f.hex.length(), 2 * kf_test::EmulatedDevice::patch_size);
        return f;
    }

    // The good file with the damaged session's synth 1 patch as text, written as the sessions file.
    std::unique_ptr<juce::XmlElement> write_damaged (Good_File const& good, juce::String const& text) const
    {
        auto document = std::make_unique<juce::XmlElement> (*good.document);
        document->getChildByAttribute ("index", juce::String (damaged))->setAttribute (Reruzov_Session::image_attributes[0], text);
        EXPECT_TRUE (gui()->get_sessions_file().replaceWithText (document->toString()));
        return document;
    }

    std::vector<Session_Record> sessions_record() const
    {
        std::vector<Session_Record> r;

        for (int i = 0; i < kel_kf::Reruzov::MainGUI::num_sessions; ++i)
            r.push_back (record_of (i));

        return r;
    }

    // The sessions of the bank, each as the test recorded it.
    void expect_sessions (std::vector<Session_Record> const& want, char const* when) const
    {
        for (int i = 0; i < (int) want.size(); ++i)
            EXPECT_EQ (record_of (i), want[(size_t) i]) << when << ": session " << i + 1 << " holds "
                                                        << describe (record_of (i)) << ", the test put "
                                                        << describe (want[(size_t) i]);
    }

    void expect_slot_files (std::map<juce::String, juce::MemoryBlock> const& want, char const* when) const
    {
        auto const now = slot_files();
        EXPECT_EQ (now.size(), want.size()) << when;

        for (auto const& [name, bytes] : want)
        {
            auto const it = now.find (name);
            ASSERT_NE (it, now.end()) << when << ": " << name << " is gone";
            EXPECT_TRUE (it->second == bytes) << when << ": " << name << " changed:\n" << it->second.toString();
        }
    }

    // The settings sub-panel as the musician opens it: "Full" when its button is hidden, then
    // "Settings" unless it shows already.
    void open_settings()
    {
        auto& w = *gui();
        auto& item = w.get_item (kel_gui::MainGUI_Base::item_settings);

        if (shown (item) && item.getToggleState())
            return;

        if (auto* full = w.get_expand_button(); full != nullptr && ! shown (item))
            click (*full);

        ASSERT_TRUE (shown (item));
        click (item);
    }

    kel_gui::Setup& settings_page()
    {
        auto* page = gui()->get_settings_page();
        EXPECT_NE (page, nullptr);
        return *page;
    }

    // Settings "Save" as the page does it: the chooser is answered with file.
    void save_all_to (juce::File const& file)
    {
        m_dialogs->script (file);
        click (settings_page().save_all_button);
        m_dialogs->clear_script();
    }

    // Settings "Load": the question answered Ok, the chooser with file.
    void load_all_from (juce::File const& file)
    {
        m_dialogs->script (true);
        m_dialogs->script (file);
        click (settings_page().load_all_button);
        m_dialogs->clear_script();
        exchange();
    }
};

// Each route that stores a session, in the Prog and the Patch load mode, writes the sessions
// file, takes the marks away and a fresh start brings the session back: its Fback, its load
// mode, its program or the patches picked in its lists byte for byte; the session page shows
// the values and the picked names of the session the bar names, and loading it sends those
// patches to the device.
TEST_F (WindowStoredSessionTest, EveryStoreRouteWritesTheSessionsFileAndAStartBringsItBack)
{
    struct Route
    {
        char const* name;
        int target;          // the session the route stores into
        juce::String stored_name;   // empty: the name the bar shows
        std::function<void()> store;
    };

    Route const routes[] = {
        { "Store", 0, {}, [this] { click (bar().m_store); } },
        { "SHIFT-Store, named", 0, "Evening Set", [this]
          {
              m_dialogs->script (juce::String ("Evening Set"));
              juce::ModifierKeys::currentModifiers = juce::ModifierKeys (juce::ModifierKeys::shiftModifier);
              click (bar().m_store);
              juce::ModifierKeys::currentModifiers = {};
          } },
        { "Store To session 6", 5, {}, [this]
          {
              auto& b = bar();

              if (! shown (b.m_store_to) && shown (b.m_expand))
                  click (b.m_expand);

              click (b.m_store_to);
              ASSERT_TRUE (b.is_storing_to());
              b.m_patch_combo.setSelectedId (6, juce::sendNotificationSync);
              kf_test::pump_pending();
          } },
        { "the grid's store of the patch bar's own slot", 0, {}, [this]
          { ASSERT_TRUE (bar().store_preset (bar().m_current_name, 0)); } },
    };

    // Each Patch row picks its own two patches: the first synth 1's slot 5 and synth 2's slot 9.
    auto const slot_images = number_slots (5, 9 + (int) std::size (routes));
    int row = 0;

    for (auto const mode : { kel_kf::Reruzov::patch_store_prog, kel_kf::Reruzov::patch_store_patch })
        for (auto const& r : routes)
        {
            SCOPED_TRACE (juce::String (r.name) + (mode == kel_kf::Reruzov::patch_store_prog ? ", Prog" : ", Patch"));
            auto const value = 20 + 7 * row;
            auto const program = 3 + row;
            auto const picks = Picks { 5 + row % 4, 9 + row % 4 };
            ++row;
            show_session_page();
            ASSERT_EQ (bar().m_current, 0);
            auto const before = sessions_text();

            if (mode == kel_kf::Reruzov::patch_store_prog)
                edit_session (value, program);
            else
                edit_session (value, picks);

            ASSERT_TRUE (delay_marked());
            ASSERT_TRUE (store_red());

            auto const name = r.stored_name.isNotEmpty() ? r.stored_name : bar().m_current_name;
            auto want = Session_Record { name, value, mode, mode == kel_kf::Reruzov::patch_store_prog ? program : 0 };

            if (mode == kel_kf::Reruzov::patch_store_patch)
                want.images = { slot_images.at (picks.synth_1), slot_images.at (picks.synth_2) };
            else
                want.images = record_of (0).images;   // the Prog rows come first: no patch picked yet

            r.store();
            m_dialogs->clear_script();
            kf_test::pump_pending();

            EXPECT_NE (sessions_text(), before) << "the sessions file was written";
            EXPECT_FALSE (store_red()) << "Store shows the session stored";
            EXPECT_FALSE (delay_marked()) << "the Delay section's mark went";
            EXPECT_EQ (record_of (r.target), want) << describe (record_of (r.target));

            restart();
            show_session_page();
            EXPECT_EQ (record_of (r.target), want) << "after a start: " << describe (record_of (r.target));

            // The page shows the session the bar names, and loading it recalls what it keeps.
            auto const got = load_recalling (r.target);
            EXPECT_EQ ((int) fback().val, value);
            EXPECT_EQ (session()->patch_load_mode_list.get_selected_grid_index(), mode);

            if (mode == kel_kf::Reruzov::patch_store_prog)
                EXPECT_EQ (session()->synth1_patch_list.getText(), juce::String (program));
            else
            {
                EXPECT_EQ (session()->synth1_patch_list.getText(), "Slot Nr " + juce::String (picks.synth_1));
                EXPECT_EQ (session()->synth2_patch_list.getText(), "Slot Nr " + juce::String (picks.synth_2));
                EXPECT_EQ (patch_dumps (got), recall_of (want.images));

                for (int synth = 0; synth < 2; ++synth)
                    EXPECT_EQ (m_device->current_patch (synth), want.images[(size_t) synth]) << "synth " << synth + 1;
            }

            EXPECT_FALSE (store_red());
            EXPECT_FALSE (delay_marked());

            // The next row starts on session 1 with nothing edited.
            bar().load_preset (0, true);
            kf_test::pump_pending();
        }
}

// The performance mixer moves the session's values: a session Store keeps them for the next
// start too.
TEST_F (WindowStoredSessionTest, PerformanceMixerValuesAreStoredWithTheSession)
{
    show_session_page();
    auto* mixer = gui()->get_perf_mixer();
    ASSERT_NE (mixer, nullptr);
    auto const before = std::map<juce::String, int> ([this]
    {
        std::map<juce::String, int> v;
        for (auto* p : m_params->get_params())
            if (p->sysex_part == 2)
                v[p->key] = (int) p->val;
        return v;
    }());

    // The mixer takes the session's values once it is laid out, as the performance page lays it out.
    mixer->setSize (900, 320);
    mixer->cutoff_knob.setValue (mixer->cutoff_knob.getValue() > 60 ? 11 : 99, juce::sendNotificationSync);
    kf_test::pump_pending();
    juce::String moved;

    for (auto* p : m_params->get_params())
        if (p->sysex_part == 2 && before.at (p->key) != (int) p->val)
            moved = p->key;

    ASSERT_TRUE (moved.isNotEmpty()) << "the mixer's Cutoff moves a session value";
    auto const value = (int) m_params->get_param_ (moved)->val;
    click (bar().m_store);

    restart();
    show_session_page();
    auto const& values = stored (0).get_values();
    ASSERT_NE (values.find (moved), values.end()) << moved;
    EXPECT_EQ (values.find (moved)->second, value);
    bar().load_preset (0, true);
    kf_test::pump_pending();
    EXPECT_EQ ((int) m_params->get_param_ (moved)->val, value);
}

// A sessions file that cannot be written (a folder stands where it goes) is said on the
// screen, Store stays red, the section keeps its mark and the session in the bank is as it was.
TEST_F (WindowStoredSessionTest, AFailedSessionWriteIsSaidAndNothingShowsStored)
{
    show_session_page();
    auto const was = record_of (0);
    auto const file = gui()->get_sessions_file();
    file.deleteFile();
    ASSERT_TRUE (file.createDirectory());
    fback_slider().setValue (was.fback == 77 ? 78 : 77, juce::sendNotificationSync);
    kf_test::pump_pending();
    m_dialogs->clear();

    click (bar().m_store);

    ASSERT_FALSE (m_dialogs->records().empty()) << "the failure is said";
    EXPECT_TRUE (m_dialogs->last().text.contains (file.getFullPathName())) << m_dialogs->last().text;
    EXPECT_TRUE (store_red());
    EXPECT_TRUE (delay_marked());
    EXPECT_EQ (record_of (0).fback, was.fback) << "the bank holds what it held";
    EXPECT_EQ ((int) fback().val, was.fback == 77 ? 78 : 77) << "the editor keeps the edit";
    file.deleteRecursively();
}

// Settings Save, then Load, as a table of the files a musician may load: each leaves every slot
// file byte for byte as it was and brings back the sessions the file holds (none: the sessions
// stay as they are; a file saved before the patches were kept: the sessions without patches),
// also after a start, and the session page names the patches of a Patch-mode session.
TEST_F (WindowStoredSessionTest, SettingsSaveThenLoadKeepsEverySlotFileAndEverySession)
{
    fill_banks();
    auto const files = slot_files();
    ASSERT_EQ ((int) files.size(), m_bank->size());
    auto const saved_sessions = sessions_record();
    auto const saved = storage().getSiblingFile ("Everything.xml");
    open_settings();
    save_all_to (saved);
    ASSERT_TRUE (saved.existsAsFile());

    auto const text = saved.loadFileAsString();
    auto document = juce::parseXML (text);
    ASSERT_NE (document, nullptr);

    // The same file as the build before the sessions' own element saved it, and one without sessions.
    auto old_layout = std::make_unique<juce::XmlElement> (*document);
    auto* own = old_layout->getChildByName ("Sessions");
    ASSERT_NE (own, nullptr) << "the sessions keep an element of their own";

    while (auto* s = own->getFirstChildElement())
    {
        own->removeChildElement (s, false);
        old_layout->addChildElement (s);
    }

    old_layout->removeChildElement (own, true);
    auto no_sessions = std::make_unique<juce::XmlElement> (*document);
    no_sessions->deleteAllChildElementsWithTagName ("Sessions");

    // A file saved before the sessions kept their patches.
    auto no_patches = std::make_unique<juce::XmlElement> (*document);
    auto without_patches = saved_sessions;
    int stripped = 0;

    for (auto* session : no_patches->getChildByName ("Sessions")->getChildIterator())
        for (auto const* attribute : Reruzov_Session::image_attributes)
        {
            stripped += session->hasAttribute (attribute) ? 1 : 0;
            session->removeAttribute (attribute);
        }

    for (auto& r : without_patches)
        r.images = {};

    ASSERT_GT (stripped, 0) << "the saved file holds the patches of the Patch-mode sessions";
    ASSERT_NE (without_patches, saved_sessions);

    struct Row
    {
        char const* name;
        juce::String text;
        bool has_sessions;
        std::vector<Session_Record> const* sessions;   // what the file brings back
    };

    Row const rows[] = {
        { "saved by Settings", text, true, &saved_sessions },
        { "without sessions", no_sessions->toString(), false, nullptr },
        { "in the layout saved before the sessions' own element", old_layout->toString(), true, &saved_sessions },
        { "saved before the sessions kept their patches", no_patches->toString(), true, &without_patches },
    };

    // A Patch-mode session with two patches.
    constexpr int patch_session = 1;
    ASSERT_EQ (saved_sessions[patch_session].mode, kel_kf::Reruzov::patch_store_patch);

    for (auto const& r : rows)
    {
        SCOPED_TRACE (r.name);
        auto const file = storage().getSiblingFile ("Load Me.xml");
        ASSERT_TRUE (file.replaceWithText (r.text));

        // Between the save and the load the musician changed every session, and gave each the
        // first slot's patch for synth 2.
        for (int i = 0; i < kel_kf::Reruzov::MainGUI::num_sessions; ++i)
        {
            stored (i).set_name ("Later " + juce::String (i), kel_app::Preset_Interface::Rename::name_only);
            stored (i).set_val (fback_key, 100, false);
            stored (i).patch_images[1].set_image (slot (0).sysex_buf.get_image(), slot (0).sysex_buf.get_image_length());
        }

        ASSERT_TRUE (gui()->save_sessions().wasOk());
        auto const later = sessions_record();
        auto const want = r.has_sessions ? *r.sessions : later;

        load_all_from (file);
        EXPECT_TRUE (m_dialogs->alerts().isEmpty()) << m_dialogs->alerts().joinIntoString ("\n");
        expect_slot_files (files, "after the load");
        expect_sessions (want, "after the load");

        // The session page lists the patches the loaded session names.
        if (r.has_sessions)
        {
            show_session_page();
            bar().load_preset (patch_session, true);
            kf_test::pump_pending();
            auto const& images = want[patch_session].images;

            for (int synth = 0; synth < 2; ++synth)
                EXPECT_EQ ((synth == 0 ? session()->synth1_patch_list : session()->synth2_patch_list).getText(),
                           images[(size_t) synth].empty() ? juce::String ("Off") : name_in (images[(size_t) synth]))
                    << "synth " << synth + 1;
        }

        for (int s = 0; s < m_bank->size(); ++s)
            ASSERT_EQ (slot (s).get_name (Name::plain), "Slot " + juce::String (s));

        restart();
        expect_slot_files (files, "after a start");
        expect_sessions (want, "after a start");
        open_settings();
    }
}

// A sessions file whose patch of one session is damaged (too short, too long, not hex, a byte no
// sysex message can carry, empty) starts with that patch refused: it is empty, a log line names
// the session, its other patch and every other session are as stored, and loading the session
// sends only the patch that was kept.
TEST_F (WindowStoredSessionTest, ADamagedStoredPatchIsRefusedAloneAndTheOthersKept)
{
    fill_banks();
    auto const stored_sessions = sessions_record();
    ASSERT_EQ (stored_sessions[damaged].mode, kel_kf::Reruzov::patch_store_patch);
    ASSERT_FALSE (stored_sessions[damaged].images[0].empty());
    auto const good = read_good_file();
    ASSERT_FALSE (good.hex.isEmpty());
    auto const& hex = good.hex;

    Damage const rows[] = {
        { "a byte short", hex.dropLastCharacters (2) },
        { "a byte long", hex + "00" },
        { "half a byte long", hex + "0" },
        { "not hex", "zz" + hex.substring (2) },
        { "a blank inside", hex.substring (0, 10) + " " + hex.substring (11) },
        { "a byte above 7F", "80" + hex.substring (2) },
        { "empty", {} },
    };

    for (auto const& r : rows)
    {
        SCOPED_TRACE (r.name);
        write_damaged (good, r.text);

        Log_Capture log;
        restart();

        auto want = stored_sessions;
        want[damaged].images[0].clear();
        expect_sessions (want, "after a start");
        EXPECT_TRUE (log.text().contains ("session 6 \"Set 5\": the synth 1 patch image is refused")) << log.text();

        show_session_page();
        auto const got = load_recalling (damaged);
        EXPECT_EQ (session()->synth1_patch_list.getText(), "Off");
        EXPECT_EQ (session()->synth2_patch_list.getText(), name_in (want[damaged].images[1]));
        EXPECT_EQ (patch_dumps (got), recall_of (want[damaged].images));
    }
}

// A patch of the sessions file that does not decode is refused but not lost: the next write of
// the file, by a Store of another session or of that session itself, gives its text back as it
// was, every session not stored keeps its element byte for byte, and the stored one comes back
// with its new value at the next start. A patch the musician picks for that part replaces it.
TEST_F (WindowStoredSessionTest, AnUndecodablePatchIsWrittenBackAsItWasByTheNextStore)
{
    fill_banks();
    auto const stored_sessions = sessions_record();
    ASSERT_FALSE (stored_sessions[damaged].images[1].empty());
    auto const file = gui()->get_sessions_file();
    auto const good = read_good_file();
    ASSERT_FALSE (good.hex.isEmpty());
    auto const& hex = good.hex;

    Damage const rows[] = {
        { "not hex", "zz" + hex.substring (2) },
        { "a byte above 7F", "80" + hex.substring (2) },
        { "empty", {} },
    };

    auto element_texts = [] (juce::XmlElement const& document)
    {
        std::map<int, juce::String> texts;

        for (auto const* child : document.getChildIterator())
            texts[child->getIntAttribute ("index", -1)] = child->toString();

        return texts;
    };

    int value = 30;

    for (auto const& r : rows)
        for (auto const target : { 0, damaged })
        {
            SCOPED_TRACE (juce::String (r.name) + ", session " + juce::String (target + 1) + " stored");
            auto const before = element_texts (*write_damaged (good, r.text));
            restart();

            show_session_page();
            bar().load_preset (target, true);
            kf_test::pump_pending();
            ASSERT_EQ (bar().m_current, target);
            value += 9;
            fback_slider().setValue (value, juce::sendNotificationSync);
            kf_test::pump_pending();
            ASSERT_TRUE (store_red());
            click (bar().m_store);
            ASSERT_FALSE (store_red()) << "Store shows the session stored";

            auto const written = juce::parseXML (file);
            ASSERT_NE (written, nullptr);
            auto const* kept = written->getChildByAttribute ("index", juce::String (damaged));
            ASSERT_NE (kept, nullptr) << sessions_text();
            ASSERT_TRUE (kept->hasAttribute (Reruzov_Session::image_attributes[0])) << kept->toString();
            EXPECT_EQ (kept->getStringAttribute (Reruzov_Session::image_attributes[0]), r.text);
            auto const after = element_texts (*written);
            EXPECT_EQ (after.size(), before.size());

            for (auto const& [index, text] : before)
                if (index != target)
                    EXPECT_EQ (after.count (index) == 1 ? after.at (index) : juce::String(), text) << "session " << index + 1;

            restart();
            EXPECT_EQ (record_of (target).fback, value) << describe (record_of (target));
            EXPECT_TRUE (stored (damaged).is_patch_image_empty (0));
            EXPECT_EQ (record_of (damaged).images[1], stored_sessions[damaged].images[1]);
        }

    // The musician's pick of a patch for that part, then of "Off", leaves the text behind.
    SCOPED_TRACE ("a patch picked, then Off");
    write_damaged (good, rows[0].text);
    restart();
    show_session_page();
    bar().load_preset (damaged, true);
    kf_test::pump_pending();
    ASSERT_EQ (bar().m_current, damaged);

    for (auto const pick : { 3, 0 })
    {
        session()->synth1_patch_list.select_grid_index (pick, juce::sendNotificationSync);
        kf_test::pump_pending();
    }

    auto const written = juce::parseXML (file);
    ASSERT_NE (written, nullptr);
    auto const* picked = written->getChildByAttribute ("index", juce::String (damaged));
    ASSERT_NE (picked, nullptr);
    EXPECT_FALSE (picked->hasAttribute (Reruzov_Session::image_attributes[0])) << picked->toString();
    EXPECT_EQ (picked->getStringAttribute (Reruzov_Session::image_attributes[1]),
               good.document->getChildByAttribute ("index", juce::String (damaged))->getStringAttribute (Reruzov_Session::image_attributes[1]));
}

// The plug-in's state carries the session's values beside the parts and no bank: a new instance
// given it has them, and neither the slot files nor the sessions change.
TEST_F (WindowStoredSessionTest, PluginStateBringsBackTheSessionValuesAndTouchesNoBank)
{
    stop();
    m_wrapper = juce::AudioProcessor::wrapperType_VST3;
    start_pages_quiet();
    fill_banks();
    auto const files = slot_files();
    auto const sessions = sessions_record();
    show_session_page();
    fback_slider().setValue (93, juce::sendNotificationSync);
    kf_test::pump_pending();

    juce::XmlElement state ("Knobforge");
    m_processor->get_app()->store_current_state (state);
    EXPECT_EQ (state.getChildByName ("Sessions"), nullptr) << "a plug-in's state keeps no session bank";

    for (auto* child : state.getChildIterator())
        for (auto* patch : child->getChildWithTagNameIterator ("Patch"))
            EXPECT_FALSE (patch->hasAttribute ("psm")) << child->getTagName();

    // A new instance over the same home is given the state, as a host reopening its project.
    stop();
    start_pages_quiet();
    ASSERT_NE ((int) fback().val, 93);
    m_processor->get_app()->restore_current_state (state, kel_audio_app::AudioApp_Base::Restore::patches
                                                              | kel_audio_app::AudioApp_Base::Restore::sound);
    kf_test::pump_pending();
    EXPECT_EQ ((int) fback().val, 93);
    expect_slot_files (files, "after the state");
    expect_sessions (sessions, "after the state");
}

} // namespace
