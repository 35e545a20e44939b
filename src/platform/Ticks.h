#pragma once

#include <functional>
#include <memory>

namespace kel_platform
{

// A periodic tick. Injected, as the clock is, so that tests fire ticks by hand instead of
// waiting for them.
//
// Threads: on_tick is set before the first start and is not changed while the source runs; it
// runs on the source's own thread (the real source) or on the thread that fires (a test's).
// start, stop and is_running may be called from any thread, from inside on_tick too.
class Tick_Source
{
public:
    virtual ~Tick_Source() = default;

    std::function<void()> on_tick;

    // Ticks every period_ms milliseconds (at least 1) from now on. While running, only the period
    // changes; after a stop asked for from inside a tick, the ticks go on.
    virtual void start (int period_ms) = 0;
    // From inside a tick: asks the ticks to end after this one and returns at once. From any
    // other thread: returns when no tick runs any more, and none follows.
    virtual void stop() = 0;
    // Started and not stopped since.
    virtual bool is_running() const = 0;
};

class Tick_Factory
{
public:
    virtual ~Tick_Factory() = default;

    virtual std::unique_ptr<Tick_Source> make() = 0;
};

// Each source ticks on a thread of its own at high priority, on an absolute grid (every
// deadline is the previous one plus the period), so late wake-ups do not add up. A thread held
// up by the system fires the ticks it missed at once, so what it drives keeps its place in time;
// one that falls more than max_lag_ms behind (a suspended machine) starts a new grid from now
// instead.
class Thread_Tick_Factory : public Tick_Factory
{
public:
    static constexpr int max_lag_ms = 1000;

    std::unique_ptr<Tick_Source> make() override;
};

// The factory's source; the real one when factory is null.
std::unique_ptr<Tick_Source> make_tick_source (Tick_Factory* factory);

} // namespace kel_platform
