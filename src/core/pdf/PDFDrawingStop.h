#pragma once

#include <QRect>

#include <cstdint>
#include <vector>

struct _cairo_surface;

namespace zelvane {

class PDFCancel;

// One drawing operation that reached the target: the pixels it may have
// changed (its ink's extent, clip applied), and whether it was a string of
// glyphs.
struct PDFDrawnOperation {
    QRect pixels;
    bool glyphs = false;
};

// Stops a drawing onto a cairo surface between two of its drawing
// operations. Poppler draws onto surface() instead of the target: an
// observer of it that, after every fill, stroke, paint, mask or string of
// glyphs reaching the target, looks at `reading`. Once that is set, the
// target is finished: the next operation fails at once, the cairo context
// drawing takes the error and does nothing from then on, so poppler goes
// through the rest of the page's operators without drawing them, however
// small the content it has already read. What was drawn before stays in the
// target's pixels.
//
// With `operations` above 0, `reading` is also set once that many
// operations have been drawn: a bound counted in work, not time.
//
// What a single operation draws is not cut (a stroke of many segments runs
// its course), nor what a transparency group, soft mask or pattern tile
// draws onto a surface of its own before it reaches the target.
//
// With `drawn`, every operation that reaches the target is also recorded on
// its own, and what it reached appended there, in order: a drawing made
// again to learn where the operations of one given up went (each costs a
// recording besides its drawing).
class PDFDrawingStop {
public:
    PDFDrawingStop(_cairo_surface* target, PDFCancel& reading, std::int64_t operations = 0,
                   std::vector<PDFDrawnOperation>* drawn = nullptr);
    ~PDFDrawingStop();
    PDFDrawingStop(const PDFDrawingStop&) = delete;
    PDFDrawingStop& operator=(const PDFDrawingStop&) = delete;

    // What to draw onto (the target when the observer cannot be made).
    _cairo_surface* surface() const { return m_observer ? m_observer : m_target; }
    // The drawing was stopped: its later operations drew nothing.
    bool stopped() const { return m_stopped; }
    // `operations` were drawn, so `reading` was set here.
    bool operationsPassed() const { return m_operationsPassed; }
    // How many operations reached the target.
    std::int64_t operationsDrawn() const { return m_drawn; }

private:
    static void afterOperation(_cairo_surface* observer, _cairo_surface* target, void* stop);
    static void afterGlyphs(_cairo_surface* observer, _cairo_surface* target, void* stop);
    void operationDrawn(bool glyphs);
    // The operation just drawn into m_recording, appended to m_record; the
    // next one is recorded afresh.
    void recordOperation(bool glyphs);

    _cairo_surface* const m_target;
    _cairo_surface* m_observer = nullptr;
    // With a record: the target and m_recording, both drawn on.
    _cairo_surface* m_tee = nullptr;
    _cairo_surface* m_recording = nullptr;
    std::vector<PDFDrawnOperation>* const m_record;
    PDFCancel& m_reading;
    const std::int64_t m_operations;
    std::int64_t m_drawn = 0;
    bool m_stopped = false;
    bool m_operationsPassed = false;
};

}  // namespace zelvane
