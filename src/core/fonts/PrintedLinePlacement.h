#pragma once

// An edited PDF line drawn over the place of the printed one: the words the
// user left as they were keep the positions the PDF gave their glyphs
// (justified word spaces, the producer's kerning), the changed words flow
// from the last kept one, and the kept words after them move by as much as
// the change made the line longer or shorter. No gap between words grows
// past the print's, and none shrinks below the face's own space or the
// print's gap, whichever is smaller: drawn in a face wider than the print's,
// the line grows rather than letting words run together.

#include <QList>
#include <QString>
#include <QStringList>

namespace zelvane::PDFCodec {

// A line as the PDF printed it: its text and, for every UTF-16 unit, the x
// of the glyph's origin from the start of the line (NaN for units without a
// glyph of their own, such as spaces or the second letter of a ligature).
// With `inkStarts`, x tells where the ink of a word's first letter begins
// (a scan's text layer boxes the words' ink) rather than its origin.
// `right` holds, for every unit with a glyph of its own, where the print's
// box of that glyph ends (its origin and advance, as printed: horizontal
// scaling and letter spacing included), NaN elsewhere; it may be empty when
// unknown. `symbolFonts` names (PostScript names without subset prefix, in
// the order first met) the fonts other than the line's own that the print
// shows its marks in, such as a list's bullet, and its letters of other
// scripts, such as ideographs beside their Latin spelling: the line draws
// what its own font lacks from those first.
struct PrintedLine {
    QString text;
    QList<double> x;
    bool inkStarts = false;
    QStringList symbolFonts;
    QList<double> right;
};

// Where an edited line's units go: `shifts` as printedShifts gives them, and
// for every unit the horizontal scale its glyph is drawn at about its own
// origin (1 but for a word the print set narrower or wider, as with a
// horizontal scaling of the text, in the face drawing the line).
struct PrintedPlacement {
    QList<double> shifts;
    QList<double> scales;
};

// How far each UTF-16 unit of `edited` moves from where a plain layout puts
// it. `naturalEdited` and `naturalPrinted` hold the plain layout's x of every
// cursor position (size + 1 entries) of `edited` and of `printed.text`.
// All zero when no word of the printed line survives in `edited`.
QList<double> printedShifts(const PrintedLine& printed, const QList<double>& naturalPrinted, const QString& edited,
                            const QList<double>& naturalEdited);

// The shifts with the scale of every unit of `edited`. `ownFace` tells for
// every unit of the printed text whether the face drawing the line has a
// glyph of its own for it (empty: all have); only a word whose letters all
// have one is drawn scaled, a word the face draws otherwise than the print
// did takes only its start from the print.
PrintedPlacement printedPlacement(const PrintedLine& printed, const QList<double>& naturalPrinted,
                                  const QString& edited, const QList<double>& naturalEdited,
                                  const QList<bool>& ownFace = {});

}  // namespace zelvane::PDFCodec
