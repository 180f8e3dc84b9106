#pragma once

#include "fonts/PDFTextOverlay.h"

#define POINTERHOLDER_TRANSITION 4
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageObjectHelper.hh>

#include <string>
#include <vector>

namespace zelvane::PDFCodec {

// The page's resources of `category` (/Font, /XObject), made where the
// page has none.
QPDFObjectHandle pageResourcesOf(QPDFPageObjectHelper& page, const std::string& category);

// Writes the lines `text` holds as PDF text over the pages Qt drew them on,
// as `pdf` holds them (the k-th of `pages` drawn as the overlay's k-th
// page): their fonts as compact programs with their ToUnicode maps.
void writeHeldText(QPDF& pdf, const std::vector<QPDFPageObjectHelper>& pages, const PDFTextOverlay& text);

}  // namespace zelvane::PDFCodec
