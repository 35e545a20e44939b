// What a part shows is what its slot holds, on a real screen (the standalone without a device,
// real X events, pictures from the X server), and what a step stores is what the next start
// shows: Synth 2 at a first start, and an audition closed without ">>".

#include "screen/ScreenFixture.h"
#include "kel_app/XmlText.h"

#include <gtest/gtest.h>

#include <map>

namespace
{

using kf_screen::Item;
using kf_screen::Layout;

// The dials of the page in view, by name and place (both synth pages put theirs alike), with the
// value each shows.
using Dials = std::map<juce::String, juce::String>;

class ScreenStoredPartsTest : public kf_screen::Fixture
{
protected:
    Dials dials()
    {
        last = session.settled();
        Dials shown;

        for (auto const& item : last.find_all ([] (Item const& i) { return i.kind.contains ("MySlider"); }))
            shown[item.name + " at " + item.bounds.getPosition().toString()] = item.text;

        return shown;
    }

    static int non_zero (Dials const& d)
    {
        return (int) std::count_if (d.begin(), d.end(), [] (auto const& kv) { return kv.second.getDoubleValue() != 0.0; });
    }

    // A part button of the selector bar, pressed, and its page showing.
    void show_part (juce::String const& part)
    {
        select (part);
        ASSERT_TRUE (wait ([&] (Layout const& l) {
            auto const* b = l.with_text_within (part, "Button", "Selector");
            return b != nullptr && b->has_flag ("on");
        })) << part;
    }

    juce::String filter_title()
    {
        auto const layout = session.settled();
        auto const* title = layout.with_name ("Section:Filter", "MyLabel");
        return title != nullptr ? title->text : juce::String ("(none)");
    }

    // Slot 1's file as a patch file of its own in the Documents folder: "A Res Eighty", Res at 80.
    juce::File write_audition_file()
    {
        std::unique_ptr<juce::XmlElement> root;
        auto const parsed = kel_app::parse_xml (slot_file (1).loadFileAsString(), root);
        EXPECT_TRUE (parsed.wasOk()) << parsed.getErrorMessage();

        if (root == nullptr)
            return {};

        auto* patch = root->getChildByName ("Patch");
        EXPECT_NE (patch, nullptr);

        if (patch == nullptr)
            return {};

        patch->setAttribute ("name", "A Res Eighty");
        auto* values = patch->getChildByName ("Parameters");

        if (values == nullptr)
            values = patch->createNewChildElement ("Parameters");

        values->setAttribute (res_attribute, 80);
        auto const file = session.home().getChildFile ("Documents").getChildFile ("A Res Eighty.xml");
        EXPECT_TRUE (file.replaceWithText (root->toString()));
        return file;
    }

    // How the slot files keep the filter's Res.
    static constexpr char const* res_attribute = "Filter_Res";

public:
    // Row "synth 2 at first start": Synth 2 shows the slot its bar names, "1: Init P1", as
    // Synth 1 does, not zeros; Store from Synth 2 keeps slot 1 what it is: after a restart both
    // parts show it still.
    void synth_2_at_first_start()
    {
        last = session.settled();
        ASSERT_NE (last.with_name ("PresetNames", "MultiCombo"), nullptr);
        EXPECT_EQ (last.with_name ("PresetNames", "MultiCombo")->text, "1: Init P1");
        auto const synth_1 = dials();
        ASSERT_GT (non_zero (synth_1), 5) << "Init P1 is not all zeros";

        show_part ("Synth 2");
        auto const synth_2 = dials();
        session.save ("stored_parts_synth_2_first_start");
        EXPECT_EQ (synth_2, synth_1) << "Synth 2 shows Init P1's values";
        EXPECT_GT (non_zero (synth_2), 5);
        EXPECT_FALSE (store_is_red());

        press ("Store");
        EXPECT_FALSE (store_is_red());

        restart();
        EXPECT_EQ (dials(), synth_1) << "Synth 1 after the restart";
        show_part ("Synth 2");
        EXPECT_EQ (dials(), synth_1) << "Synth 2 after the restart";
        session.save ("stored_parts_synth_2_after_restart");
    }

    // Row "audition closed": Faves, Audition, a file with Res at 80, Close: the editor holds the
    // audition as an edit of slot 1 (Res 80, "*Filter", Store red). Nothing was stored: after a
    // restart slot 1 and its file are what they were, Res its own value, nothing marked.
    void audition_closed()
    {
        auto const slot_res = slider_value ("Res");
        ASSERT_NE (slot_res, 80.0);
        auto const slot_text = slot_file (1).loadFileAsString();
        ASSERT_TRUE (slot_text.isNotEmpty());
        ASSERT_TRUE (write_audition_file().existsAsFile());

        press ("Full");
        select ("Faves");
        press ("Audition");
        ASSERT_TRUE (wait ([] (Layout const& l) { return l.find ([] (Item const& i) { return i.kind.contains ("FileTreeComponent"); }) != nullptr; }));
        last = session.settled();
        auto const tree = *last.find ([] (Item const& i) { return i.kind.contains ("FileTreeComponent"); });
        // The first row: the file, whose name sorts before the folders beside it.
        session.click ({ tree.bounds.getX() + 60, tree.bounds.getY() + 10 });
        ASSERT_TRUE (wait ([] (Layout const& l) { auto const* res = l.with_name ("Res", "MySlider");
                                                  return res != nullptr && res->text.getDoubleValue() == 80.0; }))
            << "the audition plays";
        session.save ("stored_parts_audition_playing");

        press ("Close");
        ASSERT_TRUE (wait ([] (Layout const& l) { return l.find ([] (Item const& i) { return i.kind.contains ("FileTreeComponent"); }) == nullptr; }));
        EXPECT_EQ (slider_value ("Res"), 80.0);
        EXPECT_EQ (filter_title(), "*Filter") << "the audition shows as a change";
        EXPECT_TRUE (store_is_red());
        session.save ("stored_parts_audition_closed");
        EXPECT_EQ (slot_file (1).loadFileAsString(), slot_text) << "nothing stored";

        restart();
        EXPECT_EQ (slot_file (1).loadFileAsString(), slot_text) << "slot 1 unchanged";
        EXPECT_EQ (slider_value ("Res"), slot_res);
        EXPECT_EQ (filter_title(), "Filter");
        EXPECT_FALSE (store_is_red());
        session.save ("stored_parts_audition_after_restart");
    }
};

// Each row starts the standalone on an empty home folder of its own.
struct Row
{
    char const* name;
    void (ScreenStoredPartsTest::*steps)();
};

Row const rows[] = {
    { "synth_2_at_first_start", &ScreenStoredPartsTest::synth_2_at_first_start },
    { "audition_closed", &ScreenStoredPartsTest::audition_closed },
};

class ScreenStoredParts : public ScreenStoredPartsTest, public ::testing::WithParamInterface<Row>
{
};

TEST_P (ScreenStoredParts, WhatAPartShowsIsItsSlotAndWhatARestartBringsBack)
{
    (this->*GetParam().steps)();
}

INSTANTIATE_TEST_SUITE_P (Rows, ScreenStoredParts, ::testing::ValuesIn (rows),
                          [] (auto const& row) { return std::string (row.param.name); });

} // namespace
