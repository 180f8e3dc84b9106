#include "pdf/PDFDrawingStop.h"

#include "pdf/PDFCancel.h"

#include <cairo-tee.h>
#include <cairo.h>
#include <cmath>

namespace zelvane {

PDFDrawingStop::PDFDrawingStop(cairo_surface_t* target, PDFCancel& reading, std::int64_t operations,
                               std::vector<PDFDrawnOperation>* drawn)
    : m_target(target), m_reading(reading), m_operations(operations), m_record(drawn)
{
    cairo_surface_t* observed = target;
    if (m_record) {
        // Every operation goes to the target and to a recording of its own,
        // which tells where it went.
        cairo_surface_t* tee = cairo_tee_surface_create(target);
        cairo_surface_t* recording = cairo_recording_surface_create(CAIRO_CONTENT_COLOR_ALPHA, nullptr);
        cairo_tee_surface_add(tee, recording);
        if (cairo_surface_status(tee) != CAIRO_STATUS_SUCCESS
            || cairo_surface_status(recording) != CAIRO_STATUS_SUCCESS) {
            cairo_surface_destroy(recording);
            cairo_surface_destroy(tee);
            return;
        }
        m_tee = tee;
        m_recording = recording;
        observed = tee;
    }
    // The observer only counts what it sees; it records no operations.
    cairo_surface_t* observer = cairo_surface_create_observer(observed, CAIRO_SURFACE_OBSERVER_NORMAL);
    if (cairo_surface_status(observer) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(observer);
        return;
    }
    m_observer = observer;
    cairo_surface_observer_add_paint_callback(observer, afterOperation, this);
    cairo_surface_observer_add_mask_callback(observer, afterOperation, this);
    cairo_surface_observer_add_fill_callback(observer, afterOperation, this);
    cairo_surface_observer_add_stroke_callback(observer, afterOperation, this);
    cairo_surface_observer_add_glyphs_callback(observer, afterGlyphs, this);
}

PDFDrawingStop::~PDFDrawingStop()
{
    if (m_observer)
        cairo_surface_destroy(m_observer);
    if (m_recording)
        cairo_surface_destroy(m_recording);
    if (m_tee)
        cairo_surface_destroy(m_tee);
}

void PDFDrawingStop::afterOperation(cairo_surface_t*, cairo_surface_t*, void* data)
{
    static_cast<PDFDrawingStop*>(data)->operationDrawn(false);
}

void PDFDrawingStop::afterGlyphs(cairo_surface_t*, cairo_surface_t*, void* data)
{
    static_cast<PDFDrawingStop*>(data)->operationDrawn(true);
}

void PDFDrawingStop::recordOperation(bool glyphs)
{
    double x = 0, y = 0, width = 0, height = 0;
    cairo_recording_surface_ink_extents(m_recording, &x, &y, &width, &height);
    PDFDrawnOperation operation;
    operation.glyphs = glyphs;
    if (width > 0 && height > 0 && std::isfinite(x) && std::isfinite(y) && std::isfinite(width)
        && std::isfinite(height)) {
        const double left = std::floor(x), top = std::floor(y);
        const double right = std::ceil(x + width), bottom = std::ceil(y + height);
        constexpr double kFar = 1 << 28;
        if (left > -kFar && top > -kFar && right < kFar && bottom < kFar)
            operation.pixels = QRect(QPoint(int(left), int(top)), QPoint(int(right) - 1, int(bottom) - 1));
    }
    m_record->push_back(operation);
    cairo_surface_t* fresh = cairo_recording_surface_create(CAIRO_CONTENT_COLOR_ALPHA, nullptr);
    cairo_tee_surface_remove(m_tee, m_recording);
    cairo_surface_destroy(m_recording);
    m_recording = fresh;
    cairo_tee_surface_add(m_tee, m_recording);
}

void PDFDrawingStop::operationDrawn(bool glyphs)
{
    if (m_stopped)
        return;
    if (m_record && m_recording)
        recordOperation(glyphs);
    ++m_drawn;
    if (m_operations > 0 && m_drawn >= m_operations && !m_reading.isCancelled()) {
        m_operationsPassed = true;
        m_reading.cancel();
    }
    if (!m_reading.isCancelled())
        return;
    // A finished surface refuses every operation: the first one after this
    // puts the context into its error state, where nothing draws.
    m_stopped = true;
    cairo_surface_finish(m_target);
}

}  // namespace zelvane
