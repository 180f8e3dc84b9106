#pragma once

// Running a test's child process under an address limit with little room
// left, as a process near the end of its memory is.

#include <QFile>
#include <QtGlobal>

#include <cstdlib>
#include <vector>

#include <sys/resource.h>

namespace zelvane::testing {

// The address space the process has mapped.
inline qint64 addressSpaceInUse()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmSize:"))
            return line.mid(7).trimmed().split(' ').value(0).toLongLong() * 1024;
    }
    return 0;
}

// Limits the address space to `roomBytes` above what the process uses now
// and takes all of it but about `leftBytes`; the blocks taken, to give back
// with std::free. Empty when the limit cannot be set.
inline std::vector<void*> leaveLittleMemory(qint64 roomBytes, qint64 leftBytes)
{
    struct rlimit limit;
    limit.rlim_cur = limit.rlim_max = rlim_t(addressSpaceInUse() + roomBytes);
    if (setrlimit(RLIMIT_AS, &limit) != 0)
        return {};
    std::vector<void*> taken;
    taken.reserve(size_t(roomBytes / (1024 * 1024)) + 1);
    while (void* block = std::malloc(1024 * 1024))
        taken.push_back(block);
    for (qint64 freed = 0; freed < leftBytes && !taken.empty(); freed += 1024 * 1024) {
        std::free(taken.back());
        taken.pop_back();
    }
    return taken;
}

}  // namespace zelvane::testing
