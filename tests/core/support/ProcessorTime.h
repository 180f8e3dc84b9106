#pragma once

// Processor time, for the tests that compare the work two runs take: unlike
// wall time it leaves out the waits for a processor of a busy machine, which
// two runs one after the other need not meet alike.

#include <cstdint>

#include <time.h>

namespace zelvane::testing {

// The processor time all of this process's threads have spent so far, in
// nanoseconds.
inline std::int64_t processorNanosecondsOfThisProcess()
{
    timespec spent{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &spent);
    return std::int64_t(spent.tv_sec) * 1000000000 + spent.tv_nsec;
}

}  // namespace zelvane::testing
