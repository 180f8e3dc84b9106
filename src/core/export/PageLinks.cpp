#include "export/PageLinks.h"

#include <QRectF>

#include <qpdf/Constants.h>
#include <qpdf/QPDFAnnotationObjectHelper.hh>
#include <qpdf/QPDFNameTreeObjectHelper.hh>

#include <cmath>
#include <exception>
#include <map>
#include <string>
#include <utility>

namespace zelvane::PDFCodec {

namespace {

// Where a link to a source page goes in the output.
struct Target {
    QPDFObjectHandle page;
    QTransform toExported;
};

class Targets {
public:
    Targets(std::vector<QPDFPageObjectHelper>& pages, const std::vector<std::optional<LinkedPageSource>>& sources)
    {
        for (size_t i = 0; i < sources.size() && i < pages.size(); ++i) {
            const std::optional<LinkedPageSource>& source = sources[i];
            if (!source || !source->pdf) {
                continue;
            }
            const Target target{pages[i].getObjectHandle(), source->toExported};
            // The first exported page showing a source page is the one its
            // links lead to.
            m_byObject.emplace(std::make_pair(source->pdf, source->page.getObjGen()), target);
            m_byIndex.emplace(std::make_pair(source->pdf, source->pageIndex), target);
        }
    }

    const Target* of(QPDF* pdf, QPDFObjectHandle page) const
    {
        if (page.isIndirect()) {
            const auto found = m_byObject.find({pdf, page.getObjGen()});
            return found == m_byObject.end() ? nullptr : &found->second;
        }
        // A page given by its number (counted from 0), as some producers write it.
        if (page.isInteger()) {
            const auto found = m_byIndex.find({pdf, qsizetype(page.getIntValue())});
            return found == m_byIndex.end() ? nullptr : &found->second;
        }
        return nullptr;
    }

private:
    std::map<std::pair<QPDF*, QPDFObjGen>, Target> m_byObject;
    std::map<std::pair<QPDF*, qsizetype>, Target> m_byIndex;
};

// `object` of a source file as an object of `output`: what it refers to is
// copied with it, but for pages (a link names none through these) and the
// chain of further actions.
QPDFObjectHandle copied(QPDF& output, QPDFObjectHandle object, int depth = 0)
{
    if (depth > 32) {
        return QPDFObjectHandle::newNull();
    }
    if (object.isIndirect()) {
        if (object.isPageObject()) {
            return QPDFObjectHandle::newNull();
        }
        return output.copyForeignObject(object);
    }
    if (object.isArray()) {
        QPDFObjectHandle array = QPDFObjectHandle::newArray();
        for (QPDFObjectHandle item : object.aitems()) {
            array.appendItem(copied(output, item, depth + 1));
        }
        return array;
    }
    if (object.isDictionary()) {
        QPDFObjectHandle dictionary = QPDFObjectHandle::newDictionary();
        for (const auto& [key, value] : object.ditems()) {
            if (key != "/P" && key != "/Parent" && key != "/Next") {
                dictionary.replaceKey(key, copied(output, value, depth + 1));
            }
        }
        return dictionary;
    }
    if (object.isStream()) {
        return QPDFObjectHandle::newNull();
    }
    return object.shallowCopy();
}

// A named destination of `pdf`, from its /Dests dictionary (names) or its
// name tree of destinations (strings).
QPDFObjectHandle namedDestination(QPDF& pdf, QPDFObjectHandle name)
{
    QPDFObjectHandle root = pdf.getRoot();
    QPDFObjectHandle found = QPDFObjectHandle::newNull();
    if (name.isName()) {
        if (QPDFObjectHandle dests = root.getKey("/Dests"); dests.isDictionary()) {
            found = dests.getKey(name.getName());
        }
    } else if (name.isString()) {
        QPDFObjectHandle names = root.getKey("/Names");
        QPDFObjectHandle tree = names.isDictionary() ? names.getKey("/Dests") : QPDFObjectHandle::newNull();
        if (tree.isDictionary()) {
            QPDFNameTreeObjectHelper helper(tree, pdf, false);
            QPDFObjectHandle value;
            if (helper.findObject(name.getUTF8Value(), value)) {
                found = value;
            }
        }
    }
    // A destination may be given as a dictionary holding it as /D.
    if (found.isDictionary()) {
        found = found.getKey("/D");
    }
    return found;
}

double numberOf(QPDFObjectHandle value)
{
    double number = 0;
    return value.getValueAsNumber(number) && std::isfinite(number) ? number : std::nan("");
}

// A destination of the source onto the output: its page the exported one,
// its place mapped as the page is; nothing when no exported page shows its
// page.
std::optional<QPDFObjectHandle> mappedDestination(QPDF& source, QPDFObjectHandle destination, const Targets& targets)
{
    if (destination.isName() || destination.isString()) {
        destination = namedDestination(source, destination);
    }
    if (!destination.isArray() || destination.getArrayNItems() < 1) {
        return std::nullopt;
    }
    const Target* target = targets.of(&source, destination.getArrayItem(0));
    if (!target) {
        return std::nullopt;
    }
    const QTransform& map = target->toExported;
    // A map that keeps x along x and y along y (no quarter turn): a single
    // coordinate maps alone.
    const bool upright = std::abs(map.m12()) < 1e-9 && std::abs(map.m21()) < 1e-9;
    const auto x = [&](double value) { return map.m11() * value + map.dx(); };
    const auto y = [&](double value) { return map.m22() * value + map.dy(); };
    const auto numberOrNull = [](double value) {
        return std::isfinite(value) ? QPDFObjectHandle::newReal(value, 4) : QPDFObjectHandle::newNull();
    };
    std::vector<QPDFObjectHandle> items = destination.getArrayAsVector();
    QPDFObjectHandle result = QPDFObjectHandle::newArray();
    result.appendItem(target->page);
    if (items.size() < 2 || !items[1].isName()) {
        result.appendItem(QPDFObjectHandle::newName("/Fit"));
        return result;
    }
    const std::string kind = items[1].getName();
    result.appendItem(items[1].shallowCopy());
    const auto item = [&](size_t index) { return index < items.size() ? numberOf(items[index]) : std::nan(""); };
    if (kind == "/XYZ") {
        const double left = item(2);
        const double top = item(3);
        if (std::isfinite(left) && std::isfinite(top)) {
            const QPointF place = map.map(QPointF(left, top));
            result.appendItem(numberOrNull(place.x()));
            result.appendItem(numberOrNull(place.y()));
        } else {
            result.appendItem(numberOrNull(upright ? x(left) : std::nan("")));
            result.appendItem(numberOrNull(upright ? y(top) : std::nan("")));
        }
        result.appendItem(items.size() > 4 ? items[4].shallowCopy() : QPDFObjectHandle::newNull());
    } else if (kind == "/FitH" || kind == "/FitBH") {
        result.appendItem(numberOrNull(upright ? y(item(2)) : std::nan("")));
    } else if (kind == "/FitV" || kind == "/FitBV") {
        result.appendItem(numberOrNull(upright ? x(item(2)) : std::nan("")));
    } else if (kind == "/FitR") {
        const double left = item(2), bottom = item(3), right = item(4), top = item(5);
        if (!std::isfinite(left) || !std::isfinite(bottom) || !std::isfinite(right) || !std::isfinite(top)) {
            result.setArrayItem(1, QPDFObjectHandle::newName("/Fit"));
            return result;
        }
        const QRectF box = map.mapRect(QRectF(QPointF(left, bottom), QPointF(right, top)).normalized());
        for (const double value : {box.left(), box.top(), box.right(), box.bottom()}) {
            result.appendItem(QPDFObjectHandle::newReal(value, 4));
        }
    }
    return result;
}

// The link's target in the output: its destination or its action (a
// destination in the document mapped onto the output); nothing when it has
// none, or its destination's page is not exported.
std::optional<std::pair<std::string, QPDFObjectHandle>> mappedTarget(QPDF& output, QPDF& source,
                                                                     QPDFObjectHandle link, const Targets& targets)
{
    if (QPDFObjectHandle action = link.getKey("/A"); action.isDictionary()) {
        QPDFObjectHandle kind = action.getKey("/S");
        if (kind.isNameAndEquals("/GoTo")) {
            const std::optional<QPDFObjectHandle> destination =
                mappedDestination(source, action.getKey("/D"), targets);
            if (!destination) {
                return std::nullopt;
            }
            QPDFObjectHandle goTo = QPDFObjectHandle::newDictionary();
            goTo.replaceKey("/S", QPDFObjectHandle::newName("/GoTo"));
            goTo.replaceKey("/D", *destination);
            return std::make_pair(std::string("/A"), goTo);
        }
        // Actions that lead out of the document stay as they are; those
        // naming other parts of it (threads, fields, scripts) go with it.
        const bool outward = kind.isNameAndEquals("/URI") || kind.isNameAndEquals("/GoToR")
                             || kind.isNameAndEquals("/Launch") || kind.isNameAndEquals("/Named");
        if (!outward) {
            return std::nullopt;
        }
        return std::make_pair(std::string("/A"), copied(output, action));
    }
    if (link.hasKey("/Dest")) {
        if (const std::optional<QPDFObjectHandle> destination =
                mappedDestination(source, link.getKey("/Dest"), targets)) {
            return std::make_pair(std::string("/Dest"), *destination);
        }
    }
    return std::nullopt;
}

// The link annotation of the output carrying `link` (of `source`'s page)
// onto the exported page `page`.
std::optional<QPDFObjectHandle> carriedLink(QPDF& output, const LinkedPageSource& source, QPDFObjectHandle link,
                                            QPDFObjectHandle page, const Targets& targets)
{
    QPDFObjectHandle rectangle = link.getKey("/Rect");
    if (!rectangle.isRectangle()) {
        return std::nullopt;
    }
    const QPDFObjectHandle::Rectangle rect = rectangle.getArrayAsRectangle();
    const QRectF area = source.toExported.mapRect(QRectF(QPointF(rect.llx, rect.lly), QPointF(rect.urx, rect.ury)).normalized());
    if (!std::isfinite(area.left()) || !std::isfinite(area.top()) || !std::isfinite(area.right())
        || !std::isfinite(area.bottom())) {
        return std::nullopt;
    }
    const auto target = mappedTarget(output, *source.pdf, link, targets);
    if (!target) {
        return std::nullopt;
    }
    QPDFObjectHandle annotation = QPDFObjectHandle::newDictionary();
    annotation.replaceKey("/Type", QPDFObjectHandle::newName("/Annot"));
    annotation.replaceKey("/Subtype", QPDFObjectHandle::newName("/Link"));
    annotation.replaceKey("/Rect", QPDFObjectHandle::newArray(QPDFObjectHandle::Rectangle(
                                       area.left(), area.top(), area.right(), area.bottom())));
    annotation.replaceKey(target->first, target->second);
    annotation.replaceKey("/P", page);
    // Its look as the source gives it: border, colour, highlighting, its
    // own appearance if it has one.
    for (const char* key : {"/Border", "/BS", "/C", "/H", "/F", "/NM", "/Contents", "/M", "/AP", "/AS", "/OC"}) {
        if (QPDFObjectHandle value = link.getKey(key); !value.isNull()) {
            annotation.replaceKey(key, copied(output, value));
        }
    }
    if (QPDFObjectHandle quads = link.getKey("/QuadPoints"); quads.isArray()) {
        const std::vector<QPDFObjectHandle> numbers = quads.getArrayAsVector();
        QPDFObjectHandle mapped = QPDFObjectHandle::newArray();
        bool readable = numbers.size() % 8 == 0 && !numbers.empty();
        for (size_t i = 0; readable && i + 1 < numbers.size(); i += 2) {
            const double px = numberOf(numbers[i]);
            const double py = numberOf(numbers[i + 1]);
            readable = std::isfinite(px) && std::isfinite(py);
            const QPointF point = source.toExported.map(QPointF(px, py));
            mapped.appendItem(QPDFObjectHandle::newReal(point.x(), 4));
            mapped.appendItem(QPDFObjectHandle::newReal(point.y(), 4));
        }
        if (readable) {
            annotation.replaceKey("/QuadPoints", mapped);
        }
    }
    return output.makeIndirectObject(annotation);
}

}  // namespace

void carryLinks(QPDF& output, std::vector<QPDFPageObjectHelper>& pages,
                const std::vector<std::optional<LinkedPageSource>>& sources)
{
    std::optional<Targets> targets;
    try {
        targets.emplace(pages, sources);
    } catch (const std::exception&) {
        return;
    }
    for (size_t i = 0; i < sources.size() && i < pages.size(); ++i) {
        if (!sources[i] || !sources[i]->pdf) {
            continue;
        }
        const LinkedPageSource& source = *sources[i];
        std::vector<QPDFAnnotationObjectHelper> links;
        try {
            links = QPDFPageObjectHelper(source.page).getAnnotations("/Link");
        } catch (const std::exception&) {
            continue;
        }
        for (QPDFAnnotationObjectHelper& link : links) {
            try {
                if ((link.getFlags() & (an_hidden | an_no_view)) != 0) {
                    continue;
                }
                QPDFObjectHandle page = pages[i].getObjectHandle();
                const std::optional<QPDFObjectHandle> carried =
                    carriedLink(output, source, link.getObjectHandle(), page, *targets);
                if (!carried) {
                    continue;
                }
                QPDFObjectHandle annotations = page.getKey("/Annots");
                if (!annotations.isArray()) {
                    annotations = QPDFObjectHandle::newArray();
                    page.replaceKey("/Annots", annotations);
                }
                annotations.appendItem(*carried);
            } catch (const std::exception&) {
                continue;
            }
        }
    }
}

}  // namespace zelvane::PDFCodec
