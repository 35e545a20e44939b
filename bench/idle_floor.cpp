// A bare JUCE window, 1600 x 760 and black, left alone: what a window costs at idle on this
// display before the application adds anything. standalone_idle.sh measures it beside the
// standalone, so that the standalone's idle figures can be read against JUCE's own.

#include <juce_gui_basics/juce_gui_basics.h>

namespace
{

class Floor_Window : public juce::DocumentWindow
{
public:
    Floor_Window() : DocumentWindow ("Idle floor", juce::Colours::black, 0)
    {
        setUsingNativeTitleBar (true);
        setContentOwned (new Blank(), false);
        centreWithSize (1600, 760);
        setVisible (true);
    }

    void closeButtonPressed() override { juce::JUCEApplication::quit(); }

private:
    struct Blank : juce::Component
    {
        void paint (juce::Graphics& g) override { g.fillAll (juce::Colours::black); }
    };
};

class Floor_App : public juce::JUCEApplication
{
public:
    const juce::String getApplicationName() override { return "Idle floor"; }
    const juce::String getApplicationVersion() override { return "1"; }
    void initialise (juce::String const&) override { m_window = std::make_unique<Floor_Window>(); }
    void shutdown() override { m_window = nullptr; }

private:
    std::unique_ptr<Floor_Window> m_window;
};

} // namespace

// Its own main: JUCE's START_JUCE_APPLICATION declares none in a build of the plug-in's code.
int main (int argc, char* argv[])
{
    juce::JUCEApplicationBase::createInstance = []() -> juce::JUCEApplicationBase* { return new Floor_App(); };
    return juce::JUCEApplicationBase::main (argc, const_cast<char const**> (argv));
}
