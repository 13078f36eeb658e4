#pragma once
// The largest single allocation made through operator new while a watch is alive, and the most
// bytes held at once since it started, for tests that hold readers to "allocate only what the data
// can fill" (many modest blocks count as much as one large one). Not available under the
// sanitizers, which bring their own allocator.
#include <cstddef>

namespace kentra::test {

bool allocationWatchAvailable();

class AllocationWatch {
public:
    AllocationWatch();
    ~AllocationWatch();
    std::size_t largest() const;
    // Blocks freed during the watch that were allocated before it make this a slight underestimate.
    std::size_t peak() const;
};

} // namespace kentra::test
