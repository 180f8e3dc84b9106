#pragma once

#include "pdf/PDFFunction.h"
#include "pdf/PDFFunctionShading.h"

#include <QString>

#define POINTERHOLDER_TRANSITION 4
#include <qpdf/QPDFObjGen.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFPageObjectHelper.hh>

#include <map>
#include <optional>
#include <set>
#include <stdexcept>
#include <vector>

namespace zelvane {

// Bounds on the work one PDF page may ask of the renderer and the text
// reader, so that a small file that inflates to gigabytes fails at once with
// a clear error instead of running for minutes:
// - the page's content, decoded: its content streams, and the streams of the
//   forms, tiling patterns, Type 3 glyphs and annotation appearances it
//   uses, each counted once per page; a stream in a picture format that
//   cannot be decoded here (JBIG2, JPEG, JPEG 2000, CCITT fax without a row
//   count) counts as unbounded, since that is what it may cost the renderer;
// - the page's content as drawn, and each of its annotations' appearances
//   as drawn with it: a form counts each time it is drawn;
// - the page's images, as the pixels they are drawn into (width × height ×
//   4 bytes, as the dictionary states them: a renderer never decodes more);
// - the decoded content of the whole document.
class PDFWorkTally {
public:
    static constexpr qint64 kMaxContentBytesPerPage = 64LL * 1024 * 1024;
    static constexpr qint64 kMaxImageBytesPerPage = 512LL * 1024 * 1024;
    static constexpr qint64 kMaxContentBytesPerDocument = 2048LL * 1024 * 1024;

    // Thrown by checkPage(); message() is in the current language and names
    // the limit ("… too large to open …").
    class Exceeded : public std::runtime_error {
    public:
        explicit Exceeded(QString message);
        const QString& message() const { return m_message; }

    private:
        QString m_message;
    };

    // A page drawn in little enough content, painting few enough paths,
    // shadings, images and strings of large glyphs, can only draw for long
    // by one operation.
    static constexpr qint64 kQuickDrawingContent = 64LL * 1024;
    static constexpr int kQuickDrawingPaintings = 64;
    // Points, at the size of the page.
    static constexpr double kQuickDrawingGlyphSize = 144;
    // Segments of the paths painted and of the clips they are cut by,
    // counted again for each painting.
    static constexpr qint64 kQuickDrawingSegments = 16384;
    // Steps of a shading's functions and tint transforms for one colour.
    static constexpr qint64 kQuickShadingSteps = 256;

    // Adds one page of the document; throws Exceeded when a limit is passed.
    // Streams are decoded only as far as the limit that applies. Tells,
    // when `mayDrawLong` is given, whether drawing the page may take long
    // over many operations: not when its content is at most
    // kQuickDrawingContent bytes, paints at most kQuickDrawingPaintings
    // times (a string of glyphs larger than kQuickDrawingGlyphSize counts)
    // with at most kQuickDrawingSegments segments of paths and clips in
    // all, draws no form, no Type 3 glyph, no annotation appearance and no
    // costly shading, and shows its text only filled or invisible (a
    // stroked glyph may be dashed).
    //
    // With `textAngle`, tells too, for a page that draws quickly as above,
    // the one angle every string of its content is shown at (the way its
    // glyphs' baseline runs on the unturned page, in degrees clockwise with
    // y down, from left-to-right, in [0, 360)); nothing when there is no
    // such angle or it is not known (strings shown at several angles, or
    // reversed, in a Type 3 font, in one of vertical writing, or none).
    void checkPage(QPDFPageObjectHelper& page, bool* mayDrawLong = nullptr,
                   std::optional<float>* textAngle = nullptr);
    // How many pages checkPage() has been given in this process, by any
    // tally: the pages read as far as their content.
    static qint64 pagesChecked();

private:
    struct PageWork {
        qint64 content = 0;
        qint64 images = 0;
        std::set<QPDFObjGen> seen;
    };
    // Counts the stream unless the page already counted it.
    void addStream(QPDFObjectHandle stream, PageWork& work);
    void countStream(QPDFObjectHandle stream, PageWork& work);
    void countImage(QPDFObjectHandle image, PageWork& work);
    qint64 decodedSize(QPDFObjectHandle stream, qint64 budget);
    // The content `streams` draw with `resources`, each form counted as
    // often as it is drawn (a lattice of forms drawing forms twice costs
    // 2^depth). `path` holds the forms being drawn; a form drawn inside
    // itself more than once makes the cost unbounded.
    qint64 drawnContent(const std::vector<QPDFObjectHandle>& streams, QPDFObjectHandle resources,
                        std::vector<QPDFObjGen>& path, int& drawnInsideThemselves);

    std::map<QPDFObjGen, qint64> m_decoded;
    std::map<QPDFObjGen, qint64> m_drawnForms;
    qint64 m_documentContent = 0;
};

// Type 3 glyphs that draw text or forms of their own can make a renderer
// draw a glyph inside itself over and over (a glyph showing itself twice
// costs 2^depth); no font needs that. The guard empties such glyphs
// ("0 0 d0"), so that the document draws without them. Each font and form
// is looked at once per document, however many pages share it.
class Type3GlyphGuard {
public:
    // True when a glyph reachable from the page (its resources, forms,
    // patterns, other Type 3 fonts and annotation appearances) was emptied.
    bool disarm(QPDFPageObjectHelper& page);

private:
    std::set<QPDFObjGen> m_seen;
};

// Every function a page draws with is read within one budget of reading
// for the document (PDFFunctionReader), and what one drawing of it asks of
// poppler is bounded, before poppler reads it:
// - function-based shadings that poppler's drawing would cover with cells
//   without end, or with millions of them, are written as the same colours
//   on a bounded lattice (boundedFunctionShading);
// - the functions of every other shading are bounded as one drawing of it
//   builds them (every object of a stitching function's tree, shared parts
//   included) and evaluates them (boundedShading);
// wherever a page can draw them: by name with sh, or through a shading
// pattern. A shading whose functions cannot be read, or whose one drawing
// would cost too much, draws nothing.
// - the tint transforms of the colour spaces the page names, and of those
//   of its shadings, images and groups, are bounded likewise; one that
//   cannot be read or costs too much gives zeros at once
//   (boundTintTransforms);
// - transfer functions of graphics states and soft masks that cannot be
//   read or cost too much become the identity.
// What is so left out of the picture is remembered, and can be put back
// (putBackLeftOut) for a copy of the file that is written and not drawn.
// Each shading and function is looked at once per document. Once `cancel`
// is set the guard stops where it is.
class FunctionShadingGuard {
public:
    explicit FunctionShadingGuard(const PDFCancel* cancel = nullptr, qint64 budget = PDFFunctionReader::kBudget);

    // How often a tint transform of a colour space named in resources or by
    // an image is taken to be evaluated (poppler tabulates what it can).
    static constexpr double kMostColourEvaluations = 256;

    // True when a shading or function reachable from the page (its
    // resources, forms, patterns, soft masks, Type 3 fonts and annotation
    // appearances) was rewritten; `leftOut`, when given, is set when one met
    // first on this page was left out of the picture.
    bool disarm(QPDFPageObjectHelper& page, bool* leftOut = nullptr);
    const PDFFunctionReader& functions() const { return m_functions; }
    // Whether anything was left out of the pages so far.
    bool anyLeftOut() const { return !m_leftOut.empty(); }
    // Puts back, in the objects, what was left out of the picture; the
    // lattices written for poppler stay.
    void putBackLeftOut();

private:
    PDFFunctionReader m_functions;
    std::set<QPDFObjGen> m_seen;
    // What each shading met by reference became (a null object: itself).
    std::map<QPDFObjGen, QPDFObjectHandle> m_bounded;
    // Whether each tint transform or transfer function met by reference
    // was kept.
    std::map<QPDFObjGen, bool> m_decided;
    // Shadings met by reference that were left out.
    std::set<QPDFObjGen> m_emptied;
    LeftOutParts m_leftOut;
};

}  // namespace zelvane
