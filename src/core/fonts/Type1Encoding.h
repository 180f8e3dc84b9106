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

#include <string>
#include <utility>
#include <vector>

namespace zelvane::truetype {

// The Type 1 program (PFB segments or plain text) with StandardEncoding in
// place of its own encoding vector, so that characters reach its glyphs by
// their names alone. Unchanged when it is not a Type 1 program, already
// uses StandardEncoding, or its encoding cannot be found in the clear text.
Bytes type1WithStandardEncoding(ByteSpan font);

// One slot of an encoding vector: the code and the name of its glyph.
using Type1Slot = std::pair<int, std::string>;

// The slots the program's own encoding vector fills ("dup 91 /uniondisplay
// put"), in the order written; empty when it uses StandardEncoding or its
// encoding cannot be read.
std::vector<Type1Slot> type1EncodingSlots(ByteSpan font);

// The program with an encoding vector holding only `kept`, every other
// slot naming no glyph: those glyphs are still reached by their codes, all
// others by their names alone. With no slot, as type1WithStandardEncoding.
Bytes type1WithEncodingSlots(ByteSpan font, const std::vector<Type1Slot>& kept);

// The program with glyphs renamed (the names of its glyph programs, in the
// encrypted part; the encoding vector is left as it is). Unchanged when it
// is not a Type 1 program or its encrypted part is written in hexadecimal.
Bytes type1WithGlyphsRenamed(ByteSpan font, const std::vector<std::pair<std::string, std::string>>& renames);

}  // namespace zelvane::truetype
