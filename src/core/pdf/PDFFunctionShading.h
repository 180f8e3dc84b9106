#pragma once

#define POINTERHOLDER_TRANSITION 4
#include <qpdf/QPDFObjGen.hh>
#include <qpdf/QPDFObjectHandle.hh>

#include <functional>
#include <map>
#include <optional>
#include <vector>

namespace zelvane {

class PDFFunctionReader;

// What was left out of a page's picture: for each stand-in written, how to
// put back what the file had there.
using LeftOutParts = std::vector<std::function<void()>>;

// Poppler draws a function-based shading onto cairo as cells of its domain,
// stepping along the domain's axes by what ten units of the space it is
// drawn in make there. A shading turned so that a step comes out zero or
// backwards (a quarter or eighth of a turn, a flip) never ends, cell after
// cell in ever more memory, and one drawn very large makes millions of cells.
// The most cells such a drawing may make as it is.
constexpr double kMostFunctionShadingCells = 65536;

// For a function-based shading whose drawing would make more cells than
// that (or never end): the same colours on a lattice of triangles over the
// same place, of cells about ten units wide and at most 128 along each side
// of the domain, which poppler draws in bounded time. Evaluating the
// lattice is paid for from the budget of `functions` (which reads its
// functions), and a drawing's work at most: past that its cells grow,
// down to one. A shading whose functions cannot be read, or that poppler
// would refuse, becomes one that draws nothing, and `leftOut` (when given)
// is set. A null object for any other shading, which draws as it is, and
// for any shading once the reading is cancelled.
QPDFObjectHandle boundedFunctionShading(QPDFObjectHandle shading, PDFFunctionReader& functions,
                                       bool* leftOut = nullptr);

// How often poppler may evaluate the functions of an axial, radial or mesh
// shading as it draws it: its subdivision of the shading goes as far as the
// colours differ, up to some hundreds of parts, each found in several tries.
constexpr double kMostShadingEvaluations = 16384;

// A shading of any type as poppler is to read it: a function-based one as
// boundedFunctionShading makes it; any other has its functions read from
// the budget of `functions` and one drawing of it bounded, as poppler reads
// them (every object of their trees) and evaluates them
// (kMostShadingEvaluations times). One whose functions cannot be read, or
// whose drawing would cost more than a drawing may, becomes one that draws
// nothing, and `leftOut` (when given) is set. A null object for a shading
// that draws as it is, and for any shading once the reading is cancelled.
QPDFObjectHandle boundedShading(QPDFObjectHandle shading, PDFFunctionReader& functions, bool* leftOut = nullptr);

// A shading that draws nothing (a lattice without vertices), owned by `pdf`.
QPDFObjectHandle emptyShading(QPDF& pdf);

// The tint transforms of the colour space `space` (a Separation or DeviceN
// space, and those inside it: an Indexed or Pattern space's base, a DeviceN
// space's colorants and process space) read from the budget of `functions`
// as poppler reads them, and bounded as one drawing evaluating them
// `evaluations` times. One that cannot be read or is too costly is
// replaced, where `space` names it, by a stand-in that gives the alternate
// space's zeros at once; `leftOut`, when given, learns how to put it back.
// `decided` remembers, for each tint transform named by reference, whether
// it was kept: each is looked at once. True when one was replaced.
bool boundTintTransforms(QPDFObjectHandle space, PDFFunctionReader& functions, double evaluations,
                         std::map<QPDFObjGen, bool>& decided, LeftOutParts* leftOut = nullptr);

// Whether `function` (a name, such as /Identity, always) can be read from
// the budget of `functions` and evaluated `evaluations` times in one
// drawing. `decided` remembers the answer for a function named by
// reference, which is looked at once. Nothing once the reading is cancelled.
std::optional<bool> functionKept(QPDFObjectHandle function, PDFFunctionReader& functions, double evaluations,
                                 std::map<QPDFObjGen, bool>& decided);

}  // namespace zelvane
