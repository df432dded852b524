// The account windows' total boxes on a clinic whose sums run to nine digits: every box shows
// the plain decimal text of its amount, without grouping and in the workstation's decimal
// separator, and has room for the widest such amount; every money column of the windows' grids
// and of the card's balance row has room for the widest amount as grids show it, grouped.
#include "AccountWindowFixture.h"

#include "accounts/TfrmClinicAcc.h"
#include "accounts/TfrmDayAcc.h"
#include "accounts/TfrmLabAcc.h"
#include "accounts/TfrmMatAcc.h"
#include "accounts/TfrmPatAcc.h"
#include "accounts/TfrmSumAcc.h"
#include "accounts/TfrmSumPat.h"
#include "db/Money.h"
#include "patients/TfrmPatientCard.h"
#include "widgets/DateEdit.h"
#include "widgets/DbGrid.h"

#include <QCoreApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QTableView>

#include <functional>

namespace {

const char *const kBoxes[] = {"txtTotEditNew", "txtTotDep",    "txtTotDel",    "txtBalance",
                              "txtTotEditOld", "txtTotDepOld", "txtTotDelOld", "txtOldBalance"};

// The pixels a line edit has for its text: its contents less the text margins and the two
// pixels it keeps on each side.
int textRoom(const QLineEdit *box)
{
    QStyleOptionFrame option;
    option.initFrom(box);
    option.rect = box->rect();
    option.lineWidth = box->hasFrame()
                           ? box->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, box)
                           : 0;
    const QRect contents = box->style()->subElementRect(QStyle::SE_LineEditContents, &option, box);
    const QMargins margins = box->textMargins();
    return contents.width() - margins.left() - margins.right() - 2 * 2;
}

class TotalBoxesTest : public AccountWindowFixture
{
protected:
    void SetUp() override
    {
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        AccountWindowFixture::SetUp();
        auto &c = db.conn();
        for (const char *table : {"Accounts", "Edit", "Works", "Mat"})
            c.exec(QStringLiteral("Delete From %1").arg(QLatin1String(table)));
        // Thousandths as an older program stored them: the boxes show the number as it is.
        ledgerRow(0, Owner, "2024-03-03", 123456789.985, 0, "Dr Adel", false, 0);
        ledgerRow(0, Owner, "2024-01-10", 0.005, 0, "Dr Adel", true, 0);
        ledgerRow(10, Owner, "2024-03-03", 0, 0, "Lab7", false, 123456789.985);
        ledgerRow(20, Owner, "2024-03-05", 0, 0, "Dist7", false, 123456789.985);
        line("2024-03-04", 987654321.5, 0, "Dr Adel", false);
        c.exec("Insert Into Works (LabID, Date, LabPrice, Name, WrkText, Posted) Values "
               "(7, '2024-03-04', 98765432.1, 'Ann Smith', 'Bridge', 0)");
        c.exec("Insert Into Mat (OrdID, Date, MatNo, MatName, UnitPrice, totIn, TotPrice, Posted) "
               "Values (7, '2024-03-04', 'IM-1', 'Implant', 1234567.89, 10, 12345678.9, 0)");
    }

    void TearDown() override
    {
        AccountWindowFixture::TearDown();
        QLocale::setDefault(QLocale::c());
    }
};

TEST_F(TotalBoxesTest, NineDigitTotals_ShownAsPlainDecimalsAndWhole)
{
    const QString widestBox = Money::fromMinor(-999'999'999'999).toString();
    ASSERT_EQ(widestBox, QStringLiteral("-999999999.999"));
    const QString widest = Money::fromMinor(-999'999'999'990).displayText();
    ASSERT_EQ(widest, QStringLiteral("-999,999,999.99"));
    const QStringList patient = {"987654321.5", "123456789.985", "0", "864197531.515",
                                 "0",           "0.005",         "0", "-0.005"};
    const struct
    {
        const char *window;
        std::function<QWidget *()> open;
        QStringList boxes; // empty: the window shows its totals in grid footers only
    } cases[] = {
        {"patient statement", [] { return new TfrmPatAcc; }, patient},
        {"laboratory",
         [] { return new TfrmLabAcc; },
         {"98765432.1", "123456789.985", "0", "-24691357.885", "0", "0", "0", "0"}},
        {"distributor",
         [] { return new TfrmMatAcc; },
         {"12345678.9", "123456789.985", "0", "-111111111.085", "0", "0", "0", "0"}},
        {"day book", [] { return new TfrmDayAcc; }, patient},
        {"summary accounts",
         [] {
             auto *w = new TfrmSumAcc;
             w->CmbFDate->setDate(QDate(2024, 1, 1));
             w->CmbLDate->setDate(QDate(2024, 12, 31));
             return w;
         },
         patient},
        {"cash book",
         [] {
             auto *w = new TfrmClinicAcc;
             // Each page as the user turns to it: those over the whole ledger are read then.
             for (const int page : {1, 2, 0})
                 w->pages->setCurrentIndex(page);
             return w;
         },
         {}},
        {"balance summary", [] { return new TfrmSumPat; }, {}},
        {"patient card", [this] { return new TfrmPatientCard(*globals); }, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.window);
        std::unique_ptr<QWidget> w(c.open());
        w->show();
        QStringList texts;
        for (const char *name : kBoxes) {
            auto *box = w->findChild<QLineEdit *>(QLatin1String(name));
            if (c.boxes.isEmpty())
                break;
            ASSERT_NE(box, nullptr) << name;
            texts << box->text();
            EXPECT_LE(box->fontMetrics().horizontalAdvance(widestBox), textRoom(box)) << name;
        }
        EXPECT_EQ(texts.join(u'|').toStdString(), c.boxes.join(u'|').toStdString());
        int moneyColumns = 0;
        for (const DbGrid *grid : w->findChildren<DbGrid *>()) {
            const QHeaderView *header = grid->view()->horizontalHeader();
            const int needed = grid->view()->fontMetrics().horizontalAdvance(widest);
            for (int column = 0; column < int(grid->columns().size()); ++column) {
                const GridColumn &definition = grid->columns()[column];
                if (definition.editor != GridColumn::Editor::Money || !definition.visible)
                    continue;
                ++moneyColumns;
                EXPECT_GT(header->sectionSize(column), needed)
                    << grid->objectName().toStdString() << ' ' << definition.field.toStdString();
            }
        }
        EXPECT_GT(moneyColumns, 0);
    }
}

// The boxes show a total as the plain decimal text of the number in the workstation's locale
// ("1,120" was shown for 1120), and a total larger than they were laid out for widens its box
// rather than showing only part of it.
TEST_F(TotalBoxesTest, Totals_PlainDecimalsInTheWorkstationsLocale_WholeWhenLarger)
{
    auto &c = db.conn();
    c.exec("Delete From Accounts");
    c.exec("Delete From Edit");
    ledgerRow(0, Owner, "2024-03-03", 1120, 7.5, "Dr Adel", false, 0);
    line("2024-03-04", 123456789012.345, 0, "Dr Adel", false);
    const struct
    {
        QLocale locale;
        QStringList boxes;
    } cases[] = {
        {QLocale(QLocale::English, QLocale::UnitedStates),
         {"123456789012.345", "1120", "7.5", "123456787884.845", "0", "0", "0", "0"}},
        {QLocale(QLocale::German, QLocale::Germany),
         {"123456789012,345", "1120", "7,5", "123456787884,845", "0", "0", "0", "0"}},
    };
    for (const auto &each : cases) {
        SCOPED_TRACE(each.locale.name().toStdString());
        QLocale::setDefault(each.locale);
        TfrmPatAcc w;
        w.show();
        QCoreApplication::processEvents();
        QStringList texts;
        for (const char *name : kBoxes) {
            auto *box = w.findChild<QLineEdit *>(QLatin1String(name));
            ASSERT_NE(box, nullptr) << name;
            texts << box->text();
            EXPECT_LE(box->fontMetrics().horizontalAdvance(box->text()), textRoom(box)) << name;
        }
        EXPECT_EQ(texts.join(u'|').toStdString(), each.boxes.join(u'|').toStdString());
    }
}

} // namespace
