/*
 * Tests the data-entry widgets. It covers MoneyEdit parsing and display, DateEdit's null state,
 * FieldCombo and LookupCombo values, and FormNavigation's Enter-key focus moves. DbNavigator and
 * DbGrid are also run against a test database. The NavigatorTest fixture inserts two Notes rows,
 * opens a Dataset ordered by ID and attaches the navigator to it. RecordingPrompts records each
 * question asked and gives back its answer field, which lets delete and post failures be checked
 * without a dialog.
 */
#include "RecordingPrompts.h"

#include "widgets/DateEdit.h"
#include "widgets/DbGrid.h"
#include "widgets/DbNavigator.h"
#include "widgets/FieldCombo.h"
#include "widgets/FormNavigation.h"
#include "widgets/LookupCombo.h"
#include "widgets/MoneyEdit.h"

#include "db/Dataset.h"
#include "support/TestDatabase.h"

#include <QApplication>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>
#include <gtest/gtest.h>

using db::Dataset;

TEST(MoneyEditTest, AcceptsNumbersWithEitherSeparatorAndRefusesText)
{
    // The separator comes from the current locale, so the three-part case holds under any locale.
    const QString point = QLocale().decimalPoint();
    struct Case {
        QString typed;
        std::optional<double> value;
    };
    const Case cases[] = {
        {QStringLiteral("12"), 12.0},
        {QStringLiteral("12.5"), 12.5},
        {QStringLiteral("12") + point + QStringLiteral("25"), 12.25},
        {QStringLiteral("-3"), -3.0},
        {QString::fromUtf8("١٢"), 12.0}, // Arabic-Indic digits
        {QString(), std::nullopt},
        {QStringLiteral("-"), std::nullopt},
        {QStringLiteral("12a"), std::nullopt},
        {QStringLiteral("1.2.3"), std::nullopt},
    };
    for (const Case &c : cases)
        EXPECT_EQ(MoneyEdit::parse(c.typed), c.value) << c.typed.toStdString();

    MoneyEdit edit;
    // The letter typed is dropped and the digits kept.
    QTest::keyClicks(&edit, QStringLiteral("1x2"));
    EXPECT_EQ(edit.text(), QStringLiteral("12"));
    EXPECT_EQ(edit.value(), QVariant(12.0));
    // Clearing gives a null value, not zero.
    edit.clear();
    EXPECT_TRUE(edit.value().isNull());
    edit.setValue(1234.5);
    EXPECT_EQ(edit.value(), QVariant(1234.5)); // shown without group separators, reads back
    edit.setValue(1234567.89);
    EXPECT_EQ(edit.text(), QStringLiteral("1234567") + QLocale().decimalPoint()
                               + QStringLiteral("89")); // no binary noise
}

TEST(DateEditTest, HoldsNullAndDatesFromStoredText)
{
    DateEdit edit;
    edit.setValue(QVariant());
    EXPECT_TRUE(edit.isNull());
    EXPECT_TRUE(edit.value().isNull());
    EXPECT_TRUE(edit.text().trimmed().isEmpty());
    // Stored text with a time part yields only its date.
    edit.setValue(QStringLiteral("2024-05-31 14:05:09.120"));
    EXPECT_EQ(edit.value(), QVariant(QDate(2024, 5, 31)));
    EXPECT_EQ(edit.text(), DateEdit::toText(QDate(2024, 5, 31)));
    edit.selectAll();
    QTest::keyClick(&edit, Qt::Key_Delete);
    EXPECT_TRUE(edit.isNull());
    QTest::keyClick(&edit, Qt::Key_Up); // stepping from empty starts at today
    EXPECT_EQ(edit.value(), QVariant(QDate::currentDate()));
}

TEST(ComboTest, FieldAndLookupCombosGiveTheirValues)
{
    // This combo accepts a value not in its list, as the second check shows.
    FieldCombo fixed({QStringLiteral("Male"), QStringLiteral("FeMale")}, true);
    fixed.setValue(QStringLiteral("FeMale"));
    EXPECT_EQ(fixed.currentIndex(), 1);
    fixed.setValue(QStringLiteral("typed"));
    EXPECT_EQ(fixed.value(), QVariant(QStringLiteral("typed")));

    auto doctors = Dataset::makeMemoryTable({QStringLiteral("No"), QStringLiteral("Name")});
    for (const auto &[no, name] : {std::pair{1, "Ali"}, {2, "Huda"}}) {
        doctors->append();
        doctors->setValue(QStringLiteral("No"), qlonglong(no));
        doctors->setValue(QStringLiteral("Name"), QString::fromLatin1(name));
        doctors->post();
    }
    // Matches by the No column and shows the Name column.
    LookupCombo lookup(doctors.get(), QStringLiteral("No"), QStringLiteral("Name"));
    EXPECT_EQ(lookup.count(), 2);
    lookup.setValue(2);
    EXPECT_EQ(lookup.currentText(), QStringLiteral("Huda"));
    EXPECT_EQ(lookup.value().toLongLong(), 2);
    // A key not in the table gives a null value.
    lookup.setValue(9);
    EXPECT_TRUE(lookup.value().isNull());
    EXPECT_EQ(LookupCombo::textOf(doctors.get(), QStringLiteral("No"), QStringLiteral("Name"), 1),
              QStringLiteral("Ali"));
}

// Enter moves focus from box to box down to the multi-line note. There, Enter types a newline and
// focus stays.
TEST(FormNavigationTest, EnterMovesToTheNextBoxButNotOutOfMultiLineText)
{
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *first = new QLineEdit(&window);
    auto *combo = new FieldCombo({QStringLiteral("x")}, true, &window);
    auto *date = new DateEdit(&window);
    auto *note = new QPlainTextEdit(&window);
    auto *last = new QLineEdit(&window);
    for (QWidget *w : std::initializer_list<QWidget *>{first, combo, date, note, last})
        layout->addWidget(w);
    FormNavigation::install(&window);
    window.show();
    QApplication::setActiveWindow(&window);
    first->setFocus();
    // Without focus the key clicks would go nowhere, so the test stops here.
    ASSERT_EQ(QApplication::focusWidget(), first) << "the platform gave no focus";

    const QList<QWidget *> chain = {combo, date, note};
    for (QWidget *expected : chain) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        EXPECT_EQ(QApplication::focusWidget(), expected) << expected->metaObject()->className();
    }
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget(), note);
    EXPECT_EQ(note->toPlainText(), QStringLiteral("\n"));
}

namespace {

class NavigatorTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        for (const char *text : {"a", "b"})
            tdb.conn().exec(QStringLiteral("Insert Into Notes (PatID, Notes) Values (7, :n)"),
                            {{QStringLiteral("n"), QString::fromLatin1(text)}});
        notes.setSql(QStringLiteral("Select * From Notes Order By ID"));
        notes.open();
        navigator.setDataset(&notes);
    }
    bool enabled(DbNavigator::Button b) { return navigator.button(b)->isEnabled(); }
    int stored() { return tdb.conn().scalar(QStringLiteral("Select count(*) From Notes")).toInt(); }

    TestDatabase tdb;
    // Built after tdb, whose connection it uses.
    Dataset notes{&tdb.conn()};
    DbNavigator navigator;
};

} // namespace

TEST_F(NavigatorTest, ButtonsFollowTheDatasetsState)
{
    using B = DbNavigator;
    struct Step {
        const char *name;
        std::function<void()> act;
        bool first, next, insert, remove, post;
    };
    // The steps run in order, each starting from the state the previous one left.
    const Step steps[] = {
        {"at first row", [] {}, false, true, true, true, false},
        {"at last row", [&] { notes.last(); }, true, false, true, true, false},
        {"editing", [&] { notes.setValue(QStringLiteral("Notes"), QStringLiteral("x")); }, true,
         false, true, true, true},
        {"posted", [&] { notes.post(); }, true, false, true, true, false},
        {"read only", [&] { notes.setReadOnly(true); navigator.updateButtons(); }, true, false,
         false, false, false},
        {"closed", [&] { notes.close(); }, false, false, false, false, false},
    };
    for (const Step &s : steps) {
        s.act();
        EXPECT_EQ(enabled(B::First), s.first) << s.name;
        EXPECT_EQ(enabled(B::Next), s.next) << s.name;
        EXPECT_EQ(enabled(B::Insert), s.insert) << s.name;
        EXPECT_EQ(enabled(B::Delete), s.remove) << s.name;
        EXPECT_EQ(enabled(B::Post), s.post) << s.name;
        // Cancel is expected to follow Post in every step.
        EXPECT_EQ(enabled(B::Cancel), s.post) << s.name;
    }
}

TEST_F(NavigatorTest, DeleteAsksFirstAndRemovesFromTheTable)
{
    RecordingPrompts prompts;
    prompts.answer = false;
    // With the answer no, nothing is deleted. Both attempts ask, giving two questions and one row
    // removed.
    EXPECT_FALSE(navigator.trigger(DbNavigator::Delete));
    EXPECT_EQ(stored(), 2);
    prompts.answer = true;
    EXPECT_TRUE(navigator.trigger(DbNavigator::Delete));
    EXPECT_EQ(prompts.questions.size(), 2);
    EXPECT_EQ(stored(), 1);
    EXPECT_EQ(notes.rowCount(), 1);
}

TEST_F(NavigatorTest, PostThroughTheGridWritesTheOpenEditorAndAFailureIsShown)
{
    RecordingPrompts prompts;
    DbGrid grid;
    grid.setColumns({GridColumn::of(QStringLiteral("Notes"))});
    grid.setDataset(&notes);
    navigator.setGrid(&grid);
    QSignalSpy posted(&grid, &DbGrid::rowPosted);
    grid.show();

    const QModelIndex index = grid.view()->model()->index(0, 0);
    grid.view()->setCurrentIndex(index);
    grid.view()->edit(index);
    auto *editor = grid.view()->viewport()->findChild<QLineEdit *>();
    ASSERT_TRUE(editor);
    editor->setText(QStringLiteral("typed"));
    // The open editor is written and posted first.
    ASSERT_TRUE(navigator.trigger(DbNavigator::Next));
    EXPECT_EQ(posted.size(), 1);
    EXPECT_EQ(
        tdb.conn().scalar(QStringLiteral("Select Notes From Notes Order By ID Limit 1")).toString(),
        QStringLiteral("typed"));

    notes.setValue(QStringLiteral("Notes"), QStringLiteral("lost?"));
    // The row being edited is deleted behind the dataset's back. The post then fails, one question
    // is shown, and the dataset stays in Edit with the typing kept.
    tdb.conn().exec(QStringLiteral("Delete From Notes"));
    prompts.answer = false;
    EXPECT_FALSE(navigator.trigger(DbNavigator::Post));
    EXPECT_EQ(prompts.questions.size(), 1); // gone elsewhere: said, and the typing kept
    EXPECT_EQ(notes.state(), Dataset::State::Edit);
}
