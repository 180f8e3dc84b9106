#include "pdf/PDFCharacterAngles.h"

#include "QPDFPreparation.h"

#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>

#include <algorithm>
#include <cmath>
#include <exception>
#include <optional>

namespace zelvane {

namespace {

// The characters' boxes in a grid of cells over their extent, to find the
// boxes holding a point.
class BoxGrid {
public:
    explicit BoxGrid(const PDFPageText& text)
    {
        const qsizetype laidOut = std::min(text.text.size(), text.characterRects.size());
        QRectF extent;
        for (qsizetype i = 0; i < laidOut; ++i) {
            const QRectF& rect = text.characterRects[i];
            if (rect.isNull() || text.text[i].isSpace() || !std::isfinite(rect.left()) || !std::isfinite(rect.top())
                || !std::isfinite(rect.right()) || !std::isfinite(rect.bottom())) {
                continue;
            }
            m_boxes.push_back({rect.normalized(), i});
            extent = extent.isNull() ? m_boxes.back().rect : extent.united(m_boxes.back().rect);
        }
        if (m_boxes.empty() || !std::isfinite(extent.width()) || !std::isfinite(extent.height())) {
            m_boxes.clear();
            return;
        }
        constexpr double kCell = 8;
        constexpr int kMostCells = 512;
        m_cell = std::max({kCell, extent.width() / kMostCells, extent.height() / kMostCells});
        m_left = extent.left();
        m_top = extent.top();
        m_columns = std::min(kMostCells, int(extent.width() / m_cell) + 1);
        m_rows = std::min(kMostCells, int(extent.height() / m_cell) + 1);
        const size_t cells = size_t(m_columns) * size_t(m_rows);
        m_starts.assign(cells + 1, 0);
        const auto eachCell = [&](const QRectF& rect, const auto& visit) {
            for (int row = rowOf(rect.top()); row <= rowOf(rect.bottom()); ++row) {
                for (int column = columnOf(rect.left()); column <= columnOf(rect.right()); ++column) {
                    visit(size_t(row) * size_t(m_columns) + size_t(column));
                }
            }
        };
        for (const Box& box : m_boxes) {
            eachCell(box.rect, [&](size_t cell) { ++m_starts[cell + 1]; });
        }
        for (size_t cell = 0; cell < cells; ++cell) {
            m_starts[cell + 1] += m_starts[cell];
        }
        m_members.resize(m_starts[cells]);
        std::vector<size_t> filled(m_starts.begin(), m_starts.end() - 1);
        for (size_t i = 0; i < m_boxes.size(); ++i) {
            eachCell(m_boxes[i].rect, [&](size_t cell) { m_members[filled[cell]++] = i; });
        }
    }

    struct Box {
        QRectF rect;
        qsizetype place;
    };

    // `visit` called with every box holding `point` (within `slack`).
    template <typename Visit>
    void holding(const QPointF& point, double slack, Visit&& visit) const
    {
        if (m_boxes.empty() || !std::isfinite(point.x()) || !std::isfinite(point.y())) {
            return;
        }
        const size_t cell = size_t(rowOf(point.y())) * size_t(m_columns) + size_t(columnOf(point.x()));
        for (size_t k = m_starts[cell]; k < m_starts[cell + 1]; ++k) {
            const Box& box = m_boxes[m_members[k]];
            if (point.x() >= box.rect.left() - slack && point.x() <= box.rect.right() + slack
                && point.y() >= box.rect.top() - slack && point.y() <= box.rect.bottom() + slack) {
                visit(box);
            }
        }
    }

private:
    int rowOf(double y) const { return std::clamp(int((y - m_top) / m_cell), 0, m_rows - 1); }
    int columnOf(double x) const { return std::clamp(int((x - m_left) / m_cell), 0, m_columns - 1); }

    std::vector<Box> m_boxes;
    double m_cell = 1;
    double m_left = 0;
    double m_top = 0;
    int m_columns = 0;
    int m_rows = 0;
    std::vector<size_t> m_starts;
    std::vector<size_t> m_members;
};

// The quarter turn the reader lays a glyph out along (0 to the right, 1
// down, 2 to the left, 3 up), from the axes of its text rendering matrix on
// the page (y down), as the reader decides it.
int readersQuarter(const QPointF& way, const QPointF& side)
{
    if (std::abs(way.x() * side.y()) > std::abs(way.y() * side.x())) {
        return way.x() > 0 || side.y() < 0 ? 0 : 2;
    }
    return side.x() > 0 ? 1 : 3;
}

// The angle of glyphs' baselines on the page, worked out again only when
// their axes change (they seldom do from glyph to glyph).
class BaselineAngle {
public:
    // `way` on the page, y down.
    float of(const QPointF& way)
    {
        if (way != m_way || std::isnan(m_degrees)) {
            double degrees = std::atan2(way.y(), way.x()) * 180 / M_PI;
            if (degrees < 0) {
                degrees += 360;
            }
            m_way = way;
            m_degrees = float(degrees >= 360 ? 0 : degrees);
        }
        return m_degrees;
    }

private:
    QPointF m_way;
    float m_degrees = NAN;
};

}  // namespace

PDFCharacterAngles characterAnglesOf(const PDFPageText& text, const std::vector<PDFShownGlyph>& glyphs,
                                     const QRectF& mediaBox)
{
    PDFCharacterAngles angles(size_t(text.text.size()), NAN);
    const BoxGrid grid(text);
    std::vector<bool> taken(size_t(text.text.size()), false);
    BaselineAngle baseline;
    const double top = mediaBox.y() + mediaBox.height();
    const auto onPage = [&](const QPointF& p) { return QPointF(p.x() - mediaBox.x(), top - p.y()); };
    for (const PDFShownGlyph& glyph : glyphs) {
        const QPointF way(glyph.way.x(), -glyph.way.y());
        const QPointF side(glyph.side.x(), -glyph.side.y());
        if (!(std::hypot(way.x(), way.y()) > 1e-9) || !(glyph.size > 0) || !std::isfinite(glyph.size)) {
            continue;
        }
        const QPointF start = onPage(glyph.start);
        const QPointF end = onPage(glyph.end);
        const int quarter = readersQuarter(way, side);
        const bool alongX = quarter % 2 == 0;
        // Up from the baseline, as the reader's box stands across it.
        const double up = quarter == 0 || quarter == 3 ? -1 : 1;
        const double low = alongX ? std::min(start.x(), end.x()) : std::min(start.y(), end.y());
        const double high = alongX ? std::max(start.x(), end.x()) : std::max(start.y(), end.y());
        const double across = (alongX ? start.y() : start.x()) + up * 0.1 * glyph.size;
        const QPointF probe = alongX ? QPointF((low + high) / 2, across) : QPointF(across, (low + high) / 2);
        std::optional<qsizetype> chosen;
        double best = INFINITY;
        grid.holding(probe, 0.01, [&](const BoxGrid::Box& box) {
            const double boxLow = alongX ? box.rect.left() : box.rect.top();
            const double boxHigh = alongX ? box.rect.right() : box.rect.bottom();
            const double score = std::abs(boxLow - low) + std::abs(boxHigh - high);
            constexpr double kAlike = 1e-3;
            bool better = score < best - kAlike;
            if (!better && chosen && score <= best + kAlike && taken[size_t(*chosen)] != taken[size_t(box.place)]) {
                better = !taken[size_t(box.place)];
            }
            if (!chosen || better) {
                best = std::min(best, score);
                chosen = box.place;
            }
        });
        if (!chosen) {
            // The reader laid the glyph out nowhere near where the content
            // shows it: its character keeps no angle, and a line none of
            // whose characters has one is judged by the way its boxes run.
            continue;
        }
        // A character printed twice over (a bold made by striking it again)
        // keeps the angle it was found at first. A glyph shown reversed (a
        // logo's mirrored letter) is at no angle: it goes with its line.
        if (!taken[size_t(*chosen)] && glyph.mirrored) {
            taken[size_t(*chosen)] = true;
        } else if (!taken[size_t(*chosen)]) {
            angles[size_t(*chosen)] = baseline.of(way);
            taken[size_t(*chosen)] = true;
        }
    }
    return angles;
}

namespace {

// The angle every glyph of `glyphs` is printed at, when they all are at one
// (none of them reversed); nothing for no glyph.
std::optional<float> oneAngle(const std::vector<PDFShownGlyph>& glyphs)
{
    BaselineAngle baseline;
    std::optional<float> one;
    for (const PDFShownGlyph& glyph : glyphs) {
        const QPointF way(glyph.way.x(), -glyph.way.y());
        if (glyph.mirrored || !(std::hypot(way.x(), way.y()) > 1e-9)) {
            return std::nullopt;
        }
        const float angle = baseline.of(way);
        if (!one) {
            one = angle;
        } else if (std::abs(angle - *one) > 1e-3f) {
            return std::nullopt;
        }
    }
    return one;
}

}  // namespace

struct PDFPrintedAngles::Private {
    const PDFDocument* document = nullptr;
    QByteArray bytes;
    bool readable = true;
    std::unique_ptr<QPDF> pdf;
    std::vector<QPDFPageObjectHelper> pages;
    PDFMeasuredFonts fonts;
    int pageCount = 0;
};

PDFPrintedAngles::PDFPrintedAngles(const PDFDocument& pdf) : d(std::make_unique<Private>())
{
    // Pages poppler alone reads are not the pages qpdf would find.
    d->document = &pdf;
    d->readable = !pdf.readByPopplerAlone();
    if (d->readable) {
        d->bytes = pdf.readableBytes();
        d->pageCount = pdf.pageCount();
    }
}

PDFPrintedAngles::~PDFPrintedAngles() = default;

PDFCharacterAngles PDFPrintedAngles::of(int pageIndex, const PDFPageText& text, const QRectF& mediaBox, int rotation)
{
    if (!d->readable) {
        return {};
    }
    // Reading the file told already, for most pages.
    if (const std::optional<float> one = d->document->printedTextAngle(pageIndex)) {
        return PDFCharacterAngles(size_t(text.text.size()), std::fmod(*one + float(rotation), 360.0f));
    }
    std::vector<PDFShownGlyph> glyphs;
    try {
        if (!d->pdf) {
            d->readable = false;
            prepareQPDF();
            auto pdf = std::make_unique<QPDF>();
            pdf->setSuppressWarnings(true);
            pdf->processMemoryFile("page content", d->bytes.constData(), size_t(d->bytes.size()));
            d->pages = QPDFPageDocumentHelper(*pdf).getAllPages();
            if (int(d->pages.size()) != d->pageCount) {
                return {};
            }
            d->pdf = std::move(pdf);
            d->readable = true;
        }
        if (pageIndex < 0 || size_t(pageIndex) >= d->pages.size()) {
            return {};
        }
        QPDFPageObjectHelper& page = d->pages[size_t(pageIndex)];
        QPDFObjectHandle content = page.getObjectHandle().getKey("/Contents");
        QPDFObjectHandle resources = page.getAttribute("/Resources", false);
        // How the page's strings stand first: a page whose every string
        // stands one way (most pages: upright) prints every character so,
        // unless text of its annotations or of vertical writing, which the
        // walk does not place, may be among them.
        bool vertical = false;
        // A page of very many operators is walked as long as its open
        // stands: an open overtaken or cancelled ends at once.
        const PDFDocument* const document = d->document;
        const auto givenUp = [document] { return document->openCancelled(); };
        const std::vector<PDFShownGlyph> strings =
            shownGlyphs(*d->pdf, content, resources, &d->fonts, true, &vertical, givenUp);
        QPDFObjectHandle annotations = page.getObjectHandle().getKey("/Annots");
        if (!vertical && !(annotations.isArray() && annotations.getArrayNItems() > 0)) {
            if (const std::optional<float> one = oneAngle(strings)) {
                return PDFCharacterAngles(size_t(text.text.size()), std::fmod(*one + float(rotation), 360.0f));
            }
        }
        glyphs = shownGlyphs(*d->pdf, content, resources, &d->fonts, false, nullptr, givenUp);
    } catch (const std::exception&) {
        return {};
    }
    PDFCharacterAngles angles = characterAnglesOf(text, glyphs, mediaBox);
    if (rotation % 360 != 0) {
        for (float& angle : angles) {
            angle = std::fmod(angle + float(rotation), 360.0f);
        }
    }
    return angles;
}

}  // namespace zelvane
