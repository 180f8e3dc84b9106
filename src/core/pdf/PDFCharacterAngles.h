#pragma once

#include "pdf/PDFContentFilter.h"
#include "pdf/PDFDocument.h"

#include <QRectF>

#include <memory>
#include <vector>

namespace zelvane {

// For each UTF-16 unit of a page's text, the angle at which the glyph
// showing it is printed: the way the glyph's baseline runs on the page, in
// degrees clockwise (y down) from left-to-right, in [0, 360). NaN for a unit
// no glyph was found for (a line feed or a space the reader adds, a glyph
// the reader places where its content does not, text of vertical writing)
// and for a glyph shown reversed.
using PDFCharacterAngles = std::vector<float>;

// The angles of `text`'s characters (laid out by the reader: points from the
// media box's top left, y down, unturned) from the glyphs the page's content
// shows (`glyphs`, in the user space of the page whose media box is
// `mediaBox`, PDF units, y up). A glyph is found in the character whose box
// the reader gives it: the box runs along the quarter turn nearest the
// glyph's baseline, as far as its advance does, and across from its
// baseline; of the boxes holding the middle of its advance just above its
// baseline, the one spanning its advance most alike.
PDFCharacterAngles characterAnglesOf(const PDFPageText& text, const std::vector<PDFShownGlyph>& glyphs,
                                     const QRectF& mediaBox);

// The angles of the characters of the pages of one document, its content
// walked by qpdf from the bytes the reader reads. Not thread-safe: one per
// thread; the file is read once, on the first page asked for.
class PDFPrintedAngles {
public:
    // `pdf` outlives it.
    explicit PDFPrintedAngles(const PDFDocument& pdf);
    ~PDFPrintedAngles();
    PDFPrintedAngles(const PDFPrintedAngles&) = delete;
    PDFPrintedAngles& operator=(const PDFPrintedAngles&) = delete;

    // The angles of `text`, page `pageIndex`'s text as the reader gives it
    // (`mediaBox` as PDFDocument gives it), turned on by the page's
    // `rotation` (clockwise, as a viewer shows the page). Empty when the
    // page's content cannot be walked well enough to place every glyph.
    PDFCharacterAngles of(int pageIndex, const PDFPageText& text, const QRectF& mediaBox, int rotation);

private:
    struct Private;
    std::unique_ptr<Private> d;
};

}  // namespace zelvane
