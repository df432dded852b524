/*
 * Tests the camera window TfrmCamera, which shows frames from a GeneratedFrameSource and saves
 * captures as numbered files under PictureRoot/Lib/<PatID>. The fixture seeds patients 27 and 28
 * and opens m_patients ordered by PatID. makeWindow binds the window to PatientRef::fromCurrent at
 * construction and keeps a plain pointer to the frame source it hands to the window.
 * ScriptedPrompts collects messages and viewer launches so nothing is shown. The final test runs
 * the main form's "Oral Cam" command against the patient card.
 */
#include "patients/TfrmCamera.h"

#include "GeneratedFrameSource.h"

#include "core/ClinicSession.h"
#include "core/LoginContext.h"
#include "app/TMainForm.h"
#include "app/WindowOpeners.h"
#include "db/Dataset.h"
#include "patients/PictureFolder.h"
#include "patients/TfrmPatientCard.h"
#include "support/ScriptedPrompts.h"
#include "support/TestDatabase.h"
#include "widgets/DbNavigator.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>

namespace {

class TfrmCameraTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        LoginContext::reset();
        // The trailing slash lets the window append "Lib/..." directly. folderOf builds the same
        // path from the root.
        LoginContext::instance().PictureRoot = m_root.path() + u'/';
        LoginContext::instance().ViewerProgram = QStringLiteral("viewer");
        m_db.conn().exec(QStringLiteral("Insert Into Patients (PatID, PatNo, FirstName, "
                                        "LastName) Values (27, 270, 'Ann', 'Lee'), "
                                        "(28, 280, 'Bob', 'Hall')"));
        // Opened after the insert so both rows are present. The tests rely on the current row then
        // being 27.
        m_patients.open();
    }
    void TearDown() override { LoginContext::reset(); }

    QString folderOf(int patId) const
    {
        // The picture folder of one patient: root, then Lib, then the PatID.
        return m_root.path() + QStringLiteral("/Lib/%1").arg(patId);
    }
    QStringList filesOf(int patId) const
    {
        // File names only, sorted by name.
        return QDir(folderOf(patId)).entryList(QDir::Files, QDir::Name);
    }

    std::unique_ptr<TfrmCamera> makeWindow(bool cameraPresent = true)
    {
        // With cameraPresent false, the source reports that there is no camera.
        auto source = std::make_unique<GeneratedFrameSource>(cameraPresent);
        // Stays valid only while the window that owns the source lives.
        m_source = source.get();
        return std::make_unique<TfrmCamera>(PatientRef::fromCurrent(m_patients), m_db.conn(),
                                            std::move(source));
    }

    QTemporaryDir m_root;
    TestDatabase m_db;
    db::Dataset m_patients{&m_db.conn(), QStringLiteral("Select * From Patients Order By PatID")};
    ScriptedPrompts m_prompts;
    GeneratedFrameSource *m_source = nullptr;
};

TEST_F(TfrmCameraTest, Capture_WritesBitmapUnderNextNameOfCurrentPatient)
{
    // Four existing files, so the next free name is 27_5.jpg.
    QDir().mkpath(folderOf(27));
    for (int i = 1; i <= 4; ++i) {
        QFile file(folderOf(27) + QStringLiteral("/27_%1.jpg").arg(i));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    auto window = makeWindow();
    EXPECT_TRUE(m_source->started);

    const QString written = window->CmdCaptureClick();
    EXPECT_EQ(written, folderOf(27) + QStringLiteral("/27_5.jpg"));
    // The file keeps the .jpg name, but its content is a bitmap.
    EXPECT_EQ(PictureFolder::formatOf(written), QByteArray("bmp"));
    const QImage stored = PictureFolder::loadPicture(written);
    // Compared as RGB32 because the frame source keeps its last frame in that format.
    EXPECT_EQ(stored.convertToFormat(QImage::Format_RGB32), m_source->lastFrame);
    EXPECT_EQ(window->thumbnail(), m_source->lastFrame);
    EXPECT_TRUE(m_prompts.messages.isEmpty());
}

// The window took the card's patient at each capture: a patient chosen on the card meanwhile got
// the pictures of the patient in the chair.
TEST_F(TfrmCameraTest, CapturesStayWithThePatientTheWindowWasOpenedFor_EnterClickAndButton)
{
    auto window = makeWindow();
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    EXPECT_EQ(window->findChild<QLabel *>(QStringLiteral("lblPatient"))->text(),
              QStringLiteral("Patient 270: \u2068Ann Lee\u2069"));

    // Three captures, one each from Enter, a click on the preview and the button. Patient 28
    // becomes current on the card in between, yet all three files go into 27's folder.
    QTest::keyClick(window.get(), Qt::Key_Return); // the default button
    ASSERT_TRUE(m_patients.locate(QStringLiteral("PatID"), 28));
    auto *preview = window->findChild<QWidget *>(QStringLiteral("dxCameraControl1"));
    ASSERT_NE(preview, nullptr);
    QTest::mouseClick(preview, Qt::LeftButton);
    window->findChild<QPushButton *>(QStringLiteral("CmdCapture"))->click();
    EXPECT_EQ(filesOf(27), (QStringList{"27_1.jpg", "27_2.jpg", "27_3.jpg"}));
    EXPECT_FALSE(QFileInfo::exists(folderOf(28)));
    EXPECT_EQ(m_source->captures, 3);
    EXPECT_EQ(window->findChild<QLabel *>(QStringLiteral("lblPatient"))->text(),
              QStringLiteral("Patient 270: \u2068Ann Lee\u2069"));

    // Double-clicking the thumbnail opens the viewer on the native path of the window's own
    // patient's folder.
    QTest::mouseDClick(window->findChild<QLabel *>(QStringLiteral("cxImage1")), Qt::LeftButton);
    ASSERT_EQ(m_prompts.launches.size(), 1u);
    EXPECT_EQ(m_prompts.launches[0].arguments,
              QStringList{QDir::toNativeSeparators(folderOf(27))});
}

TEST_F(TfrmCameraTest, HiddenWindow_StopsTheCamera_ShownAgainStartsIt)
{
    auto window = makeWindow();
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    // The camera starts as the window is shown, stops when it is closed and starts again when it
    // is shown once more.
    EXPECT_TRUE(m_source->started);
    window->close();
    EXPECT_FALSE(m_source->started);
    window->show();
    EXPECT_TRUE(m_source->started);
}

TEST_F(TfrmCameraTest, NoSavedPatient_WindowRefusedAndNothingCaptured)
{
    const struct
    {
        const char *what;
        std::function<void()> arrange;
        const char *said;
    } cases[] = {
        {"new patient not saved", [this] { m_patients.append(); }, "Save the new patient"},
        {"no patient list", [this] { m_patients.close(); }, "Choose a patient"},
    };
    for (const auto &c : cases) {
        // Reopens the list, because the second case closes it.
        m_patients.open();
        c.arrange();
        m_prompts.messages.clear();
        std::unique_ptr<TfrmCamera> window(TfrmCamera::openFor(
            m_patients, nullptr, std::make_unique<GeneratedFrameSource>()));
        EXPECT_EQ(window, nullptr) << c.what;
        ASSERT_EQ(m_prompts.messages.size(), 1) << c.what;
        EXPECT_TRUE(m_prompts.messages[0].startsWith(QLatin1String(c.said))) << c.what;
    }

    // A window made for no patient captures nothing and says why.
    m_prompts.messages.clear();
    // A window made with an empty PatientRef: capture returns an empty path, shows one message and
    // creates no Lib folder.
    auto window = std::make_unique<TfrmCamera>(PatientRef{}, m_db.conn(),
                                               std::make_unique<GeneratedFrameSource>());
    EXPECT_TRUE(window->CmdCaptureClick().isEmpty());
    EXPECT_EQ(m_prompts.messages.size(), 1);
    EXPECT_FALSE(QFileInfo::exists(m_root.path() + QStringLiteral("/Lib")));
}

// The patient was deleted on the card while the camera was open: the captures still went into
// a picture folder of a patient that no longer exists.
TEST_F(TfrmCameraTest, PatientDeletedWhileOpen_CaptureIsRefusedWithAMessage)
{
    auto window = makeWindow();
    // The row is deleted behind the window's back; the next capture checks that the patient still
    // exists.
    m_db.conn().exec(QStringLiteral("Delete From Patients Where PatID = 27"));

    EXPECT_TRUE(window->CmdCaptureClick().isEmpty());
    ASSERT_EQ(m_prompts.messages.size(), 1);
    EXPECT_TRUE(m_prompts.messages[0].contains(QStringLiteral("no longer exists")))
        << m_prompts.messages[0].toStdString();
    EXPECT_FALSE(QFileInfo::exists(folderOf(27)));
    // The refused capture leaves the thumbnail null and creates no folder.
    EXPECT_TRUE(window->thumbnail().isNull());
}

TEST_F(TfrmCameraTest, NoCamera_SaysSoAndViewerStillOpens)
{
    auto window = makeWindow(false);
    EXPECT_FALSE(m_source->started);
    // With no camera, the preview widget is never created, a label says "No camera" and the
    // capture button is disabled.
    EXPECT_EQ(window->findChild<QWidget *>(QStringLiteral("dxCameraControl1")), nullptr);
    bool said = false;
    for (QLabel *label : window->findChildren<QLabel *>())
        said = said || label->text().contains(QStringLiteral("No camera"));
    EXPECT_TRUE(said);
    EXPECT_FALSE(window->findChild<QPushButton *>(QStringLiteral("CmdCapture"))->isEnabled());
    // The handler itself also refuses, and the source is never asked for a frame.
    EXPECT_TRUE(window->CmdCaptureClick().isEmpty());
    EXPECT_EQ(m_source->captures, 0);

    // Only Lib exists; the patient's folder is made empty when the thumbnail is double-clicked,
    // and the viewer is launched on it.
    QDir().mkpath(m_root.path() + QStringLiteral("/Lib"));
    auto *thumbnail = window->findChild<QLabel *>(QStringLiteral("cxImage1"));
    ASSERT_NE(thumbnail, nullptr);
    QTest::mouseDClick(thumbnail, Qt::LeftButton);
    ASSERT_EQ(m_prompts.launches.size(), 1u);
    EXPECT_EQ(m_prompts.launches[0].arguments, QStringList{QDir::toNativeSeparators(folderOf(27))});
    EXPECT_TRUE(QFileInfo(folderOf(27)).isDir());
    EXPECT_TRUE(filesOf(27).isEmpty());
}

// "Oral Cam" on the running program: the camera is opened for the card's patient of that
// moment and stays with it while the card moves on; a card on no saved patient opens none.
TEST(OralCamFromMainWindow, OpensForTheCardsSavedPatientOnly)
{
    ClinicSession session;
    ScriptedPrompts prompts;
    session.db.conn().exec(QStringLiteral("Insert Into Patients (PatID, PatNo, FirstName, "
                                          "LastName) Values (1, 10, 'Ann', 'Lee'), "
                                          "(2, 20, 'Bob', 'Hall')"));
    TMainForm form;
    // Stops the clock timer and replaces quit with a no-op, so the form runs without side effects
    // during the test.
    form.clockTimer()->stop();
    form.setQuit([] {});
    WindowOpeners::plugInto(form, session.globals);
    form.setLoginRunner([&session] { session.logInAs(session.adminId()); });
    session.globals.FDQueryPatients.refresh();
    form.FormShow();
    auto *card = qobject_cast<TfrmPatientCard *>(form.patientCard());
    ASSERT_NE(card, nullptr);
    // Finds the form's camera window, or null when there is none.
    const auto camera = [&form] { return form.findChild<TfrmCamera *>(); };
    const auto shownPatient = [&camera] {
        return camera()->findChild<QLabel *>(QStringLiteral("lblPatient"))->text();
    };

    ASSERT_TRUE(session.globals.FDQueryPatients.locate(QStringLiteral("PatID"), 1));
    form.run(TMainForm::Command::OralCam);
    ASSERT_NE(camera(), nullptr);
    EXPECT_EQ(camera()->patient().patId, 1);
    EXPECT_TRUE(shownPatient().contains(QStringLiteral("Ann Lee")));

    // The card's navigator to the other patient, whichever side of Ann the list has him.
    const bool annFirst = session.globals.FDQueryPatients.currentRow() == 0;
    card->navigator()->trigger(annFirst ? DbNavigator::Next : DbNavigator::Prior);
    ASSERT_EQ(session.globals.FDQueryPatients.value(QStringLiteral("PatID")).toInt(), 2);
    EXPECT_EQ(camera()->patient().patId, 1);
    // After the card moves to Bob, the open window still shows Ann's number, 10.
    EXPECT_TRUE(shownPatient().startsWith(QStringLiteral("Patient 10: ")));

    form.run(TMainForm::Command::OralCam);
    // A second Oral Cam reuses the one window and rebinds it to patient 2.
    ASSERT_EQ(form.findChildren<TfrmCamera *>().size(), 1);
    EXPECT_EQ(camera()->patient().patId, 2);
    EXPECT_TRUE(shownPatient().contains(QStringLiteral("Bob Hall")));
    EXPECT_TRUE(prompts.messages.isEmpty());

    // A new, unsaved patient on the card: Oral Cam leaves no camera window and says to save the
    // patient first.
    card->CmdNewClick();
    form.run(TMainForm::Command::OralCam);
    EXPECT_EQ(camera(), nullptr);
    ASSERT_EQ(prompts.messages.size(), 1);
    EXPECT_TRUE(prompts.messages[0].contains(QStringLiteral("Save the new patient")));
}

} // namespace
