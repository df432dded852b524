/*
 * Drives the modal choice dialog with a zero-delay timer that fires inside the dialog's own event
 * loop. The timer finds the active modal dialog, types a search into its line edit and clicks a
 * button. The test then checks what choose returns from its three items.
 */
#include "widgets/ChoiceDialog.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// Answers the dialog once it is open: types the search text, then presses the button.
std::optional<QString> answer(const QString &search, QDialogButtonBox::StandardButton button)
{
    // The zero timer fires only once choose's modal loop is running, so activeModalWidget is the
    // dialog by then. A failing ASSERT_TRUE inside the lambda returns from the lambda only.
    QTimer::singleShot(0, [=] {
        auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        ASSERT_TRUE(dialog);
        dialog->findChild<QLineEdit *>()->setText(search);
        dialog->findChild<QDialogButtonBox *>()->button(button)->click();
    });
    return ChoiceDialog::choose(nullptr, QStringLiteral("Search"),
                                {QStringLiteral("Glove M"), QStringLiteral("Glove L"),
                                 QStringLiteral("Bond 5ml")});
}

TEST(ChoiceDialogTest, OkTakesTheFirstItemShownAndCancelNothing)
{
    // An empty search shows all three items, so Ok takes Glove M. The search bond finds Bond 5ml
    // whatever its case. The search none shows nothing, so Ok yields nullopt, as Cancel does.
    EXPECT_EQ(answer({}, QDialogButtonBox::Ok), QStringLiteral("Glove M"));
    EXPECT_EQ(answer(QStringLiteral("bond"), QDialogButtonBox::Ok), QStringLiteral("Bond 5ml"));
    EXPECT_EQ(answer(QStringLiteral("none"), QDialogButtonBox::Ok), std::nullopt);
    EXPECT_EQ(answer(QStringLiteral("glove"), QDialogButtonBox::Cancel), std::nullopt);
}

} // namespace
