/*
 * Checks the patient search window. It opens on the shared list's current patient alone and
 * searches its own copy of the patients. A double-click on a result narrows the shared list to
 * that patient and emits patientChosen. The four field choice boxes are read from and written back
 * to settings in a temporary application folder set through LoginContext, which is reset before
 * and after the test.
 */
#include "patients/TfrmPatSearch.h"

#include "core/AppSettings.h"
#include "core/LoginContext.h"
#include "core/TfrmGlobals.h"
#include "support/ScriptedPrompts.h"
#include "support/TestDatabase.h"
#include "widgets/DbGrid.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// The settings value that shows as LastName in a field box, as the test's first box check
// confirms.
constexpr int kLastName = 23;

class TfrmPatSearchTest : public ::testing::Test
{
protected:
    // The four last names include an apostrophe and Arabic text. The shared list is put on PatID
    // 2, O'Brien, before any window opens.
    void SetUp() override
    {
        LoginContext::reset();
        LoginContext::instance().AppFolder = m_appFolder.path() + u'/';
        const char *names[] = {"Hassan", "O'Brien", "Obeid", "العلي"};
        for (int i = 0; i < 4; ++i)
            m_db.conn().exec(
                QStringLiteral("Insert Into Patients (PatID, LastName) Values (:ID, :Name)"),
                {{QStringLiteral("ID"), i + 1},
                 {QStringLiteral("Name"), QString::fromUtf8(names[i])}});
        m_globals.connectTo(m_db.path());
        ASSERT_TRUE(m_globals.FDQueryPatients.locate(QStringLiteral("PatID"), 2));
    }
    // Reset again so later tests do not keep this temporary AppFolder.
    void TearDown() override { LoginContext::reset(); }

    QTemporaryDir m_appFolder;
    TestDatabase m_db;
    TfrmGlobals m_globals;
    ScriptedPrompts m_prompts;
};

TEST_F(TfrmPatSearchTest, SearchesItsOwnListAndOpensThePickedPatientOnTheSharedList)
{
    // Slot 1 gets LastName. Slot 2 has nothing stored and shows ID.
    AppSettings(m_appFolder.path()).writeSrchCmb(1, kLastName);
    auto *window = new TfrmPatSearch(m_globals);
    EXPECT_EQ(window->list().rowCount(), 1); // the current patient alone
    EXPECT_EQ(window->list().value(QStringLiteral("PatID")).toInt(), 2);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    EXPECT_EQ(window->fieldBox(0)->currentText(), QStringLiteral("LastName"));
    EXPECT_EQ(window->fieldBox(1)->currentText(), QStringLiteral("ID"));

    // Enter in a text box searches; the shared list is left alone.
    window->textBox(0)->setText(QStringLiteral("o'b"));
    QTest::keyClick(window->textBox(0), Qt::Key_Return);
    ASSERT_EQ(window->list().rowCount(), 1);
    EXPECT_EQ(window->list().value(QStringLiteral("PatID")).toInt(), 2);
    // "B" matches O'Brien and Obeid but not Hassan, so matching ignores case and finds the text
    // anywhere in the name.
    window->textBox(0)->setText(QStringLiteral("B"));
    window->findChild<QPushButton *>(QStringLiteral("cmdSearch"))->click();
    EXPECT_EQ(window->list().rowCount(), 2);
    EXPECT_EQ(m_globals.FDQueryPatients.rowCount(), 4);
    EXPECT_TRUE(m_prompts.messages.isEmpty());

    QSignalSpy chosen(window, &TfrmPatSearch::patientChosen);
    QTableView *view = window->grid()->view();
    // The second result row is Obeid, PatID 3. The single click selects it before the
    // double-click.
    const QRect secondRow = view->visualRect(view->model()->index(1, 0));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, secondRow.center());
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, secondRow.center());
    ASSERT_EQ(chosen.count(), 1);
    EXPECT_EQ(chosen.first().first().toLongLong(), 3);
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(m_globals.FDQueryPatients.rowCount(), 1);
    EXPECT_EQ(m_globals.FDQueryPatients.value(QStringLiteral("PatID")).toInt(), 3);

    // "Close" stores the four boxes and destroys the window.
    const int items[] = {3, 0, 7, 25};
    for (int k = 0; k < 4; ++k)
        window->fieldBox(k)->setCurrentIndex(items[k]);
    QPointer<TfrmPatSearch> alive(window);
    window->findChild<QPushButton *>(QStringLiteral("Button5"))->click();
    // Close uses deferred deletion. Sending the posted DeferredDelete events runs it now, and the
    // QPointer going null shows the window is gone.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(alive.isNull());
    const AppSettings stored(m_appFolder.path());
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ(stored.srchCmb(k + 1), items[k]);
}

} // namespace
