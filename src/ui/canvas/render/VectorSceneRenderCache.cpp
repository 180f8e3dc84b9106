#include "VectorSceneRenderCache.h"

#include "MemoryReserve.h"
#include "ThreadHandOver.h"
#include "PictureBudget.h"

#include "render/PageRenderer.h"
#include "export/PDFExport.h"

#include "render/ArtworkRenderer.h"
#include "pdf/PDFCancel.h"
#include "pdf/PDFDocument.h"
#include "pdf/PDFDrawingDeadline.h"
#include "render/ElementRenderer.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QPainter>
#include <QSet>
#include <QtEndian>
#include <algorithm>
#include <new>
#include <cmath>
#include <memory>

namespace zelvane {

// What a backdrop is made from: the PDF bytes (named by address and kept
// alive by every entry made from them), the page of that PDF, the page's
// quarter turn and its sides.
struct VectorSceneRenderCache::BackdropSource {
    QByteArray pdf;
    qint64 pageIndex = 0;
    qint64 turn = 0;
    double width = 0;
    double height = 0;

    QByteArray key() const
    {
        QByteArray key("pdf:");
        appendRaw(key, quintptr(pdf.constData()));
        appendRaw(key, qint64(pdf.size()));
        appendRaw(key, pageIndex);
        appendRaw(key, turn);
        appendRaw(key, width);
        appendRaw(key, height);
        return key;
    }

    template <class T>
    static void appendRaw(QByteArray& out, const T& value)
    {
        out.append(reinterpret_cast<const char*>(&value), sizeof value);
    }
};

struct VectorSceneRenderCache::PageBackdrop {
    BackdropSource source;
    // The page's size in pixels, and its whole raster's.
    QSize full;
    QSize whole;
};

namespace {

using BackdropSource = VectorSceneRenderCache::BackdropSource;

QByteArray tileKey(const QByteArray& sourceKey, const QSize& fullPixels, const QRect& pixelRect)
{
    QByteArray key = sourceKey;
    for (const int v : {fullPixels.width(), fullPixels.height(), pixelRect.x(), pixelRect.y(), pixelRect.width(),
                        pixelRect.height()})
        BackdropSource::appendRaw(key, v);
    return key;
}

// The same bytes are shared by every page of a document, so comparing where
// they live is enough (and constant time).
bool sameBytes(const QByteArray& a, const QByteArray& b)
{
    return a.constData() == b.constData() && a.size() == b.size();
}

QByteArray failureKey(const QByteArray& sourceKey)
{
    return sourceKey + QByteArrayLiteral("!unreadable");
}

std::shared_ptr<PDFDocument> openThroughSlot(VectorSceneRenderCache::OpenedPDF& slot, const QByteArray& data)
{
    if (slot.document && sameBytes(data, slot.data)) {
        if (!slot.cancel || !slot.cancel->isCancelled())
            return slot.document;
        // A document whose drawing was given up reads nothing more of its
        // file: the next drawing takes another over the same file.
        auto cancel = std::make_shared<PDFCancel>();
        if (std::shared_ptr<PDFDocument> again = slot.document->reopen(cancel)) {
            slot.document = std::move(again);
            slot.cancel = std::move(cancel);
            return slot.document;
        }
    }
    slot.cancel = std::make_shared<PDFCancel>();
    slot.document = PDFDocument::open(data, nullptr, nullptr, slot.cancel);
    slot.data = slot.document ? data : QByteArray();
    return slot.document;
}

using RenderOutcome = VectorSceneRenderCache::RenderOutcome;

// Counts a drawing job as under way until it has handed over its result.
class JobUnderWay {
public:
    explicit JobUnderWay(std::atomic<int>& count) : m_count(count) {}
    ~JobUnderWay() { --m_count; }
    JobUnderWay(const JobUnderWay&) = delete;
    JobUnderWay& operator=(const JobUnderWay&) = delete;

private:
    std::atomic<int>& m_count;
};

// Renders the part `pixelRect` of the page's backdrop laid over a page of
// `fullPixels`, on opaque white, in the page's own orientation. Once the
// page is found, `beforeDrawing` is told the cancel that gives the drawing
// up; when it answers false, nothing is drawn.
std::pair<RenderOutcome, QImage> renderBackdropPixels(
    VectorSceneRenderCache::OpenedPDF& slot, const BackdropSource& source, const QSize& fullPixels,
    const QRect& pixelRect, int boundMs,
    const std::function<bool(const std::shared_ptr<PDFCancel>&)>& beforeDrawing = {})
{
    const std::shared_ptr<PDFDocument> document = openThroughSlot(slot, source.pdf);
    const qint64 index = std::max<qint64>(source.pageIndex, 0);
    if (!document || index >= document->pageCount())
        return {RenderOutcome::unreadable, QImage()};
    const int pageIndex = int(index);
    if (beforeDrawing && !beforeDrawing(slot.cancel))
        return {RenderOutcome::failed, QImage()};

    VectorPage turned;
    turned.width = source.width;
    turned.height = source.height;
    turned.pdfRotation = source.turn;
    const bool sideways = normalizedQuarterTurn(source.turn) % 180 != 0;
    const double unturnedW = sideways ? source.height : source.width;
    const double unturnedH = sideways ? source.width : source.height;

    // The wanted part in page points, then on the unturned page, then in
    // the PDF's user space (y up from the media box's bottom).
    const double sx = source.width / fullPixels.width();
    const double sy = source.height / fullPixels.height();
    const QRectF onPage(pixelRect.x() * sx, pixelRect.y() * sy, pixelRect.width() * sx, pixelRect.height() * sy);
    const QRectF unturned = turned.backdropTransform().inverted().mapRect(onPage);
    const QRectF media = document->mediaBox(pageIndex);
    const double ux = media.width() / std::max(unturnedW, 1e-9);
    const double uy = media.height() / std::max(unturnedH, 1e-9);
    const QRectF box(media.x() + unturned.x() * ux, media.y() + media.height() - unturned.bottom() * uy,
                     unturned.width() * ux, unturned.height() * uy);
    const QSize pixels = sideways ? pixelRect.size().transposed() : pixelRect.size();

    QImage drawn;
    bool cutShort = false;
    {
        // Past the bound the document stops reading its file, so poppler
        // ends the page at the next object it fetches.
        PDFDrawingDeadline deadline(*slot.cancel, boundMs);
        drawn = document->renderBox(pageIndex, box, pixels);
        cutShort = deadline.end();
    }
    if (drawn.isNull() && !cutShort)
        return {RenderOutcome::failed, QImage()};
    QImage paper(pixels, QImage::Format_RGB32);
    paper.fill(Qt::white);
    if (!drawn.isNull()) {
        QPainter painter(&paper);
        painter.drawImage(0, 0, drawn);
    }
    const qint64 turn = normalizedQuarterTurn(source.turn);
    if (turn != 0)
        paper = paper.transformed(QTransform().rotate(double(turn)));
    return {cutShort ? RenderOutcome::cutShort : RenderOutcome::image, paper};
}

BackdropTile tileOf(const ImageLRUEntry& entry, const BackdropSource& source)
{
    const double sx = source.width / entry.fullPixels.width();
    const double sy = source.height / entry.fullPixels.height();
    const QRect& r = entry.pixelRect;
    return {entry.image, QRectF(r.x() * sx, r.y() * sy, r.width() * sx, r.height() * sy)};
}

// Whole pixels for a side of `points` at `pixelsPerPoint`, at least 1;
// nothing when the product is not a usable number.
std::optional<int> pixelSide(double points, double pixelsPerPoint)
{
    const double pixels = std::round(points * pixelsPerPoint);
    if (!std::isfinite(pixels) || pixels > 1e9)
        return std::nullopt;
    return std::max(1, int(pixels));
}

}  // namespace

// One drawing thread of the cache: its jobs run one at a time and draw
// with the lane's own PDF document. The drawing in progress can be given up
// from the main thread once it is stale: the cancel of the lane's document
// is then set, the drawing ends where it is, and the document is opened
// again for the next one.
struct VectorSceneRenderCache::DrawingLane {
    QThreadPool pool;
    // Used only by the lane's jobs.
    OpenedPDF document;
    std::mutex lock;
    // The drawing in progress, if any: what gives it up, and whether it is
    // still wanted.
    std::shared_ptr<PDFCancel> drawing;
    std::function<bool()> drawingStale;

    DrawingLane() { pool.setMaxThreadCount(1); }

    void giveUpStaleDrawing()
    {
        std::lock_guard hold(lock);
        if (drawing && drawingStale && drawingStale())
            drawing->cancel();
    }
};

VectorSceneRenderCache::VectorSceneRenderCache(qint64 imageBudgetBytes, QObject* parent, PictureBudget* sharedBudget)
    : QObject(parent), m_images(imageBudgetBytes, sharedBudget), m_sharedBudget(sharedBudget),
      m_canvasLane(std::make_unique<DrawingLane>()),
      m_miniatureLane(std::make_unique<DrawingLane>())
{
}

VectorSceneRenderCache::~VectorSceneRenderCache()
{
    // Queued jobs see that they are stale and end at once, the drawings in
    // progress are given up; the lanes' documents then go with the cache,
    // on this thread.
    dropAllDrawings();
    m_canvasLane->pool.waitForDone();
    m_miniatureLane->pool.waitForDone();
}

VectorSceneRenderCache& VectorSceneRenderCache::shared()
{
    static VectorSceneRenderCache cache(kDefaultImageBudgetBytes, nullptr, &PictureBudget::shared());
    // A backdrop still drawn when the application goes would paint while
    // Qt's own state is being torn down: the worker is stopped with the
    // application, before the statics go.
    static const bool stopsWithTheApplication = [] {
        qAddPostRoutine([] { cache.stopBackdropWorker(); });
        return true;
    }();
    Q_UNUSED(stopsWithTheApplication);
    return cache;
}

void VectorSceneRenderCache::dropAllDrawings()
{
    ++m_latestJob;
    m_pendingKey.clear();
    for (const QueuedMiniature& queued : std::as_const(m_queuedMiniatures))
        queued.dropped->store(true);
    m_queuedMiniatures.clear();
    for (const DrawingAhead& ahead : std::as_const(m_drawingsAhead))
        ahead.dropped->store(true);
    m_drawingsAhead.clear();
    m_aheadOrder.clear();
    m_canvasLane->giveUpStaleDrawing();
    m_miniatureLane->giveUpStaleDrawing();
}

void VectorSceneRenderCache::stopBackdropWorker()
{
    dropAllDrawings();
    m_canvasLane->pool.waitForDone();
    m_miniatureLane->pool.waitForDone();
}

bool VectorSceneRenderCache::stopBackdropWorker(int timeoutMs)
{
    dropAllDrawings();
    const QDeadlineTimer deadline(timeoutMs);
    return m_canvasLane->pool.waitForDone(timeoutMs)
           && m_miniatureLane->pool.waitForDone(int(std::max<qint64>(deadline.remainingTime(), 0)));
}

void VectorSceneRenderCache::setDrawingGate(DrawingGate gate)
{
    std::lock_guard hold(m_gateLock);
    m_drawingGate = std::move(gate);
}

VectorSceneRenderCache::DrawingGate VectorSceneRenderCache::drawingGate() const
{
    std::lock_guard hold(m_gateLock);
    return m_drawingGate;
}

void VectorSceneRenderCache::releaseOtherDocuments(const QList<VectorPage>& pages)
{
    QSet<const char*> kept;
    for (const VectorPage& page : pages) {
        if (page.pdfPageData)
            kept.insert(page.pdfPageData->constData());
    }
    const auto gone = [&kept](const QByteArray& data) { return !data.isEmpty() && !kept.contains(data.constData()); };
    // Backdrops are grouped by their source; artwork has no group and may
    // serve any document.
    m_images.removeIf([&](const QByteArray& key, const ImageLRUEntry& entry) {
        return (!entry.group.isEmpty() || key.endsWith(failureKey({}))) && gone(entry.pinned);
    });
    if (gone(m_mainDocument.data)) {
        // Freeing a PDF of thousands of pages takes a while: a drawing
        // thread lets it go, after the job it may be drawing.
        m_canvasLane->pool.start(
            handedOver([document = std::move(m_mainDocument.document)]() mutable { document.reset(); }));
        m_mainDocument = {};
    }
    // Miniatures of pages that went are not drawn.
    for (auto it = m_queuedMiniatures.begin(); it != m_queuedMiniatures.end();) {
        if (gone(it->pdf)) {
            it->dropped->store(true);
            it = m_queuedMiniatures.erase(it);
        } else {
            ++it;
        }
    }
    m_miniatureLane->giveUpStaleDrawing();
    m_tooSlowAhead.clear();
    m_cutShortUnsaid.clear();
    QSet<QByteArray> pageIDs;
    for (const VectorPage& page : pages)
        pageIDs.insert(page.id.toRfc4122());
    m_cardPictures.removeIf([&pageIDs](const QByteArray& key, const ImageLRUEntry&) { return !pageIDs.contains(key); });
    for (auto it = m_drawingsAhead.begin(); it != m_drawingsAhead.end();) {
        if (gone(it->pdf)) {
            // Asked for by the canvas meanwhile: asked for again if wanted.
            if (it.key() == m_pendingKey)
                m_pendingKey.clear();
            it->dropped->store(true);
            it = m_drawingsAhead.erase(it);
        } else {
            ++it;
        }
    }
    m_canvasLane->giveUpStaleDrawing();
    m_printedLines.removeIf([&](decltype(m_printedLines)::iterator entry) { return gone(entry->pdfData); });
    m_keptInk.removeIf([&](decltype(m_keptInk)::iterator entry) { return gone(entry->pdfData); });
    m_filtered.removeIf([&](decltype(m_filtered)::iterator entry) { return gone(entry->pdfData); });
    m_blockInks.clear();
    m_selectedPlaces.reset();
    m_cachedPageID.reset();
    m_cachedElements.clear();
    m_cachedGeometries.clear();
    m_nextGeometry = -1;
    for (SheetLayer& layer : m_sheetLayers)
        layer = {};
    m_liveLayer = {};
}

bool VectorSceneRenderCache::hasUnfinishedSheet() const
{
    return m_nextGeometry >= 0 || std::any_of(std::begin(m_sheetLayers), std::end(m_sheetLayers),
                       [](const SheetLayer& layer) { return layer.unfinished(); });
}

// ---- Element outlines --------------------------------------------------------

const ElementGeometries& VectorSceneRenderCache::geometries(const VectorPage& page, quint64 contentRevision)
{
    // The element list is compared as well: a list held here compares in
    // constant time while the document still shares it, and it guards
    // callers whose revisions can repeat (a document's own revision comes
    // back with undo or a file opened again).
    if (m_cachedPageID == page.id && m_cachedRevision == contentRevision && m_cachedElements == page.elements) {
        continueGeometries();
        return m_cachedGeometries;
    }
    if (m_cachedPageID == page.id && updateGeometries(page.elements)) {
        m_cachedRevision = contentRevision;
        m_cachedElements = page.elements;
        continueGeometries();
        return m_cachedGeometries;
    }
    m_cachedPageID = page.id;
    m_cachedRevision = contentRevision;
    m_cachedElements = page.elements;
    m_cachedGeometries = ElementGeometries();
    m_cachedGeometries.reserve(page.elements.size());
    m_nextGeometry = 0;
    continueGeometries();
    return m_cachedGeometries;
}

void VectorSceneRenderCache::forgetOutlines()
{
    m_cachedPageID.reset();
    m_cachedRevision = 0;
    m_cachedElements = ElementList();
    m_cachedGeometries = ElementGeometries();
    m_nextGeometry = -1;
    for (SheetLayer& layer : m_sheetLayers)
        layer = SheetLayer();
}

CachedElementGeometry VectorSceneRenderCache::buildGeometry(const VectorElement& element)
{
    auto [path, heads] = buildPageSpacePath(element);
    return CachedElementGeometry{element.id, element.frame, std::move(path), std::move(heads)};
}

void VectorSceneRenderCache::continueGeometries()
{
    if (m_nextGeometry < 0)
        return;
    // The outlines of a page of very many elements are built over several
    // calls, in page order, about kGeometryMilliseconds at a time; an
    // element still without one is drawn from its own outline meanwhile.
    const qsizetype count = m_cachedElements.size();
    // The table of outlines cannot fail to grow once it grows: that would
    // end the program. Without room for the outlines left to build, none
    // is built, and the drawing fails as any that runs out of memory.
    if (!MemoryReserve::roomFor(size_t(count - m_nextGeometry) * MemoryReserve::kBytesPerShownElement))
        throw std::bad_alloc();
    const bool budgeted = count > kGeometryBudgetElements;
    QElapsedTimer spent;
    spent.start();
    auto it = std::as_const(m_cachedElements).begin() + m_nextGeometry;
    for (qsizetype i = m_nextGeometry; i < count; ++it) {
        m_cachedGeometries.insert(it->id, buildGeometry(*it));
        ++i;
        if (budgeted && i % 1024 == 0 && spent.elapsed() >= kGeometryMilliseconds && i < count) {
            m_nextGeometry = i;
            return;
        }
    }
    m_nextGeometry = -1;
}

bool VectorSceneRenderCache::updateGeometries(const ElementList& elements)
{
    // Only the run between what the lists keep equal at both ends is built
    // again; an edit of one element of a large page builds one outline. A
    // page whose outlines are still being built keeps those it has: the
    // build carries on after them.
    const ElementList& before = m_cachedElements;
    const qsizetype built = m_nextGeometry < 0 ? before.size() : m_nextGeometry;
    // Only while every element built has an id of its own (one outline
    // each).
    if (m_cachedGeometries.size() != built)
        return false;
    const ElementList::ChangedRun changed = ElementList::changedRun(before, elements);
    const qsizetype same = changed.start;
    const qsizetype oldEnd = changed.oldEnd;
    const qsizetype newEnd = changed.newEnd;
    // A large change is built whole (the hash is then built at its size).
    if (changed.size() > elements.size() / 2 + 64)
        return false;
    // Nothing of the changed run was built yet: the build goes on over the
    // new list, in order, from where it was.
    if (m_nextGeometry >= 0 && built <= same)
        return true;
    QSet<QUuid> gone;
    for (qsizetype i = same; i < std::min(oldEnd, built); ++i)
        gone.insert(before.at(i).id);
    QSet<QUuid> added;
    for (qsizetype i = same; i < newEnd; ++i) {
        const QUuid& id = elements.at(i).id;
        // An id found twice on the page keeps the outline of its last
        // element only when the whole page is built in order.
        if (added.contains(id) || (!gone.contains(id) && m_cachedGeometries.contains(id)))
            return false;
        added.insert(id);
    }
    for (const QUuid& id : std::as_const(gone))
        m_cachedGeometries.remove(id);
    for (qsizetype i = same; i < newEnd; ++i) {
        const VectorElement& element = elements.at(i);
        m_cachedGeometries.insert(element.id, buildGeometry(element));
    }
    if (m_nextGeometry >= 0) {
        // What was built after the changed run keeps its outlines; the run
        // itself is built now.
        m_nextGeometry = built >= oldEnd ? built + (newEnd - oldEnd) : newEnd;
        if (m_nextGeometry >= elements.size())
            m_nextGeometry = -1;
    }
    return true;
}

const VectorSceneRenderCache::BlockInk& VectorSceneRenderCache::blockInk(const ElementList& elements,
                                                                         qsizetype block)
{
    const QList<VectorElement>& items = elements.block(block);
    if (const auto found = m_blockInks.constFind(items.constData()); found != m_blockInks.constEnd())
        return *found;
    // The blocks of lists no longer drawn go now and then.
    if (m_blockInks.size() > 2 * elements.blockCount() + 256) {
        QSet<const VectorElement*> current;
        for (qsizetype b = 0; b < elements.blockCount(); ++b)
            current.insert(elements.block(b).constData());
        m_blockInks.removeIf([&current](decltype(m_blockInks)::iterator entry) { return !current.contains(entry.key()); });
    }
    BlockInk entry;
    entry.block = items;
    for (const VectorElement& element : items) {
        std::optional<QRectF> outline;
        if (ElementInk::hasOutlineBeyondFrame(element)) {
            const auto cached = m_cachedGeometries.constFind(element.id);
            if (cached != m_cachedGeometries.constEnd() && cached->frame == element.frame) {
                if (cached->path)
                    outline = cached->path->boundingRect();
            } else if (const auto path = buildPageSpacePath(element).first) {
                outline = path->boundingRect();
            }
        }
        entry.ink.unite(ElementInk::of(element, outline));
        entry.hasPDFText = entry.hasPDFText || element.isPDFText();
    }
    return *m_blockInks.insert(items.constData(), std::move(entry));
}

const QList<qsizetype>& VectorSceneRenderCache::selectedPlaces(const ElementList& elements,
                                                               const QSet<QUuid>& selection)
{
    if (m_selectedPlaces && m_selectedPlaces->selection == selection && m_selectedPlaces->elements == elements)
        return m_selectedPlaces->places;
    const auto found = [&]() -> std::optional<QList<qsizetype>> {
        if (!m_selectedPlaces)
            return std::nullopt;
        // Every id once on the page: a chosen id found in the changed run
        // is nowhere else.
        if (m_nextGeometry >= 0 || !(m_cachedElements == elements) || m_cachedGeometries.size() != elements.size())
            return std::nullopt;
        constexpr qsizetype kMostChanged = 4096;
        const SelectedPlaces& was = *m_selectedPlaces;
        const ElementList& before = was.elements;
        const ElementList::ChangedRun changed = ElementList::changedRun(before, elements);
        const qsizetype same = changed.start;
        const qsizetype oldEnd = changed.oldEnd;
        const qsizetype newEnd = changed.newEnd;
        if (changed.size() > kMostChanged || selection.size() > kMostChanged ||
            was.selection.size() > kMostChanged)
            return std::nullopt;
        QSet<QUuid> unseen;
        for (const QUuid& id : selection) {
            if (!was.selection.contains(id))
                unseen.insert(id);
        }
        QList<qsizetype> places;
        qsizetype k = 0;
        for (; k < was.places.size() && was.places[k] < same; ++k) {
            if (selection.contains(before.at(was.places[k]).id))
                places.append(was.places[k]);
        }
        auto element = elements.begin() + same;
        for (qsizetype i = same; i < newEnd; ++i, ++element) {
            if (selection.contains(element->id)) {
                places.append(i);
                unseen.remove(element->id);
            }
        }
        for (; k < was.places.size(); ++k) {
            const qsizetype p = was.places[k];
            if (p >= oldEnd && selection.contains(before.at(p).id))
                places.append(p + (newEnd - oldEnd));
        }
        // A newly chosen element elsewhere is looked for over the page.
        if (!unseen.isEmpty())
            return std::nullopt;
        return places;
    }();
    QList<qsizetype> places;
    if (found) {
        places = *found;
    } else if (!selection.isEmpty()) {
        qsizetype i = 0;
        for (const VectorElement& element : elements) {
            if (selection.contains(element.id))
                places.append(i);
            ++i;
        }
    }
    m_selectedPlaces = SelectedPlaces{elements, selection, std::move(places)};
    return m_selectedPlaces->places;
}

// ---- Printed lines under edited PDF text ----------------------------------

const PDFCodec::PrintedLine* VectorSceneRenderCache::printedLine(const VectorPage& page, const VectorElement& element)
{
    const TextPayload* text = element.text();
    if (!page.pdfPageData || !text || !text->isPDFExtracted || !element.hasModifiedPDFText())
        return nullptr;
    const QByteArray& data = *page.pdfPageData;
    const auto found = m_printedLines.constFind(element.id);
    if (found != m_printedLines.constEnd() && sameBytes(found->pdfData, data) && found->pdfPageIndex == page.pdfPageIndex
        && found->pdfRotation == page.pdfRotation && found->text == *text)
        return found->printed ? &*found->printed : nullptr;
    // Entries of closed documents or deleted elements are dropped now and
    // then; each is small, but the bytes it holds on to are not.
    if (m_printedLines.size() >= 1024)
        m_printedLines.clear();
    const auto stored = m_printedLines.insert(
        element.id,
        PrintedEntry{data, page.pdfPageIndex, page.pdfRotation, *text, PDFCodec::printedLineFor(page, element)});
    return stored->printed ? &*stored->printed : nullptr;
}

const QList<QRectF>& VectorSceneRenderCache::keptPlaces(const VectorPage& page, const VectorElement& element)
{
    static const QList<QRectF> none;
    const TextPayload* text = element.text();
    if (!page.pdfPageData || !text || !text->isPDFExtracted)
        return none;
    const QByteArray& data = *page.pdfPageData;
    const auto found = m_keptInk.constFind(element.id);
    if (found != m_keptInk.constEnd() && sameBytes(found->pdfData, data) && found->pdfPageIndex == page.pdfPageIndex
        && found->pdfRotation == page.pdfRotation && found->text == *text)
        return found->ink;
    if (m_keptInk.size() >= 1024)
        m_keptInk.clear();
    return m_keptInk
        .insert(element.id, KeptInkEntry{data, page.pdfPageIndex, page.pdfRotation, *text,
                                         PDFCodec::keptPlaces(page, element)})
        ->ink;
}

QList<QRectF> VectorSceneRenderCache::keptPlacesUnder(const VectorPage& page, const QList<MaskRect>& masks,
                                                      const QTransform& toPaint)
{
    QList<QRectF> kept;
    for (const qsizetype line : PDFCodec::keptLinesUnder(page, masks)) {
        for (const QRectF& place : keptPlaces(page, page.elements[line]))
            kept.append(toPaint.mapRect(place));
    }
    return kept;
}

QList<BackdropTile> VectorSceneRenderCache::filteredBackdrop(const VectorPage& page, double pixelsPerPoint,
                                                             const QRectF& visiblePageRect)
{
    if (!page.pdfPageData || !(pixelsPerPoint > 0) || !std::isfinite(pixelsPerPoint))
        return {};
    const QList<MaskRect> masks = page.activeMaskRects();
    if (masks.isEmpty())
        return {};
    const QByteArray& data = *page.pdfPageData;
    auto found = m_filtered.find(page.id);
    if (found == m_filtered.end() || !sameBytes(found->pdfData, data) || found->pdfPageIndex != page.pdfPageIndex
        || found->pdfRotation != page.pdfRotation || found->width != page.width || found->height != page.height
        || found->masks != masks) {
        FilteredBackdrop made{data, page.pdfPageIndex, page.pdfRotation, page.width, page.height, masks, {}, {}, {}};
        if (const std::optional<QByteArray> content = PDFCodec::filteredBackdropPDF(page)) {
            try {
                if (std::unique_ptr<PDFDocument> opened = PDFDocument::open(*content); opened && opened->pageCount() > 0) {
                    // Drawn on this thread: bounded as the backdrops are, a
                    // drawing given up leaves the masks whole.
                    made.document = opened->reopen(std::make_shared<PDFCancel>());
                    if (made.document)
                        made.document->boundDrawings(m_drawingBoundMs.load());
                }
            } catch (const std::exception&) {
            }
        }
        // A few pages (the cards and miniatures in sight) are kept; each
        // holds pictures.
        if (found == m_filtered.end() && m_filtered.size() >= 8)
            m_filtered.erase(m_filtered.begin());
        found = m_filtered.insert(page.id, std::move(made));
    }
    FilteredBackdrop& filtered = *found;
    if (!filtered.document)
        return {};
    const QRectF sheet(0, 0, page.width, page.height);
    const QRectF around = PDFCodec::filteredBackdropArea(page, masks) & sheet;
    const QRectF needed = around & visiblePageRect;
    if (needed.isEmpty())
        return {};
    for (qsizetype i = 0; i < filtered.drawn.size(); ++i) {
        if (filtered.drawnPixelsPerPoint[i] == pixelsPerPoint && filtered.drawn[i].pageRect.contains(needed))
            return {filtered.drawn[i]};
    }
    // Whole device pixels of the page drawn at that resolution.
    const QSize pixels(std::max(1, int(std::ceil(page.width * pixelsPerPoint))),
                       std::max(1, int(std::ceil(page.height * pixelsPerPoint))));
    const double sx = pixels.width() / page.width;
    const double sy = pixels.height() / page.height;
    const auto pixelsOf = [&](const QRectF& area) {
        return QRect(QPoint(int(std::floor(area.left() * sx)), int(std::floor(area.top() * sy))),
                     QPoint(int(std::ceil(area.right() * sx)) - 1, int(std::ceil(area.bottom() * sy)) - 1))
            .intersected(QRect(QPoint(0, 0), pixels));
    };
    const auto fits = [](const QRect& part) {
        return !part.isEmpty() && qint64(part.width()) * part.height() <= qint64(kMaxBackdropSide) * kMaxBackdropSide;
    };
    // All around the masks, so that panning draws nothing anew; zoomed far
    // in, what is in sight with a margin, or only what is in sight.
    const QRectF margin = visiblePageRect.adjusted(-visiblePageRect.width() / 2, -visiblePageRect.height() / 2,
                                                   visiblePageRect.width() / 2, visiblePageRect.height() / 2);
    QRect part = pixelsOf(around);
    if (!fits(part))
        part = pixelsOf(around & margin);
    if (!fits(part))
        part = pixelsOf(needed);
    if (!fits(part))
        return {};
    const QRectF pageRect(part.left() / sx, part.top() / sy, part.width() / sx, part.height() / sy);
    QImage image;
    const int cutBefore = filtered.document->drawingsCutShort();
    if (!filtered.document->renderBoxInto(0, filtered.document->mediaBox(0), pixels, part, image)
        || filtered.document->drawingsCutShort() != cutBefore)
        return {};
    filtered.drawn.prepend(BackdropTile{image, pageRect});
    filtered.drawnPixelsPerPoint.prepend(pixelsPerPoint);
    while (filtered.drawn.size() > 2) {
        filtered.drawn.removeLast();
        filtered.drawnPixelsPerPoint.removeLast();
    }
    return {filtered.drawn.front()};
}

namespace {

bool isFinite(const VectorRect& r)
{
    return std::isfinite(r.x) && std::isfinite(r.y) && std::isfinite(r.width) && std::isfinite(r.height);
}

// Polylines through points relative to the frame; points that are not
// numbers are left out.
void addPolyline(QPainterPath& path, const VectorRect& f, const QList<VectorPoint>& points, bool closed)
{
    bool started = false;
    for (const VectorPoint& p : points) {
        const QPointF q(f.x + f.width * p.x, f.y + f.height * p.y);
        if (!std::isfinite(q.x()) || !std::isfinite(q.y()))
            continue;
        if (started) {
            path.lineTo(q);
        } else {
            path.moveTo(q);
            started = true;
        }
    }
    if (started && closed)
        path.closeSubpath();
}

}  // namespace

std::pair<std::optional<QPainterPath>, std::optional<QPainterPath>> VectorSceneRenderCache::buildPageSpacePath(
    const VectorElement& element)
{
    const VectorRect& f = element.frame;
    if (!isFinite(f))
        return {};
    QPainterPath path;
    path.setFillRule(Qt::WindingFill);
    if (const auto* signature = std::get_if<SignaturePayload>(&element.kind)) {
        for (const QList<VectorPoint>& stroke : signature->strokes)
            addPolyline(path, f, stroke, false);
        return {path, std::nullopt};
    }
    if (const auto* payload = std::get_if<PathPayload>(&element.kind)) {
        for (const VectorSubpath& subpath : payload->subpaths)
            addPolyline(path, f, subpath.points, subpath.isClosed);
        return {path, std::nullopt};
    }
    const auto* shape = std::get_if<ShapePayload>(&element.kind);
    if (!shape)
        return {};
    const QRectF rect = f.toQRectF();
    switch (shape->shapeType) {
    case VectorShapeType::rectangle:
        path.addRect(rect);
        break;
    case VectorShapeType::roundedRectangle: {
        const double radius = std::max(std::min(std::min(f.width, f.height) * 0.5, shape->cornerRadius), 0.0);
        path.addRoundedRect(rect, radius, radius);
        break;
    }
    case VectorShapeType::ellipse:
        path.addEllipse(rect);
        break;
    case VectorShapeType::diamond:
        path.moveTo(f.x + f.width * 0.5, f.y);
        path.lineTo(f.x + f.width, f.y + f.height * 0.5);
        path.lineTo(f.x + f.width * 0.5, f.y + f.height);
        path.lineTo(f.x, f.y + f.height * 0.5);
        path.closeSubpath();
        break;
    case VectorShapeType::line:
    case VectorShapeType::arrow: {
        const auto [start, end] = lineEnds(*shape, f);
        path.moveTo(start);
        path.lineTo(end);
        const double size = std::max(element.style.strokeWidth * 4, 8.0);
        QPainterPath heads;
        heads.setFillRule(Qt::WindingFill);
        if (shape->endArrow || shape->shapeType == VectorShapeType::arrow)
            PDFCodec::addArrowHead(heads, start, end, size);
        if (shape->startArrow)
            PDFCodec::addArrowHead(heads, end, start, size);
        if (heads.isEmpty())
            return {path, std::nullopt};
        return {path, heads};
    }
    }
    return {path, std::nullopt};
}

// ---- Artwork -------------------------------------------------------------------

QImage VectorSceneRenderCache::assetImage(const QByteArray& data, const std::optional<QString>& ext,
                                         bool removeWhiteBackground)
{
    if (data.isEmpty())
        return QImage();
    QByteArray key("asset:");
    BackdropSource::appendRaw(key, quintptr(data.constData()));
    BackdropSource::appendRaw(key, qint64(data.size()));
    key.append(removeWhiteBackground ? '1' : '0');
    key.append(ext.value_or(QString()).toUtf8());
    if (const ImageLRUEntry* entry = m_images.find(key))
        return entry->image;
    ImageLRUEntry entry;
    entry.image = ArtworkRenderer::renderImage(data, ext, kAssetTargetDimension, removeWhiteBackground);
    entry.pinned = data;
    const QImage image = entry.image;
    m_images.insert(key, std::move(entry));
    return image;
}

// ---- Backdrops -----------------------------------------------------------------

QList<BackdropTile> VectorSceneRenderCache::backdropImages(const VectorPage& page, double pixelsPerPoint,
                                                           const QRectF& visiblePageRect, BackdropWait wait,
                                                           bool* pending)
{
    if (pending)
        *pending = false;
    const std::optional<PageBackdrop> backdrop = pageBackdrop(page, pixelsPerPoint);
    if (!backdrop)
        return {};
    const BackdropSource& source = backdrop->source;
    const QSize& full = backdrop->full;
    // What is missing is drawn on a drawing thread, one raster at a time
    // for each caller: the whole page first, then its sharper parts.
    const auto request = [&](const QSize& fullPixels, const QRect& pixelRect) {
        if (wait == BackdropWait::queued)
            queueMiniature(source, fullPixels, pixelRect);
        else
            schedule(source, fullPixels, pixelRect);
        if (pending)
            *pending = true;
    };

    // The whole page, at the wanted resolution or, when that is too large,
    // at the overview's.
    const QSize& whole = backdrop->whole;
    const QRect wholeRect(QPoint(0, 0), whole);
    QList<BackdropTile> tiles;
    bool requested = false;
    if (auto exact = findBackdrop(source, whole, wholeRect)) {
        tiles.append(*exact);
        // Drawn ahead and cut short at the drawing bound: said now that
        // the canvas shows it.
        if (wait == BackdropWait::allowStale && !m_cutShortUnsaid.isEmpty()
            && m_cutShortUnsaid.remove(tileKey(source.key(), whole, wholeRect)))
            emit backdropCutShort();
    } else if (wait == BackdropWait::exact) {
        if (auto rendered = renderNow(source, whole, wholeRect))
            tiles.append(*rendered);
        else
            return {};
    } else {
        // The sheet shows the nearest raster scaled, or its own colour,
        // until the drawing thread delivers.
        if (auto nearest = nearestBackdrop(source, whole))
            tiles.append(*nearest);
        request(whole, wholeRect);
        requested = true;
        if (tiles.isEmpty())
            return {};
    }
    if (whole == full)
        return tiles;

    // Zoomed far in: the visible part at full resolution, with a margin so
    // that small pans need nothing new.
    const double px = full.width() / page.width;
    const double py = full.height() / page.height;
    const QRect fullRect(QPoint(0, 0), full);
    const QRect seen = QRectF(visiblePageRect.x() * px, visiblePageRect.y() * py, visiblePageRect.width() * px,
                              visiblePageRect.height() * py)
                           .toAlignedRect()
                           .intersected(fullRect);
    if (seen.isEmpty())
        return tiles;
    const QRect wanted = seen.adjusted(-256, -256, 256, 256).intersected(fullRect);
    const QByteArray group = source.key();
    std::optional<QRect> covering;
    QList<BackdropTile> partial;
    m_images.forEach([&](const ImageLRUEntry& entry) {
        if (entry.image.isNull() || entry.group != group || entry.fullPixels != full
            || !entry.pixelRect.intersects(seen))
            return;
        if (entry.pixelRect.contains(seen))
            covering = entry.pixelRect;
        else if (partial.size() < 3)
            partial.append(tileOf(entry, source));
    });
    if (covering) {
        tiles.append(*findBackdrop(source, full, *covering));
        return tiles;
    }
    if (wait == BackdropWait::exact) {
        if (auto rendered = renderNow(source, full, wanted))
            tiles.append(*rendered);
        return tiles;
    }
    tiles.append(partial);
    // Asked for once the whole page is there, so that the two requests do
    // not give each other up.
    if (!requested)
        request(full, wanted);
    return tiles;
}

void VectorSceneRenderCache::keepCardPicture(const VectorPage& page, quint64 contentRevision, const QImage& picture)
{
    // Only a page with a backdrop ever waits for one.
    if (!page.pdfPageData || picture.isNull())
        return;
    ImageLRUEntry entry;
    entry.image = picture;
    // Drawn pixel for pixel only when it is the size of the sheet on the
    // device, which a raster of one pixel per pixel expects.
    if (entry.image.devicePixelRatio() != 1)
        entry.image.setDevicePixelRatio(1);
    entry.version = contentRevision;
    m_cardPictures.insert(page.id.toRfc4122(), std::move(entry));
}

std::optional<BackdropTile> VectorSceneRenderCache::cardPicture(const VectorPage& page, quint64 contentRevision)
{
    const ImageLRUEntry* entry = m_cardPictures.find(page.id.toRfc4122());
    if (!entry || entry->version != contentRevision || entry->image.isNull() || !(page.width > 0)
        || !(page.height > 0))
        return std::nullopt;
    return BackdropTile{entry->image, QRectF(0, 0, page.width, page.height)};
}

QList<BackdropTile> VectorSceneRenderCache::canvasBackdrop(const VectorPage& page, quint64 contentRevision,
                                                           double pixelsPerPoint, const QRectF& visiblePageRect,
                                                           BackdropWait wait, bool* pending)
{
    QList<BackdropTile> tiles = backdropImages(page, pixelsPerPoint, visiblePageRect, wait, pending);
    if (wait == BackdropWait::exact)
        return tiles;
    const std::optional<PageBackdrop> backdrop = pageBackdrop(page, pixelsPerPoint);
    if (!backdrop || findBackdrop(backdrop->source, backdrop->whole, QRect(QPoint(0, 0), backdrop->whole)))
        return tiles;
    // The whole page is still to come: the first tile, if any, is an older
    // raster of it standing in. The card's picture stands in instead when
    // it is nearer the resolution wanted, or when there is none.
    const std::optional<BackdropTile> card = cardPicture(page, contentRevision);
    if (!card)
        return tiles;
    const double wanted = backdrop->whole.width();
    const auto distance = [wanted](const BackdropTile& tile) {
        return std::abs(std::log(std::max(tile.image.width(), 1) / wanted));
    };
    if (tiles.isEmpty())
        tiles.append(*card);
    else if (distance(*card) < distance(tiles.first()))
        tiles.first() = *card;
    return tiles;
}

std::optional<BackdropTile> VectorSceneRenderCache::findBackdrop(const BackdropSource& source,
                                                                 const QSize& fullPixels, const QRect& pixelRect) const
{
    const ImageLRUEntry* entry = const_cast<ImageLRU&>(m_images).find(tileKey(source.key(), fullPixels, pixelRect));
    if (!entry || entry->image.isNull())
        return std::nullopt;
    return tileOf(*entry, source);
}

std::optional<BackdropTile> VectorSceneRenderCache::nearestBackdrop(const BackdropSource& source,
                                                                    const QSize& fullPixels) const
{
    const QByteArray group = source.key();
    const ImageLRUEntry* best = nullptr;
    double bestDistance = 0;
    m_images.forEach([&](const ImageLRUEntry& entry) {
        if (entry.image.isNull() || entry.group != group || entry.pixelRect != QRect(QPoint(0, 0), entry.fullPixels))
            return;
        const double distance = std::abs(std::log(double(entry.fullPixels.width()) / fullPixels.width()));
        if (!best || distance < bestDistance) {
            best = &entry;
            bestDistance = distance;
        }
    });
    if (!best)
        return std::nullopt;
    return tileOf(*best, source);
}

bool VectorSceneRenderCache::hasFailed(const BackdropSource& source) const
{
    return m_images.peek(failureKey(source.key())) != nullptr;
}

std::optional<BackdropTile> VectorSceneRenderCache::renderNow(const BackdropSource& source, const QSize& fullPixels,
                                                              const QRect& pixelRect)
{
    const DrawingGate gate = drawingGate();
    const auto [outcome, image] =
        renderBackdropPixels(m_mainDocument, source, fullPixels, pixelRect, m_drawingBoundMs.load(),
                             [&gate](const std::shared_ptr<PDFCancel>& cancel) {
                                 if (gate)
                                     gate(*cancel);
                                 return true;
                             });
    if (!accept(source, fullPixels, pixelRect, outcome, image))
        return std::nullopt;
    const double sx = source.width / fullPixels.width();
    const double sy = source.height / fullPixels.height();
    return BackdropTile{image, QRectF(pixelRect.x() * sx, pixelRect.y() * sy, pixelRect.width() * sx,
                                      pixelRect.height() * sy)};
}

bool VectorSceneRenderCache::accept(const BackdropSource& source, const QSize& fullPixels, const QRect& pixelRect,
                                    RenderOutcome outcome, const QImage& image, bool sayCutShort)
{
    if (outcome == RenderOutcome::unreadable) {
        // Not a PDF, or no such page: remembered so it is not parsed again
        // every frame.
        ImageLRUEntry failure;
        failure.pinned = source.pdf;
        m_images.insert(failureKey(source.key()), std::move(failure));
        return false;
    }
    if (outcome == RenderOutcome::failed || image.isNull())
        return false;
    store(source, fullPixels, pixelRect, image);
    if (outcome == RenderOutcome::cutShort && sayCutShort)
        emit backdropCutShort();
    return true;
}

void VectorSceneRenderCache::store(const BackdropSource& source, const QSize& fullPixels, const QRect& pixelRect,
                                   const QImage& image)
{
    ImageLRUEntry entry;
    entry.image = image;
    entry.pinned = source.pdf;
    entry.group = source.key();
    entry.fullPixels = fullPixels;
    entry.pixelRect = pixelRect;
    const QByteArray key = tileKey(entry.group, fullPixels, pixelRect);
    m_images.insert(key, std::move(entry));
}

std::pair<RenderOutcome, QImage> VectorSceneRenderCache::drawOnLane(DrawingLane& lane,
                                                                    const std::function<bool()>& stale,
                                                                    const BackdropSource& source,
                                                                    const QSize& fullPixels, const QRect& pixelRect,
                                                                    const std::function<void()>& begins)
{
    const DrawingGate gate = drawingGate();
    QElapsedTimer spent;
    auto drawn = renderBackdropPixels(
        lane.document, source, fullPixels, pixelRect, m_drawingBoundMs.load(),
        [&](const std::shared_ptr<PDFCancel>& cancel) {
            {
                // From now on the main thread gives the drawing up as soon
                // as it goes stale; gone stale before, it is not begun.
                std::lock_guard hold(lane.lock);
                if (stale())
                    return false;
                lane.drawing = cancel;
                lane.drawingStale = stale;
                if (begins)
                    begins();
            }
            if (gate)
                gate(*cancel);
            spent.start();
            return true;
        });
    // How long the canvas's pages take to draw decides how far ahead they
    // are drawn; a drawing given up says nothing of it.
    if (&lane == m_canvasLane.get() && spent.isValid() && !stale()
        && (drawn.first == RenderOutcome::image || drawn.first == RenderOutcome::cutShort))
        m_lastCanvasDrawingMs.store(spent.elapsed());
    std::lock_guard hold(lane.lock);
    lane.drawing.reset();
    lane.drawingStale = {};
    return drawn;
}

bool VectorSceneRenderCache::drawsQuickly() const
{
    const qint64 last = m_lastCanvasDrawingMs.load();
    return last >= 0 && last < m_quickDrawingMs.load();
}

void VectorSceneRenderCache::schedule(const BackdropSource& source, const QSize& fullPixels, const QRect& pixelRect)
{
    const QByteArray key = tileKey(source.key(), fullPixels, pixelRect);
    if (key == m_pendingKey)
        return;
    m_pendingKey = key;
    const quint64 generation = ++m_latestJob;
    if (const auto ahead = m_drawingsAhead.constFind(key); ahead != m_drawingsAhead.constEnd()) {
        if (ahead->begun->load() && !ahead->dropped->load()) {
            // Already being drawn ahead: that drawing carries on as this
            // request's, and delivers it. An older request is given up.
            m_canvasLane->giveUpStaleDrawing();
            return;
        }
        // Still queued behind the canvas's page: drawn first instead.
        ahead->dropped->store(true);
        m_drawingsAhead.erase(ahead);
    }
    // Queued before anything is given up, so that the thread takes it next:
    // while it waits, no drawing ahead begins.
    ++m_canvasPagesWaiting;
    ++m_jobsUnderWay;
    m_canvasLane->pool.start(handedOver([this, generation, source, fullPixels, pixelRect] {
        --m_canvasPagesWaiting;
        const JobUnderWay job(m_jobsUnderWay);
        const auto stale = [this, generation] { return generation != m_latestJob.load(); };
        if (stale())
            return;
        const auto [outcome, image] = drawOnLane(*m_canvasLane, stale, source, fullPixels, pixelRect);
        if (stale())
            return;
        QMetaObject::invokeMethod(
            this, handedOver([this, generation, source, fullPixels, pixelRect, outcome = outcome, image = image] {
                deliver(generation, source, fullPixels, pixelRect, outcome, image);
            }),
            Qt::QueuedConnection);
    }), kCanvasPagePriority);
    // The drawing of an older request (another page, another zoom), or of
    // a page ahead, is given up where it is.
    dropRunningDrawingsAhead();
    m_canvasLane->giveUpStaleDrawing();
}

void VectorSceneRenderCache::dropRunningDrawingsAhead()
{
    for (auto it = m_drawingsAhead.begin(); it != m_drawingsAhead.end();) {
        if (it->begun->load()) {
            it->dropped->store(true);
            it = m_drawingsAhead.erase(it);
        } else {
            ++it;
        }
    }
}

std::optional<VectorSceneRenderCache::PageBackdrop> VectorSceneRenderCache::pageBackdrop(const VectorPage& page,
                                                                                         double pixelsPerPoint) const
{
    if (!page.pdfPageData || page.pdfPageData->isEmpty())
        return std::nullopt;
    if (!std::isfinite(pixelsPerPoint) || pixelsPerPoint <= 0 || !std::isfinite(page.width)
        || !std::isfinite(page.height) || page.width <= 0 || page.height <= 0)
        return std::nullopt;
    BackdropSource source{*page.pdfPageData, page.pdfPageIndex, normalizedQuarterTurn(page.pdfRotation), page.width,
                          page.height};
    if (hasFailed(source))
        return std::nullopt;
    const auto fullW = pixelSide(page.width, pixelsPerPoint);
    const auto fullH = pixelSide(page.height, pixelsPerPoint);
    if (!fullW || !fullH)
        return std::nullopt;
    const QSize full(*fullW, *fullH);
    QSize whole = full;
    const int longSide = std::max(full.width(), full.height());
    if (longSide > kMaxBackdropSide) {
        const double k = double(kOverviewBackdropSide) / longSide;
        whole = QSize(std::max(1, int(std::round(full.width() * k))), std::max(1, int(std::round(full.height() * k))));
    }
    return PageBackdrop{std::move(source), full, whole};
}

bool VectorSceneRenderCache::hasWholeBackdrop(const VectorPage& page, double pixelsPerPoint) const
{
    const std::optional<PageBackdrop> backdrop = pageBackdrop(page, pixelsPerPoint);
    return backdrop && findBackdrop(backdrop->source, backdrop->whole, QRect(QPoint(0, 0), backdrop->whole));
}

void VectorSceneRenderCache::drawAhead(const QList<AheadOfTurn>& pages)
{
    QSet<QByteArray> wanted;
    // The rasters still to draw, in the order wanted.
    QList<std::pair<QByteArray, std::pair<BackdropSource, QSize>>> toDraw;
    // The canvas's page and the pages ahead are kept together within most
    // of the budget, the rest left to the other pictures.
    qint64 room = m_images.budget();
    if (m_sharedBudget)
        room = std::min(room, m_sharedBudget->budget());
    room = room / 4 * 3;
    // The bytes of the canvas's page and of the pages so far.
    std::optional<qint64> held;
    for (const AheadOfTurn& ahead : pages) {
        std::optional<PageBackdrop> backdrop = pageBackdrop(ahead.page, ahead.pixelsPerPoint);
        if (!backdrop)
            continue;
        const qint64 bytes = qint64(backdrop->whole.width()) * backdrop->whole.height() * 4;
        held = held ? *held + bytes : 2 * bytes;
        if (*held > room)
            break;
        const QRect wholeRect(QPoint(0, 0), backdrop->whole);
        const QByteArray key = tileKey(backdrop->source.key(), backdrop->whole, wholeRect);
        if (wanted.contains(key) || key == m_pendingKey || m_tooSlowAhead.contains(key)
            || findBackdrop(backdrop->source, backdrop->whole, wholeRect))
            continue;
        wanted.insert(key);
        toDraw.append({key, {std::move(backdrop->source), backdrop->whole}});
    }
    // Pages the canvas has moved away from are not drawn.
    bool dropped = false;
    for (auto it = m_drawingsAhead.begin(); it != m_drawingsAhead.end();) {
        if (!wanted.contains(it.key()) && it.key() != m_pendingKey) {
            it->dropped->store(true);
            it = m_drawingsAhead.erase(it);
            dropped = true;
        } else {
            ++it;
        }
    }
    if (dropped)
        m_canvasLane->giveUpStaleDrawing();
    m_aheadOrder.removeIf([this](const QByteArray& key) { return !m_drawingsAhead.contains(key); });

    // Those only queued are drawn in the order now wanted: when the queue
    // holds them in another order, they are queued anew.
    const auto waiting = [this](const QByteArray& key) {
        const auto entry = m_drawingsAhead.constFind(key);
        return entry != m_drawingsAhead.constEnd() && !entry->begun->load() && key != m_pendingKey;
    };
    QList<QByteArray> queued;
    for (const QByteArray& key : std::as_const(m_aheadOrder)) {
        if (waiting(key))
            queued.append(key);
    }
    QList<QByteArray> wantedOrder;
    for (const auto& [key, raster] : std::as_const(toDraw)) {
        if (!m_drawingsAhead.contains(key) || waiting(key))
            wantedOrder.append(key);
    }
    if (queued != wantedOrder.mid(0, queued.size())) {
        for (const QByteArray& key : std::as_const(queued)) {
            m_drawingsAhead.value(key).dropped->store(true);
            m_drawingsAhead.remove(key);
        }
        m_aheadOrder.removeIf([this](const QByteArray& key) { return !m_drawingsAhead.contains(key); });
    }
    for (const auto& [key, raster] : std::as_const(toDraw)) {
        if (!m_drawingsAhead.contains(key))
            queueAhead(raster.first, raster.second);
    }
}

void VectorSceneRenderCache::queueAhead(const BackdropSource& source, const QSize& fullPixels)
{
    const QRect pixelRect(QPoint(0, 0), fullPixels);
    const QByteArray key = tileKey(source.key(), fullPixels, pixelRect);
    auto droppedFlag = std::make_shared<std::atomic<bool>>(false);
    auto begun = std::make_shared<std::atomic<bool>>(false);
    m_drawingsAhead.insert(key, DrawingAhead{source.pdf, droppedFlag, begun});
    m_aheadOrder.removeAll(key);
    m_aheadOrder.append(key);
    ++m_jobsUnderWay;
    m_canvasLane->pool.start(
        handedOver([this, key, droppedFlag, begun, source, fullPixels, pixelRect] {
            const JobUnderWay job(m_jobsUnderWay);
            // A drawing ahead also gives way to a canvas page waiting
            // for the thread; it is asked for again after it.
            const auto stale = [this, droppedFlag] {
                return droppedFlag->load() || m_canvasPagesWaiting.load() > 0;
            };
            const auto gaveWay = [this, key, droppedFlag, source, fullPixels, pixelRect] {
                QMetaObject::invokeMethod(
                    this,
                    handedOver([this, key, droppedFlag, source, fullPixels, pixelRect] {
                        const auto entry = m_drawingsAhead.constFind(key);
                        if (entry == m_drawingsAhead.constEnd() || entry->dropped != droppedFlag)
                            return;
                        m_drawingsAhead.erase(entry);
                        // The canvas had come to this page: its drawing
                        // is asked for anew.
                        if (key == m_pendingKey) {
                            m_pendingKey.clear();
                            schedule(source, fullPixels, pixelRect);
                        }
                    }),
                    Qt::QueuedConnection);
            };
            if (stale())
                return gaveWay();
            // Only from now on may the canvas take this drawing for its
            // own: until then it is merely queued.
            const auto [outcome, image] = drawOnLane(*m_canvasLane, stale, source, fullPixels, pixelRect,
                                                     [&begun] { begun->store(true); });
            if (stale())
                return gaveWay();
            QMetaObject::invokeMethod(
                this,
                handedOver([this, key, droppedFlag, source, fullPixels, pixelRect, outcome = outcome,
                            image = image] {
                    if (droppedFlag->load())
                        return;
                    m_drawingsAhead.remove(key);
                    // The canvas came to this page while it was drawn.
                    const bool asked = key == m_pendingKey;
                    if (asked)
                        m_pendingKey.clear();
                    // A page that ran past the drawing bound is not drawn
                    // ahead again. It is kept as far as it was drawn, and
                    // its being cut short is said once it is on the canvas.
                    if (outcome == RenderOutcome::cutShort && !asked) {
                        m_tooSlowAhead.insert(key);
                        if (accept(source, fullPixels, pixelRect, outcome, image, false)) {
                            m_cutShortUnsaid.insert(key);
                            emit backdropReady();
                        }
                        return;
                    }
                    if (accept(source, fullPixels, pixelRect, outcome, image))
                        emit backdropReady();
                }),
                Qt::QueuedConnection);
        }),
        kDrawingAheadPriority);
}

void VectorSceneRenderCache::deliver(quint64 generation, const BackdropSource& source, const QSize& fullPixels,
                                     const QRect& pixelRect, RenderOutcome outcome, const QImage& image)
{
    // A newer request overtook this one while it was drawn.
    if (generation != m_latestJob.load())
        return;
    m_pendingKey.clear();
    if (accept(source, fullPixels, pixelRect, outcome, image))
        emit backdropReady();
}

void VectorSceneRenderCache::queueMiniature(const BackdropSource& source, const QSize& fullPixels,
                                            const QRect& pixelRect)
{
    const QByteArray key = tileKey(source.key(), fullPixels, pixelRect);
    if (m_queuedMiniatures.contains(key))
        return;
    auto dropped = std::make_shared<std::atomic<bool>>(false);
    m_queuedMiniatures.insert(key, QueuedMiniature{source.pdf, dropped});
    ++m_jobsUnderWay;
    m_miniatureLane->pool.start(handedOver([this, key, dropped, source, fullPixels, pixelRect] {
        const JobUnderWay job(m_jobsUnderWay);
        const auto stale = [dropped] { return dropped->load(); };
        if (stale())
            return;
        const auto [outcome, image] = drawOnLane(*m_miniatureLane, stale, source, fullPixels, pixelRect);
        if (stale())
            return;
        QMetaObject::invokeMethod(
            this,
            handedOver([this, key, dropped, source, fullPixels, pixelRect, outcome = outcome, image = image] {
                // Dropped meanwhile (another document, or the end).
                if (dropped->load())
                    return;
                m_queuedMiniatures.remove(key);
                if (accept(source, fullPixels, pixelRect, outcome, image))
                    emit backdropReady();
            }),
            Qt::QueuedConnection);
    }), ++m_miniatureOrder);
}

void VectorSceneRenderCache::waitForBackdropWorker()
{
    m_canvasLane->pool.waitForDone();
    m_miniatureLane->pool.waitForDone();
    QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
}

}  // namespace zelvane
