/*
 * Tests the document directory window against a temporary database and a temporary application
 * folder. Each test starts from four tblDoc entries and a freshly built window: two roots, one
 * child of the first root, and one entry whose parent code no entry has. The tests drive the
 * window through its buttons, boxes, tree and key or mouse events. ScriptedPrompts records every
 * message and question and hands out confirm and file-dialog answers in order, so answers are set
 * before the click that asks for them. Results are checked in the boxes and tree, in the tblDoc
 * rows and in the files under Archive/Doc.
 */
#include "patients/TfrmAddDoc.h"

#include "patients/DocFolder.h"

#include "core/LoginContext.h"
#include "core/TfrmGlobals.h"
#include "support/ScriptedPrompts.h"
#include "support/TestDatabase.h"
#include "support/WindowLayout.h"
#include "widgets/DbNavigator.h"

#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace {

class TfrmAddDocTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The login context is shared by every test. Resetting it stops flags such as
        // NewRecordMode, or a folder left by an earlier test, from leaking into this one.
        LoginContext::reset();
        // The trailing slash matters: attached files are expected at paths such as
        // Archive/Doc/101/10101 directly inside the temporary folder.
        LoginContext::instance().AppFolder = m_app.path() + u'/';
        m_suppliers = add(101, -1, QStringLiteral("Suppliers"), QStringLiteral("0770 111"));
        m_depot = add(10101, 101, QStringLiteral("Dental depot"), {});
        // This non-Latin name is later read back by the lookup dialog and navigator tests, which
        // compare it exactly.
        m_doctors = add(102, -1, QStringLiteral("أطباء"), {});
        // Parent code 555 belongs to no entry, so this entry is the case that must land at the top
        // level of the tree.
        m_orphan = add(999, 555, QStringLiteral("Lost child"), {});
        // The rows are inserted before the window is built, so the window reads all four entries
        // when it opens.
        m_globals.connectTo(m_db.path());
        m_window = std::make_unique<TfrmAddDoc>(m_globals);
    }
    void TearDown() override
    {
        // The window is destroyed before the shared context is reset, which reverses the order of
        // SetUp.
        m_window.reset();
        LoginContext::reset();
    }

    // Returns the row ID given by the database, not the code. Tests keep both: codes go into the
    // boxes, and IDs identify rows and tree items.
    qlonglong add(int code, int parent, const QString &name, const QString &phone)
    {
        m_db.conn().exec(QStringLiteral("Insert Into tblDoc (pr_id, pr_parent, pr_name, Phone) "
                                        "Values (:C, :P, :N, :Phone)"),
                         {{QStringLiteral("C"), code}, {QStringLiteral("P"), parent},
                          {QStringLiteral("N"), name}, {QStringLiteral("Phone"), phone}});
        return m_db.conn().lastInsertId();
    }
    // For an ID with no row the result is an invalid QVariant. The delete test relies on this to
    // tell that a row is gone.
    QVariant column(qlonglong id, const QString &name)
    {
        // The column name is pasted into the SQL text. Only fixed names from the tests are passed
        // here.
        return m_db.conn().scalar(QStringLiteral("Select %1 From tblDoc Where ID=:ID").arg(name),
                                  {{QStringLiteral("ID"), id}});
    }
    int rowCount()
    {
        return m_db.conn().scalar(QStringLiteral("Select Count(*) From tblDoc")).toInt();
    }
    // An ASSERT inside a void helper returns only from the helper. A missing item fails the test,
    // but the caller's next lines still run.
    void select(qlonglong id)
    {
        QTreeWidgetItem *item = m_window->itemOf(id);
        ASSERT_NE(item, nullptr);
        m_window->tree()->setCurrentItem(item);
    }

    QTemporaryDir m_app;
    TestDatabase m_db;
    TfrmGlobals m_globals;
    ScriptedPrompts m_prompts;
    std::unique_ptr<TfrmAddDoc> m_window;
    // These are row IDs, filled in by SetUp from the database.
    qlonglong m_suppliers = 0, m_depot = 0, m_doctors = 0, m_orphan = 0;
};

TEST_F(TfrmAddDocTest, OpensOnTheFirstEntryWithEveryEntryInTheTree)
{
    TfrmAddDoc &w = *m_window;
    EXPECT_EQ(w.windowTitle(), QStringLiteral("دليل المستندات"));
    // txtID holds the row ID of the first entry, while txtpr_id holds its code.
    EXPECT_EQ(w.txtID->text(), QString::number(m_suppliers));
    EXPECT_EQ(w.txtpr_name->text(), QStringLiteral("Suppliers"));
    // A top-level entry names itself as its parent.
    EXPECT_EQ(w.cmbpr_parent->text(), QStringLiteral("Suppliers"));
    EXPECT_EQ(w.txtPhone->text(), QStringLiteral("0770 111"));

    // Top level: the two roots and the entry whose parent no entry has.
    ASSERT_EQ(w.tree()->topLevelItemCount(), 3);
    QTreeWidgetItem *suppliers = w.itemOf(m_suppliers);
    ASSERT_EQ(suppliers->childCount(), 1);
    EXPECT_EQ(suppliers->child(0)->text(0), QStringLiteral("10101 Dental depot"));
    // The orphan's parent code 555 matches no entry, so it must not be hung under any node.
    EXPECT_NE(w.itemOf(m_orphan)->parent(), suppliers);

    // Selecting a node shows its entry; its empty phone replaces the one shown before.
    select(m_depot);
    EXPECT_EQ(w.txtpr_id->text(), QStringLiteral("10101"));
    EXPECT_EQ(w.txtpr_idold->text(), QStringLiteral("10101"));
    EXPECT_EQ(w.txtpr_parent->text(), QStringLiteral("101"));
    EXPECT_EQ(w.cmbpr_parent->text(), QStringLiteral("Suppliers"));
    // The depot has no phone, so the box must be cleared rather than keep 0770 111 from the entry
    // shown before.
    EXPECT_EQ(w.txtPhone->text(), QString());

    // The search narrows the tree to matches in code or name.
    w.txtSrch->setText(QStringLiteral("depot"));
    ASSERT_EQ(w.tree()->topLevelItemCount(), 1);
    EXPECT_EQ(w.tree()->topLevelItem(0)->text(0), QStringLiteral("10101 Dental depot"));
    // "102" matches only the code of the second root, so a single top-level item is left.
    w.txtSrch->setText(QStringLiteral("102"));
    EXPECT_EQ(w.tree()->topLevelItemCount(), 1);
    w.txtSrch->clear();
    EXPECT_EQ(w.tree()->topLevelItemCount(), 3);
}

TEST_F(TfrmAddDocTest, NewEntrySavedThenRecodedTakesItsChildrenAlong)
{
    TfrmAddDoc &w = *m_window;
    // After CmdNew, the boxes describe an unsaved top-level entry with ID 0 and parent -1.
    w.CmdNew->click();
    EXPECT_TRUE(LoginContext::instance().NewRecordMode);
    EXPECT_EQ(w.txtID->text(), QStringLiteral("0"));
    EXPECT_EQ(w.txtpr_parent->text(), QStringLiteral("-1"));
    EXPECT_EQ(w.txtpr_id->text(), QStringLiteral("102")); // only shown: the save computes it
    EXPECT_TRUE(w.txtpr_name->text().isEmpty());
    w.txtpr_name->setText(QStringLiteral("Labs"));
    w.txtEmail->setText(QStringLiteral("labs@example.org"));
    w.CmdSave->click();
    ASSERT_EQ(m_prompts.messages.size(), 1);
    EXPECT_EQ(m_prompts.messages.last(), QStringLiteral("   تم اضافة المستند   Labs"));
    const qlonglong labs =
        m_db.conn()
            .scalar(QStringLiteral("Select ID From tblDoc Where pr_name='Labs'"))
            .toLongLong();
    // The stored code is 103, one past the top-level codes 101 and 102 already in the table, not
    // the 102 the box showed.
    EXPECT_EQ(column(labs, QStringLiteral("pr_id")).toInt(), 103);
    EXPECT_EQ(column(labs, QStringLiteral("Email")).toString(),
              QStringLiteral("labs@example.org"));
    // The saved entry is shown and is in the tree.
    EXPECT_EQ(w.txtID->text(), QString::number(labs));
    EXPECT_EQ(w.txtpr_id->text(), QStringLiteral("103"));
    EXPECT_NE(w.itemOf(labs), nullptr);

    // A change of code moves the children, and the files of their folders.
    select(m_depot);
    QTemporaryDir sources;
    const QString scan = sources.filePath(QStringLiteral("scan.pdf"));
    QFile file(scan);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    // The scripted file dialog returns this one path. cxButton2 then copies the file into the
    // selected entry's folder.
    m_prompts.filesAnswers = {{scan}};
    w.cxButton2->click();
    ASSERT_EQ(w.files()->count(), 1);
    select(m_suppliers);
    w.txtpr_id->setText(QStringLiteral("150"));
    w.txtpr_name->setText(QStringLiteral("Vendors"));
    // cxButton1 saves an edit of an existing entry, whereas CmdSave adds a new one.
    w.cxButton1->click();
    EXPECT_EQ(m_prompts.messages.last(), QStringLiteral(" تم حفظ التعديلات  Vendors"));
    EXPECT_EQ(column(m_suppliers, QStringLiteral("pr_id")).toInt(), 150);
    // Recoding the parent from 101 to 150 must rewrite the child's stored parent code and parent
    // name too.
    EXPECT_EQ(column(m_depot, QStringLiteral("pr_parent")).toInt(), 150);
    EXPECT_EQ(column(m_depot, QStringLiteral("parent_name")).toString(),
              QStringLiteral("Vendors"));
    EXPECT_EQ(w.itemOf(m_depot)->parent(), w.itemOf(m_suppliers));
    EXPECT_EQ(w.txtpr_idold->text(), QStringLiteral("150"));
    select(m_depot);
    ASSERT_EQ(w.files()->count(), 1);
    // The folder path is built from the parent code and the entry code. Recoding the parent moves
    // the depot's folder from 101/10101 to 150/10101.
    EXPECT_TRUE(QFile::exists(m_app.filePath(QStringLiteral("Archive/Doc/150/10101/scan.pdf"))));

    // A code another entry has is refused.
    select(m_suppliers);
    w.txtpr_id->setText(QStringLiteral("102"));
    // 102 is already the code of the second root, so this save fails and the stored code stays
    // 150.
    EXPECT_FALSE(w.cxButton1Click());
    EXPECT_TRUE(m_prompts.messages.last().contains(QStringLiteral("102")));
    EXPECT_EQ(column(m_suppliers, QStringLiteral("pr_id")).toInt(), 150);
}

TEST_F(TfrmAddDocTest, SavesThatCannotGoAheadSayWhyAndWriteNothing)
{
    TfrmAddDoc &w = *m_window;
    // Row count before the attempts, used at the end to prove that none of the refused saves
    // inserted a row.
    const int before = rowCount();

    // "حفظ تعديل" with no entry shown.
    w.CmdNew->click();
    w.txtpr_name->setText(QStringLiteral("Nobody"));
    // With ID 0 there is no stored entry for an edit-save to update, so it is refused with a
    // message.
    EXPECT_FALSE(w.cxButton1Click());
    ASSERT_EQ(m_prompts.messages.size(), 1);
    EXPECT_TRUE(m_prompts.messages.last().startsWith(QStringLiteral("لم يتم حفظ التعديلات")));

    // A code box that is no whole number.
    select(m_depot);
    w.txtpr_id->setText(QStringLiteral("10x"));
    EXPECT_FALSE(w.cxButton1Click());
    // The message quotes the box text exactly, and the stored code is left unchanged.
    EXPECT_EQ(m_prompts.messages.last(), QStringLiteral("'10x' is not a valid integer value"));
    EXPECT_EQ(column(m_depot, QStringLiteral("pr_id")).toInt(), 10101);

    // A level past 64 bits does not fit in a code.
    w.txtpr_id->setText(QStringLiteral("10101"));
    w.txtpr_parent->setText(QStringLiteral("101010101010101010"));
    EXPECT_FALSE(w.CmdSaveClick());
    EXPECT_EQ(m_prompts.messages.last(),
              QStringLiteral("'10101010101010101001' is not a valid integer value"));
    // Neither refused save added a row.
    EXPECT_EQ(rowCount(), before);
}

// A typed parent code that no entry has, or one under the entry itself, was saved, and the entry
// vanished from its place.
TEST_F(TfrmAddDocTest, ParentCodeThatNoEntryHasOrOfItsOwnChild_IsRefused)
{
    TfrmAddDoc &w = *m_window;
    const int before = rowCount();
    // Each case is either a new entry saved with CmdSave or the depot saved with cxButton1. A
    // blank or space-only parent box is reported as code 0, a typed 777 as 777.
    const struct
    {
        bool newEntry;
        const char *parentBox;
        const char *named; // in the message
    } cases[] = {{true, "777", "777"}, {true, "", "0"}, {false, "777", "777"},
                 {false, " ", "0"}};
    for (const auto &c : cases) {
        m_prompts.messages.clear();
        if (c.newEntry)
            w.CmdNew->click();
        else
            select(m_depot);
        w.txtpr_name->setText(QStringLiteral("Implants"));
        w.txtpr_parent->setText(QString::fromLatin1(c.parentBox));
        EXPECT_FALSE(c.newEntry ? w.CmdSaveClick() : w.cxButton1Click()) << c.parentBox;
        ASSERT_EQ(m_prompts.messages.size(), 1) << c.parentBox;
        // The message must name the code that has no entry.
        EXPECT_TRUE(m_prompts.messages[0].contains(QLatin1String(c.named)))
            << m_prompts.messages[0].toStdString();
        // The typed name stays in the box after the refusal, so the user can correct the parent
        // and save again.
        EXPECT_EQ(w.txtpr_name->text(), QStringLiteral("Implants")); // kept for another try
    }
    EXPECT_EQ(rowCount(), before);
    // The depot's row must still hold its parent 101 and its own name after the two refused
    // edit-saves.
    EXPECT_EQ(column(m_depot, QStringLiteral("pr_parent")).toInt(), 101);
    EXPECT_EQ(column(m_depot, QStringLiteral("pr_name")).toString(),
              QStringLiteral("Dental depot"));

    // Under one of its own children the entry and its subtree would vanish from the tree.
    m_prompts.messages.clear();
    select(m_suppliers);
    w.txtpr_parent->setText(QStringLiteral("10101"));
    // 10101 is the depot, a child of Suppliers. Moving Suppliers under it is refused and its
    // stored parent stays -1.
    EXPECT_FALSE(w.cxButton1Click());
    ASSERT_EQ(m_prompts.messages.size(), 1);
    EXPECT_TRUE(m_prompts.messages[0].contains(QStringLiteral("10101")))
        << m_prompts.messages[0].toStdString();
    EXPECT_EQ(column(m_suppliers, QStringLiteral("pr_parent")).toInt(), -1);
    EXPECT_NE(w.itemOf(m_suppliers), nullptr);

    // An entry whose parent went before this rule keeps it while other boxes change.
    select(m_orphan);
    w.txtPhone->setText(QStringLiteral("0780"));
    // The orphan's stored parent 555 has no entry, yet a save that changes only the phone succeeds
    // and leaves 555 in place.
    EXPECT_TRUE(w.cxButton1Click());
    EXPECT_EQ(column(m_orphan, QStringLiteral("Phone")).toString(), QStringLiteral("0780"));
    EXPECT_EQ(column(m_orphan, QStringLiteral("pr_parent")).toInt(), 555);
}

TEST_F(TfrmAddDocTest, DeleteIsRefusedWithChildrenAndOtherwiseAsksAndClearsTheBoxes)
{
    TfrmAddDoc &w = *m_window;
    select(m_suppliers);
    // Suppliers has one child, so the delete stops with a message before any question is asked.
    w.CmdDelete->click();
    EXPECT_TRUE(m_prompts.questions.isEmpty());
    ASSERT_EQ(m_prompts.messages.size(), 1);
    EXPECT_EQ(m_prompts.messages.last(), DocDirectory::hasChildrenText(1));
    EXPECT_TRUE(column(m_suppliers, QStringLiteral("ID")).isValid());

    select(m_depot);
    // Answering No to the question leaves the row in place.
    m_prompts.confirmAnswers = {false};
    w.CmdDelete->click();
    EXPECT_EQ(m_prompts.questions, QStringList{QStringLiteral("  سيتم حذف هذا الحساب   ")});
    EXPECT_TRUE(column(m_depot, QStringLiteral("ID")).isValid());

    m_prompts.confirmAnswers = {true};
    w.CmdDelete->click();
    EXPECT_FALSE(column(m_depot, QStringLiteral("ID")).isValid());
    // After the delete, the node is gone from the tree and every box is cleared, with the ID box
    // back at 0.
    EXPECT_EQ(w.itemOf(m_depot), nullptr);
    EXPECT_EQ(w.txtID->text(), QStringLiteral("0"));
    EXPECT_TRUE(w.txtpr_name->text().isEmpty());
    EXPECT_TRUE(w.cmbpr_parent->text().isEmpty());

    // With nothing shown, "حذف" does nothing.
    w.CmdDelete->click();
    // The count stays at the two earlier questions, which shows that no question is asked when
    // nothing is shown.
    EXPECT_EQ(m_prompts.questions.size(), 2);
}

TEST_F(TfrmAddDocTest, NewEntryStartsWithAnEmptyParentName)
{
    TfrmAddDoc &w = *m_window;
    // Selecting the depot first fills the parent name box, so the check after CmdNew proves the
    // box is really cleared.
    select(m_depot);
    ASSERT_EQ(w.cmbpr_parent->text(), QStringLiteral("Suppliers"));
    w.CmdNew->click();
    EXPECT_TRUE(w.cmbpr_parent->text().isEmpty());
    EXPECT_EQ(w.txtpr_parent->text(), QStringLiteral("-1"));
}

TEST_F(TfrmAddDocTest, PercentAndUnderscoreInTheParentSearchAreLiteral)
{
    TfrmAddDoc &w = *m_window;
    add(103, -1, QStringLiteral("Lab 50% off"), {});
    add(104, -1, QStringLiteral("Lab 500 off"), {});
    add(105, -1, QStringLiteral("x_ray"), {});
    add(106, -1, QStringLiteral("xaray"), {});
    int picks = 0;
    // The picker stands in for the lookup dialog. It counts calls and answers with no choice, as a
    // cancel would.
    w.setParentPicker([&](db::Dataset &, const QString &) {
        ++picks;
        return std::optional<DocParentLookup::Choice>();
    });
    select(m_orphan);
    // If % or _ acted as wildcards, "50%" would also match "Lab 500 off" and "x_r" would also
    // match "xaray". Each typed text would then have two matches and would open the picker. With
    // one match, the code is taken directly and picks stays 0.
    const std::pair<const char *, const char *> cases[] = {{"50%", "103"}, {"x_r", "105"}};
    for (const auto &[typed, code] : cases) {
        w.cmbpr_parent->setText(QString::fromUtf8(typed));
        QTest::keyClick(w.cmbpr_parent, Qt::Key_Return);
        EXPECT_EQ(w.txtpr_parent->text(), QString::fromLatin1(code)) << typed;
    }
    EXPECT_EQ(picks, 0);
}

TEST_F(TfrmAddDocTest, ParentIsTakenFromOneMatchOrFromTheLookupButNotWhenCancelled)
{
    TfrmAddDoc &w = *m_window;
    int picks = 0;
    std::optional<DocParentLookup::Choice> answer;
    // The count of 2 is checked on both calls. That includes the double-click, which must search
    // with the "s" still in the parent name box.
    w.setParentPicker([&](db::Dataset &rows, const QString &) {
        ++picks;
        EXPECT_EQ(rows.rowCount(), 2);
        return answer;
    });
    select(m_orphan);
    w.cmbpr_parent->setText(QStringLiteral("depot"));
    QTest::keyClick(w.cmbpr_parent, Qt::Key_Return);
    // "depot" matches only Dental depot. Its code and name are taken without the lookup.
    EXPECT_EQ(picks, 0);
    EXPECT_EQ(w.txtpr_parent->text(), QStringLiteral("10101"));
    EXPECT_EQ(w.cmbpr_parent->text(), QStringLiteral("Dental depot"));

    // Two matches: the lookup; cancelled, nothing is taken.
    w.cmbpr_parent->setText(QStringLiteral("s"));
    QTest::keyClick(w.cmbpr_parent, Qt::Key_Return);
    EXPECT_EQ(picks, 1);
    // The cancelled lookup leaves the parent code from the earlier match.
    EXPECT_EQ(w.txtpr_parent->text(), QStringLiteral("10101"));
    answer = DocParentLookup::Choice{101, QStringLiteral("Suppliers")};
    // A double-click on the parent code box also opens the lookup. This time it returns Suppliers,
    // which fills both boxes.
    QTest::mouseDClick(w.txtpr_parent, Qt::LeftButton);
    EXPECT_EQ(picks, 2);
    EXPECT_EQ(w.txtpr_parent->text(), QStringLiteral("101"));
    EXPECT_EQ(w.cmbpr_parent->text(), QStringLiteral("Suppliers"));

    // No match: nothing taken, no lookup.
    w.cmbpr_parent->setText(QStringLiteral("zzz"));
    QTest::keyClick(w.cmbpr_parent, Qt::Key_Return);
    EXPECT_EQ(picks, 2);
    EXPECT_EQ(w.txtpr_parent->text(), QStringLiteral("101"));
}

TEST_F(TfrmAddDocTest, LookupDialogNarrowsByNameAndCancelTakesNothing)
{
    // The dialog filters the window's own parent dataset, so the row counts are read from that
    // same object.
    db::Dataset &rows = m_window->parentRows();
    {
        DocParentLookup dialog(rows, QStringLiteral("dep"), m_window.get());
        EXPECT_EQ(rows.rowCount(), 1);
        // Only when the variable is set is the dialog shown and its picture saved. Without it, the
        // test needs no visible window.
        const QString out = qEnvironmentVariable("CLINIC_SCREENSHOTS");
        if (!out.isEmpty()) {
            dialog.show();
            dialog.grab().save(out + QStringLiteral("/DocParentLookup.png"));
        }
        dialog.searchBox()->setText(QString());
        // Clearing the search brings back all four fixture entries.
        EXPECT_EQ(rows.rowCount(), 4);
        ASSERT_TRUE(rows.locate(QStringLiteral("pr_id"), 102));
        dialog.reject();
        // After reject there is no choice. A later accept on the same dialog takes the row the
        // dataset is positioned on, found by code 102.
        EXPECT_FALSE(dialog.choice());
        dialog.accept();
        ASSERT_TRUE(dialog.choice());
        EXPECT_EQ(dialog.choice()->code, 102);
        EXPECT_EQ(dialog.choice()->name, QStringLiteral("أطباء"));
        dialog.searchBox()->setText(QStringLiteral("lost"));
    }
    // Once the dialog is destroyed, the dataset is unfiltered again, even though "lost" was typed
    // just before.
    EXPECT_EQ(rows.rowCount(), 4); // the filter goes with the dialog
}

TEST_F(TfrmAddDocTest, AttachedFilesAreCopiedListedAndOpened)
{
    TfrmAddDoc &w = *m_window;
    QTemporaryDir sources;
    const QString scan = sources.filePath(QStringLiteral("scan.pdf"));
    QFile file(scan);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("%PDF");
    file.close();

    // A new entry has no folder yet.
    w.CmdNew->click();
    m_prompts.filesAnswers = {{scan}};
    w.cxButton2->click();
    // A new entry has no folder. The attach gives one message and never opens the file dialog,
    // which is why the scripted answer is still unused.
    EXPECT_EQ(m_prompts.messages.size(), 1);
    EXPECT_EQ(m_prompts.filesAnswers.size(), 1u);

    select(m_depot);
    // The answer left over from the new entry is used here. The depot's folder gets the copy, and
    // no message is added.
    w.cxButton2->click();
    EXPECT_EQ(m_prompts.messages.size(), 1);
    ASSERT_EQ(w.files()->count(), 1);
    EXPECT_EQ(w.files()->item(0)->text(), QStringLiteral("scan.pdf"));
    const QString stored = m_app.filePath(QStringLiteral("Archive/Doc/101/10101/scan.pdf"));
    EXPECT_TRUE(QFile::exists(stored));

    // Another file of that name replaces it only on Yes.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("%PDF second");
    file.close();
    // The same file name again: No keeps the first contents and Yes replaces them. Each pass asks
    // one question that names the file.
    for (const bool yes : {false, true}) {
        m_prompts.confirmAnswers = {yes};
        m_prompts.filesAnswers = {{scan}};
        w.cxButton2->click();
        EXPECT_TRUE(m_prompts.questions.last().contains(QStringLiteral("scan.pdf")));
        QFile copy(stored);
        ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
        EXPECT_EQ(copy.readAll(), yes ? QByteArray("%PDF second") : QByteArray("%PDF"));
    }
    EXPECT_EQ(m_prompts.questions.size(), 2);

    QStringList opened;
    // The opener is replaced so the test captures the full stored path instead of launching a
    // viewer.
    w.setDocumentOpener([&](const QString &path) { opened << path; return true; });
    w.lstFilesDblClick(QStringLiteral("scan.pdf"));
    EXPECT_EQ(opened,
              QStringList{m_app.filePath(QStringLiteral("Archive/Doc/101/10101/scan.pdf"))});

    // Another entry lists its own folder only.
    select(m_doctors);
    // The second root has no files, so the depot's file must not appear under it.
    EXPECT_EQ(w.files()->count(), 0);
}

TEST_F(TfrmAddDocTest, FailedInsertIsReportedWithTheCode)
{
    // This SQLite trigger makes every insert into tblDoc fail with the given text. It exercises
    // the save's error path without a real failure.
    m_db.conn().exec(QStringLiteral("Create Trigger NoNewDocs Before Insert On tblDoc "
                                    "Begin Select Raise(Abort, 'disk is full'); End"));
    TfrmAddDoc &w = *m_window;
    w.CmdNew->click();
    w.txtpr_name->setText(QStringLiteral("Labs"));
    EXPECT_FALSE(w.CmdSaveClick());
    ASSERT_EQ(m_prompts.messages.size(), 1);
    EXPECT_TRUE(m_prompts.messages.last().contains(QStringLiteral("disk is full")));
    // The message ends with the code the new entry would have had, 103, after the database's error
    // text.
    EXPECT_TRUE(m_prompts.messages.last().endsWith(QStringLiteral("   error = 103")));
    EXPECT_EQ(w.txtpr_name->text(), QStringLiteral("Labs")); // kept for another try
}

// An entry saved with an empty name showed in the tree as its code alone.
TEST_F(TfrmAddDocTest, EmptyName_IsRefusedByBothSavesAndKeepsTheBoxes)
{
    TfrmAddDoc &w = *m_window;
    // Snapshots every row's code, name and phone in ID order. Coalesce turns NULLs into empty
    // text, so the snapshots can be compared.
    const auto stored = [this] {
        return m_db.conn()
            .column(QStringLiteral("Select pr_id || ' ' || Coalesce(pr_name, '') || ' ' || "
                                   "Coalesce(Phone, '') From tblDoc Order By ID"));
    };
    const QVariantList before = stored();
    for (const bool newEntry : {true, false}) {
        // Both an empty name and a name of spaces alone must be refused, for a new entry and for
        // an edit.
        for (const QString &name : {QString(), QStringLiteral("  ")}) {
            if (newEntry)
                w.CmdNew->click();
            else
                select(m_suppliers);
            w.txtpr_name->setText(name);
            w.txtPhone->setText(QStringLiteral("0780 222"));
            m_prompts.messages.clear();
            EXPECT_FALSE(newEntry ? w.CmdSaveClick() : w.cxButton1Click()) << newEntry;
            ASSERT_EQ(m_prompts.messages.size(), 1) << newEntry;
            EXPECT_TRUE(m_prompts.messages[0].contains(QStringLiteral("اسم"))) << newEntry;
            // No row may change, not even the phone that was typed alongside the bad name.
            EXPECT_EQ(stored(), before) << newEntry;
            EXPECT_EQ(w.txtPhone->text(), QStringLiteral("0780 222")); // kept for another try
        }
    }
}

TEST_F(TfrmAddDocTest, NavigatorAndTreeButtonsMoveThroughTheTree)
{
    TfrmAddDoc &w = *m_window;
    auto *navigator = w.findChild<DbNavigator *>();
    ASSERT_NE(navigator, nullptr);
    // Last moves to the orphan, the last row inserted, and the tree follows the record. Prior then
    // steps back to the second root.
    ASSERT_TRUE(navigator->trigger(DbNavigator::Last));
    EXPECT_EQ(w.txtID->text(), QString::number(m_orphan));
    EXPECT_EQ(w.tree()->currentItem(), w.itemOf(m_orphan));
    ASSERT_TRUE(navigator->trigger(DbNavigator::Prior));
    EXPECT_EQ(w.txtpr_name->text(), QStringLiteral("أطباء"));

    // The test checks only that BitBtn1 leaves Suppliers collapsed and BitBtn2 leaves it expanded.
    w.BitBtn1->click();
    EXPECT_FALSE(w.itemOf(m_suppliers)->isExpanded());
    w.BitBtn2->click();
    EXPECT_TRUE(w.itemOf(m_suppliers)->isExpanded());
}

// The window as the user sees it on a chosen entry: the entry's boxes filled, the entry shown
// in the tree, and every box and button whole inside the window with none over another. With
// CLINIC_SCREENSHOTS set its picture is kept there for a look.
TEST_F(TfrmAddDocTest, Screenshot_ShowsTheChosenEntryWithNothingOverlapping)
{
    select(m_depot);
    TfrmAddDoc &w = *m_window;
    w.show();
    // The window must be exposed before grab and the geometry checks, or the sizes read may not be
    // final.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    const QString out = qEnvironmentVariable("CLINIC_SCREENSHOTS");
    if (!out.isEmpty())
        w.grab().save(out + QStringLiteral("/TfrmAddDoc.png"));

    EXPECT_EQ(w.txtpr_name->text(), QStringLiteral("Dental depot"));
    QTreeWidgetItem *entry = w.itemOf(m_depot);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(w.tree()->currentItem(), entry);
    // The selected node must be scrolled into the visible part of the tree, not only made current.
    EXPECT_TRUE(w.tree()->viewport()->rect().intersects(w.tree()->visualItemRect(entry)));
    const QList<QWidget *> controls = {
        w.txtSrch,    w.txtpr_id,  w.txtpr_name, w.txtpr_parent, w.cmbpr_parent, w.txtAddress,
        w.txtPhone,   w.txtMobile, w.txtCoName,  w.txtEmail,     w.txtWork,      w.txtCatogary,
        w.CmdNew,     w.CmdSave,   w.cxButton1,  w.CmdDelete,    w.cxButton2,    w.cmdPrint,
        w.CmdClose,   w.BitBtn1,   w.BitBtn2,    w.tree()};
    int shown = 0;
    // layoutFaults describes each control that is cut off or overlaps another, and counts the
    // shown controls.
    const QStringList faults = layoutFaults(w, controls, &shown);
    EXPECT_TRUE(faults.isEmpty()) << faults.join(u'\n').toStdString();
    // Requiring more than half of the controls to be shown stops a window that hides most of them
    // from passing the layout check.
    EXPECT_GT(shown, controls.size() / 2);
}

} // namespace
