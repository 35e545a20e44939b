// The text-entry alert window (placement, field, buttons, keys) and the real dialogs: each kind
// opened under Xvfb, found on screen, answered or cancelled, with every callback counted; tasks
// on their own thread behind the progress window; dismissal and destruction with windows open.
// The text prompt is rendered for review (build/test/screenshots/look_dialogs.png).

#include "kel_app/AppState.h"
#include "kel_app/KnobforgeDynamicAlertWindow.h"
#include "kel_gui/laf/KnobforgeLookAndFeel.h"
#include "platform/JuceDialogs.h"
#include "support/platform/FakePlatformInfo.h"
#include "support/platform/MessagePump.h"
#include "support/views/Screenshots.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace
{

using kel_app::KnobforgeDynamicAlertWindow;
using kel_platform::Dialogs;
using kel_platform::JuceDialogs;

//==============================================================================
// Finding and working windows

juce::Component* top_modal() { return juce::Component::getCurrentlyModalComponent (0); }

int num_modal() { return juce::Component::getNumCurrentlyModalComponents(); }

// Depth-first search below root: a child is tested before its own children, and its whole subtree
// before the next sibling. The root itself is not tested, and nullptr means no descendant has the
// type.
template <typename T>
T* find_child (juce::Component& root)
{
    for (auto* child : root.getChildren())
    {
        if (auto* found = dynamic_cast<T*> (child))
            return found;

        if (auto* found = find_child<T> (*child))
            return found;
    }

    return nullptr;
}

// Appends to found without clearing it, in tree order. isVisible is the button's own flag, so a
// button under a hidden parent is still collected.
void find_buttons (juce::Component& root, juce::Array<juce::TextButton*>& found)
{
    for (auto* child : root.getChildren())
    {
        if (auto* button = dynamic_cast<juce::TextButton*> (child); button != nullptr && button->isVisible())
            found.add (button);

        find_buttons (*child, found);
    }
}

// Matches the whole text, case included. When two buttons share a text the first in tree order is
// returned, and nullptr when there is none.
juce::TextButton* button_named (juce::Component& window, juce::String const& text)
{
    juce::Array<juce::TextButton*> buttons;
    find_buttons (window, buttons);

    for (auto* b : buttons)
        if (b->getButtonText() == text)
            return b;

    return nullptr;
}

// The texts come back sorted with case respected, so a test can compare them with a fixed list
// whatever order the window added its buttons in: "Load" and "Keep" read as Keep, Load.
juce::StringArray button_texts (juce::Component& window)
{
    juce::Array<juce::TextButton*> buttons;
    find_buttons (window, buttons);
    juce::StringArray texts;

    for (auto* b : buttons)
        texts.add (b->getButtonText());

    texts.sort (false);
    return texts;
}

// A key as the window's peer delivers it: to the focused component, else the modal window.
void press (juce::Component& window, juce::KeyPress const& key)
{
    // A component has a peer only while its window is on the desktop, so the window must be open
    // first. A failed ASSERT leaves this helper alone; the calling test goes on.
    ASSERT_NE (window.getPeer(), nullptr);
    window.getPeer()->handleKeyPress (key);
}

// Hands each character straight to the editor, so it works without keyboard focus. Each one passes
// the editor's input limits singly, as typed text does. Tests about focus use press() instead.
void type (juce::TextEditor& editor, juce::String const& text)
{
    for (auto const c : text)
        editor.keyPressed (juce::KeyPress (static_cast<int> (c), juce::ModifierKeys(), c));
}

juce::KeyPress const escape (juce::KeyPress::escapeKey);
juce::KeyPress const return_key (juce::KeyPress::returnKey);

// Lets the modal manager deliver whatever callbacks are still due.
void settle()
{
    kf_test::pump_pending();
    // The condition never holds, so this pumps for its whole time limit. That gives callbacks
    // which are posted by other callbacks a chance to arrive before a test counts them.
    kf_test::pump_until ([] { return false; }, 50);
    kf_test::pump_pending();
}

// A folder of its own for the choosers, removed afterwards.
struct TempFolder
{
    // An unused name is picked for each folder, so what an earlier run left behind can neither
    // show up in a chooser nor be deleted by this one.
    TempFolder()
    {
        dir = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("kf_dialogs", "");
        dir.createDirectory();
        // The file holds the text "F0 F7", not two bytes. The tests need it to exist and to match
        // *.syx; its content is never read.
        dir.getChildFile ("existing.syx").replaceWithText ("F0 F7");
    }

    ~TempFolder() { dir.deleteRecursively(); }

    juce::File dir;
};

//==============================================================================
// Text-entry alert window

juce::Rectangle<int> const laptop_area { 0, 25, 1440, 900 };

// One window size on one user area, with the top-left corner expected in the desktop and in the
// tablet layout. First row traced: x = 0 + 720 - 200 = 520, c = 25 + 450 - 100 = 375, y = 375 - 60
// = 315. The tablet y is 50 from the top of the desktop, not of the area, and no row is clamped:
// the last one expects negative coordinates.
struct Placement
{
    juce::Rectangle<int> area;
    int width, height;
    juce::Point<int> desktop, tablet;
};

// c = Y + H/2 - h/2; y = c - 60, or c - 30 when c < 61.
Placement const placements[] = {
    { laptop_area, 400, 200, { 520, 315 }, { 520, 50 } },
    { { 0, 0, 800, 320 }, 400, 200, { 200, 30 }, { 200, 50 } },       // c = 60: lifted only 30
    { { 0, 0, 800, 322 }, 400, 200, { 200, 1 }, { 200, 50 } },        // c = 61: lifted 60
    { { 100, 50, 1000, 600 }, 301, 101, { 450, 240 }, { 450, 50 } },  // integer halves
    { { 1920, 0, 1920, 1080 }, 400, 200, { 2680, 380 }, { 2680, 50 } },
    { { 0, 0, 300, 100 }, 400, 200, { -50, -80 }, { -50, 50 } },      // larger than the area
};

// The flag picks the expected column and nothing else. The window takes its layout from
// AppState::m_tablet, so a caller must pass the value that matches it; both tests below skip
// themselves when it does not.
void expect_placements (bool tablet)
{
    for (auto const& p : placements)
    {
        SCOPED_TRACE (p.area.toString() + " window " + juce::String (p.width) + "x" + juce::String (p.height));
        KnobforgeDynamicAlertWindow window ("Store", "Name:");
        // The size has to be set before pre_launch, which works out the position from the window's
        // width and height.
        window.setSize (p.width, p.height);
        window.pre_launch (false, p.area);
        auto const expected = tablet ? p.tablet : p.desktop;
        EXPECT_EQ (window.getBounds(), juce::Rectangle<int> (expected.x, expected.y, p.width, p.height));
    }
}

// The layout is fixed by AppState::m_tablet for the run, so of this test and the tablet one below,
// one runs and the other is skipped.
TEST (GuiAlertWindow, PreLaunchCentresOnTheUserAreaAndLiftsTheWindow)
{
    if (kel_app::AppState::m_tablet)
        GTEST_SKIP() << "desktop placement";

    expect_placements (false);

    // Without an area: the primary display's user area.
    auto const* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay();
    ASSERT_NE (display, nullptr);
    KnobforgeDynamicAlertWindow window ("Store", "Name:");
    window.setSize (400, 200);
    window.pre_launch (false);
    auto const area = display->userArea;
    EXPECT_EQ (window.getX(), area.getX() + area.getWidth() / 2 - 200);
    // 200 and 100 are half of the 400 x 200 window. The lift of 60 takes for granted that the
    // display is tall enough: the centred top must be at 61 or lower down the screen, otherwise
    // the lift would be 30.
    EXPECT_EQ (window.getY(), area.getY() + area.getHeight() / 2 - 100 - 60);
}

TEST (GuiAlertWindow, TabletPreLaunchPutsTheTopAt50)
{
    if (! kel_app::AppState::m_tablet)
        GTEST_SKIP() << "tablet layout only";

    expect_placements (true);
}

// Checks the field as the user first meets it: its colours, its text, and a caret that lets typing
// continue the name.
TEST (GuiAlertWindow, TextFieldIsWhiteOnBlackWithTheCaretAfterTheInitialText)
{
    KnobforgeDynamicAlertWindow window ("Rename Patch", "Name:");
    window.add_text_editor ("name", "Bass 1", -1, -1, true);
    auto* editor = window.getTextEditor ("name");
    ASSERT_NE (editor, nullptr);

    struct Case { int id; juce::uint32 argb; char const* what; };
    Case const colours[] = {
        { juce::TextEditor::backgroundColourId, 0xff000000, "background" },
        { juce::TextEditor::textColourId, 0xffffffff, "text" },
        { juce::TextEditor::highlightColourId, 0xffffffff, "highlight" },
        { juce::TextEditor::highlightedTextColourId, 0xff000000, "highlighted text" },
        { juce::CaretComponent::caretColourId, 0xffffffff, "caret" },
    };

    for (auto const& c : colours)
    {
        SCOPED_TRACE (c.what);
        // isColourSpecified holds only for a colour set on the editor itself. Without this check a
        // look that happens to use the same colours would pass as well.
        EXPECT_TRUE (editor->isColourSpecified (c.id));
        EXPECT_EQ (editor->findColour (c.id), juce::Colour (c.argb));
    }

    EXPECT_EQ (editor->getText(), "Bass 1");
    // "Bass 1" has six characters, so position 6 is behind the last one. The selection must be
    // empty too, since a typed character would replace selected text.
    EXPECT_EQ (editor->getCaretPosition(), 6);
    EXPECT_TRUE (editor->getHighlightedRegion().isEmpty());

    // Typing goes on after the name.
    type (*editor, "0");
    EXPECT_EQ (editor->getText(), "Bass 10");
}

TEST (GuiAlertWindow, TextFieldLimitsItsLengthAndSetsItsFontHeight)
{
    // A max_length of -1 means no limit. The limit is tried twice for each row, once with single
    // typed characters and once with the whole text inserted in one go.
    struct Case { int max_length; juce::String typed; juce::String expected; };
    Case const lengths[] = {
        { 16, "ABCDEFGHIJKLMNOPQ", "ABCDEFGHIJKLMNOP" },   // the 17th is refused
        { 3, "Lead", "Lea" },
        { -1, "A name well over sixteen characters", "A name well over sixteen characters" },
    };

    for (auto const& c : lengths)
    {
        SCOPED_TRACE (c.max_length);
        KnobforgeDynamicAlertWindow window ("Name", {});
        window.add_text_editor ("name", {}, c.max_length, -1, true);
        auto* editor = window.getTextEditor ("name");
        type (*editor, c.typed);
        EXPECT_EQ (editor->getText(), c.expected);

        // Pasted text is cut at the limit too.
        editor->setText ({});
        editor->insertTextAtCaret (c.typed);
        EXPECT_EQ (editor->getText(), c.expected);
    }

    // The height expected for -1 is read from the window's own look instead of being written as a
    // number, so the test holds when the look's message font changes.
    KnobforgeDynamicAlertWindow default_window ("Name", {});
    default_window.add_text_editor ("name", "x", -1, -1, true);
    auto const default_height = default_window.getLookAndFeel().getAlertWindowMessageFont().getHeight();

    struct Height { int asked; float expected; };
    // JUCE keeps font heights between 0.1 and 10000, so 0 and -5 both end at 0.1 and 20000 at
    // 10000. Among the negative values, -1 stands apart as the request for the default height.
    Height const heights[] = { { -1, default_height }, { 20, 20.0f }, { 0, 0.1f }, { -5, 0.1f }, { 20000, 10000.0f } };

    for (auto const& h : heights)
    {
        SCOPED_TRACE (h.asked);
        KnobforgeDynamicAlertWindow window ("Name", {});
        window.add_text_editor ("name", "Pad", -1, h.asked, true);
        EXPECT_FLOAT_EQ (window.getTextEditor ("name")->getFont().getHeight(), h.expected);
    }
}

// Follows the field marked for focus through three additions: "first" is marked, "note" is not and
// leaves it alone, "name" is marked and takes over.
TEST (GuiAlertWindow, TheFocusFieldComesFirstInTheFocusOrder)
{
    KnobforgeDynamicAlertWindow window ("Snapshot", "Name and note:");
    window.add_text_editor ("first", "A", -1, -1, true);
    window.add_text_editor ("note", "B", -1, -1, false);
    EXPECT_EQ (window.focus_editor(), window.getTextEditor ("first"));
    window.add_text_editor ("name", "C", -1, -1, true);   // a later focus field replaces it
    EXPECT_EQ (window.focus_editor(), window.getTextEditor ("name"));

    window.add_button ("Ok", 1, return_key);
    window.add_button ("Cancel", 0);
    // Focus order depends on where components lie, so the window is laid out and placed before the
    // order is examined.
    window.pre_launch (false, laptop_area);

    EXPECT_EQ (window.getTextEditor ("name")->getExplicitFocusOrder(), 1);
    // The field that lost its place must be back at, or have stayed at, 0, which JUCE reads as no
    // explicit order. With a 1 it would tie with "name", and as the upper of the two it would win.
    EXPECT_EQ (window.getTextEditor ("first")->getExplicitFocusOrder(), 0);
    // The buttons have focus order 1 as well; the field above them wins.
    auto traverser = window.createKeyboardFocusTraverser();
    EXPECT_EQ (traverser->getDefaultComponent (&window), window.getTextEditor ("name"));
}

// Runs the window modally once for each way of ending it and checks the number that comes back.
// The window is built afresh for each case, as the modal state ends with the answer.
TEST (GuiAlertWindow, ButtonsAreGreyAndKeysEndTheModalStateWithTheirResult)
{
    auto const grey = juce::Colour (0xff505050);

    // expected is the number the button was added with: Ok 1, Cancel 0, Rename 2. Cancel is added
    // without a key here; Escape still gives 0, because that is how a JUCE alert window leaves its
    // modal state on Escape.
    struct Case { char const* what; std::function<void (KnobforgeDynamicAlertWindow&)> act; int expected; };
    Case const cases[] = {
        { "Return", [] (auto& w) { press (w, return_key); }, 1 },
        { "Escape", [] (auto& w) { press (w, escape); }, 0 },
        { "Cancel clicked", [] (auto& w) { button_named (w, "Cancel")->triggerClick(); }, 0 },
        { "Rename clicked", [] (auto& w) { button_named (w, "Rename")->triggerClick(); }, 2 },
    };

    for (auto const& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto window = std::make_unique<KnobforgeDynamicAlertWindow> ("Store Patch", "Name:");
        window->addButton ("Plain", 7);   // not added through add_button: keeps its colour
        window->add_text_editor ("name", "Init", 16, -1, true);
        window->add_button ("Ok", 1, return_key);
        window->add_button ("Cancel", 0);
        window->add_button ("Rename", 2);
        window->pre_launch (false, laptop_area);

        for (auto const* text : { "Ok", "Cancel", "Rename" })
        {
            SCOPED_TRACE (text);
            auto* button = button_named (*window, text);
            ASSERT_NE (button, nullptr);
            EXPECT_EQ (button->findColour (juce::TextButton::buttonColourId), grey);
            EXPECT_EQ (button->findColour (juce::TextButton::textColourOffId), juce::Colours::white);
        }

        // The colouring must stay with buttons that went through add_button, or share a name with
        // one.
        EXPECT_FALSE (button_named (*window, "Plain")->isColourSpecified (juce::TextButton::buttonColourId));

        // -1 is no button's number, so a callback that never ran cannot pass for an answer.
        int result = -1;
        int calls = 0;
        // The last argument tells JUCE not to delete the window when it is dismissed, as the
        // unique_ptr owns it; otherwise it would be deleted twice. JUCE takes over the callback
        // object itself.
        window->enterModalState (true, juce::ModalCallbackFunction::create ([&] (int r) { result = r; ++calls; }), false);
        c.act (*window);
        EXPECT_TRUE (kf_test::pump_until ([&] { return calls > 0; }));
        // Pumping on after the first callback gives a second one time to arrive, which the count
        // of exactly one would then show.
        settle();
        EXPECT_EQ (result, c.expected);
        EXPECT_EQ (calls, 1);
    }
}

// The colouring goes by the button's text. The "Ok" added through JUCE's addButton therefore turns
// grey as soon as add_button adds another "Ok", while "Plain" in the test above keeps its colour.
TEST (GuiAlertWindow, SameNamedButtonsAreAllColoured)
{
    KnobforgeDynamicAlertWindow window ("Layout", "Page name:");
    window.addButton ("Ok", 3);
    window.add_button ("Ok", 1);
    juce::Array<juce::TextButton*> buttons;
    find_buttons (window, buttons);
    ASSERT_EQ (buttons.size(), 2);

    for (auto* b : buttons)
        EXPECT_EQ (b->findColour (juce::TextButton::buttonColourId), juce::Colour (0xff505050));
}

//==============================================================================
// Real dialogs

class GuiDialogs : public ::testing::Test
{
protected:
    // The members below are already built when this body runs. The area is thus set after
    // JuceDialogs was constructed, and the tests rely on it being read when a dialog opens, not
    // earlier.
    GuiDialogs()
    {
        info.area = laptop_area;
        // The count before any dialog opens is the baseline for finding windows left behind. It
        // need not be zero.
        desktop_windows = juce::Desktop::getInstance().getNumComponents();
    }

    // The dialogs go while the rest of the fixture still stands, and what is still due is
    // delivered here. A test that stopped at a failed ASSERT may leave a dialog open whose
    // callback refers to the test's own variables, which are gone by now; destroyed dialogs do not
    // answer, so they are not touched.
    ~GuiDialogs() override
    {
        dialogs.reset();
        settle();
    }

    // Nothing open, nothing modal, no window left behind.
    void expect_all_closed()
    {
        // A closed window may leave its callback or its deletion to a later message, so the counts
        // mean something only after pumping. This needs dialogs to be set; a test that reset it
        // has to check by itself.
        settle();
        EXPECT_EQ (dialogs->num_open(), 0);
        EXPECT_EQ (num_modal(), 0);
        EXPECT_EQ (juce::Desktop::getInstance().getNumComponents(), desktop_windows);
    }

    // The window the dialog opened: showing, modal and on top.
    template <typename T>
    T* opened (juce::String const& title)
    {
        auto* window = dynamic_cast<T*> (top_modal());
        // gtest's ASSERT macros return without a value and cannot be used in a function that
        // returns one. This therefore records the failure and hands back nullptr, and the caller
        // stops the test with an ASSERT of its own.
        EXPECT_NE (window, nullptr);

        if (window != nullptr)
        {
            EXPECT_TRUE (window->isShowing());
            EXPECT_EQ (window->getName(), title);
        }

        return window;
    }

    // Declared before dialogs, since members are built in this order and destroyed in reverse:
    // JuceDialogs is constructed with this object.
    kf_test::FakePlatformInfo info;
    std::unique_ptr<JuceDialogs> dialogs = std::make_unique<JuceDialogs> (info);
    int desktop_windows = 0;
};

// The two kinds of alert take the same path and carry no answer, so a count of the calls is all
// there is to compare.
TEST_F (GuiDialogs, AlertsShowTheirTextWithOneButtonAndCloseWithEscape)
{
    struct Case { char const* what; std::function<void (Dialogs&, std::function<void()>)> open; };
    Case const cases[] = {
        { "info", [] (Dialogs& d, auto done) { d.show_info ("MIDI Monitor", "Output written to: /tmp/log.txt", done); } },
        { "warning", [] (Dialogs& d, auto done) { d.show_warning ("MIDI Monitor", "Output written to: /tmp/log.txt", done); } },
    };

    for (auto const& c : cases)
    {
        SCOPED_TRACE (c.what);
        int closed = 0;
        c.open (*dialogs, [&] { ++closed; });
        EXPECT_EQ (dialogs->num_open(), 1);

        auto* window = opened<juce::AlertWindow> ("MIDI Monitor");
        ASSERT_NE (window, nullptr);
        EXPECT_TRUE (window->getDescription().contains ("Output written to: /tmp/log.txt"));
        EXPECT_EQ (button_texts (*window), juce::StringArray ({ "OK" }));
        // Showing the alert returns at once with the window still open, so the callback must not
        // have run yet.
        EXPECT_EQ (closed, 0);

        press (*window, escape);
        EXPECT_TRUE (kf_test::pump_until ([&] { return closed > 0; }));
        expect_all_closed();
        EXPECT_EQ (closed, 1);
    }
}

// Both buttons and both keys are tried: Return stands for the first button's answer, Escape for
// the second's.
TEST_F (GuiDialogs, QuestionAnswersWithTheButtonChosen)
{
    struct Case { char const* what; std::function<void (juce::AlertWindow&)> act; bool expected; };
    Case const cases[] = {
        { "Load clicked", [] (auto& w) { button_named (w, "Load")->triggerClick(); }, true },
        { "Return", [] (auto& w) { press (w, return_key); }, true },
        { "Keep clicked", [] (auto& w) { button_named (w, "Keep")->triggerClick(); }, false },
        { "Escape", [] (auto& w) { press (w, escape); }, false },
    };

    for (auto const& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Collecting the answers in a list, not in a single bool, makes a repeated answer visible:
        // the final comparison wants exactly one entry.
        std::vector<bool> answers;
        dialogs->ask_ok_cancel ("Load Bank", "Load My.Bank.xml?", "Load", "Keep", [&] (bool ok) { answers.push_back (ok); });

        auto* window = opened<juce::AlertWindow> ("Load Bank");
        ASSERT_NE (window, nullptr);
        EXPECT_TRUE (window->getDescription().contains ("Load My.Bank.xml?"));
        EXPECT_EQ (button_texts (*window), juce::StringArray ({ "Keep", "Load" }));

        c.act (*window);
        EXPECT_TRUE (kf_test::pump_until ([&] { return ! answers.empty(); }));
        expect_all_closed();
        EXPECT_EQ (answers, std::vector<bool> { c.expected });
    }
}

// The prompt passes back both a flag and a text. In both cases "Warm Pad" is typed; on Escape the
// typed text must be dropped and "Init" returned with false.
TEST_F (GuiDialogs, TextPromptAnswersTheTypedNameOrTheInitialTextWhenCancelled)
{
    struct Case { char const* what; juce::KeyPress key; bool ok; juce::String text; };
    Case const cases[] = {
        { "Return", return_key, true, "Warm Pad" },
        { "Escape", escape, false, "Init" },
    };

    for (auto const& c : cases)
    {
        SCOPED_TRACE (c.what);
        struct Answer { bool ok; juce::String text; };
        std::vector<Answer> answers;
        dialogs->ask_text ("Store Patch", "Name of the patch:", "Init",
                           [&] (bool ok, juce::String const& text) { answers.push_back ({ ok, text }); });

        auto* window = opened<KnobforgeDynamicAlertWindow> ("Store Patch");
        ASSERT_NE (window, nullptr);
        EXPECT_EQ (button_texts (*window), juce::StringArray ({ "Cancel", "Ok" }));

        // Placed on the platform's user area.
        auto const expected_x = laptop_area.getCentreX() - window->getWidth() / 2;
        // 25 + 450 is the vertical centre of laptop_area, and 60 the normal desktop lift. That
        // holds for windows up to 829 high, where the centred top is still 475 - 414 = 61; a
        // taller one would be lifted by 30.
        auto const expected_y = kel_app::AppState::m_tablet ? 50 : 25 + 450 - window->getHeight() / 2 - 60;
        EXPECT_EQ (window->getPosition(), juce::Point<int> (expected_x, expected_y));

        auto* editor = window->getTextEditor (JuceDialogs::text_field_name);
        ASSERT_NE (editor, nullptr);
        // The field found by its public name must be the one marked for focus, as the user is
        // expected to type without clicking.
        EXPECT_EQ (editor, window->focus_editor());
        EXPECT_EQ (editor->getText(), "Init");
        // The user types once the window is up and its opening messages are through.
        kf_test::pump_pending();
        // The caret starts after the initial text, so without selecting it the typed name would be
        // added to it and read "InitWarm Pad".
        editor->selectAll();
        type (*editor, "Warm Pad");

        press (*window, c.key);
        EXPECT_TRUE (kf_test::pump_until ([&] { return ! answers.empty(); }));
        expect_all_closed();
        ASSERT_EQ (answers.size(), 1u);
        EXPECT_EQ (answers[0].ok, c.ok);
        EXPECT_EQ (answers[0].text, c.text);
    }
}

// A name box's field takes the keys however late the window system hands its window the focus:
// here the focus is taken from the field before the window's first message, as it is when the
// system grants it only after the window opened.
TEST_F (GuiDialogs, ANameBoxsFieldTakesTheKeysWhenTheFocusComesLate)
{
    // The plain prompt and the one with freely named buttons are separate calls, so each has to
    // show that its field gets the focus. Their answers are of no interest here and are ignored.
    struct Case { char const* what; std::function<void()> open; };
    Case const cases[] = {
        { "text prompt", [this] { dialogs->ask_text ("Store Patch", "Name of the patch:", "Init", [] (bool, juce::String const&) {}); } },
        { "text choice", [this] { dialogs->ask_text_choice ({ "Store Patch", "Name of the patch:", "Init", -1 }, { "Ok", "Cancel" },
                                                            [] (int, juce::String const&) {}); } },
    };

    for (auto const& c : cases)
    {
        SCOPED_TRACE (c.what);
        c.open();
        auto* window = opened<KnobforgeDynamicAlertWindow> ("Store Patch");
        ASSERT_NE (window, nullptr);
        auto* editor = window->getTextEditor (JuceDialogs::text_field_name);
        ASSERT_NE (editor, nullptr);
        juce::Component::unfocusAllComponents();

        // Nothing clicks or focuses the field here: it has to regain the focus through messages
        // that are still waiting when the window opens. The false asks for the field itself, not
        // for one of its children.
        EXPECT_TRUE (kf_test::pump_until ([editor] { return editor->hasKeyboardFocus (false); }));
        // The window is still open after the check, so it is dismissed before the next case opens
        // one with the same title.
        dialogs->dismiss_all();
        expect_all_closed();
    }
}

// An answer is the position of the button in the list passed in, and no_choice when the box was
// left without a button.
TEST_F (GuiDialogs, ChoiceBoxAnswersTheButtonIndexAndNoChoiceOnEscapeOrDismissal)
{
    // The order of this list fixes the expected answers: Ok 0, Cancel 1, the last one 2.
    // Reordering it changes what the cases below must expect.
    juce::StringArray const buttons { "Ok", "Cancel", "Don't show this again" };
    struct Case { char const* what; std::function<void (juce::AlertWindow&)> act; int expected; };
    Case const cases[] = {
        { "Ok", [] (auto& w) { button_named (w, "Ok")->triggerClick(); }, 0 },
        { "Cancel", [] (auto& w) { button_named (w, "Cancel")->triggerClick(); }, 1 },
        { "Don't show", [] (auto& w) { button_named (w, "Don't show this again")->triggerClick(); }, 2 },
        // Leaving the box never picks a button, least of all the one that switches the box off.
        { "Escape", [] (auto& w) { press (w, escape); }, Dialogs::no_choice },
        { "dismissed", [this] (auto&) { dialogs->dismiss_all(); }, Dialogs::no_choice },
    };

    for (auto const& c : cases)
    {
        SCOPED_TRACE (c.what);
        std::vector<int> answers;
        dialogs->ask_choice ("Discard Changes - Patch", "Changes made to this preset will be discarded if you continue",
                             buttons, [&] (int choice) { answers.push_back (choice); });

        auto* window = opened<juce::AlertWindow> ("Discard Changes - Patch");
        ASSERT_NE (window, nullptr);
        EXPECT_EQ (button_texts (*window).size(), 3);

        c.act (*window);
        EXPECT_TRUE (kf_test::pump_until ([&] { return ! answers.empty(); }));
        expect_all_closed();
        EXPECT_EQ (answers, std::vector<int> { c.expected });
    }
}

TEST_F (GuiDialogs, LimitedTextPromptCutsWhatIsTyped)
{
    std::vector<juce::String> answers;
    // The last value limits the length to 8 characters, spaces included. "A Very Long Name" is cut
    // after "A Very L", as the keys beyond that are refused one by one.
    dialogs->ask_text (Dialogs::Text_Prompt { "Store Patch", "Please enter new name", "Init", 8 },
                       [&] (bool ok, juce::String const& text) { if (ok) answers.push_back (text); });

    auto* window = opened<KnobforgeDynamicAlertWindow> ("Store Patch");
    ASSERT_NE (window, nullptr);
    auto* editor = window->getTextEditor (JuceDialogs::text_field_name);
    ASSERT_NE (editor, nullptr);
    kf_test::pump_pending();
    editor->selectAll();
    type (*editor, "A Very Long Name");
    press (*window, return_key);
    EXPECT_TRUE (kf_test::pump_until ([&] { return ! answers.empty(); }));
    expect_all_closed();
    EXPECT_EQ (answers, std::vector<juce::String> { "A Very L" });
}

// The three kinds of chooser must come up as JUCE's own box, not the system's, since the test has
// to look inside them. A cancel is reported as a default-constructed File, not by silence.
TEST_F (GuiDialogs, ChoosersAreJuceOwnBoxesOnTheStartFolderAndCancelToNoFile)
{
    TempFolder folder;

    struct Case
    {
        char const* what;
        std::function<void (Dialogs&, juce::File const&, std::function<void (juce::File const&)>)> open;
        juce::String action_text;
        // How the case leaves its box: the two file choosers through their Cancel button, the
        // folder chooser by dismissal, so that both ways out are shown to give no file.
        std::function<void (juce::Component&, Dialogs&)> cancel;
    };

    // Shared by two cases; the Dialogs argument is there for the case that dismisses.
    auto const click_cancel = [] (juce::Component& box, Dialogs&) { button_named (box, "Cancel")->triggerClick(); };
    Case const cases[] = {
        { "open", [] (Dialogs& d, auto const& start, auto chosen) { d.choose_file_to_open ("Load Patch", start, "*.syx", chosen); },
          "Open", click_cancel },
        { "save", [] (Dialogs& d, auto const& start, auto chosen) { d.choose_file_to_save ("Load Patch", start, "*.syx", chosen); },
          "Save", click_cancel },
        { "folder", [] (Dialogs& d, auto const& start, auto chosen) { d.choose_folder ("Load Patch", start, chosen); },
          "Open", [] (juce::Component&, Dialogs& d) { d.dismiss_all(); } },
    };

    for (auto const& c : cases)
    {
        SCOPED_TRACE (c.what);
        std::vector<juce::File> chosen;
        c.open (*dialogs, folder.dir, [&] (juce::File const& f) { chosen.push_back (f); });
        EXPECT_EQ (dialogs->num_open(), 1);

        auto* box = opened<juce::FileChooserDialogBox> ("Load Patch");
        ASSERT_NE (box, nullptr);
        // The browser is looked up inside the box because it is what knows the folder being shown.
        auto* browser = find_child<juce::FileBrowserComponent> (*box);
        ASSERT_NE (browser, nullptr);
        EXPECT_EQ (browser->getRoot(), folder.dir);
        EXPECT_NE (button_named (*box, c.action_text), nullptr);

        // Each way of cancelling may answer later, so the result is waited for and then compared
        // as a list: one entry, an empty File.
        c.cancel (*box, *dialogs);
        EXPECT_TRUE (kf_test::pump_until ([&] { return ! chosen.empty(); }));
        expect_all_closed();
        EXPECT_EQ (chosen, std::vector<juce::File> { juce::File() });
    }
}

// Every chooser gives its name field the first keys, however late the window system hands the
// box the focus: a file's name typed at once and Return open it or save under it, a folder's
// name typed and Open take that folder.
TEST_F (GuiDialogs, EveryChoosersNameFieldTakesTheFirstKeys)
{
    TempFolder folder;
    // The folder case types the name of this folder, which has to exist for the chooser to return
    // it. The save case types "fresh.syx", which must not exist, or the box would ask about
    // replacing it.
    ASSERT_TRUE (folder.dir.getChildFile ("Sub").createDirectory().wasOk());

    struct Case
    {
        char const* what;
        std::function<void (Dialogs&, juce::File const&, std::function<void (juce::File const&)>)> open;
        juce::String typed, ending;   // ending: the button pressed, or "Return" for the key
        char const* chosen;
    };

    Case const cases[] = {
        { "open", [] (Dialogs& d, auto const& start, auto chosen) { d.choose_file_to_open ("Pick", start, "*.syx", chosen); },
          "existing.syx", "Return", "existing.syx" },
        { "save", [] (Dialogs& d, auto const& start, auto chosen) { d.choose_file_to_save ("Pick", start, "*.syx", chosen); },
          "fresh.syx", "Return", "fresh.syx" },
        { "folder", [] (Dialogs& d, auto const& start, auto chosen) { d.choose_folder ("Pick", start, chosen); },
          "Sub", "Open", "Sub" },
    };

    for (auto const& c : cases)
    {
        SCOPED_TRACE (c.what);
        std::vector<juce::File> chosen;
        c.open (*dialogs, folder.dir, [&] (juce::File const& f) { chosen.push_back (f); });
        auto* box = opened<juce::FileChooserDialogBox> ("Pick");
        ASSERT_NE (box, nullptr);
        // Searching from the browser, not from the box, keeps the search to the part that holds
        // the name field.
        auto* field = find_child<juce::TextEditor> (*find_child<juce::FileBrowserComponent> (*box));
        ASSERT_NE (field, nullptr);
        // The window system grants the box's window the focus only now.
        juce::Component::unfocusAllComponents();
        // Together with the call above this plays a late focus grant: first nobody has the focus,
        // then the peer is told that its window has gained it.
        box->getPeer()->handleFocusGain();
        // This must hold before any key is sent. press() goes through the peer to whatever has the
        // focus, so earlier keys would not reach the field.
        ASSERT_TRUE (kf_test::pump_until ([field] { return field->hasKeyboardFocus (false); })) << "the name field takes the keys";

        // The keys go through the window's peer and not through type(), which would call the field
        // directly and fill it even without the focus.
        for (auto const ch : c.typed)
            press (*box, juce::KeyPress ((int) ch, juce::ModifierKeys(), ch));

        EXPECT_EQ (field->getText(), c.typed);

        // The two file cases finish with the key alone, the folder case with a click on Open,
        // which must use the typed name and not the folder shown.
        if (c.ending == "Return")
            press (*box, return_key);
        else
            button_named (*box, c.ending)->triggerClick();

        EXPECT_TRUE (kf_test::pump_until ([&] { return ! chosen.empty(); }));
        expect_all_closed();
        EXPECT_EQ (chosen, std::vector<juce::File> { folder.dir.getChildFile (c.chosen) });
    }
}

// The question about replacing is a second modal window above the chooser. The test answers it
// once and dismisses both windows once, and in either case the caller hears a single result.
TEST_F (GuiDialogs, SaveChooserAsksBeforeReplacingAFile)
{
    TempFolder folder;
    auto const existing = folder.dir.getChildFile ("existing.syx");

    // Overwrite: the file comes back. Dismissed while asking: no file, and the question goes too.
    for (bool const overwrite : { true, false })
    {
        SCOPED_TRACE (overwrite ? "overwrite" : "dismissed");
        std::vector<juce::File> chosen;
        // The start is the file itself, not its folder, so its name is already filled in and Save
        // can be pressed without typing.
        dialogs->choose_file_to_save ("Save Patch", existing, "*.syx", [&] (juce::File const& f) { chosen.push_back (f); });

        auto* box = opened<juce::FileChooserDialogBox> ("Save Patch");
        ASSERT_NE (box, nullptr);
        auto* save = button_named (*box, "Save");
        ASSERT_NE (save, nullptr);
        ASSERT_TRUE (save->isEnabled());
        save->triggerClick();

        // The click is delivered through the message loop, so the question appears only after some
        // pumping. Until then the modal window on top is still the chooser.
        ASSERT_TRUE (kf_test::pump_until ([] { return dynamic_cast<juce::AlertWindow*> (top_modal()) != nullptr; }));
        auto* question = dynamic_cast<juce::AlertWindow*> (top_modal());
        EXPECT_EQ (question->getName(), "File already exists");
        // Nothing may be reported while the question is open, as the user can still back out.
        EXPECT_TRUE (chosen.empty());

        if (overwrite)
            button_named (*question, "Overwrite")->triggerClick();
        else
            dialogs->dismiss_all();

        EXPECT_TRUE (kf_test::pump_until ([&] { return ! chosen.empty(); }));
        expect_all_closed();
        EXPECT_EQ (chosen, std::vector<juce::File> { overwrite ? existing : juce::File() });
    }
}

//==============================================================================
// Tasks

// Work that reports its progress, then waits for the test to release it or for a cancel.
struct Scripted_Work
{
    // Signalled by the test to let the work finish normally. The work polls it with a wait of 0,
    // so it also keeps looking at the cancel flag.
    juce::WaitableEvent release;
    // Written on the task's thread and read by the test on its own thread, hence atomic, like
    // returned below.
    std::atomic<bool> saw_cancel { false };
    std::atomic<bool> returned { false };

    // The function captures this object by address, so the object must outlive the task that runs
    // it.
    std::function<bool (Dialogs::Progress&)> work()
    {
        return [this] (Dialogs::Progress& progress)
        {
            progress.set_status ("Fetching patch 3 of 128");
            progress.set_progress (0.5);
            // An upper limit of five seconds, so a release or cancel that never comes cannot hang
            // the run. Running into it counts as completed, as no cancel was seen.
            auto const end = juce::Time::getMillisecondCounter() + 5000;

            while (! progress.should_cancel() && ! release.wait (0) && juce::Time::getMillisecondCounter() < end)
                std::this_thread::yield();

            // Asked again after the loop, because the loop also ends on release or on the time
            // limit. The result is true for those two and false for a cancel.
            saw_cancel = progress.should_cancel();
            // Set last, so a reader that finds it true also finds the final value of saw_cancel.
            returned = true;
            return ! saw_cancel;
        };
    }
};

TEST_F (GuiDialogs, TaskShowsItsProgressAndReportsCompletion)
{
    Scripted_Work work;
    std::vector<bool> done;
    // Returns while the work is still running on its own thread; the callback is delivered later,
    // through the message loop that the test pumps.
    dialogs->run_task ("Fetch Bank", work.work(), [&] (bool completed) { done.push_back (completed); });

    auto* window = opened<juce::AlertWindow> ("Fetch Bank");
    ASSERT_NE (window, nullptr);
    EXPECT_EQ (button_texts (*window), juce::StringArray ({ "Cancel" }));
    EXPECT_NE (find_child<juce::ProgressBar> (*window), nullptr);
    // The status set on the task's thread reaches the window.
    EXPECT_TRUE (kf_test::pump_until ([&] { return window->getDescription().contains ("Fetching patch 3 of 128"); }));
    // The work is held in its loop until it is released, so the progress window must still be open
    // here, half way through.
    EXPECT_EQ (dialogs->num_open(), 1);

    work.release.signal();
    EXPECT_TRUE (kf_test::pump_until ([&] { return ! done.empty(); }));
    expect_all_closed();
    // The value is what the work returned: true, since it was released and not cancelled.
    EXPECT_EQ (done, std::vector<bool> { true });
    EXPECT_FALSE (work.saw_cancel);
}

// The release is never signalled here. The work can leave its loop early only by noticing the
// cancel, so the click must reach it as should_cancel.
TEST_F (GuiDialogs, TaskCancelledInItsWindowStopsItsWorkAndReportsFalse)
{
    Scripted_Work work;
    std::vector<bool> done;
    dialogs->run_task ("Fetch Bank", work.work(), [&] (bool completed) { done.push_back (completed); });

    auto* window = opened<juce::AlertWindow> ("Fetch Bank");
    ASSERT_NE (window, nullptr);
    button_named (*window, "Cancel")->triggerClick();

    EXPECT_TRUE (kf_test::pump_until ([&] { return ! done.empty(); }));
    expect_all_closed();
    // One report, and false: a cancelled task still answers, but not as completed.
    EXPECT_EQ (done, std::vector<bool> { false });
    EXPECT_TRUE (work.saw_cancel);
}

//==============================================================================
// Dismissal and destruction

TEST_F (GuiDialogs, DismissAllAnswersEveryOpenDialogOnceAsCancelled)
{
    TempFolder folder;
    Scripted_Work work;
    int info_closed = 0, follow_up_closed = 0;
    std::vector<bool> questions, tasks;
    std::vector<std::pair<bool, juce::String>> texts;
    std::vector<juce::File> files;

    // An answer that opens a new dialog: the new one is not part of this dismissal.
    dialogs->show_info ("Saved", "Saved My.Bank.xml", [&]
    {
        ++info_closed;
        dialogs->show_info ("Next", "Follow-up", [&] { ++follow_up_closed; });
    });
    dialogs->ask_ok_cancel ("Load Bank", "Load?", "Ok", "Cancel", [&] (bool ok) { questions.push_back (ok); });
    dialogs->ask_text ("Name", "Name:", "Init", [&] (bool ok, juce::String const& t) { texts.push_back ({ ok, t }); });
    dialogs->choose_file_to_open ("Open", folder.dir, "*.syx", [&] (juce::File const& f) { files.push_back (f); });
    dialogs->run_task ("Fetch Bank", work.work(), [&] (bool completed) { tasks.push_back (completed); });
    // The alert, the question, the text prompt, the file chooser and the task each count as one,
    // although they overlap on the screen.
    EXPECT_EQ (dialogs->num_open(), 5);
    EXPECT_EQ (num_modal(), 5);

    dialogs->dismiss_all();

    // The windows answer at once; the task when its work has stopped.
    EXPECT_EQ (info_closed, 1);
    EXPECT_EQ (questions, std::vector<bool> { false });
    ASSERT_EQ (texts.size(), 1u);
    // A dismissed prompt answers like Escape, with false and the initial text.
    EXPECT_EQ (texts[0], std::make_pair (false, juce::String ("Init")));
    EXPECT_EQ (files, std::vector<juce::File> { juce::File() });
    EXPECT_TRUE (kf_test::pump_until ([&] { return ! tasks.empty(); }));
    EXPECT_EQ (tasks, std::vector<bool> { false });
    EXPECT_TRUE (work.saw_cancel);

    settle();
    // The one left is "Next", opened by the first alert's answer during the dismissal. Counting it
    // among the dialogs being dismissed would have closed it as well.
    EXPECT_EQ (dialogs->num_open(), 1);
    ASSERT_NE (opened<juce::AlertWindow> ("Next"), nullptr);

    // A second dismissal closes the follow-up. Its callback opens nothing new, so everything is
    // gone after this.
    dialogs->dismiss_all();
    expect_all_closed();

    // Every answer came once.
    EXPECT_EQ (info_closed, 1);
    EXPECT_EQ (follow_up_closed, 1);
    EXPECT_EQ (questions.size(), 1u);
    EXPECT_EQ (texts.size(), 1u);
    EXPECT_EQ (files.size(), 1u);
    EXPECT_EQ (tasks.size(), 1u);
}

// A plug-in's editor closed by its host: every window closes as cancelled, and so does what
// their answers open, at once (a question's follow-up) or when a cancelled task's work has
// stopped (its report of how far it got): nothing stays on the screen.
TEST_F (GuiDialogs, DismissWithFollowUpsLeavesNoWindowOfTheAnswersBehind)
{
    Scripted_Work work;
    std::vector<bool> questions, tasks;
    // One counter for each follow-up, at a fixed place: 0 for the question's, 1 for the task's.
    std::vector<int> follow_ups_closed (2, 0);
    // Makes the closing callback for follow-up i. The index is captured by value because it is a
    // parameter and gone when the callback runs; the counters live in the test and are taken by
    // reference.
    auto const report = [&] (int i) { return [&, i] { ++follow_ups_closed[(size_t) i]; }; };

    dialogs->ask_ok_cancel ("Load Bank", "Load?", "Ok", "Cancel", [&] (bool ok)
    {
        questions.push_back (ok);
        dialogs->show_info ("Not Loaded", "The bank was not loaded", report (0));
    });
    dialogs->run_task ("Fetch Bank", work.work(), [&] (bool completed)
    {
        tasks.push_back (completed);
        dialogs->show_warning ("Fetch Bank", "Fetched 3 of 128", report (1));
    });
    EXPECT_EQ (dialogs->num_open(), 2);

    dialogs->dismiss_with_follow_ups();
    // Checked without any pumping in between: the question, its follow-up and the follow-up's own
    // callback must all be through when the call returns.
    EXPECT_EQ (questions, std::vector<bool> { false });
    EXPECT_EQ (follow_ups_closed[0], 1) << "the question's follow-up stays";
    // The task may still be running at this point, yet its progress window must no longer be
    // modal.
    EXPECT_EQ (num_modal(), 0);

    // The second follow-up is opened by the task's own answer, after the dismissing call has
    // returned. The dismissal must therefore stay in force until the cancelled work has reported.
    EXPECT_TRUE (kf_test::pump_until ([&] { return ! tasks.empty(); }));
    EXPECT_EQ (tasks, std::vector<bool> { false });
    EXPECT_TRUE (work.saw_cancel);
    EXPECT_EQ (follow_ups_closed[1], 1) << "the task's report stays";
    expect_all_closed();
}

// Destruction differs from dismissal: the windows close and the task is cancelled as before, but
// no callback runs, since whatever the callbacks refer to may be gone.
TEST_F (GuiDialogs, DestroyedDialogsCloseTheirWindowsAndNeverAnswer)
{
    TempFolder folder;
    Scripted_Work work;
    int answers = 0;

    dialogs->show_warning ("Warning", "Careful", [&] { ++answers; });
    dialogs->ask_text ("Name", "Name:", "Init", [&] (bool, juce::String const&) { ++answers; });
    dialogs->choose_folder ("Folder", folder.dir, [&] (juce::File const&) { ++answers; });
    dialogs->run_task ("Fetch Bank", work.work(), [&] (bool) { ++answers; });
    // Four different kinds are open, the task among them, so the destructor has to deal with
    // windows and a running thread together.
    EXPECT_EQ (num_modal(), 4);

    // The destructor waits for the task, which it cancelled.
    dialogs.reset();
    // Read straight after the reset, with no pumping: the work must have returned before the
    // destructor did, because it uses an object that belongs to the test.
    EXPECT_TRUE (work.returned);
    EXPECT_TRUE (work.saw_cancel);

    // Answers may also come late, through messages posted before the destruction, so they are
    // given time before the count is compared with 0.
    settle();
    EXPECT_EQ (answers, 0);
    EXPECT_EQ (num_modal(), 0);
    // The checks are written out here because expect_all_closed asks dialogs for its open count,
    // and dialogs is null by now.
    EXPECT_EQ (juce::Desktop::getInstance().getNumComponents(), desktop_windows);
}

//==============================================================================
// For review: the text prompt in the application's look, with a name typed in.

// The application's look as the default while it lives; the dialogs go first, as their windows use it.
struct Default_Look
{
    // Keeps a reference to the fixture's own pointer, not a copy, so that the destructor can
    // destroy the dialogs from here. The look is a member and thus ready before the body makes it
    // the default.
    explicit Default_Look (std::unique_ptr<JuceDialogs>& d) : dialogs (d) { juce::LookAndFeel::setDefaultLookAndFeel (&laf); }

    ~Default_Look()
    {
        // The order matters: first the windows that draw with this look, then their pending
        // messages, then the default pointer. The look itself is destroyed after this body, when
        // nothing points to it any more.
        dialogs.reset();
        settle();
        // With nullptr JUCE goes back to its built-in look, so later tests do not see this one.
        juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
    }

    // Null once this object has gone, so dialogs cannot be used after it. The fixture's destructor
    // resets it again, which does nothing on a null pointer.
    std::unique_ptr<JuceDialogs>& dialogs;
    kel_gui::KnobforgeLookAndFeel laf;
};

TEST_F (GuiDialogs, TextPromptWithATypedNameRendersForReview)
{
    // Installed before the prompt is opened, so the window is built with this look. As a local it
    // is taken down at the end of the test, ahead of the fixture.
    Default_Look look (dialogs);

    std::vector<juce::String> names;
    dialogs->ask_text ("Store Patch", "Name of the patch:", "Init",
                       [&] (bool ok, juce::String const& text) { if (ok) names.push_back (text); });
    auto* window = opened<KnobforgeDynamicAlertWindow> ("Store Patch");
    ASSERT_NE (window, nullptr);
    auto* editor = window->getTextEditor (JuceDialogs::text_field_name);
    kf_test::pump_pending();
    editor->selectAll();
    type (*editor, "Warm Pad");
    editor->setCaretPosition (editor->getTotalNumChars());

    // The snapshot covers the window's local bounds at its normal scale, so the bounds of the
    // field and of the button, which are relative to the window, can be used directly as image
    // areas.
    auto const image = window->createComponentSnapshot (window->getLocalBounds());
    kf_test::save_png (image, "look_dialogs.png");

    // A black field with white text, grey buttons.
    auto const field = editor->getBounds().reduced (3);
    // The text covers part of the field, so black has to fill more than half of it, not all.
    EXPECT_GT (kf_test::pixels_near (image, field, juce::Colours::black), field.getWidth() * field.getHeight() / 2);
    // Smoothed letter edges are not pure white, so the match is looser here, and a small number of
    // pixels is enough to show that text was drawn.
    EXPECT_GT (kf_test::pixels_near (image, field, juce::Colours::white, 40), 20);
    auto const ok = button_named (*window, "Ok")->getBounds().reduced (4);
    // The look may shade the button, so a near match to its grey is enough; the white pixels
    // checked next are its label.
    EXPECT_GT (kf_test::pixels_near (image, ok, juce::Colour (0xff505050), 24), 0);
    EXPECT_GT (kf_test::pixels_near (image, ok, juce::Colours::white, 40), 5);

    // Rendering must not disturb the prompt: it still accepts the name and closes as in the tests
    // above.
    press (*window, return_key);
    EXPECT_TRUE (kf_test::pump_until ([&] { return ! names.empty(); }));
    expect_all_closed();
    EXPECT_EQ (names, std::vector<juce::String> { "Warm Pad" });
}

} // namespace
