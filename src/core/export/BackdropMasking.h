#pragma once

#include "model/VectorPage.h"
#include "pdf/PDFContentFilter.h"
#include "pdf/PDFImageMasking.h"

#include <QList>
#include <QTransform>

#include <condition_variable>
#include <exception>
#include <mutex>
#include <vector>

namespace zelvane::PDFCodec {

// What the content of a page's backdrop loses: its masks, each mask over a
// changed or hidden line naming that line, and the lines left as they were
// (whose glyphs stay even where a changed neighbour's mask reaches them).
struct BackdropMasking {
    QList<PDFMaskRect> masks;
    QList<PDFPrintedLine> keptLines;
    // When set, the characters of the lines, indexed (the lines then carry
    // none of their own once mapped).
    PDFIndexedCharacters characters;
};

// The masks and lines of `page` (page space, y down) mapped by
// `pageToUser` into the backdrop's user space; masks whose colour does not
// parse get the page's background colour.
BackdropMasking backdropMasking(const VectorPage& page, const QTransform& pageToUser);

// The same in page space: what the page's text tells of its lines is read
// here, so this is made once a page, where the page's text is at hand (the
// thread drawing the page), and mapped where the page's content is
// filtered.
BackdropMasking backdropMasking(const VectorPage& page);
BackdropMasking mappedMasking(const BackdropMasking& masking, const QTransform& pageToUser);

// The page-space maskings of a document's pages (with their characters
// indexed), each made once, by the
// first thread to ask for it: the thread about to draw the page (which reads
// the page's text for its lines too) or the one filtering its content. A
// thread asking for a masking another is making waits for it.
class PageMaskings {
public:
    // For `pages` (kept by the caller); only pages with masks drawn over a
    // PDF have a masking to make.
    explicit PageMaskings(const QList<VectorPage>& pages);

    // The masking of page `index`, made here if no thread has begun it.
    // Rethrows what stopped making it.
    const BackdropMasking& of(qsizetype index);

private:
    enum class State { none, making, made };

    const QList<VectorPage>& m_pages;
    std::mutex m_mutex;
    std::condition_variable m_made;
    std::vector<State> m_states;
    std::vector<BackdropMasking> m_maskings;
    std::vector<std::exception_ptr> m_failures;
};

}  // namespace zelvane::PDFCodec
