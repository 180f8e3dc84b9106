// PDFs of other producers (groff with Ghostscript, pdfTeX, cairo), made by
// scripts/make-test-pdfs and kept under tests/data/pdf.

#include "core/fonts/TestFonts.h"
#include "core/support/PDFText.h"
#include "core/support/PagePictures.h"
#include "core/support/TestPDF.h"
#include "operations/VectorOperations.h"
#include "pdf/PDFDocument.h"
#include "export/PDFExport.h"
#include "pdf/PDFImport.h"
#include "pdf/PDFTextExtraction.h"
#include "fonts/SyntheticAccents.h"
#include "fonts/TextFonts.h"
#include "fonts/FontLookup.h"
#include "fonts/FontSubstitutions.h"
#include <QGlyphRun>
#include <QRawFont>
#include <QPainterPath>
#include <QSet>
#include <QTextLayout>
#include "render/PageRenderer.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <atomic>
#include <functional>
#include <thread>
#include <vector>

using namespace zelvane;
namespace test = zelvane::testing;

namespace {

class PDFProducerFilesTest : public test::FontTestBase {
protected:
    static QByteArray fixture(const char* name)
    {
        return test::readBinaryFile(QStringLiteral(ZELVANE_TEST_PDF_DIR "/") + QLatin1String(name));
    }

    static VectorDocument imported(const char* name)
    {
        return PDFCodec::importPDF(fixture(name), QString::fromLatin1(name), std::nullopt);
    }

    static const VectorElement* elementStartingWith(const VectorPage& page, const QString& start)
    {
        for (const VectorElement& element : page.elements) {
            if (element.text() && element.text()->text.startsWith(start))
                return &element;
        }
        return nullptr;
    }

    static bool hasLigatureCharacter(const QString& text)
    {
        for (const QChar c : text) {
            if (c.unicode() >= 0xFB00 && c.unicode() <= 0xFB06)
                return true;
        }
        return false;
    }
};

}  // namespace

namespace {

constexpr double kScale = 2.0;

QImage drawnAt144(const VectorPage& page)
{
    return test::exportedPicture(page, kScale);
}

double strongShare(const QImage& a, const QImage& b, const QRectF& area)
{
    return test::strongShare(a, b, area, kScale);
}

}  // namespace

TEST_F(PDFProducerFilesTest, ARotatedPageImportsTurnedWithItsTextWhereAViewerShowsIt)
{
    const VectorDocument document = imported("groff-landscape.pdf");
    ASSERT_EQ(document.pages.size(), 1);
    const VectorPage& page = document.pages.front();
    EXPECT_EQ(page.pdfRotation, 90);
    EXPECT_EQ(page.width, 842);
    EXPECT_EQ(page.height, 595);
    EXPECT_EQ(page.dimensionsLabel(), QStringLiteral("842\u00D7595 pt (297\u00D7210 mm)"));

    // pdftotext -bbox puts the first word, "A", at x 102...110.7, y 77.8...88.6.
    const VectorElement* line = elementStartingWith(page, QStringLiteral("A landscape page set by groff"));
    ASSERT_TRUE(line);
    EXPECT_NEAR(line->frame.x, 102, 1.0);
    EXPECT_GT(line->frame.y, 77);
    EXPECT_LT(line->frame.y + line->frame.height, 89.5);
    EXPECT_GT(line->frame.width, 400);  // one line across the long side, not a column of letters

    // Exported and drawn as shown.
    const auto exported = PDFDocument::open(PDFCodec::exportPDF(document));
    ASSERT_TRUE(exported);
    EXPECT_EQ(exported->mediaBox(0).size(), QSizeF(842, 595));
    EXPECT_EQ(exported->rotation(0), 0);
    const PDFPageText text = exported->pageText(0);
    const qsizetype at = text.text.indexOf(QStringLiteral("landscape"));
    ASSERT_GE(at, 0);
    EXPECT_NEAR(text.characterRects[at].left(), 114, 1.0);
    EXPECT_NEAR(text.characterRects[at].center().y(), 83.2, 2.0);

    const auto png = PDFCodec::renderPagePNG(page, 1.0);
    ASSERT_TRUE(png);
    EXPECT_EQ(QImage::fromData(*png).size(), QSize(842, 595));
}

TEST_F(PDFProducerFilesTest, UpsideDownAndQuarterTurnedPagesMapTheirText)
{
    for (const int rotate : {90, 180, 270}) {
        test::TestPDFPage page;
        page.mediaBox = QRectF(0, 0, 400, 200);
        page.rotate = rotate;
        page.texts = {{{40, 150}, 12, "Turned words"}};
        const VectorDocument document =
            PDFCodec::importPDF(test::makeTestPDF({page}), QStringLiteral("T"), std::nullopt);
        const VectorPage& imported = document.pages.front();
        EXPECT_EQ(imported.pdfRotation, rotate);
        const bool sideways = rotate != 180;
        EXPECT_EQ(imported.width, sideways ? 200 : 400);
        EXPECT_EQ(imported.height, sideways ? 400 : 200);
        // The text's rectangle is where the turned backdrop draws it.
        const QRectF unturned(40, 200 - 150 - 10, 70, 12);
        const QRectF expected = imported.backdropTransform().mapRect(unturned);
        // One element for the line, turned as its glyphs advance on the page.
        ASSERT_EQ(imported.elements.size(), 1) << rotate;
        const VectorElement& line = imported.elements.front();
        EXPECT_EQ(line.text()->text, QStringLiteral("Turned words")) << rotate;
        EXPECT_EQ(line.rotationDegrees, rotate);
        EXPECT_NEAR(line.text()->fontSize, 12, 1) << rotate;
        EXPECT_GT(line.frame.width, 60) << rotate;
        EXPECT_LT(line.frame.height, 16) << rotate;
        const QRectF found = line.text()->printedPDFBounds()->toQRectF();
        EXPECT_TRUE(expected.adjusted(-4, -4, 4, 4).contains(found)) << rotate;
        EXPECT_FALSE(line.hasModifiedPDFText()) << rotate;
    }
}

TEST_F(PDFProducerFilesTest, ExportedTextExtractsWithoutLigatureCharacters)
{
    VectorPage page = VectorPage::make(QUuid::createUuid(), QStringLiteral("Page 1"), 400, 200,
                                       QStringLiteral("#FFFFFF"));
    const QString typed = QStringLiteral("office affluent waffle first");
    for (const char* family : {"DejaVu Sans", "DejaVu Serif", "Liberation Sans"}) {
        VectorElement element = VectorOperations::makeTextElement(typed, {20, 20}, 14, QStringLiteral("#111317"), false);
        element.text()->fontFamily = QString::fromLatin1(family);
        page.elements = {element};
        const VectorDocument document =
            VectorDocument::make(QUuid::createUuid(), QStringLiteral("T"), DocumentSourceFormat::pdf, std::nullopt,
                                 {page}, 1);
        const auto exported = PDFDocument::open(PDFCodec::exportPDF(document));
        ASSERT_TRUE(exported);
        const QString text = exported->pageText(0).text;
        EXPECT_FALSE(hasLigatureCharacter(text)) << family << ": " << qPrintable(text);
        EXPECT_TRUE(text.simplified().contains(typed)) << family << ": " << qPrintable(text);
    }
}

TEST_F(PDFProducerFilesTest, EditedLinesOfEveryProducerUseTheirOwnPrograms)
{
    for (const char* name : {"pdftex-paper.pdf", "groff-memo.pdf", "cairo-memo.pdf"}) {
        const VectorDocument document = imported(name);
        ASSERT_FALSE(document.pages.isEmpty()) << name;
        EXPECT_GT(document.pages.front().elements.size(), 4) << name;
    }
    const VectorPage page = imported("pdftex-paper.pdf").pages.front();
    const VectorElement* typewriter = elementStartingWith(page, QStringLiteral("int main"));
    const VectorElement* roman = elementStartingWith(page, QStringLiteral("Numbers"));
    ASSERT_TRUE(typewriter && roman);
    EXPECT_EQ(typewriter->text()->postScriptFontName, QStringLiteral("CMTT10"));
    EXPECT_EQ(roman->text()->postScriptFontName, QStringLiteral("CMR10"));
    EXPECT_EQ(roman->text()->fontFamily, QStringLiteral("Computer Modern"));
    // The programs' own widths: no spacing is added to fit the print.
    EXPECT_EQ(roman->text()->letterSpacing, 0);
}

TEST_F(PDFProducerFilesTest, AnEditedLineIsDrawnWhereAndAsItWasPrinted)
{
    // Table cells of the groff memo: single words the editor sets exactly as
    // Ghostscript's subsets print them, on the baseline the reader reports.
    const VectorPage page = imported("groff-memo.pdf").pages.front();
    const QImage printed = drawnAt144(page);
    for (const QString& cell : {QStringLiteral("Item"), QStringLiteral("Price"), QStringLiteral("3.50"),
                                QStringLiteral("Staples")}) {
        VectorPage edited = page;
        QRectF area;
        for (VectorElement& element : edited.elements) {
            TextPayload* text = element.text();
            if (text && text->text == cell) {
                text->originalPDFText = cell + QStringLiteral("\u2060");  // changed, same text
                area = text->originalPDFRect->toQRectF();
            }
        }
        ASSERT_FALSE(area.isEmpty()) << qPrintable(cell);
        EXPECT_LT(strongShare(printed, drawnAt144(edited), area), 0.03) << qPrintable(cell);
    }
}

TEST_F(PDFProducerFilesTest, EditedJustifiedAndKernedLinesKeepTheirPrintedWordPlaces)
{
    for (const char* name : {"groff-memo.pdf", "pdftex-paper.pdf", "cairo-memo.pdf"}) {
        const VectorPage page = imported(name).pages.front();
        const QImage printed = drawnAt144(page);
        VectorPage edited = page;
        VectorElement* line = nullptr;
        for (VectorElement& element : edited.elements) {
            if (element.text() && element.text()->text.startsWith(QStringLiteral("The ef")))
                line = &element;
        }
        ASSERT_TRUE(line) << name;
        TextPayload& text = *line->text();
        const QRectF area = text.originalPDFRect->toQRectF();
        text.originalPDFText = text.text + QStringLiteral("\u2060");  // changed, same text
        EXPECT_LT(strongShare(printed, drawnAt144(edited), area), 0.03) << name;

        // A word changed: the words before it stay where they were printed.
        const qsizetype staff = text.text.indexOf(QStringLiteral("staff"));
        ASSERT_GT(staff, 0) << name;
        text.originalPDFText = text.text;
        text.text.replace(staff, 5, QStringLiteral("crew"));
        const QImage after = drawnAt144(edited);
        const QRectF before(area.left(), area.top(), area.width() * 0.12, area.height());
        EXPECT_LT(strongShare(printed, after, before), 0.03) << name;

        // Exported, the edited words can be found.
        VectorDocument document = imported(name);
        document.pages.front() = edited;
        const auto exported = PDFDocument::open(PDFCodec::exportPDF(document));
        ASSERT_TRUE(exported) << name;
        const QString exportedText = exported->pageText(0).text.simplified();
        // (The printed line stays in the page underneath its mask.)
        EXPECT_TRUE(exportedText.contains(QStringLiteral(" crew ")))
            << name << ": " << qPrintable(exportedText);
    }
}

TEST_F(PDFProducerFilesTest, ACorrectedBulletedLineKeepsItsUprightFaceAndItsBullet)
{
    // A LaTeX list: each bullet, from CMSY10, starts a line set in CMR10 at
    // 10.95 points.
    const QString bullet = QStringLiteral("\u2022");
    VectorDocument document = imported("pdftex-list.pdf");
    VectorPage& page = document.pages.front();
    VectorElement* line = nullptr;
    for (VectorElement& element : page.elements) {
        if (element.text() && element.text()->text.startsWith(bullet + QStringLiteral(" The efficient")))
            line = &element;
    }
    ASSERT_TRUE(line);
    TextPayload& text = *line->text();
    // The face and size of the line's words, not of the bullet.
    EXPECT_EQ(text.postScriptFontName, QStringLiteral("CMR10"));
    EXPECT_EQ(text.fontFamily, QStringLiteral("Computer Modern"));
    EXPECT_FALSE(text.isItalic);
    EXPECT_NEAR(text.fontSize, 10.95, 0.1);

    // One word corrected: drawn over its print, the bullet in its own font
    // and the words before the change where and as they were printed.
    const QImage printed = drawnAt144(page);
    const QRectF area = text.originalPDFRect->toQRectF();
    const QString corrected = bullet + QStringLiteral(" The efficient staff found nine fine offices (on the fifth floor).");
    text.text.replace(QStringLiteral("five"), QStringLiteral("nine"));
    ASSERT_EQ(text.text, corrected);
    PDFCodec::updateTextFrameForEditedContent(*line);
    const std::optional<PDFCodec::PrintedLine> print = PDFCodec::printedLineFor(page, *line);
    ASSERT_TRUE(print);
    const QFont font = PDFCodec::withSymbolFonts(PDFCodec::resolveFont(text, text.fontSize), print->symbolFonts);
    const auto layout = PDFCodec::layOutLine(text.text, font, text.letterSpacing, true);
    for (const QGlyphRun& run : layout->glyphRuns()) {
        const QRawFont raw = run.rawFont();
        const bool drawsBullet = fonts::hasCharacters(raw, bullet) && run.glyphIndexes().contains(
                                                                          raw.glyphIndexesForString(bullet).value(0));
        EXPECT_FALSE(raw.familyName().contains(QLatin1String("DejaVu"))) << qPrintable(raw.familyName());
        if (drawsBullet)
            EXPECT_TRUE(raw.familyName().contains(QLatin1String("CMSY10"))) << qPrintable(raw.familyName());
        else
            EXPECT_EQ(raw.style(), QFont::StyleNormal) << qPrintable(raw.familyName());
    }
    const qsizetype changed = text.text.indexOf(QStringLiteral("nine"));
    const QRectF before(area.left(), area.top(), print->x[changed] - 1, area.height());
    const QRectF mark(area.left(), area.top(), print->x[2] - 1, area.height());
    const QImage exportedPicture = drawnAt144(page);
    const auto canvasPNG = PDFCodec::renderPagePNG(page, kScale);
    ASSERT_TRUE(canvasPNG);
    for (const QImage& drawn : {exportedPicture, QImage::fromData(*canvasPNG)}) {
        EXPECT_LT(strongShare(printed, drawn, before), 0.03);
        EXPECT_LT(strongShare(printed, drawn, mark), 0.03);
    }

    // Exported, the line reads as corrected, bullet and spaces included,
    // and opened again it is the same line in an upright face.
    const QByteArray exported = PDFCodec::exportPDF(document);
    EXPECT_TRUE(test::pdfToText(exported).contains(corrected)) << qPrintable(test::pdfToText(exported));
    const VectorDocument reopened = PDFCodec::importPDF(exported, QStringLiteral("again"), std::nullopt);
    const VectorElement* again = elementStartingWith(reopened.pages.front(), bullet + QStringLiteral(" The efficient"));
    ASSERT_TRUE(again);
    EXPECT_EQ(again->text()->text, corrected);
    EXPECT_FALSE(again->text()->isItalic);
    EXPECT_FALSE(again->text()->postScriptFontName.value_or(QString()).contains(QLatin1String("CMSY")));
    // Its words are drawn with the glyphs the export wrote them in.
    const TextPayload& reopenedText = *again->text();
    const auto reopenedLayout = PDFCodec::layOutLine(QStringLiteral("efficient"),
                                                     PDFCodec::resolveFont(reopenedText, reopenedText.fontSize), 0);
    for (const QGlyphRun& run : reopenedLayout->glyphRuns())
        EXPECT_TRUE(run.rawFont().familyName().contains(QLatin1String("CMR10"))) << qPrintable(run.rawFont().familyName());
}

TEST_F(PDFProducerFilesTest, WordsPrintedInAnotherFontOnlyLendTheirStart)
{
    // "bold words" inside a roman line of the groff memo: drawn in the line's
    // roman font, each word from where the bold one started, not stretched
    // letter by letter over the bold letters' places.
    const VectorPage page = imported("groff-memo.pdf").pages.front();
    const VectorElement* line = elementStartingWith(page, QStringLiteral("the lazy dog; bold"));
    ASSERT_TRUE(line);
    const auto document = PDFDocument::open(*page.pdfPageData);
    ASSERT_TRUE(document);
    const std::optional<PDFCodec::PrintedLine> printed =
        PDFCodec::printedLineOf(document->pageText(0), page.height - document->mediaBox(0).height(), *line->text());
    ASSERT_TRUE(printed);
    const qsizetype bold = printed->text.indexOf(QStringLiteral("bold"));
    const qsizetype lazy = printed->text.indexOf(QStringLiteral("lazy"));
    ASSERT_GT(bold, 0);
    EXPECT_TRUE(std::isfinite(printed->x[bold]));
    EXPECT_FALSE(std::isfinite(printed->x[bold + 1]));
    EXPECT_TRUE(std::isfinite(printed->x[lazy + 1]));
    EXPECT_FALSE(std::isfinite(printed->x[lazy - 1]));  // the space
}

TEST_F(PDFProducerFilesTest, AnEditedJustifiedLineKeepsThePrintsGapsAfterItsBoldAndItalicWords)
{
    // "bold words" and "italic words" in a justified roman line of the groff
    // memo, drawn in the line's roman face once a later word changes: the
    // gaps after them stay the print's, neither doubled nor closed.
    VectorDocument document = imported("groff-memo.pdf");
    VectorElement* line = nullptr;
    for (VectorElement& element : document.pages.front().elements) {
        if (element.text() && element.text()->text.contains(QStringLiteral("bold words and italic words")))
            line = &element;
    }
    ASSERT_TRUE(line);
    const QStringList words{QStringLiteral("dog;"), QStringLiteral("bold"), QStringLiteral("words"),
                            QStringLiteral("and"), QStringLiteral("italic"), QStringLiteral("words"),
                            QStringLiteral("follow.")};
    const auto gaps = [&](const PDFPageText& text) {
        QList<double> found;
        qsizetype from = text.text.indexOf(QStringLiteral("dog; bold"));
        double previousEnd = 0;
        for (const QString& word : words) {
            const qsizetype at = from < 0 ? -1 : text.text.indexOf(word, from);
            if (at < 0)
                return QList<double>();
            if (word != words.front())
                found.append(text.characterRects[at].left() - previousEnd);
            previousEnd = text.characterRects[at + word.size() - 1].right();
            from = at + word.size();
        }
        return found;
    };
    const QList<double> printed = gaps(PDFDocument::open(fixture("groff-memo.pdf"))->pageText(0));
    ASSERT_EQ(printed.size(), 6);
    line->text()->text.replace(QStringLiteral("Figures"), QStringLiteral("Numbers"));
    const QList<double> drawn = gaps(PDFDocument::open(PDFCodec::exportPDF(document))->pageText(0));
    ASSERT_EQ(drawn.size(), 6);
    for (qsizetype k = 0; k < printed.size(); ++k) {
        EXPECT_LT(drawn[k], printed[k] + 0.6) << qPrintable(words[k + 1]);
        EXPECT_GT(drawn[k], printed[k] - 0.8) << qPrintable(words[k + 1]);
    }
}

TEST_F(PDFProducerFilesTest, AccentsOverASubsetWithoutCapitalHAreSizedByItsCapitals)
{
    // Ghostscript's Times subset of the landscape page has no "H" (Qt then
    // reports a cap height of 0) and no "é": the accent is drawn over "e" at
    // the size of the program's capitals.
    const VectorPage page = imported("groff-landscape.pdf").pages.front();
    const VectorElement* line = elementStartingWith(page, QStringLiteral("long side"));
    ASSERT_TRUE(line);
    const QFont font = PDFCodec::resolveFont(*line->text(), line->text()->fontSize);
    const PDFCodec::AdaptedSubsetText adapted = PDFCodec::adaptStringForSubsetFont(QStringLiteral("été"), font, 0);
    ASSERT_EQ(adapted.adapted, QStringLiteral("ete"));
    ASSERT_EQ(adapted.accents.size(), 2);
    EXPECT_NEAR(adapted.accents.front().capHeight, 0.662 * line->text()->fontSize, 0.3);
}

TEST_F(PDFProducerFilesTest, LettersATeXSubsetLacksComeFromLatinModern)
{
    if (!fonts::installedFamily(QStringLiteral("Latin Modern Roman")))
        GTEST_SKIP() << "fonts-lmodern is not installed";
    const VectorPage page = imported("pdftex-paper.pdf").pages.front();
    for (const auto& [start, family] :
         {std::pair{QStringLiteral("Numbers"), QStringLiteral("Latin Modern Roman")},
          std::pair{QStringLiteral("int main"), QStringLiteral("Latin Modern Mono")}}) {
        const VectorElement* line = elementStartingWith(page, start);
        ASSERT_TRUE(line);
        const QFont font = PDFCodec::resolveFont(*line->text(), line->text()->fontSize);
        // "Z", "X" and the word space are not in the subset.
        const QString typed = QStringLiteral("ZX ");
        ASSERT_FALSE(fonts::hasCharacters(QRawFont::fromFont(font), QStringLiteral("ZX")));
        const auto layout = PDFCodec::layOutLine(typed, font, 0);
        for (const QGlyphRun& run : layout->glyphRuns()) {
            EXPECT_EQ(run.rawFont().familyName(), family) << qPrintable(start);
        }
    }
}

TEST_F(PDFProducerFilesTest, LettersTypedInAFrakturSubsetKeepTheirCase)
{
    // EUFM10 is set in its own encoding; its subset holds the capitals A,
    // B, J, K and X and the small letters b, x, y and z, none of a, e, i and
    // o: a subset of capitals by its vowels. A small letter it has is drawn
    // with its own glyph; one it lacks is written as its capital.
    struct Retyped {
        VectorDocument document;
        QRectF box;
        QFont font;
    };
    const auto retyped = [&](const QString& text) {
        Retyped result{imported("pdftex-fraktur.pdf"), {}, {}};
        for (VectorElement& element : result.document.pages.front().elements) {
            if (!element.text() || QString(element.text()->text).remove(QLatin1Char(' ')) != QStringLiteral("JK"))
                continue;
            element.text()->text = text;
            PDFCodec::updateTextFrameForEditedContent(element);
            result.box = element.frame.toQRectF().adjusted(-2, -2, 2, 2);
            result.font = PDFCodec::resolveFont(*element.text(), element.text()->fontSize);
        }
        return result;
    };
    const Retyped small = retyped(QStringLiteral("x b"));
    ASSERT_FALSE(small.box.isEmpty());
    const QRawFont face = QRawFont::fromFont(small.font);
    ASSERT_TRUE(face.familyName().contains(QStringLiteral("EUFM10"))) << qPrintable(face.familyName());
    ASSERT_TRUE(fonts::hasCharacters(face, QStringLiteral("AJKxb")));
    ASSERT_FALSE(fonts::hasCharacters(face, QStringLiteral("a")) || fonts::hasCharacters(face, QStringLiteral("e"))
                 || fonts::hasCharacters(face, QStringLiteral("i")) || fonts::hasCharacters(face, QStringLiteral("o")));

    // The small letters stay small, each drawn by the subset's own glyph.
    EXPECT_EQ(PDFCodec::adaptStringForSubsetFont(QStringLiteral("x b"), small.font, 0).adapted, QStringLiteral("x b"));
    const QList<quint32> own = face.glyphIndexesForString(QStringLiteral("xb"));
    QList<quint32> drawnByOwn;
    for (const QGlyphRun& run : PDFCodec::layOutLine(QStringLiteral("x b"), small.font, 0)->glyphRuns()) {
        if (run.rawFont().familyName() == face.familyName())
            drawnByOwn += run.glyphIndexes();
    }
    EXPECT_EQ(drawnByOwn, own);

    // The export writes them in that program and shows what the page shows.
    const QByteArray exported = PDFCodec::exportPDF(small.document);
    const QString text = test::pdfToText(exported);
    EXPECT_TRUE(text.contains(QStringLiteral("x b")) || text.contains(QStringLiteral("xb"))) << qPrintable(text);
    EXPECT_FALSE(text.contains(QStringLiteral("XB")) || text.contains(QStringLiteral("X B"))) << qPrintable(text);
    const auto reopened = PDFDocument::open(exported);
    ASSERT_TRUE(reopened);
    const PDFPageText written = reopened->pageText(0);
    const qsizetype x = written.text.indexOf(QStringLiteral("x"));
    ASSERT_GE(x, 0);
    for (const qsizetype at : {x, written.text.indexOf(QLatin1Char('b'), x)}) {
        ASSERT_GE(at, 0);
        QString fontName;
        for (const PDFTextRun& run : written.runs) {
            if (run.start <= at && at < run.end)
                fontName = run.fontName;
        }
        EXPECT_TRUE(fontName.contains(QStringLiteral("EUFM10"))) << qPrintable(fontName);
    }
    const QImage drawn = drawnAt144(small.document.pages.front());
    QImage shown(drawn.size(), QImage::Format_RGB32);
    shown.fill(Qt::white);
    QPainter(&shown).drawImage(0, 0, reopened->renderPage(0, kScale));
    EXPECT_LT(strongShare(drawn, shown, small.box), 0.02);
    // Drawn, the small letters are not the capitals.
    EXPECT_GT(strongShare(drawn, drawnAt144(retyped(QStringLiteral("X B")).document.pages.front()), small.box), 0.05);

    // Small letters the subset lacks are written as its capitals.
    EXPECT_EQ(PDFCodec::adaptStringForSubsetFont(QStringLiteral("j k"), small.font, 0).adapted, QStringLiteral("J K"));
    const Retyped capitals = retyped(QStringLiteral("J K"));
    EXPECT_LT(strongShare(drawnAt144(retyped(QStringLiteral("j k")).document.pages.front()),
                          drawnAt144(capitals.document.pages.front()), capitals.box),
              0.02);
}

namespace {

// The line of `page` whose text is `text`, changed to `typed` and refitted.
VectorElement* retypedLine(VectorPage& page, const QString& text, const QString& typed)
{
    for (VectorElement& element : page.elements) {
        if (!element.text() || element.text()->text != text)
            continue;
        element.text()->text = typed;
        PDFCodec::updateTextFrameForEditedContent(element);
        return &element;
    }
    return nullptr;
}

// For each character of `characters`, the face and glyph that draw it alone in `font`.
QList<std::pair<QRawFont, quint32>> drawnAlone(const QString& characters, const QFont& font)
{
    QList<std::pair<QRawFont, quint32>> drawn;
    for (const QChar c : characters) {
        const QList<QGlyphRun> runs = PDFCodec::layOutLine(QString(c), font, 0)->glyphRuns();
        if (runs.size() == 1 && runs.front().glyphIndexes().size() == 1)
            drawn.append({runs.front().rawFont(), runs.front().glyphIndexes().front()});
        else
            drawn.append({QRawFont(), 0});
    }
    return drawn;
}

}  // namespace

TEST_F(PDFProducerFilesTest, LettersAndDigitsTypedInASymbolSubsetOfItsOwnEncodingAreDrawnAsTyped)
{
    // LMMathSymbols10 keeps its section sign in the slot of "x" and infinity
    // in that of "1"; the PDF sets it in an encoding of its own.
    VectorDocument document = imported("pdftex-symbols.pdf");
    const QString typed = QStringLiteral("\u2207\u221E\u2200\u2203x 1 ; a \u00A7");
    VectorElement* line = retypedLine(document.pages.front(), QStringLiteral("\u2207\u221E\u2200\u2203\u00A7 \u2020 \u2663"), typed);
    ASSERT_TRUE(line);
    const QFont font = PDFCodec::resolveFont(*line->text(), line->text()->fontSize);
    const QRawFont own = QRawFont::fromFont(font);
    ASSERT_TRUE(own.familyName().contains(QStringLiteral("LMMath"))) << qPrintable(own.familyName());
    ASSERT_TRUE(fonts::hasCharacters(own, QStringLiteral("\u2207\u221E\u00A7")));

    // The subset has no letter and no digit: none reaches a glyph in its slot.
    for (const quint32 glyph : own.glyphIndexesForString(QStringLiteral("x1;a")))
        EXPECT_EQ(glyph, 0u);
    // Each is drawn with ink by an installed face, as the glyph that face
    // has for it; the symbols by the subset.
    const QString letters = QStringLiteral("x1;a");
    const auto drawn = drawnAlone(letters, font);
    for (qsizetype i = 0; i < letters.size(); ++i) {
        const auto& [face, glyph] = drawn[i];
        EXPECT_NE(face.familyName().toStdString(), own.familyName().toStdString()) << qPrintable(QString(letters[i]));
        EXPECT_NE(glyph, 0u) << qPrintable(QString(letters[i]));
        EXPECT_EQ(face.glyphIndexesForString(QString(letters[i])), QList<quint32>{glyph})
            << qPrintable(QString(letters[i]));
        EXPECT_FALSE(face.pathForGlyph(glyph).isEmpty()) << qPrintable(QString(letters[i]));
    }
    for (const auto& [face, glyph] : drawnAlone(QStringLiteral("\u2207\u00A7"), font))
        EXPECT_EQ(face.familyName().toStdString(), own.familyName().toStdString());

    // The export shows and reads what was typed.
    const QByteArray exported = PDFCodec::exportPDF(document);
    EXPECT_TRUE(test::pdfToText(exported).contains(QStringLiteral("x 1 ; a \u00A7"))) << qPrintable(test::pdfToText(exported));
    const auto reopened = PDFDocument::open(exported);
    ASSERT_TRUE(reopened);
    const QImage picture = drawnAt144(document.pages.front());
    QImage shown(picture.size(), QImage::Format_RGB32);
    shown.fill(Qt::white);
    QPainter(&shown).drawImage(0, 0, reopened->renderPage(0, kScale));
    const QRectF box = line->frame.toQRectF().adjusted(-2, -2, 2, 2);
    EXPECT_LT(strongShare(picture, shown, box), 0.02);
    // The typed letters leave ink where they stand, past the four symbols.
    const QRectF typedPart(box.left() + 0.3 * box.width(), box.top(), 0.55 * box.width(), box.height());
    int ink = 0;
    for (int y = int(typedPart.top() * kScale); y < int(typedPart.bottom() * kScale); ++y) {
        for (int x = int(typedPart.left() * kScale); x < int(typedPart.right() * kScale); ++x)
            ink += qGray(picture.pixel(x, y)) < 128 ? 1 : 0;
    }
    EXPECT_GT(ink, 100);
}

TEST_F(PDFProducerFilesTest, AnEditedLineOfBigOperatorsKeepsTheirGlyphs)
{
    // CMEX10 names no encoding and its glyph names ("summationdisplay") give
    // no character: the reader reads its operators as the codes of their
    // slots ("[KXY"). They are read as the operators they draw.
    VectorDocument document = imported("pdftex-symbols.pdf");
    VectorElement* line = retypedLine(document.pages.front(), QStringLiteral("\u22C3\u2A00\u2211\u220F"),
                                      QStringLiteral("\u22C3\u2A00\u2211\u220F x"));
    ASSERT_TRUE(line);
    const QFont font = PDFCodec::resolveFont(*line->text(), line->text()->fontSize);
    const QRawFont own = QRawFont::fromFont(font);
    ASSERT_TRUE(own.familyName().contains(QStringLiteral("CMEX10"))) << qPrintable(own.familyName());

    // The operators are drawn by the program's own glyphs, four different ones with ink.
    const auto drawn = drawnAlone(QStringLiteral("\u22C3\u2A00\u2211\u220F"), font);
    QSet<quint32> glyphs;
    for (const auto& [face, glyph] : drawn) {
        EXPECT_EQ(face.familyName().toStdString(), own.familyName().toStdString());
        EXPECT_FALSE(face.pathForGlyph(glyph).isEmpty());
        glyphs.insert(glyph);
    }
    EXPECT_EQ(glyphs.size(), 4);
    // The summation sign is taller than a capital letter of the line's size.
    const auto [sumFace, sum] = drawn[2];
    EXPECT_GT(sumFace.pathForGlyph(sum).boundingRect().height(), 1.2 * line->text()->fontSize);
    // A typed letter is the letter, even that of an operator's slot.
    for (const QString letter : {QStringLiteral("x"), QStringLiteral("X"), QStringLiteral("P")}) {
        const auto typed = drawnAlone(letter, font).front();
        EXPECT_NE(typed.first.familyName().toStdString(), own.familyName().toStdString()) << qPrintable(letter);
        EXPECT_EQ(typed.first.glyphIndexesForString(letter), QList<quint32>{typed.second}) << qPrintable(letter);
    }
}

namespace {

// The first and last pixel rows of `area` (page points) with dark ink in `picture`.
std::pair<int, int> inkRows(const QImage& picture, const QRectF& area)
{
    int first = -1, last = -1;
    for (int y = int(area.top() * kScale); y < int(area.bottom() * kScale); ++y) {
        for (int x = int(area.left() * kScale); x < int(area.right() * kScale); ++x) {
            if (qGray(picture.pixel(x, y)) < 128) {
                first = first < 0 ? y : first;
                last = y;
                break;
            }
        }
    }
    return {first, last};
}

}  // namespace

TEST_F(PDFProducerFilesTest, AnEditedLineOfBigOperatorsIsDrawnWhereItsPrintWas)
{
    // The operators hang about 17 points below their baseline, far out of the
    // 8-point box the page's text gives them.
    VectorDocument document = imported("pdftex-symbols.pdf");
    const QImage printed = drawnAt144(document.pages.front());
    const QRectF operators(111, 150, 63, 45);
    const auto [printedTop, printedBottom] = inkRows(printed, operators);
    ASSERT_GT(printedBottom - printedTop, 24);

    // An operator typed after them is the subset's, where the printed ones stand.
    VectorElement* line = retypedLine(document.pages.front(), QStringLiteral("\u22C3\u2A00\u2211\u220F"),
                                      QStringLiteral("\u22C3\u2A00\u2211\u220F\u2211] Abc 42"));
    ASSERT_TRUE(line);
    // The frame, and the mask with it, takes in all of the operators' ink.
    EXPECT_LE(line->frame.y * kScale, printedTop);
    EXPECT_GE((line->frame.y + line->frame.height) * kScale, printedBottom + 1);

    const QImage drawn = drawnAt144(document.pages.front());
    const auto reopened = PDFDocument::open(PDFCodec::exportPDF(document));
    ASSERT_TRUE(reopened);
    QImage exported(drawn.size(), QImage::Format_RGB32);
    exported.fill(Qt::white);
    QPainter(&exported).drawImage(0, 0, reopened->renderPage(0, kScale));
    for (const auto& [name, picture] : {std::pair("drawn", drawn), std::pair("exported", exported)}) {
        // The new glyphs stand where the printed ones stood, and no printed
        // ink is left beside them: the operators look as printed.
        const auto [top, bottom] = inkRows(picture, operators);
        EXPECT_NEAR(top, printedTop, 3) << name;
        EXPECT_NEAR(bottom, printedBottom, 3) << name;
        EXPECT_LT(strongShare(printed, picture, operators), 0.01) << name;
        // So does the typed one, the size of the printed sum.
        const auto [typedTop, typedBottom] = inkRows(picture, operators.translated(operators.width(), 0).adjusted(0, 0, -45, 0));
        EXPECT_NEAR(typedTop, printedTop, 3) << name;
        EXPECT_NEAR(typedBottom, printedBottom, 3) << name;
    }
}

TEST(FontSubstitutionsTest, TeXProgramsFindTheirLatinModernRelative)
{
    EXPECT_EQ(fonts::substitutesForProgram(QStringLiteral("CMR10")), QStringList{QStringLiteral("Latin Modern Roman")});
    EXPECT_EQ(fonts::substitutesForProgram(QStringLiteral("ABCDEF+CMTT12")),
              QStringList{QStringLiteral("Latin Modern Mono")});
    EXPECT_EQ(fonts::substitutesForProgram(QStringLiteral("CMSSBX10")), QStringList{QStringLiteral("Latin Modern Sans")});
    EXPECT_EQ(fonts::substitutesForProgram(QStringLiteral("SFRM1000")), QStringList{QStringLiteral("Latin Modern Roman")});
    // Math and symbol programs, and names that only start alike, have none.
    EXPECT_TRUE(fonts::substitutesForProgram(QStringLiteral("CMMI10")).isEmpty());
    EXPECT_TRUE(fonts::substitutesForProgram(QStringLiteral("CMBSY10")).isEmpty());
    EXPECT_TRUE(fonts::substitutesForProgram(QStringLiteral("CMRoman")).isEmpty());
    EXPECT_TRUE(fonts::substitutesForProgram(QStringLiteral("Calibri")).isEmpty());
}

TEST_F(PDFProducerFilesTest, OnlyALineStillInItsPrintedFontFollowsThePrint)
{
    const VectorPage page = imported("cairo-memo.pdf").pages.front();
    const VectorElement* found = elementStartingWith(page, QStringLiteral("Afterwards"));
    ASSERT_TRUE(found);
    VectorElement line = *found;
    line.text()->text += QStringLiteral(" Done.");
    const auto printed = PDFCodec::printedLineFor(page, line);
    ASSERT_TRUE(printed);
    EXPECT_EQ(printed->text, found->text()->text);
    EXPECT_NEAR(printed->x.front(), 0, 0.5);  // the frame starts at the first glyph

    VectorElement larger = line;
    larger.text()->fontSize += 2;
    EXPECT_FALSE(PDFCodec::printedLineFor(page, larger));
    VectorElement bold = line;
    bold.text()->isBold = !bold.text()->isBold;
    EXPECT_FALSE(PDFCodec::printedLineFor(page, bold));
    VectorElement twoLines = line;
    twoLines.text()->text += QStringLiteral("\nMore");
    EXPECT_FALSE(PDFCodec::printedLineFor(page, twoLines));
    VectorElement elsewhere = line;
    elsewhere.text()->originalPDFRect->y += 40;  // no such line there
    EXPECT_FALSE(PDFCodec::printedLineFor(page, elsewhere));
}

TEST_F(PDFProducerFilesTest, ThreadsOpeningOneFileAtOnceFindTheSamePrintedLines)
{
    const VectorPage page = imported("cairo-memo.pdf").pages.front();
    std::vector<VectorElement> lines;
    for (const VectorElement& element : page.elements) {
        if (element.text() && element.text()->isPDFExtracted) {
            lines.push_back(element);
            lines.back().text()->text += QStringLiteral(" Done.");
        }
    }
    ASSERT_GE(lines.size(), 3u);
    std::vector<std::optional<PDFCodec::PrintedLine>> expected;
    for (const VectorElement& line : lines)
        expected.push_back(PDFCodec::printedLineFor(page, line));
    ASSERT_TRUE(expected.front());

    // The same file in bytes no thread has opened yet: one thread reads it,
    // the others wait for it and open it again from what was read.
    VectorPage fresh = page;
    fresh.pdfPageData = QByteArray(page.pdfPageData->constData(), page.pdfPageData->size());
    constexpr int kThreads = 6;
    std::vector<std::vector<std::optional<PDFCodec::PrintedLine>>> found(kThreads);
    std::atomic<int> waiting{kThreads};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            --waiting;
            while (waiting.load() > 0)
                std::this_thread::yield();
            for (const VectorElement& line : lines)
                found[size_t(t)].push_back(PDFCodec::printedLineFor(fresh, line));
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    for (int t = 0; t < kThreads; ++t) {
        ASSERT_EQ(found[size_t(t)].size(), expected.size());
        for (size_t i = 0; i < expected.size(); ++i) {
            ASSERT_EQ(bool(found[size_t(t)][i]), bool(expected[i])) << "thread " << t << " line " << i;
            if (expected[i]) {
                EXPECT_EQ(found[size_t(t)][i]->text, expected[i]->text);
                EXPECT_EQ(found[size_t(t)][i]->x, expected[i]->x);
                EXPECT_EQ(found[size_t(t)][i]->inkStarts, expected[i]->inkStarts);
            }
        }
    }
}

namespace {

// Every PDF line of the page marked as changed with its own text, so that the
// mask hides the print and the line is drawn; and the share of strongly
// differing pixels inside the boxes the lines were printed in.
double editedLinesShare(const VectorPage& page, const std::function<bool(const VectorElement&)>& which)
{
    const QImage printed = drawnAt144(page);
    VectorPage edited = page;
    std::vector<QRectF> areas;
    for (VectorElement& element : edited.elements) {
        TextPayload* text = element.text();
        if (!text || !text->isPDFExtracted || !which(element))
            continue;
        text->originalPDFText = text->text + QStringLiteral("\u2060");
        areas.push_back(text->printedPDFBounds()->toQRectF());
    }
    EXPECT_FALSE(areas.empty());
    const QImage drawn = drawnAt144(edited);
    double strong = 0;
    double total = 0;
    for (const QRectF& area : areas) {
        const double pixels = area.width() * area.height();
        strong += strongShare(printed, drawn, area) * pixels;
        total += pixels;
    }
    return total > 0 ? strong / total : 1.0;
}

// The exported page's text, read back, holds `line` as one line of text
// whose glyphs advance at `angle`.
void expectExportedAsOneLine(const VectorPage& page, const QString& line, int angle)
{
    const auto exported =
        PDFDocument::open(PDFCodec::exportPDF(VectorDocument::make(QUuid::createUuid(), QStringLiteral("T"),
                                                                   DocumentSourceFormat::pdf, std::nullopt, {page}, 1)));
    ASSERT_TRUE(exported);
    PDFPageText text = exported->pageText(0);
    if (const int turn = exported->rotation(0); turn != 0) {
        const QRectF box = exported->mediaBox(0);
        PDFCodec::turnPageText(text, box.size(), turn);
    }
    const qsizetype at = text.text.indexOf(line);
    ASSERT_GE(at, 0) << qPrintable(line) << " in " << qPrintable(text.text);
    EXPECT_EQ(PDFCodec::advanceAngle(text, {at, line.size()}), angle) << qPrintable(line);
}

}  // namespace

TEST_F(PDFProducerFilesTest, ATurnedPageImportsTheWholeLinesOfItsUprightTwin)
{
    const VectorPage upright = imported("pdftex-paper.pdf").pages.front();
    const VectorPage turned = imported("pdftex-turned.pdf").pages.front();
    EXPECT_EQ(turned.pdfRotation, 90);
    ASSERT_EQ(turned.elements.size(), upright.elements.size());
    ASSERT_GT(upright.elements.size(), 5);
    for (qsizetype i = 0; i < upright.elements.size(); ++i) {
        const VectorElement& a = upright.elements[i];
        const VectorElement& b = turned.elements[i];
        const TextPayload& ta = *a.text();
        const TextPayload& tb = *b.text();
        EXPECT_EQ(tb.text, ta.text);
        EXPECT_EQ(b.rotationDegrees, 90) << qPrintable(tb.text);
        EXPECT_EQ(tb.fontFamily, ta.fontFamily) << qPrintable(tb.text);
        EXPECT_EQ(tb.postScriptFontName, ta.postScriptFontName) << qPrintable(tb.text);
        EXPECT_NEAR(tb.fontSize, ta.fontSize, 0.3) << qPrintable(tb.text);
        EXPECT_NEAR(b.frame.width, a.frame.width, 1.5) << qPrintable(tb.text);
        EXPECT_NEAR(b.frame.height, a.frame.height, 1.5) << qPrintable(tb.text);
        // Printed where the turned page shows the upright line.
        const QRectF expected = QTransform(0, 1, -1, 0, turned.width, 0).mapRect(ta.printedPDFBounds()->toQRectF());
        const QRectF found = tb.printedPDFBounds()->toQRectF();
        EXPECT_NEAR(found.left(), expected.left(), 1.5) << qPrintable(tb.text);
        EXPECT_NEAR(found.top(), expected.top(), 1.5) << qPrintable(tb.text);
        EXPECT_FALSE(b.hasModifiedPDFText()) << qPrintable(tb.text);
    }

    // Edited, the turned lines draw along the print as well as upright ones.
    const auto every = [](const VectorElement&) { return true; };
    const double uprightShare = editedLinesShare(upright, every);
    const double turnedShare = editedLinesShare(turned, every);
    EXPECT_LT(turnedShare, uprightShare + 0.03) << uprightShare;

    // An edited line, moved clear of the print, exports as one line running
    // down the page.
    VectorPage edited = turned;
    for (VectorElement& element : edited.elements) {
        if (element.text()->text.startsWith(QStringLiteral("Numbers"))) {
            element.text()->text.replace(QStringLiteral("plain"), QStringLiteral("simple"));
            PDFCodec::updateTextFrameForEditedContent(element);
            element.frame.x = 40 - element.frame.width / 2;
        }
    }
    expectExportedAsOneLine(edited, QStringLiteral("final line of simple roman"), 90);
}

TEST_F(PDFProducerFilesTest, LabelsDrawnDownAndUpAnUprightPageImportAsTurnedLines)
{
    const VectorPage page = imported("ghostscript-sideways.pdf").pages.front();
    EXPECT_EQ(page.pdfRotation, 0);
    for (const VectorElement& element : page.elements)
        EXPECT_GT(element.text()->text.size(), 20) << qPrintable(element.text()->text);  // never a glyph alone
    const VectorElement* heading = elementStartingWith(page, QStringLiteral("Sideways labels"));
    const VectorElement* down = elementStartingWith(page, QStringLiteral("Reading down"));
    const VectorElement* up = elementStartingWith(page, QStringLiteral("Reading up"));
    ASSERT_TRUE(heading && down && up);
    EXPECT_EQ(heading->rotationDegrees, 0);
    EXPECT_EQ(down->text()->text, QStringLiteral("Reading down the page at ninety"));
    EXPECT_EQ(down->rotationDegrees, 90);
    EXPECT_EQ(up->text()->text, QStringLiteral("Reading up the page at two seventy"));
    EXPECT_EQ(up->rotationDegrees, 270);
    for (const VectorElement* label : {down, up}) {
        EXPECT_NEAR(label->text()->fontSize, 12, 0.6);
        EXPECT_EQ(label->text()->fontFamily, heading->text()->fontFamily);
        EXPECT_GT(label->frame.width, 150);
        EXPECT_LT(label->frame.height, 16);
        const QRectF printed = label->text()->printedPDFBounds()->toQRectF();
        EXPECT_GT(printed.height(), printed.width() * 8);
    }
    // Where Ghostscript drew them: from (200, 842 - 250) down, and from
    // (400, 842 - 600) up, the glyphs' feet on the origin's side.
    const VectorRect downPrint = *down->text()->printedPDFBounds();
    const VectorRect upPrint = *up->text()->printedPDFBounds();
    EXPECT_NEAR(downPrint.y, 592, 2);
    EXPECT_LT(downPrint.x, 200);
    EXPECT_NEAR(downPrint.x + downPrint.width, 209, 2);  // the glyphs' tops to the right
    EXPECT_NEAR(upPrint.y + upPrint.height, 242, 2);
    EXPECT_GT(upPrint.x + upPrint.width, 400);
    EXPECT_NEAR(upPrint.x, 391, 2);  // their tops to the left

    const auto turnedLabels = [](const VectorElement& e) { return e.rotationDegrees != 0; };
    const auto uprightLines = [](const VectorElement& e) { return e.rotationDegrees == 0; };
    EXPECT_LT(editedLinesShare(page, turnedLabels), editedLinesShare(page, uprightLines) + 0.03);

    VectorPage edited = page;
    for (VectorElement& element : edited.elements) {
        if (element.rotationDegrees != 0) {
            // Edited and moved clear of the print.
            element.text()->text += QStringLiteral(" edited");
            PDFCodec::updateTextFrameForEditedContent(element);
            element.frame.x += element.rotationDegrees == 90 ? -100 : 100;
        }
    }
    expectExportedAsOneLine(edited, QStringLiteral("Reading down the page at ninety edited"), 90);
    expectExportedAsOneLine(edited, QStringLiteral("Reading up the page at two seventy edited"), 270);
}

namespace {

// A page of 600 x 800 points printing `content` with /F as Helvetica.
QByteArray helveticaPage(const QByteArray& content)
{
    return test::makeRawTestPDF(
        {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
         "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 600 800] /Resources << /Font << /F 4 0 R >> >> "
         "/Contents 5 0 R >>",
         "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>",
         "<< /Length " + QByteArray::number(content.size()) + " >>\nstream\n" + content + "\nendstream"});
}

QStringList lineTexts(const VectorPage& page)
{
    QStringList texts;
    for (const VectorElement& element : page.elements)
        texts.append(element.text()->text);
    return texts;
}

}  // namespace

TEST_F(PDFProducerFilesTest, UprightLabelsBesideSmallerIndicesOrOnARisingRowStayLinesToEdit)
{
    QByteArray content;
    // Labels of a letter and a smaller index below or above it.
    content += "BT /F 12 Tf 50 750 Td (R) Tj /F 8 Tf 8.664 -3 Td (a) Tj ET\n";
    content += "BT /F 12 Tf 120 750 Td (x) Tj /F 7 Tf 6 5 Td (2) Tj ET\n";
    content += "BT /F 12 Tf 190 750 Td (i) Tj /F 8 Tf 2.664 -3 Td (1) Tj ET\n";
    content += "BT /F 12 Tf 260 750 Td (v) Tj /F 8 Tf 6 -3 Td (o) Tj ET\n";
    // A formula in pieces: a square and a sum with its lower limit.
    content += "BT /F 14 Tf 50 680 Td (= p) Tj /F 8 Tf 20 6 Td (2) Tj ET\n";
    content += "BT /F 14 Tf 150 680 Td (S) Tj /F 8 Tf -2 -10 Td (n=1) Tj ET\n";
    // An index entry with dot leaders, its page number in a larger size.
    content += "BT /F 11 Tf 50 620 Td (Index . . . . . . . . . .) Tj /F 12 Tf 120 0 Td (5) Tj ET\n";
    // Table cells of one character, a little apart row to row.
    const char* cells[] = {"0", "3", "\xa9", "7"};
    for (int row = 0; row < 4; ++row) {
        for (int column = 0; column < 4; ++column)
            content += "BT /F 10 Tf " + QByteArray::number(300 + 30 * column) + ' '
                       + QByteArray::number(640 - 13 * row + 2 * column) + " Td (" + cells[(row + column) % 4]
                       + ") Tj ET\n";
    }
    // Chart labels, each a little higher than the one before.
    const char* months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun"};
    for (int i = 0; i < 6; ++i)
        content += "BT /F 10 Tf " + QByteArray::number(50 + 24 * i) + ' ' + QByteArray::number(450 + 6 * i)
                   + " Td (" + months[i] + ") Tj ET\n";
    const VectorPage page = PDFCodec::importPDF(helveticaPage(content), QStringLiteral("labels"), std::nullopt)
                                .pages.front();
    const QStringList texts = lineTexts(page);
    const QString all = texts.join(QLatin1Char('|'));
    for (const QString& label : {QStringLiteral("Ra"), QStringLiteral("x2"), QStringLiteral("i1"), QStringLiteral("vo")})
        EXPECT_TRUE(texts.contains(label)) << qPrintable(label) << " in " << qPrintable(all);
    for (const QString& piece : {QStringLiteral("p"), QStringLiteral("S"), QStringLiteral("n=1"),
                                 QStringLiteral("Index"), QStringLiteral("5")})
        EXPECT_TRUE(all.contains(piece)) << qPrintable(piece) << " in " << qPrintable(all);
    for (const char* month : months)
        EXPECT_TRUE(texts.contains(QString::fromLatin1(month))) << month << " in " << qPrintable(all);
    // Every cell of the table.
    EXPECT_EQ(all.count(QLatin1Char('0')), 4) << qPrintable(all);
    EXPECT_EQ(all.count(QLatin1Char('3')), 4) << qPrintable(all);
    EXPECT_EQ(all.count(QChar(0xa9)), 4) << qPrintable(all);
    EXPECT_EQ(all.count(QLatin1Char('7')), 4) << qPrintable(all);
}

TEST_F(PDFProducerFilesTest, TextTurnedOffTheQuarterStaysThePrintAtEveryAngleWithItsShortEnds)
{
    for (const double degrees : {20.0, 45.0, 60.0, 119.19, 200.0, 340.0}) {
        const double a = degrees * M_PI / 180;
        // The text matrix turns the line anticlockwise in user space, so
        // clockwise as the page shows it.
        const QByteArray turn = QByteArray::number(std::cos(a), 'f', 5) + ' ' + QByteArray::number(std::sin(a), 'f', 5)
                                + ' ' + QByteArray::number(-std::sin(a), 'f', 5) + ' '
                                + QByteArray::number(std::cos(a), 'f', 5);
        const QByteArray content = "BT /F 20 Tf " + turn + " 300 400 Tm (Checked by J. Doe o) Tj ET\n"
                                   "BT /F 12 Tf 50 750 Td (An upright line stays editable) Tj ET\n";
        const VectorPage page =
            PDFCodec::importPDF(helveticaPage(content), QStringLiteral("turned"), std::nullopt).pages.front();
        EXPECT_EQ(lineTexts(page), QStringList{QStringLiteral("An upright line stays editable")}) << degrees;
    }

    // A text block the editor turned, written and opened again.
    VectorDocument document;
    document.title = QStringLiteral("turned");
    VectorPage blank;
    blank.width = 595;
    blank.height = 842;
    document.pages = {blank};
    VectorElement text = VectorOperations::makeTextElement(QStringLiteral("Turned by hand to o"), VectorPoint(220, 300),
                                                           22, QStringLiteral("#111317"), false);
    text.rotationDegrees = 119.19;
    VectorOperations::addElement(text, 0, document);
    const VectorPage reopened =
        PDFCodec::importPDF(PDFCodec::exportPDF(document), document.title, std::nullopt).pages.front();
    EXPECT_EQ(lineTexts(reopened), QStringList{}) << qPrintable(lineTexts(reopened).join(QLatin1Char('|')));
}

namespace {

// The four numbers of a text matrix turning text anticlockwise by `degrees`
// in user space (clockwise as the page shows it).
QByteArray turning(double degrees)
{
    const double a = degrees * M_PI / 180;
    return QByteArray::number(std::cos(a), 'f', 5) + ' ' + QByteArray::number(std::sin(a), 'f', 5) + ' '
           + QByteArray::number(-std::sin(a), 'f', 5) + ' ' + QByteArray::number(std::cos(a), 'f', 5);
}

// A page of 600 x 800 points printing `content` with /F as Helvetica and
// /S as Symbol (with its widths).
QByteArray helveticaAndSymbolPage(const QByteArray& content)
{
    QByteArray widths;
    for (int code = 32; code <= 255; ++code)
        widths += code == 32 ? "250 " : "549 ";
    return test::makeRawTestPDF(
        {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
         "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 600 800] /Resources << /Font << /F 4 0 R /S 6 0 R >> >> "
         "/Contents 5 0 R >>",
         "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>",
         "<< /Length " + QByteArray::number(content.size()) + " >>\nstream\n" + content + "\nendstream",
         "<< /Type /Font /Subtype /Type1 /BaseFont /Symbol /FirstChar 32 /LastChar 255 /Widths [" + widths + "] >>"});
}

}  // namespace

TEST_F(PDFProducerFilesTest, ParagraphsTurnedOffTheQuarterAndTextOnACurveStayThePrint)
{
    for (const double degrees : {20.0, 30.0, 45.0, 60.0, 119.0, 200.0, 340.0}) {
        // A paragraph as dvipdfmx sets one: lines of kerned words.
        QByteArray content = "BT /F 14 Tf 16 TL " + turning(degrees) + " 300 400 Tm\n";
        content += "[(Lorem ipsum dolor sit amet,) -250 (consectetur)] TJ T*\n";
        content += "[(adipiscing elit, sed do eiusmod) -180 (tempor)] TJ T*\n";
        content += "[(incididunt ut labore et dolore) -200 (magna aliqua.)] TJ ET\n";
        content += "BT /F 12 Tf 50 750 Td (An upright line stays editable) Tj ET\n";
        const VectorPage page =
            PDFCodec::importPDF(helveticaPage(content), QStringLiteral("turned"), std::nullopt).pages.front();
        EXPECT_EQ(lineTexts(page), QStringList{QStringLiteral("An upright line stays editable")})
            << degrees << ": " << qPrintable(lineTexts(page).join(QLatin1Char('|')));
    }

    // A sentence set on an arc, each glyph turned along it.
    const QByteArray sentence = "Text set along a curve reads round the arc";
    QByteArray content = "BT /F 16 Tf\n";
    const double radius = 180;
    for (qsizetype i = 0; i < sentence.size(); ++i) {
        const double degrees = 150 - 3.0 * double(i);  // from upper left, clockwise
        const double a = degrees * M_PI / 180;
        const double x = 300 + radius * std::cos(a);
        const double y = 300 + radius * std::sin(a);
        content += turning(degrees - 90) + ' ' + QByteArray::number(x, 'f', 3) + ' ' + QByteArray::number(y, 'f', 3)
                   + " Tm (" + sentence.mid(i, 1) + ") Tj\n";
    }
    // A gentle arc, its glyphs a degree apart: those at its top lie near
    // the quarter turn, each at an angle of its own.
    const QByteArray gentle = "transformation capabilities";
    for (qsizetype i = 0; i < gentle.size(); ++i) {
        const double degrees = 100 - 0.8 * double(i);
        const double a = degrees * M_PI / 180;
        content += turning(degrees - 90) + ' ' + QByteArray::number(300 + 600 * std::cos(a), 'f', 3) + ' '
                   + QByteArray::number(-200 + 600 * std::sin(a), 'f', 3) + " Tm (" + gentle.mid(i, 1) + ") Tj\n";
    }
    content += "ET\n";
    // A sentence bent in straight pieces, each turned ten degrees from the
    // one before: the upright piece in the middle cuts a word.
    content += "BT /F 14 Tf " + turning(10) + " 100 150 Tm (You can nest the text capa) Tj ET\n";
    content += "BT /F 14 Tf 1 0 0 1 263.26 178.79 Tm (bilities) Tj ET\n";
    content += "BT /F 14 Tf " + turning(-10) + " 302.15 178.79 Tm ( to achieve effects) Tj ET\n";
    content += "BT /F 12 Tf 50 750 Td (An upright line stays editable) Tj ET\n";
    const VectorPage curve =
        PDFCodec::importPDF(helveticaPage(content), QStringLiteral("curve"), std::nullopt).pages.front();
    EXPECT_EQ(lineTexts(curve), QStringList{QStringLiteral("An upright line stays editable")})
        << qPrintable(lineTexts(curve).join(QLatin1Char('|')));
}

TEST_F(PDFProducerFilesTest, TheEditorsStampsTurnedOffTheQuarterComeBackWholeAsThePrint)
{
    for (const double degrees : {29.66, 60.0, 119.66, 150.0, 209.66, 330.34}) {
        VectorDocument document;
        document.title = QStringLiteral("stamped");
        VectorPage blank;
        blank.width = 595;
        blank.height = 842;
        document.pages = {blank};
        VectorElement stamp = VectorOperations::makeStampElement(VectorStampKind::approved, VectorPoint(300, 400));
        std::get<StampPayload>(stamp.kind).title = QStringLiteral("APPROVED");
        std::get<StampPayload>(stamp.kind).subtitle = QStringLiteral("13/12/2026");
        stamp.rotationDegrees = degrees;
        VectorOperations::addElement(stamp, 0, document);
        const VectorPage reopened =
            PDFCodec::importPDF(PDFCodec::exportPDF(document), document.title, std::nullopt).pages.front();
        EXPECT_EQ(lineTexts(reopened), QStringList{})
            << degrees << ": " << qPrintable(lineTexts(reopened).join(QLatin1Char('|')));
    }
}

TEST_F(PDFProducerFilesTest, OneLetterPrintedAtEachQuarterTurnIsALineAtItsAngle)
{
    QByteArray content;
    // Turned anticlockwise in user space by 0, 90, 180 and 270 degrees:
    // shown at 0, 270, 180 and 90 degrees clockwise.
    const std::pair<double, QByteArray> letters[] = {
        {0, "100 600"}, {90, "300 600"}, {180, "200 400"}, {270, "400 400"}};
    for (const auto& [degrees, at] : letters)
        content += "BT /F 30 Tf " + turning(degrees) + ' ' + at + " Tm (A) Tj ET\n";
    const VectorPage page =
        PDFCodec::importPDF(helveticaPage(content), QStringLiteral("letters"), std::nullopt).pages.front();
    QList<double> angles;
    for (const VectorElement& element : page.elements) {
        EXPECT_EQ(element.text()->text, QStringLiteral("A"));
        angles.append(element.rotationDegrees);
    }
    std::sort(angles.begin(), angles.end());
    EXPECT_EQ(angles, (QList<double>{0, 90, 180, 270}));
}

TEST_F(PDFProducerFilesTest, UprightIndicesMatrixEntriesPageNumbersAndFormulaPiecesStayLinesToEdit)
{
    QByteArray content;
    // Nested indices, each smaller and lower: a sub n sub k sub m.
    content += "BT /F 12 Tf 50 750 Td (a) Tj /F 8 Tf 6.7 -2 Td (n) Tj /F 6 Tf 4.5 -1.6 Td (k) Tj "
               "/F 5 Tf 3 -1.2 Td (m) Tj ET\n";
    // A matrix: tall brackets around entries in two rows, and two matrices
    // side by side, the bracket of one against the next's.
    content += "BT /F 24 Tf 150 730 Td (\\() Tj ET\n";
    content += "BT /F 11 Tf 160 742 Td (3) Tj 14 0 Td (4) Tj ET\n";
    content += "BT /F 11 Tf 160 726 Td (0) Tj 14 0 Td (1) Tj ET\n";
    content += "BT /F 24 Tf 188 730 Td (\\)\\() Tj ET\n";
    content += "BT /F 11 Tf 206 742 Td (1) Tj 14 0 Td (2) Tj ET\n";
    content += "BT /F 11 Tf 206 726 Td (5) Tj 14 0 Td (6) Tj ET\n";
    content += "BT /F 24 Tf 234 730 Td (\\)=) Tj ET\n";
    // "= sqrt(pi)": the radical sign raised over the pi.
    content += "BT /S 14 Tf 300 740 Td (=) Tj 12 3 Td <D6> Tj 9 -3 Td (p) Tj ET\n";
    // A contents page: entries with their page numbers flush right.
    const char* entries[] = {"Introduction", "Getting started", "Reference", "Index"};
    for (int i = 0; i < 4; ++i) {
        content += "BT /F 11 Tf 50 " + QByteArray::number(640 - 16 * i) + " Td (" + entries[i] + ") Tj ET\n";
        content += "BT /F 11 Tf " + QByteArray::number(i < 2 ? 394 : 388) + ' ' + QByteArray::number(640 - 16 * i)
                   + " Td (" + QByteArray::number(3 + 17 * i) + ") Tj ET\n";
    }
    // Two labels of a chart's upright axis.
    content += "BT /F 9 Tf 40 400 Td (0) Tj ET\nBT /F 9 Tf 40 450 Td (0) Tj ET\n";
    content += "BT /F 9 Tf 30 500 Td (10) Tj ET\n";
    const VectorPage page = PDFCodec::importPDF(helveticaAndSymbolPage(content), QStringLiteral("formulas"),
                                                std::nullopt)
                                .pages.front();
    for (const VectorElement& element : page.elements)
        EXPECT_EQ(element.rotationDegrees, 0) << qPrintable(element.text()->text);
    const QString all = lineTexts(page).join(QLatin1Char('|'));
    for (const QString& piece : {QStringLiteral("a"), QStringLiteral("n"), QStringLiteral("k"), QStringLiteral("m"),
                                 QStringLiteral(")("), QStringLiteral(")="), QStringLiteral("="),
                                 QStringLiteral("\u221a"), QStringLiteral("\u03c0"), QStringLiteral("Introduction"),
                                 QStringLiteral("3"), QStringLiteral("20"), QStringLiteral("37"),
                                 QStringLiteral("54"), QStringLiteral("10")})
        EXPECT_TRUE(all.contains(piece)) << qPrintable(piece) << " in " << qPrintable(all);
    // Two labels, "10", "20" and the matrix entry.
    EXPECT_EQ(all.count(QLatin1Char('0')), 5) << qPrintable(all);

    // Pieces of one size each a step along and across from the one before,
    // as a staircase of pieces of a turned line would be, but printed
    // upright: indices of indices, the entries of a matrix's diagonal, the
    // labels of a rising axis, brackets of matrices set side by side.
    QByteArray steps;
    const auto staircase = [&](double x, double y, double size, double along, double across,
                               const QList<QByteArray>& pieces) {
        for (const QByteArray& piece : pieces) {
            steps += "BT /F " + QByteArray::number(size) + " Tf " + QByteArray::number(x) + ' ' + QByteArray::number(y)
                     + " Td (" + piece + ") Tj ET\n";
            x += along;
            y += across;
        }
    };
    staircase(50, 700, 8, 5.5, -5, {"a", "n", "k", "m"});
    staircase(150, 700, 10, 7, -6, {"3", "4", "0"});
    staircase(250, 700, 9, 6, 7, {"0", "0", "0"});
    staircase(350, 700, 10, 9, -5, {"\\)\\(", "\\)=", "x"});
    steps += "BT /F 12 Tf 50 750 Td (An upright line stays editable) Tj ET\n";
    // A logo with a reversed letter, shown through a mirrored text matrix.
    steps += "BT /F 12 Tf 50 300 Td (The X) Tj ET BT /F 12 Tf -1 0 0 1 90 300 Tm (E) Tj ET "
             "BT /F 12 Tf 90 300 Td (TeX engine) Tj ET\n";
    const VectorPage stepped =
        PDFCodec::importPDF(helveticaPage(steps), QStringLiteral("steps"), std::nullopt).pages.front();
    QStringList found = lineTexts(stepped);
    for (const VectorElement& element : stepped.elements)
        EXPECT_EQ(element.rotationDegrees, 0) << qPrintable(element.text()->text);
    found.sort();
    EXPECT_EQ(found, (QStringList{QStringLiteral(")( )="), QStringLiteral("0"), QStringLiteral("0"),
                                  QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("3"), QStringLiteral("4"),
                                  QStringLiteral("An upright line stays editable"),
                                  QStringLiteral("The XETeX engine"), QStringLiteral("a"),
                                  QStringLiteral("k"), QStringLiteral("m"), QStringLiteral("n"), QStringLiteral("x")}))
        << qPrintable(found.join(QLatin1Char('|')));
}
