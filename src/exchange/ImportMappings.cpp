#include "ImportMappings.h"

#include "SourceRow.h"
#include "ToothList.h"

#include <QDate>

namespace {

QString placeholders(const QStringList &columns)
{
    QStringList names;
    for (const QString &column : columns)
        names.append(QLatin1Char(':') + column);
    return names.join(QStringLiteral(", "));
}

QString insertInto(const QString &table, const QStringList &columns)
{
    return QStringLiteral("insert into %1 (%2) values (%3)")
        .arg(table, columns.join(QStringLiteral(", ")), placeholders(columns));
}

TableImport make(const QString &operation, const QString &source, const QString &target,
                 const QStringList &columns, const QString &countMessage,
                 TableImport::RowErrors rowErrors,
                 std::function<db::Params(const SourceRow &)> read)
{
    TableImport t;
    t.operation = operation;
    t.sourceTable = source;
    t.targetTable = target;
    t.deleteSql = QStringLiteral("Delete From %1 ").arg(target);
    t.insertSql = insertInto(target, columns);
    t.countMessage = countMessage;
    t.rowErrors = rowErrors;
    t.read = std::move(read);
    return t;
}

void copyTexts(db::Params &p, const SourceRow &row, const QStringList &columns)
{
    for (const QString &column : columns)
        p.set(column, row.text(column));
}

void copyNumbers(db::Params &p, const SourceRow &row, const QStringList &columns)
{
    for (const QString &column : columns)
        p.set(column, row.number(column));
}

void copyIntegers(db::Params &p, const SourceRow &row, const QStringList &columns,
                  int nullValue = 0)
{
    for (const QString &column : columns)
        p.set(column, row.integer(column, nullValue));
}

void copyDates(db::Params &p, const SourceRow &row, const QStringList &columns)
{
    for (const QString &column : columns)
        p.set(column, row.date(column));
}

void copyFlags(db::Params &p, const SourceRow &row, const QStringList &columns)
{
    for (const QString &column : columns)
        p.set(column, row.flag(column));
}

void setEmpty(db::Params &p, const QStringList &columns)
{
    for (const QString &column : columns)
        p.set(column, QString());
}

void setZero(db::Params &p, const QStringList &columns)
{
    for (const QString &column : columns)
        p.set(column, 0);
}

using RowErrors = TableImport::RowErrors;

} // namespace

QStringList ImportMappings::lenientPatientColumns()
{
    return {QStringLiteral("BirthDay"), QStringLiteral("FirstVisit"),
            QStringLiteral("LastVisit"), QStringLiteral("EndEdit"),
            QStringLiteral("PicFileName")};
}

QDate ImportMappings::zeroDate()
{
    return QDate(1899, 12, 30);
}

TableImport ImportMappings::patients()
{
    const QStringList columns = {
        "PatNo", "EditNo", "FirstName", "LastName", "FatherName", "MatherName", "GrandFather",
        "PatName", "MainID", "Fax", "Phone", "Work", "Address", "PicFileName", "PasNo", "Notes",
        "Sex", "Country", "FirstDR", "TrDr", "Sub2", "PatKind", "BirthDay", "FirstVisit",
        "LastVisit", "Checked", "Posted", "EndEdit"};
    return make("Add_AD_Patients", "Patients", "Patients", columns,
                QStringLiteral("تم استيراد المرضى والبالغ عددهم "), RowErrors::PatientRules,
                [](const SourceRow &row) {
        db::Params p;
        // The previous version's own patient number, when it kept one, wins over PatNo.
        const int patNo = row.value("MainID").isNull() ? row.integer("PatNo")
                                                       : row.integer("MainID");
        p.set("PatNo", patNo);
        copyTexts(p, row, {"EditNo", "FirstName", "LastName", "FatherName"});
        setEmpty(p, {"MatherName", "GrandFather"});
        p.set("PatName", row.text("FirstName") + QLatin1Char(' ') + row.text("LastName"));
        p.set("MainID", row.text("PatID"));
        copyTexts(p, row, {"Fax", "Phone", "Work", "Address", "PicFileName", "PasNo", "Notes",
                           "Sex", "Country", "FirstDR", "TrDr", "Sub2", "PatKind"});
        copyDates(p, row, {"BirthDay", "FirstVisit", "LastVisit"});
        for (const char *flag : {"Checked", "Posted", "EndEdit"})
            p.set(flag, row.flagNumber(flag));
        return p;
    });
}

TableImport ImportMappings::edit()
{
    const QStringList columns = {
        "PatNo", "PatID", "Drno", "Code", "Date", "Main", "MainID", "Plan", "patname", "Sub1",
        "Price", "Units", "MatColor", "FirstDentName", "LastDentName", "DentCount", "Sub2",
        "QurtOfCircle", "TotalPrice", "TotalUnits", "DentName", "MasterClr", "Clr", "Hclr",
        "TFClr", "TRClr", "ClrNDX", "TfClrNDX", "TrClrNDX", "Hach", "Note", "ObjectName",
        "Posted", "Checked"};
    return make("Add_AD_Edit", "Edit", "Edit", columns,
                QStringLiteral("تم استيراد المعالجات والبالغ عددهم "), RowErrors::ShowAndSkip,
                [](const SourceRow &row) {
        db::Params p;
        copyIntegers(p, row, {"PatNo", "PatID"});
        p.set("Drno", QString());
        p.set("Code", row.text("ObjectName").left(2));
        p.set("Date", row.date("Date"));
        copyTexts(p, row, {"Main", "Plan", "Sub1", "MatColor", "Sub2", "Note", "ObjectName"});
        p.set("patname", row.text("PatName"));
        // A catalogue key that is not a number becomes 0 rather than losing the line.
        bool ok = false;
        const int mainId = row.value("MainID").toString().trimmed().toInt(&ok);
        p.set("MainID", ok ? mainId : 0);
        copyNumbers(p, row, {"Price", "Units", "TotalPrice", "TotalUnits"});
        copyIntegers(p, row, {"DentCount", "QurtOfCircle"});
        const ToothList::Line teeth = ToothList::convert(
            row.text("DentName"), row.text("FirstDentName"), row.text("LastDentName"));
        p.set("FirstDentName", teeth.firstDentName);
        p.set("LastDentName", teeth.lastDentName);
        p.set("DentName", teeth.dentName);
        const int colour = row.integer("Clr", 255);
        for (const char *column : {"MasterClr", "Clr", "Hclr"})
            p.set(column, colour);
        copyIntegers(p, row, {"TFClr", "TRClr"}, 255);
        copyIntegers(p, row, {"ClrNDX", "TfClrNDX", "TrClrNDX", "Hach"});
        setZero(p, {"Posted", "Checked"});
        return p;
    });
}

TableImport ImportMappings::med()
{
    const QStringList columns = {"PatNo", "Date", "ListID", "ListDate", "MedName", "Notes",
                                 "PatName"};
    return make("Add_AD_Med", "Med", "Med", columns,
                QStringLiteral("تم استيراد لوصفات البالغ عددهم  "), RowErrors::ShowAndSkip,
                [](const SourceRow &row) {
        db::Params p;
        // Lines of a file that keeps the patient's number find their patient again.
        p.set("PatNo", row.has("PatNo") ? row.integer("PatNo") : 0);
        p.set("Date", zeroDate());
        p.set("ListID", row.integer("ListID"));
        p.set("ListDate", row.date("ListDate"));
        copyTexts(p, row, {"MedName", "Notes", "PatName"});
        return p;
    });
}

TableImport ImportMappings::mainMed()
{
    const QStringList columns = {"PatNo", "Date", "MedName", "MedNotes", "PatName", "MedDesc",
                                 "MedCom", "Sub2", "MedNo"};
    return make("Add_AD_MainMed", "MainMed", "MainMed", columns,
                QStringLiteral("تم ستيراد الادوية لبالغ عددهم  "), RowErrors::ShowAndSkip,
                [](const SourceRow &row) {
        db::Params p;
        p.set("PatNo", 0);
        p.set("Date", zeroDate());
        copyTexts(p, row, {"MedName", "MedNotes", "PatName", "MedDesc", "MedCom", "Sub2",
                           "MedNo"});
        return p;
    });
}

TableImport ImportMappings::toothInfo()
{
    const QStringList columns = {
        "PatNo", "PatName", "DrNo", "Sub2", "DispKind", "Date", "ToothNo", "Canal1", "Canal2",
        "Canal3", "Canal4", "Canal1Note", "Canal2Note", "Canal3Note", "Canal4Note",
        "CanalCounts", "Note", "CountNote", "PatID"};
    return make("Add_AD_ToothInfo", "ToothInfo", "ToothInfo", columns,
                QStringLiteral("تم استيراد بطاقات الاسنان والبالغ عددهم "),
                RowErrors::ShowAndSkip, [](const SourceRow &row) {
        db::Params p;
        setZero(p, {"PatNo", "PatID"});
        p.set("PatName", row.text("PatName"));
        setEmpty(p, {"DrNo", "Sub2", "DispKind", "ToothNo", "Note"});
        p.set("Date", row.date("Date"));
        copyTexts(p, row, {"Canal1", "Canal2", "Canal3", "Canal4", "CanalCounts", "CountNote"});
        for (int i = 1; i <= 4; ++i) {
            p.set(QStringLiteral("Canal%1Note").arg(i),
                  row.text(QStringLiteral("canal%1Note").arg(i)));
        }
        return p;
    });
}

TableImport ImportMappings::accounts()
{
    const QStringList columns = {"Date", "Wit", "Dep", "Del", "PatID", "MainID", "AccName",
                                 "PatName", "Note", "DrNo", "Posted", "Checked", "DrID",
                                 "ClinicID", "No"};
    return make("Add_AD_Accounts", "Accounts", "Accounts", columns,
                QStringLiteral("تم استيراد الدفعات والبالغ عددهم "), RowErrors::ShowAndSkip,
                [](const SourceRow &row) {
        db::Params p;
        p.set("Date", row.date("Date"));
        copyNumbers(p, row, {"Wit", "Dep", "Del"});
        setZero(p, {"PatID", "MainID", "DrID", "ClinicID"});
        p.set("AccName", row.text("AccName"));
        p.set("PatName", row.text("AccName"));
        copyTexts(p, row, {"Note", "DrNo", "No"});
        p.set("Posted", row.flagNumber("Posted"));
        p.set("Checked", row.flagNumber("Checked"));
        return p;
    });
}

TableImport ImportMappings::helth()
{
    QStringList columns = {"PatNo", "PatID", "MainID", "DrNo", "Sub2", "DispKind", "Title",
                           "Note", "Date"};
    for (int i = 1; i <= 15; ++i)
        columns.append(QStringLiteral("h%1").arg(i));
    columns << "Notes" << "patName" << "Posted" << "Checked";
    return make("Add_AD_Helth", "Helth", "Helth", columns,
                QStringLiteral("تم استيراد الصحة العامة  والبالغ عددهم "),
                RowErrors::ShowAndInsert, [](const SourceRow &row) {
        db::Params p;
        p.set("PatNo", row.integer("PatNo"));
        setZero(p, {"PatID", "MainID"});
        setEmpty(p, {"DrNo", "Sub2", "DispKind", "Title", "Note"});
        p.set("Date", row.date("Date"));
        for (int i = 1; i <= 15; ++i) {
            const QString column = QStringLiteral("h%1").arg(i);
            p.set(column, row.flag(column));
        }
        p.set("Notes", row.text("Notes"));
        p.set("patName", row.text("PatName"));
        copyFlags(p, row, {"Posted", "Checked"});
        return p;
    });
}

TableImport ImportMappings::notes()
{
    const QStringList columns = {"PatNo", "PatName", "DrNo", "Date", "Notes", "PatID"};
    return make("Add_AD_Notes", "Notes", "Notes", columns,
                QStringLiteral("تم استيراد الملاحظات  والبالغ عددهم "), RowErrors::ShowAndSkip,
                [](const SourceRow &row) {
        db::Params p;
        p.set("PatNo", row.integer("PatNo"));
        copyTexts(p, row, {"PatName", "Notes"});
        p.set("DrNo", QString());
        p.set("Date", row.date("Date"));
        p.set("PatID", 0);
        return p;
    });
}

TableImport ImportMappings::mainEdit()
{
    const QStringList columns = {"MnuCode", "No", "Code", "Price", "Units", "Main", "sub1",
                                 "sub2", "VerNo", "VerFlg", "Color", "Clr", "TFclr", "THclr",
                                 "Hach", "DrNo", "Posted", "Checked"};
    return make("Add_AD_MainEdit", "MainEdit", "MainEdit", columns,
                QStringLiteral("تم استيراد تعريف المعالجات والبالغ عددهم "),
                RowErrors::ShowAndInsert, [](const SourceRow &row) {
        db::Params p;
        copyTexts(p, row, {"MnuCode", "Code", "Main", "DrNo"});
        p.set("sub1", row.text("Sub1"));
        p.set("sub2", row.text("Sub2"));
        copyIntegers(p, row, {"No", "VerNo", "VerFlg"});
        copyNumbers(p, row, {"Price", "Units"});
        copyIntegers(p, row, {"Color", "Clr", "TFclr", "THclr", "Hach"}, 255);
        copyFlags(p, row, {"Posted", "Checked"});
        return p;
    });
}

TableImport ImportMappings::works()
{
    const QStringList columns = {
        "LabName", "PatID", "PatNO", "DrNo", "Date", "DentName", "GetDate", "LabPrice",
        "PatPrice", "UnitPrice", "DentCount", "Don", "Note", "Name", "WrkText", "DayLater",
        "verflg", "verno", "Posted", "Checked", "EditID"};
    return make("Add_AD_Works", "Works", "Works", columns,
                QStringLiteral("تم استيراد الاعمال  والبالغ عددهم "), RowErrors::SkipQuietly,
                [](const SourceRow &row) {
        db::Params p;
        copyTexts(p, row, {"LabName", "DentName", "Name", "WrkText"});
        p.set("PatID", row.integer("PatID"));
        p.set("PatNO", row.integer("PatNo"));
        setEmpty(p, {"DrNo", "UnitPrice", "Note"});
        copyDates(p, row, {"Date", "GetDate"});
        copyNumbers(p, row, {"LabPrice", "PatPrice"});
        copyIntegers(p, row, {"DentCount", "DayLater"});
        copyFlags(p, row, {"Don", "Posted", "Checked"});
        setZero(p, {"verflg", "verno", "EditID"});
        return p;
    });
}

TableImport ImportMappings::labs()
{
    TableImport t = make("Add_AD_Labs", "Works", "Labs", {"LabName", "Posted", "Checked"}, {},
                         RowErrors::SkipQuietly, [](const SourceRow &row) {
        return db::Params{{"LabName", row.text("LabName")}, {"Posted", false},
                          {"Checked", false}};
    });
    t.groupColumn = QStringLiteral("LabName");
    return t;
}

TableImport ImportMappings::orders()
{
    TableImport t = make("Add_AD_Orders", "Mat", "Orders", {"OrderName", "Posted", "Checked"},
                         {}, RowErrors::SkipQuietly, [](const SourceRow &row) {
        return db::Params{{"OrderName", row.text("OrderName")}, {"Posted", false},
                          {"Checked", false}};
    });
    t.groupColumn = QStringLiteral("OrderName");
    return t;
}

TableImport ImportMappings::mat()
{
    const QStringList columns = {
        "OrderName", "MatNo", "MatName", "totIn", "totout", "Qnty", "unit", "UnitPrice",
        "TotPrice", "Date", "ExpDate", "rem", "VerNo", "VerFlg", "DrNo", "Posted", "Checked",
        "MainID", "PatNo", "PatName", "Sub2", "DispKind", "Del"};
    return make("Add_AD_Mat", "Mat", "Mat", columns, {}, RowErrors::SkipQuietly,
                [](const SourceRow &row) {
        db::Params p;
        copyTexts(p, row, {"OrderName", "MatNo", "MatName", "unit", "rem"});
        copyNumbers(p, row, {"totIn", "totout", "Qnty", "UnitPrice", "TotPrice"});
        copyDates(p, row, {"Date", "ExpDate"});
        copyFlags(p, row, {"Posted", "Checked"});
        setZero(p, {"VerNo", "VerFlg", "MainID", "PatNo"});
        setEmpty(p, {"DrNo", "PatName", "Sub2", "DispKind"});
        p.set("Del", 0.0);
        return p;
    });
}
