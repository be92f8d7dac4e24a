#include "platform/StopRequest.h"

#include <atomic>

namespace StopRequest {
namespace {
// Lock-free, so a signal handler may set it.
std::atomic<bool> raised{false};
static_assert(std::atomic<bool>::is_always_lock_free);
} // namespace

void Raise() noexcept {
    raised.store(true, std::memory_order_relaxed);
}

bool Raised() noexcept {
    return raised.load(std::memory_order_relaxed);
}

void Clear() noexcept {
    raised.store(false, std::memory_order_relaxed);
}

} // namespace StopRequest
