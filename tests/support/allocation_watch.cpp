#include "support/allocation_watch.h"

#include <atomic>
#include <cstdlib>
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
std::atomic<int> g_watching{0};
std::atomic<std::size_t> g_largest{0};

void note(std::size_t n) {
    if (g_watching.load(std::memory_order_relaxed) == 0) return;
    std::size_t seen = g_largest.load(std::memory_order_relaxed);
    while (n > seen && !g_largest.compare_exchange_weak(seen, n, std::memory_order_relaxed)) {
    }
}
} // namespace

namespace kentra::test {

bool allocationWatchAvailable() { return KENTRA_OWN_NEW != 0; }

AllocationWatch::AllocationWatch() {
    g_largest = 0;
    ++g_watching;
}
AllocationWatch::~AllocationWatch() { --g_watching; }
std::size_t AllocationWatch::largest() const { return g_largest.load(); }

} // namespace kentra::test

#if KENTRA_OWN_NEW
void* operator new(std::size_t n) {
    note(n);
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t n) { return operator new(n); }
void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
    note(n);
    return std::malloc(n ? n : 1);
}
void* operator new[](std::size_t n, const std::nothrow_t& t) noexcept { return operator new(n, t); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
#endif
