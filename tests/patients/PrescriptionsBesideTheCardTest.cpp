// The prescriptions tab open beside the patient card, on the program's shared patient list:
// the card moves or deletes a patient while a prescription line is being typed.
#include "patients/TfrmMed.h"
#include "patients/TfrmPatientCard.h"

#include "core/ClinicSession.h"
#include "support/ScriptedPrompts.h"
#include "widgets/DbGrid.h"
#include "widgets/LookupCombo.h"
#include "widgets/TabHost.h"

#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>

#include <gtest/gtest.h>

namespace {

class PrescriptionsBesideTheCardTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_session.logInAs(m_session.adminId());
        sara = addPatient(21, "Sara", "Khatib");
        omar = addPatient(22, "Omar", "Said");
        conn().exec(QStringLiteral("Insert Into MedHed (ListID, Notes, ListDate, Date, PatID, "
                                   "PatName) Values (1, '', '2024-05-02', '2024-05-02', :P, "
                                   "'Sara Khatib')"),
                    {{"P", sara}});
        saraRecipe = conn().lastInsertId();
        conn().exec(QStringLiteral("Insert Into MainMed (MedNo, MedName, MedKind) "
                                   "Values ('7', 'Ibuprofen 400 mg', 'tablets')"));
        patients().refresh();
        ASSERT_TRUE(patients().locate(QStringLiteral("PatID"), sara));
        card = std::make_unique<TfrmPatientCard>(m_session.globals);
        card->show();
        recipes = new TfrmMed(nullptr);
        recipes->show();
        ASSERT_EQ(recipes->chosenPrescription().toLongLong(), saraRecipe);
    }

    void TearDown() override { delete recipes.data(); }

    qlonglong addPatient(int no, const char *first, const char *last)
    {
        conn().exec(QStringLiteral("Insert Into Patients (PatNo, FirstName, LastName) "
                                   "Values (:No, :F, :L)"),
                    {{"No", no}, {"F", QLatin1String(first)}, {"L", QLatin1String(last)}});
        return conn().lastInsertId();
    }
    // A line typed into the chosen prescription and left in its row, not yet written.
    void typeLine(const char *medicine)
    {
        ASSERT_TRUE(recipes->cxGrid2->appendRow());
        recipes->FDQueryMed.setValue(QStringLiteral("MedName"), QLatin1String(medicine));
    }
    QString linesOf(qlonglong patId)
    {
        return conn()
            .scalar(QStringLiteral("Select group_concat(MedName || '@' || ListID, ';') From "
                                   "(Select * From Med Where PatID=:P Order By ID)"),
                    {{"P", patId}})
            .toString();
    }

    db::Connection &conn() { return m_session.db.conn(); }
    db::Dataset &patients() { return m_session.globals.FDQueryPatients; }

    ClinicSession m_session;
    ScriptedPrompts prompts;
    std::unique_ptr<TfrmPatientCard> card;
    QPointer<TfrmMed> recipes;
    qlonglong sara = 0;
    qlonglong omar = 0;
    qlonglong saraRecipe = 0;
};

// The card goes on to Omar while a line of Sara's prescription is typed; then Omar gets a new
// prescription with a medicine, and a delete there leaves Sara's untouched.
TEST_F(PrescriptionsBesideTheCardTest, CardMovesOn_TypedLineStaysSarasAndOmarsRowsAreOmars)
{
    typeLine("Chlorhexidine");
    ASSERT_TRUE(patients().locate(QStringLiteral("PatID"), omar));
    const QString sarasLine = QStringLiteral("Chlorhexidine@%1").arg(saraRecipe);
    EXPECT_EQ(linesOf(sara), sarasLine);
    EXPECT_TRUE(recipes->chosenPrescription().isNull());

    recipes->CmdNew->click();
    const qlonglong omarRecipe = recipes->chosenPrescription().toLongLong();
    EXPECT_EQ(conn().scalar(QStringLiteral("Select PatID From MedHed Where ID=:I"),
                            {{"I", omarRecipe}}).toLongLong(),
              omar);
    ASSERT_TRUE(recipes->FDQueryMainMed.locate(QStringLiteral("MedNo"), QStringLiteral("7")));
    recipes->grdNumbersDBTableView1DblClick();
    EXPECT_EQ(linesOf(omar), QStringLiteral("Ibuprofen 400 mg@%1").arg(omarRecipe));

    prompts.confirmAnswers = {true};
    recipes->CmdDelete->click();
    EXPECT_EQ(linesOf(omar), QString());
    EXPECT_EQ(conn().scalar(QStringLiteral("Select Count(*) From MedHed Where PatID=:P"),
                            {{"P", sara}}).toInt(), 1);
    EXPECT_EQ(linesOf(sara), sarasLine);
}

// Sara is deleted on the card while a line of hers is still being typed: the card ends on a
// blank new patient and nothing of Sara's is written after she is gone.
TEST_F(PrescriptionsBesideTheCardTest, PatientDeletedWhileALineIsTyped_CardIsBlankAndNothingLeft)
{
    typeLine("Chlorhexidine");
    const auto headers = [this] {
        return conn().scalar(QStringLiteral("Select Count(*) From MedHed Where PatID=:P"),
                             {{"P", sara}}).toInt();
    };
    const int headersBefore = headers();
    prompts.confirmAnswers = {true};
    card->CmdDeleteClick();

    EXPECT_EQ(conn().scalar(QStringLiteral("Select Count(*) From Patients Where PatID=:P"),
                            {{"P", sara}}).toInt(), 0);
    EXPECT_EQ(linesOf(sara), QString());
    // Her prescriptions stay as they were, and no new one is made for her.
    EXPECT_EQ(headers(), headersBefore);
    const auto box = [this](const char *name) {
        return card->findChild<QLineEdit *>(QLatin1String(name))->text();
    };
    EXPECT_NE(box("txtPatID"), QString::number(sara));
    EXPECT_TRUE(box("txtFirstName").isEmpty()) << box("txtFirstName").toStdString();
    EXPECT_FALSE(recipes->lblPatient->text().contains(QStringLiteral("Sara")))
        << recipes->lblPatient->text().toStdString();
    // The line could not be kept, and the user is told so.
    ASSERT_EQ(prompts.messages.size(), 1) << prompts.messages.join(u'\n').toStdString();
    EXPECT_TRUE(prompts.messages[0].contains(QStringLiteral("no longer exists")));
}

// A line typed into the prescription tab, when a button of the card opens another tab: the
// prescription tab closes, and the line went with it unwritten, without a word.
TEST_F(PrescriptionsBesideTheCardTest, TabClosedByAnotherTab_WritesTheTypedLineFirst)
{
    TabHost tabs;
    tabs.addWindow(recipes);
    tabs.show();
    typeLine("Chlorhexidine");
    tabs.addWindow(new QWidget);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    EXPECT_TRUE(recipes.isNull());
    EXPECT_EQ(linesOf(sara), QStringLiteral("Chlorhexidine@%1").arg(saraRecipe));
    EXPECT_TRUE(prompts.messages.isEmpty()) << prompts.messages.join(u'\n').toStdString();
}

} // namespace
