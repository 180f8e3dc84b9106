#pragma once

#include "canvas/render/VectorSceneRenderCache.h"
#include "pdf/PDFCancel.h"

#include <QCoreApplication>
#include <QThread>
#include <chrono>
#include <condition_variable>
#include <mutex>

namespace zelvane::testing {

// Holds every backdrop that a cache draws in the background at the start
// of its drawing, as a page too slow to draw would, until the test lets the
// drawings go or the cache gives the drawing up; counts what it sees. A
// drawing asked of the window's thread is counted and not held.
class HeldDrawings {
public:
    explicit HeldDrawings(VectorSceneRenderCache& cache) : m_cache(cache)
    {
        cache.setDrawingGate([this](const PDFCancel& cancel) { hold(cancel); });
    }
    ~HeldDrawings()
    {
        letGo(true);
        m_cache.stopBackdropWorker();
        m_cache.setDrawingGate({});
    }
    HeldDrawings(const HeldDrawings&) = delete;
    HeldDrawings& operator=(const HeldDrawings&) = delete;

    // Drawings started from now on are held (false) or not (true); those
    // held are let go.
    void letGo(bool go)
    {
        {
            std::lock_guard lock(m_lock);
            m_open = go;
        }
        m_changed.notify_all();
    }
    // Lets through the drawings started first, `total` of them in all
    // (counting those let through before), and holds the others.
    void letThrough(int total)
    {
        {
            std::lock_guard lock(m_lock);
            m_letThrough = total;
        }
        m_changed.notify_all();
    }
    int started() const { return read(m_started); }
    int held() const { return read(m_held); }
    int givenUp() const { return read(m_givenUp); }
    int onWindowThread() const { return read(m_onWindowThread); }

private:
    void hold(const PDFCancel& cancel)
    {
        std::unique_lock lock(m_lock);
        const int mine = m_started++;
        if (QThread::currentThread() == QCoreApplication::instance()->thread()) {
            ++m_onWindowThread;
            return;
        }
        ++m_held;
        // The cancel has nothing to wait on: it is looked at again and again.
        while (!m_open && mine >= m_letThrough && !cancel.isCancelled())
            m_changed.wait_for(lock, std::chrono::milliseconds(2));
        --m_held;
        if (cancel.isCancelled())
            ++m_givenUp;
    }
    int read(const int& value) const
    {
        std::lock_guard lock(m_lock);
        return value;
    }

    VectorSceneRenderCache& m_cache;
    mutable std::mutex m_lock;
    std::condition_variable m_changed;
    bool m_open = false;
    int m_letThrough = 0;
    int m_started = 0;
    int m_held = 0;
    int m_givenUp = 0;
    int m_onWindowThread = 0;
};

}  // namespace zelvane::testing
