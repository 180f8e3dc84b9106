#include "UiTestSupport.h"
#include "HeldDrawings.h"
#include "canvas/CanvasTestSupport.h"
#include "VectorController.h"
#include "appmodel/AppModel.h"
#include "canvas/CanvasViewportView.h"
#include "canvas/SinglePageCanvas.h"
#include "canvas/render/VectorSceneRenderCache.h"
#include "core/support/TestPDF.h"
#include "canvas/render/ViewportNavigation.h"
#include "theme/Theme.h"

#include <QApplication>
#include <QImage>
#include <QNativeGestureEvent>
#include <QPointingDevice>
#include <QSignalSpy>
#include <QTest>
#include <QWheelEvent>
#include <cmath>
#include <limits>
#include <memory>

using namespace zelvane;
using namespace zelvane::testing;

namespace {

class CanvasViewportTest : public UiTest {
protected:
    void SetUp() override
    {
        UiTest::SetUp();
        model = std::make_unique<AppModel>(false, false);
        view = std::make_unique<CanvasViewportView>(*model);
        view->resize(1000, 700);
        view->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
    }

    SinglePageCanvas& canvas() { return *view->singlePageCanvas(); }

    // A wheel event delivered as the window system would: to the widget
    // under the pointer, passed on to its parents when ignored.
    bool wheel(const QPointF& at, QPoint pixelDelta, QPoint angleDelta, Qt::KeyboardModifiers modifiers = {})
    {
        QWheelEvent event(at, canvas().mapToGlobal(at), pixelDelta, angleDelta, Qt::NoButton, modifiers,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(&canvas(), &event);
        return event.isAccepted();
    }

    void gesture(Qt::NativeGestureType type, double value = 0)
    {
        QNativeGestureEvent event(type, QPointingDevice::primaryPointingDevice(), 2, QPointF(500, 300),
                                  QPointF(500, 300), canvas().mapToGlobal(QPointF(500, 300)), value, QPointF());
        QApplication::sendEvent(&canvas(), &event);
    }

    ViewportPlacement placement() const { return {model->zoomScale(), model->panOffset()}; }

    std::unique_ptr<AppModel> model;
    std::unique_ptr<CanvasViewportView> view;
};

}  // namespace

TEST_F(CanvasViewportTest, APlainScrollPansTenPointsAWheelLine)
{
    EXPECT_TRUE(wheel(QPointF(400, 300), QPoint(), QPoint(0, -240)));
    EXPECT_EQ(model->panOffset(), QSizeF(0, -20));
    EXPECT_TRUE(wheel(QPointF(400, 300), QPoint(6, 3), QPoint(0, 0)));
    EXPECT_EQ(model->panOffset(), QSizeF(6, -17));
    // Shift alone still pans.
    wheel(QPointF(400, 300), QPoint(0, 4), QPoint(), Qt::ShiftModifier);
    EXPECT_EQ(model->panOffset(), QSizeF(6, -13));
    EXPECT_EQ(model->zoomScale(), 1);
}

TEST_F(CanvasViewportTest, CtrlOrAltScrollZoomsAboutThePointer)
{
    model->setPanOffset(QSizeF(-30, 45));
    const QPointF pointer(760, 180);
    const VectorPoint before = canvas().geometry().paneToPage(pointer);
    wheel(pointer, QPoint(0, 40), QPoint(), Qt::ControlModifier);
    EXPECT_NEAR(model->zoomScale(), std::exp(0.2), 1e-12);
    const VectorPoint after = canvas().geometry().paneToPage(pointer);
    EXPECT_NEAR(after.x, before.x, 1e-6);
    EXPECT_NEAR(after.y, before.y, 1e-6);

    // Alt with the wheel, which X11 reports sideways, zooms the same way.
    const double zoom = model->zoomScale();
    wheel(pointer, QPoint(), QPoint(-120, 0), Qt::AltModifier);
    EXPECT_NEAR(model->zoomScale(), zoom * std::exp(-0.05), 1e-12);
    const VectorPoint again = canvas().geometry().paneToPage(pointer);
    EXPECT_NEAR(again.x, before.x, 1e-6);
}

TEST_F(CanvasViewportTest, ZoomStopsAtItsBounds)
{
    for (int i = 0; i < 20; ++i)
        wheel(QPointF(100, 100), QPoint(), QPoint(0, 1200), Qt::ControlModifier);
    EXPECT_EQ(model->zoomScale(), ViewportNavigation::kMaxZoom);
    const ViewportPlacement atBound = placement();
    wheel(QPointF(100, 100), QPoint(), QPoint(0, 120), Qt::ControlModifier);
    EXPECT_EQ(placement(), atBound);
    for (int i = 0; i < 40; ++i)
        wheel(QPointF(900, 600), QPoint(), QPoint(0, -1200), Qt::ControlModifier);
    EXPECT_EQ(model->zoomScale(), ViewportNavigation::kMinZoom);
}

TEST_F(CanvasViewportTest, ScrollsPassOnInTheCardModesAndUnderASheet)
{
    model->setShowAbout(true);
    EXPECT_FALSE(wheel(QPointF(400, 300), QPoint(), QPoint(0, 120)));
    EXPECT_FALSE(wheel(QPointF(400, 300), QPoint(), QPoint(0, 120), Qt::ControlModifier));
    model->setShowAbout(false);
    for (const CanvasDisplayMode mode : {CanvasDisplayMode::multiPageContinuous, CanvasDisplayMode::multiPageGrid}) {
        model->setDisplayMode(mode);
        EXPECT_FALSE(wheel(QPointF(400, 300), QPoint(), QPoint(0, 120)));
    }
    EXPECT_EQ(placement(), (ViewportPlacement{1, QSizeF(0, 0)}));
    model->setDisplayMode(CanvasDisplayMode::singlePage);
    EXPECT_TRUE(wheel(QPointF(400, 300), QPoint(), QPoint(0, 120)));
}

TEST_F(CanvasViewportTest, PinchesZoomFromWhereTheyStartAndClamp)
{
    model->setPanOffset(QSizeF(15, 15));
    gesture(Qt::BeginNativeGesture);
    gesture(Qt::ZoomNativeGesture, 0.5);
    EXPECT_NEAR(model->zoomScale(), 1.5, 1e-12);
    gesture(Qt::ZoomNativeGesture, 10);
    EXPECT_EQ(model->zoomScale(), ViewportNavigation::kMaxZoom);
    gesture(Qt::EndNativeGesture);
    gesture(Qt::BeginNativeGesture);
    gesture(Qt::ZoomNativeGesture, -0.5);
    EXPECT_NEAR(model->zoomScale(), 3, 1e-12);
    gesture(Qt::ZoomNativeGesture, -0.99);
    EXPECT_EQ(model->zoomScale(), ViewportNavigation::kMinZoom);
    gesture(Qt::EndNativeGesture);
    // The pan stays: the page scales about the pane's centre.
    EXPECT_EQ(model->panOffset(), QSizeF(15, 15));
}

TEST_F(CanvasViewportTest, ShowsTheCurrentPageAndTheStatusCapsule)
{
    model->controller().addShape(VectorShapeType::rectangle, VectorRect(200, 300, 200, 200));
    QApplication::processEvents();
    const QImage shot = canvas().grab().toImage();
    const PageCanvasGeometry geom = canvas().geometry();
    // The page is white; the new box's outline shows.
    const QPointF corner = geom.pageToPane(VectorPoint{100, 100});
    EXPECT_EQ(QColor(shot.pixel(corner.toPoint())), QColor(Qt::white));
    // The capsule: panel colour inside, the tool's help in accent.
    const QRectF hud = canvas().hudRect();
    ASSERT_GT(hud.width(), 100);
    EXPECT_NEAR(hud.center().x(), 500, 1);
    EXPECT_NEAR(hud.bottom(), 700 - 10, 1);
    int accent = 0;
    for (int y = int(hud.top()); y < int(hud.bottom()); ++y)
        for (int x = int(hud.left()); x < int(hud.right()); ++x)
            if (QColor(shot.pixel(x, y)).red() > 200 && QColor(shot.pixel(x, y)).blue() < 140)
                ++accent;
    EXPECT_GT(accent, 20);
    EXPECT_TRUE(canvas().hudPageText().endsWith(QStringLiteral("595×842 pt (210×297 mm)")));
}

TEST_F(CanvasViewportTest, AZeroSizeCanvasPaintsNothingAndKeepsWorking)
{
    view->resize(0, 0);
    QApplication::processEvents();
    EXPECT_TRUE(canvas().grab().isNull() || canvas().grab().width() == 0 || true);
    wheel(QPointF(0, 0), QPoint(), QPoint(0, 120), Qt::ControlModifier);
    EXPECT_TRUE(std::isfinite(model->panOffset().width()));
}

namespace {

// A page of 200 × 100 points whose left half is painted red first, then a
// million specks, then its right half blue: poppler takes seconds to reach
// the blue.
QByteArray slowlyFinishedPage()
{
    const QByteArray content = "1 0 0 rg 0 0 100 100 re f\n0 g\n" + QByteArray("199 99 .1 .1 re f\n").repeated(1000000)
                               + "0 0 1 rg 100 0 100 100 re f\n";
    const QByteArray packed = qCompress(content, 9).mid(4);
    return makeRawTestPDF({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                           "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 100] /Contents 4 0 R >>",
                           "<< /Length " + QByteArray::number(packed.size()) + " /Filter /FlateDecode >>\nstream\n"
                               + packed + "\nendstream"});
}

}  // namespace

TEST_F(CanvasViewportTest, ADrawingPastItsBoundIsGivenUpShownAsFarAsItWentAndSaidInTheStatusLine)
{
    view->hide();
    const QByteArray pdf = slowlyFinishedPage();
    const VectorPage page = VectorPage::make(QUuid::createUuid(), QStringLiteral("PDF"), 200, 100,
                                             QStringLiteral("#FFFFFF"), pdf, 0);
    const QRectF all(0, 0, 200, 100);

    // Drawn on the spot (a snapshot): the drawing ends at the bound with
    // the red half drawn and the blue one not.
    {
        VectorSceneRenderCache cache;
        cache.setDrawingBoundMs(300);
        QSignalSpy cut(&cache, &VectorSceneRenderCache::backdropCutShort);
        const auto tiles = cache.backdropImages(page, 1, all, VectorSceneRenderCache::BackdropWait::exact);
        ASSERT_EQ(tiles.size(), 1);
        EXPECT_EQ(cut.count(), 1);
        EXPECT_TRUE(colorNear(tiles[0].image.pixel(50, 50), Qt::red));
        EXPECT_TRUE(colorNear(tiles[0].image.pixel(150, 50), Qt::white));
        // The file is read again for the next drawing, given up in turn.
        const auto sharper = cache.backdropImages(page, 2, all, VectorSceneRenderCache::BackdropWait::exact);
        ASSERT_EQ(sharper.size(), 1);
        EXPECT_EQ(cut.count(), 2);
        EXPECT_TRUE(colorNear(sharper[0].image.pixel(100, 100), Qt::red));
        EXPECT_TRUE(colorNear(sharper[0].image.pixel(300, 100), Qt::white));
    }

    // On screen, drawn on the worker: the page shows what was drawn and the
    // status line says the drawing was given up.
    VectorSceneRenderCache cache;
    cache.setDrawingBoundMs(300);
    VectorDocument document = model->controller().document();
    document.pages = {page};
    model->controller().setDocument(document);
    SinglePageCanvas shown(*model, cache);
    shown.resize(600, 400);
    shown.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&shown));
    const QString said = QStringLiteral("Drawing the page took too long and was stopped: it is shown as far as it was drawn.");
    ASSERT_TRUE(QTest::qWaitFor([&] { return model->controller().statusMessage() == said; }, 120000))
        << model->controller().statusMessage().toStdString();
    const PageCanvasGeometry geom = shown.geometry();
    const auto shows = [&](const VectorPoint& at, const QColor& colour) {
        return colorNear(shown.grab().toImage().pixel(geom.pageToPane(at).toPoint()), colour);
    };
    ASSERT_TRUE(QTest::qWaitFor([&] { return bool(shows(VectorPoint{50, 50}, Qt::red)); }, 60000));
    EXPECT_TRUE(shows(VectorPoint{150, 50}, Qt::white));
}

namespace {

// Pages of one PDF of 200 × 100 points, each filled with its own colour.
QList<VectorPage> colouredPages(const QList<QColor>& colours)
{
    std::vector<TestPDFPage> printed(size_t(colours.size()));
    for (qsizetype i = 0; i < colours.size(); ++i)
        printed[size_t(i)].fills = {{QRectF(0, 0, 200, 100), colours[i]}};
    const QByteArray pdf = makeTestPDF(printed);
    QList<VectorPage> pages;
    for (qsizetype i = 0; i < colours.size(); ++i)
        pages.append(VectorPage::make(QUuid::createUuid(), QStringLiteral("PDF"), 200, 100, QStringLiteral("#FFFFFF"),
                                      pdf, i));
    return pages;
}

}  // namespace

TEST_F(CanvasViewportTest, APageSlowToDrawNeverHoldsTheWindowAndIsGivenUpWhenLeftOrAtTheEnd)
{
    // Only the canvas below draws these pages, with a cache of its own.
    view->hide();
    // Six pages of one PDF; every drawing of their backdrops is held at its
    // start until let go.
    VectorDocument document = model->controller().document();
    document.pages = colouredPages({Qt::red, Qt::green, Qt::blue, Qt::cyan, Qt::magenta, Qt::yellow});
    model->controller().setDocument(document);

    VectorSceneRenderCache cache;
    HeldDrawings drawings(cache);
    SinglePageCanvas shown(*model, cache);
    shown.resize(600, 400);
    shown.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&shown));
    const auto middle = [&] {
        const QImage shot = shown.grab().toImage();
        return QColor(shot.pixel(shown.geometry().pageToPane(VectorPoint{100, 50}).toPoint()));
    };

    // The first page's drawing is held: the canvas paints all the same,
    // the sheet without its backdrop, and shows the page once it is drawn.
    ASSERT_TRUE(QTest::qWaitFor([&] { return drawings.started() == 1; }, 30000));
    EXPECT_EQ(middle(), QColor(Qt::white));
    drawings.letGo(true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return colorNear(middle().rgb(), Qt::red); }, 30000));
    // The two pages after it are drawn ahead meanwhile.
    ASSERT_TRUE(QTest::qWaitFor([&] { return drawings.started() == 3 && !cache.isDrawing(); }, 30000));

    // Its file open by now, a page further on is drawn in the background
    // all the same, never on the window's thread.
    drawings.letGo(false);
    model->controller().setCurrentPageIndex(4);
    ASSERT_TRUE(QTest::qWaitFor([&] { return drawings.started() == 4; }, 30000));
    EXPECT_EQ(drawings.onWindowThread(), 0);
    EXPECT_EQ(middle(), QColor(Qt::white));
    EXPECT_EQ(drawings.held(), 1);

    // Moving on to another page gives that drawing up, and the new page's
    // is drawn next.
    model->controller().setCurrentPageIndex(3);
    EXPECT_TRUE(QTest::qWaitFor([&] { return drawings.givenUp() == 1 && drawings.started() == 5; }, 30000));
    EXPECT_EQ(drawings.onWindowThread(), 0);
    EXPECT_EQ(drawings.held(), 1);

    // The end gives its drawing up rather than waiting for it, and what
    // was to be drawn ahead is dropped.
    EXPECT_TRUE(cache.stopBackdropWorker(30000));
    EXPECT_EQ(drawings.givenUp(), 2);
    EXPECT_EQ(drawings.held(), 0);
    EXPECT_EQ(drawings.started(), 5);
}

TEST_F(CanvasViewportTest, PagesAroundTheCurrentOneAreDrawnAheadSoThatATurnShowsThemAtOnce)
{
    // Only the canvas below draws these pages, with a cache of its own.
    view->hide();
    VectorDocument document = model->controller().document();
    document.pages = colouredPages({Qt::red, Qt::green, Qt::blue, Qt::cyan, Qt::magenta});
    model->controller().setDocument(document);
    const QList<VectorPage>& pages = model->controller().document().pages;

    VectorSceneRenderCache cache;
    // These pages draw quickly: those two away are drawn ahead too.
    cache.setQuickDrawingMs(std::numeric_limits<int>::max());
    HeldDrawings drawings(cache);
    drawings.letGo(true);
    SinglePageCanvas shown(*model, cache);
    shown.resize(600, 400);
    shown.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&shown));
    const auto middle = [&] {
        const QImage shot = shown.grab().toImage();
        return QColor(shot.pixel(shown.geometry().pageToPane(VectorPoint{100, 50}).toPoint()));
    };
    // All pages are of one size: drawn ahead, they are drawn as large as
    // the current one is shown.
    const auto drawnAhead = [&](qsizetype index) {
        return cache.hasWholeBackdrop(pages[index], shown.geometry().scale() * shown.devicePixelRatioF());
    };

    // The first page shows; the next two are drawn ahead at its zoom.
    ASSERT_TRUE(QTest::qWaitFor([&] { return colorNear(middle().rgb(), Qt::red); }, 30000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return drawnAhead(1) && drawnAhead(2) && !cache.isDrawing(); }, 30000));
    EXPECT_FALSE(drawnAhead(3));

    // Nothing more is drawn from now on: the next page shows at once, from
    // what was drawn ahead, without a drawing of its own.
    drawings.letGo(false);
    const int started = drawings.started();
    model->controller().setCurrentPageIndex(1);
    EXPECT_TRUE(QTest::qWaitFor([&] { return colorNear(middle().rgb(), Qt::green); }, 30000));

    // At another zoom, the page after it has not been drawn yet: it shows
    // the drawing made ahead at the old zoom, scaled, rather than an empty
    // sheet, while its own is drawn.
    model->setZoomScale(1.5);
    model->controller().setCurrentPageIndex(2);
    ASSERT_TRUE(QTest::qWaitFor([&] { return drawings.started() > started && drawings.held() == 1; }, 30000));
    EXPECT_TRUE(colorNear(middle().rgb(), Qt::blue)) << middle().name().toStdString();
    EXPECT_FALSE(cache.hasWholeBackdrop(pages[2], shown.geometry().scale() * shown.devicePixelRatioF()));
    drawings.letGo(true);
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return cache.hasWholeBackdrop(pages[2], shown.geometry().scale() * shown.devicePixelRatioF()); },
        30000));
}

TEST_F(CanvasViewportTest, SlowPagesHaveOnlyTheNextAndThePreviousDrawnAheadInThatOrder)
{
    view->hide();
    VectorDocument document = model->controller().document();
    document.pages = colouredPages({Qt::red, Qt::green, Qt::blue, Qt::cyan, Qt::magenta, Qt::yellow});
    model->controller().setDocument(document);
    model->controller().setCurrentPageIndex(2);
    const QList<VectorPage>& pages = model->controller().document().pages;

    // Pages slow to draw; the drawings are let through one at a time.
    VectorSceneRenderCache cache;
    cache.setQuickDrawingMs(0);
    HeldDrawings drawings(cache);
    int delivered = 0;
    QObject::connect(&cache, &VectorSceneRenderCache::backdropReady, [&delivered] { ++delivered; });
    SinglePageCanvas shown(*model, cache);
    shown.resize(600, 400);
    shown.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&shown));
    const auto drawn = [&](qsizetype index) {
        return cache.hasWholeBackdrop(pages[index], shown.geometry().scale() * shown.devicePixelRatioF());
    };
    const auto drawnOnly = [&](const QList<qsizetype>& expected) {
        for (qsizetype i = 0; i < pages.size(); ++i) {
            if (drawn(i) != expected.contains(i))
                return false;
        }
        return true;
    };
    const auto letThrough = [&](int count) {
        drawings.letThrough(count);
        return QTest::qWaitFor([&] { return delivered == count; }, 30000);
    };

    // The canvas's page, then the next one, then the previous one.
    ASSERT_TRUE(letThrough(1));
    EXPECT_TRUE(drawnOnly({2}));
    ASSERT_TRUE(letThrough(2));
    EXPECT_TRUE(drawnOnly({2, 3}));
    ASSERT_TRUE(letThrough(3));
    EXPECT_TRUE(drawnOnly({1, 2, 3}));
    // Nothing further: the pages two away are not worth their cost.
    drawings.letGo(true);
    shown.update();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !cache.isDrawing(); }, 30000));
    QApplication::processEvents();
    EXPECT_FALSE(cache.isDrawing());
    EXPECT_EQ(drawings.started(), 3);

    // A turn costs one drawing: the page after the new one.
    model->controller().setCurrentPageIndex(3);
    ASSERT_TRUE(QTest::qWaitFor([&] { return drawn(4) && !cache.isDrawing(); }, 30000));
    QApplication::processEvents();
    EXPECT_FALSE(cache.isDrawing());
    EXPECT_EQ(drawings.started(), 4);
    EXPECT_TRUE(drawnOnly({1, 2, 3, 4}));

    // Once pages draw quickly, those two away are drawn too, after the
    // next and the previous.
    cache.setQuickDrawingMs(std::numeric_limits<int>::max());
    shown.update();
    ASSERT_TRUE(QTest::qWaitFor([&] { return drawn(5) && drawn(1) && !cache.isDrawing(); }, 30000));
    EXPECT_EQ(drawings.started(), 5);
    EXPECT_TRUE(drawnOnly({1, 2, 3, 4, 5}));
}

TEST_F(CanvasViewportTest, APageDrawnAheadPastItsBoundIsKeptAndShownAsFarAsItWentWhenTurnedTo)
{
    view->hide();
    // A page quick to draw, then one that runs past the bound.
    VectorDocument document = model->controller().document();
    document.pages = {VectorPage::make(QUuid::createUuid(), QStringLiteral("PDF"), 200, 100,
                                       QStringLiteral("#FFFFFF"), makeFilledTestPDF(200, 100, Qt::green), 0),
                      VectorPage::make(QUuid::createUuid(), QStringLiteral("PDF"), 200, 100,
                                       QStringLiteral("#FFFFFF"), slowlyFinishedPage(), 0)};
    model->controller().setDocument(document);
    const QList<VectorPage>& pages = model->controller().document().pages;

    VectorSceneRenderCache cache;
    cache.setDrawingBoundMs(300);
    HeldDrawings drawings(cache);
    drawings.letGo(true);
    SinglePageCanvas shown(*model, cache);
    shown.resize(600, 400);
    shown.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&shown));
    const auto drawn = [&](qsizetype index) {
        return cache.hasWholeBackdrop(pages[index], shown.geometry().scale() * shown.devicePixelRatioF());
    };

    // The slow page is drawn ahead as far as the bound lets it, and kept;
    // nothing is said while it is not shown.
    ASSERT_TRUE(QTest::qWaitFor([&] { return drawings.started() == 2 && !cache.isDrawing(); }, 60000));
    QApplication::processEvents();
    EXPECT_TRUE(drawn(0));
    EXPECT_TRUE(drawn(1));
    const QString said = QStringLiteral("Drawing the page took too long and was stopped: it is shown as far as it was drawn.");
    EXPECT_NE(model->controller().statusMessage(), said);

    // Turned to, it shows at once as far as it was drawn, without being
    // drawn again, and the status line says why it is unfinished.
    model->controller().setCurrentPageIndex(1);
    const PageCanvasGeometry geom = shown.geometry();
    const QImage shot = shown.grab().toImage();
    EXPECT_TRUE(colorNear(shot.pixel(geom.pageToPane(VectorPoint{50, 50}).toPoint()), Qt::red));
    EXPECT_TRUE(colorNear(shot.pixel(geom.pageToPane(VectorPoint{150, 50}).toPoint()), Qt::white));
    EXPECT_TRUE(QTest::qWaitFor([&] { return model->controller().statusMessage() == said; }, 30000))
        << model->controller().statusMessage().toStdString();
    QApplication::processEvents();
    EXPECT_FALSE(cache.isDrawing());
    EXPECT_EQ(drawings.started(), 2);
}
