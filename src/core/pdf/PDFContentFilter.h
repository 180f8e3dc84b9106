#pragma once

#include "pdf/PDFImageMasking.h"

#include <QList>
#include <QTransform>

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#define POINTERHOLDER_TRANSITION 4
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>

namespace zelvane {

class PDFCharacterIndex;
class PDFFontMetrics;

// The characters of a page's removed and kept lines, indexed once for the
// page in a space of its own, and the map from a form's space into it.
struct PDFIndexedCharacters {
    std::shared_ptr<const PDFCharacterIndex> index;
    QTransform fromForm;
};

// The character codes a removal took out of a content and those it kept,
// by the ToUnicode map (an indirect stream) their fonts read them with.
struct PDFToUnicodeUse {
    std::set<std::string> removed;
    std::set<std::string> kept;
};
using PDFToUnicodeUses = std::map<QPDFObjGen, PDFToUnicodeUse>;

// The fonts of one PDF measured by the filter, by object: kept from page to
// page of that PDF (never across PDFs, whose objects share numbers).
struct PDFMeasuredFonts {
    std::map<QPDFObjGen, std::shared_ptr<const PDFFontMetrics>> byObject;
};

// A glyph a content shows, in the user space of the content walked: where
// its advance starts and ends on its line's baseline, its size (the length
// of its text space's unit of height), and the axes of its text rendering
// matrix (through the glyph space of a Type 3 font): `way` the one its
// baseline runs along, `side` the one its glyphs stand up along; `mirrored`
// when text space is a mirror image of user space (a glyph shown reversed).
struct PDFShownGlyph {
    QPointF start;
    QPointF end;
    double size = 0;
    QPointF way;
    QPointF side;
    bool mirrored = false;
};

// Every glyph of horizontal writing that `content` (a stream or an array of
// streams, drawn with `resources` in its own user space) shows, in showing
// order, with those of the forms it draws. Throws PDFUnfilterableContent
// where removeContentUnderMasks would (the content or a font cannot be read
// well enough to place every glyph). `fonts`, when given, keeps the fonts
// measured for other contents of `pdf`. With `stringsOnly`, one glyph for
// each string shown, at the string's start (its advance not measured):
// what tells how the string's glyphs stand. `verticalMet`, when given, tells
// whether text of vertical writing was shown.
std::vector<PDFShownGlyph> shownGlyphs(QPDF& pdf, QPDFObjectHandle content, QPDFObjectHandle resources,
                                       PDFMeasuredFonts* fonts = nullptr, bool stringsOnly = false,
                                       bool* verticalMet = nullptr,
                                       const std::function<bool()>& givenUp = {});

// Removes from a page's content what lies under mask rectangles, so that a
// written file holds only what the page shows:
// - every glyph whose box has its centre under a mask, in every text
//   rendering mode (invisible text included); the glyphs that stay keep
//   their exact places (the shown strings are split and the removed glyphs'
//   advances written as positioning between them). A glyph's box is its
//   font's real extent (never a descriptor's claim beyond a sane range).
//   Under a mask over a printed line, a glyph goes when it lies on that
//   line (its centre under the mask, or its baseline on the line's), and
//   stays when it belongs to one of `keptLines` (the lines left as they
//   were) rather than to the masked one;
// - what marked content states of its glyphs (/ActualText, /Alt, /E, given
//   in place or through the resources' /Properties) when any of its glyphs
//   or images goes, in every marked content around them;
// - the pixels of images (XObjects and inline images) under a mask, but for
//   the parts it keeps (PDFMaskRect::keep), painted in the mask's colour and
//   written back without loss, with their soft masks and stencil masks;
// - the same inside the soft-mask groups of graphics states;
// - the same inside the forms the content draws, each changed form copied
//   for this content only (other pages that share it keep theirs).
// Vector drawing stays. The masks are in the form's own space (for a page's
// form XObject, the page's user space).
//
// `form` is a form XObject (a page as a form, or any form) of `pdf`. The
// result is a new form when anything changed, and `form` itself otherwise.
// Throws PDFUnfilterableContent when the content cannot be read well enough
// to be sure (a damaged stream, a font whose glyphs cannot be measured, an
// image that cannot be decoded): nothing is then changed. `fonts`, when
// given, keeps the fonts measured for other forms of `pdf`. `characters`,
// when given, are the characters of the lines of `masks` and `keptLines`
// (which then need not carry them), indexed already. `toUnicodeUses`, when
// given, gathers the codes of the glyphs shown in fonts with a ToUnicode
// map that went and that stayed (added to what it holds).
QPDFObjectHandle removeContentUnderMasks(QPDF& pdf, QPDFObjectHandle form, const QList<PDFMaskRect>& masks,
                                         const QList<PDFPrintedLine>& keptLines = {},
                                         PDFMeasuredFonts* fonts = nullptr,
                                         const PDFIndexedCharacters* characters = nullptr,
                                         PDFToUnicodeUses* toUnicodeUses = nullptr);

}  // namespace zelvane
