#pragma once
// The largest single allocation made through operator new while a watch is alive, for tests that
// hold readers to "allocate only what the data can fill". Not available under the sanitizers,
// which bring their own allocator.
#include <cstddef>

namespace kentra::test {

bool allocationWatchAvailable();

class AllocationWatch {
public:
    AllocationWatch();
    ~AllocationWatch();
    std::size_t largest() const;
};

} // namespace kentra::test
