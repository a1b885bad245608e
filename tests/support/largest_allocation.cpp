/*
 * Keeps a running maximum of allocation sizes in two process-wide atomics: the malloc hook raises
 * it while the recording flag is on, and the object's constructor and destructor switch that flag.
 */
#include "support/largest_allocation.h"

#include <atomic>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TEST_HAVE_ALLOCATION_HOOKS 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define TEST_HAVE_ALLOCATION_HOOKS 1
#endif

#ifdef TEST_HAVE_ALLOCATION_HOOKS
#include <sanitizer/allocator_interface.h>
#endif

namespace test {

namespace {

std::atomic<bool> g_recording{false};
std::atomic<size_t> g_largest{0};

#ifdef TEST_HAVE_ALLOCATION_HOOKS
void OnMalloc(const volatile void*, size_t size) {
    if (!g_recording.load(std::memory_order_relaxed)) return;
    size_t seen = g_largest.load(std::memory_order_relaxed);
    // A failed exchange reloads seen, so the loop ends once this size is stored or another thread
    // has stored one at least as large.
    while (size > seen && !g_largest.compare_exchange_weak(seen, size)) {
    }
}
void OnFree(const volatile void*) {}

bool InstallOnce() {
    // The static installs the hooks once per process; they then stay, and the flag alone decides
    // whether they count.
    static const bool installed = __sanitizer_install_malloc_and_free_hooks(OnMalloc, OnFree) != 0;
    return installed;
}
#else
bool InstallOnce() { return false; }
#endif

}  // namespace

CLargestAllocation::CLargestAllocation() {
    InstallOnce();
    g_largest = 0;
    g_recording = true;
}

CLargestAllocation::~CLargestAllocation() { g_recording = false; }

bool CLargestAllocation::Available() { return InstallOnce(); }

size_t CLargestAllocation::Largest() const { return g_largest.load(); }

}  // namespace test
