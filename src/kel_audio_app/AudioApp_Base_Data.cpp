#include "kel_audio_app/AudioApp_Base.h"
#include "kel_audio_app/BrowserDB.h"
#include "kel_app/MainGUI_Interface.h"
#include "kel_app/SettingsText.h"
#include "kel_midi/MIDIProcessor.h"

namespace kel_audio_app
{

namespace
{
    // A number of a "_section:" key or its text, read as stored settings have always been read
    // ("3x" is 3, "x" is 0); nothing when it does not fit in 32 bits.
    std::optional<int> section_number (juce::String const& token)
    {
        return kel_app::SettingsText::leading_int (token);
    }

    // The look the controller gives every window: component colour id and ARGB colour, applied
    // in this order.
    struct Laf_Colour
    {
        int id;
        juce::uint32 argb;
    };

    Laf_Colour const laf_colours[] = {
        { juce::Slider::rotarySliderOutlineColourId, 0xff800080 },
        { juce::Slider::textBoxTextColourId, 0xffffffff },
        { juce::Slider::textBoxBackgroundColourId, 0xff000000 },
        { juce::Slider::trackColourId, 0xff404040 },
        { juce::TextButton::buttonColourId, 0xff303030 },
        { juce::TextButton::buttonOnColourId, 0xffa0a0a0 },
        { juce::TextButton::textColourOffId, 0xffffffff },
        { juce::TextButton::textColourOnId, 0xffffffff },
        { juce::ComboBox::backgroundColourId, 0xff202020 },
        { juce::ComboBox::textColourId, 0xffffffff },
        { juce::ComboBox::arrowColourId, 0xffffffff },
        { juce::ComboBox::outlineColourId, 0xff555555 },
        { juce::ComboBox::buttonColourId, 0xff555555 },
        { juce::BubbleComponent::backgroundColourId, 0xff202020 },
        { juce::BubbleComponent::outlineColourId, 0xffffffff },
        { juce::TooltipWindow::backgroundColourId, 0xff303030 },
        { juce::TooltipWindow::textColourId, 0xffffffff },
        { juce::TooltipWindow::outlineColourId, 0xffffffff },
        { juce::Label::textColourId, 0xfff0f8ff },
        { juce::Label::backgroundWhenEditingColourId, 0xffffffff },
        { juce::Label::textWhenEditingColourId, 0xff000000 },
        { juce::TextEditor::textColourId, 0xffffffff },
        { juce::TextEditor::backgroundColourId, 0x00000000 },
        { juce::TextEditor::focusedOutlineColourId, 0x00000000 },
        { juce::TextEditor::highlightColourId, 0xffffffff },
        { juce::TextEditor::highlightedTextColourId, 0xff000000 },
        { juce::FileChooserDialogBox::titleTextColourId, 0xffffffff },
        { juce::DirectoryContentsDisplayComponent::textColourId, 0xffffffff },
        // The file chooser's list, path and name boxes on the dialog's dark ground: the
        // framework's white grounds would hide the white names.
        { juce::DirectoryContentsDisplayComponent::highlightColourId, 0xff808080 },
        { juce::DirectoryContentsDisplayComponent::highlightedTextColourId, 0xffffffff },
        { juce::ListBox::backgroundColourId, 0xff202020 },
        { juce::ListBox::textColourId, 0xffffffff },
        { juce::FileBrowserComponent::currentPathBoxBackgroundColourId, 0xff202020 },
        { juce::FileBrowserComponent::currentPathBoxTextColourId, 0xffffffff },
        { juce::FileBrowserComponent::currentPathBoxArrowColourId, 0xffffffff },
        { juce::FileBrowserComponent::filenameBoxBackgroundColourId, 0xff202020 },
        { juce::FileBrowserComponent::filenameBoxTextColourId, 0xffffffff },
        { juce::TreeView::backgroundColourId, 0xff555555 },
        { juce::TreeView::selectedItemBackgroundColourId, 0xff808080 },
        { juce::AlertWindow::backgroundColourId, 0xff303030 },
        { juce::AlertWindow::outlineColourId, 0xffffffff },
        { juce::AlertWindow::textColourId, 0xffffffff },
        { juce::ProgressBar::backgroundColourId, 0xff202020 },
        { juce::ProgressBar::foregroundColourId, 0xffff0000 },
        { juce::PopupMenu::backgroundColourId, 0xff555555 },
        { juce::PopupMenu::textColourId, 0xffffffff },
        { juce::ToggleButton::tickColourId, 0xffffffff },
    };
}

void AudioApp_Base::setup_data_access()
{
    if (m_data_access_set_up)
        return;

    m_storage_root = m_platform->paths->storage_root (get_properties_file_name (false)).getFullPathName();
    storage_root_set();
    note_missing_documents (m_platform->paths->documents_choice());

    read_section_presets();
    read_synth_channels();

    set_up_skins();

    if (get_switch ("has_patch_browse") && m_browser_db == nullptr)
        m_browser_db = std::make_unique<BrowserDB> (*this, "browserdb", "db");

    m_data_access_set_up = true;
}

// The storage of this start is not where the bank usually is: the log and, at the window's
// start, the musician are told where it is instead.
void AudioApp_Base::note_missing_documents (kel_platform::Documents_Choice const& documents)
{
    if (documents.reason != kel_platform::Documents_Choice::Reason::missing)
        return;

    auto const missing = documents.missing.getFullPathName();
    m_storage_warning.title = "Documents Folder Not Found";
    m_storage_warning.text = "The documents folder is not there (is its disk not mounted?):\n" + missing
                             + "\n\nThis time the patches are kept in:\n" + m_storage_root
                             + "\n\nWhat you store now stays there; the bank in the missing folder comes back "
                               "at the first start after the folder does.";
    log_msg (m_storage_warning.title + ": " + m_storage_warning.text.replace ("\n\n", "\n").replace ("\n", " "));
}

kel_app::BrowserDB_Interface* AudioApp_Base::get_browser_db (bool)
{
    return m_browser_db.get();
}

kel_app::BrowserDB_Interface const* AudioApp_Base::get_browser_db (bool) const
{
    return m_browser_db.get();
}

juce::StringPairArray AudioApp_Base::settings_snapshot() const
{
    auto* file = m_app_state->get_settings_file();

    if (file == nullptr)
        return {};

    juce::ScopedLock const lock (file->getLock());
    return file->getAllProperties();
}

void AudioApp_Base::read_section_presets()
{
    auto const all = settings_snapshot();

    for (int i = 0; i < all.size(); ++i)
        if (all.getAllKeys()[i].startsWith ("_section:"))
            read_section_key (all.getAllKeys()[i], all.getAllValues()[i]);
}

void AudioApp_Base::read_section_key (juce::String const& key, juce::String const& text)
{
    // "_section:<id>:<slot>" holds a slot's name; "_section:<id>:<slot>:<parameter>" a value.
    // The parameter is the rest of the key, so a name that holds ':' reads back whole.
    auto const after_tag = key.fromFirstOccurrenceOf (":", false, false);
    auto const id_token = after_tag.upToFirstOccurrenceOf (":", false, false);
    auto const after_id = after_tag.fromFirstOccurrenceOf (":", false, false);
    auto const slot_token = after_id.upToFirstOccurrenceOf (":", false, false);
    auto const is_value = after_id.containsChar (':');
    auto const parameter = after_id.fromFirstOccurrenceOf (":", false, false);

    auto const id = section_number (id_token);
    auto const slot = section_number (slot_token);
    auto& state = *m_app_state;

    // A key whose section or slot has no place in the stores is skipped.
    if (! id || ! slot || ! juce::isPositiveAndBelow (*id, AppState::num_section_ids)
        || *id >= state.m_section_names.size() || *slot < 0)
        return;

    if (! is_value)
    {
        auto& names = state.m_section_names.getReference (*id);

        if (*slot < names.size())
            names.set (*slot, text);
        else if (names.size() < AppState::num_section_slots)
            names.add (text);

        return;
    }

    auto const value = section_number (text);

    if (! value || *slot >= AppState::num_section_slots || (size_t) *id >= state.m_section_values.size()
        || (size_t) *slot >= state.m_section_values[(size_t) *id].size())
        return;

    state.m_section_values[(size_t) *id][(size_t) *slot][parameter] = *value;
}

void AudioApp_Base::read_synth_channels()
{
    auto* hub = get_hub();
    auto* port = hub != nullptr ? hub->get_port (kel_midi::Port_Role::synth) : nullptr;

    if (port == nullptr || ! m_app_state->has_setting ("midi_chs_0"))
        return;

    auto const tokens = kel_app::SettingsText::split_keep_empty (m_app_state->get_setting ("midi_chs_0").toString(), ';');
    auto const last_part = port->get_max_channel_slot();

    for (int part = 0; part < tokens.size() && part <= last_part; ++part)
    {
        // A token that is not a channel would leave the part sending on none: it is skipped.
        if (auto const channel = kel_app::SettingsText::parse_int_in_range (tokens[part], 1, 16))
            port->set_channel (part, *channel, true);
    }
}

void AudioApp_Base::set_up_skins()
{
    bool first_in_process = false;
    {
        std::lock_guard<std::mutex> const lock (m_skins_lock);
        first_in_process = m_skins.empty();
    }

    // The pictures load without the lock: the windows of the process keep drawing meanwhile.
    auto skins = first_in_process ? make_default_skins() : std::vector<kel_app::Skin>();
    restore_hub_settings();

    if (! first_in_process)
        return;

    auto const current = saved_skin (skins);
    std::lock_guard<std::mutex> const lock (m_skins_lock);

    // Another controller's build may have made them meanwhile.
    if (! m_skins.empty())
        return;

    m_skins = std::move (skins);
    kel_app::AppState::m_current_skin = current;
}

std::vector<kel_app::Skin> AudioApp_Base::make_default_skins()
{
    using kel_app::AppState;
    auto const plugin = AppState::is_plugin();
    auto const corner_text = get_setting_with_default ("button_corner_size", 7, false).toString();
    auto const corner = kel_app::SettingsText::leading_int (corner_text).value_or (7);
    std::vector<kel_app::Skin> skins;

    for (int style = 0; style < 4; ++style)
    {
        kel_app::Skin skin;
        skin.m_plugin = plugin;
        skin.m_id = style;
        skin.m_style = style;
        skin.m_corner_size = corner;
        skins.push_back (skin);
    }

    kel_app::Skin image_skin;
    image_skin.m_plugin = plugin;
    image_skin.m_id = 4;
    image_skin.m_style = -1;
    image_skin.m_corner_size = corner;
    image_skin.m_folder = "Zuvazared/";
    image_skin.m_assets_root = m_platform->paths->assets_folder();
    add_skin_images (image_skin);
    skins.push_back (image_skin);
    return skins;
}

// The saved skin is the window's from its first paint: choosing it once the window is up would
// restyle every control a second time.
kel_app::Skin AudioApp_Base::saved_skin (std::vector<kel_app::Skin> const& skins) const
{
    auto const* hub = get_hub();

    for (auto const& skin : skins)
        if (hub != nullptr && skin.m_id == hub->skin.load())
            return skin;

    return skins.front();
}

void AudioApp_Base::add_skin_images (kel_app::Skin& skin)
{
    // The knob strips, by far the largest pictures, decode side by side while the rest load.
    skin.prefetch_assets ({ "knob_big.png", "knob_big_bipolar.png" });
    skin.add_knob_and_fader_sets ([&skin] (juce::String const& name) { return skin.load_asset (name); });
}

void AudioApp_Base::restore_hub_settings()
{
    if (m_hub_settings_restored || is_ext_app())
        return;

    auto* hub = get_hub();
    auto* file = m_app_state->get_settings_file();

    // The hub writes "midi_sets_dirty" with its settings: without it the file holds none of them.
    if (hub == nullptr || file == nullptr || ! file->containsKey ("midi_sets_dirty")
        || file->getIntValue ("midi_sets_dirty") == -1)
        return;

    m_hub_settings_restored = true;
    hub->restore (*file);

    if (m_main_gui != nullptr)
        m_main_gui->restore_props (*file);
}

juce::LookAndFeel* AudioApp_Base::init_laf()
{
    auto* hub = get_hub();
    std::unique_ptr<juce::LookAndFeel> look (create_laf (hub != nullptr ? hub->skin.load() : 0));

    if (look == nullptr)
        return nullptr;

    apply_laf_colours (*look);

    // The one it replaces stops being the default before it goes.
    release_laf();
    auto const* global = kel_app::AppState::m_p_instance;

    if (global == nullptr || ! global->get_switch ("kfcontrol"))
        juce::LookAndFeel::setDefaultLookAndFeel (look.get());

    m_look_and_feel = std::move (look);
    return m_look_and_feel.get();
}

void AudioApp_Base::apply_laf_colours (juce::LookAndFeel& look)
{
    for (auto const& colour : laf_colours)
        look.setColour (colour.id, juce::Colour (colour.argb));
}

juce::LookAndFeel* AudioApp_Base::create_laf (int)
{
    // The window's drawing classes supply their own look; the controller's is the framework's.
    return new juce::LookAndFeel_V4();
}

void AudioApp_Base::release_laf()
{
    if (m_look_and_feel == nullptr)
        return;

    if (&juce::LookAndFeel::getDefaultLookAndFeel() == m_look_and_feel.get())
        juce::LookAndFeel::setDefaultLookAndFeel (nullptr);

    // A pop-up menu still open draws with the look and feel: it closes first.
    juce::PopupMenu::dismissAllActiveMenus();
    m_look_and_feel.reset();
}

} // namespace kel_audio_app
