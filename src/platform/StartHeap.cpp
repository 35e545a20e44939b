#include "platform/StartHeap.h"

#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <utility>

namespace kel_platform
{

namespace
{

constexpr std::uintptr_t huge_page = std::uintptr_t (2) << 20;
constexpr int usual_top_pad = 128 * 1024;   // glibc's default

bool g_reserved = false;

std::uintptr_t heap_end() { return reinterpret_cast<std::uintptr_t> (::sbrk (0)); }

} // namespace

bool reserve_start_heap (std::size_t bytes)
{
    if (::mallopt (M_TOP_PAD, static_cast<int> (bytes)) == 0)
        return false;

    // From here the padding is set, whether or not the heap grows: the first paint gives the
    // usual padding back.
    g_reserved = true;

    // Blocks below the mmap threshold use up the heap's free top until the heap grows, by the
    // block and the padding; freed, they go back to the top.
    constexpr std::size_t block_size = 64 * 1024;
    constexpr int most_blocks = 1024;
    void* blocks[most_blocks] = {};
    auto const end_before = heap_end();
    int made = 0;

    while (made < most_blocks && heap_end() == end_before)
        if ((blocks[made++] = std::malloc (block_size)) == nullptr)
            break;

    auto const grew = heap_end() != end_before;

    for (int i = 0; i < made; ++i)
        std::free (blocks[i]);

    // Freed, the blocks join the heap's free top, and the allocator hands the kernel back all of
    // the top above the padding: the padding is what lies at the heap's end now. (A range marked
    // from the last block up was handed back whole when the heap had free room at its top.)
    auto const end = heap_end() & ~(huge_page - 1);
    auto const start = (heap_end() - std::min<std::uintptr_t> (bytes, heap_end()) + huge_page - 1) & ~(huge_page - 1);
    auto const advised = grew && end > start && ::madvise (reinterpret_cast<void*> (start), end - start, MADV_HUGEPAGE) == 0;

    return advised;
}

void end_start_heap()
{
    if (std::exchange (g_reserved, false))
        ::mallopt (M_TOP_PAD, usual_top_pad);
}

} // namespace kel_platform
