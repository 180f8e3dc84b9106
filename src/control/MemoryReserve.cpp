#include "MemoryReserve.h"

#include <algorithm>
#include <cstdlib>
#include <mutex>

namespace zelvane::MemoryReserve {

namespace {

std::mutex g_lock;
void* g_reserve = nullptr;

}  // namespace

bool take()
{
    const std::lock_guard<std::mutex> locker(g_lock);
    if (!g_reserve)
        g_reserve = std::malloc(kBytes);
    return g_reserve != nullptr;
}

bool giveBack()
{
    const std::lock_guard<std::mutex> locker(g_lock);
    if (!g_reserve)
        return false;
    std::free(g_reserve);
    g_reserve = nullptr;
    return true;
}

bool held()
{
    const std::lock_guard<std::mutex> locker(g_lock);
    return g_reserve != nullptr;
}

bool roomFor(std::size_t bytes)
{
    void* probe = std::malloc(bytes);
    std::free(probe);
    return probe != nullptr;
}

std::size_t bytesToShow(long long elements)
{
    constexpr std::size_t kPictures = 32u * 1024 * 1024;
    return std::size_t(std::max(elements, 0LL)) * kBytesPerShownElement + kPictures;
}

}  // namespace zelvane::MemoryReserve
