#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>

namespace kf_test
{

// Runs a call that must return, on the calling thread (so a call that belongs to the message
// thread stays there), watched by a second thread. When the call has not returned within the
// limit, the watcher names the test and what hung and ends the process with a failure: a hang
// is a failed test, never a test binary that waits for ever. The limit is no measure of speed:
// it is many times what the call takes on a loaded machine.
template <typename Call>
void must_return_within (std::chrono::seconds limit, std::string const& what, Call&& call)
{
    std::mutex mutex;
    std::condition_variable returned;
    bool done = false;

    auto const* info = ::testing::UnitTest::GetInstance()->current_test_info();
    auto const test = info != nullptr ? std::string (info->test_suite_name()) + "." + info->name() : std::string ("?");

    std::thread watcher ([&]
    {
        std::unique_lock<std::mutex> lock (mutex);

        if (! returned.wait_for (lock, limit, [&] { return done; }))
        {
            std::fprintf (stderr, "\n[  FAILED  ] %s: %s did not return within %lld s\n", test.c_str(), what.c_str(),
                          (long long) limit.count());
            std::fflush (stderr);
            std::_Exit (1);
        }
    });

    call();

    {
        std::lock_guard<std::mutex> const lock (mutex);
        done = true;
    }

    returned.notify_all();
    watcher.join();
}

} // namespace kf_test
