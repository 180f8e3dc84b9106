#pragma once

#include <optional>
#include <set>
#include <string>

namespace zelvane {

// The text of a ToUnicode CMap without the mappings of `codes` (each a
// code's bytes): their bfchar entries go, and bfrange entries holding them
// are split around them (a section left empty goes whole). The rest of the
// text stays as it is; a section that cannot be read is left as it is.
// Nothing when no mapping went.
std::optional<std::string> toUnicodeWithout(const std::string& cmap, const std::set<std::string>& codes);

}  // namespace zelvane
