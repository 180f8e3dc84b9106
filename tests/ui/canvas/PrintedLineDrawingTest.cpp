#include "CanvasTestSupport.h"
#include "support/LanguageFixture.h"
#include "canvas/render/PageThumbnailDrawing.h"
#include "canvas/render/SceneDrawing.h"
#include "canvas/render/VectorSceneRenderCache.h"
#include "core/fonts/TestFonts.h"
#include "core/support/PagePictures.h"
#include "core/support/TestPDF.h"
#include "export/PDFExport.h"
#include "export/SVGExport.h"
#include "pdf/PDFDocument.h"
#include "fonts/TextFonts.h"
#include "pdf/PDFImport.h"
#include "operations/VectorOperations.h"
#include "svg/SVGCodec.h"

#include <QPainter>
#include <algorithm>
#include <cstdio>
#include <functional>

using namespace zelvane;
using namespace zelvane::testing;

namespace {

// Pixels per page point for every picture compared here (144 dpi).
constexpr double kScale = 2.0;

class PrintedLineDrawingTest : public FontTestBase {
protected:
    static VectorPage importedPage(const char* name)
    {
        const QByteArray data = readBinaryFile(QStringLiteral(ZELVANE_TEST_PDF_DIR "/") + QLatin1String(name));
        return PDFCodec::importPDF(data, QString::fromLatin1(name), std::nullopt).pages.front();
    }

    static QImage exported(const VectorPage& page) { return exportedPicture(page, kScale); }

    // The page as the canvas shows it, filling a pane of the same size.
    QImage onCanvas(const VectorPage& page)
    {
        const PageCanvasGeometry geom = geometry(page);
        QImage image = blankImage(geom.paneSize.toSize(), Qt::white);
        QPainter painter(&image);
        const auto tiles = cache.backdropImages(page, geom.scale(), geom.visiblePageRect().toQRectF(),
                                                VectorSceneRenderCache::BackdropWait::exact);
        drawSinglePageScene(painter, page, geom, cache.geometries(page, ++revision), tiles, {}, cache);
        return image;
    }

    static PageCanvasGeometry geometry(const VectorPage& page)
    {
        return {QSizeF(page.width * kScale, page.height * kScale), page.width, page.height, 1, QSizeF(0, 0), 0};
    }

    static double strongShare(const QImage& a, const QImage& b, const QRectF& area)
    {
        return zelvane::testing::strongShare(a, b, area, kScale);
    }

    // The line that starts "The ef…" with "staff" replaced by "crew".
    static VectorElement* editLine(VectorPage& page)
    {
        for (VectorElement& element : page.elements) {
            TextPayload* text = element.text();
            if (!text || !text->text.startsWith(QStringLiteral("The ef")))
                continue;
            const qsizetype staff = text->text.indexOf(QStringLiteral("staff"));
            if (staff < 0)
                return nullptr;
            text->originalPDFText = text->text;
            text->text.replace(staff, 5, QStringLiteral("crew"));
            return &element;
        }
        return nullptr;
    }

    // The share of the pixels of `area` (page points) darker than light grey.
    static double markedShare(const QImage& image, const QRectF& area)
    {
        const QRect pixels = (QTransform::fromScale(kScale, kScale).mapRect(area)).toAlignedRect();
        int marked = 0;
        for (int y = pixels.top(); y <= pixels.bottom(); ++y) {
            for (int x = pixels.left(); x <= pixels.right(); ++x)
                marked += qGray(image.pixel(x, y)) < 160 ? 1 : 0;
        }
        return double(marked) / double(pixels.width() * pixels.height());
    }

    // The share of the pixels of `area` (page points) where `a` shows a
    // mark, however faint, on what `b` has as plain paper or a plain fill
    // (no edge of its own within a pixel): what one draws there and the
    // other does not, apart from how the two smooth the same edges.
    static double marksOffEdges(const QImage& a, const QImage& b, const QRectF& area)
    {
        const QRect pixels =
            (QTransform::fromScale(kScale, kScale).mapRect(area)).toAlignedRect().adjusted(1, 1, -1, -1);
        const auto channels = [](QRgb p, QRgb q) {
            return std::max({std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                             std::abs(qBlue(p) - qBlue(q))});
        };
        int marks = 0;
        for (int y = pixels.top(); y <= pixels.bottom(); ++y) {
            for (int x = pixels.left(); x <= pixels.right(); ++x) {
                const QRgb paper = b.pixel(x, y);
                bool plain = true;
                for (int dy = -1; dy <= 1 && plain; ++dy) {
                    for (int dx = -1; dx <= 1 && plain; ++dx)
                        plain = channels(b.pixel(x + dx, y + dy), paper) <= 6;
                }
                marks += plain && channels(a.pixel(x, y), paper) > 12 ? 1 : 0;
            }
        }
        return double(marks) / double(pixels.width() * pixels.height());
    }

    VectorSceneRenderCache cache;
    quint64 revision = 0;
};

}  // namespace

TEST_F(PrintedLineDrawingTest, AnEditedLineLooksOnTheCanvasAsItExports)
{
    for (const char* name : {"pdftex-paper.pdf", "groff-memo.pdf"}) {
        const VectorPage page = importedPage(name);
        VectorPage edited = page;
        const VectorElement* line = editLine(edited);
        ASSERT_TRUE(line) << name;
        const QRectF area = line->text()->originalPDFRect->toQRectF();
        ASSERT_GT(area.width(), 100) << name;

        const QImage canvas = onCanvas(edited);
        const QImage exportedPicture = exported(edited);
        if (qEnvironmentVariableIsSet("ZELVANE_DUMP_PICTURES")) {
            canvas.save(QStringLiteral("/tmp/i19-canvas-%1.png").arg(QLatin1String(name)));
            exportedPicture.save(QStringLiteral("/tmp/i19-export-%1.png").arg(QLatin1String(name)));
        }
        EXPECT_LT(strongShare(canvas, exportedPicture, area.adjusted(-2, -2, 2, 2)), 0.01) << name;

        // The words before the change stay where they were printed.
        const QRectF before(area.left(), area.top(), area.width() * 0.12, area.height());
        EXPECT_LT(strongShare(exported(page), canvas, before), 0.03) << name;

        // So does the page's thumbnail.
        QImage thumbnail = blankImage(geometry(page).paneSize.toSize(), Qt::white);
        {
            QPainter painter(&thumbnail);
            const auto tiles = cache.backdropImages(edited, kScale, QRectF(0, 0, page.width, page.height),
                                                    VectorSceneRenderCache::BackdropWait::exact);
            drawPageThumbnail(painter, edited, geometry(page).paneSize, tiles, cache);
        }
        EXPECT_LT(strongShare(thumbnail, exportedPicture, area.adjusted(-2, -2, 2, 2)), 0.01) << name;
    }
}

TEST_F(PrintedLineDrawingTest, ThePrintedLineIsLookedUpOncePerText)
{
    VectorPage page = importedPage("groff-memo.pdf");
    VectorElement* line = editLine(page);
    ASSERT_TRUE(line);
    const PDFCodec::PrintedLine* printed = cache.printedLine(page, *line);
    ASSERT_TRUE(printed);
    EXPECT_TRUE(printed->text.startsWith(QStringLiteral("The ef")));
    // Moved: the same entry.
    line->frame.x += 30;
    EXPECT_EQ(cache.printedLine(page, *line), printed);
    // Typed again: looked up anew, and an unchanged line has none.
    line->frame.x -= 30;
    line->text()->text = *line->text()->originalPDFText;
    EXPECT_EQ(cache.printedLine(page, *line), nullptr);
    line->text()->text += QStringLiteral(" more");
    ASSERT_TRUE(cache.printedLine(page, *line));
    // Without its PDF the page has nothing printed under the line.
    page.pdfPageData.reset();
    EXPECT_EQ(cache.printedLine(page, *line), nullptr);
}

TEST_F(PrintedLineDrawingTest, ATurnedResizedOrRefontedLineShowsAlikeEverywhere)
{
    const VectorPage page = importedPage("groff-memo.pdf");
    const QImage printed = exported(page);
    qsizetype index = -1;
    for (qsizetype i = 0; i < page.elements.size() && index < 0; ++i) {
        if (page.elements[i].text() && page.elements[i].text()->text.startsWith(QStringLiteral("The ef")))
            index = i;
    }
    ASSERT_GE(index, 0);

    const auto changed = [&](const std::function<void(VectorElement&)>& change) {
        VectorPage copy = page;
        change(copy.elements[index]);
        return copy;
    };
    const VectorPage turned = changed([](VectorElement& e) { e.rotationDegrees = 60; });
    const VectorPage resized = changed([](VectorElement& e) {
        e.frame.width += 30;
        e.frame.height *= 2.5;
    });
    const VectorPage refonted = changed([](VectorElement& e) {
        e.text()->fontFamily = QStringLiteral("DejaVu Sans Mono");
        e.text()->postScriptFontName.reset();
    });
    for (const VectorPage* variant : {&turned, &resized, &refonted}) {
        const bool looksChanged = variant != &resized;  // the same text in a taller box
        const VectorElement& line = variant->elements[index];
        ASSERT_TRUE(line.hasModifiedPDFText());
        const QRectF printedArea = line.text()->printedPDFBounds()->toQRectF();
        const QRectF area = QTransform()
                                .translate(line.frame.toQRectF().center().x(), line.frame.toQRectF().center().y())
                                .rotate(line.rotationDegrees)
                                .translate(-line.frame.toQRectF().center().x(), -line.frame.toQRectF().center().y())
                                .mapRect(line.frame.toQRectF())
                                .united(printedArea)
                                .adjusted(-2, -2, 2, 2)
                                .intersected(QRectF(0, 0, page.width, page.height));

        // The change shows: the page no longer looks printed there.
        const QImage picture = exported(*variant);
        if (looksChanged) {
            EXPECT_GT(strongShare(picture, printed, printedArea), 0.02);
        }
        // The canvas, the PNG and the PDF draw it alike.
        EXPECT_LT(strongShare(onCanvas(*variant), picture, area), 0.01);
        VectorDocument document;
        document.title = QStringLiteral("changed");
        document.pages = {*variant};
        const QImage png = QImage::fromData(*PDFCodec::renderPagePNG(*variant, kScale), "PNG");
        EXPECT_LT(strongShare(png.convertToFormat(QImage::Format_RGB32), picture, area), 0.01);
        const auto pdf = PDFDocument::open(PDFCodec::exportPDF(document));
        ASSERT_TRUE(pdf);
        EXPECT_LT(strongShare(zelvane::testing::onWhite(pdf->renderPage(0, kScale)), picture, area), 0.03);
        // The SVG, which has no print to mask, writes the line as it is now
        // and nothing of what it was in the PDF.
        const QString svg = SVGCodec::exportSVG(document);
        EXPECT_TRUE(svg.contains(line.text()->fontFamily));
        const VectorDocument back = SVGCodec::importSVG(svg.toUtf8(), document.title, std::nullopt);
        const auto same = std::find_if(back.pages[0].elements.begin(), back.pages[0].elements.end(),
                                       [&](const VectorElement& e) { return e.id == line.id; });
        ASSERT_NE(same, back.pages[0].elements.end());
        const VectorElement& now =
            *std::find_if(variant->elements.begin(), variant->elements.end(),
                          [&](const VectorElement& e) { return e.id == line.id; });
        EXPECT_FALSE(same->isPDFText());
        EXPECT_EQ(same->text()->text, now.text()->text);
        EXPECT_EQ(same->frame, now.frame);
        EXPECT_EQ(same->rotationDegrees, now.rotationDegrees);
        EXPECT_TRUE(back.pages[0].activeMaskRects().isEmpty());
    }
}

TEST_F(PrintedLineDrawingTest, AnEditedSidewaysLineLooksOnTheCanvasAsItExports)
{
    for (const char* name : {"pdftex-turned.pdf", "ghostscript-sideways.pdf"}) {
        const VectorPage page = importedPage(name);
        for (qsizetype i = 0; i < page.elements.size(); ++i) {
            if (page.elements[i].rotationDegrees == 0)
                continue;
            VectorPage edited = page;
            VectorElement& line = edited.elements[i];
            line.text()->text += QStringLiteral(" ok");
            PDFCodec::updateTextFrameForEditedContent(line);
            const QRectF printed = line.text()->printedPDFBounds()->toQRectF();
            const QRectF area = printed.adjusted(-2, -2, 2, 20).intersected(QRectF(0, 0, page.width, page.height));
            const QImage picture = exported(edited);
            EXPECT_LT(strongShare(onCanvas(edited), picture, area), 0.01) << name << " " << i;
            // The words kept stay where they were printed, along the line.
            const QRectF start = line.rotationDegrees == 90
                                     ? QRectF(printed.left(), printed.top(), printed.width(), printed.height() * 0.3)
                                     : QRectF(printed.left(), printed.bottom() - printed.height() * 0.3,
                                              printed.width(), printed.height() * 0.3);
            EXPECT_LT(strongShare(exported(page), picture, start), 0.03) << name << " " << i;
        }
    }
}

TEST_F(PrintedLineDrawingTest, TextTurnedOffTheQuarterLooksAsPrintedWhenReopened)
{
    // A text block and a stamp turned by hand, on a page of its own print,
    // exported and opened again: once with the page turned a quarter after
    // (they end at about 119.5 and 109.6 degrees), once without.
    ScopedLanguage english(AppLanguage::en);
    for (const bool turnPage : {true, false}) {
        VectorDocument document;
        document.title = QStringLiteral("turned");
        VectorPage source = importedPage("pdftex-paper.pdf");
        source.elements = {};
        document.pages = {source};
        VectorElement text = VectorOperations::makeTextElement(QStringLiteral("Checked by J. Doe"),
                                                               VectorPoint(220, 300), 22, QStringLiteral("#111317"), false);
        text.rotationDegrees = 29.5;
        VectorElement stamp = VectorOperations::makeStampElement(VectorStampKind::approved, VectorPoint(300, 560));
        stamp.rotationDegrees = 19.6;
        VectorOperations::addElement(text, 0, document);
        VectorOperations::addElement(stamp, 0, document);
        if (turnPage)
            VectorOperations::rotatePage(document, 0, true);
        const VectorPage& made = document.pages[0];
        const VectorPage reopened =
            PDFCodec::importPDF(PDFCodec::exportPDF(document), document.title, std::nullopt).pages.front();
        ASSERT_EQ(reopened.width, made.width);

        // The page's own upright lines still come back as text to edit.
        EXPECT_TRUE(std::any_of(reopened.elements.begin(), reopened.elements.end(), [](const VectorElement& e) {
            return e.text() && e.text()->text.contains(QStringLiteral("office efficiency"));
        })) << turnPage;

        // The slanted lines stay the page's own print: no piece of them
        // comes back standing at a quarter turn across it.
        for (const VectorElement& element : reopened.elements) {
            const QString& piece = element.text()->text;
            EXPECT_FALSE(QStringLiteral("APPROVED").contains(piece)
                         || QStringLiteral("Checked by J. Doe").contains(piece))
                << turnPage << " " << qPrintable(piece);
        }

        // As the window shows it, PDF text boxes and all, the canvas draws
        // the turned print as the PNG export does.
        const PageCanvasGeometry geom = geometry(reopened);
        QImage canvas = blankImage(geom.paneSize.toSize(), Qt::white);
        {
            QPainter painter(&canvas);
            const auto tiles = cache.backdropImages(reopened, geom.scale(), geom.visiblePageRect().toQRectF(),
                                                    VectorSceneRenderCache::BackdropWait::exact);
            SceneOverlay overlay;
            overlay.showPDFTextBoxes = true;
            drawSinglePageScene(painter, reopened, geom, cache.geometries(reopened, ++revision), tiles, overlay, cache);
        }
        const QImage png =
            QImage::fromData(*PDFCodec::renderPagePNG(reopened, kScale), "PNG").convertToFormat(QImage::Format_RGB32);
        ASSERT_EQ(png.size(), canvas.size());
        if (qEnvironmentVariableIsSet("ZELVANE_DUMP_PICTURES")) {
            canvas.save(QStringLiteral("/tmp/slant-canvas-%1.png").arg(turnPage));
            png.save(QStringLiteral("/tmp/slant-png-%1.png").arg(turnPage));
        }
        for (const VectorElement& element : made.elements) {
            const QRectF area = rotatedBounds(element.frame, element.rotationDegrees)
                                    ->toQRectF()
                                    .adjusted(-4, -4, 4, 4)
                                    .intersected(QRectF(0, 0, made.width, made.height));
            // The print is there on both.
            EXPECT_GT(markedShare(png, area), 0.02) << turnPage << " " << qPrintable(element.name);
            EXPECT_LT(marksOffEdges(canvas, png, area), 0.002) << turnPage << " " << qPrintable(element.name);
        }
    }
}

TEST_F(PrintedLineDrawingTest, AnUntouchedLineRunningUnderAChangedOneKeepsItsInkOnTheCanvas)
{
    // The subject's end runs under the start of the date set just above it;
    // the date is corrected, the subject left as it is.
    const QByteArray source = makeCrowdedMemoTestPDF();
    VectorPage page = PDFCodec::importPDF(source, QStringLiteral("memo"), std::nullopt).pages.front();
    QRectF subject, date;
    for (VectorElement& element : page.elements) {
        TextPayload* text = element.text();
        if (!text)
            continue;
        if (text->text.startsWith(QStringLiteral("Objet")))
            subject = element.frame.toQRectF();
        if (text->text.startsWith(QStringLiteral("Date"))) {
            date = element.frame.toQRectF();
            text->text = QStringLiteral("Date : 13 mars 2026");
        }
    }
    ASSERT_FALSE(subject.isNull());
    ASSERT_FALSE(date.isNull());
    const QRectF under(QPointF(date.left(), subject.top()), QPointF(subject.right() + 1, subject.bottom()));
    ASSERT_GT(under.width(), 10);
    const auto original = PDFDocument::open(source);
    ASSERT_TRUE(original);
    QImage printed = blankImage(geometry(page).paneSize.toSize(), Qt::white);
    QPainter(&printed).drawImage(0, 0, original->renderPage(0, kScale));
    const double ink = markedShare(printed, under);
    ASSERT_GT(ink, 0.05);

    // Every mark of the subject's end stays, on the canvas and on the
    // page's thumbnail.
    EXPECT_GE(markedShare(onCanvas(page), under), 0.97 * ink);
    QImage thumbnail = blankImage(geometry(page).paneSize.toSize(), Qt::white);
    {
        QPainter painter(&thumbnail);
        const auto tiles = cache.backdropImages(page, kScale, QRectF(0, 0, page.width, page.height),
                                                VectorSceneRenderCache::BackdropWait::exact);
        drawPageThumbnail(painter, page, geometry(page).paneSize, tiles, cache);
    }
    EXPECT_GE(markedShare(thumbnail, under), 0.97 * ink);
}

namespace {

// Pixels `a` marks strongly where `b` has no mark, however faint, within a
// pixel: ink one picture shows and the other does not, apart from how the
// two smooth the same edges.
int unmatchedInk(const QImage& a, const QImage& b)
{
    int count = 0;
    for (int y = 1; y + 1 < std::min(a.height(), b.height()); ++y) {
        for (int x = 1; x + 1 < std::min(a.width(), b.width()); ++x) {
            if (qGray(a.pixel(x, y)) >= 110)
                continue;
            bool marked = false;
            for (int dy = -1; dy <= 1 && !marked; ++dy) {
                for (int dx = -1; dx <= 1 && !marked; ++dx)
                    marked = qGray(b.pixel(x + dx, y + dy)) < 200;
            }
            count += marked ? 0 : 1;
        }
    }
    return count;
}

}  // namespace

TEST_F(PrintedLineDrawingTest, RemovedLinesLeaveNoInkAndKeptLinesKeepTheirsInEveryPicture)
{
    // Pages printed with and without some of their lines: the lines are
    // removed from the first (deleted, or hidden with the eye), and every
    // picture of it must show the second.
    struct Case {
        const char* name;
        QByteArray source;
        QByteArray expected;
        QStringList removed;  // the lines' first words
        QString hidden;       // of those, the one hidden rather than deleted
    };
    const auto file = [](const char* name) {
        return readBinaryFile(QStringLiteral(ZELVANE_TEST_PDF_DIR "/") + QLatin1String(name));
    };
    // A big "Gg" over a line of small print that its descender reaches,
    // a drop cap whose line goes on right beside it, and an underlined
    // line set close between two others.
    TestPDFPage bigGlyph;
    bigGlyph.mediaBox = QRectF(0, 0, 300, 100);
    bigGlyph.texts = {{QPointF(20, 62), 30, "Gg"},
                      {QPointF(20, 50), 11, "Deleted small print under the big letters"},
                      {QPointF(20, 30), 11, "Kept small print further down the page"}};
    TestPDFPage bigGlyphKept = bigGlyph;
    bigGlyphKept.texts.erase(bigGlyphKept.texts.begin() + 1);
    TestPDFPage dropCap;
    dropCap.mediaBox = QRectF(0, 0, 300, 100);
    dropCap.texts = {{QPointF(20, 46), 47, "W"},
                     {QPointF(60, 72), 11, "hen the first line goes beside it"},
                     {QPointF(66, 59), 11, "the second line runs on beside"},
                     {QPointF(66, 46), 11, "the third line ends the capital"}};
    TestPDFPage dropCapKept = dropCap;
    dropCapKept.texts.erase(dropCapKept.texts.begin() + 1);
    const Case cases[] = {
        {"tight scan", file("scan-tight-lines.pdf"), file("scan-tight-lines-kept.pdf"),
         {QStringLiteral("Quick"), QStringLiteral("Gregory"), QStringLiteral("Happy")}, QStringLiteral("Gregory")},
        {"accented capitals", file("scan-accented-capitals.pdf"), file("scan-accented-capitals-kept.pdf"),
         {QStringLiteral("Les "), QStringLiteral("Le quartier")}},
        {"big glyph", makeTestPDF({bigGlyph}), makeTestPDF({bigGlyphKept}), {QStringLiteral("Deleted")},
         QStringLiteral("Deleted")},
        {"drop cap", makeTestPDF({dropCap}), makeTestPDF({dropCapKept}), {QStringLiteral("hen ")}},
        {"underlined line", file("pdftex-underline.pdf"), file("pdftex-underline-kept.pdf"),
         {QStringLiteral("Deleted line"), QStringLiteral("Another deleted")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VectorDocument document = PDFCodec::importPDF(c.source, QString::fromLatin1(c.name), std::nullopt);
        ASSERT_EQ(document.pages.size(), 1);
        const VectorDocument expectedDocument =
            PDFCodec::importPDF(c.expected, QString::fromLatin1(c.name), std::nullopt);
        QSet<QUuid> deleted;
        for (VectorElement& element : document.pages[0].elements) {
            const TextPayload* text = element.text();
            if (!text || !text->isPDFExtracted)
                continue;
            for (const QString& removed : c.removed) {
                if (!text->text.startsWith(removed))
                    continue;
                if (removed == c.hidden)
                    element.visible = false;
                else
                    deleted.insert(element.id);
            }
        }
        ASSERT_EQ(deleted.size() + (c.hidden.isEmpty() ? 0 : 1), c.removed.size());
        VectorOperations::deleteElements(deleted, 0, document);
        const VectorPage& page = document.pages[0];

        const auto expectedPDF = PDFDocument::open(c.expected);
        ASSERT_TRUE(expectedPDF);
        const QImage expected = onWhite(expectedPDF->renderPage(0, kScale));
        const int ink = unmatchedInk(expected, blankImage(expected.size(), Qt::white));
        ASSERT_GT(ink, 500);

        QImage thumbnail = blankImage(geometry(page).paneSize.toSize(), Qt::white);
        {
            QPainter painter(&thumbnail);
            const auto tiles = cache.backdropImages(page, kScale, QRectF(0, 0, page.width, page.height),
                                                    VectorSceneRenderCache::BackdropWait::exact);
            drawPageThumbnail(painter, page, geometry(page).paneSize, tiles, cache);
        }
        const QImage png = QImage::fromData(*PDFCodec::exportPagePNG(page, kScale), "PNG");
        const auto pdf = PDFDocument::open(PDFCodec::exportPDF(document));
        ASSERT_TRUE(pdf);
        const std::pair<const char*, QImage> pictures[] = {
            {"canvas", onCanvas(page)},
            {"thumbnail", thumbnail},
            {"PNG", onWhite(png)},
            {"PDF", onWhite(pdf->renderPage(0, kScale))},
        };
        for (const auto& [what, picture] : pictures) {
            SCOPED_TRACE(what);
            const int left = unmatchedInk(picture, expected);
            const int lost = unmatchedInk(expected, picture);
            if (qEnvironmentVariableIsSet("ZELVANE_DUMP_PICTURES")) {
                std::printf("%s %s: removed ink left %d, kept ink lost %d\n", c.name, what, left, lost);
                picture.save(QStringLiteral("/tmp/removed-%1-%2.png").arg(QLatin1String(c.name), QLatin1String(what)));
            }
            EXPECT_LE(left, 12);
            EXPECT_LE(lost, 12);
        }
    }
}

TEST_F(PrintedLineDrawingTest, APageUnder64PointsTallShowsNothingOfAnEditedLinesOldGlyphsOnTheCanvas)
{
    // The page record is 64 points tall; its backdrop is drawn stretched
    // over it.
    TestPDFPage small;
    small.mediaBox = QRectF(0, 0, 240, 40);
    small.texts = {{QPointF(12, 14), 16, "Ticket line to change"}};
    VectorDocument document = PDFCodec::importPDF(makeTestPDF({small}), QStringLiteral("ticket"), std::nullopt);
    ASSERT_EQ(document.pages.size(), 1);
    bool edited = false;
    for (VectorElement& element : document.pages[0].elements) {
        if (TextPayload* text = element.text(); text && text->text.startsWith(QStringLiteral("Ticket"))) {
            text->text = QStringLiteral("Ticket");
            edited = true;
        }
    }
    ASSERT_TRUE(edited);
    const VectorPage& page = document.pages[0];
    const auto pdf = PDFDocument::open(PDFCodec::exportPDF(document));
    ASSERT_TRUE(pdf);
    const QImage written = onWhite(pdf->renderPage(0, kScale));
    ASSERT_GT(unmatchedInk(written, blankImage(written.size(), Qt::white)), 100);
    // The canvas shows what the file does: the word kept, nothing of the
    // old glyphs.
    const QImage canvas = onCanvas(page);
    EXPECT_LE(unmatchedInk(canvas, written), 12);
    EXPECT_LE(unmatchedInk(written, canvas), 12);
}
