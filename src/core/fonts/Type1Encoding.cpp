#include "fonts/Type1Encoding.h"

#include <algorithm>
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

Bytes type1WithGlyphsRenamed(ByteSpan font, const std::vector<std::pair<std::string, std::string>>& renames)
{
    Bytes work(font.begin(), font.end());
    if (renames.empty() || font.size() < 6)
        return work;
    for (const auto& [from, to] : renames) {
        if (from.empty() || to.empty())
            return work;
    }
    // The encrypted part: a PFB file's second segment, or everything after
    // "eexec" and its white space (a reader decrypts to the end of the
    // program, the trailer of zeros included, and so does this).
    const bool segmented = font[0] == 0x80;
    std::size_t start = 0;
    std::size_t end = font.size();
    const auto lengthAt = [&](std::size_t at) {
        return std::uint64_t(font[at]) | (std::uint64_t(font[at + 1]) << 8) | (std::uint64_t(font[at + 2]) << 16)
               | (std::uint64_t(font[at + 3]) << 24);
    };
    if (segmented) {
        if (font[1] != 1)
            return work;
        const std::uint64_t clear = lengthAt(2);
        if (clear > font.size() - 6 || 6 + clear + 6 > font.size())
            return work;
        const std::size_t header = 6 + std::size_t(clear);
        if (font[header] != 0x80 || font[header + 1] != 2)
            return work;
        const std::uint64_t length = lengthAt(header + 2);
        start = header + 6;
        if (length > font.size() - start)
            return work;
        end = start + std::size_t(length);
    } else {
        if (font[0] != '%')
            return work;
        const std::string_view whole(reinterpret_cast<const char*>(font.data()), font.size());
        const std::size_t eexec = findToken(whole, "eexec", 0);
        if (eexec == std::string_view::npos)
            return work;
        start = eexec + 5;
        while (start < end && (font[start] == ' ' || font[start] == '\t' || font[start] == '\r' || font[start] == '\n'))
            ++start;
    }
    if (end - start < 8)
        return work;
    // A hexadecimal encrypted part is left as it is.
    if (std::all_of(font.begin() + std::ptrdiff_t(start), font.begin() + std::ptrdiff_t(start + 4),
                    [](std::uint8_t c) { return std::isxdigit(c) != 0; }))
        return work;

    std::string plain(end - start, '\0');
    std::uint16_t r = 55665;
    for (std::size_t i = start; i < end; ++i) {
        const std::uint8_t c = font[i];
        plain[i - start] = char(c ^ (r >> 8));
        r = std::uint16_t((c + r) * 52845u + 22719u);
    }
    // Each glyph program starts "/name <length> RD " (or "-|") in the
    // CharStrings dictionary; only those names are changed.
    const std::size_t charStrings = plain.find("/CharStrings");
    if (charStrings == std::string::npos)
        return work;
    bool changed = false;
    for (const auto& [from, to] : renames) {
        const std::string key = "/" + from;
        for (std::size_t at = plain.find(key, charStrings); at != std::string::npos;
             at = plain.find(key, at + key.size())) {
            std::size_t k = at + key.size();
            if (k >= plain.size() || (plain[k] != ' ' && plain[k] != '\t'))
                continue;
            while (k < plain.size() && (plain[k] == ' ' || plain[k] == '\t'))
                ++k;
            const std::size_t digits = k;
            while (k < plain.size() && std::isdigit(static_cast<unsigned char>(plain[k])))
                ++k;
            if (k == digits || k >= plain.size() || plain[k] != ' ')
                continue;
            plain.replace(at + 1, from.size(), to);
            changed = true;
            break;
        }
    }
    if (!changed)
        return work;
    Bytes encrypted(plain.size());
    r = 55665;
    for (std::size_t i = 0; i < plain.size(); ++i) {
        const std::uint8_t c = std::uint8_t(std::uint8_t(plain[i]) ^ (r >> 8));
        encrypted[i] = c;
        r = std::uint16_t((c + r) * 52845u + 22719u);
    }
    Bytes renamed(font.begin(), font.begin() + std::ptrdiff_t(start));
    renamed.insert(renamed.end(), encrypted.begin(), encrypted.end());
    renamed.insert(renamed.end(), font.begin() + std::ptrdiff_t(end), font.end());
    if (segmented) {
        for (int i = 0; i < 4; ++i)
            renamed[start - 4 + std::size_t(i)] = std::uint8_t(encrypted.size() >> (8 * i));
    }
    return renamed;
}

}  // namespace zelvane::truetype
