#include "patients/TfrmHelth.h"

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

} // namespace
