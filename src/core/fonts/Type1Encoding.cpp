#include "fonts/Type1Encoding.h"

#include <cctype>
#include <string_view>

namespace zelvane::truetype {

namespace {

bool isDelimiter(char c)
{
    return std::isspace(static_cast<unsigned char>(c)) || c == '{' || c == '}' || c == '[' || c == ']' || c == '/'
           || c == '(' || c == ')' || c == '<' || c == '>' || c == '%';
}

// Where the token `word` next stands alone in `text` from `from`.
std::size_t findToken(std::string_view text, std::string_view word, std::size_t from)
{
    for (std::size_t at = text.find(word, from); at != std::string_view::npos; at = text.find(word, at + 1)) {
        const bool before = at == 0 || isDelimiter(text[at - 1]);
        const bool after = at + word.size() >= text.size() || isDelimiter(text[at + word.size()]);
        if (before && after)
            return at;
    }
    return std::string_view::npos;
}

}  // namespace

Bytes type1WithStandardEncoding(ByteSpan font)
{
    const Bytes unchanged(font.begin(), font.end());
    if (font.size() < 6)
        return unchanged;
    const bool segmented = font[0] == 0x80;
    if (segmented && font[1] != 1)
        return unchanged;
    if (!segmented && font[0] != '%')
        return unchanged;
    // The clear text: a PFB file's first segment, or everything up to eexec.
    std::size_t start = 0;
    std::size_t end = font.size();
    if (segmented) {
        const std::uint64_t length = std::uint64_t(font[2]) | (std::uint64_t(font[3]) << 8)
                                     | (std::uint64_t(font[4]) << 16) | (std::uint64_t(font[5]) << 24);
        start = 6;
        if (length > font.size() - 6)
            return unchanged;
        end = 6 + std::size_t(length);
    }
    const std::string_view whole(reinterpret_cast<const char*>(font.data()), font.size());
    std::string_view text = whole.substr(start, end - start);
    const std::size_t eexec = findToken(text, "eexec", 0);
    if (eexec == std::string_view::npos)
        return unchanged;
    text = text.substr(0, eexec);

    const std::size_t key = text.find("/Encoding");
    if (key == std::string_view::npos
        || (key + 9 < text.size() && !isDelimiter(text[key + 9])))
        return unchanged;
    const std::size_t value = text.find_first_not_of(" \t\r\n", key + 9);
    if (value == std::string_view::npos || text.substr(value).starts_with("StandardEncoding"))
        return unchanged;
    // "/Encoding 256 array ... readonly def": the vector ends at its "def".
    const std::size_t def = findToken(text, "def", value);
    if (def == std::string_view::npos)
        return unchanged;

    constexpr std::string_view replacement = "/Encoding StandardEncoding def";
    const std::size_t from = start + key;
    const std::size_t to = start + def + 3;
    Bytes work(font.begin(), font.begin() + std::ptrdiff_t(from));
    work.insert(work.end(), replacement.begin(), replacement.end());
    work.insert(work.end(), font.begin() + std::ptrdiff_t(to), font.end());
    if (segmented) {
        const std::uint64_t length = (end - 6) - (to - from) + replacement.size();
        for (int i = 0; i < 4; ++i)
            work[2 + std::size_t(i)] = std::uint8_t(length >> (8 * i));
    }
    return work;
}

}  // namespace zelvane::truetype
