#pragma once

#include <functional>

namespace kf_test
{

// Runs the message loop on the calling (message) thread until the predicate holds or the
// time-out passes. True when the predicate held.
bool pump_until (std::function<bool()> const& predicate, int timeout_ms = 15000);

// Delivers every message already queued, without waiting for more.
void pump_pending();

} // namespace kf_test
