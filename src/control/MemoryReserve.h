#pragma once

#include <cstddef>

namespace zelvane {

// Memory the editor sets aside so that it can go on after a reader runs it
// out of memory. A library that fails to allocate does not always give back
// what it took before (poppler keeps every function it built of a shading
// it could not finish): the window would then have nothing left to draw
// with, and the user's work would go with it. An operation that fails for
// want of memory gives the reserve back before it reports the failure, so
// that the window can draw and the document be saved.
//
// The reserve is address space, never touched: it costs no memory the
// system could give elsewhere, only room under an address limit.
namespace MemoryReserve {

inline constexpr std::size_t kBytes = 96u * 1024 * 1024;

// Sets the reserve aside when it is not; false when it could not be.
bool take();
// Gives the reserve back; true when it was held.
bool giveBack();
bool held();
// Whether `bytes` more could be had now, beside the reserve: asked of the
// address space, never touched.
bool roomFor(std::size_t bytes);
// What the canvas builds for each element of the page it shows (its
// outline and its entry in the table of outlines), with room to spare.
inline constexpr std::size_t kBytesPerShownElement = 512;
// What showing a page of `elements` elements takes: their outlines and the
// pictures of the page and the window.
std::size_t bytesToShow(long long elements);

}  // namespace MemoryReserve

}  // namespace zelvane
