#pragma once

#include <QTransform>

#include <optional>
#include <vector>

#define POINTERHOLDER_TRANSITION 4
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFPageObjectHelper.hh>

namespace zelvane::PDFCodec {

// Where an exported page's backdrop comes from: a page of a source file
// read by qpdf, and the map from that page's user space onto the exported
// page (PDF space).
struct LinkedPageSource {
    QPDF* pdf = nullptr;
    QPDFObjectHandle page;
    qsizetype pageIndex = 0;
    QTransform toExported;
};

// Gives every exported page the links of the page its backdrop shows, as
// link annotations of its own: their rectangles (and quad points) mapped
// onto it, their borders and colours as the source gives them. A link to a
// page of the source goes to the first exported page showing that page
// (its destination mapped the same way), and goes when no exported page
// shows it; a link out of the document (a web address, another file, a
// named action of the reader) stays as it is, and one to other parts of it
// (an article thread, a script) goes. Hidden links are left out. `sources` holds one entry per page of
// `pages`, nothing for a page without a backdrop read by qpdf. Never
// throws: a link that cannot be read is left out.
void carryLinks(QPDF& output, std::vector<QPDFPageObjectHelper>& pages,
                const std::vector<std::optional<LinkedPageSource>>& sources);

}  // namespace zelvane::PDFCodec
