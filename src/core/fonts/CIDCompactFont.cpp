#include "fonts/CIDCompactFont.h"

#include "fonts/SfntReader.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_CID_H

#include <algorithm>
#include <map>
#include <string>
#include <vector>

namespace zelvane::fonts {

namespace {

using truetype::appendU16;
using truetype::appendU32;
using truetype::Bytes;
using truetype::makeTag;

void appendI16(Bytes& out, int value)
{
    appendU16(out, std::uint16_t(std::int16_t(std::clamp(value, -32768, 32767))));
}

// A 'name' table of Windows Unicode records for the family, the style and
// the PostScript name.
Bytes nameTable(const std::string& family, const std::string& style, const std::string& postScript)
{
    const std::pair<std::uint16_t, std::string> names[] = {
        {1, family}, {2, style}, {4, family + " " + style}, {6, postScript}};
    Bytes strings;
    Bytes table;
    appendU16(table, 0);
    appendU16(table, std::uint16_t(std::size(names)));
    appendU16(table, std::uint16_t(6 + 12 * std::size(names)));
    for (const auto& [id, text] : names) {
        const std::size_t offset = strings.size();
        for (const char c : text)
            appendU16(strings, std::uint16_t(std::uint8_t(c)));
        appendU16(table, 3);
        appendU16(table, 1);
        appendU16(table, 0x409);
        appendU16(table, id);
        appendU16(table, std::uint16_t(text.size() * 2));
        appendU16(table, std::uint16_t(offset));
    }
    table.insert(table.end(), strings.begin(), strings.end());
    return table;
}

std::uint32_t checksumOf(const Bytes& table)
{
    std::uint32_t sum = 0;
    for (std::size_t i = 0; i < table.size(); i += 4) {
        std::uint32_t word = 0;
        for (std::size_t k = 0; k < 4; ++k)
            word = (word << 8) | (i + k < table.size() ? table[i + k] : 0);
        sum += word;
    }
    return sum;
}

}  // namespace

bool isBareCompactFont(const QByteArray& program)
{
    // A CFF header: major version 1, header size at least 4, offset size 1 to 4.
    return program.size() > 4 && program[0] == 1 && quint8(program[2]) >= 4 && quint8(program[3]) >= 1
           && quint8(program[3]) <= 4;
}

QByteArray openTypeOfCIDProgram(const QByteArray& program, const truetype::CodeMap& toCID)
{
    if (!isBareCompactFont(program) || toCID.empty())
        return {};
    FT_Library library = nullptr;
    if (FT_Init_FreeType(&library) != 0)
        return {};
    FT_Face face = nullptr;
    QByteArray result;
    if (FT_New_Memory_Face(library, reinterpret_cast<const FT_Byte*>(program.constData()), FT_Long(program.size()), 0,
                           &face)
            == 0
        && face->num_glyphs > 0 && face->num_glyphs <= 65535 && face->units_per_EM > 0) {
        // A CID-keyed program read bare is reached by CIDs, its glyphs
        // numbered in the order of its charset; in the OpenType file they
        // are reached by those numbers.
        const bool cidKeyed = (face->face_flags & FT_FACE_FLAG_CID_KEYED) != 0;
        std::vector<std::uint32_t> cidOfGlyph;
        for (FT_Long g = 0; g < face->num_glyphs && g < 65535; ++g) {
            FT_UInt cid = FT_UInt(g);
            if (cidKeyed && (FT_Get_CID_From_Glyph_Index(face, FT_UInt(g), &cid) != 0 || (g > 0 && cid == 0)))
                break;
            cidOfGlyph.push_back(cid);
        }
        const std::uint16_t glyphCount = std::uint16_t(cidOfGlyph.size());
        // The glyph of every CID, and every glyph's advance and left side bearing.
        std::map<std::uint32_t, std::uint16_t> glyphOfCID;
        std::vector<std::pair<int, int>> metrics(glyphCount, {0, 0});
        int widest = 0;
        for (std::uint16_t g = 0; g < glyphCount; ++g) {
            const std::uint32_t cid = cidOfGlyph[g];
            glyphOfCID.emplace(cid, g);
            if (FT_Load_Glyph(face, cid, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING) == 0) {
                metrics[g] = {int(face->glyph->metrics.horiAdvance), int(face->glyph->metrics.horiBearingX)};
                widest = std::max(widest, metrics[g].first);
            }
        }
        truetype::CodeMap characters;
        for (const auto& [unicode, cid] : toCID) {
            const auto found = glyphOfCID.find(cid);
            if (found != glyphOfCID.end() && found->second != 0)
                characters[unicode] = found->second;
        }
        const Bytes cmap = characters.empty() ? Bytes() : truetype::buildFormat4CmapTable(characters);
        if (!cmap.empty()) {
            const bool bold = (face->style_flags & FT_STYLE_FLAG_BOLD) != 0;
            const bool italic = (face->style_flags & FT_STYLE_FLAG_ITALIC) != 0;
            const std::string family = face->family_name ? face->family_name : "CID Font";
            const std::string style = bold && italic ? "Bold Italic" : bold ? "Bold" : italic ? "Italic" : "Regular";
            const char* postScript = FT_Get_Postscript_Name(face);
            const int ascent = face->ascender != 0 ? face->ascender : face->bbox.yMax;
            const int descent = face->descender != 0 ? face->descender : face->bbox.yMin;

            std::map<std::uint32_t, Bytes> tables;
            tables[makeTag("CFF ")] = Bytes(program.begin(), program.end());
            tables[makeTag("cmap")] = cmap;
            Bytes head;
            appendU32(head, 0x00010000);
            appendU32(head, 0x00010000);
            appendU32(head, 0);  // checksum adjustment
            appendU32(head, 0x5F0F3CF5);
            appendU16(head, 3);
            appendU16(head, std::uint16_t(face->units_per_EM));
            for (int k = 0; k < 4; ++k)
                appendU32(head, 0);  // created, modified
            appendI16(head, int(face->bbox.xMin));
            appendI16(head, int(face->bbox.yMin));
            appendI16(head, int(face->bbox.xMax));
            appendI16(head, int(face->bbox.yMax));
            appendU16(head, std::uint16_t((bold ? 1 : 0) | (italic ? 2 : 0)));
            appendU16(head, 8);
            appendI16(head, 2);
            appendI16(head, 0);
            appendI16(head, 0);
            tables[makeTag("head")] = head;
            Bytes hhea;
            appendU32(hhea, 0x00010000);
            appendI16(hhea, ascent);
            appendI16(hhea, descent);
            appendI16(hhea, 0);
            appendU16(hhea, std::uint16_t(std::clamp(widest, 0, 65535)));
            appendI16(hhea, int(face->bbox.xMin));
            appendI16(hhea, 0);
            appendI16(hhea, int(face->bbox.xMax));
            appendI16(hhea, 1);
            appendI16(hhea, 0);
            appendI16(hhea, 0);
            for (int k = 0; k < 4; ++k)
                appendI16(hhea, 0);
            appendI16(hhea, 0);
            appendU16(hhea, glyphCount);
            tables[makeTag("hhea")] = hhea;
            Bytes hmtx;
            for (const auto& [advance, bearing] : metrics) {
                appendU16(hmtx, std::uint16_t(std::clamp(advance, 0, 65535)));
                appendI16(hmtx, bearing);
            }
            tables[makeTag("hmtx")] = hmtx;
            Bytes maxp;
            appendU32(maxp, 0x00005000);
            appendU16(maxp, glyphCount);
            tables[makeTag("maxp")] = maxp;
            Bytes os2;
            appendU16(os2, 1);  // version
            appendI16(os2, widest / 2);
            appendU16(os2, bold ? 700 : 400);
            appendU16(os2, 5);
            appendU16(os2, 0);  // fsType: installable
            for (int k = 0; k < 10; ++k)
                appendI16(os2, 0);  // sub- and superscript, strikeout
            appendI16(os2, 0);      // family class
            for (int k = 0; k < 10; ++k)
                os2.push_back(0);  // panose
            for (int k = 0; k < 4; ++k)
                appendU32(os2, k == 0 ? 1 : 0);  // Unicode ranges: Basic Latin
            for (const char c : {'Z', 'L', 'V', 'N'})
                os2.push_back(std::uint8_t(c));
            appendU16(os2, std::uint16_t((italic ? 1 : 0) | (bold ? 0x20 : 0) | (!bold && !italic ? 0x40 : 0)));
            appendU16(os2, characters.begin()->first);
            appendU16(os2, characters.rbegin()->first);
            appendI16(os2, ascent);
            appendI16(os2, descent);
            appendI16(os2, 0);
            appendU16(os2, std::uint16_t(std::clamp(ascent, 0, 65535)));
            appendU16(os2, std::uint16_t(std::clamp(-descent, 0, 65535)));
            appendU32(os2, 1);  // Latin 1 code page
            appendU32(os2, 0);
            tables[makeTag("OS/2")] = os2;
            Bytes post;
            appendU32(post, 0x00030000);
            for (int k = 0; k < 7; ++k)
                appendU32(post, 0);
            if (FT_IS_FIXED_WIDTH(face))
                post[15] = 1;
            tables[makeTag("post")] = post;
            tables[makeTag("name")] = nameTable(family, style, postScript ? postScript : family);

            // The file: directory, then the tables in the order of their tags, 4-byte aligned.
            Bytes file;
            const std::uint16_t count = std::uint16_t(tables.size());
            std::uint16_t power = 1;
            std::uint16_t selector = 0;
            while (power * 2 <= count) {
                power = std::uint16_t(power * 2);
                ++selector;
            }
            appendU32(file, makeTag("OTTO"));
            appendU16(file, count);
            appendU16(file, std::uint16_t(power * 16));
            appendU16(file, selector);
            appendU16(file, std::uint16_t(count * 16 - power * 16));
            std::uint32_t offset = std::uint32_t(12 + 16 * count);
            Bytes body;
            for (const auto& [tag, table] : tables) {
                appendU32(file, tag);
                appendU32(file, checksumOf(table));
                appendU32(file, offset + std::uint32_t(body.size()));
                appendU32(file, std::uint32_t(table.size()));
                body.insert(body.end(), table.begin(), table.end());
                while (body.size() % 4 != 0)
                    body.push_back(0);
            }
            file.insert(file.end(), body.begin(), body.end());
            result = QByteArray(reinterpret_cast<const char*>(file.data()), qsizetype(file.size()));
        }
    }
    if (face)
        FT_Done_Face(face);
    FT_Done_FreeType(library);
    return result;
}

}  // namespace zelvane::fonts
