// How a grid keys and matches its cells: a typed text is found in a cell as the column shows
// it, and a cell gives the same answer and the same key whether it is read in place from the
// stored bytes or comes as a value changed here.
#include "widgets/DateEdit.h"
#include "widgets/RowKeys.h"

#include <QLocale>
#include <gtest/gtest.h>

namespace {

using Cell = db::PackedRow::Cell;

enum Column { Name, No, Dep, Day, Kind };

class RowKeysTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        keys.setColumns({
            GridColumn::of(QStringLiteral("Name")),
            GridColumn::of(QStringLiteral("No")).integer(),
            GridColumn::of(QStringLiteral("Dep")).money(),
            GridColumn::of(QStringLiteral("Date")).date(),
            GridColumn::of(QStringLiteral("Kind")).combo({QStringLiteral("Cash")}),
        });
    }
    void TearDown() override { QLocale::setDefault(QLocale::c()); }

    // The stored value read in place, as a row read from the list holds it.
    static RowKeys::CellValue asRead(const QVariant &stored, QByteArray &utf8)
    {
        RowKeys::CellValue at;
        at.hasCell = true;
        switch (stored.typeId()) {
        case QMetaType::UnknownType:
            break;
        case QMetaType::LongLong:
            at.cell.type = Cell::Type::Integer;
            at.cell.integer = stored.toLongLong();
            break;
        case QMetaType::Double:
            at.cell.type = Cell::Type::Real;
            at.cell.real = stored.toDouble();
            break;
        default:
            utf8 = stored.toString().toUtf8();
            at.cell.type = Cell::Type::Text;
            at.cell.bytes = utf8;
            break;
        }
        return at;
    }
    // The same value as a row changed here holds it.
    static RowKeys::CellValue asChanged(const QVariant &stored)
    {
        RowKeys::CellValue at;
        at.value = stored;
        return at;
    }

    RowKeys keys;
};

QVariant text(const char *utf8)
{
    return QVariant(QString::fromUtf8(utf8));
}

} // namespace

TEST_F(RowKeysTest, CellContainsTheTypedTextAsItsColumnShowsItReadOrChanged)
{
    const QString day = DateEdit::toText(QDate(2024, 3, 6));
    struct Case
    {
        int column;
        QVariant stored;
        QString typed;
        bool found;
    };
    const Case cases[] = {
        {Name, text("ALI baba"), QStringLiteral("ali"), true},
        {Name, text("أحمد علي"), QString::fromUtf8("علي"), true},
        {Name, text("ÅNGSTRÖM"), QString::fromUtf8("ångström"), true},
        {Name, text("Ångström"), QStringLiteral("NGSTR"), true},
        {Name, text("O'Brien"), QStringLiteral("'"), true},
        {Name, text("100% paid"), QStringLiteral("%"), true},
        {Name, text("100% paid"), QStringLiteral("_"), false},
        {Name, QVariant(), QStringLiteral("a"), false},
        {Kind, text("Cash"), QStringLiteral("CAS"), true},
        {No, QVariant(qlonglong(1234)), QStringLiteral("23"), true},
        {No, QVariant(qlonglong(-7)), QStringLiteral("-7"), true},
        {No, QVariant(qlonglong(1234)), QStringLiteral("1,234"), false},
        // An amount as shown, and as typed without the thousands separators.
        {Dep, QVariant(1234567.89), QStringLiteral("1,234,567.89"), true},
        {Dep, QVariant(1234567.89), QStringLiteral("1234567.89"), true},
        {Dep, QVariant(1234567.89), QStringLiteral("4567.8"), true},
        {Dep, QVariant(0.1), QStringLiteral("0.1"), true},
        {Dep, QVariant(-20.2), QStringLiteral("-20.2"), true},
        {Dep, QVariant(0.1), QStringLiteral("0.11"), false},
        // A day as the date column shows it, whatever its time.
        {Day, text("2024-03-06"), day, true},
        {Day, text("2024-03-06 16:40:00"), day.toUpper(), true},
        {Day, text("2024-03-07"), day, false},
        {Day, text("someday"), QStringLiteral("some"), true},
    };
    for (const Case &c : cases) {
        const RowKeys::Needle needle = RowKeys::needleOf(c.typed);
        QByteArray bytes;
        const std::string label = c.stored.toString().toStdString() + " / "
                                  + c.typed.toStdString();
        EXPECT_EQ(keys.cellContains(asRead(c.stored, bytes), c.column, needle), c.found)
            << "as read: " << label;
        EXPECT_EQ(keys.cellContains(asChanged(c.stored), c.column, needle), c.found)
            << "as changed: " << label;
    }
}

// Keys order Null first, then numbers, then texts without case; a day's rows group together
// whatever their times, and sort by them.
TEST_F(RowKeysTest, KeysOrderAndGroupCellsAlikeReadOrChanged)
{
    enum class Order { Before, Same };
    enum class By { Sort, Group };
    struct Case
    {
        int column;
        By by;
        QVariant first;
        Order order;
        QVariant second;
    };
    const Case cases[] = {
        {Name, By::Sort, QVariant(), Order::Before, text("a")},
        {Name, By::Sort, text("abc"), Order::Before, text("ABD")},
        {Name, By::Sort, text("ABC"), Order::Same, text("abc")},
        {Name, By::Sort, text("Zeta"), Order::Before, text("Ångström")},
        {No, By::Sort, QVariant(qlonglong(9)), Order::Before, text("10")},
        {No, By::Sort, QVariant(qlonglong(-1)), Order::Before, QVariant(qlonglong(0))},
        {No, By::Sort, QVariant(qlonglong(5)), Order::Before, text("five")},
        {Dep, By::Sort, QVariant(0.1), Order::Before, QVariant(qlonglong(1))},
        {Dep, By::Sort, QVariant(10.1), Order::Before, QVariant(20.2)},
        {Dep, By::Sort, QVariant(2.0), Order::Same, QVariant(qlonglong(2))},
        {Day, By::Sort, text("2024-03-05 09:15:00"), Order::Before, text("2024-03-05 16:40:00")},
        {Day, By::Group, text("2024-03-05 09:15:00"), Order::Same, text("2024-03-05 16:40:00")},
        {Day, By::Group, text("2024-03-05 16:40:00"), Order::Before, text("2024-03-06 01:00")},
        {Day, By::Group, QVariant(), Order::Before, text("2024-03-05")},
        // A day not in the calendar is shown as stored, so it groups as a text, after the days.
        {Day, By::Group, text("2024-12-31"), Order::Before, text("2023-02-29")},
    };
    for (const Case &c : cases) {
        const auto keyOf = [&](const RowKeys::CellValue &at) {
            return c.by == By::Group ? keys.groupKeyOf(c.column, at)
                                     : keys.sortKeyOf(c.column, at);
        };
        QByteArray firstBytes, secondBytes;
        const RowKeys::Key first = keyOf(asRead(c.first, firstBytes));
        const RowKeys::Key second = keyOf(asRead(c.second, secondBytes));
        const std::string label = c.first.toString().toStdString() + " / "
                                  + c.second.toString().toStdString();
        EXPECT_TRUE(first == keyOf(asChanged(c.first))) << label;
        EXPECT_TRUE(second == keyOf(asChanged(c.second))) << label;
        EXPECT_EQ(first < second, c.order == Order::Before) << label;
        EXPECT_FALSE(second < first) << label;
        EXPECT_EQ(first == second, c.order == Order::Same) << label;
    }
}
