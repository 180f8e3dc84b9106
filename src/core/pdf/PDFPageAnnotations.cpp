#include "pdf/PDFPageAnnotations.h"

#include "pdf/PDFAnnotationAppearance.h"
#include "pdf/PDFStandardFontMetrics.h"

#include <QByteArray>
#include <QRegularExpression>
#include <QString>

#include <qpdf/Buffer.hh>
#include <qpdf/Constants.h>
#include <qpdf/QPDFAnnotationObjectHelper.hh>
#include <qpdf/QPDFFormFieldObjectHelper.hh>

#include <algorithm>
#include <cmath>
#include <exception>
#include <optional>
#include <set>
#include <vector>
#include <memory>
#include <string>

namespace zelvane {

namespace {

// Whether the document's form asks readers to make the fields' appearances.
bool formNeedsAppearances(QPDF& pdf)
{
    QPDFObjectHandle form = pdf.getRoot().getKey("/AcroForm");
    if (!form.isDictionary()) {
        return false;
    }
    QPDFObjectHandle need = form.getKey("/NeedAppearances");
    return need.isBool() && need.getBoolValue();
}

std::string number(double value)
{
    return QByteArray::number(value, 'f', 4).toStdString();
}

// A form XObject drawing `content` on a box `width` by `height` from the
// origin of its own space.
QPDFObjectHandle boxForm(QPDF& pdf, const std::string& content, double width, double height)
{
    QPDFObjectHandle form = QPDFObjectHandle::newStream(&pdf, content);
    QPDFObjectHandle dict = form.getDict();
    dict.replaceKey("/Type", QPDFObjectHandle::newName("/XObject"));
    dict.replaceKey("/Subtype", QPDFObjectHandle::newName("/Form"));
    dict.replaceKey("/BBox", QPDFObjectHandle::newArray(QPDFObjectHandle::Rectangle(0, 0, width, height)));
    return form;
}

// The appearance a reader makes of a checkbox or radio button for display:
// its background and border, and when it is on (a radio button only when
// its field's value is that state too), its caption in ZapfDingbats, as
// large as the box allows and centred: a tick by default, drawn only with a
// default appearance to set it in; a radio button without a caption shows a
// dot in its border colour instead, if it has one.
void makeButtonAppearance(QPDF& pdf, QPDFAnnotationObjectHelper& annotation, QPDFFormFieldObjectHelper& field)
{
    if (field.isPushbutton()) {
        return;
    }
    QPDFObjectHandle widget = annotation.getObjectHandle();
    const QPDFObjectHandle::Rectangle rect = annotation.getRect();
    const double width = std::abs(rect.urx - rect.llx);
    const double height = std::abs(rect.ury - rect.lly);
    if (width <= 0 || height <= 0) {
        return;
    }
    double border = 0;
    std::string content = fieldFrame(widget, width, height, &border);
    QPDFObjectHandle characteristics = widget.getKey("/MK");
    const std::string state = annotation.getAppearanceState();
    bool on = !state.empty() && state != "/Off";
    if (on && field.isRadioButton()) {
        QPDFObjectHandle value = field.getValue();
        on = value.isName() && value.getName() == state;
    }
    QPDFObjectHandle caption =
        characteristics.isDictionary() ? characteristics.getKey("/CA") : QPDFObjectHandle::newNull();
    const std::string defaultAppearance = field.getDefaultAppearance();
    if (on && field.isRadioButton() && !caption.isString()) {
        if (characteristics.isDictionary()) {
            content += radioDot(characteristics.getKey("/BC"), width, height);
        }
    } else if (on && !defaultAppearance.empty()) {
        const std::string text = caption.isString() && !caption.getStringValue().empty() ? caption.getStringValue()
                                                                                         : std::string("3");
        // The default appearance's colour, without its font.
        QString appearance = QString::fromStdString(defaultAppearance);
        double size = 0;
        const QRegularExpression font(QStringLiteral("/\\S+\\s+([-+.0-9]+)\\s+Tf"));
        if (const QRegularExpressionMatch match = font.match(appearance); match.hasMatch()) {
            size = match.captured(1).toDouble();
            appearance.remove(match.capturedStart(), match.capturedLength());
        }
        const std::optional<std::vector<double>> widths =
            standardFontWidths("/ZapfDingbats", QPDFObjectHandle::newNull());
        double advance = 0;
        for (const char c : text) {
            advance += widths ? widths->at(static_cast<unsigned char>(c)) : 0.8;
        }
        // A size of 0 fits the box inside its border, and the caption
        // two points in from it on either side, in whole points.
        if (size <= 0) {
            size = height - 2 * border;
            if (advance > 0) {
                size = std::min(size, (width - 4 - 2 * border) / advance);
            }
            size = std::max(1.0, std::floor(size));
        }
        const double x = (width - advance * size) / 2;
        const double y = 0.5 * height - 0.4 * size;
        content += "q BT " + appearance.simplified().toStdString() + " /ZaDb " + number(size) + " Tf " + number(x)
                   + " " + number(y) + " Td " + QPDFObjectHandle::newString(text).unparse() + " Tj ET Q\n";
    }
    QPDFObjectHandle stream = boxForm(pdf, content, width, height);
    stream.getDict().replaceKey("/Resources",
                                QPDFObjectHandle::parse("<< /Font << /ZaDb << /Type /Font /Subtype /Type1 "
                                                        "/BaseFont /ZapfDingbats >> >> >>"));
    QPDFObjectHandle appearances = QPDFObjectHandle::newDictionary();
    if (state.empty()) {
        appearances.replaceKey("/N", stream);
    } else {
        // An appearance state picks the appearance from a dictionary of them.
        QPDFObjectHandle states = QPDFObjectHandle::newDictionary();
        states.replaceKey(state, stream);
        appearances.replaceKey("/N", states);
    }
    widget.replaceKey("/AP", appearances);
}

// Puts `stream` as the widget's one normal appearance.
void setNormalAppearance(QPDFObjectHandle widget, QPDFObjectHandle stream)
{
    QPDFObjectHandle appearances = QPDFObjectHandle::newDictionary();
    appearances.replaceKey("/N", stream);
    widget.replaceKey("/AP", appearances);
    widget.removeKey("/AS");
}

// Makes the appearance of a field's widget from its value, where a reader
// showing the page would make one. A signature made for display shows only
// its frame.
void makeFieldAppearance(QPDF& pdf, QPDFAnnotationObjectHelper& annotation, bool formNeeds)
{
    QPDFObjectHandle widget = annotation.getObjectHandle();
    const bool hasAppearance = widget.getKey("/AP").isDictionary();
    if (hasAppearance && !formNeeds) {
        return;
    }
    QPDFFormFieldObjectHelper field(widget);
    const std::string type = field.getFieldType();
    if (type == "/Btn") {
        makeButtonAppearance(pdf, annotation, field);
        return;
    }
    if (type == "/Sig") {
        const QPDFObjectHandle::Rectangle rect = annotation.getRect();
        const double width = std::abs(rect.urx - rect.llx);
        const double height = std::abs(rect.ury - rect.lly);
        double border = 0;
        setNormalAppearance(widget, boxForm(pdf, fieldFrame(widget, width, height, &border), width, height));
        return;
    }
    if (type != "/Tx" && type != "/Ch") {
        return;
    }
    if (!hasAppearance && field.getValue().isNull()) {
        // No value to show: the frame alone, if any.
        const QPDFObjectHandle::Rectangle rect = annotation.getRect();
        const double width = std::abs(rect.urx - rect.llx);
        const double height = std::abs(rect.ury - rect.lly);
        double border = 0;
        const std::string frame = fieldFrame(widget, width, height, &border);
        if (frame.empty()) {
            return;
        }
        setNormalAppearance(widget, boxForm(pdf, frame, width, height));
        return;
    }
    constexpr int multiline = 1 << 12;
    constexpr int combed = 1 << 24;
    constexpr int combo = 1 << 17;
    QPDFObjectHandle form = pdf.getRoot().getKey("/AcroForm");
    QPDFObjectHandle resources = widget.getKey("/DR");
    if (!resources.isDictionary()) {
        resources = form.isDictionary() ? form.getKey("/DR") : QPDFObjectHandle::newNull();
    }
    if (type == "/Ch") {
        // As poppler shows a choice: a combo box as a one-line text field
        // of its value, a list box as its options.
        QStringList options;
        std::vector<std::string> values;
        QPDFObjectHandle listed = field.getInheritableFieldValue("/Opt");
        for (QPDFObjectHandle option : listed.isArray() ? listed.getArrayAsVector() : std::vector<QPDFObjectHandle>()) {
            QPDFObjectHandle value = option;
            QPDFObjectHandle shown = option;
            if (option.isArray() && option.getArrayNItems() >= 2) {
                value = option.getArrayItem(0);
                shown = option.getArrayItem(1);
            }
            options.append(shown.isString() ? QString::fromStdString(shown.getUTF8Value()) : QString());
            values.push_back(value.isString() ? value.getUTF8Value() : std::string());
        }
        std::vector<bool> chosen(values.size(), false);
        QPDFObjectHandle value = field.getValue();
        for (QPDFObjectHandle item : value.isArray() ? value.getArrayAsVector() : std::vector<QPDFObjectHandle>{value}) {
            for (size_t i = 0; i < values.size(); ++i) {
                chosen[i] = chosen[i] || (item.isString() && item.getUTF8Value() == values[i]);
            }
        }
        QPDFObjectHandle made;
        if ((field.getFlags() & combo) != 0) {
            QString shown = QString::fromStdString(field.getValueAsString());
            for (size_t i = 0; i < values.size(); ++i) {
                if (chosen[i]) {
                    shown = options[qsizetype(i)];
                    break;
                }
            }
            made = madeTextFieldAppearance(pdf, widget, field.getDefaultAppearance(), resources, shown, 0);
        } else {
            QPDFObjectHandle top = field.getInheritableFieldValue("/TI");
            made = madeListBoxAppearance(pdf, widget, field.getDefaultAppearance(), resources, options, chosen,
                                         top.isInteger() ? qsizetype(top.getIntValue()) : 0);
        }
        if (made.isStream()) {
            setNormalAppearance(widget, made);
            return;
        }
    }
    if (type == "/Tx" && (field.getFlags() & multiline) != 0) {
        QPDFObjectHandle made = madeMultilineFieldAppearance(pdf, widget, field.getDefaultAppearance(), resources,
                                                             QString::fromStdString(field.getValueAsString()));
        if (made.isStream()) {
            setNormalAppearance(widget, made);
            return;
        }
    }
    if (type == "/Tx" && (field.getFlags() & multiline) == 0) {
        // One line, as poppler lays it out.
        int comb = 0;
        if ((field.getFlags() & combed) != 0) {
            QPDFObjectHandle length = field.getInheritableFieldValue("/MaxLen");
            comb = length.isInteger() && length.getIntValue() > 0 && length.getIntValue() < 10000
                       ? int(length.getIntValue())
                       : 0;
        }
        QPDFObjectHandle made = madeTextFieldAppearance(
            pdf, widget, field.getDefaultAppearance(), resources,
            QString::fromStdString(field.getValueAsString()), comb);
        if (made.isStream()) {
            setNormalAppearance(widget, made);
            return;
        }
    }
    field.generateAppearance(annotation);
    // The value is written into the appearance by a filter that applies
    // when its data is read, not when it is copied to another file: the
    // appearance is given its final data here, over the field's frame when
    // it had no appearance.
    QPDFObjectHandle appearance = annotation.getAppearanceStream("/N");
    if (appearance.isStream()) {
        std::string frame;
        if (!hasAppearance) {
            const QPDFObjectHandle::Rectangle rect = annotation.getRect();
            double border = 0;
            frame = fieldFrame(widget, std::abs(rect.urx - rect.llx), std::abs(rect.ury - rect.lly), &border);
        }
        const std::shared_ptr<Buffer> data = appearance.getStreamData(qpdf_dl_generalized);
        appearance.replaceStreamData(
            frame + std::string(reinterpret_cast<const char*>(data->getBuffer()), data->getSize()),
            QPDFObjectHandle::newNull(), QPDFObjectHandle::newNull());
    }
}

// Which normal appearance poppler shows: the one stream, or of a
// dictionary of them the state /AS names, else its one state, else /Off.
// The state is set as /AS for the drawing to find. False when that state
// is not there (neither a single stream nor no /N at all is such a case).
bool findShownAppearance(QPDFObjectHandle annotation)
{
    QPDFObjectHandle appearances = annotation.getKey("/AP");
    if (!appearances.isDictionary()) {
        return true;
    }
    QPDFObjectHandle normal = appearances.getKey("/N");
    if (normal.isStream() || normal.isNull()) {
        return true;
    }
    if (!normal.isDictionary()) {
        return false;
    }
    std::string state = "/Off";
    if (QPDFObjectHandle named = annotation.getKey("/AS"); named.isName()) {
        state = named.getName();
    } else if (const std::set<std::string> states = normal.getKeys(); states.size() == 1) {
        state = *states.begin();
    }
    if (!normal.getKey(state).isStream()) {
        return false;
    }
    annotation.replaceKey("/AS", QPDFObjectHandle::newName(state));
    return true;
}

}  // namespace

QPDFObjectHandle formWithAnnotations(QPDF& pdf, QPDFPageObjectHelper& page, QPDFObjectHandle pageForm)
{
    std::vector<QPDFAnnotationObjectHelper> annotations;
    try {
        annotations = page.getAnnotations();
    } catch (const std::exception&) {
        return pageForm;
    }
    if (annotations.empty()) {
        return pageForm;
    }
    bool formNeeds = false;
    try {
        formNeeds = formNeedsAppearances(pdf);
    } catch (const std::exception&) {
    }
    std::string content = "q /ZelvanePageContent Do Q\n";
    QPDFObjectHandle objects = QPDFObjectHandle::newDictionary();
    QPDFObjectHandle properties = QPDFObjectHandle::newDictionary();
    objects.replaceKey("/ZelvanePageContent", pageForm);
    int drawn = 0;
    for (QPDFAnnotationObjectHelper& annotation : annotations) {
        try {
            QPDFObjectHandle dictionary = annotation.getObjectHandle();
            if (!dictionary.isDictionary()) {
                continue;
            }
            const std::string subtype = annotation.getSubtype();
            // A link stays a link of the page, not a drawing on it.
            if (subtype == "/Popup" || subtype == "/Link") {
                continue;
            }
            if (!findShownAppearance(dictionary)) {
                // A signature poppler then hides; anything else gets its
                // appearance made anew, as poppler makes it.
                if (subtype == "/Widget" && QPDFFormFieldObjectHelper(dictionary).getFieldType() == "/Sig"
                    && !formNeeds) {
                    continue;
                }
                dictionary.removeKey("/AP");
            }
            if (subtype == "/Widget") {
                try {
                    makeFieldAppearance(pdf, annotation, formNeeds);
                } catch (const std::exception&) {
                    // shown as the file has it, if at all
                }
            }
            const std::string name = "/ZelvaneAnnotation" + std::to_string(drawn);
            std::string drawing;
            QPDFObjectHandle appearance;
            if (const std::optional<PDFAnnotationAppearance> made = madeAnnotationAppearance(pdf, annotation)) {
                // A comment without an appearance, as poppler shows it.
                if ((annotation.getFlags() & (an_hidden | an_no_view)) != 0) {
                    continue;
                }
                appearance = made->form;
                drawing = "q 1 0 0 1 " + number(made->origin.x()) + " " + number(made->origin.y()) + " cm " + name
                          + " Do Q";
            } else {
                // A single normal appearance is what poppler draws, whatever
                // appearance state the annotation names.
                QPDFObjectHandle appearances = dictionary.getKey("/AP");
                if (appearances.isDictionary() && appearances.getKey("/N").isStream()) {
                    dictionary.removeKey("/AS");
                }
                drawing = annotation.getPageContentForAppearance(name, 0, 0, an_hidden | an_no_view);
                appearance = annotation.getAppearanceStream("/N");
                if (!appearance.isStream()) {
                    drawing.clear();
                }
            }
            if (drawing.empty()) {
                continue;
            }
            if (appearance.isStream()) {
                objects.replaceKey(name, appearance);
            }
            QPDFObjectHandle layer = dictionary.getKey("/OC");
            if (layer.isDictionary()) {
                const std::string layerName = "/ZelvaneAnnotationLayer" + std::to_string(drawn);
                properties.replaceKey(layerName, layer);
                content += "/OC " + layerName + " BDC\n" + drawing + "\nEMC\n";
            } else {
                content += drawing + "\n";
            }
            ++drawn;
        } catch (const std::exception&) {
            continue;
        }
    }
    if (drawn == 0) {
        return pageForm;
    }
    QPDFObjectHandle resources = QPDFObjectHandle::newDictionary();
    resources.replaceKey("/XObject", objects);
    if (properties.getKeys().size() > 0) {
        resources.replaceKey("/Properties", properties);
    }
    QPDFObjectHandle form = QPDFObjectHandle::newStream(&pdf, content);
    QPDFObjectHandle dict = form.getDict();
    dict.replaceKey("/Type", QPDFObjectHandle::newName("/XObject"));
    dict.replaceKey("/Subtype", QPDFObjectHandle::newName("/Form"));
    dict.replaceKey("/BBox", pageForm.getDict().getKey("/BBox"));
    dict.replaceKey("/Resources", resources);
    return form;
}

}  // namespace zelvane
