#pragma once

#include <QPointF>
#include <QString>
#include <QStringList>

#define POINTERHOLDER_TRANSITION 4
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFAnnotationObjectHelper.hh>
#include <qpdf/QPDFObjectHandle.hh>

#include <optional>
#include <string>
#include <vector>

namespace zelvane {

// The appearance poppler makes for display of a comment that has none, and
// where it goes on the page: its form XObject (a box from the origin of its
// own space) and the page point that origin is drawn at, unscaled.
struct PDFAnnotationAppearance {
    QPDFObjectHandle form;
    QPointF origin;
};

// A colour array (/C, /IC, /MK's /BG and /BC) as fill or stroke operators;
// empty when it gives no colour (no components: transparent).
std::string colourOperators(QPDFObjectHandle components, bool stroke);

// For a free-text comment without a normal appearance: its box (border in
// the text's colour, filled with /C), and /Contents laid out in lines in the
// font and colour of /DA, aligned by /Q, from the top. For a note (/Text):
// its icon (/Name, a note when none) on a 24-point square filled with /C,
// at the top-left corner of its rectangle. Squares and circles, lines, ink,
// polygons and polylines are stroked in /C with their border's line and
// filled with /IC; highlights, underlines, strike-outs and squiggly lines
// drawn over their quadrilaterals in /C. Nothing for other annotations
// (stamps and file attachments among them), for those with an appearance,
// or when the annotation cannot be read. Never throws.
std::optional<PDFAnnotationAppearance> madeAnnotationAppearance(QPDF& pdf, QPDFAnnotationObjectHelper& annotation);

// The frame poppler draws of a form field's widget for display, nothing
// without /MK: filled with /MK's /BG, and bordered in /MK's /BC (else /BG)
// only when the widget has a /BS or /Border of its own, in its style (solid,
// dashed, underlined, bevelled or inset; round about a radio button without
// a caption), what follows being clipped to the inside of a square border.
// `border` is set to the width of the border drawn (0 when none is).
std::string fieldFrame(QPDFObjectHandle widget, double width, double height, double* border);

// The dot poppler draws in a radio button that is on and has no caption:
// a disc a fifth of the box's smaller side in radius, in the centre of a box
// `width` by `height`, filled with `colour` (/MK's /BC). Empty without a
// colour.
std::string radioDot(QPDFObjectHandle colour, double width, double height);

// The normal appearance poppler makes for display of a one-line text field
// (`value` in `defaultAppearance`, its font taken from `resources`): its
// frame, then the value at two points past the border, its baseline 0.4 of
// the font size under the middle, a font size of 0 fitting the box; a comb
// field (`comb` cells) sets one character, centred, in each cell. Null when
// the font cannot be measured. Never throws.
QPDFObjectHandle madeTextFieldAppearance(QPDF& pdf, QPDFObjectHandle widget, const std::string& defaultAppearance,
                                         QPDFObjectHandle resources, const QString& value, int comb);

// The normal appearance poppler makes for display of a multi-line text
// field of a set font size: its frame, then `value` broken into lines at
// spaces (and at its own line breaks) to fit two points inside the border,
// the first line's baseline three points and a font size under the top, a
// font size apart. Null when the font cannot be measured or its size is 0
// (fitted). Never throws.
QPDFObjectHandle madeMultilineFieldAppearance(QPDF& pdf, QPDFObjectHandle widget,
                                              const std::string& defaultAppearance, QPDFObjectHandle resources,
                                              const QString& value);

// The normal appearance poppler makes for display of a list box: its
// frame, then its options (`options`, the shown texts, from `topIndex` on)
// a line of 1.1 font sizes each from the top, two points past the border,
// a chosen one (`chosen`) in white on a black band. A font size of 0 fits
// the box's height and its widest option. Null when the font cannot be
// measured. Never throws.
QPDFObjectHandle madeListBoxAppearance(QPDF& pdf, QPDFObjectHandle widget, const std::string& defaultAppearance,
                                       QPDFObjectHandle resources, const QStringList& options,
                                       const std::vector<bool>& chosen, qsizetype topIndex);

}  // namespace zelvane
