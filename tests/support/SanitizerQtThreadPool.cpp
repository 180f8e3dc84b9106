// Thread-sanitizer builds only: the threads of Qt's global thread pool are
// left out of the sanitizer's checks.
//
// This program runs none of its own work on that pool (its background work
// has pools and threads of its own). Qt runs its image conversions and
// smooth scaling there, in parts (QImage::convertToFormat, QImage::scaled,
// QPainter::drawImage of large images): the parts, the pool's queue and the
// jobs' storage are handed between the calling thread and the pool's
// threads under Qt's own futex-based locks, which the sanitizer does not
// see, and Qt is not built for the sanitizer, so every such report is made
// of Qt's frames alone. Each pool thread is marked once, before any test
// runs, and kept while the application lives, so later parts always run on
// a marked thread. Locks taken on those threads are still followed. The
// application's end ends the pool's threads: they are checked again just
// before, so that none ends with the marking still on (which the sanitizer
// reports).

#if defined(__SANITIZE_THREAD__)

#include <QCoreApplication>
#include <QThreadPool>

#include <latch>

extern "C" void __tsan_ignore_thread_begin();
extern "C" void __tsan_ignore_thread_end();

namespace {

// Marks every thread of the pool (begins or ends what the sanitizer leaves
// out there), each job waiting for all the others so that each runs on a
// thread of its own. The wait is made while the marking is on: how the jobs
// reach their threads, and how they are let go of, is Qt's business. The
// jobs hold nothing but the latch's address (nothing of theirs is freed on
// the pool's threads); the latch is kept, since a thread may still be on
// its way out of its wait when the last one arrives.
template <bool unchecked>
void markEachPoolThread()
{
    QThreadPool* pool = QThreadPool::globalInstance();
    const int threads = pool->maxThreadCount();
    auto* started = new std::latch(threads);
    for (int i = 0; i < threads; ++i) {
        pool->start([started] {
            if constexpr (unchecked) {
                __tsan_ignore_thread_begin();
                started->arrive_and_wait();
            } else {
                started->arrive_and_wait();
                __tsan_ignore_thread_end();
            }
        });
    }
    started->wait();
}

void checkQtPoolThreadsAgain()
{
    markEachPoolThread<false>();
}

[[gnu::constructor(102)]] void leaveQtPoolThreadsUnchecked()
{
    QThreadPool::globalInstance()->setExpiryTimeout(-1);
    markEachPoolThread<true>();
    // Run as the application goes, after what the program stops then.
    qAddPostRoutine(checkQtPoolThreadsAgain);
}

}  // namespace

#endif
