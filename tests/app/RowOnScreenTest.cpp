// The real windows, driven as a user drives them: what is typed after Insert goes into the new
// row, and a command on "the selected row" acts on the row the list shows, never on one its find
// box hides. Each is read back from the database.
#include "accounts/AccountWindowFixture.h"
#include "chart/ChartFixture.h"

#include "accounts/TfrmClinicAcc.h"
#include "accounts/TfrmMatAcc.h"
#include "app/Tfrminfo.h"
#include "app/TfrmUserPer.h"
#include "catalogue/TfrmMainEdt.h"
#include "chart/TfrmDent.h"
#include "patients/TfrmMed.h"
#include "patients/TfrmPatientCard.h"
#include "widgets/DbGrid.h"
#include "widgets/DbNavigator.h"

#include "support/TypeKeys.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QToolButton>
#include <functional>
#include <memory>

#include <gtest/gtest.h>

namespace {

// Sizes, shows and activates the window, then waits until it really is the active window, because
// focus checks and typed keys only work once it has the keyboard.
void showActive(QWidget &window)
{
    window.resize(1280, 800);
    window.show();
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
}

// Scans every row the grid's view model holds, in the field's column, and returns the first cell
// whose edit value matches the text exactly; it returns an invalid index if no row matches.
QModelIndex cellOf(DbGrid *grid, const QString &field, const QString &text)
{
    const int column = grid->columnOf(field);
    QAbstractItemModel *model = grid->view()->model();
    for (int row = 0; row < model->rowCount(); ++row) {
        if (model->index(row, column).data(Qt::EditRole).toString() == text)
            return model->index(row, column);
    }
    return {};
}

// A click as the user makes it: on whatever is under the mouse in the cell.
void click(DbGrid *grid, const QModelIndex &cell)
{
    // The point is the centre of the cell in viewport coordinates; childAt finds a widget lying
    // over the cell, such as an open editor, and the click goes to that widget with the point
    // mapped into its own coordinates, or to the viewport when nothing covers the cell.
    QWidget *viewport = grid->view()->viewport();
    const QPoint point = grid->view()->visualRect(cell).center();
    QWidget *under = viewport->childAt(point);
    QWidget *target = under ? under : viewport;
    QTest::mouseClick(target, Qt::LeftButton, {}, target->mapFrom(viewport, point));
}

// Finds its target the same way as click, but sends a single click before the double click at the
// same spot, because a real double click begins with a first click.
void doubleClick(DbGrid *grid, const QModelIndex &cell)
{
    QWidget *viewport = grid->view()->viewport();
    const QPoint point = grid->view()->visualRect(cell).center();
    QWidget *under = viewport->childAt(point);
    QWidget *target = under ? under : viewport;
    const QPoint local = target->mapFrom(viewport, point);
    QTest::mouseClick(target, Qt::LeftButton, {}, local);
    QTest::mouseDClick(target, Qt::LeftButton, {}, local);
}

// Ctrl+F is pressed on the grid's view and must move the keyboard to the grid's find box, which
// the assertion checks before the text is typed there.
void find(DbGrid *grid, const QString &text)
{
    grid->view()->setFocus();
    QTest::keyClick(grid->view(), Qt::Key_F, Qt::ControlModifier);
    ASSERT_EQ(QApplication::focusWidget(), grid->findBox());
    typeKeys(text);
}

// With CLINIC_SCREENSHOT_DIR set, the window's picture is written there for a look.
void screenshot(QWidget &window, const QString &name)
{
    // Nothing is written when the variable is empty or unset; the file is the name plus ".png" in
    // that folder, and the result of saving is not checked.
    const QString folder = qEnvironmentVariable("CLINIC_SCREENSHOT_DIR");
    if (!folder.isEmpty())
        window.grab().save(QDir(folder).filePath(name + QStringLiteral(".png")));
}

// Looks through every DbNavigator inside the window for the one bound to this grid; if there is
// none it records a non-fatal failure and returns null, so callers must check the result.
DbNavigator *navigatorOf(QWidget &window, DbGrid *grid)
{
    for (DbNavigator *navigator : window.findChildren<DbNavigator *>()) {
        if (navigator->grid() == grid)
            return navigator;
    }
    ADD_FAILURE() << "no navigator";
    return nullptr;
}

// Adds window builders and database helpers to AccountWindowFixture, whose connection, shared
// queries and scripted prompts the tests below use.
class RowOnScreenTest : public AccountWindowFixture
{
public:
    QVariant scalar(const QString &sql) { return db.conn().scalar(sql); }

    // Unlike the two builders below it, this one calls FormShow before returning, so the clinic
    // window is already loaded when the test gets it.
    std::unique_ptr<Tfrminfo> clinicInfo()
    {
        Tfrminfo::Context context;
        context.conn = &db.conn();
        context.sharedSchool = &globals->FDQuerySchool;
        context.reportRoot = LoginContext::instance().ReportRoot;
        auto window = std::make_unique<Tfrminfo>(context);
        window->FormShow();
        return window;
    }
    std::unique_ptr<TfrmMainEdt> catalogue()
    {
        TfrmMainEdt::Context context;
        context.conn = &db.conn();
        context.clinic = &globals->FDQuerySchool;
        context.appFolder = LoginContext::instance().AppFolder;
        context.reportRoot = LoginContext::instance().ReportRoot;
        auto window = std::make_unique<TfrmMainEdt>(context);
        // Closing must not delete the window, because the unique_ptr owns it and would delete it a
        // second time.
        window->setAttribute(Qt::WA_DeleteOnClose, false);
        return window;
    }
    std::unique_ptr<TfrmMed> prescriptions()
    {
        TfrmMed::Context context;
        context.conn = &db.conn();
        context.patients = &globals->FDQueryPatients;
        context.clinic = &globals->FDQuerySchool;
        context.appFolder = LoginContext::instance().AppFolder;
        context.reportRoot = LoginContext::instance().ReportRoot;
        auto window = std::make_unique<TfrmMed>(context);
        window->setAttribute(Qt::WA_DeleteOnClose, false);
        return window;
    }
    // The name and password are bound as parameters, and the new row's id is returned.
    qlonglong addUser(const QString &name, const QString &password)
    {
        db.conn().exec(QStringLiteral("Insert Into TblUsers (UserName, PassWord) Values (:N, :P)"),
                       {{QStringLiteral("N"), name}, {QStringLiteral("P"), password}});
        return db.conn().lastInsertId();
    }
    bool userExists(const QString &name)
    {
        return db.conn()
                   .scalar(QStringLiteral("Select Count(*) From TblUsers Where UserName=:N"),
                           {{QStringLiteral("N"), name}})
                   .toInt()
               > 0;
    }
};

} // namespace

// After Insert the keyboard stayed where it was: a payment typed went into the material line in
// focus, a cash book entry's account into the "Dr." box (and from there into every new row), a
// treatment's name into the find box, and a clinic could not be added at all.
TEST_F(RowOnScreenTest, WhatIsTypedAfterInsertGoesIntoTheNewRow)
{
    // The account name is the one the cash book case picks by typing "Ren", and the material line
    // is the one the distributor payments case clicks before Insert. Its totIn of 1 and TotPrice
    // of 3 are checked afterwards to show the typing never reached it.
    db.conn().exec("Insert Into Acc (AccName) Values ('Rent office')");
    db.conn().exec("Insert Into Mat (OrdID, Date, MatNo, MatName, unit, UnitPrice, totIn, "
                   "TotPrice, Posted) Values (7, '2024-03-06', 'CMP-2', 'Composite A2', 'tube', "
                   "3, 1, 3, 0)");
    // Each case opens its window, picks the grid whose navigator gets the Insert click, puts the
    // keyboard somewhere else first, types the keys and then reads the result back.
    struct Case
    {
        const char *window;
        std::function<std::unique_ptr<QWidget>(RowOnScreenTest &)> open;
        std::function<DbGrid *(QWidget &)> grid;
        // Where the keyboard is when Insert is clicked.
        std::function<void(QWidget &)> before;
        QString keys;
        std::function<void(RowOnScreenTest &, QWidget &)> check;
    };
    const Case cases[] = {
        {"distributor payments",
         [](RowOnScreenTest &) -> std::unique_ptr<QWidget> {
             return std::make_unique<TfrmMatAcc>();
         },
         [](QWidget &w) { return static_cast<TfrmMatAcc &>(w).paymentsGrid(); },
         [](QWidget &w) {
             // Clicks the first material line's totIn cell, so the keyboard sits in the lines grid
             // when Insert is clicked on the payments grid.
             auto &account = static_cast<TfrmMatAcc &>(w);
             const int totIn = account.linesGrid()->columnOf(QStringLiteral("totIn"));
             click(account.linesGrid(), account.linesGrid()->view()->model()->index(0, totIn));
         },
         QStringLiteral("\t100.1\tR1\tfirst\n"),
         [](RowOnScreenTest &t, QWidget &) {
             EXPECT_EQ(t.scalar("Select Count(*) From Accounts Where PatID=7 And Wit=100.1 And "
                                "No='R1' And Note='first'")
                           .toInt(),
                       1);
             // The material line must still hold the values it was seeded with, so none of the
             // typed keys went into it.
             EXPECT_EQ(t.scalar("Select totIn = 1 And TotPrice = 3 From Mat").toInt(), 1);
         }},
        {"cash book journal",
         [](RowOnScreenTest &) -> std::unique_ptr<QWidget> {
             return std::make_unique<TfrmClinicAcc>();
         },
         [](QWidget &w) { return static_cast<TfrmClinicAcc &>(w).journalGrid(); },
         [](QWidget &w) { static_cast<TfrmClinicAcc &>(w).CmbPlan->setFocus(); },
         QStringLiteral("\t33.3\t\tRen\n"),
         [](RowOnScreenTest &t, QWidget &w) {
             EXPECT_EQ(t.scalar("Select Count(*) From Accounts Where Dep=33.3 And "
                                "AccName='Rent office'")
                           .toInt(),
                       1);
             // No row's DrNo and no CmbPlan text may start with "Ren", so the typed "Ren" only
             // chose the account name.
             EXPECT_EQ(t.scalar("Select Count(*) From Accounts Where DrNo Like 'Ren%'").toInt(), 0);
             EXPECT_FALSE(static_cast<TfrmClinicAcc &>(w).CmbPlan->currentText().startsWith(
                 QStringLiteral("Ren")));
         }},
        {"catalogue \"+\" from its find box",
         [](RowOnScreenTest &t) -> std::unique_ptr<QWidget> { return t.catalogue(); },
         [](QWidget &w) { return static_cast<TfrmMainEdt &>(w).grdNumbers; },
         [](QWidget &w) { find(static_cast<TfrmMainEdt &>(w).grdNumbers, QStringLiteral("zz")); },
         QStringLiteral("Bridge 3\n"),
         [](RowOnScreenTest &t, QWidget &w) {
             EXPECT_EQ(t.scalar("Select Count(*) From MainEdit Where sub1='Bridge 3'").toInt(), 1);
             EXPECT_EQ(static_cast<TfrmMainEdt &>(w).grdNumbers->findText(), QStringLiteral("zz"));
         }},
        {"clinic info",
         [](RowOnScreenTest &t) -> std::unique_ptr<QWidget> { return t.clinicInfo(); },
         [](QWidget &w) { return static_cast<Tfrminfo &>(w).cxGrid1; },
         [](QWidget &w) {
             // The keyboard starts in the SchoolName box rather than in the grid.
             static_cast<Tfrminfo &>(w).box(QStringLiteral("SchoolName"))->setFocus();
         },
         QStringLiteral("Branch 2\n"),
         [](RowOnScreenTest &t, QWidget &) {
             EXPECT_EQ(t.scalar("Select Count(*) From Clinic Where ClinicName='Branch 2'").toInt(),
                       1);
         }},
        {"clinic info, its name cell clicked first",
         [](RowOnScreenTest &t) -> std::unique_ptr<QWidget> {
             // This case puts the keyboard nowhere before Insert; its click into the name cell is
             // done by the loop, which picks the case by the ending of its name.
             auto window = t.clinicInfo();
             return window;
         },
         [](QWidget &w) { return static_cast<Tfrminfo &>(w).cxGrid1; },
         [](QWidget &) {},
         QStringLiteral("Branch 3\n"),
         [](RowOnScreenTest &t, QWidget &) {
             EXPECT_EQ(t.scalar("Select Count(*) From Clinic Where ClinicName='Branch 3'").toInt(),
                       1);
         }},
    };
    // Each case gets a fresh window, which is destroyed when the unique_ptr leaves the loop body.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.window);
        std::unique_ptr<QWidget> window = c.open(*this);
        showActive(*window);
        DbGrid *grid = c.grid(*window);
        c.before(*window);
        // Lets the focus change made by before take effect, so the widget recorded next really is
        // where the keyboard is.
        QApplication::processEvents();
        QWidget *keyboardBefore = QApplication::focusWidget();
        DbNavigator *navigator = navigatorOf(*window, grid);
        ASSERT_TRUE(navigator);
        QTest::mouseClick(navigator->button(DbNavigator::Insert), Qt::LeftButton);
        // Insert must leave the grid inserting a current row, and must move the keyboard away from
        // where it was into a widget inside the grid.
        EXPECT_EQ(grid->rowState(), DbGrid::RowState::Inserting);
        EXPECT_TRUE(grid->hasCurrentRow());
        EXPECT_NE(QApplication::focusWidget(), keyboardBefore);
        EXPECT_TRUE(grid->isAncestorOf(QApplication::focusWidget()));
        // The file name takes the first two words of the case name, so "distributor payments"
        // gives "insert-distributor payments" and "clinic info, its name cell clicked first" gives
        // "insert-clinic info,".
        screenshot(*window,
                   QStringLiteral("insert-") + QString::fromLatin1(c.window).section(u' ', 0, 1));
        // Clicks the new row's ClinicName cell in the current view row, and the row must still be
        // inserting afterwards.
        if (QString::fromLatin1(c.window).endsWith(QLatin1String("clicked first"))) {
            // The click into the new row's name cell dropped the row as "untouched".
            click(grid, grid->view()->model()->index(grid->currentViewRow(),
                                                     grid->columnOf(QStringLiteral("ClinicName"))));
            EXPECT_EQ(grid->rowState(), DbGrid::RowState::Inserting);
        }
        typeKeys(c.keys);
        // The row must be posted before check reads the database, otherwise the typed values are
        // not stored yet.
        ASSERT_TRUE(grid->post());
        c.check(*this, *window);
    }
}

// The users window: "Delete User" deleted the selected user the find box had hidden.
TEST_F(RowOnScreenTest, DeleteUserDeletesTheUserListedNeverOneTheFindBoxHides)
{
    addUser(QStringLiteral("Renamed1"), QStringLiteral("111"));
    addUser(QStringLiteral("New User 2"), QStringLiteral("222"));
    TfrmUserPer window;
    showActive(window);
    DbGrid *users = window.UsersGrid;
    // Selects Renamed1 with a real click, and the assertion checks that the users query's current
    // row followed the click.
    click(users, cellOf(users, QStringLiteral("UserName"), QStringLiteral("Renamed1")));
    ASSERT_EQ(window.FDQueryUsers.value(QStringLiteral("UserName")).toString(),
              QStringLiteral("Renamed1"));
    // "user 2" has to match "New User 2" in spite of the different case, leaving exactly one row
    // listed, and the query's current row must move onto that row.
    find(users, QStringLiteral("user 2"));
    ASSERT_EQ(users->shownRows().size(), 1);
    EXPECT_EQ(window.FDQueryUsers.value(QStringLiteral("UserName")).toString(),
              QStringLiteral("New User 2"));
    screenshot(window, QStringLiteral("users-find"));
    // One confirmation is queued for the delete question; cxButton2 is the button the test comment
    // calls "Delete User".
    prompts.confirmAnswers = {true};
    QTest::mouseClick(window.cxButton2, Qt::LeftButton);
    EXPECT_TRUE(userExists(QStringLiteral("Renamed1")));
    EXPECT_FALSE(userExists(QStringLiteral("New User 2")));

    // Nobody listed: nobody to delete.
    users->findBox()->clear();
    // With no user listed there is no current row, and the delete button must be disabled.
    find(users, QStringLiteral("nobody"));
    EXPECT_FALSE(users->hasCurrentRow());
    EXPECT_FALSE(window.cxButton2->isEnabled());
    prompts.confirmAnswers = {true};
    QTest::mouseClick(window.cxButton2, Qt::LeftButton);
    // The queued answer is still unused, so the click asked no question.
    EXPECT_TRUE(prompts.confirmAnswers.size() == 1);
    EXPECT_TRUE(userExists(QStringLiteral("Renamed1")));
}

// Ctrl+F right after a click on the selected user typed the search into the user's name, and
// the find box matched the passwords.
TEST_F(RowOnScreenTest, UsersFindBoxTakesItsTypingAndNeverMatchesPasswords)
{
    // The password contains "123" and the name does not, so a search for "123" can only match this
    // user through the password.
    addUser(QStringLiteral("Renamed1"), QStringLiteral("pw1234"));
    TfrmUserPer window;
    showActive(window);
    DbGrid *users = window.UsersGrid;
    const QModelIndex name = cellOf(users, QStringLiteral("UserName"), QStringLiteral("Renamed1"));
    // The second click lands on the cell that is already selected, which is the case where Ctrl+F
    // used to type into the user's name.
    click(users, name);
    click(users, name);
    // Ctrl+F goes to whatever holds the keyboard after the two clicks, as a user's key press
    // would.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F, Qt::ControlModifier);
    typeKeys(QStringLiteral("123"), 30);
    // Waits longer than the double-click interval, so anything started late by the clicks has
    // happened before the checks.
    QTest::qWait(QApplication::doubleClickInterval() + 100);
    EXPECT_EQ(users->findBox()->text(), QStringLiteral("123"));
    // No row may be listed, because the only user matches "123" only through the password, and
    // with nobody listed delete is disabled.
    EXPECT_TRUE(users->shownRows().isEmpty());
    EXPECT_FALSE(window.cxButton2->isEnabled());
    users->findBox()->clear();
    // Posting writes any edit left in the row, so the name check below would see typing that
    // reached the name.
    ASSERT_TRUE(users->post());
    EXPECT_TRUE(userExists(QStringLiteral("Renamed1")));
    EXPECT_EQ(scalar("Select Count(*) From TblUsers Where UserName Like '%123%'").toInt(), 0);
}

// The patient list narrowed to O'Brien while the card stayed on the hidden Lina.
TEST_F(RowOnScreenTest, CardFollowsThePatientTheListShows)
{
    // The doubled quote stores the name O'Brien; both patients are added before the shared query
    // is refreshed and Lina is made current.
    db.conn().exec("Insert Into Patients (PatID, FirstName, LastName) Values (30, 'Lina', "
                   "'Haddad'), (31, 'Sean', 'O''Brien')");
    globals->FDQueryPatients.refresh();
    ASSERT_TRUE(globals->FDQueryPatients.locate(QStringLiteral("PatID"), 30));
    TfrmPatientCard card(*globals);
    showActive(card);
    DbGrid *list = card.listGrid();
    // The keyboard goes straight into the list's find box, and the text typed there leaves only
    // Sean listed.
    list->findBox()->setFocus();
    typeKeys(QStringLiteral("O'Br"));
    ASSERT_EQ(list->shownRows().size(), 1);
    // The shared patients query and the card's first-name box must both have moved to the only
    // patient listed.
    EXPECT_EQ(globals->FDQueryPatients.value(QStringLiteral("PatID")).toInt(), 31);
    EXPECT_EQ(card.findChild<QLineEdit *>(QStringLiteral("txtFirstName"))->text(),
              QStringLiteral("Sean"));
}

// The chart's Delete offered a treatment line the find box hid.
TEST_F(RowOnScreenTest, ChartDeleteWaitsForALineTheListShows)
{
    ASSERT_TRUE(globals->FDQueryPatients.locate(QStringLiteral("PatID"), Owner));
    TfrmDent window(db.conn(), globals->FDQueryPatients);
    window.controller().setDrawingFile(generatedDrawingFile());
    showActive(window);
    // The number of treatment lines is recorded so it can be compared once the delete has been
    // tried.
    const int lines = scalar("Select Count(*) From Edit Where PatID=7").toInt();
    ASSERT_GT(window.cxGrid2->shownRows().size(), 0);
    EXPECT_TRUE(window.cmdDelete->isEnabled());
    // A search that lists no lines leaves no current row, so Delete must be disabled.
    find(window.cxGrid2, QStringLiteral("no such line"));
    EXPECT_FALSE(window.cxGrid2->hasCurrentRow());
    EXPECT_FALSE(window.cmdDelete->isEnabled());
    prompts.confirmAnswers = {true};
    QTest::mouseClick(window.cmdDelete, Qt::LeftButton);
    // No question was asked and the line count is unchanged, so the click deleted nothing.
    EXPECT_TRUE(prompts.questions.isEmpty());
    EXPECT_EQ(scalar("Select Count(*) From Edit Where PatID=7").toInt(), lines);
}

// Prescriptions: each double click that added a medicine also opened an editor on the
// catalogue's cell, and a double click on a cell being edited added nothing.
TEST_F(RowOnScreenTest, DoubleClickAddsTheMedicineAndLeavesNoEditorOnTheCatalogue)
{
    db.conn().exec("Insert Into MainMed (MedNo, MedName) Values ('P1', 'Paracetamol 500 mg')");
    const qlonglong medicine = db.conn().lastInsertId();
    ASSERT_TRUE(globals->FDQueryPatients.locate(QStringLiteral("PatID"), Owner));
    auto window = prescriptions();
    showActive(*window);
    DbGrid *catalogue = window->grdNumbers;
    // Finds the row by MedNo and then clicks its MedName cell, because that is the cell where an
    // editor could open.
    const QModelIndex paracetamol =
        cellOf(catalogue, QStringLiteral("MedNo"), QStringLiteral("P1"))
            .siblingAtColumn(catalogue->columnOf(QStringLiteral("MedName")));
    ASSERT_TRUE(paracetamol.isValid());
    // After this double click and one more, FDQueryMed counts 1 row, so the loop checks counts 1
    // and 2.
    doubleClick(catalogue, paracetamol); // a prescription is made
    for (int added = 1; added <= 2; ++added) {
        doubleClick(catalogue, paracetamol);
        // Waiting longer than the double-click interval keeps the next double click separate from
        // this one, and lets an editor that opens late show before the focus check.
        QTest::qWait(QApplication::doubleClickInterval() + 100);
        // The keyboard staying on the view shows that no editor opened on the catalogue cell.
        EXPECT_EQ(QApplication::focusWidget(), catalogue->view()) << added;
        EXPECT_EQ(window->FDQueryMed.rowCount(), added);
    }
    // Opened on purpose, the editor still lets a double click add the medicine.
    click(catalogue, paracetamol);
    QTest::qWait(QApplication::doubleClickInterval() + 100);
    ASSERT_NE(QApplication::focusWidget(), catalogue->view());
    doubleClick(catalogue, paracetamol);
    // The double click on the cell being edited still adds a third line, and the medicine's name
    // in the catalogue is unchanged.
    EXPECT_EQ(window->FDQueryMed.rowCount(), 3);
    EXPECT_EQ(scalar(QStringLiteral("Select MedName From MainMed Where ID=%1").arg(medicine)),
              QStringLiteral("Paracetamol 500 mg"));
}
