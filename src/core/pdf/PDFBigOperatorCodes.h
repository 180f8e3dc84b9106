#pragma once

#define POINTERHOLDER_TRANSITION 4
#include <qpdf/QPDFObjectHandle.hh>

#include <array>

namespace zelvane {

// The operator each code of a simple Type 1 font draws where its glyph is
// one of TeX's big operators (0 for every other code). Such names give no
// character, so where no /ToUnicode map names one, the reader reads the
// codes themselves ("X" for a displayed sum); these are the characters to
// read instead. All 0 for any other font, and for one whose program cannot
// be read.
std::array<char16_t, 256> bigOperatorCodes(QPDFObjectHandle font);

}  // namespace zelvane
