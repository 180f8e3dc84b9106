#pragma once

// A page as the export renderer draws it, as poppler draws a PDF's page,
// and how strongly two pictures of a page differ, for the tests that compare
// edited PDF text with the print and exported pages with their originals.

#include "core/support/ProgramOutput.h"
#include "model/VectorPage.h"
#include "export/PDFExport.h"
#include "render/PageRenderer.h"

#include <QFile>
#include <QImage>
#include <QPainter>
#include <QRectF>
#include <QTemporaryDir>
#include <cstdlib>

namespace zelvane::testing {

// The page drawn by the export renderer at `scale` pixels per point, over
// its filtered backdrop as the PNG export draws it.
inline QImage exportedPicture(const VectorPage& page, double scale)
{
    QImage image(QSize(qRound(page.width * scale), qRound(page.height * scale)), QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.scale(scale, scale);
    const std::optional<QByteArray> filtered = PDFCodec::filteredBackdropPDF(page);
    PDFCodec::renderPage(page, painter, PDFCodec::BackdropDrawing::raster, filtered ? &*filtered : nullptr);
    return image;
}

// A picture as it shows on white paper: an exported page no longer paints
// white paper of its own under the original page.
inline QImage onWhite(const QImage& image)
{
    QImage flat(image.size(), QImage::Format_RGB32);
    flat.fill(Qt::white);
    QPainter(&flat).drawImage(0, 0, image);
    return flat;
}

// The share of the pixels of `area` (page points, pictures at `scale`
// pixels per point) that differ by more than half the grey range.
inline double strongShare(const QImage& a, const QImage& b, const QRectF& area, double scale)
{
    const QRect pixels(QPoint(int(area.left() * scale), int(area.top() * scale)),
                       QPoint(int(area.right() * scale), int(area.bottom() * scale)));
    int strong = 0;
    for (int y = pixels.top(); y <= pixels.bottom(); ++y) {
        for (int x = pixels.left(); x <= pixels.right(); ++x) {
            if (std::abs(qGray(a.pixel(x, y)) - qGray(b.pixel(x, y))) > 127)
                ++strong;
        }
    }
    return double(strong) / double(pixels.width() * pixels.height());
}

// Poppler's own drawing of the first page of `pdf` (pdftoppm, as a reader
// of the file sees it) at `dpi`, on white, with its annotations unless
// `withAnnotations` is false; a null image when it cannot be made.
inline QImage popplerDrawing(const QByteArray& pdf, int dpi = 72, bool withAnnotations = true)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("page.pdf"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return {};
    file.write(pdf);
    file.close();
    QStringList arguments{QStringLiteral("-r"), QString::number(dpi), QStringLiteral("-f"), QStringLiteral("1"),
                          QStringLiteral("-l"), QStringLiteral("1"), QStringLiteral("-png"), QStringLiteral("-singlefile")};
    if (!withAnnotations)
        arguments.append(QStringLiteral("-hide-annotations"));
    const QByteArray png = programOutput(QStringLiteral("pdftoppm"), arguments + QStringList{path}, 60000);
    return QImage::fromData(png, "PNG").convertToFormat(QImage::Format_RGB32);
}

// How many pixels of two pictures differ in a channel by more than a
// quarter of its range (every pixel when their sizes differ).
inline int differingPixels(const QImage& a, const QImage& b)
{
    if (a.size() != b.size())
        return std::max(a.width() * a.height(), b.width() * b.height());
    int differing = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            if (std::abs(qRed(p) - qRed(q)) > 64 || std::abs(qGreen(p) - qGreen(q)) > 64
                || std::abs(qBlue(p) - qBlue(q)) > 64)
                ++differing;
        }
    }
    return differing;
}

}  // namespace zelvane::testing
