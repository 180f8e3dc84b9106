#include "pdf/PDFCharacterIndex.h"

#include <QtGlobal>

#include <algorithm>
#include <cmath>

namespace zelvane {

PDFCharacterIndex::PDFCharacterIndex(const QList<PDFMaskRect>& masks, const QList<PDFPrintedLine>& keptLines)
{
    const auto add = [&](const QList<PDFPrintedCharacter>& characters, bool removed) {
        for (const PDFPrintedCharacter& character : characters) {
            const QRectF box = character.box.normalized();
            if (!std::isfinite(box.top()) || !std::isfinite(box.bottom()) || !std::isfinite(box.left())
                || !std::isfinite(box.right()) || box.isEmpty()) {
                continue;
            }
            m_boxes.push_back({box.left(), box.top(), box.right(), box.bottom(), character.place, removed});
            m_extent |= box;
        }
    };
    qsizetype characters = 0;
    for (const PDFMaskRect& mask : masks) {
        characters += mask.line ? mask.line->characters.size() : 0;
    }
    for (const PDFPrintedLine& kept : keptLines) {
        characters += kept.characters.size();
    }
    m_boxes.reserve(size_t(characters));
    for (const PDFMaskRect& mask : masks) {
        if (mask.line) {
            add(mask.line->characters, true);
        }
    }
    for (const PDFPrintedLine& kept : keptLines) {
        add(kept.characters, false);
    }
    if (m_boxes.empty() || !std::isfinite(m_extent.width()) || !std::isfinite(m_extent.height())) {
        m_boxes.clear();
        return;
    }
    // Cells of about a third of a line, at most kMostCells a side.
    constexpr double kCell = 4;
    constexpr int kMostCells = 512;
    m_cell = std::max({kCell, m_extent.width() / kMostCells, m_extent.height() / kMostCells});
    m_perCell = 1 / m_cell;
    m_left = m_extent.left();
    m_top = m_extent.top();
    m_right = m_extent.right();
    m_bottom = m_extent.bottom();
    m_columns = std::min(kMostCells, int(m_extent.width() / m_cell) + 1);
    m_rows = std::min(kMostCells, int(m_extent.height() / m_cell) + 1);
    // Counted, then placed: every cell's boxes in one array.
    const size_t cells = size_t(m_columns) * size_t(m_rows);
    m_cellStarts.assign(cells + 1, 0);
    const auto eachCell = [&](const Box& box, const auto& visit) {
        for (int row = rowOf(box.top); row <= rowOf(box.bottom); ++row) {
            for (int column = columnOf(box.left); column <= columnOf(box.right); ++column) {
                visit(size_t(row) * size_t(m_columns) + size_t(column));
            }
        }
    };
    for (const Box& box : m_boxes) {
        eachCell(box, [&](size_t cell) { ++m_cellStarts[cell + 1]; });
    }
    for (size_t cell = 0; cell < cells; ++cell) {
        m_cellStarts[cell + 1] += m_cellStarts[cell];
    }
    m_cellBoxes.resize(m_cellStarts[cells]);
    std::vector<size_t> filled(m_cellStarts.begin(), m_cellStarts.end() - 1);
    for (size_t i = 0; i < m_boxes.size(); ++i) {
        eachCell(m_boxes[i], [&](size_t cell) { m_cellBoxes[filled[cell]++] = i; });
    }
}

std::optional<bool> PDFCharacterIndex::removed(const QPointF& centre, const QPointF& onBaseline, const QRectF& glyphBox,
                                               std::vector<bool>& taken, double* unlikeness) const
{
    std::optional<size_t> chosen;
    double nearest = qInf();
    const double glyphLeft = glyphBox.left();
    const double glyphRight = glyphBox.right();
    const double glyphTop = glyphBox.top();
    const double glyphBottom = glyphBox.bottom();
    const auto look = [&](const QPointF& point) {
        const double x = point.x();
        const double y = point.y();
        // (The extent is the union of boxes that are not empty.)
        if (x < m_left || x > m_right || y < m_top || y > m_bottom) {
            return;
        }
        const size_t cell = size_t(rowOf(y)) * size_t(m_columns) + size_t(columnOf(x));
        for (size_t k = m_cellStarts[cell]; k < m_cellStarts[cell + 1]; ++k) {
            const size_t i = m_cellBoxes[k];
            const Box& box = m_boxes[i];
            if (x < box.left || x > box.right || y < box.top || y > box.bottom) {
                continue;
            }
            const double distance = std::abs(glyphLeft - box.left) + std::abs(glyphRight - box.right)
                                    + std::abs(glyphTop - box.top) + std::abs(glyphBottom - box.bottom);
            constexpr double kAlike = 1e-3;
            bool better = distance < nearest - kAlike;
            if (!better && chosen && *chosen != i && distance <= nearest + kAlike) {
                const Box& other = m_boxes[*chosen];
                better = taken[*chosen] != taken[i] ? !taken[i] : m_boxes[i].place < other.place;
            }
            if (!chosen || better) {
                nearest = std::min(nearest, distance);
                chosen = i;
            }
        }
    };
    look(centre);
    if (onBaseline != centre) {
        look(onBaseline);
    }
    if (!chosen) {
        return std::nullopt;
    }
    taken[*chosen] = true;
    if (unlikeness) {
        *unlikeness = nearest;
    }
    return m_boxes[*chosen].removed;
}

}  // namespace zelvane
