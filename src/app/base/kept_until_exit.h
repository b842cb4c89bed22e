// Coroutines that may still be waiting when the process ends: the core handler's
// polling loop (it runs for the life of the process), the tunnel's readiness probe
// (nobody waits for it), the one-second delay (a start-up that a short-lived process
// leaves behind waits on it) and a credential-store job. Such a coroutine marks its
// own frame as kept on purpose. In the sanitizer build the leak checker then treats
// that frame, and everything it reaches (its timer, its request, its job, the callers
// waiting on it), as live; anything else a start-up path allocates and loses is still
// reported. Elsewhere the mark does nothing.
#pragma once

#include <coroutine>

namespace ardo {

void markKeptUntilExit(const void *frame) noexcept;

// `co_await KeptUntilExit{};` first thing in the coroutine; it does not suspend.
struct KeptUntilExit {
    bool await_ready() const noexcept { return false; }
    bool await_suspend(std::coroutine_handle<> self) const noexcept {
        markKeptUntilExit(self.address());
        return false;
    }
    void await_resume() const noexcept {}
};

} // namespace ardo
