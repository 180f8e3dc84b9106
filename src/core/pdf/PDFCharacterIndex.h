#pragma once

#include "pdf/PDFImageMasking.h"

#include <QList>
#include <QPointF>
#include <QRectF>

#include <algorithm>
#include <optional>
#include <vector>

namespace zelvane {

// The characters of the removed and kept lines of a page as the page's text
// lays them out, in a grid of cells over their extent: a glyph belongs to
// the line of the character whose box holds it and is most like its own.
// Made once a page; asked by any number of walks of its content, each with
// the boxes it has taken so far.
class PDFCharacterIndex {
public:
    // The characters of the lines `masks` cover (removed) and of
    // `keptLines`.
    PDFCharacterIndex(const QList<PDFMaskRect>& masks, const QList<PDFPrintedLine>& keptLines);

    bool empty() const { return m_boxes.empty(); }
    size_t size() const { return m_boxes.size(); }

    // Whether the glyph whose box has its middle at `centre` (and its
    // advance's middle at `onBaseline`) is one of a removed line's
    // characters (true) or of a kept line's (false); nothing when it lies
    // in no character's box. Of the boxes holding it, the glyph is the
    // character whose box is most like its own `glyphBox` (stacked pieces
    // of a formula lie in one another's boxes); of boxes alike (an accent
    // drawn over its letter), the first in the reader's order not taken by
    // an earlier glyph. `taken` (size() flags) marks the boxes glyphs were
    // found in. `unlikeness`, when given, is set to how far the chosen box's
    // edges lie from the glyph's (summed).
    std::optional<bool> removed(const QPointF& centre, const QPointF& onBaseline, const QRectF& glyphBox,
                                std::vector<bool>& taken, double* unlikeness = nullptr) const;

private:
    // (Any map that keeps the order of places will do: boxes are put in
    // cells by the same.)
    int rowOf(double y) const { return std::clamp(int((y - m_top) * m_perCell), 0, m_rows - 1); }
    int columnOf(double x) const { return std::clamp(int((x - m_left) * m_perCell), 0, m_columns - 1); }

    struct Box {
        // The box's edges, as QRectF gives them (only they are kept: the
        // boxes are gone through glyph by glyph).
        double left, top, right, bottom;
        qsizetype place;
        bool removed;
    };
    std::vector<Box> m_boxes;
    QRectF m_extent;
    double m_cell = 1;
    double m_perCell = 1;
    double m_left = 0, m_top = 0, m_right = 0, m_bottom = 0;
    int m_columns = 0;
    int m_rows = 0;
    // The boxes of cell c are m_cellBoxes[m_cellStarts[c] .. m_cellStarts[c + 1]).
    std::vector<size_t> m_cellStarts;
    std::vector<size_t> m_cellBoxes;
};

}  // namespace zelvane
