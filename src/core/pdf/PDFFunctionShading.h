#pragma once

#define POINTERHOLDER_TRANSITION 4
#include <qpdf/QPDFObjGen.hh>
#include <qpdf/QPDFObjectHandle.hh>

#include <map>
#include <optional>

namespace zelvane {

class PDFFunctionReader;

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
// of the domain, which poppler draws in bounded time. A shading whose
// functions cannot be read, or whose lattice costs more than what is left
// of the budget of `functions` (which reads its functions), becomes one
// that draws nothing. A null object for any other shading, which draws as
// it is, and for any shading once the reading is cancelled.
QPDFObjectHandle boundedFunctionShading(QPDFObjectHandle shading, PDFFunctionReader& functions);

// How often poppler may evaluate the functions of an axial, radial or mesh
// shading as it draws it: its subdivision of the shading goes as far as the
// colours differ, up to some hundreds of parts, each found in several tries.
constexpr double kMostShadingEvaluations = 16384;

// A shading of any type as poppler is to read it: a function-based one as
// boundedFunctionShading makes it; any other has its functions read and
// paid for from the budget of `functions`, as poppler reads them (every
// object of their trees) and evaluates them (kMostShadingEvaluations
// times). One whose functions cannot be read or paid for becomes one that
// draws nothing. A null object for a shading that draws as it is, and for
// any shading once the reading is cancelled.
QPDFObjectHandle boundedShading(QPDFObjectHandle shading, PDFFunctionReader& functions);

// A shading that draws nothing (a lattice without vertices), owned by `pdf`.
QPDFObjectHandle emptyShading(QPDF& pdf);

// The tint transforms of the colour space `space` (a Separation or DeviceN
// space, and those inside it: an Indexed or Pattern space's base, a DeviceN
// space's colorants and process space) read and paid for from the budget
// of `functions` as poppler reads them and evaluates them `evaluations`
// times. One that cannot be read or paid for is replaced, where `space`
// names it, by a stand-in that gives the alternate space's zeros at once.
// `decided` remembers, for each tint transform named by reference, whether
// it was kept: each is paid for once. True when one was replaced.
bool boundTintTransforms(QPDFObjectHandle space, PDFFunctionReader& functions, double evaluations,
                         std::map<QPDFObjGen, bool>& decided);

// Whether `function` (a name, such as /Identity, always) can be read and
// paid for from the budget of `functions`, evaluated `evaluations` times.
// `decided` remembers the answer for a function named by reference, which
// is paid for once. Nothing once the reading is cancelled.
std::optional<bool> functionKept(QPDFObjectHandle function, PDFFunctionReader& functions, double evaluations,
                                 std::map<QPDFObjGen, bool>& decided);

}  // namespace zelvane
