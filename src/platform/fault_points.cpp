/*
 * Keeps one handler that file code consults at named points; without one the answer is 0.
 */
#include "platform/fault_points.h"

#include <atomic>

namespace platform {

namespace {
std::atomic<FaultHandler> g_handler{nullptr};
}  // namespace

void SetFaultHandler(FaultHandler handler) { g_handler.store(handler); }

int CheckFaultPoint(const char* point, const char* path) {
    // Read once, so a concurrent removal cannot null the pointer between test and call.
    const FaultHandler handler = g_handler.load();
    return handler != nullptr ? handler(point, path != nullptr ? path : "") : 0;
}

}  // namespace platform
