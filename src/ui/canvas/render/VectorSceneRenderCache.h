#pragma once

#include "ElementInk.h"
#include "ImageLRU.h"
#include "SheetLayer.h"
#include "TextLayoutCache.h"
#include "fonts/PrintedLinePlacement.h"
#include "model/VectorPage.h"

#include <QHash>
#include <QImage>
#include <QList>
#include <QObject>
#include <QPainterPath>
#include <QRectF>
#include <QSet>
#include <QThreadPool>
#include <QTransform>
#include <QUuid>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

namespace zelvane {

class PDFCancel;
class PDFDocument;
class PictureBudget;

// One element's outline in page points, built once per page content and
// only transformed when drawn.
struct CachedElementGeometry {
    QUuid id;
    // The element's frame when the entry was built.
    VectorRect frame;
    // Signatures, paths and shapes; text and stamps have none.
    std::optional<QPainterPath> path;
    // The filled heads of line and arrow shapes.
    std::optional<QPainterPath> arrowHeadPath;
};

using ElementGeometries = QHash<QUuid, CachedElementGeometry>;

// An opaque raster of a page's PDF backdrop, in the page's own orientation
// (quarter turns already applied), covering `pageRect` in page points.
struct BackdropTile {
    QImage image;
    QRectF pageRect;
};

// The costly intermediate results of drawing, kept across frames on the
// main thread: the outlines of one page's elements, PDF backdrops rendered
// at the size the screen needs, and decoded signature and stamp artwork.
// Images live in one least-recently-used store bounded in bytes; their keys
// hold on to the bytes they were made from, so a key can never stand for
// other content. Backdrops for the screen are drawn on drawing threads of
// the cache (each with its own PDF document), never on the thread that asks
// for them: the canvas's on one, the miniatures' on another, so that the
// page on the canvas never waits behind a miniature. Meanwhile the nearest
// older raster of the page is drawn scaled, or the picture its card last
// showed, or none. A canvas drawing that a newer request has overtaken is
// given up where it is, and its result dropped. The pages the canvas may
// turn to next are drawn ahead on its thread whenever its own page has
// nothing left to draw.
class VectorSceneRenderCache : public QObject {
    Q_OBJECT

public:
    static constexpr qint64 kDefaultImageBudgetBytes = 192LL * 1024 * 1024;
    // A whole-page backdrop is rendered while its longer side stays within
    // this many pixels; past it the whole page is kept at a lower resolution
    // and only the visible part is rendered sharp.
    static constexpr int kMaxBackdropSide = 4096;
    static constexpr int kOverviewBackdropSide = 2048;
    // Artwork is decoded to at most this many pixels on its longer side.
    static constexpr int kAssetTargetDimension = 720;
    // A backdrop still being drawn after this long is given up: what was
    // drawn by then is shown and backdropCutShort() says so.
    static constexpr int kDrawingBoundMs = 5000;
    // The canvas's pages draw quickly while the last one drawn on its
    // thread took less than this long.
    static constexpr int kQuickDrawingMs = 150;
    // The pictures the cards showed, kept for the canvas, within this many
    // bytes (mostly the very images the cards hold).
    static constexpr qint64 kCardPictureBudgetBytes = 48LL * 1024 * 1024;

    // Images are held within `imageBudgetBytes` and, with `sharedBudget`,
    // within that budget of all the window's picture caches too.
    explicit VectorSceneRenderCache(qint64 imageBudgetBytes = kDefaultImageBudgetBytes, QObject* parent = nullptr,
                                    PictureBudget* sharedBudget = nullptr);
    ~VectorSceneRenderCache() override;

    // The process-wide cache of the window's views.
    static VectorSceneRenderCache& shared();

    // Drops the queued backdrops, gives up those being drawn and waits for
    // their threads to let go of them; with a timeout, at most that long
    // (false when one still draws).
    void stopBackdropWorker();
    bool stopBackdropWorker(int timeoutMs);

    // The outlines of the page's elements by element id, rebuilt when the
    // page, its content revision (the controller's pageRevision(), which
    // never repeats) or its element list differs from the last call. Only
    // one page is held.
    const ElementGeometries& geometries(const VectorPage& page, quint64 contentRevision);

    enum class BackdropWait {
        // The canvas: what is missing is drawn on the canvas's drawing
        // thread (backdropReady() says when), and a raster at another
        // resolution stands in meanwhile. Only the latest such request is
        // drawn: an older one still being drawn is given up.
        allowStale,
        // A miniature: what is missing is drawn on the miniatures' drawing
        // thread, every request, the latest first; a raster at another
        // resolution stands in meanwhile.
        queued,
        // Render what is missing now, on the calling thread (snapshots and
        // tests).
        exact,
    };
    // The rasters to draw for the page's backdrop, in order, each over the
    // previous: the whole page, then sharper visible parts when zoomed far
    // in. `pixelsPerPoint` is the device pixels per page point wanted and
    // `visiblePageRect` the page area on screen. Empty for a page without
    // PDF data or whose PDF or page cannot be read. With `pending`, set to
    // whether a raster still missing is being drawn for it.
    QList<BackdropTile> backdropImages(const VectorPage& page, double pixelsPerPoint, const QRectF& visiblePageRect,
                                       BackdropWait wait = BackdropWait::allowStale, bool* pending = nullptr);

    // A page the canvas may turn to next, and the device pixels per page
    // point it would be shown at there.
    struct AheadOfTurn {
        VectorPage page;
        double pixelsPerPoint = 0;
    };
    // Draws these pages' whole backdrops on the canvas's drawing thread
    // before they are asked for, in the order given, each only while the
    // canvas's own page has nothing left to draw: a request for the canvas's
    // page gives up such a drawing in progress, unless it is of that very
    // raster, which then carries on as the canvas's. A page left out of the
    // next call is dropped, given up where it is being drawn; those still
    // waiting are drawn in the order of the latest call. Pages drawn
    // already at that size are passed over, and those that would not fit
    // in the image budget with the canvas's page (taken to be as large as
    // the first) and the pages before them are left out: drawn, they
    // would push out one another. A page that runs past the
    // drawing bound is kept as far as it was drawn, and backdropCutShort()
    // says so when the canvas first shows it.
    void drawAhead(const QList<AheadOfTurn>& pages);

    // Whether the last backdrop finished on the canvas's drawing thread took
    // less than quickDrawingMs() (false until one has, and always with 0):
    // pages further away are worth drawing ahead only then.
    bool drawsQuickly() const;
    void setQuickDrawingMs(int milliseconds) { m_quickDrawingMs.store(milliseconds); }
    int quickDrawingMs() const { return m_quickDrawingMs.load(); }

    // The picture a card shows of the page (its backdrop drawn in), made
    // for the page's content revision `contentRevision`: the canvas shows
    // it scaled while the page has no raster of its own.
    void keepCardPicture(const VectorPage& page, quint64 contentRevision, const QImage& picture);
    // That picture, over the whole page, while it was made for this
    // revision; nothing otherwise.
    std::optional<BackdropTile> cardPicture(const VectorPage& page, quint64 contentRevision);
    // The rasters to draw for the canvas's page (backdropImages()), where
    // its whole page is not drawn at `pixelsPerPoint` yet, with the picture
    // at hand nearest to that resolution standing in for it: an older
    // raster or the picture its card showed (for content revision
    // `contentRevision`).
    QList<BackdropTile> canvasBackdrop(const VectorPage& page, quint64 contentRevision, double pixelsPerPoint,
                                       const QRectF& visiblePageRect, BackdropWait wait, bool* pending = nullptr);

    // Whether the raster of the page's whole backdrop at `pixelsPerPoint`
    // is kept (as backdropImages() would first look for it).
    bool hasWholeBackdrop(const VectorPage& page, double pixelsPerPoint) const;

    // The decoded artwork of a signature or stamp; a null image when the
    // bytes cannot be decoded.
    QImage assetImage(const QByteArray& data, const std::optional<QString>& ext, bool removeWhiteBackground);

    // An element's outline and arrow heads in page points.
    static std::pair<std::optional<QPainterPath>, std::optional<QPainterPath>> buildPageSpacePath(
        const VectorElement& element);
    // The same as the entry geometries() keeps for it.
    static CachedElementGeometry buildGeometry(const VectorElement& element);

    // How the page's PDF printed the line a changed PDF text element was
    // made from, as the export draws it (PDFCodec::printedLineFor); null
    // when the element is not drawn over a printed line. Looked up once per
    // element, text and backdrop page: the backdrop's text is not read
    // again until one of them changes.
    const PDFCodec::PrintedLine* printedLine(const VectorPage& page, const VectorElement& element);
    // Where an untouched PDF text element printed, which the masks of
    // changed neighbours leave in sight (PDFCodec::keptPlaces), looked up
    // once per element, text and backdrop page alike.
    const QList<QRectF>& keptPlaces(const VectorPage& page, const VectorElement& element);
    // The places of the untouched lines of `page` under `masks`
    // (PDFCodec::keptLinesUnder), mapped by `toPaint`: what the masks leave
    // in sight.
    QList<QRectF> keptPlacesUnder(const VectorPage& page, const QList<MaskRect>& masks, const QTransform& toPaint);
    // The page's filtered backdrop (PDFCodec::filteredBackdropPDF) drawn at
    // `pixelsPerPoint` over at least the part of
    // PDFCodec::filteredBackdropArea that lies in `visiblePageRect`, to be
    // drawn over the backdrop as printed, on paper; empty when the page has
    // none. Made on the calling thread and kept for the page's masks as
    // they are.
    QList<BackdropTile> filteredBackdrop(const VectorPage& page, double pixelsPerPoint, const QRectF& visiblePageRect);

    // Where the elements of one block of a page's element list may paint,
    // all together, and whether any of them is PDF text: looked up by the
    // block's storage, so that a scene redrawing a small part of a large
    // page passes over the blocks that cannot reach it. The block is held
    // meanwhile, so that its storage cannot come to hold other elements.
    struct BlockInk {
        QList<VectorElement> block;
        ElementInk ink;
        bool hasPDFText = false;
    };
    const BlockInk& blockInk(const ElementList& elements, qsizetype block);

    // Where the elements whose ids are in `selection` lie in `elements`, in
    // list order (the scene draws their frames): found again only where the
    // list or the selection changed since the last call, as long as the
    // list is the one whose outlines are held and its ids are its own.
    const QList<qsizetype>& selectedPlaces(const ElementList& elements, const QSet<QUuid>& selection);

    // Laid-out text of elements, badges and labels.
    TextLayoutCache& textLayouts() { return m_textLayouts; }
    // Lets go of the outlines of the page and the sheet drawn from them,
    // after a drawing that ran out of memory: they are built again when
    // next asked for.
    void forgetOutlines();
    // Fonts may have changed (another document was opened): text is laid
    // out again.
    void forgetFonts() { m_textLayouts.forgetFonts(); }
    // Lets go of everything made for pages whose PDF is none of these
    // pages' (a document that was replaced): its backdrops, its opened PDF,
    // its printed lines, the outlines and kept sheet drawings.
    void releaseOtherDocuments(const QList<VectorPage>& pages);

    // The last frame's sheet content, for the scene drawing: the whole
    // sheet, or what lies under and over the elements being dragged.
    enum class SheetPart { whole, underLive, overLive };
    SheetLayer& sheetLayer(SheetPart part = SheetPart::whole) { return m_sheetLayers[int(part)]; }
    LiveLayer& liveLayer() { return m_liveLayer; }
    // A sheet layer was left drawn in part by the last frame, or the
    // outlines of the page are not all built yet: another frame will
    // carry on.
    bool hasUnfinishedSheet() const;

    // How long a backdrop may be drawn (kDrawingBoundMs unless set).
    void setDrawingBoundMs(int milliseconds) { m_drawingBoundMs.store(milliseconds); }
    int drawingBoundMs() const { return m_drawingBoundMs.load(); }

    qint64 imageBytes() const { return m_images.bytes(); }
    qint64 imageBudgetBytes() const { return m_images.budget(); }
    // Waits until the drawing threads have nothing left to do, then
    // delivers what they made (for tests and benchmarks).
    void waitForBackdropWorker();
    // Whether a drawing asked for is still queued or being drawn; once not,
    // what was drawn waits in the event queue to be delivered.
    bool isDrawing() const { return m_jobsUnderWay.load() > 0; }

    // Called just before each backdrop is drawn, on the thread that draws
    // it, with the cancel that gives that drawing up: lets a test hold a
    // drawing there for as long as it likes. None by default.
    using DrawingGate = std::function<void(const PDFCancel&)>;
    void setDrawingGate(DrawingGate gate);

    // What a backdrop raster is made from (defined with the cache).
    struct BackdropSource;
    // The PDF last opened by one thread of the cache, kept for its next
    // page. Each thread has its own: PDF documents are not thread-safe.
    struct OpenedPDF {
        QByteArray data;
        std::shared_ptr<PDFDocument> document;
        // Set when a drawing of the document runs past the bound; the
        // document is then opened again for the next one.
        std::shared_ptr<PDFCancel> cancel;
    };
    // What became of a drawing: image, drawn whole; cutShort, drawn as far
    // as the drawing bound let it; unreadable, no such PDF or page; failed,
    // nothing drawn (given up, or a picture too large).
    enum class RenderOutcome { image, cutShort, unreadable, failed };

signals:
    // A backdrop rendered on the worker has been stored: views redraw.
    void backdropReady();
    // A backdrop ran past the drawing bound: it was stored as far as it
    // had been drawn.
    void backdropCutShort();

private:

    std::optional<BackdropTile> findBackdrop(const BackdropSource& source, const QSize& fullPixels,
                                             const QRect& pixelRect) const;
    std::optional<BackdropTile> nearestBackdrop(const BackdropSource& source, const QSize& fullPixels) const;
    bool hasFailed(const BackdropSource& source) const;
    std::optional<BackdropTile> renderNow(const BackdropSource& source, const QSize& fullPixels,
                                          const QRect& pixelRect);
    // Asks the canvas's drawing thread for a raster, giving up the one it
    // draws for an older request.
    void schedule(const BackdropSource& source, const QSize& fullPixels, const QRect& pixelRect);
    // The source of a page's backdrop at `pixelsPerPoint`, its size in
    // pixels and that of its whole raster (capped at the overview's size
    // for huge pages); nothing for a page without a readable backdrop at
    // that size.
    struct PageBackdrop;
    std::optional<PageBackdrop> pageBackdrop(const VectorPage& page, double pixelsPerPoint) const;
    // Gives up the drawings ahead under way: the canvas's page comes first.
    void dropRunningDrawingsAhead();
    // Asks the miniatures' drawing thread for a raster, before the others
    // still queued: the cards that came into view last are drawn first.
    void queueMiniature(const BackdropSource& source, const QSize& fullPixels, const QRect& pixelRect);
    void store(const BackdropSource& source, const QSize& fullPixels, const QRect& pixelRect, const QImage& image);
    // Keeps what a drawing gave (or that the PDF cannot be read); false
    // when nothing was kept.
    // A raster cut short is said at once, unless `sayCutShort` is off.
    bool accept(const BackdropSource& source, const QSize& fullPixels, const QRect& pixelRect, RenderOutcome outcome,
                const QImage& image, bool sayCutShort = true);
    void deliver(quint64 generation, const BackdropSource& source, const QSize& fullPixels, const QRect& pixelRect,
                 RenderOutcome outcome, const QImage& image);
    // Every request still queued is dropped and every drawing in progress
    // given up.
    void dropAllDrawings();
    // One drawing thread and what it draws with (defined with the cache).
    struct DrawingLane;
    // Draws on `lane`'s thread unless `stale()`; the drawing can be given
    // up from the main thread while `stale()` holds (DrawingLane).
    // `begins` is told when the drawing itself begins.
    std::pair<RenderOutcome, QImage> drawOnLane(DrawingLane& lane, const std::function<bool()>& stale,
                                      const BackdropSource& source, const QSize& fullPixels, const QRect& pixelRect,
                                      const std::function<void()>& begins = {});
    // Queues the drawing ahead of one page's whole raster on the canvas's
    // thread.
    void queueAhead(const BackdropSource& source, const QSize& fullPixels);

    std::optional<QUuid> m_cachedPageID;
    quint64 m_cachedRevision = 0;
    ElementList m_cachedElements;
    ElementGeometries m_cachedGeometries;
    // Builds more of the outlines of m_cachedElements (all of them for a
    // page of few elements).
    void continueGeometries();
    static constexpr qsizetype kGeometryBudgetElements = 50000;
    static constexpr qint64 kGeometryMilliseconds = 30;
    // The next element whose outline is to be built; -1 once all are.
    qsizetype m_nextGeometry = -1;
    // Brings the outlines of m_cachedElements up to `elements` when few
    // changed; false (nothing done) when the page is better built whole.
    bool updateGeometries(const ElementList& elements);

    struct PrintedEntry {
        QByteArray pdfData;
        qint64 pdfPageIndex = 0;
        qint64 pdfRotation = 0;
        TextPayload text;
        std::optional<PDFCodec::PrintedLine> printed;
    };
    QHash<QUuid, PrintedEntry> m_printedLines;
    struct KeptInkEntry {
        QByteArray pdfData;
        qint64 pdfPageIndex = 0;
        qint64 pdfRotation = 0;
        TextPayload text;
        QList<QRectF> ink;
    };
    QHash<QUuid, KeptInkEntry> m_keptInk;
    // The filtered backdrops of the last pages asked, by page id, each for
    // the page's masks as they were, and its last drawing.
    struct FilteredBackdrop {
        QByteArray pdfData;
        qint64 pdfPageIndex = 0;
        qint64 pdfRotation = 0;
        double width = 0;
        double height = 0;
        QList<MaskRect> masks;
        std::shared_ptr<PDFDocument> document;
        // Its last drawings (the canvas's and a miniature's), the latest first.
        QList<BackdropTile> drawn;
        QList<double> drawnPixelsPerPoint;
    };
    QHash<QUuid, FilteredBackdrop> m_filtered;
    QHash<const VectorElement*, BlockInk> m_blockInks;
    struct SelectedPlaces {
        ElementList elements;
        QSet<QUuid> selection;
        QList<qsizetype> places;
    };
    std::optional<SelectedPlaces> m_selectedPlaces;

    ImageLRU m_images;
    PictureBudget* m_sharedBudget = nullptr;
    TextLayoutCache m_textLayouts;
    SheetLayer m_sheetLayers[3];
    LiveLayer m_liveLayer;
    // For drawings on the main thread (BackdropWait::exact).
    OpenedPDF m_mainDocument;
    // On the canvas's thread, its page's drawing is taken before those
    // ahead of a turn.
    static constexpr int kCanvasPagePriority = 1;
    static constexpr int kDrawingAheadPriority = 0;
    std::unique_ptr<DrawingLane> m_canvasLane;
    std::unique_ptr<DrawingLane> m_miniatureLane;
    std::atomic<quint64> m_latestJob{0};
    std::atomic<int> m_jobsUnderWay{0};
    // Canvas page requests queued on the canvas's thread and not yet begun.
    std::atomic<int> m_canvasPagesWaiting{0};
    std::atomic<int> m_drawingBoundMs{kDrawingBoundMs};
    QByteArray m_pendingKey;
    // The miniature requests queued or being drawn, by tile key: the PDF
    // they draw and the flag that drops them.
    struct QueuedMiniature {
        QByteArray pdf;
        std::shared_ptr<std::atomic<bool>> dropped;
    };
    QHash<QByteArray, QueuedMiniature> m_queuedMiniatures;
    // Rises with each miniature asked for: the latest is taken first.
    int m_miniatureOrder = 0;
    // The drawings ahead of a turn queued or being drawn on the canvas's
    // thread, by tile key: the PDF they draw, the flag that drops them and
    // whether their drawing has begun (a job only queued, or taken from the
    // queue but not drawing yet, has not).
    struct DrawingAhead {
        QByteArray pdf;
        std::shared_ptr<std::atomic<bool>> dropped;
        std::shared_ptr<std::atomic<bool>> begun;
    };
    QHash<QByteArray, DrawingAhead> m_drawingsAhead;
    // The keys of m_drawingsAhead in the order they were queued.
    QList<QByteArray> m_aheadOrder;
    // Rasters whose drawing ahead ran past the drawing bound.
    QSet<QByteArray> m_tooSlowAhead;
    // Of those, the ones kept as far as they were drawn whose being cut
    // short has not been said yet.
    QSet<QByteArray> m_cutShortUnsaid;
    std::atomic<int> m_quickDrawingMs{kQuickDrawingMs};
    // How long the last drawing finished on the canvas's thread took; -1
    // before any.
    std::atomic<qint64> m_lastCanvasDrawingMs{-1};
    // The cards' pictures by page id, with the content revision they show.
    ImageLRU m_cardPictures{kCardPictureBudgetBytes};
    DrawingGate drawingGate() const;
    mutable std::mutex m_gateLock;
    DrawingGate m_drawingGate;
};

}  // namespace zelvane
