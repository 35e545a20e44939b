// The session page of the Reruzov window on an emulated device: what loading a session recalls
// on the synth parts (program changes apart in time, or the stored patch images), when it
// recalls nothing, and how the patch-load lists store a choice in the session.

#include "kel_kfmod_reruzov/MIDIProcessor.h"
#include "kel_kfmod_reruzov/Reruzov_Session.h"
#include "support/views/ReruzovPages.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace
{

using Bytes = kf_test::EmulatedDevice::Bytes;
using kel_kf::Reruzov::Reruzov_Session;

class WindowSessionPageTest : public kf_test::ReruzovPagesTest
{
protected:
    void SetUp() override
    {
        start_pages();
        m_hub->ignore_session_patch = false;
    }

    ~WindowSessionPageTest() override { juce::ModifierKeys::currentModifiers = {}; }

    Reruzov_Session& stored (int index)
    {
        return *dynamic_cast<Reruzov_Session*> (gui()->get_session_bank().get (index, kel_app::Presets_Interface::Lookup::load));
    }

    std::vector<Bytes> load (int index, bool quiet)
    {
        return after ([&] { session()->preset_changed (0, index, "Session " + juce::String (index), quiet); });
    }

    // A patch image of the bank's slot with a recognisable first byte of its values.
    void give_image (int synth, int slot)
    {
        auto& image = stored (3).patch_images[(size_t) synth];
        auto& patch = this->slot (slot);
        ASSERT_EQ (patch.sysex_buf.get_image_length(), image.get_image_length());
        image.set_image (patch.sysex_buf.get_image(), patch.sysex_buf.get_image_length());
        image.get_image()[image.get_image_length() - 1] = 0x11;
    }
};

// Prog mode sends program change pc - 1 on each synth's channel that has a program, the
// second only after its gap on the page's timer.
TEST_F (WindowSessionPageTest, ProgRecallSendsProgramsApart)
{
    auto& s = stored (2);
    s.patch_store_mode = kel_kf::Reruzov::patch_store_prog;
    s.program_1 = 5;
    s.program_2 = 0;
    // The test steps the gap's timer itself.
    session()->recall_gap = 60 * 60 * 1000;
    EXPECT_EQ (load (2, false), (std::vector<Bytes> { { 0xb0, 0x20, 0x00 }, { 0xc0, 0x04 } }));

    // Let the gap after the first recall pass.
    session()->timerCallback();
    s.program_2 = 9;
    EXPECT_EQ (load (2, false), (std::vector<Bytes> { { 0xb0, 0x20, 0x00 }, { 0xc0, 0x04 } }));
    EXPECT_TRUE (session()->is_recall_pending());
    EXPECT_EQ (after ([this] { session()->timerCallback(); }), (std::vector<Bytes> { { 0xb1, 0x20, 0x00 }, { 0xc1, 0x08 } }));
    EXPECT_FALSE (session()->is_recall_pending());
    EXPECT_EQ (session()->synth1_patch_list.getText(), "5");
    EXPECT_EQ (session()->synth2_patch_list.getText(), "9");
}

// Patch mode sends each stored image that is not empty to its synth's edit buffer.
TEST_F (WindowSessionPageTest, PatchRecallSendsTheStoredImages)
{
    auto& s = stored (3);
    s.patch_store_mode = kel_kf::Reruzov::patch_store_patch;
    give_image (0, 0);
    auto const got = load (3, false);
    ASSERT_EQ (got.size(), 1u);
    EXPECT_EQ (got[0][0], 0xf0);
    EXPECT_EQ (got[0][got[0].size() - 2], 0x11);
}

// Quiet, Shift held or "ignore_session_patch": nothing is sent, the page still follows.
TEST_F (WindowSessionPageTest, SilentLoadsStillFollowTheSession)
{
    auto& s = stored (4);
    s.patch_store_mode = kel_kf::Reruzov::patch_store_prog;
    s.program_1 = 3;

    struct Case
    {
        char const* what;
        std::function<void()> arrange;
        bool quiet;
    };

    Case const cases[] = {
        { "quiet", [] {}, true },
        { "shift", [] { juce::ModifierKeys::currentModifiers = juce::ModifierKeys (juce::ModifierKeys::shiftModifier); }, false },
        { "ignore", [this] { m_hub->ignore_session_patch = true; }, false },
    };

    for (auto const& c : cases)
    {
        SCOPED_TRACE (c.what);
        m_hub->session_number = -1;
        c.arrange();
        EXPECT_TRUE (load (4, c.quiet).empty());
        EXPECT_EQ (session()->get_current_session_index(), 4);
        EXPECT_EQ (session()->session_name_editor.getText(), "Session 4");
        EXPECT_EQ (session()->synth1_patch_list.getText(), "3");
        EXPECT_EQ (m_hub->session_number.load(), 4);
        juce::ModifierKeys::currentModifiers = {};
        m_hub->ignore_session_patch = false;
        session()->timerCallback();
    }
}

// The lists store a choice in the session and send nothing.
TEST_F (WindowSessionPageTest, ListsStoreTheirChoice)
{
    auto& s = stored (5);
    session()->preset_changed (0, 5, "Five", true);
    auto& mode = session()->patch_load_mode_list;

    mode.select_grid_index (kel_kf::Reruzov::patch_store_patch, juce::sendNotificationSync);
    EXPECT_EQ (s.patch_store_mode, kel_kf::Reruzov::patch_store_patch);
    EXPECT_TRUE (session()->synth1_patch_list.isEnabled());
    EXPECT_EQ (session()->synth1_patch_list.getNumItems(), 1 + m_bank->size());

    // The last patch of the bank is offered and taken, as its values make it (its own image is
    // not built yet); one beyond it is refused.
    auto const last = m_bank->size();
    auto& source = this->slot (last - 1).sysex_buf;
    ASSERT_TRUE (source.has_image());
    ASSERT_TRUE (std::all_of (source.get_image(), source.get_image() + source.get_image_length(), [] (juce::uint8 b) { return b == 0; }));
    auto const got = after ([&] { session()->set_preset (0, last); });
    EXPECT_TRUE (got.empty());
    EXPECT_FALSE (s.is_patch_image_empty (0));
    ASSERT_GE (this->slot (last - 1).to_sysex(), 0);
    EXPECT_TRUE (std::equal (source.get_image(), source.get_image() + source.get_image_length(), s.patch_images[0].get_image()));
    auto const before = std::vector<juce::uint8> (s.patch_images[0].get_image(),
                                                   s.patch_images[0].get_image() + s.patch_images[0].get_image_length());
    session()->set_preset (0, last + 1);
    EXPECT_TRUE (std::equal (before.begin(), before.end(), s.patch_images[0].get_image()));

    // "Off" clears the image once.
    s.patch_images[0].get_image()[0] = 1;
    session()->set_preset (0, 0);
    EXPECT_TRUE (s.is_patch_image_empty (0));

    mode.select_grid_index (kel_kf::Reruzov::patch_store_prog, juce::sendNotificationSync);
    session()->set_preset (1, 12);
    EXPECT_EQ (s.program_2, 12);
    mode.select_grid_index (kel_kf::Reruzov::patch_store_off, juce::sendNotificationSync);
    EXPECT_FALSE (session()->synth1_patch_list.isEnabled());
    EXPECT_FALSE (session()->synth2_patch_list.isEnabled());
}

// A fresh start shows the session's levels at their defaults, as an Init Session holds them (the
// emulated device sends no session), and a Store of session 1 writes them so: the stored session
// does not silence the device when it is loaded.
TEST_F (WindowSessionPageTest, FreshStartShowsAndStoresTheLevelsAtTheirDefaults)
{
    static constexpr char const* levels[] = { "/ss/mixer/synth1", "/ss/mixer/synth2", "/ss/drum1/level",
                                              "/ss/drum2/level",  "/ss/drum3/level",  "/ss/drum4/level" };

    for (auto const* key : levels)
    {
        SCOPED_TRACE (key);
        EXPECT_EQ (param (key).default_val, 100);
        EXPECT_EQ (param (key).value_or_default(), 100) << "the live value";
        EXPECT_EQ (stored (0).get_val (key, -1, "t"), 100) << "the Init Session";
    }

    // Session 1 stored from the session page, as a musician stores it.
    if (m_params->is_dirty())
        m_dialogs->script (0);

    gui()->session_button.triggerClick();
    kf_test::pump_pending();
    m_dialogs->clear_script();
    ASSERT_EQ (gui()->get_reruzov_view_mode(), ViewMode::session);
    auto& bar = *gui()->get_patch_bar();
    ASSERT_EQ (bar.m_current, 0);
    bar.m_store.triggerClick();
    kf_test::pump_pending();

    auto const file = juce::parseXML (gui()->get_sessions_file());
    ASSERT_NE (file, nullptr) << "the sessions file reads";
    auto const* first = file->getChildByAttribute ("index", "0");
    ASSERT_NE (first, nullptr) << file->toString();
    auto const* values = first->getChildByName ("Parameters");

    // A value at its default is left out of the file; any other is written as it is.
    for (auto const* key : levels)
    {
        SCOPED_TRACE (key);
        auto const& name = param (key).short_xml_name;
        auto const written = values != nullptr ? values->getStringAttribute (name, "100") : juce::String ("100");
        EXPECT_EQ (written, "100") << name << " in " << first->toString();
    }
}

// A session index outside the bank changes nothing.
TEST_F (WindowSessionPageTest, SessionOutsideTheBankIsIgnored)
{
    session()->preset_changed (0, 1, "One", true);
    session()->preset_changed (0, 40, "Nowhere", false);
    session()->preset_changed (0, -1, "Nowhere", false);
    EXPECT_EQ (session()->get_current_session_index(), 1);
    EXPECT_EQ (session()->get_current_session(), &stored (1));
}

} // namespace
