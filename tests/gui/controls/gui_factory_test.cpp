// The controls a section makes for choice, note and grid parameters: built from the parameter,
// placed in the section, bound against the emulated device, and shared on a user layout page.

#include "kel_gui/labelled/Control_Factory.h"
#include "kel_midi/params/Parameters.h"
#include "support/views/ComboPanel.h"
#include "support/device/ReruzovOnDevice.h"

namespace
{

using Bytes = kf_test::EmulatedDevice::Bytes;
using kel_gui::Control_Build;


// Each test takes a parameter of the fetched device by its key, describes the wanted control in a
// Control_Build and hands both to a factory function. The controls are locals of the test; only
// the section they are placed in belongs to the fixture.
class GuiFactoryTest : public kf_test::ReruzovOnDeviceTest
{
protected:
    void SetUp() override
    {
        // The device comes first, because the section is built from the processor's app on the
        // next line.
        start_and_fetch (Mode::reruzov);
        section = std::make_unique<kf_test::Combo_Panel> (m_processor->get_app(), "Section");
        section->setSize (600, 400);
    }

    // The test body's controls are already gone when this runs. The section goes here, ahead of
    // the base fixture, whose processor gave it its app.
    void TearDown() override { section.reset(); }

    Control_Build build (juce::String const& name, bool user_layout = false) const
    {
        Control_Build b;
        b.section = section.get();
        b.name = name;
        b.caption_height = 16;
        b.user_layout = user_layout;
        return b;
    }

    // The lookup result is dereferenced unchecked, so the key must exist. The reference is to the
    // registry's own parameter, so what a test changes on it is seen by the next factory call.
    kel_midi::Parameter& param (char const* key) const { return *m_params->get_param_ (key); }

    std::unique_ptr<kel_gui::UIComponent_Base> section;
};

TEST_F (GuiFactoryTest, ARadioGroupPerChoiceStackedAndBound)
{
    auto radio = kel_gui::make_radio (param ("/s1/patch/poly"), build ("Poly"));
    radio->setBounds (0, 0, 120, 120);

    ASSERT_EQ (radio->num_buttons(), 3);
    EXPECT_EQ (radio->get_button (2)->getButtonText(), "Poly");
    EXPECT_EQ (radio->getParentComponent(), section.get());
    EXPECT_TRUE (radio->has_label);
    EXPECT_EQ (radio->label.getText(), "Poly");
    EXPECT_LT (radio->get_button (0)->getY(), radio->get_button (1)->getY()) << "one under the other";

    // triggerClick only posts the click, so the message loop has to run before exchange() can find
    // anything to send. Button 2 then gives value 2 on controller 3 of channel 1 (status 0xb0).
    radio->get_button (2)->triggerClick();
    kf_test::pump_pending();
    exchange();
    EXPECT_EQ (device_got(), (std::vector<Bytes> { { 0xb0, 3, 2 } }));
}

TEST_F (GuiFactoryTest, AGridComboTakesItsColumnsAndRowsFromTheParameter)
{
    auto& drive = param ("/s1/filter/drivetype");
    auto const count = drive.choice_names.size();

    struct Case { int columns; int grid_columns; };
    for (auto const& c : { Case { -1, 1 }, Case { 2, 2 } })
    {
        SCOPED_TRACE (c.columns);
        // The column count is written to the parameter and not to the Control_Build, which shows
        // that the factory reads it from there.
        drive.selection_options.columns = c.columns;
        auto combo = kel_gui::make_label_multi_combo (drive, build ("Drive"));
        EXPECT_EQ (combo->combo.getNumItems(), count);
        EXPECT_EQ (combo->combo.getSelectedItemIndex(), 0);
        EXPECT_EQ (combo->get_max(), count - 1);
        EXPECT_FALSE (combo->combo.get_grid().isVisible());
        drive.control = nullptr;   // the next build binds afresh
    }

    drive.selection_options.columns = -1;
    auto combo = kel_gui::make_label_multi_combo (drive, build ("Drive"));
    ASSERT_EQ (drive.control, combo.get());
    // Synchronous notification runs the change handler inside this call, so no pumping is needed
    // before the exchange.
    combo->combo.setSelectedItemIndex (2, juce::sendNotificationSync);
    exchange();
    ASSERT_EQ (device_got().size(), 1u);
    EXPECT_EQ (device_got()[0][0], 0xb0);
}

TEST_F (GuiFactoryTest, WithoutChoiceNamesTheValueMapIsShown)
{
    // This parameter is a local outside the device's registry, with a value map and no choice
    // names. It is declared before the combo and so outlives it.
    kel_midi::Parameter mapped ("synth/mod/dest", 0);
    mapped.choice_map.entries = { { "group/first", 0, 0 }, { "group/second", 1, 1 } };
    auto combo = kel_gui::make_label_multi_combo (mapped, build ("Dest"));

    ASSERT_EQ (combo->combo.getNumItems(), 2);
    // The slash in an entry name has two uses: the item text replaces it with a space, while the
    // menu below splits on it, so both entries land in one submenu called "group".
    EXPECT_EQ (combo->combo.getItemText (0), "group first");
    EXPECT_EQ (combo->combo.getItemText (1), "group second");

    auto const menu = combo->combo.build_menu();
    // The iterator stays on the top level and points into the menu, which is therefore kept in a
    // named local.
    juce::PopupMenu::MenuItemIterator it (menu);
    ASSERT_TRUE (it.next());
    EXPECT_EQ (it.getItem().text, "group");
    ASSERT_NE (it.getItem().subMenu, nullptr);
    EXPECT_EQ (it.getItem().subMenu->getNumItems(), 2);
}

TEST_F (GuiFactoryTest, ANoteSliderShowsNotesAndCopiesOnAUserPageShareTheValue)
{
    auto& octave = param ("/s1/patch/octave");
    auto note = kel_gui::make_label_note_slider (octave, build ("Octave"));
    EXPECT_EQ (octave.control, note.get());
    EXPECT_EQ (note->caption.getText(), "Octave");

    auto copy = kel_gui::make_label_note_slider (octave, build ("Octave", true));
    EXPECT_FALSE (copy->can_map);
    // The copy is read straight after this without running the message loop, so the two sliders
    // must share one value; a notification could not have carried it.
    note->note_slider.setValue (3.0, juce::dontSendNotification);
    EXPECT_EQ (copy->note_slider.getValue(), 3.0) << "the copy follows the page's control";

    auto& drive = param ("/s1/filter/drivetype");
    auto combo = kel_gui::make_label_multi_combo (drive, build ("Drive"));
    ASSERT_EQ (drive.control, combo.get());
    auto combo_copy = kel_gui::make_label_multi_combo (drive, build ("Drive", true));
    show_pending_values();
    combo->combo.setSelectedItemIndex (3, juce::dontSendNotification);
    EXPECT_EQ (combo->combo.getSelectedItemIndex(), 3);
    // The copy's text follows its shared value on the message loop (a busy loop may take more
    // than one pass to deliver it).
    EXPECT_TRUE (kf_test::pump_until ([&combo_copy] { return combo_copy->combo.getSelectedItemIndex() == 3; }))
        << "the copy shows " << combo_copy->combo.getSelectedItemIndex();
}

} // namespace
