#include "patients/TfrmHelth.h"

#include "widgets/DbGrid.h"

#include <QPushButton>
#include <gtest/gtest.h>

namespace {

TEST(TfrmHelthTest, CloseButton_HidesTheWindow)
{
    TfrmHelth window;
    window.show();
    ASSERT_TRUE(window.isVisible());
    window.findChild<QPushButton *>(QStringLiteral("CmdClose"))->click();
    EXPECT_FALSE(window.isVisible());
}

// No command writes health rows, yet the grid let a row be added and typed in, and what was
// typed was dropped without a word.
TEST(TfrmHelthTest, Grid_TakesNoRowsAndNoTyping)
{
    TfrmHelth window;
    window.show();
    DbGrid *grid = window.grid();
    EXPECT_FALSE(grid->appendRow());
    ASSERT_NE(grid->dataset(), nullptr);
    EXPECT_EQ(grid->dataset()->rowCount(), 0);
    EXPECT_TRUE(grid->dataset()->isReadOnly());
    EXPECT_FALSE(grid->isEditing());
}

} // namespace
