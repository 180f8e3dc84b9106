#pragma once

// Tests built with the address or thread sanitizer (`make asan`, `make
// tsan`). Their allocators reserve terabytes of address space for their
// shadow memory and keep freed blocks aside for a while, and every
// allocation carries bookkeeping of its own: a limit on the process's
// address space starves the sanitizer itself ("allocator is out of
// memory"), and a bound on the memory a test measures says nothing of the
// program. Such a test skips under a sanitizer, saying why; what it checks
// is checked by the plain build.

#include <gtest/gtest.h>

namespace zelvane::testing {

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
inline constexpr bool kBuiltWithSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
inline constexpr bool kBuiltWithSanitizer = true;
#else
inline constexpr bool kBuiltWithSanitizer = false;
#endif
#else
inline constexpr bool kBuiltWithSanitizer = false;
#endif

// Why a test that limits the address space or measures memory is skipped.
inline constexpr const char* kSanitizerMemorySkip =
    "the sanitizer's allocator reserves and keeps memory of its own: "
    "address-space limits and memory bounds are checked by the plain build";

}  // namespace zelvane::testing

// Skips the calling test (in its body or its fixture's SetUp) when it runs
// under a sanitizer, since it limits the address space or bounds the memory
// it measures.
#define ZELVANE_SKIP_MEMORY_LIMITS_UNDER_SANITIZER()                                     \
    do {                                                                                 \
        if (::zelvane::testing::kBuiltWithSanitizer)                                     \
            GTEST_SKIP() << ::zelvane::testing::kSanitizerMemorySkip;                   \
    } while (false)
