// The standalone's start-up heap: grown once, in a range the kernel may back with huge pages.

#include "platform/StartHeap.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>

namespace
{

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool sanitizer_allocator = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
constexpr bool sanitizer_allocator = true;
#else
constexpr bool sanitizer_allocator = false;
#endif
#else
constexpr bool sanitizer_allocator = false;
#endif

bool kernel_has_huge_pages()
{
    return std::ifstream ("/sys/kernel/mm/transparent_hugepage/enabled").good();
}

// The VmFlags line of the mapping in /proc/self/smaps that holds address; empty if none does.
std::string vm_flags_at (std::uintptr_t address)
{
    std::ifstream smaps ("/proc/self/smaps");
    bool inside = false;

    for (std::string line; std::getline (smaps, line);)
    {
        std::uintptr_t from = 0, to = 0;
        char dash = 0;
        std::istringstream head (line);

        if (head >> std::hex >> from >> dash >> to && dash == '-' && line.find (':') > line.find (' '))
            inside = address >= from && address < to;
        else if (inside && line.rfind ("VmFlags:", 0) == 0)
            return line;
    }

    return {};
}

TEST (StartHeapTest, TheGrownHeapIsMarkedForHugePages)
{
    auto const reserved = kel_platform::reserve_start_heap (std::size_t (8) << 20);

    if (sanitizer_allocator || ! kernel_has_huge_pages())
    {
        // The sanitizers' allocators do not grow the main heap: nothing to mark.
        EXPECT_FALSE (reserved);
        kel_platform::end_start_heap();
        return;
    }

    ASSERT_TRUE (reserved);

    // Below the heap's end lies the padding just grown, marked "hg" (huge pages advised).
    auto const end = reinterpret_cast<std::uintptr_t> (::sbrk (0));
    auto const flags = vm_flags_at (end - (std::uintptr_t (3) << 20));
    EXPECT_NE (flags.find (" hg"), std::string::npos) << flags;

    kel_platform::end_start_heap();
    kel_platform::end_start_heap();   // a second end changes nothing
}

} // namespace
