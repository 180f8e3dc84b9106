#include "pdf/PDFBigOperatorCodes.h"

#include "fonts/BigOperatorNames.h"
#include "fonts/Type1Encoding.h"
#include "pdf/PDFStandardFontMetrics.h"

#include <qpdf/Pipeline.hh>

#include <algorithm>
#include <exception>
#include <string_view>

namespace zelvane {

namespace {

bool namesAnOperator(std::string_view name)
{
    return fonts::bigOperatorNamed(name).character != 0;
}

// The first bytes of a decoded stream; decoding stops there.
class FirstBytes : public Pipeline {
public:
    struct Full {};
    explicit FirstBytes(size_t wanted) : Pipeline("first bytes", nullptr), m_wanted(wanted) {}
    void write(const unsigned char* data, size_t length) override
    {
        const size_t taken = std::min(length, m_wanted - m_bytes.size());
        m_bytes.insert(m_bytes.end(), data, data + taken);
        if (m_bytes.size() >= m_wanted)
            throw Full{};
    }
    void finish() override {}
    const truetype::Bytes& bytes() const { return m_bytes; }

private:
    size_t m_wanted;
    truetype::Bytes m_bytes;
};

// The clear text of a Type 1 program (its encoding stands there), at most 256 KB.
truetype::Bytes clearTextOf(QPDFObjectHandle program)
{
    size_t wanted = 256 * 1024;
    if (QPDFObjectHandle length = program.getDict().getKey("/Length1"); length.isInteger()
        && length.getIntValue() > 0 && length.getIntValue() < static_cast<long long>(wanted))
        wanted = size_t(length.getIntValue());
    FirstBytes first(wanted);
    try {
        program.pipeStreamData(&first, 0, qpdf_dl_generalized, true, false);
    } catch (const FirstBytes::Full&) {
    }
    return first.bytes();
}

}  // namespace

std::array<char16_t, 256> bigOperatorCodes(QPDFObjectHandle font)
{
    std::array<char16_t, 256> codes{};
    try {
        if (!font.isDictionary() || !font.getKey("/Subtype").isNameAndEquals("/Type1"))
            return codes;
        QPDFObjectHandle descriptor = font.getKey("/FontDescriptor");
        if (!descriptor.isDictionary())
            return codes;
        QPDFObjectHandle program = descriptor.getKey("/FontFile");
        if (!program.isStream())
            return codes;
        QPDFObjectHandle encoding = font.getKey("/Encoding");
        // The program's own encoding is read only when the names it could
        // give hold an operator: the differences, or the subset's /CharSet.
        bool differencesName = false;
        if (encoding.isDictionary() && encoding.getKey("/Differences").isArray()) {
            for (QPDFObjectHandle item : encoding.getKey("/Differences").getArrayAsVector()) {
                if (item.isName() && namesAnOperator(item.getName().substr(1)))
                    differencesName = true;
            }
        }
        bool charSetNames = true;
        if (QPDFObjectHandle charSet = descriptor.getKey("/CharSet"); charSet.isString()) {
            charSetNames = false;
            const std::string names = charSet.getStringValue();
            for (std::size_t at = names.find('/'); at != std::string::npos && !charSetNames;) {
                const std::size_t next = names.find('/', at + 1);
                std::string_view name(names.data() + at + 1,
                                      (next == std::string::npos ? names.size() : next) - at - 1);
                while (!name.empty() && (name.back() == ' ' || name.back() == '\n' || name.back() == '\r'))
                    name.remove_suffix(1);
                charSetNames = namesAnOperator(name);
                at = next;
            }
        }
        if (!differencesName && !charSetNames)
            return codes;
        std::array<std::string, 256> builtin;
        const bool ownEncodingUsed =
            encoding.isNull() || (encoding.isDictionary() && !encoding.hasKey("/BaseEncoding"));
        if (ownEncodingUsed && charSetNames) {
            for (auto& [code, name] : truetype::type1EncodingSlots(clearTextOf(program))) {
                if (code >= 0 && code < 256)
                    builtin[size_t(code)] = std::move(name);
            }
        }
        const std::array<std::string, 256> names = glyphNamesOf(encoding, builtin, false);
        for (size_t code = 0; code < 256; ++code)
            codes[code] = fonts::bigOperatorNamed(names[code]).character;
    } catch (const std::exception&) {
        codes.fill(0);
    }
    return codes;
}

}  // namespace zelvane
