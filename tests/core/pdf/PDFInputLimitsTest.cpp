// Small files that ask for gigabytes of work fail at once with an error that
// names the limit; files within the limits open as before.

#include "CodecError.h"
#include "core/support/TestPDF.h"
#include "pdf/PDFDocument.h"
#include "export/PDFExport.h"
#include "pdf/PDFImport.h"
#include "pdf/PDFInputLimits.h"
#include "support/LanguageFixture.h"

#include <gtest/gtest.h>

#define POINTERHOLDER_TRANSITION 4
#include <qpdf/Buffer.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>

#include <QElapsedTimer>

#include <functional>

using namespace zelvane;
using namespace zelvane::testing;

namespace {

// A FlateDecode stream object holding `data`.
QByteArray flateStream(const QByteArray& data, const QByteArray& extraKeys = {})
{
    const QByteArray compressed = qCompress(data, 1).mid(4);  // zlib data without Qt's length prefix
    return "<< /Length " + QByteArray::number(compressed.size()) + " /Filter /FlateDecode " + extraKeys +
           " >>\nstream\n" + compressed + "\nendstream";
}

QByteArray plainStream(const QByteArray& data, const QByteArray& extraKeys = {})
{
    return "<< /Length " + QByteArray::number(data.size()) + ' ' + extraKeys + " >>\nstream\n" + data +
           "\nendstream";
}

// `pageCount` pages that all draw the content stream (object 3) and the
// resources given.
QByteArray pagesSharing(int pageCount, const QByteArray& contentObject, const QByteArray& resources = "<< >>",
                        const QList<QByteArray>& moreObjects = {})
{
    const int firstPage = 4 + int(moreObjects.size());
    QByteArray kids;
    for (int i = 0; i < pageCount; ++i)
        kids += QByteArray::number(firstPage + i) + " 0 R ";
    QList<QByteArray> objects{"<< /Type /Catalog /Pages 2 0 R >>",
                              "<< /Type /Pages /Kids [" + kids + "] /Count " + QByteArray::number(pageCount) + " >>",
                              contentObject};
    objects += moreObjects;
    for (int i = 0; i < pageCount; ++i)
        objects.append("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents 3 0 R /Resources " +
                       resources + " >>");
    return makeRawTestPDF(objects);
}

QByteArray spaces(qint64 count)
{
    return QByteArray(qsizetype(count), ' ');
}

// The two large streams the tests use, compressed once.
const QByteArray& pageBomb()
{
    static const QByteArray stream = flateStream(spaces(PDFWorkTally::kMaxContentBytesPerPage + 1));
    return stream;
}

constexpr qint64 kFormBytes = 40LL * 1024 * 1024;

const QByteArray& formStream()
{
    static const QByteArray stream = flateStream(spaces(kFormBytes), "/Type /XObject /Subtype /Form /BBox [0 0 1 1]");
    return stream;
}

::testing::AssertionResult tooLarge(const std::function<void()>& work)
{
    try {
        work();
        return ::testing::AssertionFailure() << "no error";
    } catch (const CodecError& error) {
        if (error.domain() != QLatin1String("PDFCodec") || error.code() != 4 ||
            !error.message().contains(QStringLiteral("too large to open")))
            return ::testing::AssertionFailure() << "another error: " << error.what();
        return ::testing::AssertionSuccess() << error.what();
    }
}

// What inflating one page's worth of content (the per-page limit) costs here
// and now, in milliseconds: a refusal reads about that much.
qint64 inflatingPageLimitMs()
{
    static const qint64 measured = [] {
        const QByteArray packed = qCompress(spaces(PDFWorkTally::kMaxContentBytesPerPage), 1);
        QElapsedTimer timer;
        timer.start();
        const QByteArray inflated = qUncompress(packed);
        EXPECT_EQ(inflated.size(), PDFWorkTally::kMaxContentBytesPerPage);
        return std::max<qint64>(timer.elapsed(), 1);
    }();
    return measured;
}

VectorDocument importBytes(const QByteArray& pdf)
{
    return PDFCodec::importPDF(pdf, QStringLiteral("Bomb"), std::nullopt);
}

}  // namespace

TEST(PDFInputLimitsTest, APageWhoseContentInflatesPastTheLimitIsRefusedQuickly)
{
    const ScopedLanguage english(AppLanguage::en);
    const QByteArray bomb = pagesSharing(1, pageBomb());
    EXPECT_LT(bomb.size(), 1024 * 1024);
    QElapsedTimer timer;
    timer.start();
    EXPECT_TRUE(tooLarge([&] { importBytes(bomb); }));
    const qint64 refusal = timer.elapsed();
    EXPECT_LT(refusal, inflatingPageLimitMs() * 20) << "inflating the limit takes " << inflatingPageLimitMs() << " ms";

    PDFDocument::OpenError error = PDFDocument::OpenError::none;
    EXPECT_EQ(PDFDocument::open(bomb, &error), nullptr);
    EXPECT_EQ(error, PDFDocument::OpenError::tooLarge);

    // Under the limit the page opens.
    const QByteArray fits = pagesSharing(1, flateStream(spaces(1024 * 1024) + "BT ET"));
    EXPECT_EQ(importBytes(fits).pages.size(), 1);
}

TEST(PDFInputLimitsTest, FormsAndImagesCountTowardsTheirPage)
{
    const ScopedLanguage english(AppLanguage::en);
    // Two forms of 40 MB each, drawn by one page: 80 MB of content.
    const QByteArray& form = formStream();
    const QByteArray forms = pagesSharing(1, plainStream("/A Do /B Do"), "<< /XObject << /A 4 0 R /B 5 0 R >> >>",
                                          {form, form});
    EXPECT_TRUE(tooLarge([&] { importBytes(forms); }));
    // One form named twice is counted once.
    const QByteArray repeated = pagesSharing(1, plainStream("/A Do"), "<< /XObject << /A 4 0 R /B 4 0 R >> >>", {form});
    EXPECT_NE(PDFDocument::open(repeated), nullptr);

    // An image of 20000 × 20000 pixels, whatever its data holds.
    const QByteArray image = plainStream(
        "x", "/Type /XObject /Subtype /Image /Width 20000 /Height 20000 /ColorSpace /DeviceGray /BitsPerComponent 8");
    const QByteArray huge = pagesSharing(1, plainStream("q 200 0 0 200 0 0 cm /I Do Q"),
                                         "<< /XObject << /I 4 0 R >> >>", {image});
    EXPECT_TRUE(tooLarge([&] { importBytes(huge); }));
}

TEST(PDFInputLimitsTest, TheWholeDocumentIsBoundedToo)
{
    const ScopedLanguage english(AppLanguage::en);
    // Every page draws the same 40 MB form: decoded once, drawn on each page.
    const int pages = int(PDFWorkTally::kMaxContentBytesPerDocument / kFormBytes) + 1;
    const QByteArray shared =
        pagesSharing(pages, plainStream("/A Do"), "<< /XObject << /A 4 0 R >> >>", {formStream()});
    QElapsedTimer timer;
    timer.start();
    EXPECT_TRUE(tooLarge([&] { importBytes(shared); }));
    const qint64 refusal = timer.elapsed();
    EXPECT_LT(refusal, inflatingPageLimitMs() * 20) << "inflating the limit takes " << inflatingPageLimitMs() << " ms";
}

TEST(PDFInputLimitsTest, ExportRefusesABackdropOverTheLimit)
{
    const ScopedLanguage english(AppLanguage::en);
    const QByteArray bomb = pagesSharing(1, pageBomb());
    VectorDocument document;
    document.pages.append(VectorPage::make(QUuid::createUuid(), QStringLiteral("Page 1"), 200, 200,
                                           QStringLiteral("#FFFFFF"), bomb, 0));
    EXPECT_TRUE(tooLarge([&] { PDFCodec::exportPDF(document); }));
}

TEST(PDFInputLimitsTest, EveryGlyphShowingTextOfItsOwnIsEmptiedWhateverShowsIt)
{
    // Four Type 3 fonts on one page: three whose glyph shows itself again
    // (with Tj, ' and "), one whose glyph only paints.
    const auto font = [](int procedure) {
        return "<< /Type /Font /Subtype /Type3 /FontBBox [0 0 1000 1000] /FontMatrix [0.001 0 0 0.001 0 0] "
               "/CharProcs << /a " + QByteArray::number(procedure) + " 0 R >> /Encoding << /Type /Encoding "
               "/Differences [97 /a] >> /FirstChar 97 /LastChar 97 /Widths [1000] >>";
    };
    const QList<QByteArray> shows{"BT /A 900 Tf 0 0 Td (aa) Tj ET", "BT /B 900 Tf 0 0 Td 10 TL (aa) ' ET",
                                  "BT /C 900 Tf 0 0 Td 10 TL 0 0 (aa) \" ET", "0 0 100 100 re f"};
    QList<QByteArray> objects{"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                              "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 200] /Contents 4 0 R /Resources "
                              "<< /Font << /A 5 0 R /B 6 0 R /C 7 0 R /D 8 0 R >> >> >>",
                              plainStream("BT /A 10 Tf (a) Tj /B 10 Tf (a) Tj /C 10 Tf (a) Tj /D 10 Tf (a) Tj ET")};
    for (int f = 0; f < 4; ++f)
        objects.append(font(9 + f));
    for (const QByteArray& show : shows)
        objects.append(plainStream("1000 0 0 0 1000 1000 d1 " + show));
    const QByteArray bytes = makeRawTestPDF(objects);

    QPDF pdf;
    pdf.setSuppressWarnings(true);
    pdf.processMemoryFile("glyphs", bytes.constData(), size_t(bytes.size()));
    std::vector<QPDFPageObjectHelper> pages = QPDFPageDocumentHelper(pdf).getAllPages();
    ASSERT_EQ(pages.size(), 1u);
    Type3GlyphGuard guard;
    EXPECT_TRUE(guard.disarm(pages.front()));
    QPDFObjectHandle fonts = pages.front().getAttribute("/Resources", false).getKey("/Font");
    for (const char* name : {"/A", "/B", "/C", "/D"}) {
        const std::shared_ptr<Buffer> data =
            fonts.getKey(name).getKey("/CharProcs").getKey("/a").getStreamData(qpdf_dl_generalized);
        const std::string glyph(reinterpret_cast<const char*>(data->getBuffer()), data->getSize());
        if (std::string(name) == "/D")
            EXPECT_EQ(glyph, "1000 0 0 0 1000 1000 d1 0 0 100 100 re f") << name;
        else
            EXPECT_EQ(glyph, "0 0 d0\n") << name;
    }
    // Looked at once: the same page again has nothing left to empty.
    EXPECT_FALSE(guard.disarm(pages.front()));
}

TEST(PDFInputLimitsTest, OnlyAPageThatCanDrawLongOverManyOperationsIsToBeStoppedBetweenThem)
{
    // Each page of one content stream (compressed to under a kilobyte) and
    // Helvetica as /F1.
    // `resources`, `objects` (from 6 on) and `pageKeys` add to the page's.
    const auto mayDrawLong = [](const QByteArray& content, const QByteArray& resources = {},
                                const QList<QByteArray>& objects = {}, const QByteArray& pageKeys = {}) {
        const QByteArray pdf = makeRawTestPDF(
            QList<QByteArray>{"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                              "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 5 0 R >> "
                                  + resources + " >> /Contents 4 0 R " + pageKeys + " >>",
                              flateStream(content), "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"}
            + objects);
        QPDF qpdf;
        qpdf.processMemoryFile("page", pdf.constData(), size_t(pdf.size()));
        std::vector<QPDFPageObjectHelper> pages = QPDFPageDocumentHelper(qpdf).getAllPages();
        bool result = false;
        PDFWorkTally().checkPage(pages.at(0), &result);
        return result;
    };
    // A page of text and a few rules, as a manual's, draws quickly.
    QByteArray text = "0 0 612 1 re f 72 700 m 540 700 l S\n";
    for (int line = 0; line < 60; ++line)
        text += "BT /F1 10 Tf 1 0 0 1 72 " + QByteArray::number(760 - 12 * line) + " Tm (A line of the manual) Tj ET\n";
    EXPECT_FALSE(mayDrawLong("q 1 0 0 1 0 0 cm\n" + text + "Q\n"));
    // Thousands of dashed strokes, or of glyphs each as large as the page,
    // in under 64 KB: each operation is quick, all of them are not.
    EXPECT_TRUE(mayDrawLong(text + QByteArray("[0.01] 0 d 0 0 m 612 792 l S\n").repeated(2000)));
    EXPECT_TRUE(mayDrawLong("BT /F1 1500 Tf -200 -200 Td " + QByteArray("(W) Tj\n").repeated(4500) + "ET\n"));
    EXPECT_TRUE(mayDrawLong("100 0 0 100 0 0 cm BT /F1 15 Tf " + QByteArray("(W) Tj\n").repeated(4500) + "ET\n"));
    // Glyphs stroked may be dashed.
    EXPECT_TRUE(mayDrawLong("[0.01] 0 d BT /F1 10 Tf 1 Tr " + QByteArray("(W) Tj\n").repeated(4500) + "ET\n"));

    // The page cut to its own size draws as quickly.
    EXPECT_FALSE(mayDrawLong("0 0 612 792 re W n\n" + text));
    // A few fills cut by a clip of thousands of crossing segments: each
    // fill is cut anew.
    QByteArray crossing = "q 10 10 m\n";
    for (int i = 0; i < 5500; ++i)
        crossing += QByteArray::number(10 + (i * 379) % 590) + ' ' + QByteArray::number(10 + (i * 613) % 770) + " l\n";
    crossing += "h W n\n";
    for (int i = 0; i < 60; ++i)
        crossing += QByteArray::number(0.3 + (i % 10) / 20.0) + " g 0 0 612 792 re f\n";
    crossing += "Q BT /F1 18 Tf 72 40 Td (A line under the fills) Tj ET\n";
    ASSERT_LT(crossing.size(), PDFWorkTally::kQuickDrawingContent);
    EXPECT_TRUE(mayDrawLong(crossing));
    // The same clip taken by the even-odd rule.
    QByteArray crossingEvenOdd = crossing;
    crossingEvenOdd.replace("h W n", "h W* n");
    ASSERT_NE(crossingEvenOdd, crossing);
    EXPECT_TRUE(mayDrawLong(crossingEvenOdd));

    // A page of a few lines whose annotation's appearance fills thousands
    // of paths, given alone or as one of its states, in more content than a
    // quick page draws or in less.
    for (const int paths : {10000, 3000}) {
        QByteArray filled;
        for (int i = 0; i < paths; ++i)
            filled += QByteArray::number(i % 600) + ' ' + QByteArray::number(i % 780) + " m 9 9 l f\n";
        const QList<QByteArray> appearance{
            flateStream(filled, "/Type /XObject /Subtype /Form /BBox [0 0 612 792]")};
        ASSERT_EQ(paths < 4000, filled.size() < PDFWorkTally::kQuickDrawingContent) << paths;
        EXPECT_TRUE(mayDrawLong(text, {}, appearance,
                                "/Annots [<< /Type /Annot /Subtype /Square /Rect [0 0 612 792] /AP << /N 6 0 R >> >>]"))
            << paths;
        EXPECT_TRUE(mayDrawLong(text, {}, appearance,
                                "/Annots [<< /Type /Annot /Subtype /Widget /FT /Btn /Rect [0 0 612 792] /AS /On "
                                "/AP << /N << /On 6 0 R >> >> >>]"))
            << paths;
    }
    // Without them the page draws quickly.
    EXPECT_FALSE(mayDrawLong(text, {}, {}, "/Annots [<< /Type /Annot /Subtype /Square /Rect [0 0 612 792] >>]"));

    // A radial shading over 32 colourants, whose colours each cost
    // thousands of calculator steps, by sh or as a pattern.
    QByteArray colourants;
    for (int i = 0; i < 32; ++i)
        colourants += "/C" + QByteArray::number(i) + ' ';
    const QByteArray ranges = QByteArray("0 1 ").repeated(32);
    QByteArray program = "{";
    for (int i = 0; i < 32; ++i)
        program += " dup 0.9 mul";
    program += QByteArray(" dup sin add 2 div").repeated(1000) + " pop }";
    const QList<QByteArray> radial{
        "<< /ShadingType 3 /ColorSpace [/DeviceN [" + colourants
            + "] /DeviceRGB 8 0 R] /Coords [306 396 0 306 396 500] /Extend [true true] /Function 7 0 R >>",
        flateStream(program, "/FunctionType 4 /Domain [0 1] /Range [" + ranges + "]"),
        flateStream("{ " + QByteArray("add ").repeated(29) + "}",
                    "/FunctionType 4 /Domain [" + ranges + "] /Range [0 1 0 1 0 1]")};
    const QByteArray line = "BT /F1 24 Tf 72 720 Td (A shaded page) Tj ET\n";
    EXPECT_TRUE(mayDrawLong("q /S0 sh Q\n" + line, "/Shading << /S0 6 0 R >>", radial));
    EXPECT_TRUE(mayDrawLong("/Pattern cs /P0 scn 0 0 612 792 re f\n" + line,
                            "/Pattern << /P0 << /PatternType 2 /Shading 6 0 R >> >>", radial));
    // One of two colours costs nothing to draw.
    const QList<QByteArray> plain{"<< /ShadingType 2 /ColorSpace /DeviceRGB /Coords [0 0 612 0] /Function 7 0 R >>",
                                  "<< /FunctionType 2 /Domain [0 1] /C0 [1 0 0] /C1 [0 0 1] /N 1 >>"};
    EXPECT_FALSE(mayDrawLong("q /S0 sh Q\n" + line, "/Shading << /S0 6 0 R >>", plain));
}
