#pragma once

// The Unicode values of the CIDs of the character collections CJK fonts are
// set in ("Adobe-Japan1", "Adobe-Korea1", ...), as the poppler-data package
// installs them: what a PDF reader shows for the glyphs of a CID font that
// comes without a ToUnicode map.

#include <QString>

#include <vector>

namespace zelvane::fonts {

// For every CID of `collection`, its Unicode value (0 for none). Empty when
// the collection is not installed or its name is no plain name. Read once
// for the program, by any thread.
const std::vector<char32_t>& characterCollectionUnicode(const QString& collection);

}  // namespace zelvane::fonts
