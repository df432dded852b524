#include "patients/TfrmCamera.h"

#include "GeneratedFrameSource.h"

#include "app/LoginContext.h"
#include "db/Dataset.h"
#include "patients/PictureFolder.h"
#include "support/ScriptedPrompts.h"
#include "support/TestDatabase.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

class TfrmCameraTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        LoginContext::reset();
        LoginContext::instance().PictureRoot = m_root.path() + u'/';
        LoginContext::instance().ViewerProgram = QStringLiteral("viewer");
        for (int id : {27, 28})
            m_db.conn().exec(QStringLiteral("Insert Into Patients (PatID) Values (:ID)"), {{QStringLiteral("ID"), id}});
        m_patients.open();
    }
    void TearDown() override { LoginContext::reset(); }

    QString folderOf(int patId) const { return m_root.path() + QStringLiteral("/Lib/%1").arg(patId); }
    QStringList filesOf(int patId) const { return QDir(folderOf(patId)).entryList(QDir::Files, QDir::Name); }

    std::unique_ptr<TfrmCamera> makeWindow(bool cameraPresent = true)
    {
        auto source = std::make_unique<GeneratedFrameSource>(cameraPresent);
        m_source = source.get();
        return std::make_unique<TfrmCamera>(m_patients, std::move(source));
    }

    QTemporaryDir m_root;
    TestDatabase m_db;
    db::Dataset m_patients{&m_db.conn(), QStringLiteral("Select * From Patients Order By PatID")};
    ScriptedPrompts m_prompts;
    GeneratedFrameSource *m_source = nullptr;
};

TEST_F(TfrmCameraTest, Capture_WritesBitmapUnderNextNameOfCurrentPatient)
{
    QDir().mkpath(folderOf(27));
    for (int i = 1; i <= 4; ++i) {
        QFile file(folderOf(27) + QStringLiteral("/27_%1.jpg").arg(i));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    auto window = makeWindow();
    EXPECT_TRUE(m_source->started);

    const QString written = window->CmdCaptureClick();
    EXPECT_EQ(written, folderOf(27) + QStringLiteral("/27_5.jpg"));
    EXPECT_EQ(PictureFolder::formatOf(written), QByteArray("bmp"));
    const QImage stored = PictureFolder::loadPicture(written);
    EXPECT_EQ(stored.convertToFormat(QImage::Format_RGB32), m_source->lastFrame);
    EXPECT_EQ(window->thumbnail(), m_source->lastFrame);
    EXPECT_TRUE(m_prompts.messages.isEmpty());
}

TEST_F(TfrmCameraTest, CapturesFollowTheCurrentPatient_EnterAndClickCapture)
{
    auto window = makeWindow();
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));

    QTest::keyClick(window.get(), Qt::Key_Return); // the default button
    auto *preview = window->findChild<QWidget *>(QStringLiteral("dxCameraControl1"));
    ASSERT_NE(preview, nullptr);
    QTest::mouseClick(preview, Qt::LeftButton);
    window->findChild<QPushButton *>(QStringLiteral("CmdCapture"))->click();
    EXPECT_EQ(filesOf(27), (QStringList{"27_1.jpg", "27_2.jpg", "27_3.jpg"}));

    ASSERT_TRUE(m_patients.locate(QStringLiteral("PatID"), 28));
    EXPECT_EQ(window->CmdCaptureClick(), folderOf(28) + QStringLiteral("/28_1.jpg"));
    EXPECT_EQ(filesOf(27).size(), 3);
    EXPECT_EQ(m_source->captures, 4);
}

TEST_F(TfrmCameraTest, HiddenWindow_StopsTheCamera_ShownAgainStartsIt)
{
    auto window = makeWindow();
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    EXPECT_TRUE(m_source->started);
    window->close();
    EXPECT_FALSE(m_source->started);
    window->show();
    EXPECT_TRUE(m_source->started);
}

TEST_F(TfrmCameraTest, UnsavedPatient_NothingWrittenAndSaid)
{
    auto window = makeWindow();
    m_patients.append();
    EXPECT_TRUE(window->CmdCaptureClick().isEmpty());
    EXPECT_FALSE(QFileInfo::exists(m_root.path() + QStringLiteral("/Lib")));
    EXPECT_EQ(m_prompts.messages.size(), 1);
}

TEST_F(TfrmCameraTest, NoCamera_SaysSoAndViewerStillOpens)
{
    auto window = makeWindow(false);
    EXPECT_FALSE(m_source->started);
    EXPECT_EQ(window->findChild<QWidget *>(QStringLiteral("dxCameraControl1")), nullptr);
    bool said = false;
    for (QLabel *label : window->findChildren<QLabel *>())
        said = said || label->text().contains(QStringLiteral("No camera"));
    EXPECT_TRUE(said);
    EXPECT_FALSE(window->findChild<QPushButton *>(QStringLiteral("CmdCapture"))->isEnabled());
    EXPECT_TRUE(window->CmdCaptureClick().isEmpty());
    EXPECT_EQ(m_source->captures, 0);

    QDir().mkpath(m_root.path() + QStringLiteral("/Lib"));
    auto *thumbnail = window->findChild<QLabel *>(QStringLiteral("cxImage1"));
    ASSERT_NE(thumbnail, nullptr);
    QTest::mouseDClick(thumbnail, Qt::LeftButton);
    ASSERT_EQ(m_prompts.launches.size(), 1u);
    EXPECT_EQ(m_prompts.launches[0].arguments, QStringList{QDir::toNativeSeparators(folderOf(27))});
    EXPECT_TRUE(QFileInfo(folderOf(27)).isDir());
    EXPECT_TRUE(filesOf(27).isEmpty());
}

} // namespace
