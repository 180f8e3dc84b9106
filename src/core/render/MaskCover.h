#pragma once

#include <QColor>
#include <QList>
#include <QRectF>
#include <QTransform>

class QPainter;

namespace zelvane {

// `rect` (in the painter's coordinates) grown to the whole device pixels it
// touches under `toDevice`, so that a mask filled there leaves no partly
// covered row or column of the print showing at its edges. Unchanged when
// the transform turns by other than quarter turns or is not invertible.
QRectF coveringDevicePixels(const QRectF& rect, const QTransform& toDevice);

// Fills `cover` with `color`, but for where it meets `keep` (rectangles in
// the same coordinates): what lies there stays in sight.
void fillMaskAround(QPainter& painter, const QRectF& cover, const QColor& color, const QList<QRectF>& keep);

}  // namespace zelvane
