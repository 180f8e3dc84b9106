#include "pdf/PDFDrawingStop.h"

#include "pdf/PDFCancel.h"

#include <cairo.h>

namespace zelvane {

PDFDrawingStop::PDFDrawingStop(cairo_surface_t* target, PDFCancel& reading, std::int64_t operations)
    : m_target(target), m_reading(reading), m_operations(operations)
{
    // The observer only counts what it sees; it records no operations.
    cairo_surface_t* observer = cairo_surface_create_observer(target, CAIRO_SURFACE_OBSERVER_NORMAL);
    if (cairo_surface_status(observer) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(observer);
        return;
    }
    m_observer = observer;
    cairo_surface_observer_add_paint_callback(observer, afterOperation, this);
    cairo_surface_observer_add_mask_callback(observer, afterOperation, this);
    cairo_surface_observer_add_fill_callback(observer, afterOperation, this);
    cairo_surface_observer_add_stroke_callback(observer, afterOperation, this);
    cairo_surface_observer_add_glyphs_callback(observer, afterOperation, this);
}

PDFDrawingStop::~PDFDrawingStop()
{
    if (m_observer)
        cairo_surface_destroy(m_observer);
}

void PDFDrawingStop::afterOperation(cairo_surface_t*, cairo_surface_t*, void* data)
{
    auto* stop = static_cast<PDFDrawingStop*>(data);
    if (stop->m_stopped)
        return;
    ++stop->m_drawn;
    if (stop->m_operations > 0 && stop->m_drawn >= stop->m_operations && !stop->m_reading.isCancelled()) {
        stop->m_operationsPassed = true;
        stop->m_reading.cancel();
    }
    if (!stop->m_reading.isCancelled())
        return;
    // A finished surface refuses every operation: the first one after this
    // puts the context into its error state, where nothing draws.
    stop->m_stopped = true;
    cairo_surface_finish(stop->m_target);
}

}  // namespace zelvane
