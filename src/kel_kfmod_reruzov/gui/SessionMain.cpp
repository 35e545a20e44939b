/*
 * Shows one session and edits what it stores for two synth parts: nothing, a patch image or a
 * program number. A selection enters through preset_changed, which fills the lists from the
 * session and then, unless held back, passes it to recall. That sends patch images directly, but
 * queues programs for timerCallback to send one at a time. Picks in the lists run through
 * comboBoxChanged to set_preset, which changes the same session object and saves it by way of
 * mark_dirty. Until init has supplied the MIDI hub, nothing is sent.
 */
#include "kel_kfmod_reruzov/gui/SessionMain.h"
#include "kel_gui/panels/Flex.h"
#include "kel_app/AppState.h"
#include "kel_app/AudioApp_Interface.h"
#include "kel_gui/presets/Presets_UI.h"
#include "kel_kfmod_reruzov/Sysex_Processor.h"
#include "kel_kfmod_reruzov/gui/MainGUI.h"
#include "kel_kfmod_reruzov/gui/SessionMain_Metrics.h"
#include "kel_gui/main/MainGUI_Base_Metrics.h"
#include "kel_midi/MIDIProcessor.h"
#include "kel_midi/Presets.h"
#include "kel_midi/params/Parameters.h"
#include "kel_midi/patches/Preset.h"

#include <algorithm>

namespace kel_kf::Reruzov
{

namespace
{
    // Used both to build an image from a patch and to send a stored one, so the two must keep
    // agreeing on this value.
    constexpr int patch_image_type = 1;
    constexpr int session_channel = 16;

    using M = SessionMain_Metrics;

    kel_gui::MultiCombo::Options grid (int cell_w, int cell_h)
    {
        kel_gui::MultiCombo::Options o;
        o.cell_w = cell_w;
        o.cell_h = cell_h;
        o.fit_width = false;
        return o;
    }

    // Reads the keyboard state at the moment of the call. Holding shift while choosing a session
    // therefore shows it without sending it to the device.
    bool shift_down() { return juce::ModifierKeys::currentModifiers.isShiftDown(); }
}

Session::Session (kel_app::AudioApp_Interface* a)
    : kel_gui::UIComponent_Paged (a, "Session"),
      pan_section (a), delay_section (a), reverb_section (a),
      sidechain_1 (a, 0), sidechain_2 (a, 1),
      drum_1 (a, 0), drum_2 (a, 1), drum_3 (a, 2), drum_4 (a, 3),
      master_section (a)
{
    set_num_pages (3);

    // Outside the phone layout the sections of the three pages are visible together, so there is
    // nothing to page through.
    for (auto* b : page_buttons)
        b->setVisible (kel_app::AppState::m_phone);

    for (auto* s : sections_in_order())
        add_component (s);

    addAndMakeVisible (session_name_editor);
    session_name_editor.configure ([] (juce::TextEditor& e)
    {
        e.setReadOnly (true);
        e.setCaretVisible (true);
        // JUCE applies a text colour or font to text inserted afterwards, so both are set here,
        // before the first name arrives.
        e.setColour (juce::TextEditor::textColourId, juce::Colours::white);
        e.setColour (juce::CaretComponent::caretColourId, juce::Colours::white);
        e.setInputRestrictions (32);

        if (kel_app::AppState::m_tablet)
            e.setFont (juce::Font (M::name_font_tablet));

        if (kel_app::AppState::is_touch())
            e.setWantsKeyboardFocus (false);
    });
    session_name_editor.addListener (this);

    // Shown in the status bar without captions: the name says what an empty list stands for,
    // and the tooltip what any list is.
    for (auto* list : { &patch_load_mode_list, &synth1_patch_list, &synth2_patch_list })
    {
        addAndMakeVisible (list);
        list->addListener (this);
        list->setTooltip (list->getName());
        list->setTextWhenNothingSelected (list->getName());
    }

    patch_load_mode_list.setJustificationType (juce::Justification::centredLeft);
    // There is no session yet to hold a pick; populate_patch_combos enables both lists once a mode
    // other than off is shown.
    synth1_patch_list.setEnabled (false);
    synth2_patch_list.setEnabled (false);
    session_name_editor.setVisible (false);
}

Session::~Session()
{
    // Programs still waiting in the queue are dropped, not sent, when the page goes away.
    stopTimer();
}

// The pointers refer to members, so they are valid only while the Session lives. The order becomes
// the child order, and with it the painting order; it does not follow the layout in resized.
std::vector<UIComponent_Section*> Session::sections_in_order()
{
    return { &delay_section, &reverb_section, &sidechain_1, &sidechain_2, &drum_1, &drum_2, &drum_3, &drum_4, &master_section,
             &pan_section };
}

void Session::init (kel_gui::Toolkit_Window* window, kel_midi::MIDIProcessor* hub)
{
    set_window (window);
    midi_proc = hub;

    for (auto* s : { static_cast<UIComponent_Section*> (&delay_section), static_cast<UIComponent_Section*> (&reverb_section),
                     static_cast<UIComponent_Section*> (&drum_1), static_cast<UIComponent_Section*> (&drum_2),
                     static_cast<UIComponent_Section*> (&drum_3), static_cast<UIComponent_Section*> (&drum_4),
                     static_cast<UIComponent_Section*> (&sidechain_1), static_cast<UIComponent_Section*> (&sidechain_2),
                     static_cast<UIComponent_Section*> (&master_section), static_cast<UIComponent_Section*> (&pan_section) })
        s->init (window, hub);

    auto o = grid (M::mode_cell_w, M::mode_cell_h);

    if (window != nullptr)
    {
        // The grid is a child of the window's content, not of the list, so it can open beyond the
        // list's own small bounds. It is added hidden.
        patch_load_mode_list.popup_host = &window->get_content_component();
        patch_load_mode_list.popup_bounds = &window->get_content_component();
        window->get_content_component().addChildComponent (patch_load_mode_list.get_grid());
    }

    // The order of these items must match the patch_store values, because a mode is used directly
    // as a grid index and a picked index is stored directly as a mode.
    patch_load_mode_list.init (M::mode_columns, M::mode_rows, { TRANS ("Off"), TRANS ("Patch"), TRANS ("Prog") }, o);
    patch_load_mode_list.select_grid_index (patch_store_off, juce::dontSendNotification);
    set_midi_ch (session_channel);
}

//==============================================================================================
// Loading a session

void Session::preset_changed (int, int index, juce::String const& name, bool quiet)
{
    auto* window = dynamic_cast<MainGUI*> (main_gui);
    // Gives null for a missing window, an index outside the bank or an entry of another type. With
    // 10 sessions, indexes 0 to 9 pass; -1 and 10 do not.
    auto* session = window != nullptr && juce::isPositiveAndBelow (index, window->get_session_bank().size())
                        ? dynamic_cast<Reruzov_Session*> (window->get_session_bank().get (index, kel_app::Presets_Interface::Lookup::load))
                        : nullptr;

    // A session outside the bank names nothing the page could show or recall.
    if (session == nullptr)
        return;

    // current_session has to be set before populate_patch_combos runs, which reads the stored
    // programs and images from it. The pointer is kept, so later picks write into this very
    // session.
    current_session_index = index;
    session_name_editor.setText (name, juce::dontSendNotification);
    current_session = session;

    populate_patch_combos (session->patch_store_mode);
    // Sent without notification: otherwise showing a session would come back through
    // comboBoxChanged as if the user had changed the mode.
    patch_load_mode_list.select_grid_index (session->patch_store_mode, juce::dontSendNotification);

    auto const ignore = midi_proc != nullptr && midi_proc->ignore_session_patch.load();

    // Any one of the three conditions holds back the sending alone; the page has already been
    // updated and the session number is still recorded below.
    if (! quiet && ! shift_down() && ! ignore)
        recall (*session);

    if (midi_proc != nullptr)
        midi_proc->session_number = index;
}

void Session::recall (Reruzov_Session& session)
{
    if (session.patch_store_mode == patch_store_prog)
    {
        // Stored programs count from 1, with 0 for "Off", while the queue holds them from 0. With
        // program_1 = 5 and program_2 = 0, a single entry is queued: program 4 for part 0.
        for (auto const& p : { Program { session.program_1, 0 }, Program { session.program_2, 1 } })
            if (p.program != 0)
                pending_programs.push_back ({ p.program - 1, p.part });

        // The first goes at once; each later one waits its gap on the timer.
        if (! isTimerRunning() && ! pending_programs.empty())
            timerCallback();

        return;
    }

    if (session.patch_store_mode != patch_store_patch || midi_proc == nullptr)
        return;

    auto* layer = dynamic_cast<Sysex_Processor*> (midi_proc->get_sysex_processor());

    // Images go out in one pass, without the timer. A part with an empty image is skipped, so
    // choosing the session sends nothing for it.
    for (int synth = 0; synth < 2; ++synth)
        if (! session.is_patch_image_empty (synth) && layer != nullptr)
            layer->send_sysex_buf (patch_image_type, synth, session.patch_images[(size_t) synth].get_image(), -1);
}

void Session::send_program (Program const& p)
{
    // The channel is looked up when the program is sent, not when it is queued, so a channel
    // changed during the gap is respected. Without a port, -1 is passed on.
    if (midi_proc == nullptr)
        return;

    auto* port = midi_proc->get_port (0);
    auto const channel = port != nullptr ? port->get_channel (p.part) : -1;
    midi_proc->output_pc (0, p.program, channel, kel_midi::Send_Flags::keep_device_state);
}

void Session::timerCallback()
{
    // The timer is restarted after each send, even the last. That final tick finds the queue empty
    // and leaves the timer stopped, so a session chosen within the gap still waits its turn in the
    // queue.
    stopTimer();

    if (pending_programs.empty())
        return;

    send_program (pending_programs.front());
    pending_programs.pop_front();

    // The device takes program changes apart: the next, or anything after, waits its gap.
    startTimer (recall_gap);
}

void Session::preset_renamed (int, int, juce::String const& name)
{
    session_name_editor.setText (name, juce::dontSendNotification);
}

void Session::textEditorFocusLost (juce::TextEditor& editor)
{
    // The typed name is not stored here: the patch bar receives it and takes the renaming from
    // there.
    if (main_gui != nullptr)
        if (auto* bar = main_gui->get_patch_bar())
            bar->sl_set_preset_name (editor.getText());
}

//==============================================================================================
// The synth lists

kel_midi::Preset* Session::patch_of_bank (int index) const
{
    auto* a = const_cast<Session*> (this)->get_app();
    auto* bank = a != nullptr ? a->get_presets_in_use() : nullptr;

    if (bank == nullptr || ! juce::isPositiveAndBelow (index, bank->size()))
        return nullptr;

    // A slot whose file has not been read yet would give the empty patch it still is.
    return dynamic_cast<kel_midi::Preset*> (bank->get (index, kel_app::Presets_Interface::Lookup::load_now));
}

void Session::populate_patch_combos (int mode)
{
    // In mode off the lists are disabled but keep their former items, as the method returns before
    // refilling them.
    synth1_patch_list.setEnabled (mode != patch_store_off);
    synth2_patch_list.setEnabled (mode != patch_store_off);

    if (mode == patch_store_off)
        return;

    // "Off" takes index 0 in both modes, which shifts everything else by one. An unnamed slot 0
    // appears as "Patch 1" at index 1, and picking it makes set_preset look up slot 1 - 1 = 0.
    juce::StringArray items { "Off" };
    auto const phone = kel_app::AppState::m_phone;

    if (mode == patch_store_patch)
    {
        auto* a = get_app();
        auto* bank = a != nullptr ? a->get_presets_in_use() : nullptr;

        // One item per slot, so that an item's index is its slot number + 1.
        for (int i = 0; bank != nullptr && i < bank->size(); ++i)
        {
            auto const* patch = bank->get (i, kel_app::Presets_Interface::Lookup::load);
            auto const text = patch != nullptr ? patch->get_name (kel_app::Preset_Interface::Name::plain) : juce::String();
            items.add (text.isNotEmpty() ? text : "Patch " + juce::String (i + 1));
        }
    }
    else
        for (int i = 1; i <= num_programs; ++i)
            items.add (juce::String (i));

    auto const o = mode == patch_store_patch ? grid (M::patch_cell_w, phone ? M::patch_cell_h_phone : M::patch_cell_h)
                                             : grid (M::program_cell_w, M::program_cell_h);
    auto* host = main_gui != nullptr ? &main_gui->get_content_component() : nullptr;

    for (int synth = 0; synth < 2; ++synth)
    {
        auto& list = synth == 0 ? synth1_patch_list : synth2_patch_list;

        if (host != nullptr)
        {
            // This runs on each refill. Adding a component again to the parent it already has
            // changes nothing in JUCE.
            list.popup_host = host;
            list.popup_bounds = host;
            host->addChildComponent (list.get_grid());
        }

        list.init (M::patch_columns, M::patch_rows, items, o);

        if (current_session == nullptr)
            continue;

        // Because "Off" sits at index 0, the stored number is also the index: 0 selects "Off" and
        // 5 selects the item "5".
        if (mode == patch_store_prog)
            list.select_grid_index (synth == 0 ? current_session->program_1 : current_session->program_2,
                                    juce::dontSendNotification);
        else if (current_session->is_patch_image_empty (synth))
            list.select_grid_index (0, juce::dontSendNotification);
        else
        {
            // The name stored in the image, even when no patch of the bank carries it.
            // An image without a name (a list item needs a text) reads as an unnamed slot does.
            auto const& image = current_session->patch_images[(size_t) synth];
            // Outer spaces are trimmed, so a padded name in the image can still match the bank's
            // item.
            auto const named = image.get_name (image.get_image()).trim();
            auto const stored = named.isNotEmpty() ? named : juce::String ("Patch");
            auto const at = items.indexOf (stored);

            // The extra item's id follows the last regular one. With 128 slots there are 129 items
            // and it gets id 130; picking it gives value 129, thus slot 128, which is outside the
            // bank, and the stored image stays as it is.
            if (at < 0)
                list.addItem (stored, items.size() + 1);

            list.setText (stored, juce::dontSendNotification);
        }
    }
}

void Session::comboBoxChanged (juce::ComboBox* box)
{
    // Item ids start at 1 and the combo box reports 0 when nothing is selected, so value is the
    // item's index, or -1 for no selection.
    auto const value = box->getSelectedId() - 1;

    if (box == &patch_load_mode_list)
    {
        // Passed on, -1 would count as neither off nor patch, and populate_patch_combos would fill
        // the lists with programs.
        if (value < 0)
            return;

        populate_patch_combos (value);

        // Only the mode is replaced. The programs and images stay in the session, so switching
        // back shows the earlier picks again.
        if (current_session != nullptr && current_session->patch_store_mode != value)
        {
            current_session->patch_store_mode = value;
            mark_dirty();
        }
    }
    else if (box == &synth1_patch_list)
        set_preset (0, value);
    else if (box == &synth2_patch_list)
        set_preset (1, value);
}

// Each call also saves the sessions, which is why the callers first check that a value really
// differs.
void Session::mark_dirty()
{
    if (auto* registry = get_registry())
        registry->update_dirty_state (true, nullptr);

    // The changed session is kept for the next run.
    if (auto* window = dynamic_cast<MainGUI*> (main_gui))
        window->save_sessions();
}

// value is the list index: 0 for "Off", otherwise a program number or a slot number + 1, depending
// on the session's mode. Negative values and a missing session are ignored.
void Session::set_preset (int synth, int value)
{
    if (value < 0 || current_session == nullptr)
        return;

    auto& s = *current_session;

    if (s.patch_store_mode == patch_store_prog)
    {
        auto& program = synth == 0 ? s.program_1 : s.program_2;

        if (program != value)
        {
            program = value;
            mark_dirty();
        }

        return;
    }

    if (s.patch_store_mode != patch_store_patch)
        return;

    auto& image = s.patch_images[(size_t) (synth == 0 ? 0 : 1)];
    auto& kept = s.kept_image_texts[(size_t) (synth == 0 ? 0 : 1)];

    // "Off" empties the image; one that is already empty causes no save.
    if (value == 0)
    {
        if (! s.is_patch_image_empty (synth))
        {
            image.clear_image();
            mark_dirty();
        }

        return;
    }

    // Only an image of the stored image's length is taken: nothing is cut or overrun.
    auto* patch = patch_of_bank (value - 1);
    auto const built = patch != nullptr ? image_of_patch (*patch) : std::vector<juce::uint8>();
    auto const length = (int) built.size();

    // The order of these tests matters: std::equal reads as many bytes from the stored image as
    // built holds, so the length and the pointer must be checked before it. An identical image
    // ends here without a save.
    if (built.empty() || length != image.get_image_length() || image.get_image() == nullptr
        || std::equal (built.begin(), built.end(), image.get_image()))
        return;

    image.set_image (built.data(), length);
    // The picked patch replaces whatever text the file held for this part.
    kept.reset();
    mark_dirty();
}

std::vector<juce::uint8> Session::image_of_patch (kel_midi::Preset& patch) const
{
    auto const& own = patch.sysex_buf;

    // An empty result tells set_preset that there is nothing to store.
    if (! own.has_image())
        return {};

    // A slot read from its file holds its values; its own image is built only when something
    // needs it, and may still be all zeros: then a copy of the buffer, which starts zeroed,
    // takes the values.
    auto* layer = midi_proc != nullptr ? dynamic_cast<Sysex_Processor*> (midi_proc->get_sysex_processor()) : nullptr;
    auto const* bytes = own.get_image();
    auto const length = own.get_image_length();

    // A single byte other than zero is enough to treat the image as built and return it unchanged.
    if (layer == nullptr || std::any_of (bytes, bytes + length, [] (juce::uint8 b) { return b != 0; }))
        return { bytes, bytes + length };

    // The values are written into a local copy, so asking for an image does not fill in the
    // patch's own buffer.
    kel_midi::Sysex_Buffer built (own);
    layer->set_sysex_from_preset (patch, built, patch_image_type, kel_midi::Sysex_Processor::Framing::bare);
    return { built.get_image(), built.get_image() + built.get_image_length() };
}

//==============================================================================================
// Layout

void Session::set_page (int) { set_child_visibility(); }

// On the phone only the current page's sections show: page 1, for example, has just the four
// drums. Elsewhere the page number has no effect.
void Session::set_child_visibility()
{
    auto const phone = kel_app::AppState::m_phone;
    auto const p = current_page;

    auto show = [phone, p] (juce::Component& c, int page) { c.setVisible (! phone || p == page); };
    show (delay_section, 0);
    show (reverb_section, 0);

    for (auto* d : { &drum_1, &drum_2, &drum_3, &drum_4 })
        show (*d, 1);

    for (auto* c : std::initializer_list<juce::Component*> { &pan_section, &sidechain_1, &sidechain_2, &master_section })
        show (*c, 2);
}

void Session::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colours::black);
}

void Session::resized()
{
    auto const area = getLocalBounds();

    if (area.isEmpty())
        return;

    using Dir = juce::FlexBox::Direction;

    if (kel_app::AppState::m_phone)
    {
        auto const w = area.getWidth();
        auto const strip = main_gui != nullptr ? main_gui->status_bar_h : M::strip_h;
        auto const rows = kel_app::AppState::m_tablet_as_phone ? kel_gui::MainGUI_Base_Metrics::status_rows_tablet_as_phone : 1;
        // The strip is never taller than the page. If two rows of 40 meet a height of 60, t is 60
        // and the sections get no height, rather than a negative one.
        auto const t = juce::jmin (area.getHeight(), strip * rows);
        juce::FlexBox lists;
        lists.items.add (kel_gui::flex_item (patch_load_mode_list, M::phone_mode_list));
        lists.items.add (kel_gui::flex_item (synth1_patch_list, M::phone_patch_list));
        lists.items.add (kel_gui::flex_item (synth2_patch_list, M::phone_patch_list));
        // The lists end one gap before the split and the page buttons start one gap after it,
        // leaving two gaps between them. jmax keeps a very narrow page from giving negative
        // widths.
        lists.performLayout (juce::Rectangle<float> (0.0f, 0.0f, (float) juce::jmax (0, (int) (M::phone_strip_split * w) - M::gap), (float) t));
        set_page_buttons_bounds ({ (int) (M::phone_strip_split * w) + M::gap, 0, juce::jmax (0, (int) (M::phone_buttons_split * w) - M::gap), t });
        auto const below = area.withTrimmedTop (t).toFloat();

        // The three pages are laid out over the same area on each resize, hidden ones included, so
        // set_page needs to change visibility alone.
        juce::FlexBox p1, p2, p3, sc;
        p1.flexDirection = p2.flexDirection = p3.flexDirection = Dir::column;
        p1.items.add (kel_gui::flex_item (delay_section, M::phone_section));
        p1.items.add (kel_gui::flex_item (reverb_section, M::phone_section));

        for (auto* d : { &drum_1, &drum_2, &drum_3, &drum_4 })
            p2.items.add (kel_gui::flex_item (*d, M::phone_section));

        sc.items.add (kel_gui::flex_item (sidechain_1, 1));
        sc.items.add (kel_gui::flex_item (sidechain_2, 1));
        p3.items.add (kel_gui::flex_item (pan_section, 1));
        // A FlexItem refers to its nested box without copying it, so sc must stay alive until
        // performLayout has run.
        p3.items.add (juce::FlexItem (sc).withFlex (1.0f, 1.0f, 0.0f));
        p3.items.add (kel_gui::flex_item (master_section, 1));

        for (auto* box : { &p1, &p2, &p3 })
            box->performLayout (below);

        fit_captions();
        return;
    }

    juce::FlexBox left, right, row;
    left.flexDirection = right.flexDirection = Dir::column;
    left.items.add (kel_gui::flex_item (delay_section, M::delay_share));
    left.items.add (kel_gui::flex_item (reverb_section, M::reverb_share));
    left.items.add (kel_gui::flex_item (pan_section, M::pan_share));
    left.items.add (kel_gui::flex_item (master_section, M::master_share));

    for (auto* c : std::initializer_list<juce::Component*> { &drum_1, &drum_2, &drum_3, &drum_4, &sidechain_1, &sidechain_2 })
        right.items.add (kel_gui::flex_item (*c, 1));

    // Equal shares with a basis of 0 give both columns the same width, whatever they contain.
    row.items.add (juce::FlexItem (left).withFlex (M::column_share, 1.0f, 0.0f));
    row.items.add (juce::FlexItem (right).withFlex (M::column_share, 1.0f, 0.0f));
    row.performLayout (area.toFloat());

    // The status bar places the lists on desktop; until then they stay out of the way.
    if (! kel_app::AppState::m_tablet)
        for (juce::Component* c : { static_cast<juce::Component*> (&session_name_editor),
                                    static_cast<juce::Component*> (&patch_load_mode_list),
                                    static_cast<juce::Component*> (&synth1_patch_list),
                                    static_cast<juce::Component*> (&synth2_patch_list) })
            c->setVisible (true);

    // Comes last, once the sections have their new bounds; the phone branch does the same before
    // it returns.
    fit_captions();
}

void Session::fit_captions()
{
    for (auto* s : sections_in_order())
        s->fit_captions();
}

} // namespace kel_kf::Reruzov
