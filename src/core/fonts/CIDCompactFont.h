#pragma once

// A bare CFF program of a CID font (what a PDF embeds as /CIDFontType0C, as
// LuaTeX writes OpenType fonts) has no character map: its glyphs are reached
// by their CIDs. Handed to the font system as it stands, no character
// reaches any of them. Wrapped in an OpenType file of its own with a
// character map, the characters the PDF shows in it draw its glyphs.

#include "fonts/TrueTypeRepair.h"

#include <QByteArray>

namespace zelvane::fonts {

// Whether `program` is a bare CFF program (not an OpenType or TrueType file).
bool isBareCompactFont(const QByteArray& program);

// The CFF program in an OpenType file whose character map sends each
// Unicode value of `toCID` to the glyph of its CID (for a CFF program that
// is not CID-keyed, the glyph of that index), its metrics those the program
// gives its glyphs. Empty when FreeType cannot read the program or no
// character reaches a glyph.
QByteArray openTypeOfCIDProgram(const QByteArray& program, const truetype::CodeMap& toCID);

}  // namespace zelvane::fonts
