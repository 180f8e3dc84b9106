// The rewriting of function-based shadings poppler would draw without end:
// what their functions cost to read and evaluate, and what is left of a
// shading whose functions poppler would refuse.

#include "core/support/TestPDF.h"
#include "pdf/PDFCancel.h"
#include "pdf/PDFFunction.h"
#include "pdf/PDFFunctionShading.h"
#include "pdf/PDFInputLimits.h"

#include <gtest/gtest.h>

#define POINTERHOLDER_TRANSITION 4
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>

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
    // one the budget left cannot pay for draws nothing.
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
        EXPECT_EQ(latticeBytes(file.shading(2)), 0u);
        EXPECT_LT(guard.functions().left(), eachShading);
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
