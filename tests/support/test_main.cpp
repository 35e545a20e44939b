#include "kel_app/AppState.h"
#include "kel_midi/Device_Pause.h"
#include "support/platform/PrivateDisplay.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace
{
    // Brief output prints a failure where it happens and nothing at the end; a long run's log is
    // often read from its tail, so the failed tests are named once more after the summary.
    class Failed_Tests_At_End : public ::testing::EmptyTestEventListener
    {
        void OnTestProgramEnd (::testing::UnitTest const& unit_test) override
        {
            for (int s = 0; s < unit_test.total_test_suite_count(); ++s)
            {
                auto const* suite = unit_test.GetTestSuite (s);

                for (int t = 0; t < suite->total_test_count(); ++t)
                    if (auto const* info = suite->GetTestInfo (t); info->result()->Failed())
                        std::printf ("[  FAILED  ] %s.%s\n", suite->name(), info->name());
            }

            std::fflush (stdout);
        }
    };
}

// Every test binary runs with JUCE initialised on the main thread, which is the message thread.
int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append (new Failed_Tests_At_End);

    // The touch layout is chosen once for the whole process, as the application does.
    if (auto const* form = std::getenv ("KF_TEST_FORM_FACTOR"); form != nullptr)
    {
        kel_app::AppState::m_tablet = std::strcmp (form, "tablet") == 0;
        kel_app::AppState::m_phone = std::strcmp (form, "phone") == 0;
    }

    // Under ctest the process shows its windows on an X server of its own (see Private_Display).
    std::unique_ptr<kf_test::Private_Display> display;
    if (auto const* own = std::getenv ("KF_TEST_PRIVATE_DISPLAY"); own != nullptr && std::strcmp (own, "1") == 0)
    {
        display = std::make_unique<kf_test::Private_Display>();
        if (display->failure() != nullptr)
        {
            std::fprintf (stderr, "%s\n", display->failure());
            return 1;
        }
    }

    // Run as an application does: JUCE then sets up X for threads and handles X errors
    // (a bare X server without a window manager answers some window properties with errors).
    juce::JUCEApplicationBase::createInstance = [] () -> juce::JUCEApplicationBase* { return nullptr; };
    juce::ScopedJuceInitialiser_GUI juce_init;
    juce::MessageManager::getInstance()->setCurrentThreadAsMessageThread();

    // A pause for the device on the message thread freezes the window: the test that made one fails.
    kel_midi::set_message_thread_pause_hook ([] (int ms)
    {
        ADD_FAILURE() << "a device pause of " << ms << " ms ran on the message thread";
    });
    return RUN_ALL_TESTS();
}
