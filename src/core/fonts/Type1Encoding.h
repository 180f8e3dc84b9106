#pragma once

// A Type 1 program set in its own (built-in) encoding, such as pdfTeX embeds
// for TeX's fonts, keeps its glyphs in slots that need not be those of the
// characters the glyphs stand for: CMSY10 keeps its section sign in the slot
// of "x". FreeType offers such a program's slots as a character map of their
// own, which Qt asks for any character the glyph names do not give, so a
// typed "x" would draw the section sign. Plain C++ without Qt; like the
// other repairs it never fails: a program it cannot rewrite comes back
// unchanged.

#include "fonts/SfntReader.h"

namespace zelvane::truetype {

// The Type 1 program (PFB segments or plain text) with StandardEncoding in
// place of its own encoding vector, so that characters reach its glyphs by
// their names alone. Unchanged when it is not a Type 1 program, already
// uses StandardEncoding, or its encoding cannot be found in the clear text.
Bytes type1WithStandardEncoding(ByteSpan font);

}  // namespace zelvane::truetype
