#include "pdf/PDFTextExtraction.h"

#include "Graphemes.h"
#include "fonts/FontLookup.h"
#include "fonts/PDFEmbeddedFontRegistry.h"
#include "fonts/SyntheticAccents.h"
#include "model/VectorPage.h"
#include "fonts/TextFonts.h"
#include "pdf/PDFFontAttributes.h"
#include "pdf/ScannedTextLine.h"

#include <QGlyphRun>
#include <QPainterPath>
#include <QRawFont>
#include <QTextBoundaryFinder>
#include <QTextLayout>
#include <QTransform>
#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <limits>
#include <vector>

namespace zelvane::PDFCodec {

namespace {

bool isFiniteRect(const QRectF& r)
{
    return std::isfinite(r.x()) && std::isfinite(r.y()) && std::isfinite(r.width()) && std::isfinite(r.height());
}

struct Word {
    TextRange range;
    QRectF bounds;
};

// The words of a range (runs of letters and digits) that are laid out.
QList<Word> wordsIn(const PDFPageText& text, const TextRange& range)
{
    QList<Word> words;
    const QString slice = text.text.mid(range.location, range.length);
    QTextBoundaryFinder finder(QTextBoundaryFinder::Word, slice);
    qsizetype start = 0;
    while (start < slice.size()) {
        qsizetype next = finder.toNextBoundary();
        if (next < 0) {
            next = slice.size();
        }
        bool isWord = false;
        for (qsizetype i = start; i < next && !isWord; ++i) {
            isWord = slice[i].isLetterOrNumber();
        }
        if (isWord) {
            const TextRange wordRange{range.location + start, next - start};
            if (const auto bounds = selectionBounds(text, wordRange);
                bounds && bounds->width() > 0.5 && bounds->height() > 1.0 && isFiniteRect(*bounds)) {
                words.append({wordRange, *bounds});
            }
        }
        start = next;
    }
    return words;
}

// The visual rows of one column: several only when the rows really differ.
QList<TextRange> visualPieces(const PDFPageText& text, const TextRange& column)
{
    const QList<TextRange> lines = selectionsByLine(text, column);
    if (lines.size() < 2) {
        return {column};
    }
    const auto firstBounds = selectionBounds(text, lines.front());
    if (!firstBounds) {
        return {column};
    }
    const double threshold = std::max(firstBounds->height(), 8.0) * 0.55;
    for (const TextRange& line : lines) {
        const auto bounds = selectionBounds(text, line);
        if (bounds && std::abs(bounds->center().y() - firstBounds->center().y()) > threshold) {
            return lines;
        }
    }
    return {column};
}

// The baseline of the range's first laid-out character (y down, in the
// text's own space), known when its font run tells where baselines lie.
std::optional<double> readerBaseline(const PDFPageText& text, const TextRange& range)
{
    const qsizetype end = std::min(range.end(), text.characterRects.size());
    for (qsizetype i = std::max<qsizetype>(range.location, 0); i < end; ++i) {
        const QRectF& rect = text.characterRects[i];
        if (rect.isNull() || text.text[i].isSpace()) {
            continue;
        }
        for (const PDFTextRun& run : text.runs) {
            if (run.start <= i && i < run.end && run.baselineShare > 0) {
                return rect.top() + run.baselineShare * rect.height();
            }
        }
        return std::nullopt;
    }
    return std::nullopt;
}

// One axis of QRectF::united, with its arithmetic: the span from `start`
// over `size` (either sign) widened to take in the other span.
void uniteAxis(double& start, double& size, double otherStart, double otherSize)
{
    double low = start;
    double high = start;
    if (size < 0)
        low += size;
    else
        high += size;
    if (otherSize < 0) {
        low = qMin(low, otherStart + otherSize);
        high = qMax(high, otherStart);
    } else {
        low = qMin(low, otherStart);
        high = qMax(high, otherStart + otherSize);
    }
    start = low;
    size = high - low;
}

}  // namespace

std::optional<QRectF> selectionBounds(const PDFPageText& text, const TextRange& range)
{
    // QRectF::united's arithmetic, step by step (so every bit of the result
    // is the same), without a call per character: a line of a page unites
    // dozens of rectangles, and the import measures every line and word.
    bool any = false;
    double x = 0, y = 0, w = 0, h = 0;
    const qsizetype end = std::min(range.end(), text.characterRects.size());
    for (qsizetype i = std::max<qsizetype>(range.location, 0); i < end; ++i) {
        const QRectF& rect = text.characterRects[i];
        if (rect.isNull()) {
            continue;
        }
        if (!any || (w == 0. && h == 0.)) {
            any = true;
            x = rect.x(), y = rect.y(), w = rect.width(), h = rect.height();
            continue;
        }
        uniteAxis(x, w, rect.x(), rect.width());
        uniteAxis(y, h, rect.y(), rect.height());
    }
    if (!any)
        return std::nullopt;
    return QRectF(x, y, w, h);
}

QList<TextRange> selectionsByLine(const PDFPageText& text, const TextRange& range)
{
    QList<TextRange> lines;
    const qsizetype end = std::min(range.end(), text.characterRects.size());
    qsizetype lineStart = -1;
    qsizetype lineEnd = -1;  // after the line's last laid-out character
    QRectF lineRect;
    const auto closeLine = [&] {
        if (lineStart >= 0) {
            lines.append({lineStart, lineEnd - lineStart});
        }
        lineStart = -1;
    };
    for (qsizetype i = std::max<qsizetype>(range.location, 0); i < end; ++i) {
        const QRectF& rect = text.characterRects[i];
        if (text.text[i] == QLatin1Char('\n')) {
            closeLine();
            continue;
        }
        if (rect.isNull()) {
            continue;
        }
        if (lineStart >= 0) {
            const double tolerance = std::max(lineRect.height(), rect.height()) * 0.5;
            if (std::abs(rect.center().y() - lineRect.center().y()) > tolerance) {
                closeLine();
            }
        }
        if (lineStart < 0) {
            lineStart = i;
            lineRect = rect;
        }
        lineEnd = i + 1;
    }
    closeLine();
    return lines;
}

namespace {

// The colour the reader gives the unit's text, when a run holds it (runs
// come in text order).
std::optional<QColor> colourAt(const PDFPageText& text, qsizetype unit)
{
    const auto after = std::upper_bound(text.runs.begin(), text.runs.end(), unit,
                                        [](qsizetype u, const PDFTextRun& run) { return u < run.start; });
    if (after == text.runs.begin())
        return std::nullopt;
    const PDFTextRun& run = *(after - 1);
    if (unit >= run.end || !run.color.isValid())
        return std::nullopt;
    return run.color;
}

// The median gap between neighbouring words of a row, when there are at
// least three gaps to tell what the row's ordinary space is.
std::optional<double> ordinaryGap(const QList<Word>& words)
{
    std::vector<double> gaps;
    for (qsizetype i = 1; i < words.size(); ++i) {
        const QRectF& a = words[i - 1].bounds;
        const QRectF& b = words[i].bounds;
        if (std::abs(a.center().y() - b.center().y()) <= 0.5 * std::min(a.height(), b.height()))
            gaps.push_back(std::max(b.left() - a.right(), 0.0));
    }
    if (gaps.size() < 3)
        return std::nullopt;
    std::nth_element(gaps.begin(), gaps.begin() + qsizetype(gaps.size() / 2), gaps.end());
    return gaps[gaps.size() / 2];
}

}  // namespace

QList<TextRange> splitIntoColumnRanges(const PDFPageText& text, const TextRange& range)
{
    const QList<Word> words = wordsIn(text, range);
    if (words.size() < 2) {
        return {range};
    }
    const std::optional<double> ordinary = ordinaryGap(words);
    QList<TextRange> result;
    qsizetype columnStart = range.location;
    for (qsizetype i = 1; i < words.size(); ++i) {
        const Word& prev = words[i - 1];
        const Word& cur = words[i];
        const double h = std::max(std::min(prev.bounds.height(), cur.bounds.height()), 8.0);
        const double gap = cur.bounds.left() - prev.bounds.right();
        const double dy = std::abs(cur.bounds.center().y() - prev.bounds.center().y());
        const qsizetype prevEnd = prev.range.end();
        const QString between =
            cur.range.location - prevEnd < 1 ? QString() : text.text.mid(prevEnd, cur.range.location - prevEnd);
        bool split = false;
        if (gap > std::max(1.65 * h, 18.0)) {
            split = true;
        } else if (between.contains(QLatin1Char('\t')) || between.contains(QLatin1String("   "))) {
            split = gap > std::max(0.9 * h, 10.0);
        } else {
            split = dy > 0.65 * h;
        }
        // A gap far wider than the row's other spaces leaves a column, as
        // does a change of colour (cells of a table, a coloured label): a
        // line takes one colour.
        if (!split && ordinary && gap > std::max(0.9 * h, 10.0) && gap > 3 * *ordinary) {
            split = true;
        }
        if (!split) {
            const std::optional<QColor> before = colourAt(text, prev.range.location);
            const std::optional<QColor> after = colourAt(text, cur.range.location);
            split = before && after && before->rgb() != after->rgb();
        }
        if (split) {
            // Marks next to the words, such as "(" or "%", stay with them:
            // the cut falls in the blanks between.
            qsizetype cut = prevEnd;
            while (cut < cur.range.location && !text.text[cut].isSpace()) {
                ++cut;
            }
            if (columnStart < cut) {
                result.append({columnStart, cut - columnStart});
            }
            while (cut < cur.range.location && text.text[cut].isSpace()) {
                ++cut;
            }
            columnStart = cut;
        }
    }
    const qsizetype end = range.end();
    if (columnStart < end) {
        result.append({columnStart, end - columnStart});
    } else if (result.isEmpty()) {
        return {range};
    }
    return result;
}

namespace {

// Where a visual line sits on the page; nothing for blank or degenerate lines.
struct LinePlacement {
    QString text;
    // The characters' rectangle, measured from the media box's top left.
    QRectF bounds;
    // The same on the page (which may be taller than the media box).
    double selX, selY, selW, selH;
};

std::optional<LinePlacement> placeLine(const PDFPageText& page, const TextRange& range, const QRectF& mediaBox,
                                       double pageHeight)
{
    const QString text = page.text.mid(range.location, range.length).trimmed();
    if (text.isEmpty()) {
        return std::nullopt;
    }
    const auto bounds = selectionBounds(page, range);
    if (!bounds || !isFiniteRect(*bounds) || !(bounds->width() > 1.5) || !(bounds->height() > 2.0)) {
        return std::nullopt;
    }
    // Character rectangles are measured from the media box's top left; the
    // page may be taller than the media box (at least 64 points).
    const QRectF& b = *bounds;
    return LinePlacement{text,
                         b,
                         std::max(0.0, b.left()),
                         std::max(0.0, pageHeight - (mediaBox.height() - b.top())),
                         std::max(b.width(), 1.0),
                         std::max(b.height(), 1.0)};
}

// The rows the glyphs of `text` ink in `font`, from the font program's own
// glyph bounds: top and bottom below the baseline (negative above it).
std::optional<std::pair<double, double>> glyphInkRows(const QString& text, const QFont& font)
{
    const std::unique_ptr<QTextLayout> layout = layOutLine(text, font, 0);
    if (!layout || layout->lineCount() == 0) {
        return std::nullopt;
    }
    const double baseline = layout->lineAt(0).y() + layout->lineAt(0).ascent();
    std::optional<std::pair<double, double>> rows;
    for (const QGlyphRun& run : layout->glyphRuns()) {
        const QRawFont face = run.rawFont();
        const QList<quint32> glyphs = run.glyphIndexes();
        const QList<QPointF> positions = run.positions();
        for (qsizetype i = 0; i < glyphs.size() && i < positions.size(); ++i) {
            const QRectF box = face.pathForGlyph(glyphs[i]).boundingRect();
            if (box.isEmpty()) {
                continue;
            }
            const double top = positions[i].y() - baseline + box.top();
            const double bottom = positions[i].y() - baseline + box.bottom();
            rows = rows ? std::pair(std::min(rows->first, top), std::max(rows->second, bottom)) : std::pair(top, bottom);
        }
    }
    return rows;
}

std::optional<MeasuredTextLine> measureTextLine(const PDFPageText& page, const TextRange& range,
                                                const QRectF& mediaBox, double pageHeight,
                                                const PDFPageBitmapAnalyzer* analyzer)
{
    const std::optional<LinePlacement> placed = placeLine(page, range, mediaBox, pageHeight);
    if (!placed) {
        return std::nullopt;
    }
    MeasuredTextLine line{range, std::nullopt, {}};
    if (analyzer) {
        QRectF window(placed->selX, placed->selY, placed->selW, placed->selH);
        const bool scanned = printedInvisibly(page, range.location, range.length);
        if (scanned) {
            // The picture's words may reach past the text layer's boxes.
            window = scannedLineWindow(window);
        }
        double expectedSize = printedFontSize(page, range.location, range.length, placed->bounds.height());
        if (scanned) {
            // A layer's font size says little of the print's; its box
            // spans the printed line.
            expectedSize = std::max(expectedSize, placed->bounds.height());
        }
        line.metrics = analyzer->analyzeTextRegion(window, placed->text, expectedSize);
        if (scanned) {
            line.scannedInk = scannedInkPicture(*analyzer, *line.metrics);
        }
    }
    return line;
}

}  // namespace

std::optional<VectorElement> buildExtractedTextElement(const PDFPageText& page, const TextRange& range,
                                                       const QRectF& mediaBox, double pageWidth,
                                                       double pageHeight, const PDFPageBitmapAnalyzer* analyzer)
{
    const std::optional<MeasuredTextLine> line = measureTextLine(page, range, mediaBox, pageHeight, analyzer);
    if (!line) {
        return std::nullopt;
    }
    return buildExtractedTextElement(page, *line, mediaBox, pageWidth, pageHeight);
}

std::optional<VectorElement> buildExtractedTextElement(const PDFPageText& page, const MeasuredTextLine& line,
                                                       const QRectF& mediaBox, double pageWidth, double pageHeight)
{
    Q_UNUSED(pageWidth);
    const TextRange& range = line.range;
    const std::optional<LinePlacement> placed = placeLine(page, range, mediaBox, pageHeight);
    if (!placed) {
        return std::nullopt;
    }
    const QString& text = placed->text;
    const QRectF& b = placed->bounds;
    const double selX = placed->selX;
    const double selY = placed->selY;
    const double selW = placed->selW;
    const double selH = placed->selH;

    const ExtractedFontAttributes attrs = extractAttributedFontAndColor(page, range.location, range.length, b.height());
    const std::optional<RegionMetrics>& metrics = line.metrics;

    const QString maskColor = metrics ? metrics->backgroundHex : QStringLiteral("#FFFFFF");
    const QString textColor = metrics && metrics->inkHex ? *metrics->inkHex
                                                         : attrs.colorHex.value_or(QStringLiteral("#111317"));
    const QRectF ink = metrics ? QRectF(metrics->inkX, metrics->inkY, metrics->inkWidth, metrics->inkHeight)
                               : QRectF(selX, selY, selW, selH);
    const bool bold = attrs.isBold || (metrics && metrics->looksBold);
    const bool italic = attrs.isItalic;
    VectorRect frame(selX, ink.y(), std::max(ink.x() + ink.width() - selX, b.width()), std::max(ink.height(), 1.0));
    const bool scanned = printedInvisibly(page, range.location, range.length);
    if (scanned && metrics) {
        // A text layer's boxes only roughly follow the picture's words: the
        // frame covers all the ink, so that the mask hides the whole line.
        const double left = std::min(frame.x, ink.x());
        frame = VectorRect(left, frame.y, std::max(frame.x + frame.width, ink.x() + ink.width()) - left, frame.height);
    }

    TextPayload probe;
    probe.text = text;
    probe.fontFamily = attrs.familyName;
    probe.postScriptFontName = attrs.postScriptName;
    probe.isBold = bold;
    probe.isItalic = italic;

    double size = attrs.fontSize;
    if (!attrs.sizeFromFont && metrics && metrics->capHeightReliable) {
        probe.fontSize = 100;
        const double ratio = fonts::capHeightOf(resolveFont(probe, 100)) / 100;
        if (ratio > 0.35) {
            size = std::max(std::min((metrics->capHeight - 0.35) / ratio, 72.0), 5.5);
        }
    }
    probe.fontSize = size;
    const QFont font = resolveFont(probe, size);
    const double capHeight = fonts::capHeightOf(font);
    // The font's ascent loads the font: it is looked up only where needed.
    const auto ascent = [&font] { return fonts::ascentOf(font); };

    double offset = 0;
    if (metrics) {
        double selBaseline = 0;
        if (attrs.sizeFromFont) {
            // Where the reader put the baseline, when the PDF says how its font sits.
            const auto baseline = readerBaseline(page, range);
            selBaseline = baseline ? pageHeight - (mediaBox.height() - *baseline) : selY + ascent();
        }
        const double baselineY = attrs.sizeFromFont && std::abs(selBaseline - metrics->baselineY) <= 1.2
                                     ? selBaseline
                                     : metrics->baselineY;
        // A font whose ascent and descent span much less than its size gets
        // boxes its glyphs may run far out of, by half a size and more (TeX's
        // big operators hang well below their baseline): the ink is only
        // measured where the box cuts it, so the font tells where the glyphs
        // sit and how far they reach.
        std::optional<std::pair<double, double>> rows;
        if (attrs.sizeFromFont && !scanned && baselineY != selBaseline && selH < 0.8 * size) {
            rows = glyphInkRows(text, font);
            const double reach = 0.5 * size;
            if (rows && !(selBaseline + rows->second > selY + selH + reach || selBaseline + rows->first < selY - reach)) {
                rows.reset();
            }
        }
        if (rows) {
            const double top = std::min(frame.y, selBaseline + rows->first - 0.5);
            const double bottom = std::max(frame.y + frame.height, selBaseline + rows->second + 0.5);
            frame = VectorRect(frame.x, top, frame.width, bottom - top);
            offset = selBaseline - top;
        } else {
            offset = std::min(baselineY - frame.y, frame.height + 1.5);
            offset = std::max(offset, 0.88 * capHeight);
        }
    } else {
        const double fontAscent = attrs.sizeFromFont ? ascent() : 0;
        offset = attrs.sizeFromFont && capHeight <= fontAscent ? fontAscent : capHeight;
    }

    bool fontMatches = attrs.sizeFromFont;
    if (attrs.postScriptName && !attrs.postScriptName->isEmpty()) {
        fontMatches = PDFEmbeddedFontRegistry::shared().postScriptNameOf(font).toLower().startsWith(attrs.postScriptName->toLower().left(5));
    }
    double spacing = 0;
    const qsizetype characters = graphemeCount(text);
    if (!fontMatches && characters >= 4 && metrics && metrics->inkWidth > 12.0) {
        const double measured = measureSingleLineWidth(text, font, 0);
        if (measured > 4.0) {
            spacing = (std::max(metrics->inkWidth - 0.4, 4.0) - measured) / double(characters - 1);
            if (std::abs(spacing) > 0.4) {
                spacing = 0;
            }
        }
    }

    TextPayload fields;
    fields.text = text;
    fields.fontFamily = attrs.familyName;
    fields.postScriptFontName = attrs.postScriptName;
    fields.fontSize = size;
    fields.isBold = bold;
    fields.isItalic = italic;
    fields.alignment = TextAlignmentMode::left;
    fields.baselineOffset = offset;
    fields.letterSpacing = spacing;
    fields.isPDFExtracted = true;
    fields.originalPDFText = text;
    fields.originalPDFRect = frame;
    fields.originalFontSize = size;
    fields.originalIsBold = bold;
    fields.originalIsItalic = italic;
    fields.originalTextColorHex = textColor;
    fields.maskColorHex = maskColor;
    // The page shows this line only as a picture: it is edited in an
    // installed face resembling the print instead of the layer's font.
    if (scanned) {
        fitScannedLine(fields, frame, metrics, line.scannedInk);
    }
    fields.originalRotationDegrees = 0;
    fields.originalFrameWidth = frame.width;
    fields.originalFrameHeight = frame.height;
    fields.originalFontFamily = fields.fontFamily;
    fields.originalPostScriptFontName = fields.postScriptFontName;

    // A line printed smaller than the smallest size the editor sets is
    // shown at that size: it is the line's own size, so that the line reads
    // as unchanged (and its print stays in the exports) until it is edited.
    TextPayload payload = TextPayload::make(fields);
    payload.originalFontSize = payload.fontSize;
    return VectorElement::make(leadingGraphemes(text, 32), std::move(payload), frame, 0,
                               VectorStyle(std::nullopt, textColor, 0, 1.0, false));
}

QTransform pageTurnedUnder(int lineAngle, const QSizeF& page)
{
    switch (lineAngle) {
    case 90: return QTransform(0, -1, 1, 0, 0, page.width());
    case 180: return QTransform(-1, 0, 0, -1, page.width(), page.height());
    case 270: return QTransform(0, 1, -1, 0, page.height(), 0);
    default: return QTransform();
    }
}

namespace {

// The votes of a line's neighbouring glyphs for the way it advances.
class AdvanceVotes {
public:
    // The next glyph laid out (not a space), by its centre.
    void add(const QPointF& centre)
    {
        if (m_previous) {
            const QPointF step = centre - *m_previous;
            if (std::abs(step.x()) >= std::abs(step.y()) && std::abs(step.x()) > 0.05) {
                ++m_votes[step.x() > 0 ? 0 : 2];
            } else if (std::abs(step.y()) > 0.05) {
                ++m_votes[step.y() > 0 ? 1 : 3];
            }
        }
        m_previous = centre;
    }
    std::optional<int> angle() const
    {
        const auto most = std::max_element(m_votes.begin(), m_votes.end());
        if (*most == 0) {
            return std::nullopt;
        }
        return int(most - m_votes.begin()) * 90;
    }

private:
    std::array<int, 4> m_votes{};
    std::optional<QPointF> m_previous;
};

// `each` called with the box of every glyph of `range` that is laid out
// and is no space, in order.
template<typename Each>
void forEachGlyphBox(const PDFPageText& text, const TextRange& range, Each&& each)
{
    const qsizetype end = std::min(range.end(), text.characterRects.size());
    for (qsizetype i = std::max<qsizetype>(range.location, 0); i < end; ++i) {
        const QRectF& rect = text.characterRects[i];
        if (!rect.isNull() && !text.text[i].isSpace()) {
            each(rect);
        }
    }
}

}  // namespace

std::optional<int> advanceAngle(const PDFPageText& text, const TextRange& range)
{
    AdvanceVotes votes;
    forEachGlyphBox(text, range, [&votes](const QRectF& rect) { votes.add(rect.center()); });
    return votes.angle();
}

namespace {

// Degrees from the nearest quarter turn, signed, in [-45, 45].
double offQuarter(const QPointF& step)
{
    const double degrees = std::atan2(step.y(), step.x()) * 180 / M_PI;
    return degrees - 90 * std::round(degrees / 90);
}

}  // namespace

namespace {

// Less than this off a quarter turn is a quarter turn: the print of a
// slightly skewed scan or page, drawn well enough at the quarter.
constexpr double kSlantDegrees = 3;


// Whether glyphs whose centres run `whole` from the first to the last, the
// tallest `height` across, run far enough and off the quarter enough to be
// set at a slant.
bool runsOffTheQuarter(const QPointF& whole, double height)
{
    return std::hypot(whole.x(), whole.y()) > 0.5 * height && std::abs(offQuarter(whole)) >= kSlantDegrees;
}

}  // namespace

namespace {

// The runs of a page's text, looked up by place.
class PageRuns {
public:
    explicit PageRuns(const PDFPageText& text) : m_runs(text.runs) {}

    // The run holding `place`, or -1.
    qsizetype runAt(qsizetype place) const
    {
        // Runs follow the text: the first ending after `place` holds it
        // when it starts no later.
        const auto found = std::upper_bound(m_runs.begin(), m_runs.end(), place,
                                            [](qsizetype at, const PDFTextRun& run) { return at < run.end; });
        if (found == m_runs.end() || found->start > place) {
            return -1;
        }
        return found - m_runs.begin();
    }

    // Whether two runs print in one font at one size.
    bool sameFont(qsizetype a, qsizetype b) const
    {
        if (a < 0 || b < 0) {
            return a == b;
        }
        const PDFTextRun& ra = m_runs[a];
        const PDFTextRun& rb = m_runs[b];
        return ra.fontName == rb.fontName
               && std::abs(ra.fontSize - rb.fontSize) <= 0.02 * std::max(ra.fontSize, rb.fontSize);
    }

    QString fontName(qsizetype run) const { return run < 0 ? QString() : m_runs[run].fontName; }
    double fontSize(qsizetype run) const { return run < 0 ? 0 : m_runs[run].fontSize; }

private:
    const QList<PDFTextRun>& m_runs;
};

// A laid-out glyph of a line and the run it is printed in.
struct LineGlyph {
    QRectF box;
    qsizetype run = -1;
};

bool isLaidOutGlyph(const PDFPageText& text, qsizetype i)
{
    const QRectF& rect = text.characterRects[i];
    return !rect.isNull() && !text.text[i].isSpace() && std::isfinite(rect.x()) && std::isfinite(rect.y())
           && std::isfinite(rect.width()) && std::isfinite(rect.height());
}

QList<LineGlyph> lineGlyphs(const PDFPageText& text, const TextRange& range, const PageRuns& runs)
{
    QList<LineGlyph> glyphs;
    const qsizetype end = std::min(range.end(), text.characterRects.size());
    for (qsizetype i = std::max<qsizetype>(range.location, 0); i < end; ++i) {
        if (isLaidOutGlyph(text, i)) {
            glyphs.append({text.characterRects[i], runs.runAt(i)});
        }
    }
    return glyphs;
}

// The run of a line's last laid-out glyph (its first one unless `last`),
// as its glyphs give it; -1 without any.
qsizetype edgeRun(const PDFPageText& text, const TextRange& range, const PageRuns& runs, bool last)
{
    const qsizetype begin = std::max<qsizetype>(range.location, 0);
    const qsizetype end = std::min(range.end(), text.characterRects.size());
    for (qsizetype k = 0; k < end - begin; ++k) {
        const qsizetype i = last ? end - 1 - k : begin + k;
        if (isLaidOutGlyph(text, i)) {
            return runs.runAt(i);
        }
    }
    return -1;
}

// A box's extent across a line advancing at `quarter`: its top and bottom
// for a line running along x, its left and right otherwise.
std::pair<double, double> acrossOf(const QRectF& box, int quarter)
{
    return quarter % 180 == 0 ? std::pair(box.top(), box.bottom()) : std::pair(box.left(), box.right());
}

// The least extent across, per point of size, of each font the page prints
// (apart for lines along x and along y): the font's own extent, as the
// reader gives every glyph of it set upright.
class FontExtents {
public:
    void add(const QString& font, bool sideways, double across, double size)
    {
        if (!(size > 0) || !(across > 0)) {
            return;
        }
        double& least = m_least.try_emplace({font, sideways}, across / size).first->second;
        least = std::min(least, across / size);
    }
    // Nothing when the font was not seen.
    std::optional<double> least(const QString& font, bool sideways) const
    {
        const auto found = m_least.find({font, sideways});
        return found == m_least.end() ? std::nullopt : std::optional<double>(found->second);
    }

private:
    std::map<std::pair<QString, bool>, double> m_least;
};

void addExtents(FontExtents& extents, const QList<LineGlyph>& glyphs, int quarter, const PageRuns& runs)
{
    for (const LineGlyph& glyph : glyphs) {
        const auto [low, high] = acrossOf(glyph.box, quarter);
        extents.add(runs.fontName(glyph.run), quarter % 180 != 0, high - low, runs.fontSize(glyph.run));
    }
}

// What a line's own glyphs tell of the way it runs. The reader lays each of
// its words out on one baseline, its glyphs' boxes joined across, so the
// way a line runs shows only from one word to the next; and only between
// words printed in one font at one size, since a subscript, superscript,
// limit or index in another size or font sits on a baseline of its own.
// A word of several glyphs set at a slant stands taller across than its
// font at its size, each of its glyphs a little further along the slant;
// set upright, it stands just as tall.
struct OwnSlant {
    qsizetype steps = 0;    // from one word to the next in the same font and size
    qsizetype leaning = 0;  // of them, leaning the way the line runs
    qsizetype words = 0;    // words of several glyphs
    qsizetype upright = 0;  // of them, no taller across than their font

    // Most of its words of several glyphs (two at least) stand upright.
    bool standsUpright() const { return upright >= 2 && 2 * upright > words; }
    bool slanted = false;
};

constexpr qsizetype kSteppingWords = 3;

// The most glyphs of a piece the reader may leave apart from the other
// pieces of a line set at a slant.
constexpr qsizetype kShortPiece = 3;

OwnSlant ownSlant(const QList<LineGlyph>& glyphs, int quarter, const PageRuns& runs, const FontExtents& extents)
{
    OwnSlant own;
    if (glyphs.isEmpty()) {
        return own;
    }
    const auto centre = [](const LineGlyph& glyph) { return glyph.box.center(); };
    // The words, by their first and last glyphs.
    QList<std::pair<qsizetype, qsizetype>> words;
    for (qsizetype i = 0; i < glyphs.size(); ++i) {
        if (i > 0) {
            const auto [low, high] = acrossOf(glyphs[i].box, quarter);
            const auto [lastLow, lastHigh] = acrossOf(glyphs[i - 1].box, quarter);
            const double size = std::max(1e-6, high - low);
            if (runs.sameFont(glyphs[i].run, glyphs[i - 1].run) && std::abs(low - lastLow) <= 1e-3 * size
                && std::abs(high - lastHigh) <= 1e-3 * size) {
                words.back().second = i;
                continue;
            }
        }
        words.append({i, i});
    }
    for (const auto& [first, last] : words) {
        if (last == first) {
            continue;
        }
        ++own.words;
        const auto [low, high] = acrossOf(glyphs[first].box, quarter);
        const std::optional<double> least =
            extents.least(runs.fontName(glyphs[first].run), quarter % 180 != 0);
        if (least && high - low <= *least * runs.fontSize(glyphs[first].run) * 1.01) {
            ++own.upright;
        }
    }
    const QPointF whole = centre(glyphs.back()) - centre(glyphs.front());
    double height = 0;
    for (const LineGlyph& glyph : glyphs) {
        height = std::max(height, std::min(glyph.box.width(), glyph.box.height()));
    }
    if (!runsOffTheQuarter(whole, height)) {
        return own;
    }
    const double slant = offQuarter(whole);
    for (qsizetype w = 1; w < words.size(); ++w) {
        const LineGlyph& from = glyphs[words[w - 1].second];
        const LineGlyph& to = glyphs[words[w].first];
        const QPointF step = centre(to) - centre(from);
        if (!runs.sameFont(from.run, to.run) || std::hypot(step.x(), step.y()) <= 0.05) {
            continue;
        }
        ++own.steps;
        const double off = offQuarter(step);
        if ((off > 0) == (slant > 0) && std::abs(off) >= std::abs(slant) / 2) {
            ++own.leaning;
        }
    }
    own.slanted = own.steps >= kSteppingWords - 1 && own.leaning * 5 >= own.steps * 4 && !own.standsUpright();
    return own;
}

}  // namespace

bool advancesOffTheQuarter(const PDFPageText& text, const TextRange& range)
{
    const PageRuns runs(text);
    const QList<LineGlyph> glyphs = lineGlyphs(text, range, runs);
    const int quarter = advanceAngle(text, range).value_or(0);
    FontExtents extents;
    addExtents(extents, glyphs, quarter, runs);
    return ownSlant(glyphs, quarter, runs, extents).slanted;
}

QList<bool> linesOffTheQuarter(const PDFPageText& text, const QList<TextRange>& lines,
                               QList<std::optional<int>>* angles)
{
    if (angles) {
        *angles = QList<std::optional<int>>(lines.size(), std::nullopt);
    }
    QList<bool> slanted(lines.size(), false);
    // Each line's first and last laid-out glyphs.
    struct Ends {
        QRectF first, last;
        bool laidOut = false;
        std::optional<int> angle;
        // The tallest of its glyphs across.
        double height = 0;
        // Its glyphs with finite boxes: how many, the first and the last.
        qsizetype finite = 0;
        QRectF firstFinite, lastFinite;
    };
    QList<Ends> ends(lines.size());
    const PageRuns runs(text);
    // The glyphs of every line, and what each line's own glyphs tell, once
    // looked at.
    QList<QList<LineGlyph>> glyphsOf(lines.size());
    QList<std::optional<OwnSlant>> own(lines.size());
    FontExtents extents;
    for (qsizetype n = 0; n < lines.size(); ++n) {
        const TextRange& range = lines[n];
        Ends& line = ends[n];
        AdvanceVotes votes;
        forEachGlyphBox(text, range, [&](const QRectF& rect) {
            votes.add(rect.center());
            if (!std::isfinite(rect.x()) || !std::isfinite(rect.y()) || !std::isfinite(rect.width())
                || !std::isfinite(rect.height())) {
                return;
            }
            line.height = std::max(line.height, std::min(rect.width(), rect.height()));
            if (line.finite++ == 0) {
                line.firstFinite = rect;
            }
            line.lastFinite = rect;
            if (std::abs(rect.x()) > 1e6 || std::abs(rect.y()) > 1e6 || rect.width() > 1e6 || rect.height() > 1e6) {
                return;
            }
            if (!line.laidOut) {
                line.first = rect;
            }
            line.last = rect;
            line.laidOut = true;
        });
        if (line.laidOut) {
            line.angle = votes.angle();
        }
        if (angles) {
            (*angles)[n] = votes.angle();
        }
    }
    // Each line's glyphs, laid out once asked for: a page of upright lines
    // asks for few.
    std::vector<bool> glyphsKnown(size_t(lines.size()), false);
    const auto glyphs = [&](qsizetype n) -> const QList<LineGlyph>& {
        if (!glyphsKnown[size_t(n)]) {
            if (ends[n].laidOut) {
                glyphsOf[n] = lineGlyphs(text, lines[n], runs);
            }
            glyphsKnown[size_t(n)] = true;
        }
        return glyphsOf[n];
    };
    // The extent of every font across, from every line, once a line is to
    // be looked at closely: a page of upright lines never needs it.
    bool extentsKnown = false;
    const auto ownOf = [&](qsizetype n) -> const OwnSlant& {
        if (!extentsKnown) {
            for (qsizetype m = 0; m < lines.size(); ++m) {
                addExtents(extents, glyphs(m), ends[m].angle.value_or(0), runs);
            }
            extentsKnown = true;
        }
        if (!own[n]) {
            own[n] = ownSlant(glyphs(n), ends[n].angle.value_or(0), runs, extents);
        }
        return *own[n];
    };
    for (qsizetype n = 0; n < lines.size(); ++n) {
        // Only a line whose ends lie off the quarter is looked at closely.
        if (ends[n].laidOut && ends[n].finite >= kSteppingWords
            && runsOffTheQuarter(ends[n].lastFinite.center() - ends[n].firstFinite.center(),
                                 ends[n].height)) {
            slanted[n] = ownOf(n).slanted;
        }
    }
    // The reader cuts a line set at a slant into pieces, each on a row of
    // its own: a staircase of lines, each starting a letter or a word space
    // after the one before ends, a part of its height across. Pieces so
    // linked either way make one staircase, however the reader ordered
    // them (pieces of one glyph tell no way of their own).
    QList<qsizetype> group(lines.size());
    for (qsizetype n = 0; n < lines.size(); ++n) {
        group[n] = n;
    }
    const auto groupOf = [&group](qsizetype n) {
        while (group[n] != n) {
            group[n] = group[group[n]];
            n = group[n];
        }
        return n;
    };
    constexpr double kSquare = 48;
    constexpr qsizetype kMostTried = 256;
    const auto squareOf = [](const QPointF& p) {
        return std::pair<qint64, qint64>(qint64(std::floor(p.x() / kSquare)), qint64(std::floor(p.y() / kSquare)));
    };
    std::map<std::pair<qint64, qint64>, QList<qsizetype>> starting;
    for (qsizetype n = 0; n < lines.size(); ++n) {
        if (ends[n].laidOut) {
            starting[squareOf(ends[n].first.center())].append(n);
        }
    }
    const auto across = [](const QRectF& rect, int quarter) {
        return quarter % 180 == 0 ? rect.height() : rect.width();
    };
    const auto lengthAlong = [](const QRectF& rect, int quarter) {
        return quarter % 180 == 0 ? rect.width() : rect.height();
    };
    // The nearest piece each piece goes on with, each way it may run.
    QList<std::array<std::pair<qsizetype, double>, 4>> nearest(lines.size());
    for (auto& ways : nearest) {
        ways.fill({-1, 0.0});
    }
    for (qsizetype a = 0; a < lines.size(); ++a) {
        if (!ends[a].laidOut) {
            continue;
        }
        const QPointF from = ends[a].last.center();
        const double reach = 1.5 * std::max(ends[a].last.width(), ends[a].last.height());
        if (!(reach < kSquare * 8)) {
            continue;
        }
        const auto [left, top] = squareOf(from - QPointF(reach, reach));
        const auto [right, bottom] = squareOf(from + QPointF(reach, reach));
        // A crowd of lines starting in one place (a page of one glyph per
        // line) is looked through only so far.
        qsizetype tried = 0;
        for (qint64 x = left; x <= right; ++x) {
            for (qint64 y = top; y <= bottom; ++y) {
                const auto found = starting.find({x, y});
                if (found == starting.end()) {
                    continue;
                }
                for (const qsizetype b : found->second) {
                    if (++tried > kMostTried) {
                        break;
                    }
                    if (b == a) {
                        continue;
                    }
                    const QPointF step = ends[b].first.center() - from;
                    // The way the pieces run: as either line advances, or
                    // either quarter next to the step between them (a step
                    // near 45 degrees is tried both ways).
                    const double degrees = std::atan2(step.y(), step.x()) * 180 / M_PI;
                    std::array<int, 2> quarters{};
                    qsizetype tries = 1;
                    if (ends[a].angle || ends[b].angle) {
                        quarters[0] = ends[a].angle ? *ends[a].angle : *ends[b].angle;
                        if (ends[b].angle && *ends[b].angle != quarters[0]) {
                            continue;
                        }
                    } else {
                        quarters[0] = (int(std::floor(degrees / 90)) % 4 + 4) % 4 * 90;
                        quarters[1] = (quarters[0] + 90) % 360;
                        tries = 2;
                    }
                    // Pieces of one line are printed in one font at one
                    // size (a smaller index beside a letter is not).
                    const qsizetype runA = edgeRun(text, lines[a], runs, true);
                    const qsizetype runB = edgeRun(text, lines[b], runs, false);
                    const bool fontsKnown = runA >= 0 && runB >= 0;
                    if (fontsKnown && !runs.sameFont(runA, runB)) {
                        continue;
                    }
                    for (qsizetype t = 0; t < tries; ++t) {
                        const int quarter = quarters[size_t(t)];
                        const double radians = quarter * M_PI / 180;
                        const QPointF way(std::cos(radians), std::sin(radians));
                        const double along = QPointF::dotProduct(step, way);
                        const double side = step.x() * way.y() - step.y() * way.x();
                        const double ha = across(ends[a].last, quarter);
                        const double hb = across(ends[b].first, quarter);
                        const double h = std::max(ha, hb);
                        // The glyphs meet, or lie a word space apart at most
                        // (pieces of a formula stacked apart do not).
                        const double gap = along - (lengthAlong(ends[a].last, quarter)
                                                    + lengthAlong(ends[b].first, quarter)) / 2;
                        if (!(h > 0) || along <= 0 || along > 1.5 * h || std::abs(side) < 0.1 * h
                            || std::abs(side) > 0.9 * h || gap > 0.6 * h
                            || (!fontsKnown && std::abs(ha - hb) > 0.3 * h)) {
                            continue;
                        }
                        std::pair<qsizetype, double>& near = nearest[a][size_t(quarter / 90)];
                        if (near.first < 0 || along < near.second) {
                            near = {b, along};
                        }
                    }
                }
            }
        }
    }
    // Each piece goes on with the nearest that follows it each way (a piece
    // of one glyph runs no way of its own: the pieces before and after it).
    for (qsizetype a = 0; a < lines.size(); ++a) {
        for (const auto& [b, along] : nearest[a]) {
            if (b >= 0) {
                group[groupOf(b)] = groupOf(a);
            }
        }
    }
    QList<QList<qsizetype>> staircases(lines.size());
    for (qsizetype n = 0; n < lines.size(); ++n) {
        if (ends[n].laidOut) {
            staircases[groupOf(n)].append(n);
        }
    }
    // A staircase is a line set at a slant when its pieces lie along one
    // way well off the quarter, three pieces or more or one of them itself
    // set at a slant, and its words do not stand upright (labels set
    // upright on a rising row).
    // The lines found set at a slant: the way through their pieces.
    struct Staircase {
        QPointF mean;
        QPointF way;
        double least = 0;
        double most = 0;
        double height = 0;
        qsizetype run = -1;
    };
    QList<Staircase> found;
    for (const QList<qsizetype>& pieces : staircases) {
        if (pieces.size() < 2) {
            continue;
        }
        // The way through the pieces' ends, fitted to all of them.
        QList<QPointF> points;
        double height = 0;
        bool anySlanted = false;
        OwnSlant all;
        for (const qsizetype n : pieces) {
            points.append(ends[n].first.center());
            points.append(ends[n].last.center());
            height = std::max(height, ends[n].height);
            const OwnSlant& piece = ownOf(n);
            all.words += piece.words;
            all.upright += piece.upright;
            anySlanted = anySlanted || slanted[n];
        }
        QPointF mean;
        for (const QPointF& point : points) {
            mean += point / double(points.size());
        }
        double xx = 0, xy = 0, yy = 0;
        for (const QPointF& point : points) {
            const QPointF d = point - mean;
            xx += d.x() * d.x();
            xy += d.x() * d.y();
            yy += d.y() * d.y();
        }
        const double angle = 0.5 * std::atan2(2 * xy, xx - yy);
        const QPointF way(std::cos(angle), std::sin(angle));
        double spread = 0;
        double least = INFINITY, most = -INFINITY;
        for (const QPointF& point : points) {
            const QPointF d = point - mean;
            spread = std::max(spread, std::abs(d.x() * way.y() - d.y() * way.x()));
            const double along = QPointF::dotProduct(d, way);
            least = std::min(least, along);
            most = std::max(most, along);
        }
        if (!(spread <= 0.75 * height) || !runsOffTheQuarter(way * (most - least), height)
            || (pieces.size() < 3 && !anySlanted) || all.standsUpright()) {
            continue;
        }
        for (const qsizetype n : pieces) {
            slanted[n] = true;
        }
        const QList<LineGlyph>& firstGlyphs = glyphs(pieces.front());
        found.append({mean, way, least, most, height, firstGlyphs.isEmpty() ? -1 : firstGlyphs.front().run});
    }
    // A short piece left between or beyond the pieces of a line found set
    // at a slant, in its font, its glyphs along that line, is one of them
    // too (the reader may join letters of two words into one piece and
    // leave the letter between them on its own).
    for (qsizetype n = 0; n < lines.size() && !found.isEmpty(); ++n) {
        if (slanted[n] || !ends[n].laidOut || glyphs(n).isEmpty() || glyphs(n).size() > kShortPiece) {
            continue;
        }
        for (const Staircase& line : found) {
            const bool along = std::all_of(glyphs(n).begin(), glyphs(n).end(), [&](const LineGlyph& glyph) {
                const QPointF d = glyph.box.center() - line.mean;
                const double at = QPointF::dotProduct(d, line.way);
                return std::abs(d.x() * line.way.y() - d.y() * line.way.x()) <= 0.75 * line.height
                       && at >= line.least - 1.5 * line.height && at <= line.most + 1.5 * line.height
                       && (glyph.run < 0 || line.run < 0 || runs.sameFont(glyph.run, line.run));
            });
            if (along) {
                slanted[n] = true;
                break;
            }
        }
    }
    return slanted;
}

namespace {

// A page's text seen from the page turned back under lines of one angle:
// its rectangles turned (from the page's top left, whatever the media box)
// and its print measured there.
struct TurnedPage {
    PDFPageText text;
    QRectF box;
    std::optional<PDFPageBitmapAnalyzer> analyzer;
};

PDFPageText turnedText(const PDFPageText& page, const QTransform& turn, double yOffset)
{
    PDFPageText text = page;
    const QTransform toTurned = QTransform::fromTranslate(0, yOffset) * turn;
    for (QRectF& rect : text.characterRects) {
        if (!rect.isNull()) {
            rect = toTurned.mapRect(rect);
        }
    }
    return text;
}

QRectF turnedBox(int angle, const QSizeF& page)
{
    return angle % 180 == 0 ? QRectF(QPointF(0, 0), page) : QRectF(QPointF(0, 0), page.transposed());
}

// A line's characters whose angles are known, cut into runs printed at one
// quarter turn (or off every quarter turn): a character of unknown angle
// goes with the run it follows (with the first run, before any), and the
// line's ends with its first and last runs.
struct AngleRun {
    qsizetype first = 0;
    qsizetype last = 0;
    std::optional<int> quarter;  // nothing: off the quarter turns
    // How far its glyphs are printed off the nearest quarter turn, the
    // least and the most (degrees, signed).
    float least = 0;
    float most = 0;
};

// Glyphs printed less than this off a quarter turn are printed at it: the
// print of a slightly skewed scan or page, or a stamp leaning a little as
// the editor sets its own (by 4 degrees), drawn well enough at the quarter.
constexpr double kQuarterDegrees = 5;

// Glyphs of a line printed at angles further apart than this lie on a curve.
constexpr float kCurveDegrees = 0.5f;

// The quarter turn `degrees` lies at, within kQuarterDegrees; nothing off
// them.
std::optional<int> quarterOf(float degrees)
{
    const double nearest = 90 * std::round(double(degrees) / 90);
    if (!(std::abs(double(degrees) - nearest) < kQuarterDegrees)) {
        return std::nullopt;
    }
    return int(nearest) % 360;
}

QList<AngleRun> angleRuns(const PDFPageText& page, const TextRange& range, const PDFCharacterAngles& angles)
{
    QList<AngleRun> runs;
    const qsizetype end = std::min({range.end(), page.characterRects.size(), qsizetype(angles.size())});
    qsizetype leading = -1;
    float lastAngle = std::numeric_limits<float>::quiet_NaN();
    std::optional<int> quarter;
    float off = 0;
    for (qsizetype i = std::max<qsizetype>(range.location, 0); i < end; ++i) {
        if (!isLaidOutGlyph(page, i)) {
            continue;
        }
        const float angle = angles[size_t(i)];
        if (std::isnan(angle)) {
            if (runs.isEmpty()) {
                leading = leading < 0 ? i : leading;
            } else {
                runs.back().last = i;
            }
            continue;
        }
        // Most glyphs of a line stand at the angle of the one before.
        if (angle != lastAngle) {
            lastAngle = angle;
            quarter = quarterOf(angle);
            off = angle - 90 * std::round(angle / 90);
        }
        if (runs.isEmpty() || runs.back().quarter != quarter) {
            runs.append({runs.isEmpty() && leading >= 0 ? leading : i, i, quarter, off, off});
        }
        AngleRun& run = runs.back();
        run.last = i;
        run.least = std::min(run.least, off);
        run.most = std::max(run.most, off);
    }
    // What is not laid out at the line's ends (the reader gives some
    // characters no box) stays with it.
    if (!runs.isEmpty()) {
        runs.front().first = std::max<qsizetype>(range.location, 0);
        runs.back().last = range.end() - 1;
    }
    return runs;
}

// The '\n'-separated lines of the page text, blanks trimmed, and the angle
// each advances at. Where the angles its glyphs are printed at are known, a
// line is cut into runs of one angle: a run at a quarter turn is a line at
// that angle, one off the quarter turns is left out (its elements could only
// stand at the nearest quarter, across the print they cover, so it stays the
// page's own drawing), and so is a run whose glyphs are printed at angles
// apart (text set on a curve, each glyph at an angle of its own, a few of
// them near a quarter turn) and every run next to text off the quarter
// turns on its line. Lines no glyph of which was found take their angle
// from the way their glyphs' boxes run (a line of one glyph takes the
// page's commonest angle), and are left out when those boxes run at a slant.
QList<std::pair<TextRange, int>> pageLines(const PDFPageText& page, const PDFCharacterAngles* angles)
{
    // Each line, with its angle once known; unknown lines are judged by
    // their boxes.
    struct Line {
        TextRange range;
        std::optional<int> angle;
        bool printed = false;
        bool kept = true;
    };
    QList<Line> found;
    std::array<int, 4> counts{};
    const QString& text = page.text;
    qsizetype location = 0;
    const bool withAngles = angles && !angles->empty();
    while (location < text.size()) {
        qsizetype lineEnd = text.indexOf(QLatin1Char('\n'), location);
        lineEnd = lineEnd < 0 ? text.size() : lineEnd + 1;
        const QString line = text.mid(location, lineEnd - location);
        const QString trimmed = line.trimmed();
        if (!trimmed.isEmpty()) {
            const qsizetype at = line.indexOf(trimmed);
            const TextRange content = at < 0 ? TextRange{location, lineEnd - location}
                                             : TextRange{location + at, trimmed.size()};
            const QList<AngleRun> runs = withAngles ? angleRuns(page, content, *angles) : QList<AngleRun>();
            if (runs.isEmpty()) {
                found.append({content, std::nullopt, false, true});
            } else {
                // Glyphs at a quarter turn the reader puts on one line with
                // glyphs off the quarter turns, and next to them, are words
                // of the same turned or curved text (a sentence set along a
                // curve in pieces, a word cut where its pieces turn); a run
                // set apart from every turned one by more than its height
                // is text of its own beside them (a label, another column).
                const bool turned =
                    std::any_of(runs.begin(), runs.end(), [](const AngleRun& run) { return !run.quarter; });
                QList<QRectF> boxes;
                for (const AngleRun& run : turned ? runs : QList<AngleRun>()) {
                    QRectF box;
                    for (qsizetype i = run.first; i <= run.last && i < page.characterRects.size(); ++i) {
                        if (isLaidOutGlyph(page, i))
                            box = box.isNull() ? page.characterRects[i] : box.united(page.characterRects[i]);
                    }
                    boxes.append(box);
                }
                const auto apartFromTurned = [&](qsizetype r) {
                    const QRectF& own = boxes[r];
                    if (own.isNull())
                        return false;
                    for (qsizetype t = 0; t < runs.size(); ++t) {
                        if (runs[t].quarter)
                            continue;
                        const QRectF& other = boxes[t];
                        const double dx = std::max({other.left() - own.right(), own.left() - other.right(), 0.0});
                        const double dy = std::max({other.top() - own.bottom(), own.top() - other.bottom(), 0.0});
                        if (other.isNull() || std::max(dx, dy) <= std::min(own.width(), own.height()))
                            return false;
                    }
                    return true;
                };
                for (qsizetype r = 0; r < runs.size(); ++r) {
                    const AngleRun& run = runs[r];
                    if (!run.quarter || run.most - run.least > kCurveDegrees || (turned && !apartFromTurned(r))) {
                        continue;
                    }
                    found.append({{run.first, run.last + 1 - run.first}, run.quarter, true, true});
                }
            }
        }
        location = lineEnd;
    }
    {
        QList<TextRange> ranges;
        QList<qsizetype> unknown;
        for (qsizetype i = 0; i < found.size(); ++i) {
            if (!found[i].printed) {
                ranges.append(found[i].range);
                unknown.append(i);
            }
        }
        QList<std::optional<int>> advances;
        const QList<bool> slanted =
            ranges.isEmpty() ? QList<bool>() : linesOffTheQuarter(page, ranges, &advances);
        for (qsizetype k = 0; k < unknown.size(); ++k) {
            Line& line = found[unknown[k]];
            line.kept = !slanted[k];
            line.angle = advances[k];
        }
    }
    for (const Line& line : found) {
        if (line.kept && line.angle) {
            ++counts[size_t(*line.angle / 90)];
        }
    }
    const int commonest = int(std::max_element(counts.begin(), counts.end()) - counts.begin()) * 90;
    QList<std::pair<TextRange, int>> lines;
    lines.reserve(found.size());
    for (const Line& line : found) {
        if (line.kept) {
            lines.append({line.range, line.angle.value_or(commonest)});
        }
    }
    return lines;
}

// The element of a line measured on the turned page, put back on the page:
// its frame's sides kept, centred where the line was printed, turned by the
// line's angle.
void turnBackOntoPage(VectorElement& element, const MeasuredTextLine& line)
{
    const QTransform back = pageTurnedUnder(line.angle, line.page).inverted();
    const QPointF centre = back.map(element.frame.toQRectF().center());
    const VectorRect frame(centre.x() - element.frame.width / 2, centre.y() - element.frame.height / 2,
                           element.frame.width, element.frame.height);
    element.frame = frame;
    element.rotationDegrees = line.angle;
    TextPayload& payload = *element.text();
    payload.originalPDFRect = frame;
    payload.originalRotationDegrees = line.angle;
}

}  // namespace

QList<MeasuredTextLine> measureTextLines(const PDFPageText& page, const QRectF& mediaBox, double pageHeight,
                                         const PDFPageBitmapAnalyzer* analyzer, const ParallelFor& parallel,
                                         const PDFCharacterAngles* angles)
{
    // The pieces to measure, in reading order, each with the page text, box
    // and analyzer it is measured on (kept in place by turnedPages).
    struct Piece {
        const PDFPageText* text;
        TextRange range;
        QRectF box;
        double height;
        const PDFPageBitmapAnalyzer* analyzer;
        int angle;
    };
    std::vector<Piece> pieces;
    // The page as the analyzer drew it, whose sides the turns must share.
    const QSizeF pageSize = analyzer ? QSizeF(analyzer->pixelWidth(), analyzer->pixelHeight())
                                           / PDFPageBitmapAnalyzer::kScale
                                     : QSizeF(std::max(mediaBox.width(), 1.0), pageHeight);
    std::map<int, TurnedPage> turnedPages;
    for (const auto& [content, angle] : pageLines(page, angles)) {
        const PDFPageText* text = &page;
        QRectF box = mediaBox;
        double height = pageHeight;
        const PDFPageBitmapAnalyzer* measuring = analyzer;
        if (angle != 0) {
            auto found = turnedPages.find(angle);
            if (found == turnedPages.end()) {
                const QTransform turn = pageTurnedUnder(angle, pageSize);
                TurnedPage turned{turnedText(page, turn, pageHeight - mediaBox.height()),
                                  turnedBox(angle, pageSize), std::nullopt};
                if (analyzer) {
                    turned.analyzer = analyzer->turnedUnder(angle);
                }
                found = turnedPages.emplace(angle, std::move(turned)).first;
            }
            text = &found->second.text;
            box = found->second.box;
            height = box.height();
            measuring = found->second.analyzer ? &*found->second.analyzer : nullptr;
        }
        for (const TextRange& column : splitIntoColumnRanges(*text, content)) {
            if (!selectionBounds(*text, column)) {
                continue;
            }
            for (const TextRange& piece : visualPieces(*text, column)) {
                pieces.push_back({text, piece, box, height, measuring, angle});
            }
        }
    }
    std::vector<std::optional<MeasuredTextLine>> measured(pieces.size());
    const auto measure = [&](qsizetype i) {
        const Piece& piece = pieces[size_t(i)];
        measured[size_t(i)] = measureTextLine(*piece.text, piece.range, piece.box, piece.height, piece.analyzer);
    };
    if (parallel && pieces.size() > 1) {
        parallel(qsizetype(pieces.size()), measure);
    } else {
        for (size_t i = 0; i < pieces.size(); ++i)
            measure(qsizetype(i));
    }
    QList<MeasuredTextLine> lines;
    lines.reserve(qsizetype(pieces.size()));
    for (size_t i = 0; i < pieces.size(); ++i) {
        if (measured[i]) {
            measured[i]->angle = pieces[i].angle;
            measured[i]->page = pageSize;
            lines.append(std::move(*measured[i]));
        }
    }
    return lines;
}

QList<VectorElement> buildExtractedTextElements(const PDFPageText& page, const QList<MeasuredTextLine>& lines,
                                                const QRectF& mediaBox, double pageWidth, double pageHeight)
{
    QList<VectorElement> elements;
    std::map<int, PDFPageText> turnedTexts;
    for (const MeasuredTextLine& line : lines) {
        if (line.angle == 0) {
            if (auto element = buildExtractedTextElement(page, line, mediaBox, pageWidth, pageHeight)) {
                elements.append(std::move(*element));
            }
            continue;
        }
        auto found = turnedTexts.find(line.angle);
        if (found == turnedTexts.end()) {
            const QTransform turn = pageTurnedUnder(line.angle, line.page);
            found = turnedTexts.emplace(line.angle, turnedText(page, turn, pageHeight - mediaBox.height())).first;
        }
        const QRectF box = turnedBox(line.angle, line.page);
        if (auto element = buildExtractedTextElement(found->second, line, box, box.width(), box.height())) {
            turnBackOntoPage(*element, line);
            elements.append(std::move(*element));
        }
    }
    return elements;
}

QList<VectorElement> extractEditableTextElements(const PDFPageText& page, const QRectF& mediaBox,
                                                 double pageWidth, double pageHeight,
                                                 const PDFPageBitmapAnalyzer* analyzer)
{
    return buildExtractedTextElements(page, measureTextLines(page, mediaBox, pageHeight, analyzer), mediaBox,
                                      pageWidth, pageHeight);
}

void turnPageText(PDFPageText& text, const QSizeF& unturned, int rotation)
{
    VectorPage turned;
    const bool sideways = rotation % 180 != 0;
    turned.width = sideways ? unturned.height() : unturned.width();
    turned.height = sideways ? unturned.width() : unturned.height();
    turned.pdfRotation = rotation;
    const QTransform transform = turned.backdropTransform();
    for (QRectF& rect : text.characterRects) {
        if (!rect.isNull()) {
            rect = transform.mapRect(rect);
        }
    }
}

namespace {

// The font (as `index` numbers them) most of the characters of `text`,
// printed at `at`, are in, blanks aside; the first met wins a tie.
int mostUsedFont(const PrintedLineIndex& index, const QString& text, qsizetype at)
{
    // Fonts in the order first met, with their characters.
    std::vector<std::pair<int, qsizetype>> counts;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i].isSpace()) {
            continue;
        }
        const int font = index.fontAt(at + i);
        const auto found = std::find_if(counts.begin(), counts.end(), [font](const auto& c) { return c.first == font; });
        if (found == counts.end()) {
            counts.emplace_back(font, 1);
        } else {
            ++found->second;
        }
    }
    int best = index.fontAt(at);
    qsizetype bestCount = 0;
    for (const auto& [font, n] : counts) {
        if (n > bestCount) {
            best = font;
            bestCount = n;
        }
    }
    return best;
}

// Whether `c` is a letter or digit of the alphabets a line's own face
// may draw in another weight or slant than a word printed in another font.
bool isAlphabetic(QChar c)
{
    if (!c.isLetterOrNumber()) {
        return false;
    }
    switch (c.script()) {
    case QChar::Script_Latin:
    case QChar::Script_Greek:
    case QChar::Script_Cyrillic:
    case QChar::Script_Common:
    case QChar::Script_Inherited:
        return true;
    default:
        return false;
    }
}

// The fonts, without subset prefix and in the order first met, that the
// marks of `text` printed at `at` (characters that are neither letters,
// digits nor blanks, such as a bullet) and its letters of other scripts
// (ideographs beside a Latin spelling) are printed in besides `lineFont`.
QStringList symbolFontsOf(const PDFPageText& page, const PrintedLineIndex& index, const QString& text, qsizetype at,
                          int lineFont)
{
    QStringList fonts;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c.isSpace() || isAlphabetic(c) || c.isSurrogate() || index.fontAt(at + i) == lineFont) {
            continue;
        }
        const auto after = std::upper_bound(page.runs.begin(), page.runs.end(), at + i,
                                            [](qsizetype u, const PDFTextRun& run) { return u < run.start; });
        if (after == page.runs.begin() || at + i >= (after - 1)->end || (after - 1)->fontName.isEmpty()) {
            continue;
        }
        const QString name = PDFEmbeddedFontRegistry::stripSubsetPrefix((after - 1)->fontName);
        if (!fonts.contains(name)) {
            fonts.append(name);
        }
    }
    return fonts;
}

// An extracted line's original text as the page's text holds it: trimmed,
// without the invisible format characters, which print nothing.
QString printedTextOf(const QString& original)
{
    QString text(original.size(), Qt::Uninitialized);
    qsizetype kept = 0;
    for (const QChar c : original) {
        // (None lies below the soft hyphen.)
        if (c.unicode() < 0xad || c.category() != QChar::Other_Format) {
            text.data()[kept++] = c;
        }
    }
    text.truncate(kept);
    return std::move(text).trimmed();
}

// Where a line's own frame is read: the page moved down by `yOffset` and,
// for a turned line, turned back about the centre of its rectangle.
QTransform ownFrameOf(const TextPayload& payload, double yOffset, bool& turned)
{
    const QRectF own = payload.originalPDFRect->toQRectF();
    const double turn = payload.originalRotationDegrees.value_or(0);
    QTransform toOwnFrame = QTransform::fromTranslate(0, yOffset);
    turned = std::isfinite(turn) && std::fmod(turn, 360.0) != 0;
    if (turned) {
        const QPointF c = own.center();
        toOwnFrame *= QTransform().translate(c.x(), c.y()).rotate(-turn).translate(-c.x(), -c.y());
    }
    return toOwnFrame;
}

}  // namespace

std::optional<QList<PDFPrintedCharacter>> printedCharactersOf(const PDFPageText& page, const PrintedLineIndex& index,
                                                 double yOffset, const TextPayload& payload)
{
    if (!payload.originalPDFText || !payload.originalPDFRect) {
        return std::nullopt;
    }
    const QString text = printedTextOf(*payload.originalPDFText);
    if (text.isEmpty()) {
        return std::nullopt;
    }
    bool turned = false;
    const QTransform toOwnFrame = ownFrameOf(payload, yOffset, turned);
    const QRectF own = payload.originalPDFRect->toQRectF();
    const auto placed = [&](qsizetype i) {
        return turned ? toOwnFrame.mapRect(page.characterRects[i]) : page.characterRects[i].translated(0.0, yOffset);
    };
    // The frame is the line's ink, which may lie anywhere in the height of
    // its characters' boxes (periods and underscores lie at their foot).
    const QRectF area = own.adjusted(-1.0, -1.5, 1.0, 1.5);
    const auto reaches = [&](qsizetype i) {
        if (page.characterRects[i].isNull()) {
            return false;
        }
        const QRectF box = placed(i).normalized();
        const double middle = box.center().x();
        return middle >= area.left() && middle <= area.right() && box.top() <= area.bottom()
               && box.bottom() >= area.top();
    };
    const double size = std::max({payload.originalFontSize.value_or(payload.fontSize), own.height(), 1.0});
    bool invertible = false;
    const QTransform toPage = toOwnFrame.inverted(&invertible);
    const QRectF near = invertible
                            ? toPage.mapRect(area.adjusted(0, -2 * size, 0, 2 * size).normalized()).adjusted(-1, -1, 1, 1)
                            : QRectF(0, 0, qInf(), qInf());
    const QStringView pageText(page.text);
    std::optional<qsizetype> best;
    double bestScore = qInf();
    for (const qsizetype at : index.charactersNear(text.front(), near)) {
        if (at + text.size() > page.text.size() || at + text.size() > page.characterRects.size()
            || pageText.mid(at, text.size()) != text || !reaches(at) || !reaches(at + text.size() - 1)) {
            continue;
        }
        // Of lines printed alike (stacked pieces of a formula), the one
        // starting where the frame does, nearest its height.
        const QRectF first = placed(at).normalized();
        const double score = std::abs(first.left() - own.left()) + 0.25 * std::abs(first.center().y() - own.center().y());
        if (score < bestScore) {
            bestScore = score;
            best = at;
        }
    }
    if (!best) {
        return std::nullopt;
    }
    QList<PDFPrintedCharacter> characters;
    characters.reserve(text.size());
    for (qsizetype i = *best; i < *best + text.size(); ++i) {
        const QRectF& rect = page.characterRects[i];
        if (!rect.isNull()) {
            characters.append({rect.translated(0.0, yOffset).normalized(), i});
        }
    }
    return characters;
}

std::optional<QList<PDFPrintedCharacter>> printedLineCharactersIn(const PDFPageText& page, const PrintedLineIndex& index,
                                                     double yOffset, const QRectF& rect)
{
    const QRectF frame = rect.normalized();
    if (!std::isfinite(frame.width()) || !std::isfinite(frame.height()) || frame.isEmpty()) {
        return std::nullopt;
    }
    const qsizetype laidOut = std::min(page.text.size(), page.characterRects.size());
    const auto boxOf = [&](qsizetype i) { return page.characterRects[i].translated(0.0, yOffset).normalized(); };
    const auto meets = [&](const QRectF& box) { return box.top() <= frame.bottom() && box.bottom() >= frame.top(); };
    // A line's frame starts where its first character does and ends where
    // its last one, or its ink, does.
    constexpr double kEdge = 0.75;
    const double reach = 2 * frame.height() + 12;
    const QRectF near = frame.adjusted(-kEdge, -reach, kEdge, reach);
    std::optional<std::pair<qsizetype, qsizetype>> found;
    for (const qsizetype at : index.charactersNear(near)) {
        if (at >= laidOut || page.text[at].isSpace() || page.characterRects[at].isNull()) {
            continue;
        }
        const QRectF first = boxOf(at);
        if (std::abs(first.left() - frame.left()) > kEdge || !meets(first)) {
            continue;
        }
        qsizetype end = at;
        double right = first.right();
        bool fits = true;
        for (qsizetype i = at + 1; i < laidOut && page.text[i] != QLatin1Char('\n'); ++i) {
            if (page.characterRects[i].isNull()) {
                continue;
            }
            const QRectF box = boxOf(i);
            if (box.center().x() > frame.right()) {
                break;
            }
            if (!page.text[i].isSpace()) {
                if (!meets(box)) {
                    fits = false;
                    break;
                }
                right = std::max(right, box.right());
                end = i;
            }
        }
        const double overhang = 0.3 * first.height() + 1.5;
        if (!fits || right > frame.right() + kEdge || right < frame.right() - overhang) {
            continue;
        }
        if (found && *found != std::pair(at, end)) {
            return std::nullopt;  // more than one line would fit
        }
        found = std::pair(at, end);
    }
    if (!found) {
        return std::nullopt;
    }
    QList<PDFPrintedCharacter> characters;
    for (qsizetype i = found->first; i <= found->second; ++i) {
        if (!page.characterRects[i].isNull()) {
            characters.append({boxOf(i), i});
        }
    }
    return characters;
}

std::optional<PrintedLine> printedLineOf(const PDFPageText& page, const PrintedLineIndex& index, double yOffset,
                                         const TextPayload& payload)
{
    if (!payload.originalPDFText || !payload.originalPDFRect) {
        return std::nullopt;
    }
    const QString text = printedTextOf(*payload.originalPDFText);
    if (text.isEmpty()) {
        return std::nullopt;
    }
    // A turned line is read in its own frame: the page turned back about
    // the line's centre, so that its glyphs advance to the right.
    const QRectF own = payload.originalPDFRect->toQRectF();
    bool turned = false;
    const QTransform toOwnFrame = ownFrameOf(payload, yOffset, turned);
    // Unturned, the frame only moves the page down: a rectangle is moved as
    // QTransform moves it (x + 0, y + yOffset), without a call per character.
    const auto placed = [&](qsizetype i) {
        return turned ? toOwnFrame.mapRect(page.characterRects[i]) : page.characterRects[i].translated(0.0, yOffset);
    };
    const QRectF area = own.adjusted(-1.0, -1.5, 1.0, 1.5);
    const auto inside = [&](qsizetype i) {
        return !page.characterRects[i].isNull() && area.contains(placed(i).center());
    };
    // The line starts with a character inside its area: only those near the
    // area, on the page, are tried (with a point to spare for rounding).
    bool invertible = false;
    const QTransform toPage = toOwnFrame.inverted(&invertible);
    const QRectF near = invertible ? toPage.mapRect(area.normalized()).adjusted(-1.0, -1.0, 1.0, 1.0)
                                   : QRectF(0, 0, qInf(), qInf());
    const QStringView pageText(page.text);
    for (const qsizetype at : index.charactersNear(text.front(), near)) {
        if (at + text.size() > page.text.size() || at + text.size() > page.characterRects.size()
            || pageText.mid(at, text.size()) != text || !inside(at) || !inside(at + text.size() - 1)) {
            continue;
        }
        // The line is drawn in the font most of its characters are printed
        // in, as it was extracted; letters printed in another font only lend
        // the place where their word starts.
        const int lineFont = mostUsedFont(index, text, at);
        // An invisible text layer stretches its glyphs over the printed
        // words: only where a word starts tells where the print has it.
        const bool wordsOnly = printedInvisibly(page, at, text.size());
        PrintedLine line{text, QList<double>(text.size()), wordsOnly};
        double* const x = line.x.data();
        // Where each glyph's box ends, whatever its font; a scan's boxes
        // are stretched over its words and tell nothing of the sort.
        if (!wordsOnly) {
            line.right = QList<double>(text.size(), std::nan(""));
        }
        for (qsizetype i = 0; i < text.size(); ++i) {
            const bool blank = page.characterRects[at + i].isNull();
            const bool ownPlace =
                i == 0 || text[i - 1].isSpace() || (!wordsOnly && index.fontAt(at + i) == lineFont);
            x[i] = blank || text[i].isSpace() || !ownPlace ? std::nan("") : placed(at + i).left() - own.x();
            if (!wordsOnly && !blank && !text[i].isSpace()) {
                line.right[i] = placed(at + i).right() - own.x();
            }
        }
        line.symbolFonts = symbolFontsOf(page, index, text, at, lineFont);
        return line;
    }
    return std::nullopt;
}

std::optional<PrintedLine> printedLineOf(const PDFPageText& page, double yOffset, const TextPayload& payload)
{
    return printedLineOf(page, PrintedLineIndex(page), yOffset, payload);
}

}  // namespace zelvane::PDFCodec
