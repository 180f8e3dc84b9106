#include "pdf/ToUnicodeCMap.h"

#include <cctype>
#include <cstdint>
#include <string_view>
#include <vector>

namespace zelvane {

namespace {

// A token of a bf section: a hexadecimal string (its bytes), or an array
// of them, as written.
struct Token {
    enum class Kind { hex, array, other } kind = Kind::other;
    std::string bytes;
    std::vector<std::string> items;
    std::string text;
};

bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\0';
}

// The bytes of the hexadecimal string `text` (without its brackets); an odd
// last digit counts as followed by 0. Nothing when it holds anything else.
std::optional<std::string> hexBytes(std::string_view text)
{
    std::string digits;
    for (const char c : text) {
        if (isSpace(c)) {
            continue;
        }
        if (!std::isxdigit(static_cast<unsigned char>(c))) {
            return std::nullopt;
        }
        digits += c;
    }
    if (digits.size() % 2 != 0) {
        digits += '0';
    }
    std::string bytes;
    for (size_t i = 0; i < digits.size(); i += 2) {
        bytes += char(std::stoi(digits.substr(i, 2), nullptr, 16));
    }
    return bytes;
}

std::string hexText(const std::string& bytes)
{
    static const char* digits = "0123456789ABCDEF";
    std::string text = "<";
    for (const char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        text += digits[b >> 4];
        text += digits[b & 15];
    }
    return text + ">";
}

// The tokens of a section's body; nothing when one is not a string or an
// array of strings.
std::optional<std::vector<Token>> tokens(std::string_view body)
{
    std::vector<Token> read;
    size_t at = 0;
    while (at < body.size()) {
        if (isSpace(body[at])) {
            ++at;
            continue;
        }
        if (body[at] == '%') {
            while (at < body.size() && body[at] != '\n' && body[at] != '\r') {
                ++at;
            }
            continue;
        }
        Token token;
        if (body[at] == '<') {
            const size_t end = body.find('>', at);
            if (end == std::string_view::npos) {
                return std::nullopt;
            }
            const std::optional<std::string> bytes = hexBytes(body.substr(at + 1, end - at - 1));
            if (!bytes) {
                return std::nullopt;
            }
            token.kind = Token::Kind::hex;
            token.bytes = *bytes;
            token.text = std::string(body.substr(at, end + 1 - at));
            at = end + 1;
        } else if (body[at] == '[') {
            const size_t end = body.find(']', at);
            if (end == std::string_view::npos) {
                return std::nullopt;
            }
            const std::optional<std::vector<Token>> items = tokens(body.substr(at + 1, end - at - 1));
            if (!items) {
                return std::nullopt;
            }
            token.kind = Token::Kind::array;
            for (const Token& item : *items) {
                if (item.kind != Token::Kind::hex) {
                    return std::nullopt;
                }
                token.items.push_back(item.text);
            }
            token.text = std::string(body.substr(at, end + 1 - at));
            at = end + 1;
        } else {
            return std::nullopt;
        }
        read.push_back(std::move(token));
    }
    return read;
}

// A code's bytes as a number (big-endian); codes are at most four bytes.
uint64_t valueOf(const std::string& bytes)
{
    uint64_t value = 0;
    for (const char c : bytes) {
        value = (value << 8) | static_cast<unsigned char>(c);
    }
    return value;
}

std::string bytesOf(uint64_t value, size_t length)
{
    std::string bytes(length, '\0');
    for (size_t i = length; i > 0; --i) {
        bytes[i - 1] = char(value & 0xff);
        value >>= 8;
    }
    return bytes;
}

// `bytes` as a big-endian number plus `offset`, in as many bytes.
std::string advanced(std::string bytes, uint64_t offset)
{
    for (size_t i = bytes.size(); i > 0 && offset > 0; --i) {
        const uint64_t sum = static_cast<unsigned char>(bytes[i - 1]) + (offset & 0xff);
        bytes[i - 1] = char(sum & 0xff);
        offset = (offset >> 8) + (sum >> 8);
    }
    return bytes;
}

// The entries of a section without those of `codes`, written again, and
// how many there are; nothing when none went.
std::optional<std::pair<std::string, size_t>> sectionWithout(std::string_view body, bool ranges,
                                                             const std::set<std::string>& codes)
{
    const std::optional<std::vector<Token>> read = tokens(body);
    const size_t width = ranges ? 3 : 2;
    if (!read || read->size() % width != 0) {
        return std::nullopt;
    }
    std::string written;
    size_t count = 0;
    bool dropped = false;
    for (size_t i = 0; i < read->size(); i += width) {
        const Token& first = (*read)[i];
        if (first.kind != Token::Kind::hex) {
            return std::nullopt;
        }
        if (!ranges) {
            if (codes.count(first.bytes) != 0) {
                dropped = true;
                continue;
            }
            written += first.text + " " + (*read)[i + 1].text + "\n";
            ++count;
            continue;
        }
        const Token& last = (*read)[i + 1];
        const Token& target = (*read)[i + 2];
        if (last.kind != Token::Kind::hex || last.bytes.size() != first.bytes.size() || first.bytes.size() > 4
            || first.bytes.empty()) {
            return std::nullopt;
        }
        const uint64_t low = valueOf(first.bytes);
        const uint64_t high = valueOf(last.bytes);
        std::vector<uint64_t> gone;
        for (const std::string& code : codes) {
            if (code.size() == first.bytes.size() && valueOf(code) >= low && valueOf(code) <= high) {
                gone.push_back(valueOf(code));
            }
        }
        if (gone.empty()) {
            written += first.text + " " + last.text + " " + target.text + "\n";
            ++count;
            continue;
        }
        dropped = true;
        // The pieces of the range between the codes that go (in order, as
        // the set holds them).
        uint64_t from = low;
        const auto piece = [&](uint64_t start, uint64_t end) {
            written += hexText(bytesOf(start, first.bytes.size())) + " " + hexText(bytesOf(end, first.bytes.size()))
                       + " ";
            if (target.kind == Token::Kind::hex) {
                written += hexText(advanced(target.bytes, start - low));
            } else {
                written += "[";
                for (uint64_t code = start; code <= end && code - low < target.items.size(); ++code) {
                    written += (code == start ? "" : " ") + target.items[size_t(code - low)];
                }
                written += "]";
            }
            written += "\n";
            ++count;
        };
        for (const uint64_t code : gone) {
            if (code > from) {
                piece(from, code - 1);
            }
            from = code + 1;
        }
        if (from <= high) {
            piece(from, high);
        }
    }
    if (!dropped) {
        return std::nullopt;
    }
    return std::make_pair(written, count);
}

}  // namespace

std::optional<std::string> toUnicodeWithout(const std::string& cmap, const std::set<std::string>& codes)
{
    if (codes.empty()) {
        return std::nullopt;
    }
    std::string result;
    bool changed = false;
    size_t at = 0;
    for (;;) {
        const size_t charAt = cmap.find("beginbfchar", at);
        const size_t rangeAt = cmap.find("beginbfrange", at);
        const size_t begin = std::min(charAt, rangeAt);
        if (begin == std::string::npos) {
            break;
        }
        const bool ranges = begin == rangeAt;
        const std::string endWord = ranges ? "endbfrange" : "endbfchar";
        const size_t bodyStart = begin + (ranges ? 12 : 11);
        const size_t end = cmap.find(endWord, bodyStart);
        if (end == std::string::npos) {
            break;
        }
        // The count written before the section.
        size_t countStart = begin;
        while (countStart > at && isSpace(cmap[countStart - 1])) {
            --countStart;
        }
        size_t digitsStart = countStart;
        while (digitsStart > at && std::isdigit(static_cast<unsigned char>(cmap[digitsStart - 1]))) {
            --digitsStart;
        }
        const std::optional<std::pair<std::string, size_t>> section =
            digitsStart < countStart ? sectionWithout(std::string_view(cmap).substr(bodyStart, end - bodyStart),
                                                      ranges, codes)
                                     : std::nullopt;
        if (!section) {
            result += cmap.substr(at, end + endWord.size() - at);
            at = end + endWord.size();
            continue;
        }
        changed = true;
        result += cmap.substr(at, digitsStart - at);
        if (section->second > 0) {
            result += std::to_string(section->second) + (ranges ? " beginbfrange\n" : " beginbfchar\n") +
                      section->first + endWord;
        }
        at = end + endWord.size();
    }
    if (!changed) {
        return std::nullopt;
    }
    result += cmap.substr(at);
    return result;
}

}  // namespace zelvane
