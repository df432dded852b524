/*
 * Describes, for each table of the previous version's database, how its rows become rows of the
 * new table. Each description is a TableImport with an operation name, source and target tables, a
 * statement that clears the target, a count message, a way of treating row errors, and a column
 * list. The Columns builder appends one Column per call, in call order. Each Column has a Kind,
 * its target names, a source name and a value. A computed column instead carries a function of the
 * SourceRow that gives one value per target. make puts these together; labs and orders also set
 * groupColumn.
 */
#include "ImportMappings.h"

#include "SourceRow.h"
#include "ToothList.h"

#include <QDate>

namespace {

using Column = TableImport::Column;
using Kind = Column::Kind;
using Names = std::initializer_list<const char *>;

// The columns of one table, in the order they are read.
class Columns
{
public:
    // Each name serves as both the target and the source column.
    Columns &texts(Names names) { return each(Kind::Text, names); }
    Columns &text(const char *target, const char *source)
    {
        return add(Kind::Text, target, source);
    }
    // nullValue is stored as each column's value; the colour columns below pass 255, the rest 0.
    Columns &integers(Names names, int nullValue = 0)
    {
        return each(Kind::Integer, names, nullValue);
    }
    Columns &integer(const char *target, const char *source)
    {
        // The target and source names differ here, and 0 is stored as the value.
        return add(Kind::Integer, target, source, 0);
    }
    // Columns that files of some ages lack: those give 0 or an empty text.
    Columns &optionalIntegers(Names names)
    {
        // Each name becomes a one-target computed column. The name is captured by value, because
        // the function outlives this loop. A row without the column gives 0.
        for (const char *name : names) {
            const QString column = QString::fromLatin1(name);
            computed({column}, [column](const SourceRow &row) {
                return QVariantList{row.has(column) ? row.integer(column) : 0};
            });
        }
        return *this;
    }
    Columns &optionalTexts(Names names)
    {
        for (const char *name : names) {
            const QString column = QString::fromLatin1(name);
            computed({column}, [column](const SourceRow &row) {
                return QVariantList{row.has(column) ? row.text(column) : QString()};
            });
        }
        return *this;
    }
    Columns &numbers(Names names) { return each(Kind::Number, names); }
    Columns &dates(Names names) { return each(Kind::Date, names); }
    Columns &flags(Names names) { return each(Kind::Flag, names); }
    Columns &flagNumbers(Names names) { return each(Kind::FlagNumber, names); }
    // A Fixed column gets an empty source name from each, and value is what it carries.
    Columns &fixed(Names names, const QVariant &value) { return each(Kind::Fixed, names, value); }
    Columns &computed(const QStringList &targets,
                      std::function<QVariantList(const SourceRow &)> compute)
    {
        // A computed column has no source name. Each function given here returns one value per
        // target, in the order of targets; for example, the tooth column in edit returns three
        // values for three targets.
        Column column;
        column.kind = Kind::Computed;
        column.targets = targets;
        column.compute = std::move(compute);
        m_columns.push_back(std::move(column));
        return *this;
    }
    // A copy is returned, so the builder keeps its columns.
    std::vector<Column> list() const { return m_columns; }

private:
    Columns &add(Kind kind, const char *target, const char *source, const QVariant &value = {})
    {
        Column column;
        column.kind = kind;
        column.targets = QStringList{QString::fromLatin1(target)};
        column.source = QString::fromLatin1(source);
        column.value = value;
        m_columns.push_back(std::move(column));
        return *this;
    }
    Columns &each(Kind kind, Names names, const QVariant &value = {})
    {
        for (const char *name : names)
            add(kind, name, kind == Kind::Fixed ? "" : name, value);
        return *this;
    }

    std::vector<Column> m_columns;
};

TableImport make(const QString &operation, const QString &source, const QString &target,
                 const Columns &columns, const QString &countMessage,
                 TableImport::RowErrors rowErrors)
{
    TableImport t;
    t.operation = operation;
    t.sourceTable = source;
    t.targetTable = target;
    // The statement clears the whole target table and names it without quotes.
    t.deleteSql = QStringLiteral("Delete From %1 ").arg(target);
    t.countMessage = countMessage;
    t.rowErrors = rowErrors;
    t.columns = columns.list();
    return t;
}

using RowErrors = TableImport::RowErrors;

} // namespace

QStringList ImportMappings::lenientPatientColumns()
{
    // Each name is among the patient columns mapped in patients: three dates, a flag number and a
    // text.
    return {QStringLiteral("BirthDay"), QStringLiteral("FirstVisit"),
            QStringLiteral("LastVisit"), QStringLiteral("EndEdit"),
            QStringLiteral("PicFileName")};
}

QDate ImportMappings::zeroDate()
{
    // This fixed date becomes the Date of every Med and MainMed row.
    return QDate(1899, 12, 30);
}

TableImport ImportMappings::patients()
{
    Columns c;
    // The previous version's own patient number, when it kept one, wins over PatNo.
    c.computed({"PatNo"}, [](const SourceRow &row) {
        // A Null MainID falls back to PatNo. For example, MainID 12 with PatNo 7 gives 12, and a
        // Null MainID with PatNo 7 gives 7.
        return QVariantList{row.value("MainID").isNull() ? row.integer("PatNo")
                                                         : row.integer("MainID")};
    });
    c.texts({"EditNo", "FirstName", "LastName", "FatherName"});
    // These targets take an empty text whatever the source row holds.
    c.fixed({"MatherName", "GrandFather"}, QString());
    c.computed({"PatName"}, [](const SourceRow &row) {
        // First and last names are joined by one space, so a row with neither gives a single
        // space.
        return QVariantList{row.text("FirstName") + QLatin1Char(' ') + row.text("LastName")};
    });
    // The source PatID fills the target MainID as text, while the source MainID feeds PatNo above.
    c.text("MainID", "PatID");
    c.texts({"Fax", "Phone", "Work", "Address", "PicFileName", "PasNo", "Notes", "Sex",
             "Country", "FirstDR", "TrDr", "Sub2", "PatKind"});
    c.dates({"BirthDay", "FirstVisit", "LastVisit"});
    c.flagNumbers({"Checked", "Posted", "EndEdit"});
    return make("Add_AD_Patients", "Patients", "Patients", c,
                QStringLiteral("تم استيراد المرضى والبالغ عددهم "), RowErrors::PatientRules);
}

TableImport ImportMappings::edit()
{
    Columns c;
    c.integers({"PatNo", "PatID"});
    c.fixed({"Drno"}, QString());
    c.computed({"Code"}, [](const SourceRow &row) {
        // Code is the first two characters of ObjectName, or all of it when it is shorter.
        return QVariantList{row.text("ObjectName").left(2)};
    });
    c.dates({"Date"});
    c.texts({"Main", "Plan", "Sub1", "MatColor", "Sub2", "Note", "ObjectName"});
    c.text("patname", "PatName");
    c.computed({"MainID"}, [](const SourceRow &row) {
        // A catalogue key that is not a number becomes 0 rather than losing the line.
        bool ok = false;
        // The text is trimmed before conversion, so " 42 " gives 42 and "A7" gives 0.
        const int mainId = row.value("MainID").toString().trimmed().toInt(&ok);
        return QVariantList{ok ? mainId : 0};
    });
    c.numbers({"Price", "Units", "TotalPrice", "TotalUnits"});
    c.integers({"DentCount", "QurtOfCircle"});
    c.computed({"FirstDentName", "LastDentName", "DentName"}, [](const SourceRow &row) {
        // The three tooth texts are converted together and fill three targets in the order the
        // function returns them.
        const ToothList::Line teeth = ToothList::convert(
            row.text("DentName"), row.text("FirstDentName"), row.text("LastDentName"));
        return QVariantList{teeth.firstDentName, teeth.lastDentName, teeth.dentName};
    });
    c.computed({"MasterClr", "Clr", "Hclr"}, [](const SourceRow &row) {
        // Clr is read once, with 255 passed to integer, and the same number fills all three colour
        // targets.
        const int colour = row.integer("Clr", 255);
        return QVariantList{colour, colour, colour};
    });
    c.integers({"TFClr", "TRClr"}, 255);
    c.integers({"ClrNDX", "TfClrNDX", "TrClrNDX", "Hach"});
    c.fixed({"Posted", "Checked"}, 0);
    return make("Add_AD_Edit", "Edit", "Edit", c,
                QStringLiteral("تم استيراد المعالجات والبالغ عددهم "), RowErrors::ShowAndSkip);
}

TableImport ImportMappings::med()
{
    Columns c;
    // Lines of a file that keeps the patient's key or number find their patient again.
    c.optionalIntegers({"PatNo", "PatID"});
    // Med rows take the fixed date as Date; their own date is read into ListDate.
    c.fixed({"Date"}, zeroDate());
    c.integers({"ListID"});
    c.dates({"ListDate"});
    c.texts({"MedName", "Notes", "PatName"});
    return make("Add_AD_Med", "Med", "Med", c,
                QStringLiteral("تم استيراد لوصفات البالغ عددهم  "), RowErrors::ShowAndSkip);
}

TableImport ImportMappings::mainMed()
{
    Columns c;
    // Every MainMed row gets PatNo 0 and the fixed date.
    c.fixed({"PatNo"}, 0);
    c.fixed({"Date"}, zeroDate());
    c.texts({"MedName", "MedNotes", "PatName", "MedDesc", "MedCom", "Sub2", "MedNo"});
    return make("Add_AD_MainMed", "MainMed", "MainMed", c,
                QStringLiteral("تم ستيراد الادوية لبالغ عددهم  "), RowErrors::ShowAndSkip);
}

TableImport ImportMappings::toothInfo()
{
    Columns c;
    // The patient's key and number, where the file has them, link the record (PatName
    // otherwise); the tooth and its note are the record's own.
    c.optionalIntegers({"PatNo", "PatID"});
    c.texts({"PatName"});
    c.fixed({"DrNo", "Sub2", "DispKind"}, QString());
    // A file lacking ToothNo or Note gives empty texts for them.
    c.optionalTexts({"ToothNo", "Note"});
    c.dates({"Date"});
    c.texts({"Canal1", "Canal2", "Canal3", "Canal4", "CanalCounts", "CountNote"});
    // The source names begin in lower case and the targets in upper case; otherwise they are the
    // same.
    c.text("Canal1Note", "canal1Note").text("Canal2Note", "canal2Note");
    c.text("Canal3Note", "canal3Note").text("Canal4Note", "canal4Note");
    return make("Add_AD_ToothInfo", "ToothInfo", "ToothInfo", c,
                QStringLiteral("تم استيراد بطاقات الاسنان والبالغ عددهم "),
                RowErrors::ShowAndSkip);
}

TableImport ImportMappings::accounts()
{
    Columns c;
    c.dates({"Date"});
    c.numbers({"Wit", "Dep", "Del"});
    // The four id columns are set to 0 on every row.
    c.fixed({"PatID", "MainID", "DrID", "ClinicID"}, 0);
    c.texts({"AccName"});
    // AccName is read twice: once into its own column and once into PatName.
    c.text("PatName", "AccName");
    c.texts({"Note", "DrNo", "No"});
    c.flagNumbers({"Posted", "Checked"});
    return make("Add_AD_Accounts", "Accounts", "Accounts", c,
                QStringLiteral("تم استيراد الدفعات والبالغ عددهم "), RowErrors::ShowAndSkip);
}

TableImport ImportMappings::helth()
{
    Columns c;
    c.integers({"PatNo"});
    c.optionalIntegers({"PatID"});
    c.fixed({"MainID"}, 0);
    c.fixed({"DrNo", "Sub2", "DispKind", "Title", "Note"}, QString());
    c.dates({"Date"});
    // Fifteen flag columns, h1 to h15, are read under the same names.
    c.flags({"h1", "h2", "h3", "h4", "h5", "h6", "h7", "h8", "h9", "h10", "h11", "h12", "h13",
             "h14", "h15"});
    c.texts({"Notes"});
    c.text("patName", "PatName");
    c.flags({"Posted", "Checked"});
    // Health rows use ShowAndInsert; the other tables here use ShowAndSkip, SkipQuietly or
    // PatientRules.
    return make("Add_AD_Helth", "Helth", "Helth", c,
                QStringLiteral("تم استيراد الصحة العامة  والبالغ عددهم "),
                RowErrors::ShowAndInsert);
}

TableImport ImportMappings::notes()
{
    Columns c;
    c.integers({"PatNo"});
    c.texts({"PatName", "Notes"});
    c.fixed({"DrNo"}, QString());
    c.dates({"Date"});
    c.optionalIntegers({"PatID"});
    return make("Add_AD_Notes", "Notes", "Notes", c,
                QStringLiteral("تم استيراد الملاحظات  والبالغ عددهم "), RowErrors::ShowAndSkip);
}

TableImport ImportMappings::mainEdit()
{
    Columns c;
    c.texts({"MnuCode", "Code", "Main", "DrNo"});
    c.text("sub1", "Sub1").text("sub2", "Sub2");
    c.integers({"No", "VerNo", "VerFlg"});
    c.numbers({"Price", "Units"});
    c.integers({"Color", "Clr", "TFclr", "THclr", "Hach"}, 255);
    c.flags({"Posted", "Checked"});
    return make("Add_AD_MainEdit", "MainEdit", "MainEdit", c,
                QStringLiteral("تم استيراد تعريف المعالجات والبالغ عددهم "),
                RowErrors::ShowAndInsert);
}

TableImport ImportMappings::works()
{
    Columns c;
    c.texts({"LabName", "DentName", "Name", "WrkText"});
    c.integers({"PatID"});
    // The target is PatNO, read from the source PatNo.
    c.integer("PatNO", "PatNo");
    c.fixed({"DrNo", "UnitPrice", "Note"}, QString());
    c.dates({"Date", "GetDate"});
    c.numbers({"LabPrice", "PatPrice"});
    c.integers({"DentCount", "DayLater"});
    c.flags({"Don", "Posted", "Checked"});
    c.fixed({"verflg", "verno", "EditID"}, 0);
    return make("Add_AD_Works", "Works", "Works", c,
                QStringLiteral("تم استيراد الاعمال  والبالغ عددهم "), RowErrors::SkipQuietly);
}

TableImport ImportMappings::labs()
{
    Columns c;
    c.texts({"LabName"});
    c.fixed({"Posted", "Checked"}, false);
    // Labs rows come from the Works table. groupColumn names LabName, and no count message is
    // given.
    TableImport t = make("Add_AD_Labs", "Works", "Labs", c, {}, RowErrors::SkipQuietly);
    t.groupColumn = QStringLiteral("LabName");
    return t;
}

TableImport ImportMappings::orders()
{
    Columns c;
    c.texts({"OrderName"});
    c.fixed({"Posted", "Checked"}, false);
    // Orders rows come from the Mat table, with OrderName as groupColumn.
    TableImport t = make("Add_AD_Orders", "Mat", "Orders", c, {}, RowErrors::SkipQuietly);
    t.groupColumn = QStringLiteral("OrderName");
    return t;
}

TableImport ImportMappings::mat()
{
    Columns c;
    c.texts({"OrderName", "MatNo", "MatName", "unit", "rem"});
    c.numbers({"totIn", "totout", "Qnty", "UnitPrice", "TotPrice"});
    c.dates({"Date", "ExpDate"});
    c.flags({"Posted", "Checked"});
    c.fixed({"VerNo", "VerFlg", "MainID", "PatNo"}, 0);
    c.fixed({"DrNo", "PatName", "Sub2", "DispKind"}, QString());
    // Del is fixed at 0.0, while the other fixed number columns above take the integer 0.
    c.fixed({"Del"}, 0.0);
    return make("Add_AD_Mat", "Mat", "Mat", c, {}, RowErrors::SkipQuietly);
}
