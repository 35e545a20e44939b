#pragma once

#include <functional>

namespace kf_test
{

// The bound of a wait for a state that an idle machine reaches at once: the wait returns as soon
// as the state holds, so the bound only ends a test that went wrong, and a loaded machine never
// outruns it.
constexpr int state_bound_ms = 60000;

// Runs the message loop on the calling (message) thread until the predicate holds or the
// time-out passes. True when the predicate held.
bool pump_until (std::function<bool()> const& predicate, int timeout_ms = state_bound_ms);

// Delivers every message already queued, without waiting for more.
void pump_pending();

} // namespace kf_test
