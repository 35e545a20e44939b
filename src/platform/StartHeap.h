#pragma once

#include <cstddef>

namespace kel_platform
{

// The standalone builds its window from some 330,000 small allocations, about 33 MB of heap,
// before the first paint. Grown in the allocator's small steps and touched page by page, that heap
// costs some 7,000 page faults, a third of the start's CPU on a virtual machine.
//
// reserve_start_heap grows the main heap once by `bytes` (kept as the allocator's top padding,
// so it is not trimmed straight back) and asks the kernel to back that range with transparent
// huge pages where its policy allows ("madvise" or "always"). Memory is still committed only as
// it is touched, 2 MB at a time. Under the "never" policy, or where the heap cannot grow, it
// changes nothing else and returns false.
//
// Threads: call once, first thing in the process's main, before other threads run. Only the
// standalone calls it: a plug-in lives in its host's heap and leaves it alone.
bool reserve_start_heap (std::size_t bytes);

// After the first paint: gives the allocator back its usual top padding, so that the heap's free
// top is trimmed again as it is freed. Does nothing unless reserve_start_heap set the padding
// (it may have set it and still returned false). Message thread.
void end_start_heap();

} // namespace kel_platform
