#pragma once

// TeX's extension font (CMEX and its kin) names its big operators after
// their style, "summationtext" and "summationdisplay": names no reader
// turns into a character, so the page's text reads the codes of their
// slots ("X" for a displayed sum) and a letter typed later reaches the
// operator. Read as the operators they are, they are written and typed
// as such.

#include <string_view>

namespace zelvane::fonts {

struct BigOperator {
    char16_t character = 0;
    // The displayed size (rather than the size set within a line of text).
    bool displayed = false;
};

// The operator a glyph of that name draws; no character for any other name.
BigOperator bigOperatorNamed(std::string_view glyphName);

}  // namespace zelvane::fonts
