#include "export/OverlayPart.h"
#include "QPDFPreparation.h"
#include "export/StreamDeflate.h"

#include <qpdf/Buffer.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>

#include <cmath>
#include <string>

namespace zelvane::PDFCodec {

namespace {

// The page's resources of `category`, made where the page has none.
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

std::unique_ptr<QPDF> readPart(const QByteArray& pdf, std::vector<QPDFPageObjectHelper>& pages)
{
    auto read = std::make_unique<QPDF>();
    read->setSuppressWarnings(true);
    prepareQPDF();
    read->processMemoryFile("overlay", pdf.constData(), size_t(pdf.size()));
    pages = QPDFPageDocumentHelper(*read).getAllPages();
    return read;
}

std::string deflatedStream(QPDFObjectHandle stream)
{
    const std::shared_ptr<Buffer> raw = stream.getRawStreamData();
    return deflated(raw->getBuffer(), raw->getSize());
}

}  // namespace

void readOverlayPartAhead(OverlayPart& part, const OverlayPartCompletion& complete) noexcept
{
    try {
        std::vector<QPDFPageObjectHelper> pages;
        std::unique_ptr<QPDF> read = readPart(part.pdf, pages);
        complete(*read, pages, part);
        // What adding a page of another file does to that file first.
        read->pushInheritedAttributesToPage();
        for (QPDFObjectHandle object : read->getAllObjects()) {
            if (!object.isStream()) {
                object.getTypeCode();  // parses it
                continue;
            }
            QPDFObjectHandle dict = object.getDict();
            if (dict.hasKey("/Filter") || dict.getKey("/Type").isNameAndEquals("/Metadata")) {
                continue;
            }
            if (const std::string compressed = deflatedStream(object); !compressed.empty()) {
                object.replaceStreamData(compressed, QPDFObjectHandle::newName("/FlateDecode"),
                                         QPDFObjectHandle::newNull());
            }
        }
        part.readPages = std::move(pages);
        part.read = std::move(read);
    } catch (...) {
        part.read.reset();
        part.readPages.clear();
    }
}

std::unique_ptr<QPDF> takeOverlayPartReading(OverlayPart& part, std::vector<QPDFPageObjectHelper>& pages,
                                             const OverlayPartCompletion& complete)
{
    if (part.read) {
        pages = std::move(part.readPages);
        part.readPages.clear();
        return std::move(part.read);
    }
    pages.clear();
    std::unique_ptr<QPDF> read = readPart(part.pdf, pages);
    complete(*read, pages, part);
    return read;
}

// Writes the lines the part holds as PDF text over the part's pages, as
// `pdf` holds them (the k-th of `pages` drawn as the part's k-th page).
void addHeldText(QPDF& pdf, const std::vector<QPDFPageObjectHelper>& pages, const OverlayPart& part)
{
    const PDFTextOverlay& text = part.text;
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
