#include "render/MaskCover.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace zelvane {

QRectF coveringDevicePixels(const QRectF& rect, const QTransform& toDevice)
{
    const bool straight = (toDevice.m12() == 0 && toDevice.m21() == 0) || (toDevice.m11() == 0 && toDevice.m22() == 0);
    if (!straight || toDevice.type() == QTransform::TxProject || !toDevice.isInvertible()) {
        return rect;
    }
    const QRectF onDevice = toDevice.mapRect(rect);
    if (!std::isfinite(onDevice.left()) || !std::isfinite(onDevice.top()) || !std::isfinite(onDevice.right())
        || !std::isfinite(onDevice.bottom())) {
        return rect;
    }
    const QPointF topLeft(std::floor(onDevice.left()), std::floor(onDevice.top()));
    const QPointF bottomRight(std::ceil(onDevice.right()), std::ceil(onDevice.bottom()));
    return toDevice.inverted().mapRect(QRectF(topLeft, bottomRight));
}

void fillMaskAround(QPainter& painter, const QRectF& cover, const QColor& color, const QList<QRectF>& keep)
{
    QPainterPath holes;
    holes.setFillRule(Qt::WindingFill);
    for (const QRectF& rect : keep) {
        const QRectF common = rect & cover;
        if (!common.isEmpty()) {
            holes.addRect(common);
        }
    }
    if (holes.isEmpty()) {
        painter.fillRect(cover, color);
        return;
    }
    QPainterPath path;
    path.addRect(cover);
    // Whole pixels, as the cover: a pixel the mask half covers at a hole's
    // edge is either the mask's or the print's, in every picture alike.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.fillPath(path.subtracted(holes.simplified()), color);
    painter.restore();
}

}  // namespace zelvane
