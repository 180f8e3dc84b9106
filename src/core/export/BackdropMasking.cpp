#include "export/BackdropMasking.h"

#include "model/RGBAColor.h"
#include "pdf/PDFCharacterIndex.h"
#include "render/PageRenderer.h"

#include <QLineF>

#include <algorithm>
#include <cmath>

namespace zelvane::PDFCodec {

namespace {

// The line an extracted text was printed as, in page space: its baseline
// across its printed box, turned as it was printed.
std::optional<PDFPrintedLine> printedLineOf(const TextPayload& text)
{
    if (!text.originalPDFRect) {
        return std::nullopt;
    }
    const QRectF rect = text.originalPDFRect->toQRectF();
    const double offset = std::clamp(text.baselineOffset.value_or(0.8 * rect.height()), 0.0, rect.height() + 1.5);
    const double turn = text.originalRotationDegrees.value_or(0);
    const QPointF centre = rect.center();
    const QTransform turned = std::isfinite(turn) ? QTransform()
                                                        .translate(centre.x(), centre.y())
                                                        .rotate(turn)
                                                        .translate(-centre.x(), -centre.y())
                                                  : QTransform();
    PDFPrintedLine line;
    line.baseline = turned.map(QLineF(rect.left(), rect.top() + offset, rect.right(), rect.top() + offset));
    line.size = text.originalFontSize.value_or(text.fontSize);
    line.box = turned.mapRect(rect);
    return line;
}

// The line a deleted line's rectangle holds, from the boxes of its
// characters: its baseline where the reader's boxes mostly put it.
PDFPrintedLine lineOfCharacters(const QRectF& rect, const QList<PDFPrintedCharacter>& characters)
{
    QRectF band;
    for (const PDFPrintedCharacter& character : characters) {
        band |= character.box;
    }
    const double baseline = band.top() + 0.78 * band.height();
    PDFPrintedLine line;
    line.baseline = QLineF(rect.left(), baseline, rect.right(), baseline);
    line.size = band.height();
    line.box = rect;
    line.characters = characters;
    return line;
}

PDFPrintedLine mapped(const PDFPrintedLine& line, const QTransform& pageToUser, bool withCharacters = true)
{
    PDFPrintedLine result;
    result.baseline = pageToUser.map(line.baseline);
    result.size = line.size * std::sqrt(std::abs(pageToUser.determinant()));
    result.box = pageToUser.mapRect(line.box);
    if (!withCharacters) {
        return result;
    }
    result.characters.reserve(line.characters.size());
    for (const PDFPrintedCharacter& character : line.characters) {
        result.characters.append({pageToUser.mapRect(character.box), character.place});
    }
    return result;
}

bool upright(const PDFPrintedLine& line)
{
    return std::abs(line.baseline.dy()) <= 1e-6 * std::max(1.0, std::abs(line.baseline.dx()));
}

// Where a mask `rect` over `removed`, a line's box, leaves the pixels of
// images as they are: the box of `kept`, an untouched line, as far from its
// baseline as its print reaches, less the rows it shares with the removed
// line's box from their middle on (a descender of one and the accent of the
// other meet there). Nothing for a line not set upright.
QRectF keptArea(const QRectF& rect, const QRectF& removed, const PDFPrintedLine& kept)
{
    if (!upright(kept)) {
        return {};
    }
    QRectF area = kept.box.normalized();
    // No print of the line reaches further from its baseline than an
    // accent over a capital above it, or a descender below it: what lies
    // beyond in its box belongs to a neighbour.
    if (kept.size > 0) {
        const double baseline = kept.baseline.y1();
        area.setTop(std::max(area.top(), baseline - 1.05 * kept.size));
        area.setBottom(std::min(area.bottom(), baseline + 0.3 * kept.size));
    }
    const QRectF gone = removed.normalized();
    const double top = std::max(area.top(), gone.top());
    const double bottom = std::min(area.bottom(), gone.bottom());
    if (top < bottom && area.left() < gone.right() && gone.left() < area.right()) {
        const double middle = (top + bottom) / 2;
        if (area.center().y() >= gone.center().y()) {
            area.setTop(std::max(area.top(), middle));
        } else {
            area.setBottom(std::min(area.bottom(), middle));
        }
    }
    return area & rect;
}

bool nearAny(const QRectF& box, const QList<MaskRect>& masks, double margin)
{
    const QRectF reach = box.adjusted(-margin, -margin, margin, margin);
    return std::any_of(masks.begin(), masks.end(),
                       [&](const MaskRect& mask) { return reach.intersects(mask.rect.toQRectF()); });
}

}  // namespace

BackdropMasking backdropMasking(const VectorPage& page, const QTransform& pageToUser)
{
    return mappedMasking(backdropMasking(page), pageToUser);
}

BackdropMasking mappedMasking(const BackdropMasking& masking, const QTransform& pageToUser)
{
    BackdropMasking result;
    // Indexed characters stay in the index's space: what is mapped asks
    // the index through the inverse map.
    const bool indexed = masking.characters.index != nullptr;
    if (indexed) {
        bool invertible = false;
        const QTransform userToPage = pageToUser.inverted(&invertible);
        if (invertible) {
            result.characters = {masking.characters.index, userToPage * masking.characters.fromForm};
        }
    }
    const bool withCharacters = result.characters.index == nullptr;
    result.masks.reserve(masking.masks.size());
    for (const PDFMaskRect& mask : masking.masks) {
        result.masks.append({pageToUser.mapRect(mask.rect), mask.color, {}, {}});
        for (const QRectF& keep : mask.keep) {
            result.masks.back().keep.append(pageToUser.mapRect(keep));
        }
        if (mask.line) {
            result.masks.back().line = mapped(*mask.line, pageToUser, withCharacters);
        }
    }
    result.keptLines.reserve(masking.keptLines.size());
    for (const PDFPrintedLine& line : masking.keptLines) {
        result.keptLines.append(mapped(line, pageToUser, withCharacters));
    }
    return result;
}

BackdropMasking backdropMasking(const VectorPage& page)
{
    const QColor background = RGBAColor::fromHex(page.backgroundColorHex).value_or(RGBAColor(1, 1, 1, 1)).toQColor();
    BackdropMasking masking;
    const QList<MaskRect> masks = page.activeMaskRects();
    for (const MaskRect& mask : masks) {
        const auto color = RGBAColor::fromHex(mask.colorHex);
        masking.masks.append({mask.rect.toQRectF(), color ? color->toQColor() : background, {}, {}});
    }
    if (masks.isEmpty()) {
        return masking;
    }
    // A redaction that is one printed line's rectangle (a deleted line)
    // takes that line, found by the page's text.
    for (qsizetype i = 0; i < page.redactedPDFRects.size() && i < masking.masks.size(); ++i) {
        const QRectF rect = page.redactedPDFRects[i].toQRectF();
        if (const auto characters = printedLineCharactersFor(page, rect)) {
            masking.masks[i].line = lineOfCharacters(rect, *characters);
        }
    }
    // The masks of changed and hidden lines follow the redactions, in the
    // order of the elements.
    qsizetype next = page.redactedPDFRects.size();
    const QList<QList<VectorRect>> piecesOfEach = page.maskRectsOfEach();
    qsizetype index = -1;
    for (const VectorElement& element : page.elements) {
        ++index;
        if (!element.isPDFText()) {
            continue;
        }
        const TextPayload& text = *element.text();
        std::optional<PDFPrintedLine> line = printedLineOf(text);
        if (!line) {
            continue;
        }
        const bool removed = element.hasModifiedPDFText() || !element.visible;
        // The characters of a kept line matter only near a mask.
        if (removed || nearAny(line->box, masks, line->size + 2)) {
            if (auto characters = printedCharactersFor(page, text)) {
                line->characters = std::move(*characters);
            }
        }
        if (removed) {
            const PDFPrintedLine& own = *line;
            for (qsizetype pieces = piecesOfEach[index].size(); pieces > 0 && next < masking.masks.size();
                 --pieces) {
                masking.masks[next++].line = own;
            }
        } else {
            masking.keptLines.append(std::move(*line));
        }
    }
    // What images print of the untouched lines stays where the mask of
    // another line reaches over them (a redacted area takes everything).
    for (PDFMaskRect& mask : masking.masks) {
        if (!mask.line || !upright(*mask.line)) {
            continue;
        }
        for (const PDFPrintedLine& kept : masking.keptLines) {
            if (const QRectF area = keptArea(mask.rect, mask.line->box, kept); !area.isEmpty()) {
                mask.keep.append(area);
            }
        }
    }
    return masking;
}

PageMaskings::PageMaskings(const QList<VectorPage>& pages)
    : m_pages(pages), m_states(size_t(pages.size()), State::none), m_maskings(size_t(pages.size())),
      m_failures(size_t(pages.size()))
{
}

const BackdropMasking& PageMaskings::of(qsizetype index)
{
    const size_t at = size_t(index);
    std::unique_lock<std::mutex> lock(m_mutex);
    if (m_states[at] == State::none) {
        m_states[at] = State::making;
        lock.unlock();
        BackdropMasking made;
        std::exception_ptr failure;
        try {
            made = backdropMasking(m_pages[index]);
            made.characters.index = std::make_shared<const PDFCharacterIndex>(made.masks, made.keptLines);
        } catch (...) {
            failure = std::current_exception();
        }
        lock.lock();
        m_maskings[at] = std::move(made);
        m_failures[at] = failure;
        m_states[at] = State::made;
        m_made.notify_all();
    }
    m_made.wait(lock, [&] { return m_states[at] == State::made; });
    if (m_failures[at]) {
        std::rethrow_exception(m_failures[at]);
    }
    return m_maskings[at];
}

}  // namespace zelvane::PDFCodec
