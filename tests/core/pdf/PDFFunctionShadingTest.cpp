// The rewriting of function-based shadings poppler would draw without end:
// what their functions cost to read and evaluate, and what is left of a
// shading whose functions poppler would refuse.

#include "core/fonts/TestFonts.h"
#include "core/support/TestPDF.h"
#include "export/PDFExport.h"
#include "pdf/PDFCancel.h"
#include "pdf/PDFDocument.h"
#include "pdf/PDFFunction.h"
#include "pdf/PDFFunctionShading.h"
#include "pdf/PDFImport.h"
#include "pdf/PDFInputLimits.h"
#include "render/PageRenderer.h"

#include <gtest/gtest.h>

#define POINTERHOLDER_TRANSITION 4
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>

#include <QImage>
#include <QPainter>

#include <memory>
#include <string>

using namespace zelvane;
using namespace zelvane::testing;

namespace {

QByteArray stream(const QByteArray& data, const QByteArray& keys)
{
    return "<< /Length " + QByteArray::number(data.size()) + ' ' + keys + " >>\nstream\n" + data + "\nendstream";
}

// A page drawing the shadings `shadings` (objects from 5 on, each named /S
// and its index), with `more` objects after them.
QByteArray shadingPage(const QList<QByteArray>& shadings, const QList<QByteArray>& more)
{
    QByteArray names;
    QByteArray content;
    for (qsizetype i = 0; i < shadings.size(); ++i) {
        names += "/S" + QByteArray::number(i) + ' ' + QByteArray::number(5 + i) + " 0 R ";
        content += "q /S" + QByteArray::number(i) + " sh Q\n";
    }
    QList<QByteArray> objects{"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                              "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R "
                              "/Resources << /Shading << " + names + ">> >> >>",
                              stream(content, {})};
    objects += shadings;
    objects += more;
    return makeRawTestPDF(objects);
}

// A function-based shading turned by 45° (poppler's cells would never end)
// over `matrixScale` units a side, drawing with `function`.
QByteArray turnedShading(const QByteArray& function, double matrixScale = 141.42,
                         const QByteArray& space = "/DeviceRGB")
{
    const QByteArray s = QByteArray::number(matrixScale, 'f', 2);
    return "<< /ShadingType 1 /ColorSpace " + space + " /Domain [0 1 0 1] /Matrix [" + s + ' ' + s + " -" + s + ' '
           + s + " 300 300] /Function " + function + " >>";
}

class ShadingFile {
public:
    // qpdf reads `bytes` as it needs them: they are kept.
    explicit ShadingFile(const QByteArray& bytes) : m_bytes(bytes)
    {
        m_pdf.setSuppressWarnings(true);
        m_pdf.processMemoryFile("shadings", m_bytes.constData(), size_t(m_bytes.size()));
        m_page = std::make_unique<QPDFPageObjectHelper>(QPDFPageDocumentHelper(m_pdf).getAllPages().front());
    }
    QPDFPageObjectHelper& page() { return *m_page; }
    QPDFObjectHandle object(int number) { return m_pdf.getObjectByID(number, 0); }
    // The shading the page now draws as /S`index`.
    QPDFObjectHandle shading(int index)
    {
        return m_page->getAttribute("/Resources", false).getKey("/Shading").getKey("/S" + std::to_string(index));
    }

private:
    QByteArray m_bytes;
    QPDF m_pdf;
    std::unique_ptr<QPDFPageObjectHelper> m_page;
};

// The decoded bytes of a lattice written instead of a shading.
size_t latticeBytes(QPDFObjectHandle lattice)
{
    return lattice.isStream() ? lattice.getStreamData(qpdf_dl_generalized)->getSize() : 0;
}

bool isLattice(QPDFObjectHandle shading)
{
    return shading.isStream() && shading.getDict().getKey("/ShadingType").isInteger()
           && shading.getDict().getKey("/ShadingType").getIntValue() == 5;
}

// 12 parts naming one function of 12 parts naming one function …, 8 levels
// deep, over an exponential function: a tree of 12^8 functions in 9 objects.
QList<QByteArray> stitchingLattice(int firstObject)
{
    QByteArray bounds;
    QByteArray encode;
    for (int i = 1; i < 12; ++i)
        bounds += QByteArray::number(i / 12.0) + ' ';
    for (int i = 0; i < 12; ++i)
        encode += "0 1 ";
    QList<QByteArray> objects;
    for (int level = 0; level < 8; ++level) {
        QByteArray parts;
        for (int i = 0; i < 12; ++i)
            parts += QByteArray::number(firstObject + level + 1) + " 0 R ";
        objects.append("<< /FunctionType 3 /Domain [0 1] /Functions [" + parts + "] /Bounds [" + bounds
                       + "] /Encode [" + encode + "] >>");
    }
    objects.append("<< /FunctionType 2 /Domain [0 1] /C0 [0] /C1 [1] /N 1 >>");
    return objects;
}

// A calculator program of about `steps` steps giving three outputs.
QByteArray longProgram(int steps)
{
    QByteArray program = "{ add 2 div";
    for (int i = 0; i < steps / 2; ++i)
        program += i % 2 ? " 1 add" : " 2 div";
    return program + " dup dup }";
}

}  // namespace

TEST(PDFFunctionShadingTest, SharedFunctionsAreReadOnceAndEveryUseIsPaidForFromOneBudget)
{
    // A stitching lattice of 12^8 functions in 9 objects is read as 9.
    {
        ShadingFile file(shadingPage({turnedShading("6 0 R", 141.42, "/DeviceGray")}, stitchingLattice(6)));
        PDFFunctionReader reader(1'000'000);
        const std::shared_ptr<const PDFFunction> function = reader.read(file.object(6));
        ASSERT_TRUE(function);
        EXPECT_EQ(reader.objectsRead(), 9);
        EXPECT_EQ(function->height(), 8);
        // Evaluating it takes one path down, not the tree.
        EXPECT_LE(function->cost(), 20);
        double in = 0.3;
        double out = -1;
        function->evaluate(&in, &out);
        EXPECT_GE(out, 0);
        EXPECT_LE(out, 1);
        // Named one level deeper than it can go, it is refused.
        EXPECT_FALSE(reader.read(file.object(6), 1));
    }

    // Three shadings sharing one long calculator: the calculator is read
    // once, each shading's lattice is paid for as it is evaluated, and the
    // one the budget left cannot pay for in full is drawn in larger cells.
    {
        const QByteArray program =
            stream(longProgram(2000), "/FunctionType 4 /Domain [0 1 0 1] /Range [0 1 0 1 0 1]");
        ShadingFile file(shadingPage({turnedShading("8 0 R"), turnedShading("8 0 R"), turnedShading("8 0 R")}, {program}));
        // Each shading's lattice is 21 × 21 vertices.
        const qint64 eachShading = 21 * 21 * PDFFunctionReader().read(file.object(8))->cost();
        EXPECT_GT(eachShading, 21 * 21 * 2000);
        FunctionShadingGuard guard(nullptr, 2 * eachShading + 100'000);
        EXPECT_TRUE(guard.disarm(file.page()));
        EXPECT_EQ(guard.functions().objectsRead(), 1);
        EXPECT_TRUE(isLattice(file.shading(0)));
        EXPECT_GT(latticeBytes(file.shading(0)), 0u);
        EXPECT_GT(latticeBytes(file.shading(1)), 0u);
        EXPECT_TRUE(isLattice(file.shading(2)));
        EXPECT_GT(latticeBytes(file.shading(2)), 0u);
        EXPECT_LT(latticeBytes(file.shading(2)), latticeBytes(file.shading(0)));
        EXPECT_LT(guard.functions().evaluatingLeft(), eachShading);
        // The reading of functions has its budget whole for what follows.
        EXPECT_GT(guard.functions().left(), 2 * eachShading);
    }

    // A guard whose import was given up before it began reads nothing.
    {
        const QByteArray program =
            stream(longProgram(2000), "/FunctionType 4 /Domain [0 1 0 1] /Range [0 1 0 1 0 1]");
        ShadingFile file(shadingPage({turnedShading("6 0 R")}, {program}));
        PDFCancel cancel;
        cancel.cancel();
        FunctionShadingGuard guard(&cancel);
        EXPECT_FALSE(guard.disarm(file.page()));
        EXPECT_EQ(guard.functions().objectsRead(), 0);
        EXPECT_TRUE(file.shading(0).isDictionary());
    }
}

TEST(PDFFunctionShadingTest, AShadingPopplerWouldRefuseOrThatIsHugeStaysSmall)
{
    const QByteArray plain = stream("{ 2 copy mul }", "/FunctionType 4 /Domain [0 1 0 1] /Range [0 1 0 1 0 1]");
    // Samples too few for the size stated: refused, without reading past them.
    const QByteArray shortSamples = stream(QByteArray(10, '\x7f'), "/FunctionType 0 /Domain [0 1 0 1] "
                                                                   "/Range [0 1 0 1 0 1] /Size [256 256] "
                                                                   "/BitsPerSample 8");
    // One output where the colour space has three.
    const QByteArray oneOutput = stream("{ pop }", "/FunctionType 4 /Domain [0 1 0 1] /Range [0 1]");
    ShadingFile file(shadingPage({turnedShading("9 0 R", 1.0e6), turnedShading("10 0 R"), turnedShading("11 0 R"),
                                  turnedShading("[9 0 R 11 0 R]")},
                                 {plain, shortSamples, oneOutput}));
    PDFFunctionReader reader;
    EXPECT_FALSE(reader.read(file.object(10)));
    EXPECT_TRUE(reader.read(file.object(9)));

    FunctionShadingGuard guard;
    EXPECT_TRUE(guard.disarm(file.page()));
    // A million units a side is drawn in at most 128 cells a side.
    ASSERT_TRUE(isLattice(file.shading(0)));
    QPDFObjectHandle perRow = file.shading(0).getDict().getKey("/VerticesPerRow");
    ASSERT_TRUE(perRow.isInteger());
    EXPECT_LE(perRow.getIntValue(), 129);
    EXPECT_GT(latticeBytes(file.shading(0)), 0u);
    EXPECT_LE(latticeBytes(file.shading(0)), size_t(129 * 129 * (8 + 3 * 2)));
    // Shadings poppler draws nothing of draw nothing.
    for (int i = 1; i < 4; ++i) {
        ASSERT_TRUE(isLattice(file.shading(i))) << i;
        EXPECT_EQ(latticeBytes(file.shading(i)), 0u) << i;
    }
}

TEST(PDFFunctionShadingTest, TheFunctionsOfEveryShadingAndColourArePaidForAsPopplerReadsThem)
{
    // Every shading, pattern, transfer function and tint transform below
    // names the stitching lattice (object 20 on): 12^8 functions for a
    // reader that reads each part anew.
    const QByteArray lattice = "20 0 R";
    const QByteArray axial = "<< /ShadingType 2 /ColorSpace /DeviceGray /Coords [0 0 612 792] /Function " + lattice + " >>";
    const QByteArray radial =
        "<< /ShadingType 3 /ColorSpace /DeviceGray /Coords [306 396 0 306 396 300] /Function " + lattice + " >>";
    const QByteArray mesh = stream(QByteArray(18, '\x40'), "/ShadingType 4 /ColorSpace /DeviceGray /BitsPerCoordinate 8 "
                                                            "/BitsPerComponent 8 /BitsPerFlag 8 /Decode [0 612 0 792 0 1] "
                                                            "/Function " + lattice);
    const QByteArray plain = "<< /ShadingType 2 /ColorSpace /DeviceGray /Coords [0 0 612 0] "
                             "/Function << /FunctionType 2 /Domain [0 1] /C0 [0] /C1 [1] /N 1 >> >>";
    // A radial shading over 32 colourants whose colours each take thousands
    // of steps: more than the budget, as often as poppler evaluates them.
    QByteArray colourants;
    for (int i = 0; i < 32; ++i)
        colourants += "/C" + QByteArray::number(i) + ' ';
    QByteArray manyOutputs = "{";
    for (int i = 0; i < 32; ++i)
        manyOutputs += " dup 0.9 mul";
    manyOutputs += QByteArray(" dup sin add 2 div").repeated(2000) + " pop }";
    QByteArray ranges = QByteArray("0 1 ").repeated(32);
    const QByteArray costly = "<< /ShadingType 3 /ColorSpace [/DeviceN [" + colourants
                              + "] /DeviceRGB 14 0 R] /Coords [306 396 0 306 396 300] /Function 13 0 R >>";
    const QByteArray costlyFunction = stream(manyOutputs, "/FunctionType 4 /Domain [0 1] /Range [" + ranges + "]");
    const QByteArray tint = stream("{ " + QByteArray("add ").repeated(29) + "}",
                                   "/FunctionType 4 /Domain [" + ranges + "] /Range [0 1 0 1 0 1]");
    // Objects 5 to 9: the shadings; 10: a soft mask's group; 11, 12: spare.
    QList<QByteArray> objects{
        "<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R /Resources << "
        "/Shading << /S0 5 0 R /S1 6 0 R /S2 7 0 R /S3 8 0 R /S4 9 0 R >> "
        "/Pattern << /P0 << /PatternType 2 /Shading " + axial + " >> >> "
        "/ExtGState << /G0 << /TR " + lattice + " >> /G1 << /TR2 [" + lattice + ' ' + lattice + ' ' + lattice + ' '
            + lattice + "] >> /G2 << /SMask << /S /Luminosity /G 10 0 R /TR " + lattice + " >> >> >> "
        "/ColorSpace << /CS0 [/Separation /Spot /DeviceGray " + lattice + "] >> >> >>",
        stream("q /S0 sh Q q /S1 sh Q q /S2 sh Q q /S3 sh Q q /S4 sh Q /G0 gs /G1 gs /G2 gs /CS0 cs 1 scn "
               "/Pattern cs /P0 scn 0 0 612 792 re f",
               {}),
        axial, radial, mesh, plain, costly,
        // The soft mask draws a shading of its own.
        stream("/M sh", "/Type /XObject /Subtype /Form /BBox [0 0 612 792] /Group << /S /Transparency /CS "
                        "/DeviceGray >> /Resources << /Shading << /M " + radial + " >> >>"),
        "<< >>", "<< >>", costlyFunction, tint, "<< >>", "<< >>", "<< >>", "<< >>", "<< >>"};
    objects += stitchingLattice(20);
    ShadingFile file(makeRawTestPDF(objects));
    QPDFObjectHandle resources = file.page().getAttribute("/Resources", false);

    FunctionShadingGuard guard;
    EXPECT_TRUE(guard.disarm(file.page()));
    // The lattice is read once, as 9 objects, and its uses are refused
    // without taking anything from the budget.
    EXPECT_LE(guard.functions().objectsRead(), 9 + 3);
    EXPECT_GT(guard.functions().left(), PDFFunctionReader::kBudget - 1'000'000);
    // The shadings over it draw nothing, wherever they are drawn from.
    for (int i : {0, 1, 2, 4}) {
        ASSERT_TRUE(isLattice(file.shading(i))) << i;
        EXPECT_EQ(latticeBytes(file.shading(i)), 0u) << i;
    }
    QPDFObjectHandle patterned = resources.getKey("/Pattern").getKey("/P0").getKey("/Shading");
    EXPECT_TRUE(isLattice(patterned));
    EXPECT_EQ(latticeBytes(patterned), 0u);
    QPDFObjectHandle masked = file.object(10).getDict().getKey("/Resources").getKey("/Shading").getKey("/M");
    EXPECT_TRUE(isLattice(masked));
    // A shading whose functions cost little draws as it is.
    EXPECT_TRUE(file.shading(3).isDictionary());
    EXPECT_EQ(file.shading(3).getKey("/ShadingType").getIntValue(), 2);
    // Transfer functions become the identity; the tint transform a stand-in
    // giving the alternate space's one component.
    QPDFObjectHandle states = resources.getKey("/ExtGState");
    EXPECT_TRUE(states.getKey("/G0").getKey("/TR").isNameAndEquals("/Identity"));
    EXPECT_TRUE(states.getKey("/G1").getKey("/TR2").isNameAndEquals("/Identity"));
    EXPECT_TRUE(states.getKey("/G2").getKey("/SMask").getKey("/TR").isNameAndEquals("/Identity"));
    QPDFObjectHandle standIn = resources.getKey("/ColorSpace").getKey("/CS0").getArrayItem(3);
    ASSERT_TRUE(standIn.isStream());
    const std::shared_ptr<const PDFFunction> zero = PDFFunctionReader().read(standIn);
    ASSERT_TRUE(zero);
    EXPECT_EQ(zero->inputCount(), 1);
    EXPECT_EQ(zero->outputCount(), 1);
    EXPECT_LE(zero->cost(), 4);

    // Looked at once: the page again has nothing left to rewrite.
    EXPECT_FALSE(guard.disarm(file.page()));
}

namespace {

// A calculator giving three colour components of its one input, each a
// ramp run through a few steps of easing (about 130 steps in all).
QByteArray easedRamp()
{
    QByteArray program = "{";
    for (int component = 0; component < 3; ++component) {
        program += component < 2 ? " dup" : "";
        program += " " + QByteArray::number(0.2 + 0.3 * component) + " mul 0.1 add";
        for (int i = 0; i < 9; ++i)
            program += " 0.98 mul 0.01 add";
        program += component < 2 ? " exch" : "";
    }
    return program + " }";
}

// `pages` pages of 200 × 150 points, each with 12 boxes of 40 points
// filled by axial shadings cut by a clip rectangle, as chart producers
// write them: in turn over an exponential function, a calculator, a
// sampled function and a stitching function, each shading and function an
// object of its own.
QByteArray shadedBoxes(int pages)
{
    QList<QByteArray> objects{"<< /Type /Catalog /Pages 2 0 R >>", {}};
    QByteArray kids;
    QByteArray samples;
    for (int i = 0; i < 16; ++i)
        samples += char(200 - 10 * i) + QByteArray(1, char(40 + 8 * i)) + char(30 + 12 * i);
    for (int p = 0; p < pages; ++p) {
        const int page = int(objects.size()) + 1;
        kids += QByteArray::number(page) + " 0 R ";
        QByteArray names;
        QByteArray content;
        QList<QByteArray> more;
        const int first = page + 2;
        for (int i = 0; i < 12; ++i) {
            const int shading = first + 2 * i;
            const int x = 10 + 48 * (i % 4), y = 5 + 48 * (i / 4);
            const QByteArray box = QByteArray::number(x) + ' ' + QByteArray::number(y);
            names += "/Sh" + QByteArray::number(i) + ' ' + QByteArray::number(shading) + " 0 R ";
            content += "q " + box + " 40 40 re W n /Sh" + QByteArray::number(i) + " sh Q\n";
            more.append("<< /ShadingType 2 /ColorSpace /DeviceRGB /Coords [" + box + ' '
                        + QByteArray::number(x + 40) + ' ' + QByteArray::number(y + 40) + "] /Function "
                        + QByteArray::number(shading + 1) + " 0 R /Extend [true true] >>");
            switch (i % 4) {
            case 0:
                more.append("<< /FunctionType 2 /Domain [0 1] /C0 [0.9 0.3 0.1] /C1 [0.1 0.4 0.8] /N 1 >>");
                break;
            case 1:
                more.append(stream(easedRamp(), "/FunctionType 4 /Domain [0 1] /Range [0 1 0 1 0 1]"));
                break;
            case 2:
                more.append(stream(samples, "/FunctionType 0 /Domain [0 1] /Range [0 1 0 1 0 1] /Size [16] "
                                            "/BitsPerSample 8"));
                break;
            default:
                more.append("<< /FunctionType 3 /Domain [0 1] /Functions [<< /FunctionType 2 /Domain [0 1] "
                            "/C0 [0.8 0.1 0.2] /C1 [0.5 0.5 0.1] /N 1 >> << /FunctionType 2 /Domain [0 1] "
                            "/C0 [0.5 0.5 0.1] /C1 [0.1 0.2 0.7] /N 2 >>] /Bounds [0.5] /Encode [0 1 0 1] >>");
                break;
            }
        }
        objects.append("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 150] /Contents "
                       + QByteArray::number(page + 1) + " 0 R /Resources << /Shading << " + names + ">> >> >>");
        objects.append(stream(content, {}));
        objects += more;
    }
    objects[1] = "<< /Type /Pages /Kids [" + kids + "] /Count " + QByteArray::number(pages) + " >>";
    return makeRawTestPDF(objects);
}

// The boxes of `page` (a picture of the page at 1 pixel a point) drawn
// white, by the pixel at their middle.
int whiteBoxes(const QImage& drawn)
{
    QImage page(drawn.size(), QImage::Format_RGB32);
    page.fill(Qt::white);
    QPainter(&page).drawImage(0, 0, drawn);
    int white = 0;
    for (int i = 0; i < 12; ++i) {
        const QRgb middle = page.pixel(30 + 48 * (i % 4), 150 - (25 + 48 * (i / 4)));
        white += qRed(middle) > 245 && qGreen(middle) > 245 && qBlue(middle) > 245 ? 1 : 0;
    }
    return white;
}

// Imports and exports need Qt's fonts.
class PDFShadedDocumentTest : public FontTestBase {};

}  // namespace

TEST_F(PDFShadedDocumentTest, ALongDocumentOfOrdinaryShadingsIsDrawnWholeAndExportedWhole)
{
    // Past the page where one budget for the whole document, paying for
    // every drawing of every shading, ran out.
    constexpr int kPages = 14;
    const QByteArray pdf = shadedBoxes(kPages);
    {
        FunctionShadingGuard guard;
        ShadingFile file(pdf);
        QPDF whole;
        whole.setSuppressWarnings(true);
        whole.processMemoryFile("boxes", pdf.constData(), size_t(pdf.size()));
        for (QPDFPageObjectHelper& page : QPDFPageDocumentHelper(whole).getAllPages()) {
            bool leftOut = true;
            EXPECT_FALSE(guard.disarm(page, &leftOut));
            EXPECT_FALSE(leftOut);
        }
    }

    PDFCodec::PDFImportReport report;
    const VectorDocument document =
        PDFCodec::importPDF(pdf, QStringLiteral("Boxes"), std::nullopt, 1, {}, {}, &report);
    ASSERT_EQ(document.pages.size(), kPages);
    EXPECT_TRUE(report.leftOutPages.isEmpty());
    EXPECT_TRUE(PDFCodec::partsLeftOutNote(report.leftOutPages).isEmpty());
    std::unique_ptr<PDFDocument> shown = PDFDocument::open(pdf);
    ASSERT_TRUE(shown);
    const QByteArray exported = PDFCodec::exportPDF(document);
    std::unique_ptr<PDFDocument> written = PDFDocument::open(exported);
    ASSERT_TRUE(written);
    ASSERT_EQ(written->pageCount(), kPages);
    for (int i = 0; i < kPages; ++i) {
        EXPECT_EQ(whiteBoxes(shown->renderPage(i, 1.0)), 0) << "page " << i + 1 << " as shown";
        EXPECT_EQ(whiteBoxes(written->renderPage(i, 1.0)), 0) << "page " << i + 1 << " as exported";
    }
    // The export writes the file's own shadings, none of them emptied.
    QPDF output;
    output.setSuppressWarnings(true);
    output.processMemoryFile("exported", exported.constData(), size_t(exported.size()));
    int axial = 0;
    for (QPDFObjectHandle object : output.getAllObjects()) {
        QPDFObjectHandle keys = object.isStream() ? object.getDict() : object;
        if (keys.isDictionary() && keys.getKey("/ShadingType").isInteger()) {
            EXPECT_EQ(keys.getKey("/ShadingType").getIntValue(), 2);
            ++axial;
        }
    }
    EXPECT_EQ(axial, 12 * kPages);
    // The last page's picture, as the PNG export draws it.
    const std::optional<QByteArray> png = PDFCodec::renderPagePNG(document.pages.back(), 1.0);
    ASSERT_TRUE(png);
    EXPECT_EQ(whiteBoxes(QImage::fromData(*png)), 0);
}

TEST_F(PDFShadedDocumentTest, ADeviceNShadingOfNineColourantsIsDrawnAndExported)
{
    // One calculator of 8 steps gives the nine colourants; the tint
    // transform takes the nine to CMYK.
    QByteArray colourants;
    QByteArray ranges;
    for (int i = 0; i < 9; ++i) {
        colourants += "/Ink" + QByteArray::number(i) + ' ';
        ranges += "0 1 ";
    }
    const QByteArray tint = stream("{ pop pop pop pop pop 4 1 roll 0.5 mul 4 1 roll }",
                                   "/FunctionType 4 /Domain [" + ranges + "] /Range [0 1 0 1 0 1 0 1]");
    const QByteArray ramp = stream("{ dup dup dup dup dup dup dup 0 0 }",
                                   "/FunctionType 4 /Domain [0 1] /Range [" + ranges + "]");
    const QByteArray pdf = makeRawTestPDF(QList<QByteArray>{
        "<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
         "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 150] /Contents 4 0 R "
         "/Resources << /Shading << /Sh0 5 0 R >> >> >>",
         stream("q 10 10 180 130 re W n /Sh0 sh Q", {}),
         "<< /ShadingType 2 /ColorSpace [/DeviceN [" + colourants + "] /DeviceCMYK 6 0 R] /Coords [10 0 190 0] "
         "/Function 7 0 R /Extend [true true] >>",
         tint, ramp});
    std::unique_ptr<PDFDocument> shown = PDFDocument::open(pdf);
    ASSERT_TRUE(shown);
    const VectorDocument document = PDFCodec::importPDF(pdf, QStringLiteral("Inks"), std::nullopt);
    ASSERT_EQ(document.pages.size(), 1);
    std::unique_ptr<PDFDocument> written = PDFDocument::open(PDFCodec::exportPDF(document));
    ASSERT_TRUE(written);
    for (const PDFDocument* each : {shown.get(), written.get()}) {
        const QImage drawn = each->renderPage(0, 1.0).convertToFormat(QImage::Format_RGB32);
        // Towards the right end the inks are strong: far from white.
        const QRgb right = drawn.pixel(170, 75);
        EXPECT_LT(qRed(right) + qGreen(right) + qBlue(right), 600) << std::hex << right;
        const QRgb left = drawn.pixel(20, 75);
        EXPECT_NE(left, right);
    }
}

TEST(PDFFunctionShadingTest, AFunctionNamingItselfIsRefused)
{
    // 9 names itself; 10 names 11, which names 10 again one level down;
    // 12 names 13 twice (no cycle), over an exponential function.
    const QByteArray part = "<< /FunctionType 2 /Domain [0 1] /C0 [0 0 0] /C1 [1 1 1] /N 1 >>";
    ShadingFile file(shadingPage(
        {"<< /ShadingType 2 /ColorSpace /DeviceRGB /Coords [0 0 612 0] /Function 9 0 R >>",
         "<< /ShadingType 2 /ColorSpace /DeviceRGB /Coords [0 0 612 0] /Function 10 0 R >>",
         "<< /ShadingType 2 /ColorSpace /DeviceRGB /Coords [0 0 612 0] /Function 12 0 R >>", "<< >>"},
        {"<< /FunctionType 3 /Domain [0 1] /Functions [9 0 R 14 0 R] /Bounds [0.5] /Encode [0 1 0 1] >>",
         "<< /FunctionType 3 /Domain [0 1] /Functions [14 0 R 11 0 R] /Bounds [0.5] /Encode [0 1 0 1] >>",
         "<< /FunctionType 3 /Domain [0 1] /Functions [10 0 R] /Bounds [] /Encode [0 1] >>",
         "<< /FunctionType 3 /Domain [0 1] /Functions [13 0 R 13 0 R] /Bounds [0.5] /Encode [0 1 0 1] >>",
         "<< /FunctionType 3 /Domain [0 1] /Functions [14 0 R] /Bounds [] /Encode [0 1] >>", part}));
    {
        PDFFunctionReader reader;
        EXPECT_FALSE(reader.read(file.object(9)));
        // Refused where it names itself, not read again level after level.
        EXPECT_LE(reader.objectsRead(), 2);
    }
    {
        PDFFunctionReader reader;
        EXPECT_FALSE(reader.read(file.object(10)));
        EXPECT_FALSE(reader.read(file.object(11)));
        EXPECT_LE(reader.objectsRead(), 4);
    }
    {
        PDFFunctionReader reader;
        const std::shared_ptr<const PDFFunction> shared = reader.read(file.object(12));
        ASSERT_TRUE(shared);
        EXPECT_EQ(shared->treeSize(), 5);
    }
    // The shadings over a function naming itself are left out of the
    // picture, and said to be; the other draws as it is.
    FunctionShadingGuard guard;
    bool leftOut = false;
    EXPECT_TRUE(guard.disarm(file.page(), &leftOut));
    EXPECT_TRUE(leftOut);
    EXPECT_TRUE(isLattice(file.shading(0)));
    EXPECT_TRUE(isLattice(file.shading(1)));
    EXPECT_TRUE(file.shading(2).isDictionary());
    // Put back for a copy that is written, not drawn.
    guard.putBackLeftOut();
    EXPECT_TRUE(file.shading(0).isDictionary());
    EXPECT_TRUE(file.shading(1).isDictionary());
}
