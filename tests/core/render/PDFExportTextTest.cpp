// Edited lines the PDF export writes as PDF text of its own: they look as
// Qt's PDF writer draws them, readers find their words, and what is drawn
// after them stays on top.

#include "core/fonts/TestFonts.h"
#include "core/support/FontTestPDF.h"
#include "core/support/PDFText.h"
#include "core/support/PagePictures.h"
#include "core/support/TestPDF.h"
#include "export/PDFExport.h"
#include "fonts/CharacterCollections.h"
#include "fonts/PDFEmbeddedFontRegistry.h"
#include "fonts/TextFonts.h"
#include "operations/VectorOperations.h"
#include "pdf/PDFDocument.h"
#include "pdf/PDFImport.h"
#include "pdf/PDFTextExtraction.h"
#include "fonts/SyntheticAccents.h"

#include <gtest/gtest.h>

#include <QGlyphRun>
#include <QImage>
#include <QPainterPath>
#include <QRawFont>
#include <QTextLayout>
#include <QPainter>

#include <thread>

#define POINTERHOLDER_TRANSITION 4
#include <qpdf/Buffer.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>

using namespace zelvane;
namespace test = zelvane::testing;

namespace {

constexpr double kScale = 3;

QImage pictureOf(const QByteArray& pdf, const QSize& size)
{
    QImage flat(size, QImage::Format_RGB32);
    flat.fill(Qt::white);
    if (const auto document = PDFDocument::open(pdf))
        QPainter(&flat).drawImage(0, 0, document->renderPage(0, kScale));
    return flat;
}

// How the fonts of the first page are embedded: compact font programs (what
// the export writes itself) and TrueType programs (what Qt's writer embeds).
struct EmbeddedFonts {
    int compact = 0;
    int trueType = 0;
};

EmbeddedFonts fontsOfPage(const QByteArray& pdf, size_t index)
{
    QPDF read;
    read.setSuppressWarnings(true);
    read.processMemoryFile("export", pdf.constData(), size_t(pdf.size()));
    EmbeddedFonts found;
    QPDFPageObjectHelper page = QPDFPageDocumentHelper(read).getAllPages().at(index);
    std::function<void(QPDFObjectHandle, int)> walk = [&](QPDFObjectHandle resources, int depth) {
        if (!resources.isDictionary() || depth > 4)
            return;
        if (QPDFObjectHandle fonts = resources.getKey("/Font"); fonts.isDictionary()) {
            for (const std::string& key : fonts.getKeys()) {
                QPDFObjectHandle font = fonts.getKey(key);
                QPDFObjectHandle descriptor = font.getKey("/FontDescriptor");
                if (QPDFObjectHandle descendants = font.getKey("/DescendantFonts"); descendants.isArray())
                    descriptor = descendants.getArrayItem(0).getKey("/FontDescriptor");
                if (!descriptor.isDictionary())
                    continue;
                if (descriptor.getKey("/FontFile3").isStream()
                    && descriptor.getKey("/FontFile3").getDict().getKey("/Subtype").isNameAndEquals("/Type1C"))
                    ++found.compact;
                if (descriptor.getKey("/FontFile2").isStream())
                    ++found.trueType;
            }
        }
        if (QPDFObjectHandle forms = resources.getKey("/XObject"); forms.isDictionary()) {
            for (const std::string& key : forms.getKeys())
                walk(forms.getKey(key).getDict().getKey("/Resources"), depth + 1);
        }
    };
    walk(page.getAttribute("/Resources", false), 0);
    return found;
}

EmbeddedFonts fontsOfFirstPage(const QByteArray& pdf)
{
    return fontsOfPage(pdf, 0);
}

// A table of a TrueType font, by its tag.
QByteArray tableOf(const QByteArray& font, const QByteArray& tag)
{
    const auto number = [&](qsizetype at, int bytes) {
        quint32 v = 0;
        for (int k = 0; k < bytes; ++k)
            v = (v << 8) | quint8(font[at + k]);
        return v;
    };
    for (quint32 i = 0; i < number(4, 2); ++i) {
        const qsizetype record = 12 + 16 * qsizetype(i);
        if (font.mid(record, 4) == tag)
            return font.mid(number(record + 8, 4), number(record + 12, 4));
    }
    return {};
}

// The first page's content streams, decoded, one after the other.
QByteArray contentOfFirstPage(const QByteArray& pdf)
{
    QPDF read;
    read.setSuppressWarnings(true);
    read.processMemoryFile("export", pdf.constData(), size_t(pdf.size()));
    QByteArray content;
    for (QPDFObjectHandle stream : QPDFPageDocumentHelper(read).getAllPages().front().getPageContents()) {
        const std::shared_ptr<Buffer> data = stream.getStreamData();
        content += QByteArray(reinterpret_cast<const char*>(data->getBuffer()), qsizetype(data->getSize()));
    }
    return content;
}

// The manual's first page with every line changed; one of them accented and
// beyond Latin-1.
VectorDocument editedManual(const QString& special)
{
    VectorDocument document = PDFCodec::importPDF(test::makeManualTestPDF(1), QStringLiteral("manual"), std::nullopt);
    bool first = true;
    for (VectorElement& element : document.pages.front().elements) {
        if (TextPayload* text = element.text(); text && text->isPDFExtracted) {
            text->text = first ? special : QStringLiteral("EDITED ") + text->text;
            first = false;
        }
    }
    return document;
}

class PDFExportTextTest : public test::FontTestBase {};

// One page with "Hello" set in an embedded TrueType program under
// `baseFont` (WinAnsi codes, with a ToUnicode map) above a line in Helvetica.
QByteArray helloPDF(const QByteArray& program, const QByteArray& baseFont)
{
    const QByteArray content = "BT /F1 24 Tf 30 100 Td (Hello) Tj ET\n"
                               "BT /F2 14 Tf 30 60 Td (A second line stays as it is) Tj ET";
    const QByteArray toUnicode =
        "/CIDInit /ProcSet findresource begin 12 dict begin begincmap /CMapName /T def /CMapType 2 def\n"
        "1 begincodespacerange <00> <FF> endcodespacerange\n1 beginbfrange <20> <7E> <0020> endbfrange\n"
        "endcmap CMapName currentdict /CMap defineresource pop end end";
    const auto stream = [](const QByteArray& data, const QByteArray& keys = {}) {
        return "<< /Length " + QByteArray::number(data.size()) + keys + " >>\nstream\n" + data + "\nendstream";
    };
    return test::makeRawTestPDF({
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 400 160] /Resources << /Font << /F1 5 0 R /F2 8 0 R >> >> "
        "/Contents 4 0 R >>",
        stream(content),
        "<< /Type /Font /Subtype /TrueType /BaseFont /" + baseFont + " /FirstChar 32 /LastChar 126 /Widths ["
            + QByteArray(" 556").repeated(95) + "] /Encoding /WinAnsiEncoding /ToUnicode 9 0 R /FontDescriptor 6 0 R >>",
        "<< /Type /FontDescriptor /FontName /" + baseFont + " /Flags 32 /FontBBox [-200 -300 1200 1000] "
            "/ItalicAngle 0 /Ascent 900 /Descent -210 /CapHeight 700 /StemV 80 /FontFile2 7 0 R >>",
        stream(program, " /Length1 " + QByteArray::number(program.size())),
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>",
        stream(toUnicode),
    });
}

// Pixels darker than mid-grey inside `area` (page points) of a picture at `scale`.
int darkPixels(const QImage& picture, const QRectF& area, double scale)
{
    const QRect pixels = QRect(QPoint(int(area.left() * scale), int(area.top() * scale)),
                               QPoint(int(area.right() * scale), int(area.bottom() * scale)))
                         & picture.rect();
    int dark = 0;
    for (int y = pixels.top(); y <= pixels.bottom(); ++y) {
        for (int x = pixels.left(); x <= pixels.right(); ++x)
            dark += qGray(picture.pixel(x, y)) < 128 ? 1 : 0;
    }
    return dark;
}

}  // namespace

TEST_F(PDFExportTextTest, EditedLinesLookAsQtDrawsThemAndReadersFindTheirWords)
{
    const QString special = QStringLiteral("Élève à Noël, déjà Ωμέγα Łódź");
    for (const bool turned : {false, true}) {
        VectorDocument document = editedManual(special);
        if (turned)
            VectorOperations::rotatePage(document, 0, true);
        const VectorPage& page = document.pages.front();
        const QByteArray exported = PDFCodec::exportPDF(document);

        // Every line written by the export itself, none left to Qt's writer.
        const EmbeddedFonts fonts = fontsOfFirstPage(exported);
        EXPECT_GE(fonts.compact, 3) << turned;  // serif, sans serif and monospace at least
        EXPECT_EQ(fonts.trueType, 0) << turned;

        const QSize size(qRound(page.width * kScale), qRound(page.height * kScale));
        // Lines not quite opaque are left to Qt's writer.
        VectorDocument translucent = document;
        for (VectorElement& element : translucent.pages.front().elements) {
            if (element.text() && element.hasModifiedPDFText())
                element.style.opacity = 0.99;
        }
        const QByteArray byQt = PDFCodec::exportPDF(translucent);
        EXPECT_EQ(fontsOfFirstPage(byQt).compact, 0);
        EXPECT_GE(fontsOfFirstPage(byQt).trueType, 3);

        const QImage ours = pictureOf(exported, size);
        const QImage qt = pictureOf(byQt, size);
        int lines = 0;
        for (const VectorElement& element : page.elements) {
            if (!element.text() || !element.hasModifiedPDFText())
                continue;
            ++lines;
            const QRectF area =
                element.frame.toQRectF().adjusted(-2, -2, 2, 2) & QRectF(0, 0, page.width - 1, page.height - 1);
            EXPECT_LT(test::strongShare(ours, qt, area, kScale), 0.01) << turned << " " << element.text()->text.toStdString();
        }
        EXPECT_GT(lines, 20);

        const QString text = test::pdfToText(exported);
        EXPECT_TRUE(text.contains(special)) << turned << " " << text.toStdString();
        EXPECT_GE(text.count(QStringLiteral("EDITED ")), lines - 1) << turned;
    }
}

TEST_F(PDFExportTextTest, WhatIsDrawnAfterALineStaysOnTopOfIt)
{
    VectorDocument document = editedManual(QStringLiteral("EDITED first line"));
    VectorPage& page = document.pages.front();
    // A red box over the first edited line, drawn after it.
    const VectorElement* line = nullptr;
    for (const VectorElement& element : page.elements) {
        if (element.text() && element.hasModifiedPDFText()) {
            line = &element;
            break;
        }
    }
    ASSERT_TRUE(line);
    const QRectF over = line->frame.toQRectF();
    VectorElement box;
    box.id = QUuid::createUuid();
    box.kind = ShapePayload::make(VectorShapeType::rectangle, 0, false, false);
    box.frame = VectorRect(over.x(), over.y(), 60, over.height());
    box.style = VectorStyle(std::nullopt, QStringLiteral("#FF0000"), 0, 1, false);
    page.elements.append(box);

    const QByteArray exported = PDFCodec::exportPDF(document);
    const QImage ours = pictureOf(exported, QSize(qRound(page.width * kScale), qRound(page.height * kScale)));
    const QRect inside = QRectF(over.x() * kScale + 2, over.y() * kScale + 2, 60 * kScale - 4, over.height() * kScale - 4)
                             .toAlignedRect();
    int red = 0;
    for (int y = inside.top(); y <= inside.bottom(); ++y) {
        for (int x = inside.left(); x <= inside.right(); ++x)
            red += qRed(ours.pixel(x, y)) > 200 && qGreen(ours.pixel(x, y)) < 60 ? 1 : 0;
    }
    EXPECT_EQ(red, inside.width() * inside.height());
    // The other lines stay the export's own text.
    EXPECT_GE(fontsOfFirstPage(exported).compact, 3);
    EXPECT_TRUE(test::pdfToText(exported).contains(QStringLiteral("EDITED first line")));
}

TEST_F(PDFExportTextTest, ABoldLineIsDrawnOnceWhenItsFaceSaysItIsBold)
{
    // A PDF's embedded program whose selection flags say bold while its
    // weight class says regular, asked for bold: Qt goes by the flags and
    // draws it once, as it is (a face it thought lighter it would draw
    // twice, the second time for the eye alone).
    const QString line = QStringLiteral("Bold asked of a bold face");
    test::TestFontOptions options;
    options.family = QStringLiteral("Zelvane Lone");
    options.postScriptName = QStringLiteral("ZelvaneLone-Bold");
    options.characters = line;
    QByteArray program = test::makeTestFont(test::liberationSansRegular(), options);
    QByteArray os2 = tableOf(program, "OS/2");
    ASSERT_GE(os2.size(), 64);
    os2[63] = char((quint8(os2[63]) | 0x20) & ~0x40);
    program = test::rebuildFont(program, {{"OS/2", os2}});
    PDFEmbeddedFontRegistry::shared().registerFonts(
        test::makeFontTestPDF({{{{"ABCDEF+ZelvaneLone-Bold", "TrueType", program}}}}));
    ASSERT_TRUE(PDFEmbeddedFontRegistry::shared().hasRegisteredFont(QStringLiteral("ZelvaneLone-Bold"), std::nullopt));
    VectorPage page = VectorPage::make(QUuid::createUuid(), QStringLiteral("page"), 400, 120, QStringLiteral("#FFFFFF"));
    VectorElement element = VectorOperations::makeTextElement(line, {30, 40}, 18, QStringLiteral("#000000"), true);
    element.text()->fontFamily = options.family;
    element.text()->postScriptFontName = options.postScriptName;
    page.elements = {element};
    const auto documentOf = [](const VectorPage& only) {
        return VectorDocument::make(QUuid::createUuid(), QStringLiteral("bold"), DocumentSourceFormat::pdf,
                                    std::nullopt, {only}, 1);
    };
    const QByteArray exported = PDFCodec::exportPDF(documentOf(page));
    element.style.opacity = 0.99;  // left to Qt's writer
    page.elements = {element};
    const QByteArray byQt = PDFCodec::exportPDF(documentOf(page));
    EXPECT_FALSE(contentOfFirstPage(byQt).contains("/ActualText"));
    EXPECT_FALSE(contentOfFirstPage(exported).contains("/ActualText"));
    EXPECT_EQ(fontsOfFirstPage(exported).trueType, 0);

    const QSize size(qRound(page.width * kScale), qRound(page.height * kScale));
    EXPECT_LT(test::strongShare(pictureOf(exported, size), pictureOf(byQt, size), QRectF(10, 10, 380, 100), kScale),
              0.01);
    EXPECT_EQ(test::pdfToText(exported).count(QStringLiteral("bold face")), 1);
}

TEST_F(PDFExportTextTest, AThreadWritesAFaceAlikeWhenItHasWrittenItBefore)
{
    const VectorDocument document = editedManual(QStringLiteral("Élève à Noël, déjà Ωμέγα Łódź"));
    const VectorPage& page = document.pages.front();
    const QSize size(qRound(page.width * kScale), qRound(page.height * kScale));
    const QRectF whole(0, 0, page.width - 1, page.height - 1);
    // On a thread of its own the first export meets every face for the
    // first time; the second finds what the first learnt of them.
    QByteArray first;
    QByteArray second;
    std::thread([&] {
        first = PDFCodec::exportPDF(document);
        second = PDFCodec::exportPDF(document);
    }).join();
    const QByteArray here = PDFCodec::exportPDF(document);
    ASSERT_FALSE(first.isEmpty());
    ASSERT_FALSE(second.isEmpty());
    const QImage firstPicture = pictureOf(first, size);
    const QString firstText = test::pdfToText(first);
    for (const QByteArray& later : {second, here}) {
        EXPECT_EQ(fontsOfFirstPage(later).trueType, 0);
        EXPECT_GE(fontsOfFirstPage(later).compact, 3);
        EXPECT_EQ(test::strongShare(pictureOf(later, size), firstPicture, whole, kScale), 0.0);
        EXPECT_EQ(test::pdfToText(later), firstText);
    }
}

TEST_F(PDFExportTextTest, PagesDrawnOnTheDrawingThreadsWriteTheirLinesAsOnePageAlone)
{
    // Enough edited lines for the pages to be shared out between threads,
    // each page read by the thread that drew it.
    const VectorDocument one = editedManual(QStringLiteral("Élève à Noël, déjà Ωμέγα Łódź"));
    VectorDocument many = one;
    for (int i = 1; i < 16; ++i)
        many.pages.append(one.pages.front());
    const QByteArray alone = PDFCodec::exportPDF(one);
    const QByteArray shared = PDFCodec::exportPDF(many);
    const VectorPage& page = one.pages.front();
    const QSize size(qRound(page.width * kScale), qRound(page.height * kScale));
    const QImage alonePicture = pictureOf(alone, size);
    const auto reopened = PDFDocument::open(shared);
    ASSERT_TRUE(reopened);
    ASSERT_EQ(reopened->pageCount(), 16);
    for (int i = 0; i < 16; ++i) {
        const EmbeddedFonts fonts = fontsOfPage(shared, size_t(i));
        EXPECT_GE(fonts.compact, 3) << i;
        EXPECT_EQ(fonts.trueType, 0) << i;
        QImage picture(size, QImage::Format_RGB32);
        picture.fill(Qt::white);
        QPainter(&picture).drawImage(0, 0, reopened->renderPage(i, kScale));
        EXPECT_EQ(test::strongShare(picture, alonePicture, QRectF(0, 0, page.width - 1, page.height - 1), kScale), 0.0)
            << i;
    }
    EXPECT_EQ(test::pdfToText(shared).count(QStringLiteral("EDITED ")),
              16 * test::pdfToText(alone).count(QStringLiteral("EDITED ")));
}

// A text block and a stamp placed by hand read back from the export as one
// element a line, on the page as it stood and once the page is turned with
// them: the stamp's title, set at a slant, is one line although the reader
// cuts it where the slant leaves the row.
TEST_F(PDFExportTextTest, TextAndAStampReadBackAsOneElementALine)
{
    test::TestPDFPage printed;
    printed.mediaBox = QRectF(0, 0, 595, 842);
    printed.texts.push_back({QPointF(72, 780), 12, "Agenda of the board meeting"});
    const QByteArray source = test::makeTestPDF({printed});
    for (const bool backdrop : {false, true}) {
        for (const int turns : {0, 1, 3}) {
            VectorDocument document =
                backdrop ? PDFCodec::importPDF(source, QStringLiteral("agenda"), std::nullopt)
                         : VectorDocument::make(QUuid::createUuid(), QStringLiteral("blank"), DocumentSourceFormat::svg,
                                                std::nullopt,
                                                {VectorPage::make(QUuid::createUuid(), QStringLiteral("Page"), 595, 842,
                                                                  QStringLiteral("#FFFFFF"))},
                                                1);
            VectorOperations::addElement(VectorOperations::makeTextElement(QStringLiteral("Signed off by the board"),
                                                                           {120, 300}, 15, QStringLiteral("#111317"),
                                                                           false),
                                         0, document);
            const VectorElement stamp = VectorOperations::makeStampElement(VectorStampKind::approved, {300, 520});
            const QString title = std::get<StampPayload>(stamp.kind).title;
            const QString date = std::get<StampPayload>(stamp.kind).subtitle;
            VectorOperations::addElement(stamp, 0, document);
            for (int k = 0; k < turns; ++k)
                VectorOperations::rotatePage(document, 0, true);

            const VectorDocument again =
                PDFCodec::importPDF(PDFCodec::exportPDF(document), QStringLiteral("again"), std::nullopt);
            ASSERT_EQ(again.pages.size(), 1);
            QStringList lines;
            for (const VectorElement& element : again.pages.front().elements) {
                if (element.text())
                    lines.append(element.text()->text);
            }
            QStringList expected{QStringLiteral("Signed off by the board"), title, date};
            if (backdrop)
                expected.append(QStringLiteral("Agenda of the board meeting"));
            lines.sort();
            expected.sort();
            EXPECT_EQ(lines, expected) << "backdrop " << backdrop << ", turns " << turns << ": "
                                       << lines.join(QStringLiteral(" | ")).toStdString();
            // Turned with the page, as they were.
            for (const VectorElement& element : again.pages.front().elements)
                EXPECT_EQ(normalizedQuarterTurn(qint64(element.rotationDegrees)), 90 * turns) << turns;
        }
    }
}

TEST_F(PDFExportTextTest, ALineInAProgramThatCannotDrawItsGlyphsIsDrawnInAnInstalledFace)
{
    // A TrueType program whose 'loca' sends every glyph past the end of
    // 'glyf': FreeType reads the program but draws nothing with it (nor
    // does poppler). Beside it, the same program intact.
    const QString replacement = QStringLiteral("Hello Été çà");
    const auto programNamed = [&](const QString& family, const QString& postScriptName) {
        test::TestFontOptions options;
        options.family = family;
        options.postScriptName = postScriptName;
        options.characters = replacement;
        return test::makeTestFont(test::liberationSansRegular(), options);
    };
    const QByteArray intact = programNamed(QStringLiteral("Zelvane Loca Kept"), QStringLiteral("ZelvaneLocaKept-Regular"));
    QByteArray program = programNamed(QStringLiteral("Zelvane Loca Lost"), QStringLiteral("ZelvaneLocaLost-Regular"));
    const QByteArray head = tableOf(program, "head");
    QByteArray loca = tableOf(program, "loca");
    const qsizetype glyf = tableOf(program, "glyf").size();
    ASSERT_GE(head.size(), 54);
    ASSERT_GT(glyf, 0);
    const bool longOffsets = head[51] != 0;
    const qsizetype width = longOffsets ? 4 : 2;
    for (qsizetype at = width; at + width <= loca.size(); at += width) {
        quint32 offset = 0;
        for (qsizetype k = 0; k < width; ++k)
            offset = (offset << 8) | quint8(loca[at + k]);
        offset += longOffsets ? quint32(glyf + 4096) : quint32(glyf / 2 + 2048);
        for (qsizetype k = 0; k < width; ++k)
            loca[at + k] = char(offset >> (8 * (width - 1 - k)));
    }
    program = test::rebuildFont(program, {{"loca", loca}});

    for (const bool damaged : {false, true}) {
        const QByteArray baseFont = damaged ? "ABCDEF+ZelvaneLocaLost-Regular" : "ABCDEF+ZelvaneLocaKept-Regular";
        VectorDocument document =
            PDFCodec::importPDF(helloPDF(damaged ? program : intact, baseFont), QStringLiteral("hello"), std::nullopt);
        ASSERT_EQ(document.pages.size(), 1);
        // The program that draws is registered; the one that cannot is not.
        EXPECT_EQ(PDFEmbeddedFontRegistry::shared().hasRegisteredFont(
                      QString::fromLatin1(baseFont.mid(7)), std::nullopt),
                  !damaged);
        VectorElement* line = nullptr;
        for (VectorElement& element : document.pages[0].elements) {
            if (element.text() && element.text()->text.trimmed() == QStringLiteral("Hello"))
                line = &element;
        }
        ASSERT_TRUE(line) << damaged;
        line->text()->text = replacement;
        PDFCodec::updateTextFrameForEditedContent(*line);
        const QRectF box = line->frame.toQRectF().adjusted(-2, -2, 2, 2);
        const VectorPage& page = document.pages[0];

        const QByteArray exported = PDFCodec::exportPDF(document);
        // (The printed word keeps the places of its letters, spread by the
        // fixed widths of the file: readers may part them.)
        const QString text = test::pdfToText(exported);
        EXPECT_TRUE(text.contains(QStringLiteral("Été çà")) && text.contains(QStringLiteral("Hel"))) << damaged;
        const QSize size(qRound(page.width * kScale), qRound(page.height * kScale));
        const int inkExported = darkPixels(pictureOf(exported, size), box, kScale);
        const int inkDrawn = darkPixels(test::exportedPicture(page, kScale), box, kScale);
        // 24-point letters at 3 pixels a point: hundreds of dark pixels each.
        EXPECT_GT(inkExported, 2000) << damaged;
        EXPECT_GT(inkDrawn, 2000) << damaged;
        EXPECT_NEAR(double(inkExported), double(inkDrawn), 0.1 * inkDrawn) << damaged;
    }
}

namespace {

// A Type 1 program as a /FontFile stream: its clear text up to and with
// "eexec" and its line end, then the rest.
QByteArray type1Stream(const QByteArray& program)
{
    qsizetype clear = program.indexOf("eexec");
    if (clear < 0)
        return {};
    clear += 5;
    while (clear < program.size() && (program[clear] == '\r' || program[clear] == '\n'))
        ++clear;
    return "<< /Length " + QByteArray::number(program.size()) + " /Length1 " + QByteArray::number(clear)
           + " /Length2 " + QByteArray::number(program.size() - clear) + " /Length3 0 >>\nstream\n" + program
           + "\nendstream";
}

// The font an edited PDF line is drawn in over its print, as the page drawing chooses it.
QFont fontOverItsPrint(const VectorPage& page, const VectorElement& line)
{
    const TextPayload& payload = *line.text();
    const QFont font = PDFCodec::resolveFont(payload, payload.fontSize);
    const auto document = PDFDocument::open(*page.pdfPageData);
    if (!document)
        return font;
    const std::optional<PDFCodec::PrintedLine> printed =
        PDFCodec::printedLineOf(document->pageText(0), page.height - document->mediaBox(0).height(), payload);
    return printed ? PDFCodec::withSymbolFonts(font, printed->symbolFonts) : font;
}

// The face and glyph that draw `c` alone in `font`.
std::pair<QRawFont, quint32> drawnAlone(const QString& c, const QFont& font)
{
    const QList<QGlyphRun> runs = PDFCodec::layOutLine(c, font, 0)->glyphRuns();
    if (runs.size() != 1 || runs.front().glyphIndexes().size() != 1)
        return {QRawFont(), 0};
    return {runs.front().rawFont(), runs.front().glyphIndexes().front()};
}

// The texts of the first page's lines, one a line.
std::string linesOf(const VectorDocument& document)
{
    QString all;
    for (const VectorElement& element : document.pages.front().elements) {
        if (element.text())
            all += element.text()->text + QLatin1Char('\n');
    }
    return all.toStdString();
}

VectorElement* lineReading(VectorDocument& document, const QString& text)
{
    for (VectorElement& element : document.pages.front().elements) {
        if (element.text() && element.text()->text == text)
            return &element;
    }
    return nullptr;
}

}  // namespace

TEST_F(PDFExportTextTest, LettersTypedInALineOfSymbolBesideTimesAreTheLettersTyped)
{
    // As groff writes it: whole Type 1 programs of Times and Symbol, each in
    // an encoding the PDF sets; Symbol's own encoding keeps sigma in the slot
    // of "S" and alpha in that of "a". The line has more Greek than Latin.
    const QByteArray times = test::readBinaryFile(QStringLiteral("/usr/share/fonts/type1/urw-base35/NimbusRoman-Regular.t1"));
    const QByteArray symbol = test::readBinaryFile(QStringLiteral("/usr/share/fonts/type1/urw-base35/StandardSymbolsPS.t1"));
    if (times.isEmpty() || symbol.isEmpty())
        GTEST_SKIP() << "fonts-urw-base35 is not installed";
    QRawFont timesFace;
    timesFace.loadFromData(times, 1000, QFont::PreferNoHinting);
    ASSERT_TRUE(timesFace.isValid());
    QByteArray widths;
    for (char16_t c = 32; c < 127; ++c) {
        const QList<quint32> glyph = timesFace.glyphIndexesForString(QString(QChar(c)));
        const QList<QPointF> advance = timesFace.advancesForGlyphIndexes(glyph);
        widths += " " + QByteArray::number(advance.isEmpty() ? 500 : qRound(advance.front().x()));
    }
    const QByteArray content = "BT /F1 10 Tf 30 60 Td (Symbol: ) Tj /F2 10 Tf (abcdefgA) Tj ET\n"
                               "BT /F1 10 Tf 30 30 Td (and roman after.) Tj ET";
    const QByteArray source = test::makeRawTestPDF({
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 100] /Resources << /Font << /F1 5 0 R /F2 7 0 R >> >> "
        "/Contents 4 0 R >>",
        "<< /Length " + QByteArray::number(content.size()) + " >>\nstream\n" + content + "\nendstream",
        "<< /Type /Font /Subtype /Type1 /BaseFont /Times-Roman /FirstChar 32 /LastChar 126 /Widths [" + widths
            + "] /Encoding /WinAnsiEncoding /FontDescriptor 6 0 R >>",
        "<< /Type /FontDescriptor /FontName /Times-Roman /Flags 34 /FontBBox [-168 -281 1000 924] /ItalicAngle 0 "
        "/Ascent 683 /Descent -217 /CapHeight 662 /StemV 84 /FontFile 9 0 R >>",
        "<< /Type /Font /Subtype /Type1 /BaseFont /Symbol /FirstChar 65 /LastChar 104 /Widths ["
            + QByteArray(" 600").repeated(40) + "] /Encoding << /Type /Encoding /Differences [65 /Delta 97 /alpha /beta "
            "/gamma /delta /epsilon /phi /eta] >> /FontDescriptor 8 0 R >>",
        "<< /Type /FontDescriptor /FontName /Symbol /Flags 4 /FontBBox [-180 -293 1090 1010] /ItalicAngle 0 "
        "/Ascent 1010 /Descent -293 /CapHeight 673 /StemV 85 /FontFile 10 0 R >>",
        type1Stream(times),
        type1Stream(symbol),
    });
    VectorDocument document = PDFCodec::importPDF(source, QStringLiteral("symbol"), std::nullopt);
    ASSERT_EQ(document.pages.size(), 1);
    VectorElement* line = lineReading(document, QStringLiteral("Symbol: \u03B1\u03B2\u03B3\u03B4\u03B5\u03C6\u03B7\u2206"));
    ASSERT_TRUE(line) << linesOf(document);
    ASSERT_EQ(line->text()->postScriptFontName.value_or(QString()), QStringLiteral("Symbol"));
    line->text()->text = QStringLiteral("Symbol: abc 12 ;");
    PDFCodec::updateTextFrameForEditedContent(*line);

    // Every letter and digit, the untouched word's too, is drawn by a face
    // that has it as that character, never by Symbol's glyph in its slot;
    // Symbol draws only its own digits and punctuation, and no letter.
    const QFont font = fontOverItsPrint(document.pages.front(), *line);
    const auto [symbolFace, alpha] = drawnAlone(QStringLiteral("\u03B1"), font);
    ASSERT_NE(alpha, 0u);
    for (const QChar c : QStringLiteral("Symbolabc12;")) {
        const auto [face, glyph] = drawnAlone(QString(c), font);
        if (c.isLetter()) {
            EXPECT_NE(face.familyName().toStdString(), symbolFace.familyName().toStdString()) << QString(c).toStdString();
        }
        EXPECT_NE(glyph, 0u) << QString(c).toStdString();
        EXPECT_EQ(face.glyphIndexesForString(QString(c)), QList<quint32>{glyph}) << QString(c).toStdString();
        EXPECT_FALSE(face.pathForGlyph(glyph).isEmpty()) << QString(c).toStdString();
    }

    // The export reads as typed, its spaces kept.
    const QString text = test::pdfToText(PDFCodec::exportPDF(document));
    EXPECT_TRUE(text.contains(QStringLiteral("Symbol: abc 12 ;"))) << text.toStdString();
}

TEST_F(PDFExportTextTest, IdeographsOfAProgramNoInstalledFaceHasKeepDrawingAfterAnEdit)
{
    // A name in ideographs beside its Latin spelling, the ideographs set in
    // a CID TrueType program without a character map of its own (as
    // dvipdfmx embeds its subsets), read through its ToUnicode map. The
    // program's glyphs are Liberation Sans's W, M and H standing for 趙, 珍
    // and 煥, so that no installed CJK face is needed.
    test::TestFontOptions options;
    options.family = QStringLiteral("Zelvane Hanja");
    options.postScriptName = QStringLiteral("ZelvaneHanja");
    options.withoutCharacterMap = true;
    const QByteArray program = test::makeTestFont(test::liberationSansRegular(), options);
    const QList<quint32> glyphs = QRawFont(test::liberationSansRegular(), 12).glyphIndexesForString(QStringLiteral("WMH"));
    ASSERT_EQ(glyphs.size(), 3);
    const auto hex = [](quint32 value) { return QByteArray::number(value, 16).rightJustified(4, '0').toUpper(); };
    const QByteArray toUnicode =
        "/CIDInit /ProcSet findresource begin 12 dict begin begincmap /CMapName /Hanja def /CMapType 2 def\n"
        "1 begincodespacerange <0000> <FFFF> endcodespacerange\n3 beginbfchar\n<" + hex(glyphs[0]) + "> <8D99>\n<"
        + hex(glyphs[1]) + "> <73CD>\n<" + hex(glyphs[2]) + "> <7165>\nendbfchar\n"
        "endcmap CMapName currentdict /CMap defineresource pop end end";
    const auto shown = [&](qsizetype k) { return "<" + hex(glyphs[k]) + "> Tj "; };
    const QByteArray content = "BT /F2 16 Tf 30 60 Td " + shown(0) + "/F1 16 Tf (CHO, ) Tj /F2 16 Tf " + shown(1)
                               + "/F1 16 Tf (JIN ) Tj /F2 16 Tf " + shown(2) + "/F1 16 Tf (HWAN) Tj ET";
    const auto stream = [](const QByteArray& data, const QByteArray& keys = {}) {
        return "<< /Length " + QByteArray::number(data.size()) + keys + " >>\nstream\n" + data + "\nendstream";
    };
    const QByteArray source = test::makeRawTestPDF({
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 100] /Resources << /Font << /F1 5 0 R /F2 6 0 R >> >> "
        "/Contents 4 0 R >>",
        stream(content),
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>",
        "<< /Type /Font /Subtype /Type0 /BaseFont /ABCDEF+ZelvaneHanja /Encoding /Identity-H /DescendantFonts [7 0 R] "
        "/ToUnicode 10 0 R >>",
        "<< /Type /Font /Subtype /CIDFontType2 /BaseFont /ABCDEF+ZelvaneHanja /CIDSystemInfo << /Registry (Adobe) "
        "/Ordering (Identity) /Supplement 0 >> /DW 1000 /CIDToGIDMap /Identity /FontDescriptor 8 0 R >>",
        "<< /Type /FontDescriptor /FontName /ABCDEF+ZelvaneHanja /Flags 4 /FontBBox [-200 -300 1200 1000] "
        "/ItalicAngle 0 /Ascent 900 /Descent -210 /CapHeight 700 /StemV 80 /FontFile2 9 0 R >>",
        stream(program, " /Length1 " + QByteArray::number(program.size())),
        stream(toUnicode),
    });
    VectorDocument document = PDFCodec::importPDF(source, QStringLiteral("names"), std::nullopt);
    ASSERT_EQ(document.pages.size(), 1);
    const QString name = QStringLiteral("\u8D99CHO, \u73CDJIN \u7165HWAN");
    VectorElement* line = lineReading(document, name);
    ASSERT_TRUE(line) << linesOf(document);
    const QRectF printed = line->frame.toQRectF();
    line->text()->text = name + QLatin1Char('!');
    PDFCodec::updateTextFrameForEditedContent(*line);

    // Each ideograph is drawn by the file's program, with its glyph's ink.
    const QFont font = fontOverItsPrint(document.pages.front(), *line);
    for (const QChar c : QStringLiteral("\u8D99\u73CD\u7165")) {
        const auto [face, glyph] = drawnAlone(QString(c), font);
        EXPECT_NE(glyph, 0u) << int(c.unicode());
        EXPECT_FALSE(face.pathForGlyph(glyph).isEmpty()) << int(c.unicode());
    }
    // The export shows and reads the whole name.
    const QByteArray exported = PDFCodec::exportPDF(document);
    // (Readers may part an ideograph from its neighbours by the gap its advance leaves.)
    const QString text = test::pdfToText(exported);
    EXPECT_TRUE(QString(text).remove(QLatin1Char(' ')).contains(QStringLiteral("\u8D99CHO,\u73CDJIN\u7165HWAN!")))
        << text.toStdString();
    // The first ideograph leaves its ink where the print had it.
    const VectorPage& page = document.pages.front();
    const QSize size(qRound(page.width * kScale), qRound(page.height * kScale));
    const QRectF first(printed.left(), printed.top(), 12, printed.height());
    EXPECT_GT(darkPixels(test::exportedPicture(page, kScale), first, kScale), 150);
    EXPECT_GT(darkPixels(pictureOf(exported, size), first, kScale), 150);
}

TEST_F(PDFExportTextTest, IdeographsKnownByTheirCharacterCollectionKeepDrawingFromTheFilesProgram)
{
    // The same name with neither a character map in the program nor a
    // ToUnicode map in the font: a reader knows the ideographs by the CIDs
    // of the Adobe-Korea1 collection (6820, 6992 and 7893), which the
    // CID-to-glyph map sends to the program's W, M and H. Whatever face is
    // installed for them, the ideographs are drawn by the file's program.
    const std::vector<char32_t>& korea = fonts::characterCollectionUnicode(QStringLiteral("Adobe-Korea1"));
    if (korea.size() <= 7893 || korea[6820] != 0x8D99 || korea[6992] != 0x73CD || korea[7893] != 0x7165)
        GTEST_SKIP() << "poppler-data's Adobe-Korea1 collection is not installed";
    test::TestFontOptions options;
    options.family = QStringLiteral("Zelvane Batang");
    options.postScriptName = QStringLiteral("ZelvaneBatang");
    options.withoutCharacterMap = true;
    const QByteArray program = test::makeTestFont(test::liberationSansRegular(), options);
    const QList<quint32> glyphs = QRawFont(test::liberationSansRegular(), 12).glyphIndexesForString(QStringLiteral("WMH"));
    ASSERT_EQ(glyphs.size(), 3);
    const quint16 cids[] = {6820, 6992, 7893};
    QByteArray cidToGID(2 * 7894, '\0');
    for (int k = 0; k < 3; ++k) {
        cidToGID[2 * cids[k]] = char(glyphs[k] >> 8);
        cidToGID[2 * cids[k] + 1] = char(glyphs[k] & 0xFF);
    }
    const auto hex = [](quint32 value) { return QByteArray::number(value, 16).rightJustified(4, '0').toUpper(); };
    const auto shown = [&](int k) { return "<" + hex(cids[k]) + "> Tj "; };
    const QByteArray content = "BT /F2 16 Tf 30 60 Td " + shown(0) + "/F1 16 Tf (CHO, ) Tj /F2 16 Tf " + shown(1)
                               + "/F1 16 Tf (JIN ) Tj /F2 16 Tf " + shown(2) + "/F1 16 Tf (HWAN) Tj ET";
    const auto stream = [](const QByteArray& data, const QByteArray& keys = {}) {
        return "<< /Length " + QByteArray::number(data.size()) + keys + " >>\nstream\n" + data + "\nendstream";
    };
    const QByteArray source = test::makeRawTestPDF({
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 100] /Resources << /Font << /F1 5 0 R /F2 6 0 R >> >> "
        "/Contents 4 0 R >>",
        stream(content),
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>",
        "<< /Type /Font /Subtype /Type0 /BaseFont /ABCDEF+ZelvaneBatang /Encoding /Identity-H /DescendantFonts [7 0 R] >>",
        "<< /Type /Font /Subtype /CIDFontType2 /BaseFont /ABCDEF+ZelvaneBatang /CIDSystemInfo << /Registry (Adobe) "
        "/Ordering (Korea1) /Supplement 1 >> /DW 1000 /CIDToGIDMap 10 0 R /FontDescriptor 8 0 R >>",
        "<< /Type /FontDescriptor /FontName /ABCDEF+ZelvaneBatang /Flags 4 /FontBBox [-200 -300 1200 1000] "
        "/ItalicAngle 0 /Ascent 900 /Descent -210 /CapHeight 700 /StemV 80 /FontFile2 9 0 R >>",
        stream(program, " /Length1 " + QByteArray::number(program.size())),
        stream(cidToGID),
    });
    VectorDocument document = PDFCodec::importPDF(source, QStringLiteral("collection"), std::nullopt);
    ASSERT_EQ(document.pages.size(), 1);
    const QString name = QStringLiteral("\u8D99CHO, \u73CDJIN \u7165HWAN");
    VectorElement* line = lineReading(document, name);
    ASSERT_TRUE(line) << linesOf(document);
    line->text()->text = name + QLatin1Char('!');
    PDFCodec::updateTextFrameForEditedContent(*line);

    // Each ideograph is drawn by the file's program, with the glyph its CID names.
    const QFont font = fontOverItsPrint(document.pages.front(), *line);
    const QString ideographs = QStringLiteral("\u8D99\u73CD\u7165");
    for (int k = 0; k < 3; ++k) {
        const auto [face, glyph] = drawnAlone(QString(ideographs[k]), font);
        EXPECT_TRUE(face.familyName().contains(QStringLiteral("Batang"))) << k << " " << face.familyName().toStdString();
        EXPECT_EQ(glyph, glyphs[k]) << k;
    }
    // The export reads the whole name.
    const QString text = test::pdfToText(PDFCodec::exportPDF(document));
    EXPECT_TRUE(QString(text).remove(QLatin1Char(' ')).contains(QStringLiteral("\u8D99CHO,\u73CDJIN\u7165HWAN!")))
        << text.toStdString();
}

TEST_F(PDFExportTextTest, ACharacterTypedInASubsetThatEmptiedItsGlyphIsDrawnWithInk)
{
    // A subset that keeps its whole character map but empties the outlines
    // of the glyphs the page does not use: here those of Z and q.
    test::TestFontOptions options;
    options.family = QStringLiteral("Zelvane Emptied");
    options.postScriptName = QStringLiteral("ZelvaneEmptied-Regular");
    options.characters = QStringLiteral("HeloZq ");
    QByteArray program = test::makeTestFont(test::liberationSansRegular(), options);
    const QList<quint32> emptied = QRawFont(program, 12).glyphIndexesForString(QStringLiteral("Zq"));
    ASSERT_EQ(emptied.size(), 2);
    const QByteArray head = tableOf(program, "head");
    QByteArray loca = tableOf(program, "loca");
    ASSERT_GE(head.size(), 54);
    const qsizetype width = head[51] != 0 ? 4 : 2;
    for (const quint32 glyph : emptied) {
        ASSERT_NE(glyph, 0u);
        // The glyph starts where the next one does: it has no length.
        loca.replace(qsizetype(glyph) * width, width, loca.mid(qsizetype(glyph + 1) * width, width));
    }
    program = test::rebuildFont(program, {{"loca", loca}});
    ASSERT_TRUE(QRawFont(program, 12).pathForGlyph(emptied[0]).isEmpty());

    VectorDocument document = PDFCodec::importPDF(helloPDF(program, "ABCDEF+ZelvaneEmptied-Regular"),
                                                  QStringLiteral("emptied"), std::nullopt);
    ASSERT_EQ(document.pages.size(), 1);
    VectorElement* line = lineReading(document, QStringLiteral("Hello"));
    ASSERT_TRUE(line) << linesOf(document);
    const QRectF printed = line->frame.toQRectF();
    line->text()->text = QStringLiteral("Hello Zq");
    PDFCodec::updateTextFrameForEditedContent(*line);

    // The program still draws what the page showed; Z and q come from a
    // face that draws them, each as that letter.
    const QFont font = PDFCodec::resolveFont(*line->text(), line->text()->fontSize);
    const QRawFont own = QRawFont::fromFont(font);
    ASSERT_TRUE(own.familyName().contains(QStringLiteral("Emptied"))) << own.familyName().toStdString();
    EXPECT_EQ(drawnAlone(QStringLiteral("H"), font).first.familyName().toStdString(), own.familyName().toStdString());
    for (const QChar c : QStringLiteral("Zq")) {
        const auto [face, glyph] = drawnAlone(QString(c), font);
        EXPECT_NE(glyph, 0u) << QString(c).toStdString();
        EXPECT_EQ(face.glyphIndexesForString(QString(c)), QList<quint32>{glyph}) << QString(c).toStdString();
        EXPECT_FALSE(face.pathForGlyph(glyph).isEmpty()) << QString(c).toStdString();
    }
    // Drawn and exported, the typed letters leave ink past the printed word.
    const VectorPage& page = document.pages.front();
    const QRectF frame = line->frame.toQRectF();
    const QRectF typed(printed.right() + 4, frame.top() - 2, frame.right() - printed.right(), frame.height() + 4);
    const QSize size(qRound(page.width * kScale), qRound(page.height * kScale));
    EXPECT_GT(darkPixels(test::exportedPicture(page, kScale), typed, kScale), 400);
    EXPECT_GT(darkPixels(pictureOf(PDFCodec::exportPDF(document), size), typed, kScale), 400);
}

TEST_F(PDFExportTextTest, ALineOfTwoFacesEditedKeepsThePrintsWordSpace)
{
    // Typewriter words, then roman ones on the same baseline: the line is
    // drawn in the typewriter face most of its characters are printed in,
    // wider than the roman words' print.
    test::TestPDFPage printed;
    printed.mediaBox = QRectF(0, 0, 400, 80);
    printed.texts = {{QPointF(20, 40), 10, "configuration_file_name(x)", Qt::black, "Courier"},
                     {QPointF(20 + 26 * 6 + 2.5, 40), 10, "is read first here.", Qt::black, "Times-Roman"}};
    VectorDocument document = PDFCodec::importPDF(test::makeTestPDF({printed}), QStringLiteral("mixed"), std::nullopt);
    ASSERT_FALSE(document.pages.isEmpty());
    VectorElement* line = nullptr;
    for (VectorElement& element : document.pages.front().elements) {
        if (element.text() && element.text()->text.contains(QStringLiteral("first")))
            line = &element;
    }
    ASSERT_TRUE(line);
    ASSERT_TRUE(line->text()->text.startsWith(QStringLiteral("configuration_file_name(x)")));
    line->text()->text.replace(QStringLiteral("first"), QStringLiteral("again"));

    const auto reopened = PDFDocument::open(PDFCodec::exportPDF(document));
    ASSERT_TRUE(reopened);
    const PDFPageText text = reopened->pageText(0);
    // The file's text reads with its spaces.
    EXPECT_TRUE(text.text.contains(QStringLiteral("is read again here."))) << text.text.toStdString();
    // Each of the words after the typewriter one starts the print's word
    // space (2.5 points of Times, narrower than the typewriter face's 6)
    // after the one before it ends: the words run neither together nor apart.
    const QList<QString> words{QStringLiteral("is"), QStringLiteral("read"), QStringLiteral("again"),
                               QStringLiteral("here.")};
    const qsizetype start = text.text.indexOf(QStringLiteral("configuration_file_name(x)"));
    ASSERT_GE(start, 0);
    qsizetype from = start + 26;
    double previousEnd = text.characterRects.value(from - 1).right();
    for (const QString& word : words) {
        const qsizetype at = text.text.indexOf(word, from);
        ASSERT_GE(at, 0) << word.toStdString();
        const QRectF first = text.characterRects.value(at);
        if (word != words.front()) {
            EXPECT_NEAR(first.left() - previousEnd, 2.5, 0.3) << word.toStdString();
        } else {
            // The print's own gap after the typewriter word.
            EXPECT_GE(first.left() - previousEnd, 2.0) << word.toStdString();
        }
        previousEnd = text.characterRects.value(at + word.size() - 1).right();
        from = at + word.size();
    }
}

namespace {

// The exported page's gaps between `words`, met one after another from the
// first: from the end of a word's last character box to the start of the
// next word's first. Empty when a word is not found.
QList<double> gapsBetween(const PDFPageText& text, const QStringList& words)
{
    QList<double> gaps;
    qsizetype from = 0;
    double previousEnd = 0;
    for (const QString& word : words) {
        const qsizetype at = text.text.indexOf(word, from);
        if (at < 0 || at + word.size() > text.characterRects.size())
            return {};
        if (word != words.front())
            gaps.append(text.characterRects[at].left() - previousEnd);
        previousEnd = text.characterRects[at + word.size() - 1].right();
        from = at + word.size();
    }
    return gaps;
}

// One page of `content` with /F1 the font `font` (its dictionary's body)
// and /F2 the program `program` as an embedded TrueType font `baseFont`
// (WinAnsi codes, widths `widthShare` of its glyphs' advances, descriptor
// `flags`), when given.
QByteArray lineOfFonts(const QByteArray& content, const QByteArray& font, const QByteArray& program = {},
                       const QByteArray& baseFont = {}, int flags = 32, double widthShare = 1.0)
{
    const auto stream = [](const QByteArray& data, const QByteArray& keys = {}) {
        return "<< /Length " + QByteArray::number(data.size()) + keys + " >>\nstream\n" + data + "\nendstream";
    };
    QByteArray widths;
    if (!program.isEmpty()) {
        QRawFont face;
        face.loadFromData(program, 1000, QFont::PreferNoHinting);
        for (char16_t c = 32; c < 127; ++c) {
            const QList<quint32> glyph = face.glyphIndexesForString(QString(QChar(c)));
            const QList<QPointF> advance = face.advancesForGlyphIndexes(glyph);
            widths += " " + QByteArray::number(advance.isEmpty() ? 0 : qRound(widthShare * advance.front().x()));
        }
    }
    QList<QByteArray> objects{
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 400 80] /Resources << /Font << /F1 5 0 R"
            + QByteArray(program.isEmpty() ? "" : " /F2 6 0 R") + " >> >> /Contents 4 0 R >>",
        stream(content),
        font,
    };
    if (!program.isEmpty()) {
        objects.append("<< /Type /Font /Subtype /TrueType /BaseFont /" + baseFont + " /FirstChar 32 /LastChar 126 "
                       "/Widths [" + widths + "] /Encoding /WinAnsiEncoding /FontDescriptor 7 0 R >>");
        objects.append("<< /Type /FontDescriptor /FontName /" + baseFont + " /Flags " + QByteArray::number(flags)
                       + " /FontBBox [-200 -300 1200 1000] "
                       "/ItalicAngle 0 /Ascent 900 /Descent -210 /CapHeight 700 /StemV 80 /FontFile2 8 0 R >>");
        objects.append(stream(program, " /Length1 " + QByteArray::number(program.size())));
    }
    return test::makeRawTestPDF(objects);
}

VectorElement* onlyLine(VectorDocument& document)
{
    for (VectorElement& element : document.pages.front().elements) {
        if (element.text() && element.text()->isPDFExtracted)
            return &element;
    }
    return nullptr;
}

}  // namespace

TEST_F(PDFExportTextTest, KeptWordsOfALineDrawnInAWiderFaceThanItsPrintStayApart)
{
    // Words set apart by the kerning of TJ, without space glyphs, in a
    // narrow font no installed face matches: the face drawing the edited
    // line is wider than the print, and every gap, the first one
    // included, keeps a word space.
    const QByteArray content = "BT /F1 10 Tf 20 40 Td [(Words)-300(run)-300(never)-300(together)-300(here)] TJ ET";
    VectorDocument document = PDFCodec::importPDF(
        lineOfFonts(content, "<< /Type /Font /Subtype /Type1 /BaseFont /ZelvaneNarrow-Bold /FirstChar 32 /LastChar 126 "
                             "/Widths [" + QByteArray(" 350").repeated(95) + "] /Encoding /WinAnsiEncoding >>"),
        QStringLiteral("narrow"), std::nullopt);
    VectorElement* line = onlyLine(document);
    ASSERT_TRUE(line);
    ASSERT_EQ(line->text()->text, QStringLiteral("Words run never together here"));
    line->text()->text = QStringLiteral("Words run never together there");
    const PDFPageText text = PDFDocument::open(PDFCodec::exportPDF(document))->pageText(0);
    const QList<double> gaps = gapsBetween(
        text, {QStringLiteral("Words"), QStringLiteral("run"), QStringLiteral("never"), QStringLiteral("together"),
               QStringLiteral("there")});
    ASSERT_EQ(gaps.size(), 4) << text.text.toStdString();
    for (const double gap : gaps) {
        // The print's gap is 3 points; the face's own space about as wide.
        EXPECT_GT(gap, 2.4);
        EXPECT_LT(gap, 3.3);
    }
}

TEST_F(PDFExportTextTest, AWordReplacedInASubsetWithoutASpaceKeepsThePrintsWordSpaces)
{
    // A subset without a space glyph, its words set apart by the kerning of
    // TJ (2.5 points, narrower than the space of the face filling in for
    // it): a word replaced by one of the same letters' width leaves every
    // gap as printed, and the line ends where it did. Where the print's
    // widths are 2 % narrower than its program's (as dvipdfmx sets a font
    // with the metrics of the one it stands for), the kept words still
    // start where they were printed rather than each a little further on.
    test::TestFontOptions options;
    options.family = QStringLiteral("Zelvane Spaceless");
    options.postScriptName = QStringLiteral("ZelvaneSpaceless");
    options.characters = QStringLiteral("ADFIPVadefgimnoprtv");
    const QByteArray program = test::makeTestFont(test::liberationSansRegular(), options);
    const QByteArray content =
        "BT /F2 10 Tf 20 40 Td [(A)-250(DVI)-250(driver)-250(program)-250(generating)-250(PDF)] TJ ET";
    for (const double widthShare : {1.0, 0.98}) {
        VectorDocument document = PDFCodec::importPDF(
            lineOfFonts(content, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>",
                        program, "ABCDEF+ZelvaneSpaceless", 32, widthShare),
            QStringLiteral("spaceless"), std::nullopt);
        VectorElement* line = onlyLine(document);
        ASSERT_TRUE(line);
        ASSERT_EQ(line->text()->text, QStringLiteral("A DVI driver program generating PDF"));
        const QStringList printedWords{QStringLiteral("A"), QStringLiteral("DVI"), QStringLiteral("driver"),
                                       QStringLiteral("program"), QStringLiteral("generating"), QStringLiteral("PDF")};
        const PDFPageText print = PDFDocument::open(document.pages.front().pdfPageData.value())->pageText(0);
        const QList<double> printed = gapsBetween(print, printedWords);
        ASSERT_EQ(printed.size(), 5);
        line->text()->text = QStringLiteral("A DVI driver program germinating PDF");
        const PDFPageText text = PDFDocument::open(PDFCodec::exportPDF(document))->pageText(0);
        QStringList editedWords = printedWords;
        editedWords[4] = QStringLiteral("germinating");
        const QList<double> gaps = gapsBetween(text, editedWords);
        ASSERT_EQ(gaps.size(), 5) << text.text.toStdString();
        for (qsizetype k = 0; k < 4; ++k) {
            if (widthShare == 1.0)
                EXPECT_NEAR(gaps[k], printed[k], 0.2) << k;
            else
                EXPECT_GT(gaps[k], 0.5 * printed[k]) << k;
        }
        for (qsizetype k = 1; k < 4; ++k) {
            const qsizetype was = print.text.indexOf(printedWords[k]);
            const qsizetype is = text.text.indexOf(printedWords[k]);
            ASSERT_GE(was, 0);
            ASSERT_GE(is, 0);
            EXPECT_NEAR(text.characterRects[is].left(), print.characterRects[was].left(), 0.1)
                << printedWords[k].toStdString() << " " << widthShare;
        }
        // The new word is one letter longer: only the gap after it takes that in.
        EXPECT_GT(gaps[4], 0) << widthShare;
    }
}

TEST_F(PDFExportTextTest, AnEditedLineKeepsTheHorizontalScalingAndLetterSpacingOfItsPrint)
{
    // A line at 70 % of its program's width (Tz 70), and one whose letters
    // are 3 points apart (Tc 3): the kept words are drawn as narrow or as
    // spaced as printed, not in the face's plain width over their letters'
    // places or from their starts only.
    test::TestFontOptions options;
    options.family = QStringLiteral("Zelvane Scaled");
    options.postScriptName = QStringLiteral("ZelvaneScaled");
    const QByteArray program = test::makeTestFont(test::liberationSansRegular(), options);
    for (const QByteArray setting : {QByteArray("70 Tz"), QByteArray("3 Tc")}) {
        const QByteArray content = "BT /F2 12 Tf " + setting + " 20 40 Td (Scaled words stay narrow) Tj ET";
        VectorDocument document = PDFCodec::importPDF(
            lineOfFonts(content, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>",
                        program, "ABCDEF+ZelvaneScaled"),
            QStringLiteral("scaled"), std::nullopt);
        VectorElement* line = onlyLine(document);
        ASSERT_TRUE(line);
        ASSERT_EQ(line->text()->text, QStringLiteral("Scaled words stay narrow"));
        const PDFPageText before = PDFDocument::open(document.pages.front().pdfPageData.value())->pageText(0);
        line->text()->text = QStringLiteral("Scaled words stay narrower");
        const PDFPageText after = PDFDocument::open(PDFCodec::exportPDF(document))->pageText(0);
        // The changed word too is set at the print's width or spacing, its
        // first letters as those of the word it replaced.
        for (const QString& word : {QStringLiteral("Scaled"), QStringLiteral("words"), QStringLiteral("stay"),
                                    QStringLiteral("narrow")}) {
            const qsizetype was = before.text.indexOf(word);
            const qsizetype is = after.text.indexOf(word);
            ASSERT_GE(was, 0);
            ASSERT_GE(is, 0) << after.text.toStdString();
            for (qsizetype k = 0; k < word.size(); ++k) {
                EXPECT_NEAR(after.characterRects[is + k].left(), before.characterRects[was + k].left(), 0.3)
                    << setting.toStdString() << " " << word.toStdString() << " " << k;
                // (The reader ends a word's last box without its spacing.)
                if (k + 1 < word.size() || setting.endsWith("Tz"))
                    EXPECT_NEAR(after.characterRects[is + k].width(), before.characterRects[was + k].width(), 0.3)
                        << setting.toStdString() << " " << word.toStdString() << " " << k;
            }
        }
    }
}

TEST_F(PDFExportTextTest, LettersASubsetLacksComeFromAnInstalledFaceOfItsStyle)
{
    // A bold serif subset and a typewriter subset, each holding only the
    // letters of "Hello": a "p" typed in either is drawn by an installed face
    // of the program's style and weight, not by a sans serif one.
    struct Case {
        QByteArray name;
        int flags;
        QStringList families;
        bool bold;
    };
    const Case cases[] = {
        {"ZelvaneBook-Bold", 34, {"Liberation Serif", "Nimbus Roman", "DejaVu Serif"}, true},
        {"ZelvaneScript-Regular", 33, {"Liberation Mono", "Nimbus Mono PS", "DejaVu Sans Mono"}, false},
    };
    for (const Case& style : cases) {
        test::TestFontOptions options;
        options.family = QString::fromLatin1(style.name).section(QLatin1Char('-'), 0, 0);
        options.style = style.bold ? QStringLiteral("Bold") : QStringLiteral("Regular");
        options.postScriptName = QString::fromLatin1(style.name);
        options.characters = QStringLiteral("Helo");
        const QByteArray program =
            test::makeTestFont(style.bold ? test::liberationSansBold() : test::liberationSansRegular(), options);
        VectorDocument document = PDFCodec::importPDF(
            lineOfFonts("BT /F2 14 Tf 20 40 Td (Hello) Tj ET",
                        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>", program,
                        "ABCDEF+" + style.name, style.flags),
            QStringLiteral("style"), std::nullopt);
        VectorElement* line = onlyLine(document);
        ASSERT_TRUE(line) << style.name.constData();
        line->text()->text = QStringLiteral("Hello help");
        PDFCodec::updateTextFrameForEditedContent(*line);
        const QFont font = fontOverItsPrint(document.pages.front(), *line);
        ASSERT_TRUE(QRawFont::fromFont(font).familyName().contains(QString::fromLatin1(style.name).section('-', 0, 0)))
            << QRawFont::fromFont(font).familyName().toStdString();
        const auto [face, glyph] = drawnAlone(QStringLiteral("p"), font);
        EXPECT_NE(glyph, 0u) << style.name.constData();
        EXPECT_TRUE(style.families.contains(face.familyName())) << style.name.constData() << ": " << face.familyName().toStdString();
        EXPECT_EQ(face.weight() >= QFont::DemiBold, style.bold) << style.name.constData();
    }
}
