#pragma once

#include <type_traits>

namespace kel_app
{

// An enum class used as a set of flags: KEL_APP_FLAGS (Type) after its declaration gives it
// | and &, and has (set, flag) tells whether a flag is in a set.
template <typename E>
constexpr bool has (E set, E flag)
{
    using U = std::underlying_type_t<E>;
    return (static_cast<U> (set) & static_cast<U> (flag)) == static_cast<U> (flag);
}

} // namespace kel_app

#define KEL_APP_FLAGS(E)                                                                                          \
    constexpr E operator| (E a, E b)                                                                              \
    {                                                                                                             \
        return static_cast<E> (static_cast<std::underlying_type_t<E>> (a) | static_cast<std::underlying_type_t<E>> (b)); \
    }                                                                                                             \
    constexpr E operator& (E a, E b)                                                                              \
    {                                                                                                             \
        return static_cast<E> (static_cast<std::underlying_type_t<E>> (a) & static_cast<std::underlying_type_t<E>> (b)); \
    }
