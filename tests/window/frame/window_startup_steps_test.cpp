// What the Reruzov window's start-up leaves, in the running window on the emulated device: the
// morph and randomise panels' patch lists reading every name whole, no zoom of its own read
// by a control-surface build, the V-Macros of the patch the start-up loads, the logo's shape and
// the information labels, the window's answer to a picked control, and the warning of a start
// whose documents folder is missing.

#include "kel_app/AppState.h"
#include "kel_gui/perform/MorphControls.h"
#include "kel_gui/perform/RandControls.h"
#include "kel_gui/presets/Presets_UI.h"
#include "kel_gui/vmod/VMacro.h"
#include "kel_gui/vmod/VMacroTab.h"
#include "kel_gui/vmod/VMacros.h"
#include "kel_midi/vmod/VMacro.h"
#include "support/views/Legibility.h"
#include "support/views/ReruzovPages.h"

#include <gtest/gtest.h>

namespace
{

using kel_gui::MainGUI_Base;
using Mapping = kel_app::Mapping_Interface;
using Rename = kel_app::Preset_Interface::Rename;

class WindowStartupStepsTest : public kf_test::ReruzovPagesTest
{
protected:
    void SetUp() override { start_pages(); }

    juce::PropertiesFile& settings() const { return *m_processor->get_app()->get_app_state().get_settings_file(); }
    kel_gui::VMacros& vmacros() const { return *gui()->get_vmacros(); }
};

//==============================================================================
// The morph and randomise panels' patch lists

// Their cells are as wide as the widest name, 50 at least: every slot's name reads whole in the
// open list ("10: Init P10" as "1: Init P1"), eight columns of them open over the page, and a
// renamed slot's name too long for eight such cells in the window leaves the list inside it.
TEST_F (WindowStartupStepsTest, MorphAndRandomisePatchListsShowEveryNameInsideTheWindow)
{
    open_from_full (MainGUI_Base::item_rand_morph);
    auto& morph = gui()->get_morph_controls();
    auto& rand = gui()->get_rand_controls();
    ASSERT_TRUE (shown (morph));
    auto& open = morph.m_preset1_combo.get_grid();
    auto const in_window = [&] { return gui()->getLocalArea (open.getParentComponent(), open.getBounds()); };

    for (auto* list : { &morph.m_preset1_combo, &morph.m_preset2_combo, &rand.m_preset1_combo, &rand.m_preset2_combo })
    {
        SCOPED_TRACE (list->getName().toStdString());
        auto& grid = list->get_grid();
        EXPECT_TRUE (grid.get_options().fit_width);
        EXPECT_GE (grid.get_cell_w(), (int) juce::Font (15.0f).getStringWidthFloat ("64: Init P64"));
    }

    morph.m_preset1_combo.showPopup();
    kf_test::pump_pending();
    ASSERT_TRUE (open.isVisible());
    EXPECT_EQ (open.get_used_columns(), 8);
    EXPECT_EQ (kf_test::cut_texts (open).joinIntoString ("\n"), "") << "every name reads whole";
    EXPECT_TRUE (gui()->getLocalBounds().contains (in_window())) << in_window().toString();
    shoot (*gui(), "morph_patch_list.png");
    morph.m_preset1_combo.hidePopup();

    slot (2).set_name ("A very long patch name that goes on and on and on", Rename::name_only);
    gui()->get_patch_bar()->set_preset_names (true);
    kf_test::pump_pending();
    morph.m_preset1_combo.showPopup();
    kf_test::pump_pending();
    EXPECT_TRUE (gui()->getLocalBounds().contains (in_window())) << "after a long name: " << in_window().toString();
    EXPECT_GE (open.get_cell (0)->getWidth(), 50);
    morph.m_preset1_combo.hidePopup();
}

//==============================================================================
// The zoom of a control-surface build

// A zoom kept in the settings is read at start; a control-surface build ("kfcontrol") reads no
// zoom key and writes none, so its window starts unzoomed and the key stays as it was.
TEST_F (WindowStartupStepsTest, AControlSurfaceBuildReadsNoZoomKey)
{
    settings().setValue ("zoom_", 1.25);
    settings().saveIfNeeded();
    stop();
    start_pages();
    EXPECT_FLOAT_EQ (gui()->get_zoom(), 1.25f) << "an ordinary start reads the key";

    stop();
    start (Mode::reruzov, [this] (kf_test::EmulatedDevice&) {
        m_processor->get_app()->get_app_state().set_switch ("kfcontrol", true);
    });
    ASSERT_NE (gui(), nullptr);
    EXPECT_FLOAT_EQ (gui()->get_zoom(), 1.0f) << "the key is not read";
    gui()->store_props (settings());
    EXPECT_DOUBLE_EQ (settings().getDoubleValue ("zoom_"), 1.25) << "nor written";
}

//==============================================================================
// The V-Macros of the patch loaded at start

// The first slot's V-Macros (a destination with its range and depth, a name) are what the
// V-Macro page and the engine hold after a start, before anything else is loaded.
TEST_F (WindowStartupStepsTest, TheVMacrosOfThePatchLoadedAtStartAreThePagesAndTheEngines)
{
    auto* cutoff = m_params->get_param_ ("/s1/filter/cutoff");
    ASSERT_NE (cutoff, nullptr);
    auto const dest = vmacros().dest_params.indexOf (cutoff);
    ASSERT_GT (dest, 0);
    auto* bar = gui()->get_patch_bar();
    ASSERT_NE (bar, nullptr);

    // The musician sets up V-Macro 3 on the first slot and stores it.
    bar->load_preset (0, false, false, false);
    kf_test::pump_pending();
    auto& combo = vmacros().vmacros[2]->get_tab (0)->get_dest_control()->combo;
    combo.selection_clicked (&combo.get_grid(), dest, vmacros().dest_names[dest], 0);
    kf_test::pump_pending();
    vmacros().vmacros[2]->get_tab (0)->get_slider (kel_gui::VMacroTab::control_depth)->setValue (77, juce::sendNotificationSync);
    vmacros().vmacros[2]->name_label.setText ("Sweep", juce::sendNotificationSync);
    ASSERT_EQ (m_hub->get_vmacro (2)->name, "Sweep");
    bar->buttonClicked (&bar->m_store);
    kf_test::pump_pending();

    stop();
    start_pages();
    ASSERT_TRUE (vmacros().ready);
    auto const& engine = *m_hub->get_vmacro (2);
    EXPECT_EQ (engine.dests[0].param, m_params->get_param_ ("/s1/filter/cutoff")) << "the engine drives the stored destination";
    EXPECT_EQ (engine.dests[0].depth, 77);
    EXPECT_EQ (engine.name, "Sweep");
    EXPECT_TRUE (engine.custom_name);
    EXPECT_EQ (vmacros().vmacros[2]->get_tab (0)->current_dest, vmacros().dest_params.indexOf (m_params->get_param_ ("/s1/filter/cutoff")))
        << "the page shows it";
    EXPECT_EQ (m_hub->get_vmacro (0)->dests[0].param, nullptr) << "the others stay empty";
}

//==============================================================================
// The logo and the information labels

// On the desktop the logo is drawn 1.2 times as high as it is wide; without "show_info" the
// five information labels are not the window's children, yet the first three tell the display
// and start-up sizes and the last two are empty.
TEST_F (WindowStartupStepsTest, TheLogoIsStretchedAndTheInformationLabelsAreFilled)
{
    auto& w = *gui();
    EXPECT_EQ (w.get_logo().getTransform(), juce::AffineTransform::scale (1.0f, 1.2f));
    EXPECT_TRUE (w.get_logo().isVisible());
    EXPECT_EQ (w.get_logo().getParentComponent(), &w);

    auto const* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay();
    ASSERT_NE (display, nullptr);
    auto const startup = kel_app::AppState::m_startup_bounds;
    juce::StringArray const expected {
        "w:" + juce::String (display->totalArea.getWidth()) + "," + juce::String (startup.getWidth()),
        "h:" + juce::String (display->totalArea.getHeight()) + "," + juce::String (startup.getHeight()),
        "d:" + juce::String (display->dpi) + ",s:" + juce::String (display->scale), "", ""
    };

    for (int i = 0; i < 5; ++i)
    {
        SCOPED_TRACE (i);
        auto& label = w.get_info_label (i);
        EXPECT_EQ (label.getParentComponent(), nullptr);
        EXPECT_EQ (label.getText(), expected[i]);
    }
}

//==============================================================================
// A picked control

// The window answers a pick for an XY pad axis as handled and no other; the answer changes
// nothing: the picked knob's parameter keeps its randomise and morph marks, the page stays.
TEST_F (WindowStartupStepsTest, TheWindowTakesOnlyXYPicksAndChangesNothing)
{
    auto& w = *gui();
    auto* cutoff = m_params->get_param_ ("/s1/filter/cutoff");
    ASSERT_TRUE (cutoff != nullptr && cutoff->control != nullptr);
    auto const rand_b = cutoff->rand_b;
    auto const morph_include = cutoff->morph_include;
    auto const mode = w.get_view_mode();

    for (int m = Mapping::MAPPING_NONE; m <= Mapping::MAPPING_SELECT; ++m)
    {
        SCOPED_TRACE (m);
        auto& target = static_cast<Mapping&> (w);
        EXPECT_EQ (target.control_selected (cutoff->control, (Mapping::MappingMode) m, 1, 0), m == Mapping::MAPPING_XY);
        EXPECT_EQ (cutoff->rand_b, rand_b);
        EXPECT_EQ (cutoff->morph_include, morph_include);
        EXPECT_EQ (w.get_view_mode(), mode);
    }
}

//==============================================================================
// A documents folder on a disk that is not mounted

enum class Disk { mounted, not_mounted };

struct Documents_Row
{
    char const* name;
    Disk disk;
    juce::AudioProcessor::WrapperType wrapper;
};

void PrintTo (Documents_Row const& row, std::ostream* out)
{
    *out << row.name;
}

// The user's folders name "media/disk/Docs" of the home, whose mount point "media/disk" is there.
class WindowMissingDocumentsTest : public kf_test::ReruzovPagesTest, public ::testing::WithParamInterface<Documents_Row>
{
protected:
    void SetUp() override
    {
        auto const conf = m_home.path().getChildFile (".config/user-dirs.dirs");
        ASSERT_TRUE (conf.create().wasOk());
        ASSERT_TRUE (conf.replaceWithText ("XDG_DOCUMENTS_DIR=\"$HOME/media/disk/Docs\"\n"));
        ASSERT_TRUE (mount_point().createDirectory());

        if (GetParam().disk == Disk::mounted)
            ASSERT_TRUE (named().createDirectory());

        m_wrapper = GetParam().wrapper;
        start_pages();
    }

    juce::File mount_point() const { return m_home.path().getChildFile ("media/disk"); }
    juce::File named() const { return mount_point().getChildFile ("Docs"); }

    std::vector<kf_test::FakeDialogs::Record> warnings() const
    {
        std::vector<kf_test::FakeDialogs::Record> shown;

        for (auto const& r : m_dialogs->records())
            if (r.kind == kel_platform::Dialogs::Kind::warning)
                shown.push_back (r);

        return shown;
    }
};

// Not mounted: the start says which folder is missing and where the patches are kept this
// time, once, in the window and in the log; the slot files are written there, and the mount
// point stays empty. Mounted: the folder named is the storage's, and nothing is said.
TEST_P (WindowMissingDocumentsTest, TheStartSaysWhereThePatchesAreKeptThisTime)
{
    auto const documents = GetParam().disk == Disk::mounted ? named() : m_home.documents();
    auto const root = documents.getChildFile ("Tarnwick/Knobforge-Reruzov");
    EXPECT_EQ (juce::File (m_processor->get_app()->get_storage_root()), root);

    auto const slots = root.getChildFile ("patches");
    EXPECT_EQ (slots.getNumberOfChildFiles (juce::File::findFiles, "Patch_*.xml"), m_bank->size());
    EXPECT_TRUE (slots.getChildFile ("Patch_63.xml").existsAsFile());

    auto const log = documents.getChildFile ("Tarnwick/knobforge.txt").loadFileAsString();
    auto const shown = warnings();

    if (GetParam().disk == Disk::mounted)
    {
        EXPECT_TRUE (shown.empty());
        EXPECT_FALSE (log.contains ("Documents Folder Not Found"));
        EXPECT_FALSE (m_home.documents().exists());
        return;
    }

    auto const missing = named().getFullPathName();
    auto const text = "The documents folder is not there (is its disk not mounted?):\n" + missing
                      + "\n\nThis time the patches are kept in:\n" + root.getFullPathName()
                      + "\n\nWhat you store now stays there; the bank in the missing folder comes back at the "
                        "first start after the folder does.";
    ASSERT_EQ (shown.size(), 1u);
    EXPECT_EQ (shown[0].title, "Documents Folder Not Found");
    EXPECT_EQ (shown[0].text, text);
    // The log's line is whole: its line breaks become spaces.
    EXPECT_TRUE (log.contains ("Documents Folder Not Found: The documents folder is not there (is its disk not "
                               "mounted?): " + missing + " This time the patches are kept in: " + root.getFullPathName()
                               + " What you store now stays there; the bank in the missing folder comes back at the "
                                 "first start after the folder does.\n")) << log;
    EXPECT_TRUE (mount_point().findChildFiles (juce::File::findFilesAndDirectories, true, "*",
                                               juce::File::FollowSymlinks::no).isEmpty());
}

INSTANTIATE_TEST_SUITE_P (
    Disks, WindowMissingDocumentsTest,
    ::testing::Values (Documents_Row { "NotMounted", Disk::not_mounted, juce::AudioProcessor::wrapperType_Undefined },
                       Documents_Row { "NotMountedPlugin", Disk::not_mounted, juce::AudioProcessor::wrapperType_VST3 },
                       Documents_Row { "Mounted", Disk::mounted, juce::AudioProcessor::wrapperType_Undefined }),
    [] (::testing::TestParamInfo<Documents_Row> const& row) { return std::string (row.param.name); });

} // namespace
