// A DAW's life with the plug-in: values set from the host, the project saved with the plug-in
// window open or closed, closed, and reopened in a new instance that gets the saved state and
// the host's values in either order.

#include "Vst3HostFixture.h"

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <cstdio>
#include <functional>
#include <iostream>
#include <memory>
#include <mutex>
#include <thread>
#include <unistd.h>
#include <vector>

namespace
{

using namespace kf_vst3_host;

enum class Window { closed, open };

char const* name_of (Window window)
{
    return window == Window::open ? "window open" : "window closed";
}

// What a DAW sets before it saves: a value of each synth part and one of the session.
struct HostValue
{
    char const* name;
    float value;
};

HostValue const k_host_values[] = {
    { "S1 Filter Res", 1.0f },
    { "S2 Filter Cutoff", 0.25f },
    { "Mixer Synth1", 0.5f },
};

juce::AudioProcessorParameter* find_parameter (juce::AudioPluginInstance& plugin, juce::String const& name)
{
    for (auto* p : plugin.getParameters())
        if (p->getName (100) == name)
            return p;

    return nullptr;
}

void host_sets (juce::AudioProcessorParameter& p, float value)
{
    p.beginChangeGesture();
    p.setValueNotifyingHost (value);
    p.endChangeGesture();
}

std::vector<float> values_of (juce::AudioPluginInstance& plugin)
{
    std::vector<float> values;

    for (auto* p : plugin.getParameters())
        values.push_back (p->getValue());

    return values;
}

// The host restores every value it stored, as a DAW does on reopening a project.
void host_restores (juce::AudioPluginInstance& plugin, std::vector<float> const& values)
{
    auto const& parameters = plugin.getParameters();

    for (int i = 0; i < parameters.size() && i < (int) values.size(); ++i)
        parameters[i]->setValueNotifyingHost (values[(size_t) i]);
}

// Names and values of the parameters whose value is not the expected one (within half a step
// of the parameter); the first few.
juce::String differences (juce::AudioPluginInstance& plugin, std::vector<float> const& expected)
{
    auto const& parameters = plugin.getParameters();
    juce::StringArray lines;
    int count = 0;

    for (int i = 0; i < parameters.size() && i < (int) expected.size(); ++i)
    {
        // The host keeps the fraction it set; the plug-in snaps it to its parameter's steps.
        auto const value = parameters[i]->getValue();
        auto const steps = parameters[i]->getNumSteps();
        // A host that does not know the steps gets the half step of a 7-bit value.
        auto const half_step = 0.5f / (float) (steps > 1 && steps < 0x7fffffff ? steps - 1 : 127);

        if (std::abs (value - expected[(size_t) i]) <= half_step + 1.0e-6f)
            continue;

        if (++count <= 8)
            lines.add (parameters[i]->getName (100) + ": " + juce::String (value) + " for " + juce::String (expected[(size_t) i]));
    }

    if (count > 8)
        lines.add ("and " + juce::String (count - 8) + " more");

    return lines.joinIntoString ("; ");
}

// The plug-in's editor as a DAW opens it: the host's view makes the plug-in create its editor.
struct OpenEditor
{
    explicit OpenEditor (juce::AudioPluginInstance& plugin)
        : editor (plugin.createEditorIfNeeded())
    {
        // The window's start-up, which the plug-in posts to its message thread, has run.
        settle (plugin);
    }

    ~OpenEditor()
    {
        editor.reset();
        deliver_posted();
    }

    std::unique_ptr<juce::AudioProcessorEditor> editor;
};

juce::XmlElement const* part_state (PluginState const& state, int part)
{
    return state.xml != nullptr ? state.xml->getChildByName ("current_state_" + juce::String (part)) : nullptr;
}

juce::XmlElement const* part_values (PluginState const& state, int part)
{
    auto const* element = part_state (state, part);
    return element != nullptr ? element->getChildByName ("Parameters") : nullptr;
}

void expect_same_parts (PluginState const& a, PluginState const& b)
{
    for (int part = 0; part < 2; ++part)
    {
        SCOPED_TRACE ("part " + juce::String (part + 1));
        auto const* left = part_state (a, part);
        auto const* right = part_state (b, part);
        ASSERT_NE (left, nullptr) << a.text;
        ASSERT_NE (right, nullptr) << b.text;
        EXPECT_TRUE (left->isEquivalentTo (right, false)) << left->toString() << "\nagainst\n" << right->toString();
    }
}

bool is_silent (juce::AudioPluginInstance& plugin, int blocks)
{
    plugin.prepareToPlay (k_rate, k_block);
    auto const channels = juce::jmax (plugin.getTotalNumInputChannels(), plugin.getTotalNumOutputChannels());
    juce::AudioBuffer<float> buffer (channels, k_block);
    bool silent = true;

    for (int b = 0; b < blocks && silent; ++b)
    {
        for (int ch = 0; ch < channels; ++ch)
            juce::FloatVectorOperations::fill (buffer.getWritePointer (ch), 0.5f, k_block);

        juce::MidiBuffer midi;

        if (b % 100 == 0)
            midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0);

        plugin.processBlock (buffer, midi);
        silent = buffer.getMagnitude (0, k_block) == 0.0f;
    }

    plugin.releaseResources();
    return silent;
}

// What the process writes to its standard error while the capture lives (the plug-in's lines
// among it).
class StandardErrorCapture
{
public:
    StandardErrorCapture()
    {
        std::fflush (stderr);
        m_saved = ::dup (2);

        if (m_file != nullptr)
            ::dup2 (::fileno (m_file), 2);
    }

    ~StandardErrorCapture()
    {
        std::cerr.flush();
        std::fflush (stderr);

        if (m_saved != -1)
        {
            ::dup2 (m_saved, 2);
            ::close (m_saved);
        }

        if (m_file != nullptr)
            std::fclose (m_file);
    }

    juce::String text() const
    {
        std::cerr.flush();
        std::fflush (stderr);

        if (m_file == nullptr)
            return {};

        std::string bytes;
        std::rewind (m_file);

        for (int c = std::fgetc (m_file); c != EOF; c = std::fgetc (m_file))
            bytes.push_back ((char) c);

        std::fseek (m_file, 0, SEEK_END);
        return juce::String::fromUTF8 (bytes.data(), (int) bytes.size());
    }

private:
    std::FILE* m_file = std::tmpfile();
    int m_saved = -1;
};

class Vst3HostDaw : public Vst3Host
{
protected:
    // A new instance with the values of the table set from the host; their values as the
    // plug-in took them.
    std::unique_ptr<juce::AudioPluginInstance> create_with_host_values()
    {
        auto plugin = create();

        if (plugin == nullptr)
            return plugin;

        for (auto const& v : k_host_values)
        {
            auto* p = find_parameter (*plugin, v.name);
            EXPECT_NE (p, nullptr) << v.name;

            if (p != nullptr)
                host_sets (*p, v.value);
        }

        settle (*plugin);
        return plugin;
    }
};

// A host that loads the bundle from wherever it lies finds the skin in the bundle itself.
TEST_F (Vst3HostDaw, BundleCarriesItsSkin)
{
    auto const skin = juce::File (k_bundle).getChildFile ("Contents/Resources/assets/Zuvazared");
    EXPECT_TRUE (skin.getChildFile ("knob_big.png").existsAsFile()) << skin.getFullPathName();

    StandardErrorCapture const errors;
    auto plugin = create();
    ASSERT_NE (plugin, nullptr);
    {
        OpenEditor const window (*plugin);
        EXPECT_NE (window.editor, nullptr);
    }
    destroy (plugin);

    EXPECT_FALSE (errors.text().contains ("Cannot load asset")) << errors.text().substring (0, 1200);
}

TEST_F (Vst3HostDaw, EveryAdvertisedDefaultIsTheStartingValue)
{
    auto plugin = create();
    ASSERT_NE (plugin, nullptr);
    settle (*plugin);   // its start-up has run

    juce::StringArray wrong;

    for (auto* p : plugin->getParameters())
        if (std::abs (p->getDefaultValue() - p->getValue()) > 1.0e-6f)
            wrong.add (p->getName (100) + " advertises " + juce::String (p->getDefaultValue()) + ", starts at "
                       + juce::String (p->getValue()));

    EXPECT_TRUE (wrong.isEmpty()) << wrong.size() << " of " << plugin->getParameters().size() << ": "
                                  << wrong.joinIntoString ("; ").substring (0, 2000);
    destroy (plugin);
}

TEST_F (Vst3HostDaw, StateHoldsBothPartsAndSavingTwiceGivesTheSame)
{
    auto plugin = create_with_host_values();
    ASSERT_NE (plugin, nullptr);

    auto const closed = read_state (*plugin);
    ASSERT_STATE_OK (closed);
    EXPECT_EQ (read_state (*plugin).text, closed.text) << "saved twice with the window closed";

    for (int part = 0; part < 2; ++part)
    {
        SCOPED_TRACE ("part " + juce::String (part + 1));
        auto const* values = part_values (closed, part);
        ASSERT_NE (values, nullptr) << closed.text;

        // The host's values differ from the defaults, so each part stores them.
        EXPECT_GT (values->getNumAttributes(), 0) << part_state (closed, part)->toString();

        int zeros = 0;

        for (int i = 0; i < values->getNumAttributes(); ++i)
            zeros += values->getAttributeValue (i) == "0" ? 1 : 0;

        EXPECT_LT (zeros, 10) << "values written as 0: " << part_state (closed, part)->toString().substring (0, 600);
    }

    {
        OpenEditor const window (*plugin);
        ASSERT_NE (window.editor, nullptr);

        auto const open = read_state (*plugin);
        ASSERT_STATE_OK (open);
        EXPECT_EQ (read_state (*plugin).text, open.text) << "saved twice with the window open";
        expect_same_parts (closed, open);
    }

    expect_same_parts (closed, read_state (*plugin));
    destroy (plugin);
}

TEST_F (Vst3HostDaw, ReopenedProjectKeepsWhatTheHostSaved)
{
    enum class Order { state_first, values_first };

    for (auto const saved_with : { Window::closed, Window::open })
        for (auto const reopened_with : { Window::closed, Window::open })
            for (auto const order : { Order::state_first, Order::values_first })
            {
                SCOPED_TRACE (juce::String ("saved with ") + name_of (saved_with) + ", reopened with "
                              + name_of (reopened_with) + (order == Order::state_first ? ", state first" : ", values first"));

                auto first = create_with_host_values();
                ASSERT_NE (first, nullptr);
                std::unique_ptr<OpenEditor> first_window;

                if (saved_with == Window::open)
                    first_window = std::make_unique<OpenEditor> (*first);

                auto const saved_values = values_of (*first);
                auto const saved_state = read_state (*first);
                ASSERT_STATE_OK (saved_state);
                juce::MemoryBlock project;
                first->getStateInformation (project);
                first_window.reset();
                destroy (first);

                auto second = create();
                ASSERT_NE (second, nullptr);
                std::unique_ptr<OpenEditor> second_window;

                if (reopened_with == Window::open)
                    second_window = std::make_unique<OpenEditor> (*second);

                if (order == Order::values_first)
                    host_restores (*second, saved_values);

                second->setStateInformation (project.getData(), (int) project.getSize());

                if (order == Order::state_first)
                    host_restores (*second, saved_values);

                // What the restore posted (the plug-in's restart request, which has the host read
                // every value again) has run before the values are compared: a value the restore
                // loses is lost by then, and the wait for the saved values gives up on it.
                settle_until (*second, [&] { return differences (*second, saved_values).isEmpty(); });
                EXPECT_EQ (differences (*second, saved_values), "");
                expect_same_parts (saved_state, read_state (*second));

                second_window.reset();
                destroy (second);
            }
}

// The patch of the plug-in favourites with this index, wherever the list keeps it.
juce::XmlElement* favourite_in (juce::XmlElement& state, int index)
{
    auto* favourites = state.getChildByName ("favourites");
    juce::XmlElement* found = nullptr;

    std::function<void (juce::XmlElement&)> visit = [&] (juce::XmlElement& e)
    {
        for (auto* child : e.getChildIterator())
        {
            if (found == nullptr && child->hasTagName ("Patch") && child->getIntAttribute ("index", -1) == index)
                found = child;

            visit (*child);
        }
    };

    if (favourites != nullptr)
        visit (*favourites);

    return found;
}

// The plug-in favourites are the instance's own patches: a reopened project has them back.
TEST_F (Vst3HostDaw, ReopenedProjectKeepsThePluginFavourites)
{
    auto first = create();
    ASSERT_NE (first, nullptr);
    auto saved = read_state (*first);
    ASSERT_STATE_OK (saved);
    auto* kept = favourite_in (*saved.xml, 2);
    ASSERT_NE (kept, nullptr) << saved.text.substring (0, 1200);
    kept->setAttribute ("name", "Warm Keys");
    destroy (first);

    auto second = create();
    ASSERT_NE (second, nullptr);
    write_state (*second, with_plugin_text (saved.host, saved.xml->toString()));

    auto again = read_state (*second);
    ASSERT_STATE_OK (again);
    auto const* back = favourite_in (*again.xml, 2);
    ASSERT_NE (back, nullptr) << again.text.substring (0, 1200);
    EXPECT_EQ (back->getStringAttribute ("name"), "Warm Keys");
    destroy (second);
}

TEST_F (Vst3HostDaw, ReopenedProjectPlaysSilently)
{
    auto first = create_with_host_values();
    ASSERT_NE (first, nullptr);
    juce::MemoryBlock project;
    first->getStateInformation (project);
    destroy (first);

    auto second = create();
    ASSERT_NE (second, nullptr);
    second->setStateInformation (project.getData(), (int) project.getSize());
    settle (*second);
    EXPECT_TRUE (is_silent (*second, 1000));
    destroy (second);
}

} // namespace

namespace
{

using namespace kf_vst3_host;

// What the plug-in announces to the host on its own: values and gestures that do not come from
// a host call in progress (a host's own set is announced to its listeners too).
class PluginAnnouncements : public juce::AudioProcessorListener
{
public:
    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float) override { note (index); }
    void audioProcessorChanged (juce::AudioProcessor*, ChangeDetails const&) override {}
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override { note (index); }
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override { note (index); }

    // The host sets the value; what it hears meanwhile is its own.
    void host_sets (juce::AudioProcessorParameter& p, float value)
    {
        host_setting = true;
        p.beginChangeGesture();
        p.setValueNotifyingHost (value);
        p.endChangeGesture();
        host_setting = false;
    }

    std::vector<int> indexes() const
    {
        std::lock_guard<std::mutex> const lock (m_lock);
        return m_indexes;
    }

private:
    void note (int index)
    {
        if (host_setting && std::this_thread::get_id() == m_host_thread)
            return;

        std::lock_guard<std::mutex> const lock (m_lock);
        m_indexes.push_back (index);
    }

    std::atomic<bool> host_setting { false };
    std::thread::id const m_host_thread = std::this_thread::get_id();
    mutable std::mutex m_lock;
    std::vector<int> m_indexes;   // guarded by m_lock: the plug-in announces from its own thread
};

} // namespace

// A DAW moves values while the plug-in's window is open: the plug-in takes them (its saved state
// holds them) and announces nothing back, neither a value nor a gesture.
TEST_F (Vst3HostDaw, HostValuesWithTheWindowOpenAreNotSentBack)
{
    auto plugin = create();
    ASSERT_NE (plugin, nullptr);

    {
        OpenEditor const window (*plugin);
        ASSERT_NE (window.editor, nullptr);

        PluginAnnouncements announcements;
        plugin->addListener (&announcements);

        for (auto const& v : k_host_values)
        {
            SCOPED_TRACE (v.name);
            auto* p = find_parameter (*plugin, v.name);
            ASSERT_NE (p, nullptr);

            for (auto const value : { v.value, 0.0f, v.value })
                announcements.host_sets (*p, value);

            settle (*plugin);
            EXPECT_NEAR (p->getValue(), v.value, 1.0e-6f);
        }

        // The window shows host values on its 50 ms timer, in the plug-in's own message thread,
        // which no clock of the host's drives: a few of its ticks pass.
        juce::Thread::sleep (200);
        settle (*plugin);
        auto const back = announcements.indexes();
        EXPECT_TRUE (back.empty()) << back.size() << " announcements, the first for "
                                   << plugin->getParameters()[back.empty() ? 0 : back.front()]->getName (100);
        plugin->removeListener (&announcements);

        auto const state = read_state (*plugin);
        ASSERT_STATE_OK (state);
        auto const* values = part_values (state, 0);
        ASSERT_NE (values, nullptr);
        EXPECT_EQ (values->getStringAttribute ("Filter_Res"), "127") << values->toString();
    }

    destroy (plugin);
}
