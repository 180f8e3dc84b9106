// Before Qt's headers, whose keywords glib's headers use as names.
#include <gio/gio.h>

#include "core/support/TestPDF.h"
#include "pdf/PDFCancel.h"
#include "pdf/PDFDocument.h"

#include <gtest/gtest.h>

#include <atomic>
#include <barrier>
#include <memory>
#include <thread>
#include <vector>

using namespace zelvane;
using namespace zelvane::testing;

TEST(PDFCancelTest, AFollowerMadeAfterItsImportWasCancelledStartsCancelled)
{
    auto import = std::make_shared<PDFCancel>();
    PDFCancel before(import);
    EXPECT_FALSE(before.isCancelled());
    import->cancel();
    EXPECT_TRUE(before.isCancelled());

    // A document opened once the import was given up reads nothing.
    PDFCancel after(import);
    EXPECT_TRUE(after.isCancelled());
}

TEST(PDFCancelTest, StreamsMadeOnSeveralThreadsAtOnceShareOneType)
{
    // The first streams of the program, made on several threads together
    // (drawing threads opening their first documents at once).
    constexpr int threads = 4;
    std::barrier start(threads);
    std::vector<GType> types(threads);
    std::vector<std::thread> makers;
    for (int i = 0; i < threads; ++i) {
        makers.emplace_back([&, i] {
            const PDFCancel cancel;
            GBytes* bytes = g_bytes_new_static("%PDF", 4);
            start.arrive_and_wait();
            GInputStream* stream = cancel.newStream(bytes);
            types[size_t(i)] = G_OBJECT_TYPE(stream);
            char read[4] = {};
            EXPECT_EQ(g_input_stream_read(stream, read, sizeof read, cancel.cancellable(), nullptr), 4);
            g_object_unref(stream);
            g_bytes_unref(bytes);
        });
    }
    for (std::thread& maker : makers)
        maker.join();
    for (const GType type : types)
        EXPECT_EQ(type, types.front());
}

namespace {

// Counts poppler's warnings and failed checks (of how it is called) while
// it lives; its notes on a damaged file are debug messages.
class PopplerComplaints {
public:
    PopplerComplaints()
    {
        m_handler = g_log_set_handler(
            "Poppler",
            GLogLevelFlags(G_LOG_LEVEL_ERROR | G_LOG_LEVEL_CRITICAL | G_LOG_LEVEL_WARNING | G_LOG_FLAG_FATAL |
                           G_LOG_FLAG_RECURSION),
            counted, &m_count);
    }
    ~PopplerComplaints() { g_log_remove_handler("Poppler", m_handler); }
    int count() const { return m_count; }

private:
    static void counted(const gchar*, GLogLevelFlags, const gchar*, gpointer counter)
    {
        ++*static_cast<std::atomic<int>*>(counter);
    }
    std::atomic<int> m_count{0};
    guint m_handler = 0;
};

}  // namespace

TEST(PDFCancelTest, ACopyGivenUpBeforeItsFirstDrawingDrawsNothingAndAsksForNoMissingPage)
{
    std::vector<TestPDFPage> pages(2);
    const QByteArray pdf = makeTestPDF(pages);
    const auto first = std::make_shared<PDFCancel>();
    const std::unique_ptr<PDFDocument> document = PDFDocument::open(pdf, nullptr, nullptr, first);
    ASSERT_NE(document, nullptr);
    ASSERT_EQ(document->pageCount(), 2);
    // A copy for a drawing given up before it began: its reading stops
    // before it has read anything of the page tree.
    const auto again = std::make_shared<PDFCancel>();
    const std::unique_ptr<PDFDocument> copy = document->reopen(again);
    ASSERT_NE(copy, nullptr);
    again->cancel();
    const PopplerComplaints complaints;
    EXPECT_TRUE(copy->renderBox(1, copy->mediaBox(1), QSize(20, 20)).isNull());
    EXPECT_EQ(complaints.count(), 0);
    // The document it was copied from still draws.
    EXPECT_FALSE(document->renderBox(1, document->mediaBox(1), QSize(20, 20)).isNull());
}
