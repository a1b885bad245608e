#pragma once

#include <cstddef>

namespace test {

// While one lives, the largest single allocation of the process is recorded: a test shows that a
// reader refused a declared size without allocating it. Only the address sanitizer's allocator
// reports allocations; without it Available() is false.
class CLargestAllocation {
public:
    CLargestAllocation();
    ~CLargestAllocation();
    CLargestAllocation(const CLargestAllocation&) = delete;
    CLargestAllocation& operator=(const CLargestAllocation&) = delete;

    static bool Available();
    size_t Largest() const;
};

}  // namespace test
