#include "SelfTest.h"
#include "Snapshot.h"
#include "VectorController.h"
#include "appmodel/AppModel.h"
#include "canvas/CanvasViewportView.h"
#include "bars/StatusBar.h"
#include "canvas/SinglePageCanvas.h"
#include "canvas/render/VectorSceneRenderCache.h"
#include "core/support/TestPDF.h"
#include "pdf/PDFCancel.h"
#include "remote/RemoteControl.h"
#include "support/TestWidgetApplication.h"
#include "window/ContentView.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QTest>
#include <QWidget>
#include <chrono>
#include <condition_variable>
#include <gtest/gtest.h>
#include <mutex>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

using namespace zelvane;
using namespace zelvane::testing;

namespace {

class SnapshotTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(zelvane::testing::ensureTestWidgetApplication()); }
};

}  // namespace

TEST_F(SnapshotTest, RendersTheWindowAtTwiceItsSizeAndRefusesUnusableSizes)
{
    AppModel model(false, false);
    const std::optional<QByteArray> png = Snapshot::renderOffscreenPNG(model, QSize(960, 600));
    ASSERT_TRUE(png.has_value());
    EXPECT_EQ(QImage::fromData(*png, "PNG").size(), QSize(1920, 1200));

    EXPECT_FALSE(Snapshot::renderOffscreenPNG(model, QSize(0, 600)).has_value());
    EXPECT_FALSE(Snapshot::renderOffscreenPNG(model, QSize(600, -1)).has_value());
    // A huge size gives nothing instead of exhausting memory.
    EXPECT_FALSE(Snapshot::renderOffscreenPNG(model, QSize(100000, 100000)).has_value());
}

TEST_F(SnapshotTest, ARenderRequestedDuringAnotherIsRefused)
{
    AppModel model(false, false);
    std::optional<std::optional<QByteArray>> nested;
    // Runs inside the first render's spin of the main loop.
    QTimer::singleShot(50, [&] { nested = Snapshot::renderOffscreenPNG(model, QSize(400, 300)); });
    const std::optional<QByteArray> outer = Snapshot::renderOffscreenPNG(model, QSize(400, 300));
    EXPECT_TRUE(outer.has_value());
    ASSERT_TRUE(nested.has_value());
    EXPECT_FALSE(nested->has_value());
    EXPECT_FALSE(Snapshot::isRendering());
}

TEST_F(SnapshotTest, TheRemoteRenderWorksOnACopyOfTheDocument)
{
    VectorController live(false, false);
    live.addBlankPage(PageFormatPreset::a4Landscape);
    const qint64 before = live.contentRevision();
    // An edit queued during the spin lands on the live document only.
    QTimer::singleShot(50, &live, [&] { live.addBlankPage(PageFormatPreset::a4Portrait); });
    const std::optional<QByteArray> png = Snapshot::renderForRemoteControl(live, QStringLiteral("view=grid"));
    ASSERT_TRUE(png.has_value());
    EXPECT_EQ(QImage::fromData(*png, "PNG").size(), QSize(2760, 1640));
    EXPECT_EQ(live.document().pages.size(), 3);
    EXPECT_GT(qint64(live.contentRevision()), before);
}

TEST_F(SnapshotTest, TheRemoteRenderShowsTheWindowsPortAndStatusLine)
{
    VectorController live(false, false);
    auto services = std::make_unique<RemoteControl>(live);
    RemoteControl& remote = *services;
    live.attachRemoteServices(std::move(services));
    ASSERT_TRUE(remote.startOSCServer(0));
    const QString status = QStringLiteral("Opened: plan.pdf (1 page)");
    live.setStatusMessage(status);
    // The status bar of the window drawn for the snapshot, read while it is
    // drawn.
    QString shownPort;
    QString shownStatus;
    QTimer::singleShot(50, [&] {
        for (QWidget* window : QApplication::topLevelWidgets()) {
            const auto* bar = window->findChild<StatusBar*>();
            if (!bar || !window->isVisible())
                continue;
            shownStatus = bar->shownText();
            if (const auto* osc = bar->findChild<QAbstractButton*>(QStringLiteral("oscGuide")))
                shownPort = osc->text();
        }
    });
    ASSERT_TRUE(Snapshot::renderForRemoteControl(live, QString()).has_value());
    EXPECT_EQ(shownPort, QStringLiteral("OSC :") + QString::number(remote.oscInPort()));
    EXPECT_EQ(shownStatus, status);
}

TEST_F(SnapshotTest, TheRemoteRenderDrawsItsPageBesideTheWindowsOwnDrawing)
{
    // The window shows a PDF page whose drawing is held at its start.
    TestPDFPage red;
    red.fills = {{QRectF(0, 0, 200, 100), Qt::red}};
    AppModel window(false, false);
    VectorDocument document = window.controller().document();
    document.pages = {VectorPage::make(QUuid::createUuid(), QStringLiteral("PDF"), 200, 100,
                                       QStringLiteral("#FFFFFF"), makeTestPDF({red}), 0)};
    window.controller().setDocument(document);

    std::mutex lock;
    int started = 0;
    QThread* windowThread = nullptr;
    QThread* snapshotThread = nullptr;
    std::atomic<bool> windowGivenUp{false};
    std::atomic<bool> letGo{false};
    VectorSceneRenderCache& cache = VectorSceneRenderCache::shared();
    cache.setDrawingGate([&](const PDFCancel& cancel) {
        int drawing = 0;
        {
            const std::lock_guard hold(lock);
            drawing = ++started;
            if (drawing == 1)
                windowThread = QThread::currentThread();
            else if (drawing == 2)
                snapshotThread = QThread::currentThread();
        }
        // The snapshot's drawing has begun: the window's goes on.
        if (drawing != 1) {
            letGo = true;
            return;
        }
        while (!letGo && !cancel.isCancelled())
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        windowGivenUp = cancel.isCancelled();
    });
    const auto noMoreGate = qScopeGuard([&] {
        letGo = true;
        cache.waitForBackdropWorker();
        cache.setDrawingGate({});
    });
    const auto startedCount = [&] {
        const std::lock_guard hold(lock);
        return started;
    };
    SinglePageCanvas canvas(window);
    canvas.resize(600, 400);
    canvas.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&canvas));
    ASSERT_TRUE(QTest::qWaitFor([&] { return startedCount() == 1; }, 60000));

    const std::optional<QByteArray> png = Snapshot::renderForRemoteControl(window.controller(), QString());
    ASSERT_TRUE(png.has_value());
    // Drawn on a thread of the cache's own, not the window's drawing thread
    // nor the main thread, and the window's drawing was not given up for it.
    EXPECT_GE(startedCount(), 2);
    EXPECT_NE(snapshotThread, nullptr);
    EXPECT_NE(snapshotThread, windowThread);
    EXPECT_NE(snapshotThread, QCoreApplication::instance()->thread());
    EXPECT_FALSE(windowGivenUp);
    // The snapshot shows the page drawn, not its sheet waiting for it.
    const QImage shot = QImage::fromData(*png, "PNG").convertToFormat(QImage::Format_RGB32);
    int redPixels = 0;
    for (int y = 0; y < shot.height(); y += 2) {
        const QRgb* line = reinterpret_cast<const QRgb*>(shot.constScanLine(y));
        for (int x = 0; x < shot.width(); x += 2)
            redPixels += qRed(line[x]) > 200 && qGreen(line[x]) < 60 && qBlue(line[x]) < 60;
    }
    EXPECT_GT(redPixels, 10000);
}

TEST_F(SnapshotTest, SelfTestCountsAFailedSnapshotAndAThrowingPreparation)
{
    SelfTest::Dependencies failing = SelfTest::defaultDependencies();
    failing.windowSnapshot = [](AppModel&, QSize) { return std::optional<QByteArray>(); };
    const HeadlessOutcome snapshotFails = SelfTest::run(failing);
    EXPECT_EQ(snapshotFails.status, 1);
    EXPECT_EQ(snapshotFails.standardError, "=== FAILED (1): Offscreen window PNG snapshot (> 15 KB) ===\n");
    EXPECT_EQ(snapshotFails.standardOutput.count("  [OK] "), 16);

    SelfTest::Dependencies throwing = SelfTest::defaultDependencies();
    throwing.samplePDF = []() -> QByteArray { throw std::runtime_error("no sample"); };
    throwing.windowSnapshot = [](AppModel&, QSize) -> std::optional<QByteArray> { throw 42; };
    const HeadlessOutcome outcome = SelfTest::run(throwing);
    EXPECT_EQ(outcome.status, 1);
    // The sample's two checks fail, the text count is not printed, the rest go on.
    EXPECT_FALSE(outcome.standardOutput.contains("Extract editable PDF text lines"));
    EXPECT_EQ(outcome.standardOutput.count("  [OK] "), 13);
    EXPECT_TRUE(outcome.standardError.startsWith("=== FAILED (3): Generate sample multi-page vector PDF in memory, "
                                                 "Import 2-page PDF document, Offscreen window PNG snapshot"));
}

TEST_F(SnapshotTest, WritingExpandsTheHomeFolderAndMakesFolders)
{
    const QByteArray png = "\x89PNG fake";
    QTemporaryDir temporary;
    const QByteArray previousHome = qgetenv("HOME");
    qputenv("HOME", temporary.path().toUtf8());
    const QString home = QDir::homePath();
    const QString relative = QStringLiteral("~/.zelvane-snapshot-test/a/b.png");
    const HeadlessOutcome written = Snapshot::writeSnapshot(png, relative);
    const QString expanded = home + QStringLiteral("/.zelvane-snapshot-test/a/b.png");
    EXPECT_EQ(written.status, 0) << written.standardError.constData();
    EXPECT_EQ(written.standardOutput, "Snapshot written to " + expanded.toUtf8() + " (9 bytes)\n");
    EXPECT_EQ(QFileInfo(expanded).size(), 9);
    qputenv("HOME", previousHome);
}

TEST_F(SnapshotTest, ARenderWaitsForItsOwnPageNotForAnotherPageTheWindowIsDrawing)
{
    // Two pages of one PDF, red and blue.
    std::vector<TestPDFPage> printed(2);
    printed[0].fills = {{QRectF(0, 0, 200, 100), Qt::red}};
    printed[1].fills = {{QRectF(0, 0, 200, 100), Qt::blue}};
    const QByteArray pdf = makeTestPDF(printed);
    AppModel window(false, false);
    VectorDocument document = window.controller().document();
    document.pages.clear();
    for (int i = 0; i < 2; ++i)
        document.pages.append(VectorPage::make(QUuid::createUuid(), QStringLiteral("PDF"), 200, 100,
                                               QStringLiteral("#FFFFFF"), pdf, i));
    window.controller().setDocument(document);

    // The window shows the first page, whose drawing is held as a page slow
    // to draw would be; every later drawing goes through.
    VectorSceneRenderCache& cache = VectorSceneRenderCache::shared();
    std::mutex lock;
    std::condition_variable changed;
    bool letGo = false;
    int begun = 0;
    bool firstHeld = false;
    cache.setDrawingGate([&](const PDFCancel& cancel) {
        std::unique_lock hold(lock);
        if (begun++ > 0)
            return;
        firstHeld = true;
        while (!letGo && !cancel.isCancelled())
            changed.wait_for(hold, std::chrono::milliseconds(2));
        firstHeld = false;
    });
    const auto stillHeld = [&] {
        std::lock_guard hold(lock);
        return firstHeld;
    };
    auto shown = std::make_unique<CanvasViewportView>(window);
    shown->resize(800, 500);
    shown->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(shown.get()));
    ASSERT_TRUE(QTest::qWaitFor(stillHeld, 30000));

    // A render of the second page waits for that page's backdrop only.
    AppModel other(false, false);
    other.controller().setDocument(document);
    other.controller().setCurrentPageIndex(1);
    {
        ContentView content(other);
        content.setAttribute(Qt::WA_DontShowOnScreen);
        content.resize(960, 600);
        for (SinglePageCanvas* canvas : content.findChildren<SinglePageCanvas*>())
            canvas->setWaitsForBackdrops(true);
        content.show();
        EXPECT_TRUE(QTest::qWaitFor([&] { return !Snapshot::drawingItsPictures(content); }, 30000));
        EXPECT_TRUE(stillHeld());
        EXPECT_TRUE(cache.isDrawing());
    }
    const std::optional<QByteArray> png = Snapshot::renderOffscreenPNG(other, QSize(960, 600));
    EXPECT_TRUE(stillHeld());
    ASSERT_TRUE(png.has_value());
    {
        ContentView content(other);
        content.setAttribute(Qt::WA_DontShowOnScreen);
        content.resize(960, 600);
        content.show();
        QApplication::processEvents();
        SinglePageCanvas* canvas = content.findChild<SinglePageCanvas*>();
        ASSERT_TRUE(canvas);
        const QPoint middle = canvas->mapTo(&content, canvas->geometry().pageToPane(VectorPoint{100, 50}).toPoint());
        const QImage image = QImage::fromData(*png, "PNG");
        const QColor seen = image.pixelColor(middle * 2);
        EXPECT_LT(seen.red(), 40) << seen.name().toStdString();
        EXPECT_GT(seen.blue(), 215) << seen.name().toStdString();
    }

    {
        std::lock_guard hold(lock);
        letGo = true;
    }
    changed.notify_all();
    shown.reset();
    cache.stopBackdropWorker();
    cache.setDrawingGate({});
}
