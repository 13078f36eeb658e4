/*
 * Measures memory taken through the global operator new while at least one AllocationWatch is
 * alive: the largest single request and the peak of bytes held at once. Every new and delete form
 * defined here funnels into malloc and free, with note recording request sizes and held adding or
 * subtracting each block's usable size, all through relaxed atomics. Builds under address or
 * thread sanitizer keep the standard operators, and allocationWatchAvailable reports that.
 */
#include "support/allocation_watch.h"

#include <atomic>
#include <cstdlib>
#include <malloc.h>
#include <new>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define KENTRA_OWN_NEW 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define KENTRA_OWN_NEW 0
#endif
#endif
#ifndef KENTRA_OWN_NEW
#define KENTRA_OWN_NEW 1
#endif

namespace {
// A count rather than a flag, so nested watches keep tracking until the last one ends.
std::atomic<int> g_watching{0};
std::atomic<std::size_t> g_largest{0};
std::atomic<long long> g_live{0};
std::atomic<long long> g_peak{0};

// On failure compare_exchange_weak reloads seen, so the loop stops once the stored value is at
// least n.
void raiseTo(std::atomic<std::size_t>& to, std::size_t n) {
    std::size_t seen = to.load(std::memory_order_relaxed);
    while (n > seen && !to.compare_exchange_weak(seen, n, std::memory_order_relaxed)) {
    }
}

void note(std::size_t n) {
    if (g_watching.load(std::memory_order_relaxed) == 0) return;
    raiseTo(g_largest, n);
}

void held(void* p, bool freed) {
    if (!p || g_watching.load(std::memory_order_relaxed) == 0) return;
    // Usable size can exceed the request, so live and peak count what malloc handed out, and a
    // free subtracts the same amount it added.
    const long long n = (long long)malloc_usable_size(p);
    if (freed) {
        g_live.fetch_sub(n, std::memory_order_relaxed);
        return;
    }
    const long long live = g_live.fetch_add(n, std::memory_order_relaxed) + n;
    long long seen = g_peak.load(std::memory_order_relaxed);
    while (live > seen && !g_peak.compare_exchange_weak(seen, live, std::memory_order_relaxed)) {
    }
}
} // namespace

namespace kentra::test {

bool allocationWatchAvailable() {
    return KENTRA_OWN_NEW != 0;
}

AllocationWatch::AllocationWatch() {
    // The counters are reset before watching starts, so a second watch restarts the readings of
    // one already running.
    g_largest = 0;
    g_live = 0;
    g_peak = 0;
    ++g_watching;
}
AllocationWatch::~AllocationWatch() {
    --g_watching;
}
std::size_t AllocationWatch::largest() const {
    return g_largest.load();
}
std::size_t AllocationWatch::peak() const {
    return std::size_t(g_peak.load() < 0 ? 0 : g_peak.load());
}

} // namespace kentra::test

#if KENTRA_OWN_NEW
void* operator new(std::size_t n) {
    note(n);
    // A zero-byte request still gets its own block by asking malloc for 1 byte.
    if (void* p = std::malloc(n ? n : 1)) {
        held(p, false);
        return p;
    }
    throw std::bad_alloc();
}
void* operator new[](std::size_t n) {
    return operator new(n);
}
void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
    note(n);
    void* p = std::malloc(n ? n : 1);
    held(p, false);
    return p;
}
void* operator new[](std::size_t n, const std::nothrow_t& t) noexcept {
    return operator new(n, t);
}
void operator delete(void* p) noexcept {
    held(p, true);
    std::free(p);
}
void operator delete[](void* p) noexcept {
    operator delete(p);
}
// The size passed to sized delete is unused; held looks up the block's usable size itself.
void operator delete(void* p, std::size_t) noexcept {
    operator delete(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    operator delete(p);
}
void operator delete(void* p, const std::nothrow_t&) noexcept {
    operator delete(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept {
    operator delete(p);
}
#endif
