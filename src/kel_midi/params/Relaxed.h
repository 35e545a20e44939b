#pragma once

#include <atomic>

namespace kel_midi
{

// A value read and written from several threads without ordering between fields: the MIDI
// input thread sets parameter values while the message thread shows them. Unlike std::atomic it
// copies, so objects holding it stay copyable member by member.
template <typename T>
class Relaxed
{
public:
    explicit Relaxed (T value = T()) noexcept : m_value (value) {}
    Relaxed (Relaxed const& other) noexcept : m_value (other.load()) {}

    Relaxed& operator= (Relaxed const& other) noexcept { store (other.load()); return *this; }
    Relaxed& operator= (T value) noexcept { store (value); return *this; }

    operator T() const noexcept { return load(); }
    T load() const noexcept { return m_value.load (std::memory_order_relaxed); }
    void store (T value) noexcept { m_value.store (value, std::memory_order_relaxed); }
    T exchange (T value) noexcept { return m_value.exchange (value, std::memory_order_relaxed); }
    // Counters only: one read-modify-write, so two threads never both see the same old count.
    T fetch_add (T delta) noexcept { return m_value.fetch_add (delta, std::memory_order_relaxed); }

private:
    std::atomic<T> m_value;
};

} // namespace kel_midi
