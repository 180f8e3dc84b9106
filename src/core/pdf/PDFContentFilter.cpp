#include "pdf/PDFContentFilter.h"

#include "pdf/PDFCharacterIndex.h"
#include "pdf/PDFContentOperand.h"
#include "pdf/PDFContentTokens.h"
#include "pdf/PDFFontMetrics.h"
#include "pdf/PDFResourcePruning.h"

#include <QTransform>

#include <qpdf/BufferInputSource.hh>
#include <qpdf/Pl_Buffer.hh>
#include <qpdf/QPDFTokenizer.hh>
#include <qpdf/QUtil.hh>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

namespace zelvane {

namespace {

// Forms inside forms deeper than this are refused.
constexpr int kMaxFormDepth = 24;

double numberOf(QPDFObjectHandle value)
{
    double number = 0;
    if (!value.getValueAsNumber(number) || !std::isfinite(number)) {
        throw PDFUnfilterableContent("operand is not a number");
    }
    return number;
}

double numberOf(const PDFContentOperand& value)
{
    double number = 0;
    if (!value.getValueAsNumber(number) || !std::isfinite(number)) {
        throw PDFUnfilterableContent("operand is not a number");
    }
    return number;
}

template <typename Operands>
QTransform matrixOf(const Operands& operands, size_t first = 0)
{
    return QTransform(numberOf(operands[first]), numberOf(operands[first + 1]), numberOf(operands[first + 2]),
                      numberOf(operands[first + 3]), numberOf(operands[first + 4]), numberOf(operands[first + 5]));
}

QTransform matrixOf(QPDFObjectHandle array)
{
    if (!array.isArray() || array.getArrayNItems() != 6) {
        return {};
    }
    return matrixOf(array.getArrayAsVector());
}

std::shared_ptr<const PDFFontMetrics> metricsOf(PDFMeasuredFonts& fonts, QPDFObjectHandle font)
{
    try {
        if (!font.isIndirect()) {
            return std::make_shared<const PDFFontMetrics>(font);
        }
        auto found = fonts.byObject.find(font.getObjGen());
        if (found == fonts.byObject.end()) {
            found = fonts.byObject.emplace(font.getObjGen(), std::make_shared<const PDFFontMetrics>(font)).first;
        }
        return found->second;
    } catch (const PDFUnmeasurableFont& error) {
        throw PDFUnfilterableContent(error.what());
    }
}

struct GraphicsState {
    QTransform ctm;
    QPDFObjectHandle font;
    std::shared_ptr<const PDFFontMetrics> metrics;
    double fontSize = 0;
    double charSpacing = 0;
    double wordSpacing = 0;
    double horizontalScale = 1;
    double leading = 0;
    double rise = 0;
    // The font as the content sets it (a Tf's operands, or a graphics
    // state's font), and as the written content has set it so far: a Tf is
    // written only before text that keeps a glyph in its font, so that a
    // font whose every glyph went is no longer named.
    std::string fontSetting;
    std::string writtenFontSetting;
    // The text rendering mode (Tr): from 4 on, glyphs also add to the clip
    // the text object sets at its end.
    int renderMode = 0;
};

// A font setting a form takes from the content drawing it carries this mark
// in the form's walk (one more for each form it passes into), so that it is
// told apart from the form's own settings of the same name: the drawing
// content writes it. A font set by a graphics state is named by the other
// mark and the index of the state's font.
constexpr char kDrawersFont = '\x01';
constexpr char kStateFont = '\x02';

struct FilteredContent {
    std::string content;
    QPDFObjectHandle resources;
    bool changed = false;
    bool resourcesChanged = false;
    // Kept text of the content shows in the font of the content drawing it,
    // which must be written before the form is drawn.
    bool wantsDrawersFont = false;
};

// Masks in order of their top edge, so that a point is tested against the
// few masks that reach its height rather than against all of them (a page
// with every line changed has as many masks as lines).
class MaskIndex {
public:
    MaskIndex(const QList<PDFMaskRect>& masks, bool lines)
    {
        for (qsizetype i = 0; i < masks.size(); ++i) {
            if (masks[i].line.has_value() != lines) {
                continue;
            }
            const QRectF rect = masks[i].rect.normalized();
            if (!std::isfinite(rect.top()) || !std::isfinite(rect.height())) {
                m_unordered.emplace_back(0, masks[i].rect, i);
                continue;
            }
            m_ordered.emplace_back(rect.top(), masks[i].rect, i);
            m_tallest = std::max(m_tallest, rect.height());
        }
        std::sort(m_ordered.begin(), m_ordered.end(),
                  [](const Entry& a, const Entry& b) { return a.top < b.top; });
        m_reach = m_tallest * (1 + 1e-9);
    }

    // True when a mask holding `point` passes `test` (given the mask's index).
    // `hint` is where a previous search succeeded: glyphs in a row mostly
    // lie under one mask, which is then tried first (when the search below
    // would reach it, so that the answer is the same).
    template <typename Test>
    bool any(const QPointF& point, Test test, size_t& hint) const
    {
        if (m_ordered.empty() && m_unordered.empty()) {
            return false;
        }
        for (const Entry& entry : m_unordered) {
            if (entry.contains(point) && test(entry.index)) {
                return true;
            }
        }
        // A mask holding the point starts at most its height above it; the
        // margin keeps rounding from leaving one out.
        const double lowest = point.y() - m_reach - 1e-6;
        if (hint < m_ordered.size()) {
            const Entry& entry = m_ordered[hint];
            if (entry.top <= point.y() && !(entry.top < lowest) && entry.contains(point) && test(entry.index)) {
                return true;
            }
        }
        auto above = std::upper_bound(m_ordered.begin(), m_ordered.end(), point.y(),
                                      [](double y, const Entry& entry) { return y < entry.top; });
        while (above != m_ordered.begin()) {
            --above;
            if (above->top < lowest) {
                break;
            }
            if (above->contains(point) && test(above->index)) {
                hint = size_t(above - m_ordered.begin());
                return true;
            }
        }
        return false;
    }

private:
    struct Entry {
        Entry(double top_, const QRectF& rect, qsizetype index_) : top(top_), index(index_)
        {
            // The edges as QRectF::contains() finds them.
            left = right = rect.x();
            (rect.width() < 0 ? left : right) += rect.width();
            upper = lower = rect.y();
            (rect.height() < 0 ? upper : lower) += rect.height();
        }

        // As QRectF::contains() tells.
        bool contains(const QPointF& point) const
        {
            if (left == right || point.x() < left || point.x() > right) {
                return false;
            }
            return upper != lower && !(point.y() < upper) && !(point.y() > lower);
        }

        double top;
        double left, right, upper, lower;
        qsizetype index;
    };
    std::vector<Entry> m_ordered;
    std::vector<Entry> m_unordered;
    double m_tallest = 0;
    double m_reach = 0;
};

// True when `op` is the operator `name`: compared in place, as most
// operators of a content differ from a name in their length or first
// character.
template <size_t N>
bool isOperator(std::string_view op, const char (&name)[N])
{
    if (op.size() != N - 1) {
        return false;
    }
    for (size_t i = 0; i + 1 < N; ++i) {
        if (op[i] != name[i]) {
            return false;
        }
    }
    return true;
}

// Whether `op` shows text or moves the text position.
bool isTextPlacing(std::string_view op)
{
    return isOperator(op, "Tj") || isOperator(op, "TJ") || isOperator(op, "'") || isOperator(op, "\"")
           || isOperator(op, "Td") || isOperator(op, "TD") || isOperator(op, "Tm") || isOperator(op, "T*");
}

// Whether `op` builds a path (m, l, c, v, y, h, re).
bool isPathConstruction(std::string_view op)
{
    return isOperator(op, "m") || isOperator(op, "l") || isOperator(op, "c") || isOperator(op, "v")
           || isOperator(op, "y") || isOperator(op, "h") || isOperator(op, "re");
}

// An affine map as plain numbers: products and points without QTransform's
// classification of every matrix (a page of text maps each glyph).
struct Affine {
    double a, b, c, d, e, f;

    explicit Affine(const QTransform& t)
        : a(t.m11()), b(t.m12()), c(t.m21()), d(t.m22()), e(t.dx()), f(t.dy())
    {
    }

    Affine(double a_, double b_, double c_, double d_, double e_, double f_)
        : a(a_), b(b_), c(c_), d(d_), e(e_), f(f_)
    {
    }

    // This map, then `then`.
    Affine operator*(const Affine& then) const
    {
        return {a * then.a + b * then.c,     a * then.b + b * then.d,     c * then.a + d * then.c,
                c * then.b + d * then.d,     e * then.a + f * then.c + then.e, e * then.b + f * then.d + then.f};
    }

    QPointF map(double x, double y) const { return {a * x + c * y + e, b * x + d * y + f}; }

    // Affine(matrix) * then, for a matrix translated by (x, y), when this is
    // that product for a matrix of the same linear part: the same numbers,
    // with only the translation computed again.
    Affine placed(double x, double y, const Affine& then) const
    {
        return {a, b, c, d, x * then.a + y * then.c + then.e, x * then.b + y * then.d + then.f};
    }
};

double distanceToLine(const QPointF& point, const QLineF& line)
{
    const QPointF direction = line.p2() - line.p1();
    const double length = std::hypot(direction.x(), direction.y());
    const QPointF offset = point - line.p1();
    if (length < 1e-9) {
        return std::hypot(offset.x(), offset.y());
    }
    return std::abs(offset.x() * direction.y() - offset.y() * direction.x()) / length;
}

// A glyph lies on a printed line when its baseline is this close to the
// line's, in units of the line's size.
constexpr double kOnBaseline = 0.3;

// A character's box is a glyph's own when their edges lie this close (all
// four summed), in units of the glyph box's height.
constexpr double kAlikeBoxes = 0.25;


// Which glyphs go: those under masks, decided by the line they belong to
// where a mask covers a printed line: by the characters of the lines where
// the page's text found them, else by the line's baseline.
class GlyphFate {
public:
    // `characters`, when given, indexes the characters of the lines (else
    // they are indexed here). `foundLines` flags the masks whose line was
    // found from their area by the glyphs (see findLinesOfAreas): the
    // characters know nothing of those lines.
    GlyphFate(const QList<PDFMaskRect>& masks, const QList<PDFPrintedLine>& keptLines,
              const PDFIndexedCharacters* characters, std::vector<bool> foundLines = {})
        : m_masks(masks), m_keptLines(keptLines), m_areas(masks, false), m_lines(masks, true),
          m_foundLines(std::move(foundLines))
    {
        if (characters && characters->index) {
            m_characters = characters->index;
            m_toCharacters = characters->fromForm;
            m_mapped = !m_toCharacters.isIdentity();
        } else {
            m_characters = std::make_shared<const PDFCharacterIndex>(masks, keptLines);
        }
        m_taken.assign(m_characters->size(), false);
    }

    // Whether lines carry their characters: `goes` then needs the glyph's box.
    bool byCharacters() const { return !m_characters->empty(); }

    // `centre` is the middle of the glyph's box, `onBaseline` the middle of
    // its advance on the baseline of its line (without rise), `box` the
    // rectangle its box fills (needed only by characters).
    bool goes(const QPointF& centre, const QPointF& onBaseline, const QRectF& box = {}) const
    {
        if (m_areas.any(centre, [](qsizetype) { return true; }, m_areaHint)) {
            return true;
        }
        if (!m_characters->empty()) {
            const QRectF asCharacter = m_mapped ? m_toCharacters.mapRect(box) : box;
            double unlikeness = 0;
            const std::optional<bool> removed =
                m_mapped ? m_characters->removed(m_toCharacters.map(centre), m_toCharacters.map(onBaseline),
                                                 asCharacter, m_taken, &unlikeness)
                         : m_characters->removed(centre, onBaseline, box, m_taken, &unlikeness);
            // A kept line's character claims the glyph when it is that
            // glyph (its box alike), or when the glyph lies on no line
            // found from its area: such a line has no characters of its own.
            const bool alike = unlikeness <= kAlikeBoxes * asCharacter.height();
            if (removed && (*removed || alike || !onFoundLine(onBaseline))) {
                return *removed;
            }
        }
        const auto ofThisLine = [&](qsizetype index) { return !keptFrom(index, onBaseline); };
        if (m_lines.any(centre, ofThisLine, m_lineHint)) {
            return true;
        }
        return m_lines.any(
            onBaseline,
            [&](qsizetype index) {
                const PDFPrintedLine& line = *m_masks[index].line;
                return distanceToLine(onBaseline, line.baseline) <= kOnBaseline * std::abs(line.size)
                       && ofThisLine(index);
            },
            m_baselineHint);
    }

private:
    // True when the glyph lies on the baseline of a line found from its
    // area rather than on a kept line's: a kept line's character holding it
    // does not make it the kept line's, as that line's own characters are
    // not known to claim it.
    bool onFoundLine(const QPointF& onBaseline) const
    {
        if (m_foundLines.empty()) {
            return false;
        }
        return m_lines.any(
            onBaseline,
            [&](qsizetype index) {
                if (size_t(index) >= m_foundLines.size() || !m_foundLines[size_t(index)]) {
                    return false;
                }
                const PDFPrintedLine& line = *m_masks[index].line;
                return distanceToLine(onBaseline, line.baseline) <= kOnBaseline * std::abs(line.size)
                       && !keptFrom(index, onBaseline);
            },
            m_foundHint);
    }

    // True when the glyph belongs to a kept line rather than to the line
    // the mask covers.
    bool keptFrom(qsizetype index, const QPointF& onBaseline) const
    {
        std::optional<double> toMasked;
        for (const PDFPrintedLine& kept : m_keptLines) {
            if (!kept.box.contains(onBaseline)) {
                continue;
            }
            const double toKept = distanceToLine(onBaseline, kept.baseline);
            if (toKept > kOnBaseline * std::abs(kept.size)) {
                continue;
            }
            if (!toMasked) {
                toMasked = distanceToLine(onBaseline, m_masks[index].line->baseline);
            }
            if (toKept < *toMasked) {
                return true;
            }
        }
        return false;
    }

    const QList<PDFMaskRect>& m_masks;
    const QList<PDFPrintedLine>& m_keptLines;
    MaskIndex m_areas;
    MaskIndex m_lines;
    std::shared_ptr<const PDFCharacterIndex> m_characters;
    QTransform m_toCharacters;
    bool m_mapped = false;
    // The character boxes glyphs were found in, in this walk.
    mutable std::vector<bool> m_taken;
    mutable size_t m_areaHint = 0;
    mutable size_t m_lineHint = 0;
    mutable size_t m_baselineHint = 0;
    std::vector<bool> m_foundLines;
    mutable size_t m_foundHint = 0;
};

using SurveyedGlyph = PDFShownGlyph;

struct Context {
    QPDF& pdf;
    const QList<PDFMaskRect>& masks;
    GlyphFate fate;
    PDFMeasuredFonts& fonts;
    std::set<QPDFObjGen> openForms;
    // Set for a survey: the glyphs are gathered here and nothing changes.
    std::vector<SurveyedGlyph>* survey = nullptr;
    // A survey of the strings only: one glyph for each, at its start.
    bool stringsOnly = false;
    // A survey met text of vertical writing.
    bool verticalMet = false;
    // Asked now and then during a survey: true when its answer is no longer
    // wanted (the open it serves was given up); the walk then stops.
    std::function<bool()> givenUp;
    std::uint64_t operatorsWalked = 0;
    // Property lists whose statements go wherever they are named, and those
    // found in this walk to lose them (each content names a list as its
    // resources call it: they are told apart by the object).
    std::vector<QPDFObjectHandle> lostLists;
    std::vector<QPDFObjectHandle> foundLost;
    // The codes shown with a ToUnicode map, gone and kept, when asked for.
    PDFToUnicodeUses* toUnicodeUses = nullptr;
};

bool holdsList(const std::vector<QPDFObjectHandle>& lists, QPDFObjectHandle list)
{
    return std::any_of(lists.begin(), lists.end(),
                       [&](const QPDFObjectHandle& held) { return held.isSameObjectAs(list); });
}

FilteredContent filterContent(Context& context, QPDFObjectHandle content, QPDFObjectHandle resources,
                              const QTransform& ctm, int depth, const GraphicsState* drawer = nullptr);

// Walks one content stream, writing it again with what lies under the
// masks removed.
class ContentWalker {
public:
    // `drawer`, for a form, is the graphics state of the content drawing
    // it: the form starts with its font and text state.
    ContentWalker(Context& context, QPDFObjectHandle resources, const QTransform& ctm, int depth,
                  const GraphicsState* drawer)
        : m_context(context), m_depth(depth)
    {
        m_result.resources = resources;
        if (drawer) {
            m_state = *drawer;
            m_state.fontSetting.insert(0, 1, kDrawersFont);
            m_state.writtenFontSetting.insert(0, 1, kDrawersFont);
        }
        m_state.ctm = ctm;
    }

    void handleOperand(PDFContentOperand&& operand) { m_operands.push_back(std::move(operand)); }

    void handleOperator(std::string_view op)
    {
        operate(op);
        m_operands.clear();
    }

    void handleEOF()
    {
        if (!m_operands.empty() || m_inInlineImage) {
            throw PDFUnfilterableContent("content ends inside an operation");
        }
        dropLostStatements();
    }

    FilteredContent& result() { return m_result; }

private:
    void emitOriginal(std::string_view op)
    {
        if (m_context.survey) {
            // A survey writes nothing.
            return;
        }
        for (const PDFContentOperand& operand : m_operands) {
            m_result.content += operand.unparse();
            m_result.content += ' ';
        }
        m_result.content += op;
        m_result.content += '\n';
    }

    void need(size_t count, std::string_view op) const
    {
        if (m_operands.size() != count) {
            throw PDFUnfilterableContent("operator " + std::string(op) + " with a wrong number of operands");
        }
    }

    bool underMasks(const QRectF& box) const
    {
        for (const PDFMaskRect& mask : m_context.masks) {
            if (mask.rect.intersects(box)) {
                return true;
            }
        }
        return false;
    }

    void operate(std::string_view op)
    {
        if (m_context.givenUp && ++m_context.operatorsWalked % 4096 == 0 && m_context.givenUp())
            throw PDFUnfilterableContent("survey given up");
        if (m_inInlineImage) {
            if (isOperator(op, "ID")) {
                m_inlineDictionary = m_operands;
                return;
            }
            if (isOperator(op, "EI")) {
                inlineImage();
                m_inInlineImage = false;
                return;
            }
            throw PDFUnfilterableContent("operator " + std::string(op) + " inside an inline image");
        }
        if (isOperator(op, "BI")) {
            m_inInlineImage = true;
            return;
        }
        if (isOperator(op, "q")) {
            m_stack.push_back(m_state);
        } else if (isOperator(op, "Q")) {
            if (!m_stack.empty()) {
                m_state = m_stack.back();
                m_stack.pop_back();
            }
        } else if (isOperator(op, "cm")) {
            need(6, op);
            m_state.ctm = matrixOf(m_operands) * m_state.ctm;
        } else if (isOperator(op, "BT")) {
            m_textMatrix = m_lineMatrix = QTransform();
            m_textBegun = true;
            m_textAtPathPoint = false;
            m_clipGlyphsRemoved = m_clipGlyphsKept = false;
            placedAsWritten();
        } else if (isOperator(op, "ET")) {
            emitOriginal(op);
            if (m_clipGlyphsRemoved && !m_clipGlyphsKept && !m_context.survey) {
                // The text object clipped to glyphs that all went: what it
                // clipped stays clipped, to nothing (a text object without
                // glyphs sets no clip in some readers, an empty one in
                // others).
                m_result.content += "0 0 m W n\n";
            }
            m_clipGlyphsRemoved = m_clipGlyphsKept = false;
            return;
        } else if (isOperator(op, "Tr")) {
            need(1, op);
            m_state.renderMode = int(numberOf(m_operands[0]));
        } else if (isOperator(op, "Tf")) {
            need(2, op);
            QPDFObjectHandle fonts =
                m_result.resources.isDictionary() ? m_result.resources.getKey("/Font") : QPDFObjectHandle::newNull();
            if (!m_operands[0].isName() || !fonts.isDictionary() || !fonts.hasKey(m_operands[0].getName())) {
                throw PDFUnfilterableContent("text set in a font the page does not have");
            }
            m_state.font = fonts.getKey(m_operands[0].getName());
            m_state.metrics.reset();
            m_state.fontSize = numberOf(m_operands[1]);
            m_state.fontSetting = m_operands[0].unparse() + " " + m_operands[1].unparse();
            // Written with the first text that keeps a glyph in it.
            return;
        } else if (isOperator(op, "Tc")) {
            need(1, op);
            m_state.charSpacing = numberOf(m_operands[0]);
        } else if (isOperator(op, "Tw")) {
            need(1, op);
            m_state.wordSpacing = numberOf(m_operands[0]);
        } else if (isOperator(op, "Tz")) {
            need(1, op);
            m_state.horizontalScale = numberOf(m_operands[0]) / 100.0;
        } else if (isOperator(op, "TL")) {
            need(1, op);
            m_state.leading = numberOf(m_operands[0]);
        } else if (isOperator(op, "Ts")) {
            need(1, op);
            m_state.rise = numberOf(m_operands[0]);
        } else if (!m_textBegun && isTextPlacing(op)) {
            // Before its first BT, a content's text is placed where the
            // content that drew it left readers, each its own way.
            throw PDFUnfilterableContent("text placed before any text object");
        } else if (isOperator(op, "Td") || isOperator(op, "TD")) {
            need(2, op);
            const double tx = numberOf(m_operands[0]);
            const double ty = numberOf(m_operands[1]);
            if (isOperator(op, "TD")) {
                m_state.leading = -ty;
            }
            moveLine(tx, ty);
            if (m_lineLagX != 0 || m_lineLagY != 0) {
                if (isOperator(op, "TD")) {
                    m_result.content += contentNumberText(-ty) + " TL\n";
                }
                m_result.content += writtenLineMove(tx, ty);
                return;
            }
            placedAsWritten();
        } else if (isOperator(op, "Tm")) {
            need(6, op);
            m_textMatrix = m_lineMatrix = matrixOf(m_operands);
            m_textAtPathPoint = false;
            placedAsWritten();
        } else if (isOperator(op, "T*")) {
            moveLine(0, -m_state.leading);
            if (m_lineLagX != 0 || m_lineLagY != 0) {
                m_result.content += writtenLineMove(0, -m_state.leading);
                return;
            }
            placedAsWritten();
        } else if (isOperator(op, "Tj") || isOperator(op, "'") || isOperator(op, "\"") || isOperator(op, "TJ")) {
            showText(op);
            return;
        } else if (isOperator(op, "gs")) {
            need(1, op);
            if (graphicsStateDictionary()) {
                return;
            }
        } else if (isOperator(op, "Do")) {
            need(1, op);
            if (drawObject()) {
                return;
            }
        } else if (isOperator(op, "BDC") || isOperator(op, "BMC") || isOperator(op, "DP")) {
            beginMarkedContent(op);
            return;
        } else if (isOperator(op, "EMC")) {
            endMarkedContent();
        } else if (isPathConstruction(op)) {
            // Until the text is placed again, poppler shows it at the path's
            // point, other readers where it was.
            m_textAtPathPoint = true;
        }
        emitOriginal(op);
    }

    void moveLine(double tx, double ty)
    {
        m_lineMatrix = QTransform(1, 0, 0, 1, tx, ty) * m_lineMatrix;
        m_textMatrix = m_lineMatrix;
        m_textAtPathPoint = false;
        m_showX = m_showY = 0;
    }

    // The written text and line matrices are again those of the content.
    void placedAsWritten()
    {
        m_showX = m_showY = 0;
        m_lineLagX = m_lineLagY = 0;
        m_showLagX = m_showLagY = 0;
    }

    // A Td that moves the written line matrix where the content's line
    // matrix went after moving it by (tx, ty) (moveLine() done).
    std::string writtenLineMove(double tx, double ty)
    {
        const std::string move = contentNumberText(tx - m_lineLagX) + " " + contentNumberText(ty - m_lineLagY) + " Td\n";
        placedAsWritten();
        return move;
    }

    // The Tf that gives the written content the content's font, when it
    // has another.
    std::string writtenFont()
    {
        if (m_state.fontSetting == m_state.writtenFontSetting) {
            return {};
        }
        m_state.writtenFontSetting = m_state.fontSetting;
        const std::string& setting = m_state.fontSetting;
        if (!setting.empty() && setting.front() == kDrawersFont) {
            m_result.wantsDrawersFont = true;
            return {};
        }
        if (!setting.empty() && setting.front() == kStateFont) {
            // The font of a graphics state, named in the resources when
            // first written.
            StateFont& font = m_stateFonts.at(std::stoul(setting.substr(1)));
            if (font.name.empty()) {
                font.name = addResource("/Font", font.font, "/ZelvaneFont");
            }
            return font.name + " " + font.size + " Tf\n";
        }
        return setting + " Tf\n";
    }

    // True when the state was written here: as a copy without its font
    // (held back as a Tf is, until text keeps a glyph in it), or with its
    // soft mask's group changed (it drew something under the masks).
    bool graphicsStateDictionary()
    {
        QPDFObjectHandle states = m_result.resources.isDictionary() ? m_result.resources.getKey("/ExtGState")
                                                                          : QPDFObjectHandle::newNull();
        if (!m_operands[0].isName() || !states.isDictionary()) {
            return false;
        }
        QPDFObjectHandle state = states.getKey(m_operands[0].getName());
        QPDFObjectHandle font = state.isDictionary() ? state.getKey("/Font") : QPDFObjectHandle::newNull();
        const bool setsFont = font.isArray() && font.getArrayNItems() == 2;
        if (setsFont) {
            m_state.font = font.getArrayItem(0);
            m_state.metrics.reset();
            m_state.fontSize = numberOf(font.getArrayItem(1));
            m_state.fontSetting = kStateFont + std::to_string(m_stateFonts.size());
            m_stateFonts.push_back({font.getArrayItem(0), font.getArrayItem(1).unparse(), {}});
        }
        if (m_context.survey) {
            return false;
        }
        // The group of a soft mask is drawn where the state is set.
        QPDFObjectHandle softMask = state.isDictionary() ? state.getKey("/SMask") : QPDFObjectHandle::newNull();
        QPDFObjectHandle group = softMask.isDictionary() ? softMask.getKey("/G") : QPDFObjectHandle::newNull();
        std::optional<QPDFObjectHandle> cleaned;
        if (group.isStream()) {
            bool wantsFont = false;
            cleaned = cleanedForm(group, wantsFont);
            if (wantsFont) {
                m_result.content += writtenFont();
            }
        }
        if (!cleaned && !setsFont) {
            return false;
        }
        const std::string name = m_operands[0].getName();
        if (!cleaned) {
            // One copy for every use of the state here.
            auto copied = m_fontlessStates.find(name);
            if (copied == m_fontlessStates.end()) {
                QPDFObjectHandle stateCopy = state.shallowCopy();
                stateCopy.removeKey("/Font");
                copied = m_fontlessStates.emplace(name, addResource("/ExtGState", stateCopy, "/ZelvaneState")).first;
            }
            m_result.content += copied->second + " gs\n";
            return true;
        }
        QPDFObjectHandle maskCopy = softMask.shallowCopy();
        maskCopy.replaceKey("/G", *cleaned);
        QPDFObjectHandle stateCopy = state.shallowCopy();
        stateCopy.replaceKey("/SMask", maskCopy);
        if (setsFont) {
            stateCopy.removeKey("/Font");
        }
        contentRemoved();
        m_result.content += addResource("/ExtGState", stateCopy, "/ZelvaneState") + " gs\n";
        return true;
    }

    // Marked content that states what it holds (/ActualText, /Alt, /E)
    // would keep removed words: the statement goes when any of its glyphs or
    // images does, also from every marked content around it. A marked-content
    // point (DP) loses its statement inside marked content that lost
    // something, and next to text that lost glyphs. A named property list
    // that lost its statement anywhere loses it in all its uses here, so the
    // original is no longer named.
    void beginMarkedContent(std::string_view op)
    {
        Statement mark;
        mark.op = isOperator(op, "DP") ? "DP" : "BDC";
        mark.start = m_result.content.size();
        if ((isOperator(op, "BDC") || isOperator(op, "DP")) && m_operands.size() == 2) {
            QPDFObjectHandle properties;
            if (m_operands[1].isName()) {
                mark.name = m_operands[1].getName();
                QPDFObjectHandle lists = m_result.resources.isDictionary() ? m_result.resources.getKey("/Properties")
                                                                           : QPDFObjectHandle::newNull();
                properties = lists.isDictionary() ? lists.getKey(mark.name) : QPDFObjectHandle::newNull();
            } else {
                properties = m_operands[1].handle();
            }
            if (properties.isDictionary()) {
                for (const char* key : kStatements) {
                    mark.states = mark.states || properties.hasKey(key);
                }
            }
            mark.tag = m_operands[0].handle();
            mark.properties = properties;
        }
        if (isOperator(op, "DP")) {
            mark.around = m_marks;
            mark.lostGlyphs = m_lastTextLost;
        }
        emitOriginal(op);
        mark.length = m_result.content.size() - mark.start;
        m_statements.push_back(mark);
        if (isOperator(op, "DP")) {
            m_pointsBeforeText.push_back(m_statements.size() - 1);
        } else {
            m_marks.push_back(m_statements.size() - 1);
        }
    }

    void endMarkedContent()
    {
        if (!m_marks.empty()) {
            m_marks.pop_back();
        }
    }

    // Writes the openings and points that lost their statements again
    // without them, from the last, so that earlier places stay.
    void dropLostStatements()
    {
        std::set<std::string> lostNames;
        for (Statement& statement : m_statements) {
            for (size_t index : statement.around) {
                statement.lostGlyphs = statement.lostGlyphs || m_statements[index].lostGlyphs;
            }
            if (statement.states && statement.lostGlyphs && !statement.name.empty()) {
                lostNames.insert(statement.name);
                if (!holdsList(m_context.foundLost, statement.properties)) {
                    m_context.foundLost.push_back(statement.properties);
                }
            }
        }
        std::map<std::string, std::string> renamed;
        for (auto it = m_statements.rbegin(); it != m_statements.rend(); ++it) {
            Statement& statement = *it;
            const bool lostElsewhere = !statement.name.empty() && statement.states
                                       && holdsList(m_context.lostLists, statement.properties);
            const bool lostByName = lostElsewhere || (!statement.name.empty() && lostNames.count(statement.name));
            if (!statement.states || !(statement.lostGlyphs || lostByName)) {
                continue;
            }
            // A content that lost nothing of its own changes for it too.
            m_result.changed = true;
            QPDFObjectHandle copy = statement.properties.shallowCopy();
            for (const char* key : kStatements) {
                copy.removeKey(key);
            }
            std::string properties = copy.unparse();
            if (!statement.name.empty()) {
                auto name = renamed.find(statement.name);
                if (name == renamed.end()) {
                    name = renamed.emplace(statement.name, addResource("/Properties", copy, "/ZelvaneMark")).first;
                }
                properties = name->second;
            }
            m_result.content.replace(statement.start, statement.length,
                                     statement.tag.unparse() + " " + properties + " " + statement.op + "\n");
        }
    }

    // Something under the masks went: the content changed, and the marked
    // content around it no longer holds what it states.
    void contentRemoved()
    {
        m_result.changed = true;
        for (size_t index : m_marks) {
            m_statements[index].lostGlyphs = true;
        }
        textShown(true);
    }

    // Text was shown (or something else drawn that lost content): points
    // waiting for it are tied to it.
    void textShown(bool lost)
    {
        for (size_t index : m_pointsBeforeText) {
            m_statements[index].lostGlyphs = m_statements[index].lostGlyphs || lost;
        }
        m_pointsBeforeText.clear();
        m_lastTextLost = lost;
    }

    // One shown string or TJ array, rewritten when glyphs of it lie under a
    // mask: the kept glyphs in order, the removed ones replaced by the
    // positioning that moves as far.
    void showText(std::string_view op)
    {
        std::span<const PDFContentOperand> items;
        // The items of an array read by qpdf.
        std::vector<PDFContentOperand> arrayItems;
        // What ' and " do before showing, as written again.
        std::string prefix;
        bool movesLine = false;
        if (isOperator(op, "Tj") || isOperator(op, "'")) {
            need(1, op);
            items = std::span(m_operands.data(), 1);
            movesLine = isOperator(op, "'");
            if (movesLine) {
                moveLine(0, -m_state.leading);
            }
        } else if (isOperator(op, "\"")) {
            need(3, op);
            m_state.wordSpacing = numberOf(m_operands[0]);
            m_state.charSpacing = numberOf(m_operands[1]);
            items = std::span(m_operands.data() + 2, 1);
            prefix = m_operands[0].unparse() + " Tw " + m_operands[1].unparse() + " Tc ";
            movesLine = true;
            moveLine(0, -m_state.leading);
        } else {
            need(1, op);
            if (!m_operands[0].isArray()) {
                throw PDFUnfilterableContent("TJ without an array");
            }
            if (const std::vector<PDFContentOperand>* read = m_operands[0].readItems()) {
                items = *read;
            } else {
                arrayItems = m_operands[0].arrayItems();
                items = arrayItems;
            }
        }
        if (m_textAtPathPoint) {
            throw PDFUnfilterableContent("text shown after a path was built");
        }
        if (!isOperator(op, "TJ") && !items.front().isString()) {
            // Readers show nothing and move nowhere for a number given as
            // the text; taken as an adjustment it would move the text.
            throw PDFUnfilterableContent("operator " + std::string(op) + " without a string");
        }
        if (m_state.font.isNull()) {
            throw PDFUnfilterableContent("text shown without a font");
        }
        // Whether the written text matrix must first be brought to the
        // content's.
        bool placed = false;
        if (movesLine) {
            if (m_lineLagX != 0 || m_lineLagY != 0) {
                prefix += writtenLineMove(0, -m_state.leading);
                placed = true;
            } else {
                prefix += "T*\n";
                placedAsWritten();
            }
        }
        const double showX = m_showX;
        const double showY = m_showY;
        if (m_context.survey && m_context.stringsOnly) {
            // How the string's glyphs stand, wherever they go: its font
            // need not be measured.
            if (writesVertically(m_state.font)) {
                m_context.verticalMet = true;
            } else {
                m_context.survey->push_back(axesOf(Affine(m_textMatrix) * Affine(m_state.ctm)));
            }
            return;
        }
        if (!m_state.metrics) {
            m_state.metrics = metricsOf(m_context.fonts, m_state.font);
        }
        const PDFFontMetrics& metrics = *m_state.metrics;
        const bool vertical = metrics.vertical();
        const double size = m_state.fontSize;
        const double scale = m_state.horizontalScale;

        // Written again as a TJ array: strings of kept glyphs and numbers.
        std::string array;
        std::string kept;
        double pending = 0;
        bool removedAny = false;
        const auto flushString = [&]() {
            if (!kept.empty()) {
                array += QPDFObjectHandle::newString(kept).unparse();
                kept.clear();
            }
        };
        // The text matrix's translation, moved in the matrix's own space
        // glyph by glyph and written back when the show ends (its other
        // numbers stay).
        const double m11 = m_textMatrix.m11();
        const double m12 = m_textMatrix.m12();
        const double m21 = m_textMatrix.m21();
        const double m22 = m_textMatrix.m22();
        double textX = m_textMatrix.dx();
        double textY = m_textMatrix.dy();
        bool moved = false;
        const auto move = [&](double advance) {
            const double tx = vertical ? 0 : advance;
            const double ty = vertical ? advance : 0;
            textX = textX + tx * m11 + ty * m21;
            textY = textY + tx * m12 + ty * m22;
            m_showX += tx;
            m_showY += ty;
            moved = true;
        };
        bool keptAny = false;
        const bool sizeless = size == 0 || scale == 0;
        // Where the codes shown are told, for the map they are read with.
        PDFToUnicodeUse* codeUse = nullptr;
        if (m_context.toUnicodeUses && !m_context.survey && m_state.font.isDictionary()) {
            if (QPDFObjectHandle map = m_state.font.getKey("/ToUnicode"); map.isStream() && map.isIndirect()) {
                codeUse = &(*m_context.toUnicodeUses)[map.getObjGen()];
            }
        }
        const Affine userSpace(m_state.ctm);
        const Affine towardsUser = Affine(m_textMatrix) * userSpace;
        // A survey takes the axes of the text rendering matrix.
        SurveyedGlyph axes;
        if (m_context.survey && !vertical) {
            axes = axesOf(towardsUser);
        }
        const QPointF way = axes.way;
        const QPointF side = axes.side;
        const bool mirrored = axes.mirrored;
        if (m_context.survey && vertical) {
            m_context.verticalMet = true;
        }
        for (const PDFContentOperand& item : items) {
            if (item.isString()) {
                std::vector<PDFGlyph>& glyphs = m_glyphs;
                try {
                    metrics.glyphs(item.stringBytes(), glyphs);
                } catch (const PDFUnmeasurableFont& error) {
                    throw PDFUnfilterableContent(error.what());
                }
                for (const PDFGlyph& glyph : glyphs) {
                    const double spacing = m_state.charSpacing + (glyph.wordSpace ? m_state.wordSpacing : 0);
                    const double advance =
                        vertical ? glyph.advance * size + spacing : (glyph.advance * size + spacing) * scale;
                    const QRectF box = vertical ? QRectF(-glyph.originX, metrics.descent() - glyph.originY,
                                                         glyph.width, metrics.ascent() - metrics.descent())
                                                : QRectF(0, metrics.descent(), glyph.advance,
                                                         metrics.ascent() - metrics.descent());
                    // Text space to the page's user space (only the text
                    // matrix's translation changes from glyph to glyph).
                    const Affine textToUser = towardsUser.placed(textX, textY, userSpace);
                    // (An affine map keeps the middle of a box the middle.)
                    const QPointF middle = box.center();
                    const QPointF centre =
                        textToUser.map(middle.x() * size * scale, middle.y() * size + m_state.rise);
                    // The middle of the advance, on the line's baseline.
                    const QPointF onBaseline =
                        vertical ? centre : textToUser.map(glyph.advance / 2 * size * scale, 0);
                    if (m_context.survey && !vertical) {
                        const QPointF origin = textToUser.map(0, 0);
                        const QPointF up = textToUser.map(0, size) - origin;
                        m_context.survey->push_back({origin, textToUser.map(glyph.advance * size * scale, 0),
                                                     std::hypot(up.x(), up.y()), way, side, mirrored});
                    }
                    QRectF glyphBox;
                    if (!m_context.survey && m_context.fate.byCharacters()) {
                        // The glyph's box in the page's user space, as a reader lays it out.
                        const double x0 = box.left() * size * scale;
                        const double x1 = box.right() * size * scale;
                        const double y0 = box.top() * size + m_state.rise;
                        const double y1 = box.bottom() * size + m_state.rise;
                        const QPointF corners[] = {textToUser.map(x0, y0), textToUser.map(x1, y0),
                                                   textToUser.map(x0, y1), textToUser.map(x1, y1)};
                        double left = corners[0].x(), right = left, top = corners[0].y(), bottom = top;
                        for (const QPointF& corner : corners) {
                            left = std::min(left, corner.x());
                            right = std::max(right, corner.x());
                            top = std::min(top, corner.y());
                            bottom = std::max(bottom, corner.y());
                        }
                        glyphBox = QRectF(QPointF(left, top), QPointF(right, bottom));
                    }
                    if (!m_context.survey && m_context.fate.goes(centre, onBaseline, glyphBox)) {
                        removedAny = true;
                        if (sizeless) {
                            throw PDFUnfilterableContent("text of size zero under a mask");
                        }
                        pending -= (glyph.advance * size + spacing) * 1000.0 / size;
                        if (codeUse) {
                            codeUse->removed.insert(glyph.code);
                        }
                    } else {
                        if (codeUse) {
                            codeUse->kept.insert(glyph.code);
                        }
                        if (pending != 0) {
                            flushString();
                            array += contentNumberText(pending) + ' ';
                            pending = 0;
                        }
                        kept += glyph.code;
                        keptAny = true;
                    }
                    move(advance);
                }
            } else {
                const double adjustment = numberOf(item);
                move(vertical ? -adjustment / 1000.0 * size : -adjustment / 1000.0 * size * scale);
                flushString();
                pending += adjustment;
            }
        }
        if (moved) {
            m_textMatrix = QTransform(m11, m12, m21, m22, textX, textY);
        }
        if (m_context.survey) {
            return;
        }
        if (removedAny) {
            contentRemoved();
        } else {
            textShown(false);
        }
        if (m_state.renderMode >= 4 && m_state.renderMode <= 7) {
            m_clipGlyphsRemoved = m_clipGlyphsRemoved || removedAny;
            m_clipGlyphsKept = m_clipGlyphsKept || keptAny;
        }
        if (!keptAny) {
            // Nothing of it is written (but what ' and " set): the written
            // text matrix stays behind by the show's advance.
            m_showLagX -= m_showX - showX;
            m_showLagY -= m_showY - showY;
            if (movesLine) {
                m_result.content += prefix;
            }
            return;
        }
        if (!movesLine && (m_showLagX != 0 || m_showLagY != 0)) {
            // To where the show starts, from the written line matrix.
            prefix += contentNumberText(showX - m_lineLagX) + " " + contentNumberText(showY - m_lineLagY) + " Td\n";
            m_lineLagX = showX;
            m_lineLagY = showY;
            m_showLagX = m_showLagY = 0;
            placed = true;
        }
        const std::string font = writtenFont();
        if (!removedAny && !placed) {
            m_result.content += font;
            emitOriginal(op);
            return;
        }
        flushString();
        if (pending != 0) {
            array += contentNumberText(pending);
        }
        m_result.content += font + prefix + "[" + array + "] TJ\n";
    }

    // A glyph at the start of a string shown with the text matrix and the
    // transformation `towardsUser` (the text matrix, then the current
    // transformation), with the axes of its text rendering matrix, through
    // the glyph space of a Type 3 font, which may turn its glyphs too.
    SurveyedGlyph axesOf(const Affine& towardsUser)
    {
        const double size = m_state.fontSize;
        const double scale = m_state.horizontalScale;
        QTransform glyphSpace;
        if (m_state.font.isDictionary() && m_state.font.getKey("/Subtype").isNameAndEquals("/Type3")) {
            glyphSpace = matrixOf(m_state.font.getKey("/FontMatrix"));
        }
        SurveyedGlyph glyph;
        const QPointF origin = towardsUser.map(0, 0);
        glyph.start = glyph.end = origin;
        glyph.way = towardsUser.map(glyphSpace.m11() * size * scale, glyphSpace.m12() * size) - origin;
        glyph.side = towardsUser.map(glyphSpace.m21() * size * scale, glyphSpace.m22() * size) - origin;
        // (A Type 3 glyph space turned upside down draws its glyphs upside
        // down in it: only text space tells a mirror.)
        const QPointF x = towardsUser.map(size * scale, 0) - origin;
        const QPointF y = towardsUser.map(0, size) - origin;
        glyph.mirrored = x.x() * y.y() - x.y() * y.x() < 0;
        glyph.size = std::hypot(y.x(), y.y());
        return glyph;
    }

    // Gives `object` a new name in the category of the resources (copied
    // once for this content) and returns the name.
    std::string addResource(const std::string& category, QPDFObjectHandle object, const std::string& prefix)
    {
        if (!m_result.resourcesChanged) {
            m_result.resources = m_result.resources.isDictionary() ? m_result.resources.shallowCopy()
                                                                   : QPDFObjectHandle::newDictionary();
            m_result.resourcesChanged = true;
        }
        if (!m_copiedCategories.count(category)) {
            QPDFObjectHandle entries = m_result.resources.getKey(category);
            m_result.resources.replaceKey(
                category, entries.isDictionary() ? entries.shallowCopy() : QPDFObjectHandle::newDictionary());
            m_copiedCategories.insert(category);
        }
        QPDFObjectHandle entries = m_result.resources.getKey(category);
        std::string name;
        do {
            name = prefix + std::to_string(m_nextName++);
        } while (entries.hasKey(name));
        entries.replaceKey(name, object);
        return name;
    }

    std::string addXObject(QPDFObjectHandle object) { return addResource("/XObject", object, "/ZelvaneMasked"); }

    // True when the drawing was written (changed) here.
    bool drawObject()
    {
        QPDFObjectHandle objects = m_result.resources.isDictionary() ? m_result.resources.getKey("/XObject")
                                                                           : QPDFObjectHandle::newNull();
        if (!m_operands[0].isName() || !objects.isDictionary()) {
            return false;
        }
        QPDFObjectHandle object = objects.getKey(m_operands[0].getName());
        if (!object.isStream()) {
            return false;
        }
        QPDFObjectHandle subtype = object.getDict().getKey("/Subtype");
        const std::string kind = subtype.isName() ? subtype.getName() : std::string();
        if (kind == "/Image") {
            if (m_context.survey || !underMasks(m_state.ctm.mapRect(QRectF(0, 0, 1, 1)))) {
                return false;
            }
            std::optional<QPDFObjectHandle> painted =
                paintImageUnderMasks(object, m_state.ctm, m_context.masks, m_result.resources);
            if (!painted) {
                return false;
            }
            contentRemoved();
            m_result.content += addXObject(*painted) + " Do\n";
            return true;
        }
        if (kind != "/Form") {
            return false;
        }
        bool wantsFont = false;
        const std::optional<QPDFObjectHandle> cleaned = cleanedForm(object, wantsFont);
        if (wantsFont) {
            // The form shows kept text in the font it is drawn with.
            m_result.content += writtenFont();
        }
        if (!cleaned) {
            return false;
        }
        contentRemoved();
        m_result.content += addXObject(*cleaned) + " Do\n";
        return true;
    }

    // A copy of `form`, drawn here, without what lies under the masks;
    // nothing when nothing of it does. The form starts with the font and
    // text state of this content; `wantsFont` tells whether its kept text
    // shows in the font, which must then be written before it is drawn.
    std::optional<QPDFObjectHandle> cleanedForm(QPDFObjectHandle form, bool& wantsFont)
    {
        if (m_depth >= kMaxFormDepth) {
            throw PDFUnfilterableContent("forms nested too deep");
        }
        const QPDFObjGen id = form.getObjGen();
        if (m_context.openForms.count(id)) {
            throw PDFUnfilterableContent("form that draws itself");
        }
        QPDFObjectHandle resources = form.getDict().getKey("/Resources");
        const bool inherits = !resources.isDictionary();
        if (inherits) {
            resources = m_result.resources;
        }
        const QTransform formCtm = matrixOf(form.getDict().getKey("/Matrix")) * m_state.ctm;
        m_context.openForms.insert(id);
        FilteredContent inner = filterContent(m_context, form, resources, formCtm, m_depth + 1, &m_state);
        m_context.openForms.erase(id);
        wantsFont = inner.wantsDrawersFont;
        if (!inner.changed) {
            return std::nullopt;
        }
        QPDFObjectHandle copy = form.copyStream();
        copy.replaceStreamData(inner.content, QPDFObjectHandle::newNull(), QPDFObjectHandle::newNull());
        dropPrivateData(copy);
        // A copy of a form that drew with these resources names them: what
        // replaced its objects here must not take them from it.
        if (inner.resourcesChanged || inherits) {
            copy.getDict().replaceKey("/Resources", inner.resources);
        }
        return copy;
    }

    void inlineImage()
    {
        if (m_operands.size() != 1 || !m_operands[0].isInlineImage() || m_inlineDictionary.size() % 2 != 0) {
            throw PDFUnfilterableContent("damaged inline image");
        }
        const std::string data = m_operands[0].getInlineImageValue();
        std::string pairs;
        QPDFObjectHandle dictionary = QPDFObjectHandle::newDictionary();
        for (size_t i = 0; i < m_inlineDictionary.size(); i += 2) {
            if (!m_inlineDictionary[i].isName()) {
                throw PDFUnfilterableContent("damaged inline image");
            }
            dictionary.replaceKey(m_inlineDictionary[i].getName(), m_inlineDictionary[i + 1].handle());
            pairs += m_inlineDictionary[i].unparse() + " " + m_inlineDictionary[i + 1].unparse() + "\n";
        }
        std::optional<std::string> painted;
        if (!m_context.survey && underMasks(m_state.ctm.mapRect(QRectF(0, 0, 1, 1)))) {
            painted = paintInlineImageUnderMasks(m_context.pdf, dictionary, data, m_state.ctm, m_context.masks,
                                                 m_result.resources);
        }
        if (painted) {
            contentRemoved();
            m_result.content += *painted;
        } else {
            m_result.content += "BI\n" + pairs + "ID " + data + "\nEI\n";
        }
    }

    // The opening of marked content (BDC, BMC) or a marked-content point
    // (DP) as written.
    struct Statement {
        std::string op;
        size_t start = 0;
        size_t length = 0;
        QPDFObjectHandle tag;
        QPDFObjectHandle properties;
        // The name of a property list of the resources; empty when inline.
        std::string name;
        bool states = false;
        bool lostGlyphs = false;
        // For a point: the marked content it lies in.
        std::vector<size_t> around;
    };

    static constexpr const char* kStatements[] = {"/ActualText", "/Alt", "/E"};

    Context& m_context;
    int m_depth = 0;
    FilteredContent m_result;
    std::vector<PDFContentOperand> m_operands;
    // The glyphs of the string being shown (its room kept for the next).
    std::vector<PDFGlyph> m_glyphs;
    GraphicsState m_state;
    std::vector<GraphicsState> m_stack;
    QTransform m_textMatrix;
    QTransform m_lineMatrix;
    std::vector<Statement> m_statements;
    // Indices into m_statements of the open marked content.
    std::vector<size_t> m_marks;
    std::vector<size_t> m_pointsBeforeText;
    bool m_lastTextLost = false;
    bool m_inInlineImage = false;
    // Text that keeps no glyph is not written (nor the Tf of a font that
    // shows nothing else): the written text matrix then lags behind. In the
    // line matrix's space: where the text matrix is from the line matrix
    // (m_show), and how far the written line matrix (m_lineLag) and text
    // matrix (m_showLag) are from the content's.
    double m_showX = 0, m_showY = 0;
    double m_lineLagX = 0, m_lineLagY = 0;
    double m_showLagX = 0, m_showLagY = 0;
    // The fonts graphics states set, written as a Tf of a font resource.
    struct StateFont {
        QPDFObjectHandle font;
        std::string size;
        std::string name;
    };
    std::vector<StateFont> m_stateFonts;
    // The copies, without their fonts, of graphics states by name.
    std::map<std::string, std::string> m_fontlessStates;
    // In the current text object, glyphs shown in a clipping mode went, or
    // were kept.
    bool m_clipGlyphsRemoved = false;
    bool m_clipGlyphsKept = false;
    // A BT was met: the text is placed by this content.
    bool m_textBegun = false;
    // A path was built since the text was last placed.
    bool m_textAtPathPoint = false;
    std::vector<PDFContentOperand> m_inlineDictionary;
    int m_nextName = 0;
    std::set<std::string> m_copiedCategories;
};

// Hands the operands and operators of `content` (a stream or an array of
// streams) to `walker` as qpdf's content parsing finds them, reading each
// token once. Throws PDFUnfilterableContent where the content is damaged.
void parseContent(QPDFObjectHandle content, ContentWalker& walker)
{
    Pl_Buffer buffer("content");
    std::string description;
    content.pipeContentStreams(&buffer, "content", description);
    const std::shared_ptr<Buffer> data = buffer.getBufferSharedPointer();
    const std::string_view plain(reinterpret_cast<const char*>(data->getBuffer()), data->getSize());
    // Ordinary content is split by the quick scanner, the rest by qpdf's
    // tokenizer, token by token.
    std::vector<PDFContentToken> scanned;
    const bool quick = scanPlainContent(plain, scanned, true);
    size_t next = 0;
    const auto input = std::make_shared<BufferInputSource>("content", data.get());
    QPDFTokenizer tokenizer;
    tokenizer.allowEOF();
    // The arrays (true) and dictionaries (false) being read, with their items.
    std::vector<std::pair<bool, std::vector<PDFContentOperand>>> open;
    const auto take = [&](PDFContentOperand&& operand) {
        if (open.empty()) {
            walker.handleOperand(std::move(operand));
        } else {
            open.back().second.push_back(std::move(operand));
        }
    };
    for (;;) {
        QPDFTokenizer::Token read;
        QPDFTokenizer::token_type_e type = QPDFTokenizer::tt_eof;
        std::string_view written;
        // A string's bytes: the scanner's own (taken), or the tokenizer's.
        std::string* scannedBytes = nullptr;
        const std::string* bytes = nullptr;
        if (quick) {
            if (next < scanned.size()) {
                type = scanned[next].type;
                written = scanned[next].written;
                scannedBytes = &scanned[next].bytes;
                bytes = scannedBytes;
                ++next;
            }
        } else {
            read = tokenizer.readToken(input, "content", true);
            type = read.getType();
            written = read.getValue();
            bytes = &read.getValue();
        }
        switch (type) {
        case QPDFTokenizer::tt_eof:
            if (!open.empty()) {
                throw PDFUnfilterableContent("content ends inside an array or dictionary");
            }
            walker.handleEOF();
            return;
        case QPDFTokenizer::tt_array_open:
        case QPDFTokenizer::tt_dict_open:
            open.emplace_back(type == QPDFTokenizer::tt_array_open, std::vector<PDFContentOperand>());
            break;
        case QPDFTokenizer::tt_array_close:
        case QPDFTokenizer::tt_dict_close: {
            const bool array = type == QPDFTokenizer::tt_array_close;
            if (open.empty() || open.back().first != array) {
                throw PDFUnfilterableContent("content is damaged");
            }
            std::vector<PDFContentOperand> items = std::move(open.back().second);
            open.pop_back();
            if (array) {
                take(PDFContentOperand::array(std::move(items)));
                break;
            }
            if (items.size() % 2 != 0) {
                throw PDFUnfilterableContent("content is damaged");
            }
            QPDFObjectHandle dictionary = QPDFObjectHandle::newDictionary();
            for (size_t i = 0; i < items.size(); i += 2) {
                if (!items[i].isName()) {
                    throw PDFUnfilterableContent("content is damaged");
                }
                dictionary.replaceKey(items[i].getName(), items[i + 1].handle());
            }
            take(PDFContentOperand::object(dictionary));
            break;
        }
        case QPDFTokenizer::tt_integer:
            take(PDFContentOperand::integer(QUtil::string_to_ll(std::string(written).c_str())));
            break;
        case QPDFTokenizer::tt_real:
            take(PDFContentOperand::real(written));
            break;
        case QPDFTokenizer::tt_name:
            take(PDFContentOperand::name(written));
            break;
        case QPDFTokenizer::tt_string:
            take(PDFContentOperand::string(scannedBytes ? std::move(*scannedBytes) : std::string(*bytes)));
            break;
        case QPDFTokenizer::tt_bool:
            take(PDFContentOperand::object(QPDFObjectHandle::newBool(written == "true")));
            break;
        case QPDFTokenizer::tt_null:
            take(PDFContentOperand::object(QPDFObjectHandle::newNull()));
            break;
        case QPDFTokenizer::tt_word:
            // Readers take a word that starts as a number ("-40Td",
            // "1.2.3", "3e2") for a number and what follows it, so it may
            // move the text where this walk would not: such content is
            // not read as they read it.
            if (const char first = written.empty() ? ' ' : written.front();
                (first >= '0' && first <= '9') || first == '+' || first == '-' || first == '.') {
                throw PDFUnfilterableContent("a number runs into the characters after it");
            }
            if (!open.empty()) {
                take(PDFContentOperand::object(QPDFObjectHandle::newOperator(std::string(written))));
                break;
            }
            walker.handleOperator(written);
            if (!quick && written == "ID") {
                // The data runs from after the one character that ends ID
                // to EI (the quick scanner leaves inline images to qpdf).
                char skipped;
                input->read(&skipped, 1);
                tokenizer.expectInlineImage(input);
                const QPDFTokenizer::Token image = tokenizer.readToken(input, "content", true);
                if (image.getType() != QPDFTokenizer::tt_inline_image) {
                    throw PDFUnfilterableContent("content ends inside an inline image");
                }
                walker.handleOperand(PDFContentOperand::object(QPDFObjectHandle::newInlineImage(image.getValue())));
            }
            break;
        default:
            throw PDFUnfilterableContent("content is damaged");
        }
    }
}

FilteredContent filterContent(Context& context, QPDFObjectHandle content, QPDFObjectHandle resources,
                              const QTransform& ctm, int depth, const GraphicsState* drawer)
{
    ContentWalker walker(context, resources, ctm, depth, drawer);
    const size_t warnings = context.pdf.numWarnings();
    try {
        parseContent(content, walker);
    } catch (const PDFUnfilterableContent&) {
        throw;
    } catch (const std::exception& error) {
        throw PDFUnfilterableContent(std::string("content cannot be read: ") + error.what());
    }
    if (context.pdf.numWarnings() != warnings) {
        throw PDFUnfilterableContent("content is damaged");
    }
    return std::move(walker.result());
}

// Gives the redacted areas that are the box of one printed line (a deleted
// line) that line, so that they take its glyphs as a changed line's mask
// does: the glyphs whose baselines lie in the area, but for those of kept
// lines, share one baseline, and their advances span the area along it.
void findLinesOfAreas(QList<PDFMaskRect>& masks, const std::vector<SurveyedGlyph>& glyphs,
                      const QList<PDFPrintedLine>& keptLines)
{
    // Areas holding more glyphs than this are no line.
    constexpr size_t kMostGlyphs = 2000;
    // How far the point lies from the baseline of the nearest kept line
    // whose box holds it and whose baseline it lies on, if any.
    const auto toKeptLine = [&](const QPointF& point) {
        std::optional<double> nearest;
        for (const PDFPrintedLine& kept : keptLines) {
            if (!kept.box.contains(point)) {
                continue;
            }
            const double distance = distanceToLine(point, kept.baseline);
            if (distance <= kOnBaseline * std::abs(kept.size) && (!nearest || distance < *nearest)) {
                nearest = distance;
            }
        }
        return nearest;
    };
    for (PDFMaskRect& mask : masks) {
        if (mask.line) {
            continue;
        }
        const QRectF area = mask.rect.normalized();
        std::vector<const SurveyedGlyph*> inside;
        // Glyphs that lie on a kept line's baseline too, and how far from it.
        std::vector<std::pair<const SurveyedGlyph*, double>> contested;
        for (const SurveyedGlyph& glyph : glyphs) {
            const QPointF middle = (glyph.start + glyph.end) / 2;
            if (!area.contains(middle) || !(glyph.size > 0)) {
                continue;
            }
            if (const std::optional<double> toKept = toKeptLine(middle)) {
                contested.emplace_back(&glyph, *toKept);
            } else {
                inside.push_back(&glyph);
            }
        }
        if (inside.empty() || inside.size() > kMostGlyphs) {
            continue;
        }
        const SurveyedGlyph& first = *inside.front();
        const QLineF baseline(first.start, first.end == first.start ? first.start + QPointF(1, 0) : first.end);
        // Of those, the glyphs nearer this line's baseline than the kept
        // line's are this line's, as the walk tells them apart.
        for (const auto& [glyph, toKept] : contested) {
            if (distanceToLine((glyph->start + glyph->end) / 2, baseline) < toKept) {
                inside.push_back(glyph);
            }
        }
        if (inside.size() > kMostGlyphs) {
            continue;
        }
        QRectF reach;
        bool oneLine = true;
        for (const SurveyedGlyph* glyph : inside) {
            if (distanceToLine((glyph->start + glyph->end) / 2, baseline) > kOnBaseline * first.size) {
                oneLine = false;
                break;
            }
            reach |= QRectF(glyph->start, glyph->end).normalized().adjusted(-1e-6, -1e-6, 1e-6, 1e-6);
        }
        if (!oneLine) {
            continue;
        }
        const double slack = 0.25 * first.size + 1.5;
        const QPointF direction = baseline.p2() - baseline.p1();
        const bool across = std::abs(direction.x()) >= std::abs(direction.y());
        const bool spans = across ? std::abs(reach.left() - area.left()) <= slack
                                        && std::abs(reach.right() - area.right()) <= slack
                                  : std::abs(reach.top() - area.top()) <= slack
                                        && std::abs(reach.bottom() - area.bottom()) <= slack;
        if (spans) {
            mask.line = PDFPrintedLine{baseline, first.size, area};
        }
    }
}

}  // namespace

std::vector<PDFShownGlyph> shownGlyphs(QPDF& pdf, QPDFObjectHandle content, QPDFObjectHandle resources,
                                       PDFMeasuredFonts* measured, bool stringsOnly, bool* verticalMet,
                                       const std::function<bool()>& givenUp)
{
    PDFMeasuredFonts ownFonts;
    std::vector<PDFShownGlyph> glyphs;
    const QList<PDFMaskRect> noMasks;
    const QList<PDFPrintedLine> noLines;
    Context survey{pdf, noMasks, GlyphFate(noMasks, noLines, nullptr), measured ? *measured : ownFonts, {}, &glyphs};
    survey.stringsOnly = stringsOnly;
    survey.givenUp = givenUp;
    filterContent(survey, content, resources, QTransform(), 0);
    if (verticalMet) {
        *verticalMet = survey.verticalMet;
    }
    return glyphs;
}

QPDFObjectHandle removeContentUnderMasks(QPDF& pdf, QPDFObjectHandle form, const QList<PDFMaskRect>& masks,
                                         const QList<PDFPrintedLine>& keptLines, PDFMeasuredFonts* measured,
                                         const PDFIndexedCharacters* characters, PDFToUnicodeUses* toUnicodeUses)
{
    PDFMeasuredFonts ownFonts;
    PDFMeasuredFonts& fonts = measured ? *measured : ownFonts;
    if (masks.isEmpty()) {
        return form;
    }
    if (!form.isStream()) {
        throw PDFUnfilterableContent("page content is not a form");
    }
    // Where lines are kept, the redacted areas that are a line's box are
    // found first, by a survey of the glyphs.
    QList<PDFMaskRect> judged = masks;
    const bool areas = std::any_of(masks.begin(), masks.end(), [](const PDFMaskRect& mask) { return !mask.line; });
    if (!keptLines.isEmpty() && areas) {
        std::vector<SurveyedGlyph> glyphs;
        Context survey{pdf, masks, GlyphFate(masks, keptLines, characters), fonts, {}, &glyphs};
        if (form.isIndirect()) {
            survey.openForms.insert(form.getObjGen());
        }
        filterContent(survey, form, form.getDict().getKey("/Resources"), QTransform(), 0);
        findLinesOfAreas(judged, glyphs, keptLines);
    }
    std::vector<bool> foundLines(size_t(judged.size()), false);
    for (qsizetype i = 0; i < judged.size(); ++i) {
        foundLines[size_t(i)] = judged[i].line && !masks[i].line;
    }
    // A property list that lost its statements in one content loses them in
    // every content naming it, those walked before it included: the walk is
    // made again, knowing the lists, until it finds no more (the lists a
    // walk finds go by the glyphs alone, so a second walk finds the same).
    std::vector<QPDFObjectHandle> lostLists;
    FilteredContent filtered;
    PDFToUnicodeUses codes;
    for (int walk = 0;; ++walk) {
        Context context{pdf, judged, GlyphFate(judged, keptLines, characters, foundLines), fonts, {}};
        context.lostLists = lostLists;
        // What the last walk, the one written, shows.
        codes.clear();
        context.toUnicodeUses = toUnicodeUses ? &codes : nullptr;
        if (form.isIndirect()) {
            context.openForms.insert(form.getObjGen());
        }
        filtered = filterContent(context, form, form.getDict().getKey("/Resources"), QTransform(), 0);
        const bool more = std::any_of(context.foundLost.begin(), context.foundLost.end(),
                                      [&](const QPDFObjectHandle& list) { return !holdsList(lostLists, list); });
        if (!more || walk >= 3) {
            break;
        }
        for (const QPDFObjectHandle& list : context.foundLost) {
            if (!holdsList(lostLists, list)) {
                lostLists.push_back(list);
            }
        }
    }
    if (toUnicodeUses) {
        for (auto& [map, use] : codes) {
            PDFToUnicodeUse& all = (*toUnicodeUses)[map];
            all.removed.merge(use.removed);
            all.kept.merge(use.kept);
        }
    }
    if (!filtered.changed) {
        return form;
    }
    QPDFObjectHandle copy = form.copyStream();
    copy.replaceStreamData(filtered.content, QPDFObjectHandle::newNull(), QPDFObjectHandle::newNull());
    dropPrivateData(copy);
    if (filtered.resourcesChanged) {
        copy.getDict().replaceKey("/Resources", filtered.resources);
    }
    // What the copy no longer draws (the objects its cleaned copies replace)
    // must not stay reachable from it.
    dropUnnamedResources(copy);
    return copy;
}

}  // namespace zelvane
