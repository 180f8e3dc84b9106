#include "fonts/PDFHeldText.h"

#include <qpdf/QPDFObjectHandle.hh>

#include <cmath>
#include <string>

namespace zelvane::PDFCodec {

QPDFObjectHandle pageResourcesOf(QPDFPageObjectHelper& page, const std::string& category)
{
    QPDFObjectHandle resources = page.getAttribute("/Resources", true);
    if (!resources.isDictionary()) {
        resources = QPDFObjectHandle::newDictionary();
        page.getObjectHandle().replaceKey("/Resources", resources);
    }
    if (!resources.getKey(category).isDictionary()) {
        resources.replaceKey(category, QPDFObjectHandle::newDictionary());
    }
    return resources.getKey(category);
}

void writeHeldText(QPDF& pdf, const std::vector<QPDFPageObjectHelper>& pages, const PDFTextOverlay& text)
{
    if (text.pages().empty()) {
        return;
    }
    std::vector<QPDFObjectHandle> fonts;
    for (const PDFTextOverlay::Font& font : text.fonts()) {
        QPDFObjectHandle program = QPDFObjectHandle::newStream(&pdf, font.program.toStdString());
        program.getDict().replaceKey("/Subtype", QPDFObjectHandle::newName("/Type1C"));
        QPDFObjectHandle descriptor = QPDFObjectHandle::parse(font.descriptor.toStdString());
        descriptor.replaceKey("/FontFile3", program);
        QPDFObjectHandle dictionary = QPDFObjectHandle::parse(font.dictionary.toStdString());
        dictionary.replaceKey("/FontDescriptor", pdf.makeIndirectObject(descriptor));
        dictionary.replaceKey("/ToUnicode", QPDFObjectHandle::newStream(&pdf, font.toUnicode.toStdString()));
        fonts.push_back(pdf.makeIndirectObject(dictionary));
    }
    for (const auto& [index, held] : text.pages()) {
        if (index < 0 || size_t(index) >= pages.size() || held.content.isEmpty()) {
            continue;
        }
        QPDFPageObjectHelper page = pages[size_t(index)];
        QPDFObjectHandle named = pageResourcesOf(page, "/Font");
        for (const size_t font : held.fonts) {
            named.replaceKey(text.fonts()[font].name.toStdString(), fonts[font]);
        }
        // Over Qt's drawing, in Qt's page space: y down from the top of the
        // page as Qt wrote it.
        const QPDFObjectHandle::Rectangle box = page.getMediaBox(false).getArrayAsRectangle();
        const QByteArray over = "Q\nq 1 0 0 -1 0 " + QByteArray::number(std::abs(box.ury - box.lly), 'f', 6) + " cm\n" + held.content + "Q\n";
        page.addPageContents(QPDFObjectHandle::newStream(&pdf, std::string("q\n")), true);
        page.addPageContents(QPDFObjectHandle::newStream(&pdf, over.toStdString()), false);
    }
}

}  // namespace zelvane::PDFCodec
