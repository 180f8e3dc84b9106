// What an exported PDF page shows besides the page content itself: the
// annotations the editor shows over it (form fields, comments, stamps),
// its layers as the file sets them, text in standard fonts without widths
// kept as vectors, pages of a damaged file exported as well as they can be,
// and a page with elements far off it still readable whole.

#include "core/fonts/TestFonts.h"
#include "core/support/PDFText.h"
#include "core/support/PagePictures.h"
#include "core/support/TestPDF.h"
#include "export/PDFExport.h"
#include "pdf/PDFDocument.h"
#include "pdf/PDFImport.h"
#include "svg/SVGCodec.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QFile>

#define POINTERHOLDER_TRANSITION 4
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>
#include <qpdf/QPDFAnnotationObjectHelper.hh>

using namespace zelvane;
namespace test = zelvane::testing;

namespace {

QString pdfToText(const QByteArray& pdf)
{
    return test::pdfToText(pdf).simplified();
}

QByteArray stream(const QByteArray& dictionary, const QByteArray& content)
{
    return "<< " + dictionary + " /Length " + QByteArray::number(content.size()) + " >>\nstream\n" + content
           + "\nendstream";
}

// The exported page drawn on white at one pixel per point.
QImage exportedPage(const QByteArray& pdf, int index, const QSize& size)
{
    const auto reopened = PDFDocument::open(pdf);
    QImage flat(size, QImage::Format_RGB32);
    flat.fill(Qt::white);
    if (reopened)
        QPainter(&flat).drawImage(0, 0, reopened->renderPage(index, 1));
    return flat;
}

// Images drawn by the page itself or by the forms it draws.
int imagesOnPage(const QByteArray& pdf, int index)
{
    QPDF read;
    read.setSuppressWarnings(true);
    read.processMemoryFile("export", pdf.constData(), size_t(pdf.size()));
    int images = 0;
    std::function<void(QPDFObjectHandle, int)> count = [&](QPDFObjectHandle resources, int depth) {
        if (!resources.isDictionary() || depth > 8)
            return;
        QPDFObjectHandle objects = resources.getKey("/XObject");
        if (!objects.isDictionary())
            return;
        for (const std::string& key : objects.getKeys()) {
            QPDFObjectHandle object = objects.getKey(key);
            if (!object.isStream())
                continue;
            if (object.getDict().getKey("/Subtype").isNameAndEquals("/Image"))
                ++images;
            else
                count(object.getDict().getKey("/Resources"), depth + 1);
        }
    };
    count(QPDFPageDocumentHelper(read).getAllPages().at(size_t(index)).getAttribute("/Resources", false), 0);
    return images;
}

// A filled form: a text field whose value has no appearance yet, a ticked
// checkbox, a comment, a stamp and a comment hidden by its flags. A form
// that asks for appearances to be made has its checkbox drawn as readers
// draw it, not by its own appearance.
QByteArray filledForm(bool asksForAppearances = false)
{
    return test::makeRawTestPDF({
        "<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [5 0 R 6 0 R] "
            + QByteArray(asksForAppearances ? "/NeedAppearances true " : "")
            + "/DR << /Font << /Helv 4 0 R >> >> /DA (/Helv 0 Tf 0 g) >> >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 400 300] /Resources << /Font << /F1 4 0 R >> >> "
        "/Contents 10 0 R /Annots [5 0 R 6 0 R 7 0 R 8 0 R 9 0 R] >>",
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>",
        "<< /Type /Annot /Subtype /Widget /FT /Tx /T (name) /V (Jane Doe) /DA (/Helv 14 Tf 0 g) "
        "/Rect [20 215 220 240] /F 4 /P 3 0 R >>",
        "<< /Type /Annot /Subtype /Widget /FT /Btn /T (agree) /V /Yes /AS /Yes /Rect [20 170 44 194] /F 4 /P 3 0 R "
        "/AP << /N << /Yes 11 0 R /Off 12 0 R >> >> >>",
        "<< /Type /Annot /Subtype /FreeText /Rect [20 100 220 130] /Contents (Comment words) "
        "/DA (/Helv 12 Tf 0 g) /F 4 /P 3 0 R /AP << /N 13 0 R >> >>",
        "<< /Type /Annot /Subtype /Stamp /Rect [240 90 390 150] /F 4 /P 3 0 R /AP << /N 14 0 R >> >>",
        "<< /Type /Annot /Subtype /FreeText /Rect [240 200 390 230] /Contents (Hidden note) /F 2 /P 3 0 R "
        "/AP << /N 15 0 R >> >>",
        stream("", "BT /F1 16 Tf 20 270 Td (Form body) Tj ET"),
        stream("/Type /XObject /Subtype /Form /BBox [0 0 24 24]", "0 0 1 rg 4 4 16 16 re f"),
        stream("/Type /XObject /Subtype /Form /BBox [0 0 24 24]", "0 0 0 RG 1 w 0.5 0.5 23 23 re S"),
        stream("/Type /XObject /Subtype /Form /BBox [0 0 200 30] /Resources << /Font << /F1 4 0 R >> >>",
               "BT /F1 14 Tf 0 0.4 0 rg 5 10 Td (Comment words) Tj ET"),
        stream("/Type /XObject /Subtype /Form /BBox [0 0 150 60] /Resources << /Font << /F1 4 0 R >> >>",
               "1 0 0 RG 4 w 4 4 142 52 re S BT /F1 22 Tf 1 0 0 rg 14 22 Td (APPROVED) Tj ET"),
        stream("/Type /XObject /Subtype /Form /BBox [0 0 150 30] /Resources << /Font << /F1 4 0 R >> >>",
               "BT /F1 12 Tf 5 10 Td (Hidden note) Tj ET"),
    });
}

// A page with one layer off and one on, and a page of another file whose
// layers are off unless listed on.
QByteArray layeredFile(bool baseStateOff)
{
    const QByteArray defaults = baseStateOff ? "/BaseState /OFF /ON [7 0 R]" : "/OFF [6 0 R]";
    return test::makeRawTestPDF({
        "<< /Type /Catalog /Pages 2 0 R /OCProperties << /OCGs [6 0 R 7 0 R] /D << " + defaults
            + " /Order [6 0 R 7 0 R] >> >> >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 400 300] /Resources << /Font << /F1 4 0 R >> "
        "/Properties << /Off 6 0 R /On 7 0 R >> >> /Contents 5 0 R >>",
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>",
        stream("", "BT /F1 16 Tf 20 260 Td (Always shown) Tj ET\n"
                   "/OC /Off BDC 0 0 1 rg 20 150 120 50 re f BT /F1 16 Tf 20 120 Td (Hidden layer words) Tj ET EMC\n"
                   "/OC /On BDC 1 0 0 rg 220 150 120 50 re f BT /F1 16 Tf 20 60 Td (Visible layer words) Tj ET "
                   "EMC"),
        "<< /Type /OCG /Name (Draft) >>",
        "<< /Type /OCG /Name (Final) >>",
    });
}

// Comments as viewers write them: a free-text note and a signature box
// whose one normal appearance is a stream while /AS names a state, a
// free-text note and a note without any appearance; then a print-only
// comment, a comment in a layer that is off, and an unticked checkbox of a
// form that asks for appearances to be made, none of which the canvas shows.
QByteArray commentedPage()
{
    return test::makeRawTestPDF({
        "<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [7 0 R 11 0 R] "
        "/DR << /Font << /Helv 4 0 R >> >> /DA (/Helv 0 Tf 0 g) >> "
        "/OCProperties << /OCGs [12 0 R] /D << /OFF [12 0 R] /Order [12 0 R] >> >> >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 400 300] /Resources << /Font << /F1 4 0 R >> >> "
        "/Contents 5 0 R /Annots [6 0 R 7 0 R 8 0 R 9 0 R 10 0 R 11 0 R 13 0 R] >>",
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>",
        stream("", "BT /F1 16 Tf 20 270 Td (Page words) Tj ET"),
        "<< /Type /Annot /Subtype /FreeText /Rect [20 200 220 230] /Contents (Single stream note) "
        "/DA (/Helv 12 Tf 0 g) /F 4 /P 3 0 R /AS /N /AP << /N 14 0 R >> >>",
        "<< /Type /Annot /Subtype /Widget /FT /Sig /T (signature) /Rect [240 200 390 240] /F 4 /P 3 0 R "
        "/AS /N /AP << /N 15 0 R >> >>",
        "<< /Type /Annot /Subtype /FreeText /Rect [20 120 220 180] /Contents (Made note words) /Q 1 "
        "/DA (/Helv 14 Tf 0 0 1 rg) /BS << /W 2 >> /C [1 1 0.6] /F 4 /P 3 0 R >>",
        "<< /Type /Annot /Subtype /Text /Rect [300 140 324 164] /Contents (Icon note) /C [1 1 0] /F 4 /P 3 0 R >>",
        "<< /Type /Annot /Subtype /FreeText /Rect [20 60 220 90] /Contents (Print only) /F 36 /P 3 0 R "
        "/AP << /N 16 0 R >> >>",
        "<< /Type /Annot /Subtype /Widget /FT /Btn /T (unticked) /V /Off /AS /Off /Rect [300 60 324 84] /F 4 "
        "/P 3 0 R /MK << /BC [0 0 0] >> /AP << /N << /Yes 17 0 R /Off 18 0 R >> >> >>",
        "<< /Type /OCG /Name (Drafts) >>",
        "<< /Type /Annot /Subtype /FreeText /Rect [20 20 220 50] /Contents (Layer off) /F 4 /P 3 0 R /OC 12 0 R "
        "/AP << /N 19 0 R >> >>",
        stream("/Type /XObject /Subtype /Form /BBox [0 0 200 30] /Resources << /Font << /F1 4 0 R >> >>",
               "BT /F1 14 Tf 5 10 Td (Single stream note) Tj ET"),
        stream("/Type /XObject /Subtype /Form /BBox [0 0 150 40] /Resources << /Font << /F1 4 0 R >> >>",
               "1 0 0 RG 2 w 5 8 m 145 8 l S BT /F1 12 Tf 1 0 0 rg 8 16 Td (Signed by Jane) Tj ET"),
        stream("/Type /XObject /Subtype /Form /BBox [0 0 200 30] /Resources << /Font << /F1 4 0 R >> >>",
               "BT /F1 14 Tf 5 10 Td (Print only) Tj ET"),
        stream("/Type /XObject /Subtype /Form /BBox [0 0 24 24]", "0 0 1 rg 4 4 16 16 re f"),
        stream("/Type /XObject /Subtype /Form /BBox [0 0 24 24]", "0 0 0 RG 1 w 0.5 0.5 23 23 re S"),
        stream("/Type /XObject /Subtype /Form /BBox [0 0 200 30] /Resources << /Font << /F1 4 0 R >> >>",
               "0 0 1 rg 0 0 200 30 re f BT /F1 14 Tf 1 1 1 rg 5 10 Td (Layer off) Tj ET"),
    });
}

// A form that asks for appearances to be made, with an unticked checkbox
// and a ticked one: each has appearances of both states of its own.
QByteArray checkboxesToMake()
{
    return test::makeRawTestPDF({
        "<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [4 0 R 5 0 R] /NeedAppearances true "
        "/DA (/Helv 0 Tf 0 g) >> >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 100] /Annots [4 0 R 5 0 R] >>",
        "<< /Type /Annot /Subtype /Widget /FT /Btn /T (unticked) /V /Off /AS /Off /Rect [20 40 44 64] /F 4 "
        "/P 3 0 R /AP << /N << /Yes 6 0 R /Off 7 0 R >> >> >>",
        "<< /Type /Annot /Subtype /Widget /FT /Btn /T (ticked) /V /Yes /AS /Yes /Rect [120 40 144 64] /F 4 "
        "/P 3 0 R /AP << /N << /Yes 6 0 R /Off 7 0 R >> >> >>",
        stream("/Type /XObject /Subtype /Form /BBox [0 0 24 24]", "0 0 1 rg 4 4 16 16 re f"),
        stream("/Type /XObject /Subtype /Form /BBox [0 0 24 24]", "1 0 0 rg 4 4 16 16 re f"),
    });
}

// Mark-ups without appearances, over page words: a square, a circle, a
// line, ink, a highlight, an underline, a strike-out, a squiggly line, a
// polygon and a polyline.
QByteArray markedUpPage()
{
    return test::makeRawTestPDF({
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 400 300] /Resources << /Font << /F1 4 0 R >> >> "
        "/Contents 5 0 R /Annots [6 0 R 7 0 R 8 0 R 9 0 R 10 0 R 11 0 R 12 0 R 13 0 R 14 0 R 15 0 R] >>",
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>",
        stream("", "BT /F1 14 Tf 142 144 Td (Highlighted) Tj ET"),
        "<< /Type /Annot /Subtype /Square /Rect [20 200 120 260] /C [1 0 0] /IC [0 1 0] /BS << /W 3 >> /F 4 >>",
        "<< /Type /Annot /Subtype /Circle /Rect [140 200 240 260] /C [0 0 1] /BS << /W 2 >> /F 4 >>",
        "<< /Type /Annot /Subtype /Line /Rect [260 200 380 260] /L [265 205 375 255] /C [1 0 1] /BS << /W 2 >> "
        "/F 4 >>",
        "<< /Type /Annot /Subtype /Ink /Rect [20 100 120 180] /InkList [[25 110 60 170 115 120]] /C [0 0.5 0] "
        "/BS << /W 3 >> /F 4 >>",
        "<< /Type /Annot /Subtype /Highlight /Rect [140 140 240 160] /QuadPoints [140 160 240 160 140 140 240 140] "
        "/C [1 1 0] /F 4 >>",
        "<< /Type /Annot /Subtype /Underline /Rect [260 140 380 160] /QuadPoints [260 160 380 160 260 140 380 140] "
        "/C [0 0 1] /F 4 >>",
        "<< /Type /Annot /Subtype /StrikeOut /Rect [140 100 240 120] /QuadPoints [140 120 240 120 140 100 240 100] "
        "/C [1 0 0] /F 4 >>",
        "<< /Type /Annot /Subtype /Squiggly /Rect [260 100 380 120] /QuadPoints [260 120 380 120 260 100 380 100] "
        "/C [0 0.6 0] /F 4 >>",
        "<< /Type /Annot /Subtype /Polygon /Rect [20 20 120 80] /Vertices [25 25 115 25 70 75] /C [0 0 0] "
        "/IC [0.5 0.5 1] /F 4 >>",
        "<< /Type /Annot /Subtype /PolyLine /Rect [140 20 240 80] /Vertices [145 25 190 75 235 25] /C [0.6 0 0] "
        "/F 4 >>",
    });
}

// How many pixels of `area` are not white.
int inkedPixels(const QImage& image, const QRect& area)
{
    int inked = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x)
            inked += qGray(image.pixel(x, y)) < 200 ? 1 : 0;
    }
    return inked;
}

class PDFExportPageContentTest : public test::FontTestBase {};

}  // namespace

TEST_F(PDFExportPageContentTest, AnnotationsTheEditorShowsAreDrawnIntoTheExportedPage)
{
    VectorDocument document = PDFCodec::importPDF(filledForm(), QStringLiteral("form"), std::nullopt);
    ASSERT_EQ(document.pages.size(), 1);
    const QSize size(400, 300);

    PDFCodec::PDFExportReport report;
    const QByteArray pdf = PDFCodec::exportPDF(document, &report);
    EXPECT_TRUE(report.rasterizedPages.isEmpty());
    const QString text = pdfToText(pdf);
    EXPECT_TRUE(text.contains(QStringLiteral("Form body"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Jane Doe"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Comment words"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("APPROVED"))) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("Hidden note"))) << text.toStdString();

    // The page looks as the editor shows it; the text field's value is
    // laid out by each reader in its own way, so its box is left out.
    const QImage shown = test::exportedPicture(document.pages[0], 1);
    QImage exported = exportedPage(pdf, 0, size);
    QImage shownElsewhere = shown;
    for (QImage* image : {&exported, &shownElsewhere})
        QPainter(image).fillRect(QRectF(18, 58, 206, 29), Qt::white);
    EXPECT_LT(test::strongShare(exported, shownElsewhere, QRectF(0, 0, 399, 299), 1), 0.002);
    // The ticked box is blue, the stamp red, as on the canvas.
    EXPECT_EQ(exported.pixelColor(32, 118), QColor(0, 0, 255));
    EXPECT_EQ(shown.pixelColor(32, 118), QColor(0, 0, 255));
    EXPECT_EQ(exported.pixelColor(243, 180).red(), 255);

    // A mask over the comment takes its words out of the file.
    document.pages[0].redactedPDFRects = {VectorRect(15, 165, 210, 40)};
    const QByteArray masked = PDFCodec::exportPDF(document, &report);
    EXPECT_TRUE(report.rasterizedPages.isEmpty());
    const QString maskedText = pdfToText(masked);
    EXPECT_FALSE(maskedText.contains(QStringLiteral("Comment"))) << maskedText.toStdString();
    EXPECT_TRUE(maskedText.contains(QStringLiteral("Jane Doe"))) << maskedText.toStdString();
    EXPECT_TRUE(maskedText.contains(QStringLiteral("APPROVED"))) << maskedText.toStdString();

    // Appearances made for display: the checkbox drawn as the canvas draws it.
    VectorDocument asking = PDFCodec::importPDF(filledForm(true), QStringLiteral("asking"), std::nullopt);
    ASSERT_EQ(asking.pages.size(), 1);
    const QByteArray made = PDFCodec::exportPDF(asking);
    EXPECT_TRUE(pdfToText(made).contains(QStringLiteral("Jane Doe")));
    const QImage madeShown = test::exportedPicture(asking.pages[0], 1);
    const QImage madeExported = exportedPage(made, 0, size);
    EXPECT_NE(madeShown.pixelColor(32, 118), QColor(0, 0, 255));
    EXPECT_LT(test::strongShare(madeExported, madeShown, QRectF(16, 102, 32, 32), 1), 0.02);
    EXPECT_LT(test::strongShare(madeExported, madeShown, QRectF(0, 90, 399, 209), 1), 0.002);
}

TEST_F(PDFExportPageContentTest, CommentsShowInTheExportAsTheCanvasShowsThem)
{
    VectorDocument document = PDFCodec::importPDF(commentedPage(), QStringLiteral("comments"), std::nullopt);
    ASSERT_EQ(document.pages.size(), 1);
    const QSize size(400, 300);
    PDFCodec::PDFExportReport report;
    const QByteArray pdf = PDFCodec::exportPDF(document, &report);
    EXPECT_TRUE(report.rasterizedPages.isEmpty());
    const QString text = pdfToText(pdf);
    for (const char* shown : {"Page words", "Single stream note", "Signed by Jane", "Made note words"})
        EXPECT_TRUE(text.contains(QLatin1String(shown))) << shown << ": " << text.toStdString();
    for (const char* left : {"Print only", "Layer off"})
        EXPECT_FALSE(text.contains(QLatin1String(left))) << left << ": " << text.toStdString();

    const QImage shown = test::exportedPicture(document.pages[0], 1);
    const QImage exported = exportedPage(pdf, 0, size);
    // Each comment's box, in page space (y down), looks as on the canvas.
    const QList<QRectF> boxes = {
        QRectF(20, 70, 200, 30),  QRectF(240, 60, 150, 40), QRectF(20, 120, 200, 60), QRectF(300, 136, 24, 24),
        QRectF(20, 210, 200, 30), QRectF(300, 216, 24, 24), QRectF(20, 250, 200, 30),
    };
    for (const QRectF& box : boxes)
        EXPECT_LT(test::strongShare(exported, shown, box, 1), 0.02) << box.x() << "," << box.y();
    EXPECT_LT(test::strongShare(exported, shown, QRectF(0, 0, 399, 299), 1), 0.004);
    // The made note is filled with its colour and the note's icon with its
    // own; the print-only comment, the comment in the layer that is off
    // and the unticked box's tick are on neither.
    EXPECT_EQ(shown.pixelColor(30, 165), QColor(255, 255, 153));
    EXPECT_EQ(exported.pixelColor(30, 165), QColor(255, 255, 153));
    for (const QImage* picture : {&shown, &exported}) {
        const QColor fill = picture->pixelColor(321, 140);
        EXPECT_TRUE(fill.red() > 240 && fill.green() > 240 && fill.blue() < 30) << fill.name().toStdString();
    }
    for (const QImage* picture : {&shown, &exported}) {
        EXPECT_EQ(picture->pixelColor(200, 265), QColor(Qt::white));
        EXPECT_NE(picture->pixelColor(312, 228), QColor(0, 0, 255));
        EXPECT_EQ(picture->pixelColor(30, 222), QColor(Qt::white));
    }

    // A redaction over the made note takes its words out as the page's own.
    document.pages[0].redactedPDFRects = {VectorRect(15, 115, 210, 70)};
    const QByteArray redacted = PDFCodec::exportPDF(document, &report);
    EXPECT_TRUE(report.rasterizedPages.isEmpty());
    const QString redactedText = pdfToText(redacted);
    EXPECT_FALSE(redactedText.contains(QStringLiteral("Made note"))) << redactedText.toStdString();
    EXPECT_TRUE(redactedText.contains(QStringLiteral("Single stream note"))) << redactedText.toStdString();

    // Mark-ups without appearances, drawn as the canvas draws them.
    VectorDocument marked = PDFCodec::importPDF(markedUpPage(), QStringLiteral("marked"), std::nullopt);
    ASSERT_EQ(marked.pages.size(), 1);
    const QImage markedShown = test::exportedPicture(marked.pages[0], 1);
    const QImage markedExported = exportedPage(PDFCodec::exportPDF(marked), 0, size);
    EXPECT_LT(test::strongShare(markedExported, markedShown, QRectF(0, 0, 399, 299), 1), 0.001);
    for (const QPoint& inside : {QPoint(70, 70), QPoint(70, 250), QPoint(145, 150), QPoint(235, 150)}) {
        EXPECT_EQ(markedExported.pixelColor(inside), markedShown.pixelColor(inside)) << inside.x() << "," << inside.y();
        EXPECT_NE(markedExported.pixelColor(inside), QColor(Qt::white)) << inside.x() << "," << inside.y();
    }
    EXPECT_GT(inkedPixels(markedExported, QRect(260, 170, 120, 30)), 100);

    // Boxes a form asks to be made: the unticked one shows no tick, as on
    // the canvas, the ticked one its tick.
    VectorDocument form = PDFCodec::importPDF(checkboxesToMake(), QStringLiteral("boxes"), std::nullopt);
    ASSERT_EQ(form.pages.size(), 1);
    const QImage boxesShown = test::exportedPicture(form.pages[0], 1);
    const QImage boxesExported = exportedPage(PDFCodec::exportPDF(form), 0, QSize(200, 100));
    for (const QImage* picture : {&boxesShown, &boxesExported}) {
        EXPECT_EQ(inkedPixels(*picture, QRect(20, 36, 24, 24)), 0);
        EXPECT_GT(inkedPixels(*picture, QRect(120, 36, 24, 24)), 20);
    }
}

TEST_F(PDFExportPageContentTest, LayersShowAsTheFileSetsThem)
{
    const QByteArray first = layeredFile(false);
    const QByteArray second = layeredFile(true);
    VectorDocument document = PDFCodec::importPDF(first, QStringLiteral("layers"), std::nullopt);
    ASSERT_EQ(document.pages.size(), 1);
    const QSize size(400, 300);
    const auto expectLayers = [&](const QByteArray& pdf, int pages) {
        const QString text = pdfToText(pdf);
        EXPECT_EQ(text.count(QStringLiteral("Visible layer words")), pages) << text.toStdString();
        EXPECT_FALSE(text.contains(QStringLiteral("Hidden"))) << text.toStdString();
        for (int i = 0; i < pages; ++i) {
            const QImage exported = exportedPage(pdf, i, size);
            EXPECT_EQ(exported.pixelColor(80, 125), QColor(Qt::white)) << "page " << i;
            EXPECT_EQ(exported.pixelColor(280, 125), QColor(255, 0, 0)) << "page " << i;
        }
    };

    SCOPED_TRACE("unedited");
    expectLayers(PDFCodec::exportPDF(document), 1);
    const QImage shown = test::exportedPicture(document.pages[0], 1);
    EXPECT_EQ(shown.pixelColor(80, 125), QColor(Qt::white));

    // With a page of another file whose layers are off but one, and a mask
    // that sends the content through the filter.
    VectorDocument other = PDFCodec::importPDF(second, QStringLiteral("other"), std::nullopt);
    ASSERT_EQ(other.pages.size(), 1);
    document.pages.append(other.pages[0]);
    document.pages[0].redactedPDFRects = {VectorRect(15, 30, 200, 20)};
    SCOPED_TRACE("two files, masked");
    expectLayers(PDFCodec::exportPDF(document), 2);
}

TEST_F(PDFExportPageContentTest, StandardFontsWithoutWidthsStayVectorText)
{
    // Helvetica and Times-Roman in their standard encodings, Arial,Bold
    // and a Times with its own differences: none has widths.
    const QByteArray source = test::makeRawTestPDF({
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 400 300] /Resources << /Font << /H 4 0 R /T 5 0 R /A 6 0 R "
        "/D 7 0 R >> >> /Contents 8 0 R >>",
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
        "<< /Type /Font /Subtype /Type1 /BaseFont /Times-Roman /Encoding /WinAnsiEncoding >>",
        "<< /Type /Font /Subtype /TrueType /BaseFont /Arial,Bold /Encoding /WinAnsiEncoding >>",
        "<< /Type /Font /Subtype /Type1 /BaseFont /Times-Roman /Encoding << /BaseEncoding /WinAnsiEncoding "
        "/Differences [1 /W /i /d /t /h] >> >>",
        stream("", "BT /H 16 Tf 20 260 Td (Sans serif line of words) Tj ET\n"
                   "BT /T 16 Tf 20 220 Td (Serif line of other words) Tj ET\n"
                   "BT /A 16 Tf 20 180 Td (Bold line in Arial) Tj ET\n"
                   "BT /D 16 Tf 20 140 Td (Serif ) Tj <0102030405> Tj ( by differences) Tj ET"),
    });
    VectorDocument document = PDFCodec::importPDF(source, QStringLiteral("standard"), std::nullopt);
    ASSERT_EQ(document.pages.size(), 1);
    int edited = 0;
    for (VectorElement& element : document.pages[0].elements) {
        if (TextPayload* text = element.text(); text && text->isPDFExtracted) {
            text->text = QStringLiteral("Changed %1").arg(++edited);
        }
    }
    ASSERT_EQ(edited, 4);

    PDFCodec::PDFExportReport report;
    const QByteArray pdf = PDFCodec::exportPDF(document, &report);
    EXPECT_TRUE(report.rasterizedPages.isEmpty());
    EXPECT_EQ(imagesOnPage(pdf, 0), 0);
    const QString text = pdfToText(pdf);
    for (int i = 1; i <= edited; ++i)
        EXPECT_TRUE(text.contains(QStringLiteral("Changed %1").arg(i))) << text.toStdString();
    for (const char* word : {"Sans", "Serif", "Arial", "Width", "differences"})
        EXPECT_FALSE(text.contains(QLatin1String(word))) << word << ": " << text.toStdString();
}

TEST_F(PDFExportPageContentTest, UnchangedPageKeepsItsContentCompressedAsTheSourceHasIt)
{
    // Page 1's one content stream is deflated (as zlib writes it, without
    // Qt's length prefix); page 2 draws two streams, one of them deflated.
    const QByteArray first = qCompress(QByteArray("BT /F1 16 Tf 20 150 Td (Compressed page words) Tj ET"), 9).mid(4);
    const QByteArray second = qCompress(QByteArray("BT /F1 16 Tf 20 150 Td (Second part words) Tj ET"), 9).mid(4);
    const QByteArray source = test::makeRawTestPDF({
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 200] /Resources << /Font << /F1 5 0 R >> >> "
        "/Contents 6 0 R >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 200] /Resources << /Font << /F1 5 0 R >> >> "
        "/Contents [7 0 R 8 0 R] >>",
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
        stream("/Filter /FlateDecode", first),
        stream("", "BT /F1 16 Tf 20 100 Td (First part words) Tj ET"),
        stream("/Filter [/FlateDecode]", second),
    });
    const VectorDocument document = PDFCodec::importPDF(source, QStringLiteral("compressed"), std::nullopt);
    ASSERT_EQ(document.pages.size(), 2);
    const QByteArray pdf = PDFCodec::exportPDF(document);
    // The writer copies the stream rather than deflating it again.
    EXPECT_TRUE(pdf.contains(first));
    const QString text = pdfToText(pdf);
    for (const char* words : {"Compressed page words", "First part words", "Second part words"})
        EXPECT_TRUE(text.contains(QLatin1String(words))) << words << ": " << text.toStdString();
}

TEST_F(PDFExportPageContentTest, DamagedPageOfASourceIsExportedAsWellAsItCanBe)
{
    // The second page draws a form whose compressed content does not
    // inflate, and its own content runs into garbage; the third page's
    // content does not inflate at all.
    const QByteArray source = test::makeRawTestPDF({
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R 4 0 R 5 0 R] /Count 3 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 200] /Resources << /Font << /F1 6 0 R >> >> "
        "/Contents 7 0 R >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 200] /Resources << /Font << /F1 6 0 R >> "
        "/XObject << /Fm 9 0 R >> >> /Contents 8 0 R >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 200] /Resources << /Font << /F1 6 0 R >> >> "
        "/Contents 10 0 R >>",
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
        stream("", "BT /F1 16 Tf 20 150 Td (First page words) Tj ET"),
        stream("", "BT /F1 16 Tf 20 150 Td (Second page words) Tj ET /Fm Do\n"
                   "0 0 1 rg 200 20 60 60 re f ) ] >> garbage BT ("),
        stream("/Type /XObject /Subtype /Form /BBox [0 0 300 200] /Filter /FlateDecode", "not deflated at all"),
        stream("/Filter /FlateDecode", "this is not deflated either"),
    });
    VectorDocument document = PDFCodec::importPDF(source, QStringLiteral("damaged"), std::nullopt);
    ASSERT_EQ(document.pages.size(), 3);

    for (const bool masked : {false, true}) {
        SCOPED_TRACE(masked ? "masked" : "unmasked");
        for (VectorPage& page : document.pages)
            page.redactedPDFRects = masked ? QList<VectorRect>{VectorRect(0, 0, 10, 10)} : QList<VectorRect>{};
        PDFCodec::PDFExportReport report;
        QByteArray pdf;
        EXPECT_NO_THROW(pdf = PDFCodec::exportPDF(document, &report));
        const auto reopened = PDFDocument::open(pdf);
        ASSERT_TRUE(reopened);
        EXPECT_EQ(reopened->pageCount(), 3);
        const QString text = pdfToText(pdf);
        EXPECT_TRUE(text.contains(QStringLiteral("First page words"))) << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("Second page words")) || masked) << text.toStdString();
        for (const PDFCodec::RasterizedPage& page : report.rasterizedPages)
            EXPECT_GE(page.pageIndex, 1);
        // The damaged pages show what the editor shows of them.
        for (int i = 1; i < 3; ++i) {
            const QImage shown = test::exportedPicture(document.pages[i], 1);
            const QImage exported = exportedPage(pdf, i, QSize(300, 200));
            EXPECT_LT(test::strongShare(exported, shown, QRectF(0, 0, 299, 199), 1), 0.01) << "page " << i;
        }
    }
}

TEST_F(PDFExportPageContentTest, ContentCutShortIsExportedAsFarAsItReadsAsVectors)
{
    // The compressed content of the second page breaks off half-way, as in
    // a file cut short; that of the third goes bad half-way, as in a damaged
    // download. Readers draw what inflates before the damage, and so does the
    // export, as vectors and text rather than as a picture.
    QByteArray content = "BT /F1 16 Tf 20 170 Td (Words before the damage) Tj ET\n";
    for (int i = 0; i < 1500; ++i)
        content += "0." + QByteArray::number(i % 10) + " g " + QByteArray::number(10 + i % 280) + " "
                   + QByteArray::number(20 + (i * 7) % 120) + " 3 3 re f\n";
    content += "BT /F1 16 Tf 20 5 Td (Words after the damage) Tj ET\n";
    const QByteArray deflated = qCompress(content).mid(4);
    const QByteArray damaged = QByteArray(deflated).replace(deflated.size() / 2, 40, QByteArray(40, '\0'));
    const QByteArray source = test::makeRawTestPDF({
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R 4 0 R 5 0 R] /Count 3 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 200] /Resources << /Font << /F1 6 0 R >> >> "
        "/Contents 7 0 R >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 200] /Resources << /Font << /F1 6 0 R >> >> "
        "/Contents 8 0 R >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 200] /Resources << /Font << /F1 6 0 R >> >> "
        "/Contents 9 0 R >>",
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
        stream("", "BT /F1 16 Tf 20 150 Td (First page words) Tj ET"),
        stream("/Filter /FlateDecode", deflated.left(deflated.size() / 2)),
        stream("/Filter /FlateDecode", damaged),
    });
    VectorDocument document = PDFCodec::importPDF(source, QStringLiteral("cut"), std::nullopt);
    ASSERT_EQ(document.pages.size(), 3);

    for (const bool masked : {false, true}) {
        SCOPED_TRACE(masked ? "masked" : "unmasked");
        for (VectorPage& page : document.pages)
            page.redactedPDFRects = masked ? QList<VectorRect>{VectorRect(290, 190, 10, 10)} : QList<VectorRect>{};
        PDFCodec::PDFExportReport report;
        const QByteArray pdf = PDFCodec::exportPDF(document, &report);
        // What the damaged content inflates to ends in garbage: it is drawn
        // as it is, but text cannot be taken out of it.
        const int pages = masked ? 2 : 3;
        EXPECT_EQ(report.rasterizedPages.size(), 3 - pages);
        const QString text = pdfToText(pdf);
        EXPECT_TRUE(text.contains(QStringLiteral("First page words"))) << text.toStdString();
        EXPECT_EQ(text.count(QStringLiteral("Words before the damage")), pages - 1) << text.toStdString();
        EXPECT_FALSE(text.contains(QStringLiteral("after the damage"))) << text.toStdString();
        for (int i = 1; i < 3; ++i) {
            EXPECT_EQ(imagesOnPage(pdf, i), i < pages ? 0 : 1) << "page " << i;
            const QImage shown = test::exportedPicture(document.pages[i], 1);
            const QImage exported = exportedPage(pdf, i, QSize(300, 200));
            EXPECT_LT(test::strongShare(exported, shown, QRectF(0, 0, 299, 199), 1), 0.01) << "page " << i;
        }
    }
}

TEST_F(PDFExportPageContentTest, ElementsFarOffThePageLeaveTheRestOfItReadable)
{
    // Shapes and a line placed absurdly far away (a typing slip in an SVG,
    // a hostile file): they show nothing on the page, and what the page
    // shows is written whole around them. A band reaching that far from
    // the page still shows its part of it.
    const VectorDocument document = SVGCodec::importSVG(
        QStringLiteral("<svg xmlns='http://www.w3.org/2000/svg' width='595' height='842' viewBox='0 0 595 842'>"
                       "<rect x='1e20' y='300' width='50' height='50' fill='#ff0000'/>"
                       "<rect x='72' y='-3e15' width='50' height='50' fill='#ff0000'/>"
                       "<text x='72' y='400' font-family='Liberation Sans' font-size='14'>Visible line</text>"
                       "<text x='-1e30' y='420' font-family='Liberation Sans' font-size='14'>Far line</text>"
                       "<rect x='72' y='500' width='100' height='40' fill='#0000ff'/>"
                       "<text x='72' y='600' font-family='Liberation Sans' font-size='14'>Last line</text>"
                       "<rect x='-1e20' y='700' width='2e20' height='30' fill='#00ff00'/>"
                       "</svg>"),
        QStringLiteral("far"), std::nullopt);
    ASSERT_EQ(document.pages.size(), 1);
    ASSERT_EQ(document.pages[0].elements.size(), 7);
    const QByteArray pdf = PDFCodec::exportPDF(document);
    ASSERT_FALSE(pdf.isEmpty());
    const QString text = pdfToText(pdf);
    EXPECT_TRUE(text.contains(QStringLiteral("Visible line"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Last line"))) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("Far line"))) << text.toStdString();
    const QImage page = exportedPage(pdf, 0, QSize(595, 842));
    EXPECT_EQ(page.pixelColor(120, 520), QColor(0, 0, 255));
    // Drawn as a picture of the part it shows: green within a step.
    const QColor band = page.pixelColor(300, 715);
    EXPECT_TRUE(band.red() <= 2 && band.green() >= 253 && band.blue() <= 2) << band.name().toStdString();
    EXPECT_EQ(page.pixelColor(300, 690), QColor(Qt::white));
}

TEST_F(PDFExportPageContentTest, ACropBoxSmallerThanTheMediaBoxKeepsTheInkOutsideIt)
{
    // Ink all over the page, and a small window of it as crop box, once
    // alone and once with a trim box as small.
    for (const QByteArray& boxes : {QByteArray("/CropBox [60 80 79 100]"),
                                   QByteArray("/CropBox [50 50 150 90] /TrimBox [55 55 145 85]")}) {
        const QByteArray file = test::makeRawTestPDF({
            "<< /Type /Catalog /Pages 2 0 R >>",
            "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
            "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 200] " + boxes
                + " /Resources << /Font << /F1 4 0 R >> >> /Contents 5 0 R >>",
            "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>",
            stream("", "0 0 0 RG 4 w 20 20 m 120 150 l 280 30 l S BT /F1 24 Tf 20 160 Td (Title outside) Tj ET"),
        });
        VectorDocument document = PDFCodec::importPDF(file, QStringLiteral("cropped"), std::nullopt);
        ASSERT_EQ(document.pages.size(), 1);
        EXPECT_DOUBLE_EQ(document.pages[0].width, 300);
        const QByteArray pdf = PDFCodec::exportPDF(document);
        EXPECT_TRUE(pdfToText(pdf).contains(QStringLiteral("Title outside")));
        const QImage shown = test::exportedPicture(document.pages[0], 1);
        const QImage exported = exportedPage(pdf, 0, QSize(300, 200));
        EXPECT_GT(inkedPixels(shown, QRect(0, 0, 300, 200)), 800) << boxes.toStdString();
        EXPECT_LT(test::strongShare(exported, shown, QRectF(0, 0, 299, 199), 1), 0.002) << boxes.toStdString();
    }
}

TEST_F(PDFExportPageContentTest, FieldsMadeForDisplayLookAsPopplerDrawsThem)
{
    // A form that asks for appearances to be made: a ticked box bordered
    // only by its /MK, one bordered by its /BS, a text field without an
    // appearance on a tinted background, a comb field of four cells, a
    // signature whose own appearance gives way to its frame, and a ticked
    // box whose one appearance is not its tick.
    const QByteArray file = test::makeRawTestPDF({
        "<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [5 0 R 6 0 R 7 0 R 8 0 R 9 0 R 13 0 R] "
        "/NeedAppearances true "
        "/DR << /Font << /Helv 4 0 R >> >> /DA (/Helv 0 Tf 0 g) >> >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 400 300] /Annots [5 0 R 6 0 R 7 0 R 8 0 R 9 0 R 13 0 R] >>",
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>",
        "<< /Type /Annot /Subtype /Widget /FT /Btn /T (a) /V /Yes /AS /Yes /Rect [30 200 54 224] /F 4 /P 3 0 R "
        "/MK << /BC [0 0 0] /BG [1 1 1] >> /AP << /N << /Yes 10 0 R /Off 11 0 R >> >> >>",
        "<< /Type /Annot /Subtype /Widget /FT /Btn /T (b) /V /Yes /AS /Yes /Rect [80 200 104 224] /F 4 /P 3 0 R "
        "/MK << /BC [0 0 1] >> /BS << /W 2 >> /AP << /N << /Yes 10 0 R /Off 11 0 R >> >> >>",
        "<< /Type /Annot /Subtype /Widget /FT /Tx /T (name) /V (Jane Q. Doe) /DA (/Helv 12 Tf 0 0 0.6 rg) "
        "/Rect [30 120 230 150] /F 4 /P 3 0 R /MK << /BC [0 0 0] /BG [0.9 0.9 1] >> >>",
        "<< /Type /Annot /Subtype /Widget /FT /Tx /T (code) /Ff 16777216 /MaxLen 4 /V (8888) /DA (/Helv 16 Tf 0 g) "
        "/Rect [30 40 130 64] /F 4 /P 3 0 R /MK << /BC [0 0 0] >> /BS << /W 1 >> >>",
        "<< /Type /Annot /Subtype /Widget /FT /Sig /T (sig) /Rect [220 190 380 250] /F 4 /P 3 0 R "
        "/MK << /BG [1 1 0] >> /AP << /N 12 0 R >> >>",
        stream("/Type /XObject /Subtype /Form /BBox [0 0 24 24]", "0 0 1 rg 4 4 16 16 re f"),
        stream("/Type /XObject /Subtype /Form /BBox [0 0 24 24]", "1 0 0 rg 4 4 16 16 re f"),
        stream("/Type /XObject /Subtype /Form /BBox [0 0 160 60] /Resources << /Font << /F1 4 0 R >> >>",
               "1 0 0 RG 2 w 5 8 m 155 8 l S BT /F1 14 Tf 1 0 0 rg 8 20 Td (Signed by Jane) Tj ET"),
        "<< /Type /Annot /Subtype /Widget /FT /Btn /T (c) /V /Yes /AS /Yes /Rect [130 200 154 224] /F 4 /P 3 0 R "
        "/AP << /N 10 0 R >> >>",
    });
    VectorDocument document = PDFCodec::importPDF(file, QStringLiteral("fields"), std::nullopt);
    ASSERT_EQ(document.pages.size(), 1);
    const QByteArray pdf = PDFCodec::exportPDF(document);
    const QString text = pdfToText(pdf);
    EXPECT_TRUE(text.contains(QStringLiteral("Jane Q. Doe"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("8 8 8 8"))) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("Signed"))) << text.toStdString();
    const QImage shown = test::exportedPicture(document.pages[0], 1);
    const QImage exported = exportedPage(pdf, 0, QSize(400, 300));
    // Each field's box, in page space (y down), then the whole page.
    const QList<QRectF> boxes = {QRectF(28, 74, 28, 28), QRectF(78, 74, 28, 28), QRectF(28, 148, 204, 34),
                                 QRectF(28, 234, 104, 28), QRectF(218, 48, 164, 64), QRectF(128, 74, 28, 28)};
    for (const QRectF& box : boxes) {
        EXPECT_LT(test::strongShare(exported, shown, box, 1), 0.01) << box.x() << "," << box.y();
    }
    EXPECT_LT(test::strongShare(exported, shown, QRectF(0, 0, 399, 299), 1), 0.001);
    // The third box shows its tick, not its one appearance.
    EXPECT_GT(inkedPixels(exported, QRect(130, 76, 24, 24)), 20);
    EXPECT_NE(exported.pixelColor(142, 88), QColor(0, 0, 255));
    // The signature's frame is its background alone.
    EXPECT_EQ(shown.pixelColor(300, 80), QColor(255, 255, 0));
    EXPECT_EQ(exported.pixelColor(300, 80), QColor(255, 255, 0));

    // Text aligned as the field's parent or the form says.
    const QByteArray aligned = test::makeRawTestPDF({
        "<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [5 0 R 7 0 R] /Q 1 /DR << /Font << /Helv 4 0 R >> >> "
        "/DA (/Helv 0 Tf 0 g) >> >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 200] /Annots [6 0 R 7 0 R] >>",
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>",
        "<< /T (parent) /FT /Tx /Q 2 /V (Right side) /Kids [6 0 R] >>",
        "<< /Type /Annot /Subtype /Widget /Parent 5 0 R /Rect [40 100 240 124] /F 4 /P 3 0 R /DA (/Helv 12 Tf 0 g) >>",
        "<< /Type /Annot /Subtype /Widget /FT /Tx /T (centre) /V (Centred) /Rect [40 40 240 64] /F 4 /P 3 0 R "
        "/DA (/Helv 12 Tf 0 g) >>",
    });
    VectorDocument alignedDocument = PDFCodec::importPDF(aligned, QStringLiteral("aligned"), std::nullopt);
    ASSERT_EQ(alignedDocument.pages.size(), 1);
    const QImage alignedShown = test::exportedPicture(alignedDocument.pages[0], 1);
    const QImage alignedExported = exportedPage(PDFCodec::exportPDF(alignedDocument), 0, QSize(300, 200));
    EXPECT_GT(inkedPixels(alignedShown, QRect(0, 0, 300, 200)), 100);
    EXPECT_LT(test::strongShare(alignedExported, alignedShown, QRectF(0, 0, 299, 199), 1), 0.001);
}

TEST_F(PDFExportPageContentTest, AppearanceStatesPopplerDoesNotFindAreExportedAsItShowsThem)
{
    // Free-text notes whose appearance dictionary lacks the state /AS
    // names, or has one state and no /AS, and a signature whose /AS names a
    // state its appearances lack.
    const QByteArray file = test::makeRawTestPDF({
        "<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [7 0 R] >> >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 400 300] /Annots [5 0 R 6 0 R 7 0 R] >>",
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>",
        "<< /Type /Annot /Subtype /FreeText /Rect [20 200 220 240] /Contents (Missing state) "
        "/DA (/Helv 12 Tf 0 0 1 rg) /F 4 /AS /On /AP << /N << /Other 8 0 R >> >> >>",
        "<< /Type /Annot /Subtype /FreeText /Rect [20 120 220 160] /Contents (One state) /DA (/Helv 12 Tf 0 g) "
        "/F 4 /AP << /N << /Only 8 0 R >> >> >>",
        "<< /Type /Annot /Subtype /Widget /FT /Sig /T (sig) /Rect [240 120 390 160] /F 4 /P 3 0 R /AS /Signed "
        "/AP << /N << /Other 9 0 R >> >> >>",
        stream("/Type /XObject /Subtype /Form /BBox [0 0 200 40] /Resources << /Font << /F1 4 0 R >> >>",
               "BT /F1 14 Tf 0 0.4 0 rg 5 12 Td (Own appearance) Tj ET"),
        stream("/Type /XObject /Subtype /Form /BBox [0 0 150 40] /Resources << /Font << /F1 4 0 R >> >>",
               "BT /F1 14 Tf 1 0 0 rg 5 12 Td (Signed by Jane) Tj ET"),
    });
    VectorDocument document = PDFCodec::importPDF(file, QStringLiteral("states"), std::nullopt);
    ASSERT_EQ(document.pages.size(), 1);
    const QByteArray pdf = PDFCodec::exportPDF(document);
    const QString text = pdfToText(pdf);
    EXPECT_TRUE(text.contains(QStringLiteral("Missing state"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Own appearance"))) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("Signed"))) << text.toStdString();
    const QImage shown = test::exportedPicture(document.pages[0], 1);
    const QImage exported = exportedPage(pdf, 0, QSize(400, 300));
    for (const QRectF& box : {QRectF(18, 58, 204, 44), QRectF(18, 138, 204, 44), QRectF(238, 138, 154, 44)})
        EXPECT_LT(test::strongShare(exported, shown, box, 1), 0.01) << box.x() << "," << box.y();
    EXPECT_LT(test::strongShare(exported, shown, QRectF(0, 0, 399, 299), 1), 0.001);
    EXPECT_GT(inkedPixels(exported, QRect(18, 58, 204, 44)), 50);
    EXPECT_GT(inkedPixels(exported, QRect(18, 138, 204, 44)), 50);
    EXPECT_EQ(inkedPixels(exported, QRect(238, 138, 154, 44)), 0);
}

TEST_F(PDFExportPageContentTest, NoteIconsSitTopLeftAndUnviewedCommentsStayOut)
{
    // A print-only square without an appearance, and a note whose
    // rectangle is far larger than its icon.
    const QByteArray file = test::makeRawTestPDF({
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 400 300] /Annots [4 0 R 5 0 R] >>",
        "<< /Type /Annot /Subtype /Square /Rect [20 20 180 120] /C [1 0 0] /IC [0 0 1] /BS << /W 3 >> /F 36 >>",
        "<< /Type /Annot /Subtype /Text /Rect [200 40 380 280] /Contents (Icon note) /C [1 1 0] /F 4 >>",
    });
    VectorDocument document = PDFCodec::importPDF(file, QStringLiteral("notes"), std::nullopt);
    ASSERT_EQ(document.pages.size(), 1);
    const QImage shown = test::exportedPicture(document.pages[0], 1);
    const QImage exported = exportedPage(PDFCodec::exportPDF(document), 0, QSize(400, 300));
    for (const QImage* picture : {&shown, &exported}) {
        // Nothing of the square, the icon's yellow at the top left of its
        // rectangle and nowhere below.
        EXPECT_EQ(picture->pixelColor(100, 230), QColor(Qt::white));
        const QColor icon = picture->pixelColor(221, 24);
        EXPECT_TRUE(icon.red() > 240 && icon.green() > 240 && icon.blue() < 30) << icon.name().toStdString();
        EXPECT_EQ(picture->pixelColor(221, 264), QColor(Qt::white));
    }
    EXPECT_LT(test::strongShare(exported, shown, QRectF(0, 0, 399, 299), 1), 0.001);
}

TEST_F(PDFExportPageContentTest, MadeNotesWriteEveryCharacterOfTheirWords)
{
    // Free-text notes without appearances, in Polish and in Arabic.
    const auto utf16 = [](const QString& text) {
        QByteArray hex = "<FEFF";
        for (const QChar c : text)
            hex += QByteArray::number(c.unicode(), 16).rightJustified(4, '0').toUpper();
        return hex + ">";
    };
    const QString polish = QStringLiteral("Załącznik nr 2 — źródło");
    const QString arabic = QStringLiteral("هذا نص عربي للتجربة");
    const QByteArray file = test::makeRawTestPDF({
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 400 300] /Annots [4 0 R 5 0 R] >>",
        "<< /Type /Annot /Subtype /FreeText /Rect [20 220 300 260] /Contents " + utf16(polish)
            + " /DA (/Helv 14 Tf 0 g) /F 4 >>",
        "<< /Type /Annot /Subtype /FreeText /Rect [20 60 380 200] /Contents " + utf16(arabic)
            + " /DA (/Helv 14 Tf 0 0 1 rg) /F 4 >>",
    });
    VectorDocument document = PDFCodec::importPDF(file, QStringLiteral("scripts"), std::nullopt);
    ASSERT_EQ(document.pages.size(), 1);
    const QByteArray pdf = PDFCodec::exportPDF(document);
    const QString text = pdfToText(pdf).normalized(QString::NormalizationForm_KC);
    EXPECT_FALSE(text.contains(QLatin1Char('?'))) << text.toStdString();
    EXPECT_TRUE(text.contains(polish)) << text.toStdString();
    for (const QString& word : arabic.split(QLatin1Char(' ')))
        EXPECT_TRUE(text.contains(word)) << word.toStdString() << ": " << text.toStdString();
    // Drawn inside their boxes, in their colours.
    const QImage exported = exportedPage(pdf, 0, QSize(400, 300));
    EXPECT_GT(inkedPixels(exported, QRect(22, 42, 276, 36)), 200);
    int blue = 0;
    for (int y = 102; y < 238; ++y) {
        for (int x = 22; x < 378; ++x) {
            const QColor c = exported.pixelColor(x, y);
            blue += c.blue() > 150 && c.red() < 100 && c.green() < 100 ? 1 : 0;
        }
    }
    EXPECT_GT(blue, 100);
}

namespace {

// The link annotations of each page of `pdf`, with the page objects in order.
struct ExportedLinks {
    std::vector<QPDFObjectHandle> pages;
    std::vector<std::vector<QPDFObjectHandle>> links;
};

ExportedLinks linksOf(QPDF& read, const QByteArray& pdf)
{
    read.setSuppressWarnings(true);
    read.processMemoryFile("export", pdf.constData(), size_t(pdf.size()));
    ExportedLinks result;
    for (QPDFPageObjectHelper& page : QPDFPageDocumentHelper(read).getAllPages()) {
        result.pages.push_back(page.getObjectHandle());
        result.links.emplace_back();
        for (QPDFAnnotationObjectHelper& annotation : page.getAnnotations("/Link"))
            result.links.back().push_back(annotation.getObjectHandle());
    }
    return result;
}

void expectRectangle(QPDFObjectHandle rectangle, double left, double bottom, double right, double top)
{
    ASSERT_TRUE(rectangle.isRectangle()) << rectangle.unparse();
    const QPDFObjectHandle::Rectangle read = rectangle.getArrayAsRectangle();
    EXPECT_NEAR(read.llx, left, 1e-3);
    EXPECT_NEAR(read.lly, bottom, 1e-3);
    EXPECT_NEAR(read.urx, right, 1e-3);
    EXPECT_NEAR(read.ury, top, 1e-3);
}

}  // namespace

TEST_F(PDFExportPageContentTest, LinksStayLinksWithTheirTargetsAndBordersAndPrintNoFrame)
{
    // A link without a border of its own (one point, black), one without a
    // frame, one dashed in red, one whose colour is empty and one hidden.
    const QByteArray content = "0 0 1 rg 140 90 20 20 re f";
    const QByteArray file = test::makeRawTestPDF({
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 200] /Contents 4 0 R "
        "/Annots [5 0 R 6 0 R 7 0 R 8 0 R 9 0 R] >>",
        stream("", content),
        "<< /Type /Annot /Subtype /Link /Rect [20 130 140 170] /A << /S /URI /URI (http://127.0.0.1/) >> >>",
        "<< /Type /Annot /Subtype /Link /Rect [160 130 280 170] /Border [0 0 0] /Dest [3 0 R /XYZ 10 190 0] >>",
        "<< /Type /Annot /Subtype /Link /Rect [20 30 140 70] /BS << /W 2 /S /D /D [4 2] >> /C [1 0 0] "
        "/Dest [3 0 R /Fit] >>",
        "<< /Type /Annot /Subtype /Link /Rect [160 30 280 70] /C [0 0 1] /F 2 /Dest [3 0 R /Fit] >>",
        "<< /Type /Annot /Subtype /Link /Rect [200 80 280 120] /Border [0 0 3] /C [] /Dest [3 0 R /Fit] >>",
    });
    VectorDocument document = PDFCodec::importPDF(file, QStringLiteral("links"), std::nullopt);
    ASSERT_EQ(document.pages.size(), 1);
    const QByteArray pdf = PDFCodec::exportPDF(document);
    // Shown as the source shows them: the frames of the first and third
    // links, none about the others.
    const QImage source = test::popplerDrawing(file);
    const QImage exported = test::popplerDrawing(pdf);
    ASSERT_EQ(exported.size(), QSize(300, 200));
    EXPECT_EQ(test::differingPixels(exported, source), 0);
    EXPECT_GT(inkedPixels(exported, QRect(18, 28, 124, 44)), 250);
    EXPECT_GT(inkedPixels(exported, QRect(18, 128, 124, 44)), 250);
    EXPECT_EQ(inkedPixels(exported, QRect(158, 28, 124, 44)), 0);
    EXPECT_EQ(inkedPixels(exported, QRect(198, 78, 84, 44)), 0);
    // No frame is part of the page's print.
    const QImage printed = test::popplerDrawing(pdf, 72, false);
    ASSERT_EQ(printed.size(), QSize(300, 200));
    EXPECT_EQ(test::differingPixels(printed, test::popplerDrawing(test::makeRawTestPDF({
                                                 "<< /Type /Catalog /Pages 2 0 R >>",
                                                 "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                                                 "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 200] "
                                                 "/Contents 4 0 R >>",
                                                 stream("", content),
                                             }))),
              0);
    EXPECT_EQ(inkedPixels(printed, QRect(18, 28, 124, 44)), 0);
    EXPECT_EQ(inkedPixels(printed, QRect(18, 128, 124, 44)), 0);

    // Live links, but for the hidden one, with their targets and borders.
    QPDF read;
    ExportedLinks links = linksOf(read, pdf);
    ASSERT_EQ(links.links.size(), 1u);
    ASSERT_EQ(links.links[0].size(), 4u);
    QPDFObjectHandle uri = links.links[0][0];
    EXPECT_EQ(uri.getKey("/A").getKey("/URI").getStringValue(), "http://127.0.0.1/");
    expectRectangle(uri.getKey("/Rect"), 20, 130, 140, 170);
    QPDFObjectHandle place = links.links[0][1];
    EXPECT_EQ(place.getKey("/Border").unparse(), "[ 0 0 0 ]");
    ASSERT_TRUE(place.getKey("/Dest").isArray());
    EXPECT_TRUE(place.getKey("/Dest").getArrayItem(0).isSameObjectAs(links.pages[0]));
    EXPECT_EQ(place.getKey("/Dest").getArrayItem(1).getName(), "/XYZ");
    EXPECT_NEAR(place.getKey("/Dest").getArrayItem(2).getNumericValue(), 10, 1e-3);
    EXPECT_NEAR(place.getKey("/Dest").getArrayItem(3).getNumericValue(), 190, 1e-3);
    QPDFObjectHandle dashed = links.links[0][2];
    EXPECT_EQ(dashed.getKey("/BS").unparse(), "<< /D [ 4 2 ] /S /D /W 2 >>");
    EXPECT_EQ(dashed.getKey("/C").unparse(), "[ 1 0 0 ]");
    QPDFObjectHandle uncoloured = links.links[0][3];
    EXPECT_EQ(uncoloured.getKey("/C").unparse(), "[ ]");
    EXPECT_EQ(uncoloured.getKey("/Border").unparse(), "[ 0 0 3 ]");
}

TEST_F(PDFExportPageContentTest, LinksFollowTheirPagesAndGoWithThem)
{
    // Three pages, each linking to the others; the second is deleted and
    // the first and third change places. A named destination and a GoTo
    // action lead to the third page.
    const QByteArray file = test::makeRawTestPDF({
        "<< /Type /Catalog /Pages 2 0 R /Dests << /third [5 0 R /FitH 150] >> >>",
        "<< /Type /Pages /Kids [3 0 R 4 0 R 5 0 R] /Count 3 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 200] /Annots [6 0 R 7 0 R 8 0 R] >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 200] /Annots [9 0 R] >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 200] /Annots [10 0 R] >>",
        "<< /Type /Annot /Subtype /Link /Rect [20 130 140 170] /Dest [4 0 R /Fit] >>",
        "<< /Type /Annot /Subtype /Link /Rect [20 80 140 120] /Dest /third >>",
        "<< /Type /Annot /Subtype /Link /Rect [20 30 140 70] /A << /S /GoTo /D [5 0 R /XYZ 0 100 null] >> >>",
        "<< /Type /Annot /Subtype /Link /Rect [20 30 140 70] /Dest [3 0 R /Fit] >>",
        "<< /Type /Annot /Subtype /Link /Rect [20 30 140 70] /Dest [3 0 R /FitR 10 20 110 120] >>",
    });
    VectorDocument document = PDFCodec::importPDF(file, QStringLiteral("pages"), std::nullopt);
    ASSERT_EQ(document.pages.size(), 3);
    // Exported: the third page as 306 x 396 (half as wide, twice as high
    // in its points), then the first.
    VectorPage third = document.pages[2];
    third.width = 150;
    third.height = 400;
    document.pages = {third, document.pages[0]};
    const QByteArray pdf = PDFCodec::exportPDF(document);

    QPDF read;
    ExportedLinks links = linksOf(read, pdf);
    ASSERT_EQ(links.pages.size(), 2u);
    // The third page's link leads to the first, now second.
    ASSERT_EQ(links.links[0].size(), 1u);
    QPDFObjectHandle back = links.links[0][0].getKey("/Dest");
    EXPECT_TRUE(back.getArrayItem(0).isSameObjectAs(links.pages[1]));
    EXPECT_EQ(back.getArrayItem(1).getName(), "/FitR");
    expectRectangle(links.links[0][0].getKey("/Rect"), 10, 60, 70, 140);
    ASSERT_EQ(back.getArrayNItems(), 6);
    EXPECT_NEAR(back.getArrayItem(2).getNumericValue(), 10, 1e-3);
    EXPECT_NEAR(back.getArrayItem(3).getNumericValue(), 20, 1e-3);
    EXPECT_NEAR(back.getArrayItem(4).getNumericValue(), 110, 1e-3);
    EXPECT_NEAR(back.getArrayItem(5).getNumericValue(), 120, 1e-3);
    // Of the first page's, the link to the deleted page goes; the named one
    // and the action lead to the third, now first, its places scaled.
    ASSERT_EQ(links.links[1].size(), 2u);
    QPDFObjectHandle named = links.links[1][0].getKey("/Dest");
    ASSERT_TRUE(named.isArray());
    EXPECT_TRUE(named.getArrayItem(0).isSameObjectAs(links.pages[0]));
    EXPECT_EQ(named.getArrayItem(1).getName(), "/FitH");
    EXPECT_NEAR(named.getArrayItem(2).getNumericValue(), 300, 1e-3);
    QPDFObjectHandle action = links.links[1][1].getKey("/A");
    EXPECT_EQ(action.getKey("/S").getName(), "/GoTo");
    EXPECT_TRUE(action.getKey("/D").getArrayItem(0).isSameObjectAs(links.pages[0]));
    EXPECT_NEAR(action.getKey("/D").getArrayItem(2).getNumericValue(), 0, 1e-3);
    EXPECT_NEAR(action.getKey("/D").getArrayItem(3).getNumericValue(), 200, 1e-3);
    EXPECT_TRUE(action.getKey("/D").getArrayItem(4).isNull());
}

TEST_F(PDFExportPageContentTest, AnOfficeSuiteFormExportsAsPopplerDrawsIt)
{
    // A form as an office suite writes it, asking readers to make the
    // appearances: text fields framed in /MK's colours (one of several
    // lines), a combo box and a list box with chosen values, check boxes
    // ticked in ZapfDingbats.
    const QByteArray widget = "/Type /Annot /Subtype /Widget /P 3 0 R /F 4 ";
    const QByteArray frame = " /MK << /BC [0.5 0.5 0.5] /BG [1 1 1] >> /BS << /W 1 /S /S >>";
    const QByteArray file = test::makeRawTestPDF({
        "<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [6 0 R 7 0 R 8 0 R 9 0 R 10 0 R 11 0 R 12 0 R] "
        "/DR << /Font << /Helv 4 0 R /ZaDb 5 0 R >> >> /DA (/Helv 0 Tf 0 g) /NeedAppearances true >> >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 400 300] "
        "/Annots [6 0 R 7 0 R 8 0 R 9 0 R 10 0 R 11 0 R 12 0 R] >>",
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>",
        "<< /Type /Font /Subtype /Type1 /BaseFont /ZapfDingbats >>",
        "<< " + widget + "/FT /Tx /T (name) /Rect [20 260 250 282] /DA (/Helv 12 Tf 0 0 0 rg) /V (Jane Doe)" + frame
            + " >>",
        "<< " + widget + "/FT /Tx /T (town) /Rect [20 225 250 247] /DA (/Helv 0 Tf 0 0 1 rg) /V (Lyon) "
        "/MK << /BC [0 0 0] >> /BS << /W 2 /S /I >> >>",
        "<< " + widget + "/FT /Ch /Ff 131072 /T (country) /Rect [20 190 250 212] /DA (/Helv 12 Tf 0 g) "
        "/Opt [(France) (Italy) (Spain)] /V (Italy)" + frame + " >>",
        "<< " + widget + "/FT /Ch /T (colour) /Rect [20 90 250 170] /DA (/Helv 12 Tf 0 g) "
        "/Opt [(Red) [(g) (Green)] (Blue) (Yellow)] /V (g)" + frame + " >>",
        "<< " + widget + "/FT /Btn /T (agree) /Rect [20 50 36 66] /DA (/ZaDb 0 Tf 0 g) /V /Yes /AS /Yes "
        "/MK << /BC [0.5 0.5 0.5] /BG [1 1 1] /CA (8) >> /BS << /W 1 /S /S >> >>",
        "<< " + widget + "/FT /Btn /T (terms) /Rect [60 50 76 66] /DA (/ZaDb 0 Tf 0 g) /V /Off /AS /Off "
        "/MK << /BC [0 0 0] /CA (4) >> /BS << /W 1 /S /S >> >>",
        "<< " + widget + "/FT /Tx /Ff 4096 /T (notes) /Rect [260 90 380 282] /DA (/Helv 9 Tf 0 g) "
        "/V (The quick brown fox jumps over the lazy dog, then naps; extraordinarily verbose words wrap.)" + frame
            + " >>",
    });
    VectorDocument document = PDFCodec::importPDF(file, QStringLiteral("office form"), std::nullopt);
    ASSERT_EQ(document.pages.size(), 1);
    const QImage source = test::popplerDrawing(file, 50);
    const QImage exported = test::popplerDrawing(PDFCodec::exportPDF(document), 50);
    ASSERT_FALSE(source.isNull());
    EXPECT_EQ(test::differingPixels(exported, source), 0);
    // The chosen option of the list box in white on a black band.
    const QImage large = test::popplerDrawing(PDFCodec::exportPDF(document), 72);
    EXPECT_EQ(large.pixelColor(240, 300 - 143), QColor(Qt::black));
}

TEST_F(PDFExportPageContentTest, FieldsWithoutAppearancesExportAsPopplerDrawsThem)
{
    // Fields of a form that neither has appearances nor asks for them to be
    // made: an empty text field bordered in /MK's /BC, an inset one, a
    // ticked check box with no default appearance to set its tick in
    // (poppler shows none) and a radio button whose field is set to
    // another of its states.
    const QByteArray fields = test::makeRawTestPDF({
        "<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [4 0 R 5 0 R 6 0 R 7 0 R] >> >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 200] /Annots [4 0 R 5 0 R 6 0 R 7 0 R] >>",
        "<< /Type /Annot /Subtype /Widget /FT /Tx /T (name) /Rect [20 140 280 170] /F 4 /P 3 0 R "
        "/BS << /W 1 /S /S >> /MK << /BC [0 0 0] >> >>",
        "<< /Type /Annot /Subtype /Widget /FT /Tx /T (town) /Rect [20 90 280 120] /F 4 /P 3 0 R "
        "/BS << /W 2 /S /I >> /MK << /BC [0 0 0] /BG [1 1 1] >> >>",
        "<< /Type /Annot /Subtype /Widget /FT /Btn /T (agree) /V /Yes /AS /Yes /Rect [20 20 60 60] /F 4 /P 3 0 R "
        "/BS << /W 1 >> /MK << /BC [0 0 1] >> >>",
        "<< /Type /Annot /Subtype /Widget /FT /Btn /Ff 32768 /T (size) /V /Small /AS /Large /Rect [100 20 140 60] "
        "/F 4 /P 3 0 R /BS << /W 2 /S /D >> /MK << /BC [1 0 0] >> >>",
    });
    VectorDocument document = PDFCodec::importPDF(fields, QStringLiteral("fields"), std::nullopt);
    ASSERT_EQ(document.pages.size(), 1);
    const QImage source = test::popplerDrawing(fields);
    const QImage exported = test::popplerDrawing(PDFCodec::exportPDF(document));
    ASSERT_EQ(exported.size(), QSize(300, 200));
    EXPECT_EQ(test::differingPixels(exported, source), 0);
    // Both text fields framed; the check box and the radio button show
    // their frames and nothing inside.
    EXPECT_GT(inkedPixels(exported, QRect(18, 28, 264, 34)), 500);
    EXPECT_GT(inkedPixels(exported, QRect(18, 78, 264, 34)), 1000);
    EXPECT_GT(inkedPixels(exported, QRect(18, 138, 44, 44)), 100);
    EXPECT_EQ(inkedPixels(exported, QRect(25, 145, 30, 30)), 0);
    EXPECT_GT(inkedPixels(exported, QRect(98, 138, 44, 44)), 50);
    EXPECT_EQ(inkedPixels(exported, QRect(110, 150, 20, 20)), 0);

    // A signature field whose appearance state is missing, in a form that
    // asks for appearances to be made: poppler draws its frame.
    const QByteArray signature = test::makeRawTestPDF({
        "<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [4 0 R] /NeedAppearances true >> >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 200] /Annots [4 0 R] >>",
        "<< /Type /Annot /Subtype /Widget /FT /Sig /T (sig) /Rect [40 60 260 140] /F 4 /P 3 0 R /AS /Signed "
        "/MK << /BC [0 0 1] /BG [1 1 0.6] >> /BS << /W 2 >> /AP << /N << /Other 5 0 R >> >> >>",
        stream("/Type /XObject /Subtype /Form /BBox [0 0 220 80]", "1 0 0 rg 10 10 200 60 re f"),
    });
    VectorDocument signed_ = PDFCodec::importPDF(signature, QStringLiteral("signature"), std::nullopt);
    ASSERT_EQ(signed_.pages.size(), 1);
    const QImage signatureSource = test::popplerDrawing(signature);
    const QImage signatureExported = test::popplerDrawing(PDFCodec::exportPDF(signed_));
    EXPECT_EQ(test::differingPixels(signatureExported, signatureSource), 0);
    EXPECT_EQ(signatureExported.pixelColor(40, 100), QColor(0, 0, 255));
    EXPECT_EQ(signatureExported.pixelColor(150, 100), QColor(255, 255, 153));
}
