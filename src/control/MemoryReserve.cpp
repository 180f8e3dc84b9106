#include "MemoryReserve.h"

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

}  // namespace zelvane::MemoryReserve
