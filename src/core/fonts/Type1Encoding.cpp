#include "fonts/Type1Encoding.h"

#include <cctype>
#include <optional>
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

namespace {

// Where the program's own encoding vector stands: from "/Encoding" to the
// end of its "def", as offsets into the whole program, and the clear text.
struct EncodingSpan {
    std::size_t from = 0;
    std::size_t to = 0;
    std::string_view vector;  // from the value after "/Encoding" to its "def"
    bool segmented = false;
    std::size_t clearEnd = 0;
};

std::optional<EncodingSpan> encodingSpan(ByteSpan font)
{
    if (font.size() < 6)
        return std::nullopt;
    const bool segmented = font[0] == 0x80;
    if (segmented && font[1] != 1)
        return std::nullopt;
    if (!segmented && font[0] != '%')
        return std::nullopt;
    // The clear text: a PFB file's first segment, or everything up to eexec.
    std::size_t start = 0;
    std::size_t end = font.size();
    if (segmented) {
        const std::uint64_t length = std::uint64_t(font[2]) | (std::uint64_t(font[3]) << 8)
                                     | (std::uint64_t(font[4]) << 16) | (std::uint64_t(font[5]) << 24);
        start = 6;
        if (length > font.size() - 6)
            return std::nullopt;
        end = 6 + std::size_t(length);
    }
    const std::string_view whole(reinterpret_cast<const char*>(font.data()), font.size());
    std::string_view text = whole.substr(start, end - start);
    const std::size_t eexec = findToken(text, "eexec", 0);
    if (eexec == std::string_view::npos)
        return std::nullopt;
    text = text.substr(0, eexec);

    const std::size_t key = text.find("/Encoding");
    if (key == std::string_view::npos || (key + 9 < text.size() && !isDelimiter(text[key + 9])))
        return std::nullopt;
    const std::size_t value = text.find_first_not_of(" \t\r\n", key + 9);
    if (value == std::string_view::npos || text.substr(value).starts_with("StandardEncoding"))
        return std::nullopt;
    // "/Encoding 256 array ... readonly def": the vector ends at its "def".
    const std::size_t def = findToken(text, "def", value);
    if (def == std::string_view::npos)
        return std::nullopt;
    return EncodingSpan{start + key, start + def + 3, text.substr(value, def - value), segmented, end};
}

Bytes withEncodingText(ByteSpan font, const EncodingSpan& span, std::string_view replacement)
{
    Bytes work(font.begin(), font.begin() + std::ptrdiff_t(span.from));
    work.insert(work.end(), replacement.begin(), replacement.end());
    work.insert(work.end(), font.begin() + std::ptrdiff_t(span.to), font.end());
    if (span.segmented) {
        const std::uint64_t length = (span.clearEnd - 6) - (span.to - span.from) + replacement.size();
        for (int i = 0; i < 4; ++i)
            work[2 + std::size_t(i)] = std::uint8_t(length >> (8 * i));
    }
    return work;
}

}  // namespace

Bytes type1WithStandardEncoding(ByteSpan font)
{
    const std::optional<EncodingSpan> span = encodingSpan(font);
    if (!span)
        return Bytes(font.begin(), font.end());
    return withEncodingText(font, *span, "/Encoding StandardEncoding def");
}

std::vector<Type1Slot> type1EncodingSlots(ByteSpan font)
{
    std::vector<Type1Slot> slots;
    const std::optional<EncodingSpan> span = encodingSpan(font);
    if (!span)
        return slots;
    // Every "dup <code> /<name> put" of the vector.
    const std::string_view text = span->vector;
    for (std::size_t at = findToken(text, "dup", 0); at != std::string_view::npos;
         at = findToken(text, "dup", at + 3)) {
        std::size_t k = text.find_first_not_of(" \t\r\n", at + 3);
        if (k == std::string_view::npos || !std::isdigit(static_cast<unsigned char>(text[k])))
            continue;
        int code = 0;
        while (k < text.size() && std::isdigit(static_cast<unsigned char>(text[k])) && code < 1000)
            code = code * 10 + (text[k++] - '0');
        k = text.find_first_not_of(" \t\r\n", k);
        if (code > 255 || k == std::string_view::npos || text[k] != '/')
            continue;
        const std::size_t nameStart = k + 1;
        std::size_t nameEnd = nameStart;
        while (nameEnd < text.size() && !isDelimiter(text[nameEnd]))
            ++nameEnd;
        if (nameEnd == nameStart)
            continue;
        const std::size_t put = text.find_first_not_of(" \t\r\n", nameEnd);
        if (put == std::string_view::npos || text.substr(put, 3) != "put")
            continue;
        slots.emplace_back(code, std::string(text.substr(nameStart, nameEnd - nameStart)));
    }
    return slots;
}

Bytes type1WithEncodingSlots(ByteSpan font, const std::vector<Type1Slot>& kept)
{
    if (kept.empty())
        return type1WithStandardEncoding(font);
    const std::optional<EncodingSpan> span = encodingSpan(font);
    if (!span)
        return Bytes(font.begin(), font.end());
    std::string replacement = "/Encoding 256 array\n0 1 255 {1 index exch /.notdef put} for\n";
    for (const auto& [code, name] : kept) {
        if (code < 0 || code > 255 || name.empty())
            continue;
        replacement += "dup " + std::to_string(code) + " /" + name + " put\n";
    }
    replacement += "readonly def";
    return withEncodingText(font, *span, replacement);
}

}  // namespace zelvane::truetype
