// "Changed" as the running Reruzov window answers it on the emulated device: the controls' marks
// after every turn of the dials, a V-Macro name while the bar names a session, and the reference
// a part switch compares the part with by the time it rechecks.

#include "kel_gui/labelled/LabelSlider.h"
#include "kel_gui/presets/Presets_UI.h"
#include "kel_gui/vmod/VMacros.h"
#include "kel_midi/vmod/VMacro.h"
#include "support/views/ReruzovPages.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace
{

using Marks = kel_midi::Parameters::Marks;
using Refresh = kel_app::MainGUI_Interface::Dirty_Refresh;
using kf_test::pump_pending;

class WindowChangedAnswerTest : public kf_test::ReruzovPagesTest
{
protected:
    void SetUp() override
    {
        start_pages();
        mark_all_clean();
        gui()->update_dirty_state (Refresh::sections | Refresh::notify);
        pump_pending();
        m_dialogs->clear();
    }

    kel_gui::Presets_UI& bar() const { return *gui()->get_patch_bar(); }

    // The editor holds the device's patch, which differs from the slot: here every parameter
    // starts at its reference, and every V-Macro at its patch's name.
    void mark_all_clean() const { mark_all_clean_against (slot (bar().m_current)); }

    void click (juce::Button& b)
    {
        b.triggerClick();
        pump_pending();
    }
};

//==============================================================================================
// The controls' marks

// A dial of the first synth page: its slider, its parameter and where it sits in the registry,
// whose order the comparison walks.
struct Dial
{
    kel_gui::LabelSlider* control = nullptr;
    kel_midi::Parameter* param = nullptr;
    long order = 0;
    double at_slot = 0.0;   // the slider's position while the parameter holds the slot's value
};

TEST_F (WindowChangedAnswerTest, WithMarksShownEveryDialsMarkFollowsItsOwnValueAfterEveryTurn)
{
    auto* filter = section_titled (*page (0), "Filter");
    ASSERT_NE (filter, nullptr);
    auto const& all = m_params->get_params();
    std::vector<Dial> dials;

    for (int i = 0; i < filter->num_controls(); ++i)
    {
        auto* p = filter->get_params()[i];
        auto* knob = dynamic_cast<kel_gui::LabelSlider*> (filter->get_control (i));

        if (p != nullptr && knob != nullptr && p->control == knob && (p->in_bulk_a || p->in_bulk_b)
            && kel_midi::Parameters::has_default (*p) && knob->slider.getMinimum() < knob->slider.getMaximum())
            dials.push_back ({ knob, p, std::distance (all.begin(), std::find (all.begin(), all.end(), p)), knob->slider.getValue() });
    }

    std::sort (dials.begin(), dials.end(), [] (Dial const& a, Dial const& b) { return a.order < b.order; });
    ASSERT_GE (dials.size(), 3u);
    dials.resize (3);

    auto const mark_of = [] (Dial const& d)
    {
        return d.control->caption.findColour (juce::Label::backgroundColourId) == juce::Colour (kel_gui::LabeledControl::dirty_colour);
    };

    enum class Move { turn, back };
    struct Step { Move move; size_t dial; };
    struct Case { char const* what; std::vector<Step> steps; };

    Case const cases[] = {
        { "later, earlier, later back", { { Move::turn, 2 }, { Move::turn, 0 }, { Move::back, 2 } } },
        { "earlier, later, earlier back", { { Move::turn, 0 }, { Move::turn, 2 }, { Move::back, 0 } } },
        { "three, the middle back first", { { Move::turn, 0 }, { Move::turn, 1 }, { Move::turn, 2 },
                                            { Move::back, 1 }, { Move::back, 0 }, { Move::back, 2 } } },
        { "three, back from the last", { { Move::turn, 1 }, { Move::turn, 2 }, { Move::turn, 0 },
                                         { Move::back, 2 }, { Move::back, 1 }, { Move::back, 0 } } },
    };

    for (auto const& c : cases)
    {
        SCOPED_TRACE (c.what);
        for (auto& d : dials)
            d.control->slider.setValue (d.at_slot, juce::sendNotificationSync);

        pump_pending();
        std::vector<bool> differs (dials.size(), false);   // this test's own record
        m_params->values_differ_from_slot (Marks::set);

        for (size_t s = 0; s < c.steps.size(); ++s)
        {
            SCOPED_TRACE ("step " + std::to_string (s));
            auto const& step = c.steps[s];
            auto& d = dials[step.dial];
            auto& slider = d.control->slider;
            auto const away = d.at_slot == slider.getMaximum() ? slider.getMinimum() : slider.getMaximum();
            slider.setValue (step.move == Move::turn ? away : d.at_slot, juce::sendNotificationSync);
            pump_pending();
            differs[step.dial] = step.move == Move::turn;
            ASSERT_EQ (d.param->val.load() != d.param->stored_val, differs[step.dial]) << "the dial moves its parameter";

            auto const answer = m_params->values_differ_from_slot (Marks::set);
            pump_pending();
            EXPECT_EQ (answer, std::any_of (differs.begin(), differs.end(), [] (bool b) { return b; }));

            for (size_t i = 0; i < dials.size(); ++i)
                EXPECT_EQ (mark_of (dials[i]), differs[i]) << dials[i].param->key;
        }
    }
}

//==============================================================================================
// A V-Macro name and the session

TEST_F (WindowChangedAnswerTest, AVMacroNameCountsOnlyWhileTheBarNamesASynthPatch)
{
    auto& renamed = *gui()->get_vmacros()->vmacros[2];
    renamed.name_label.setText ("Wobble", juce::sendNotificationSync);
    pump_pending();
    ASSERT_TRUE (m_params->is_dirty());
    ASSERT_TRUE (bar().is_dirty());

    // The renamed macro changed the synth part: leaving it asks, and the musician goes on.
    m_dialogs->script (0);
    click (gui()->session_button);
    ASSERT_EQ (gui()->get_selected_synth(), kel_kf::Reruzov::MainGUI::part_session);
    ASSERT_EQ (m_dialogs->records().size(), 1u);
    EXPECT_TRUE (m_dialogs->last().title.startsWith ("Discard Changes"));

    // The session holds its slot's values: Store is not red and nothing asks to discard.
    EXPECT_FALSE (m_params->is_dirty());
    EXPECT_FALSE (gui()->is_patch_dirty());
    EXPECT_FALSE (bar().is_dirty());
    click (gui()->session_button);   // asked for even while it shows
    EXPECT_EQ (m_dialogs->records().size(), 1u) << "no discard question for an unchanged session";

    // Back on the synth part the name still counts against the part's slot.
    click (gui()->synth1_button);
    exchange();
    pump_pending();
    ASSERT_EQ (gui()->get_selected_synth(), kel_kf::Reruzov::MainGUI::part_synth1);
    EXPECT_TRUE (m_params->vmacro_name_differs_from_slot (2));
    EXPECT_TRUE (m_params->is_dirty());
    EXPECT_TRUE (gui()->is_patch_dirty());
    EXPECT_TRUE (bar().is_dirty());
    EXPECT_TRUE (renamed.is_name_dirty());
}

//==============================================================================================
// The part switch

// What the registry compares a watched parameter with, and the part it walks, at each recheck.
struct Recheck_Recorder : kel_midi::Parameters::Listener
{
    Recheck_Recorder (kel_midi::Parameter const& p, kel_midi::MIDIProcessor const& h) : watched (p), hub (h) {}
    void pl_show_dirty (bool, kel_app::Parameter_Interface*) override
    {
        references.push_back (watched.stored_val);
        instances.push_back (hub.get_current_instance());
    }

    kel_midi::Parameter const& watched;
    kel_midi::MIDIProcessor const& hub;
    std::vector<int> references;
    std::vector<int> instances;
};

TEST_F (WindowChangedAnswerTest, APartSwitchRechecksOnlyOnceThePartsReferenceIsTheBarsSlot)
{
    // The second part holds a patch, so the bar compares it with its slot when it shows.
    m_params->set_part_loaded (1);
    auto& watched = param ("/s2/filter/cutoff");
    gui()->compare_part_with_slot (1);
    auto const reference = watched.stored_val;
    watched.stored_val = reference == (int) watched.min ? (int) watched.min + 1 : (int) watched.min;

    Recheck_Recorder recorder (watched, *m_hub);
    m_params->add_listener (&recorder);
    click (gui()->synth2_button);
    m_params->remove_listener (&recorder);

    ASSERT_EQ (gui()->get_selected_synth(), kel_kf::Reruzov::MainGUI::part_synth2);
    EXPECT_EQ (watched.stored_val, reference);
    ASSERT_FALSE (recorder.references.empty());

    for (size_t i = 0; i < recorder.references.size(); ++i)
    {
        SCOPED_TRACE ("recheck " + std::to_string (i));
        EXPECT_EQ (recorder.references[i], reference) << "compared with the part's old reference";
        EXPECT_EQ (recorder.instances[i], 1) << "walked the part left";
    }
}

} // namespace
