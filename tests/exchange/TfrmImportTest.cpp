/*
 * Tests the legacy import window against a test database. The fixture builds the window on a
 * patients dataset and replaces its source factory with one that records the file name it is given
 * and returns an in-memory source holding a two-row Patients table. The tests check the window's
 * starting state, that running the import fills the shared patients dataset and reports its
 * result, that Browse takes a chosen file, and that Close only hides. Login state is reset both
 * when the fixture is built and when it is destroyed, so flags set by one test do not carry into
 * the next.
 */
#include "LegacySource.h"

#include "exchange/LegacyImport.h"
#include "exchange/MemoryImportSource.h"
#include "exchange/TfrmImport.h"

#include "core/LoginContext.h"
#include "app/TMainForm.h"
#include "core/WindowRequests.h"
#include "db/Dataset.h"
#include "support/ScriptedPrompts.h"
#include "support/TestDatabase.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <gtest/gtest.h>

namespace {

class TfrmImportTest : public ::testing::Test
{
protected:
    // Members initialise in declaration order (db, patients, window), so the dataset gets a live
    // connection and the window gets an existing dataset.
    TfrmImportTest()
        : patients(&db.conn(), "Select * From Patients Order By Date Desc"),
          window(&db.conn(), &patients)
    {
        // Clears global login state before the window runs, so StopClockTimer is checked fresh in
        // the Run test.
        LoginContext::reset();
        patients.open();
        // Records the name the window asks for, so the Run test can compare it with the text typed
        // into txtFileName.
        window.setSourceFactory([this](const QString &fileName) {
            openedFile = fileName;
            auto source = std::make_unique<MemoryImportSource>(fileName);
            // The second row has no LastName, yet both rows are expected in the dataset
            // afterwards.
            source->addTable(LegacySource::table(
                "Patients", {{{"PatNo", 1}, {"FirstName", "Sami"}, {"LastName", "Haddad"}},
                             {{"PatNo", 2}, {"FirstName", "Rana"}}}));
            return source;
        });
    }
    ~TfrmImportTest() override { LoginContext::reset(); }

    TestDatabase db;
    db::Dataset patients;
    TfrmImport window;
    // The tests read its messages list and queue file-dialog answers in fileAnswers.
    ScriptedPrompts prompts;
    QString openedFile;
};

TEST_F(TfrmImportTest, StartsWithItsCaptionDefaultsAndNothingTicked)
{
    EXPECT_EQ(TfrmImport::FormID, 1008);
    // The main form's ImportData command must open a window that carries this form's ID.
    EXPECT_EQ(WindowRequests::formIdOf(*TMainForm::windowOf(TMainForm::Command::ImportData)),
              TfrmImport::FormID);
    EXPECT_EQ(window.windowTitle(), QString::fromUtf8("استيراد البيانات من نسخة البرنامج القديم"));
    EXPECT_EQ(window.txtFileName->text(), "c:\\Data.db");
    EXPECT_EQ(window.txtPhotoPath->text(), "c:\\Plib");
    // The object name is streamed into the failure output, so a ticked box is named.
    for (QCheckBox *box : window.findChildren<QCheckBox *>())
        EXPECT_FALSE(box->isChecked()) << box->objectName().toStdString();
    EXPECT_EQ(window.findChildren<QCheckBox *>().size(), 11);
    EXPECT_EQ(window.layoutDirection(), Qt::RightToLeft);

    window.resize(520, 360);
    window.show();
    // With CLINIC_SHOT_DIR unset, the picture is written to /dev/null and not kept.
    window.grab().save(QString(qgetenv("CLINIC_SHOT_DIR")).isEmpty()
                           ? QStringLiteral("/dev/null")
                           : QString(qgetenv("CLINIC_SHOT_DIR")) + "/TfrmImport.png", "PNG");
}

TEST_F(TfrmImportTest, Run_ImportsTheTickedPatientsAndTheSharedListFollows)
{
    window.txtFileName->setText("/old/Data.mdb");
    window.chkPatients->setChecked(true);

    // Only chkPatients is ticked, so only the two patient rows are expected to arrive.
    window.cxButton2->click();

    EXPECT_EQ(openedFile, "/old/Data.mdb");
    EXPECT_TRUE(LoginContext::instance().StopClockTimer);
    EXPECT_EQ(patients.rowCount(), 2);
    // The first prompt carries the count 2, and the done text follows it.
    EXPECT_EQ(prompts.messages,
              (QStringList{QString::fromUtf8("تم استيراد المرضى والبالغ عددهم 2"),
                           LegacyImport::doneText()}));
    EXPECT_EQ(window.PBar->value(), window.PBar->maximum());
    EXPECT_TRUE(window.cxButton2->isEnabled());
}

TEST_F(TfrmImportTest, Browse_TakesTheChosenFileAndACancelKeepsTheBox)
{
    // The first Browse takes a file. The empty second answer is a cancelled dialog and must leave
    // the box unchanged.
    prompts.fileAnswers = {"/data/old.mdb", ""};
    window.cxButton1->click();
    EXPECT_EQ(window.txtFileName->text(), "/data/old.mdb");
    window.cxButton1->click();
    EXPECT_EQ(window.txtFileName->text(), "/data/old.mdb");
}

TEST_F(TfrmImportTest, Close_OnlyHides)
{
    window.show();
    window.CmdClose->click();
    EXPECT_FALSE(window.isVisible());
    // Without WA_DeleteOnClose, the window owned by the fixture survives the close.
    EXPECT_FALSE(window.testAttribute(Qt::WA_DeleteOnClose));
}

} // namespace
