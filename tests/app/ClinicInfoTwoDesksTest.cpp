#include "app/ClinicRecord.h"
#include "app/Tfrminfo.h"

#include "db/Connection.h"
#include "support/ScriptedPrompts.h"
#include "support/TestDatabase.h"

#include <QLineEdit>
#include <gtest/gtest.h>
#include <memory>
#include <ostream>

// The clinic information window and another desk on one file: Save writes only the boxes the
// user changed, and only over what the window read.
namespace {

class ClinicInfoTwoDesksTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        desk.open(db.path());
        db.conn().exec(QStringLiteral("Update TableSchool Set SchoolName = 'Smile Clinic', "
                                      "Phone = '02-111'"));
        Tfrminfo::Context context;
        context.conn = &db.conn();
        context.reportRoot = db.dir().path() + u'/';
        window = std::make_unique<Tfrminfo>(context);
        window->setAttribute(Qt::WA_DeleteOnClose, false);
        window->FormShow();
    }

    QString stored(const char *column)
    {
        return db.conn()
            .scalar(QStringLiteral("Select %1 From TableSchool").arg(QLatin1String(column)))
            .toString();
    }
    QString shown(const char *column) { return window->box(QLatin1String(column))->text(); }

    TestDatabase db;
    db::Connection desk;
    ScriptedPrompts prompts;
    std::unique_ptr<Tfrminfo> window;
};

struct DeskCase
{
    const char *name;
    const char *deskColumn; // what the other desk changes after the window read the record
    const char *deskValue;
    const char *hereColumn; // what is typed in the window then
    const char *hereValue;
    const char *storedNow;  // what the question names; null when both changes stand
};

void PrintTo(const DeskCase &c, std::ostream *out)
{
    *out << c.name;
}

class ClinicInfoDeskCases : public ClinicInfoTwoDesksTest,
                            public ::testing::WithParamInterface<DeskCase>
{};

TEST_P(ClinicInfoDeskCases, SaveWritesOnlyTheChangedBoxAndOnlyOverWhatWasRead)
{
    const DeskCase &c = GetParam();
    desk.exec(QStringLiteral("Update TableSchool Set %1 = :v").arg(QLatin1String(c.deskColumn)),
              {{QStringLiteral("v"), QLatin1String(c.deskValue)}});
    window->box(QLatin1String(c.hereColumn))->setText(QLatin1String(c.hereValue));

    if (!c.storedNow) {
        EXPECT_TRUE(window->CmdSaveClick()) << prompts.messages.join(u'\n').toStdString();
        EXPECT_EQ(stored(c.deskColumn), QLatin1String(c.deskValue));
        EXPECT_EQ(stored(c.hereColumn), QLatin1String(c.hereValue));
        // The boxes show the record as stored now, so the next Save is made over that.
        EXPECT_EQ(shown(c.deskColumn), QLatin1String(c.deskValue));
        EXPECT_TRUE(prompts.questions.isEmpty());
        return;
    }

    // No: nothing is written and the typing stays.
    EXPECT_FALSE(window->CmdSaveClick());
    ASSERT_EQ(prompts.questions.size(), 1) << prompts.messages.join(u'\n').toStdString();
    EXPECT_TRUE(prompts.questions[0].contains(QLatin1String(c.storedNow)))
        << prompts.questions[0].toStdString();
    EXPECT_EQ(stored(c.deskColumn), QLatin1String(c.deskValue));
    EXPECT_EQ(shown(c.hereColumn), QLatin1String(c.hereValue));

    // Yes: the record is read again as the desk left it.
    prompts.confirmAnswers = {true};
    EXPECT_FALSE(window->CmdSaveClick());
    EXPECT_EQ(prompts.questions.size(), 2);
    EXPECT_EQ(shown(c.deskColumn), QLatin1String(c.deskValue));
    EXPECT_EQ(stored(c.deskColumn), QLatin1String(c.deskValue));
    EXPECT_EQ(window->record(), ClinicRecord::read(db.conn()));
    EXPECT_TRUE(prompts.messages.isEmpty()) << prompts.messages.join(u'\n').toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    ClinicInfo, ClinicInfoDeskCases,
    ::testing::Values(
        DeskCase{"DeskRenames_HerePhone", "SchoolName", "Bright Smile", "Phone", "02-999", nullptr},
        DeskCase{"DeskPhone_HereRenames", "Phone", "02-555", "SchoolName", "Smile Centre", nullptr},
        DeskCase{"BothRename", "SchoolName", "Bright Smile", "SchoolName", "Smile Centre",
                 "Clinic Name Bright Smile"},
        DeskCase{"BothPhone", "Phone", "02-555", "Phone", "02-999", "Phone 02-555"}),
    [](const ::testing::TestParamInfo<DeskCase> &info) { return std::string(info.param.name); });

// The record deleted at the other desk is said to be gone, and Save does not make it again.
TEST_F(ClinicInfoTwoDesksTest, RecordDeletedAtTheOtherDeskIsSaidToBeGoneAndNotInsertedAgain)
{
    desk.exec(QStringLiteral("Delete From TableSchool"));
    window->box(QStringLiteral("Phone"))->setText(QStringLiteral("02-999"));

    EXPECT_FALSE(window->CmdSaveClick());
    ASSERT_EQ(prompts.questions.size(), 1);
    EXPECT_TRUE(prompts.questions[0].contains(QStringLiteral("deleted")))
        << prompts.questions[0].toStdString();
    EXPECT_EQ(db.conn().scalar(QStringLiteral("Select Count(*) From TableSchool")).toInt(), 0);
    EXPECT_EQ(shown("Phone"), QStringLiteral("02-999"));
    EXPECT_EQ(shown("SchoolName"), QStringLiteral("Smile Clinic"));

    prompts.confirmAnswers = {true};
    EXPECT_FALSE(window->CmdSaveClick());
    EXPECT_EQ(db.conn().scalar(QStringLiteral("Select Count(*) From TableSchool")).toInt(), 0);
    EXPECT_EQ(window->record(), ClinicRecord());
    EXPECT_TRUE(prompts.messages.isEmpty()) << prompts.messages.join(u'\n').toStdString();
}

// The window read no record, and another desk stored one since: Save is made over that one as
// over an empty record, never as a second record.
TEST_F(ClinicInfoTwoDesksTest, RecordStoredElsewhereAfterTheWindowReadNoneIsNotStoredTwice)
{
    for (const bool sameBox : {false, true}) {
        SCOPED_TRACE(sameBox);
        db.conn().exec(QStringLiteral("Delete From TableSchool"));
        window->FormShow();
        ASSERT_EQ(window->record(), ClinicRecord());
        desk.exec(QStringLiteral("Insert Into TableSchool (SchoolName) Values ('Desk Clinic')"));
        const char *typedIn = sameBox ? "SchoolName" : "Phone";
        window->box(QLatin1String(typedIn))->setText(QStringLiteral("typed"));
        prompts.questions.clear();

        EXPECT_EQ(window->CmdSaveClick(), !sameBox);
        EXPECT_EQ(db.conn().scalar(QStringLiteral("Select Count(*) From TableSchool")).toInt(), 1);
        EXPECT_EQ(stored("SchoolName"), QStringLiteral("Desk Clinic"));
        EXPECT_EQ(stored("Phone"), sameBox ? QString() : QStringLiteral("typed"));
        EXPECT_EQ(prompts.questions.size(), sameBox ? 1 : 0);
        if (sameBox && !prompts.questions.isEmpty())
            EXPECT_TRUE(prompts.questions[0].contains(QStringLiteral("Clinic Name Desk Clinic")))
                << prompts.questions[0].toStdString();
    }
    EXPECT_TRUE(prompts.messages.isEmpty()) << prompts.messages.join(u'\n').toStdString();
}

} // namespace
