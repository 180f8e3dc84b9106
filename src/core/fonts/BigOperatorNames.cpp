#include "fonts/BigOperatorNames.h"

#include <array>
#include <utility>

namespace zelvane::fonts {

BigOperator bigOperatorNamed(std::string_view glyphName)
{
    static constexpr std::array<std::pair<std::string_view, char16_t>, 14> kOperators{{
        {"summation", u'\u2211'},
        {"product", u'\u220F'},
        {"coproduct", u'\u2210'},
        {"integral", u'\u222B'},
        {"contintegral", u'\u222E'},
        {"union", u'\u22C3'},
        {"intersection", u'\u22C2'},
        {"unionsq", u'\u2A06'},
        {"unionmulti", u'\u2A04'},
        {"logicaland", u'\u22C0'},
        {"logicalor", u'\u22C1'},
        {"circledot", u'\u2A00'},
        {"circleplus", u'\u2A01'},
        {"circlemultiply", u'\u2A02'},
    }};
    for (const auto& [suffix, displayed] : {std::pair<std::string_view, bool>{"display", true}, {"text", false}}) {
        if (glyphName.size() <= suffix.size() || !glyphName.ends_with(suffix))
            continue;
        const std::string_view stem = glyphName.substr(0, glyphName.size() - suffix.size());
        for (const auto& [name, character] : kOperators) {
            if (stem == name)
                return {character, displayed};
        }
    }
    return {};
}

}  // namespace zelvane::fonts
