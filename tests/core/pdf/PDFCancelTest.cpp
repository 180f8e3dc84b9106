#include "pdf/PDFCancel.h"

#include <gtest/gtest.h>

#include <memory>

using namespace zelvane;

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
