// Two reception desks register a patient at the same time on the shared database: each card
// proposes the next free patient number when "New Patientt" is pressed. The second to save must
// not get the number the first one already stored.
#include "patients/TfrmPatientCard.h"

#include "core/ClinicSession.h"
#include "support/ScriptedPrompts.h"

#include <QLineEdit>

#include <gtest/gtest.h>

namespace {

TEST(PatientNumberTest, TwoDesksRegisteringAtOnce_GetTwoNumbers)
{
    ClinicSession session;
    ScriptedPrompts prompts;
    session.logInAs(session.adminId());
    db::Connection &conn = session.db.conn();
    conn.exec(QStringLiteral("Insert Into Patients (PatNo, FirstName, LastName) "
                             "Values (100, 'Ann', 'Lee')"));
    session.globals.FDQueryPatients.refresh();
    TfrmPatientCard card(session.globals);
    const auto box = [&card](const char *name) {
        return card.findChild<QLineEdit *>(QLatin1String(name));
    };

    card.CmdNewClick();
    ASSERT_EQ(box("TxtPatNo")->text(), QStringLiteral("101"));
    box("txtFirstName")->setText(QStringLiteral("Dana"));
    box("txtLastName")->setText(QStringLiteral("Roe"));
    // Meanwhile the other desk saves its new patient, who took 101.
    conn.exec(QStringLiteral("Insert Into Patients (PatNo, FirstName, LastName) "
                             "Values (101, 'Omar', 'Said')"));

    prompts.confirmAnswers = {true};
    card.CmdSaveClick();
    EXPECT_EQ(conn.scalar(QStringLiteral("Select Count(*) From Patients Where PatNo=101")).toInt(),
              1);
}

} // namespace
