#include "AccessFileBuilder.h"
#include "AccessSource.h"

#include "exchange/LegacyImport.h"
#include "exchange/MdbImportSource.h"
#include "exchange/TfrmImport.h"

#include "core/LoginContext.h"
#include "db/Dataset.h"
#include "db/Statement.h"
#include "patients/TfrmMed.h"
#include "support/ScriptedPrompts.h"
#include "support/TestDatabase.h"
#include "widgets/DateEdit.h"
#include "widgets/LookupCombo.h"

#include <QCheckBox>
#include <QDateTime>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <gtest/gtest.h>

namespace {

using AccessSource::accessTable;
using Builder = AccessFileBuilder;

// An import from a real Access file into a clinic database that already holds one patient of
// its own, to see what a refused file leaves alone.
class LegacyImportFileTest : public ::testing::Test
{
protected:
    LegacyImportFileTest() { LoginContext::reset(); }
    ~LegacyImportFileTest() override { LoginContext::reset(); }

    QString write(const Builder &builder, const QString &name = "Data.mdb")
    {
        return AccessSource::writeFile(db.filePath(name), builder.bytes());
    }
    bool run(const QString &fileName, const LegacyImport::Groups &groups)
    {
        MdbImportSource source(fileName);
        LegacyImport import(db.conn(), source);
        messages.clear();
        import.onMessage = [this](const QString &text) { messages.append(text); };
        LegacyImport::Options options;
        options.groups = groups;
        return import.run(options);
    }
    QString text(const QString &sql) { return db.conn().scalar(sql).toString(); }
    // Each row's patient by first name ("-" for none), in the table's order.
    QString owners(const QString &table)
    {
        return text(QStringLiteral("Select Group_Concat(Coalesce(p.FirstName, '-'), ',') From "
                                   "(Select PatID From %1 Order By rowid) t "
                                   "Left Join Patients p On p.PatID = t.PatID").arg(table));
    }

    TestDatabase db;
    QStringList messages;
};

// The patients of the file: Ahmad is renumbered 7 from his old MainID, and no old patient had
// 7; two old patients had 31; two have 40 now, which no old patient had; two share a name.
const QList<QVariantMap> kPatients = {
    {{"PatID", 500}, {"MainID", 7}, {"PatNo", 12}, {"FirstName", "أحمد"},
     {"LastName", "الخطيب"}},
    {{"PatID", 501}, {"PatNo", 13}, {"FirstName", "Rana"}, {"LastName", "Odeh"}},
    {{"PatID", 503}, {"PatNo", 31}, {"FirstName", "Huda"}},
    {{"PatID", 504}, {"PatNo", 31}, {"FirstName", "Lina"}},
    {{"PatID", 505}, {"MainID", 40}, {"PatNo", 20}, {"FirstName", "Sami"},
     {"LastName", "Haddad"}},
    {{"PatID", 506}, {"MainID", 40}, {"PatNo", 21}, {"FirstName", "Sami"},
     {"LastName", "Haddad"}},
};

struct LinkCase
{
    const char *what;
    QVariantMap row;
    const char *owner; // first name, "-" for none
};

// How a row of the file names its patient, and whom it reaches.
const LinkCase kNumberCases[] = {
    {"old key", {{"PatID", 500}, {"PatNo", 12}}, "أحمد"},
    {"old number", {{"PatNo", 13}}, "Rana"},
    {"new number, no old patient's", {{"PatNo", 7}}, "أحمد"},
    {"no patient's number", {{"PatNo", 99}}, "-"},
    {"old number of several", {{"PatNo", 31}}, "-"},
    {"new number of several", {{"PatNo", 40}}, "-"},
};
const LinkCase kNameCases[] = {
    {"name of one", {{"PatName", "Rana Odeh"}}, "Rana"},
    {"name of several", {{"PatName", "Sami Haddad"}}, "-"},
    {"name of none", {{"PatName", "Nobody"}}, "-"},
};

TEST_F(LegacyImportFileTest, EveryRowReachesItsPatientOrIsCounted)
{
    Builder builder(Builder::Layout::Jet4);
    builder.addTable(accessTable("Patients", kPatients));
    QList<QVariantMap> byNumber, byName;
    QStringList expectedByNumber, expectedByName;
    for (const LinkCase &c : kNumberCases) {
        byNumber.append(c.row);
        expectedByNumber.append(QString::fromUtf8(c.owner));
    }
    for (const LinkCase &c : kNameCases) {
        byName.append(c.row);
        expectedByName.append(QString::fromUtf8(c.owner));
    }
    for (const char *table : {"Edit", "Notes", "Helth", "Works"})
        builder.addTable(accessTable(table, byNumber));
    builder.addTable(accessTable("ToothInfo", byNumber + byName));
    builder.addTable(accessTable("Med", byName));
    LegacyImport::Groups groups;
    groups.patients = groups.edit = groups.notes = groups.helth = groups.works = true;
    groups.toothInfo = groups.med = true;

    ASSERT_TRUE(run(write(builder), groups));

    for (const char *table : {"Edit", "Notes", "Helth", "Works"}) {
        EXPECT_EQ(owners(table).toStdString(), expectedByNumber.join(',').toStdString())
            << table;
    }
    EXPECT_EQ(owners("ToothInfo").toStdString(),
              (expectedByNumber + expectedByName).join(',').toStdString());
    EXPECT_EQ(owners("Med").toStdString(), expectedByName.join(',').toStdString());
    // A row that reaches its patient wears the patient's number.
    EXPECT_EQ(text("Select Group_Concat(PatNo) From Notes Where PatID Is Not Null"), "7,13,7");
    const QStringList expected{LegacyImport::doneText(),
                               LegacyImport::withoutPatientText("Edit", 3),
                               LegacyImport::withoutPatientText("Med", 2),
                               LegacyImport::withoutPatientText("ToothInfo", 5),
                               LegacyImport::withoutPatientText("Helth", 3),
                               LegacyImport::withoutPatientText("Notes", 3),
                               LegacyImport::withoutPatientText("Works", 3)};
    EXPECT_EQ(messages.last().toStdString(), expected.join('\n').toStdString());
}

// The ledger's rows of several patients are counted only when the ledger was imported in this
// run: a ledger that could not be read leaves the rows of an earlier run uncounted.
TEST_F(LegacyImportFileTest, SeveralPatientsOfALedgerRowAreCountedOnlyWhenTheLedgerRan)
{
    Builder builder(Builder::Layout::Jet4);
    builder.addTable(accessTable("Patients", kPatients));
    builder.addTable(accessTable("Accounts", {{{"AccName", "Sami Haddad"}, {"Dep", 5.0}}}));
    const QString withLedger = write(builder);
    Builder without(Builder::Layout::Jet4);
    without.addTable(accessTable("Patients", kPatients));
    const QString withoutLedger = write(without, "NoLedger.mdb");
    LegacyImport::Groups groups;
    groups.patients = groups.payments = true;

    ASSERT_TRUE(run(withLedger, groups));
    EXPECT_EQ(messages.last(),
              LegacyImport::doneText() + "\n" + LegacyImport::severalPatientsText(1));

    ASSERT_TRUE(run(withoutLedger, groups));
    EXPECT_EQ(messages.last(), LegacyImport::doneText());
    EXPECT_EQ(text("Select Count(*) From Accounts"), "1");
}

// Each previous prescription of a patient becomes one header with its number and date, which
// the prescriptions window lists with its lines; lines of no patient or of several are counted
// and never shown under a patient.
TEST_F(LegacyImportFileTest, PrescriptionsGetTheirHeadersAndTheWindowListsThem)
{
    Builder builder(Builder::Layout::Jet4);
    builder.addTable(accessTable("Patients", kPatients));
    const QDateTime may6(QDate(2020, 5, 6), QTime(0, 0)), jan2(QDate(2021, 1, 2), QTime(0, 0));
    builder.addTable(accessTable("Med", {
        {{"ListID", 1}, {"ListDate", may6}, {"MedName", "Amoxil"}, {"PatName", "Rana Odeh"}},
        {{"ListID", 1}, {"ListDate", may6}, {"MedName", "Brufen"}, {"PatName", "Rana Odeh"}},
        {{"ListID", 2}, {"ListDate", jan2}, {"MedName", "Panadol"}, {"PatName", "Rana Odeh"}},
        {{"ListID", 1}, {"ListDate", jan2}, {"MedName", "Zinnat"},
         {"PatName", "أحمد الخطيب"}},
        {{"ListID", 1}, {"ListDate", may6}, {"MedName", "Other"}, {"PatName", "Sami Haddad"}},
        {{"ListID", 2}, {"MedName", "Lost"}, {"PatName", "Nobody"}},
    }));
    builder.addTable(accessTable("MainMed", {{{"MedName", "Amoxil"}, {"MedNo", "1"}}}));
    const QString file = write(builder);
    db::Dataset patients(&db.conn(), "Select * From Patients Order By PatID");
    patients.open();
    TfrmImport window(&db.conn(), &patients);
    ScriptedPrompts prompts;
    window.txtFileName->setText(file);
    window.chkPatients->setChecked(true);
    window.chkMed->setChecked(true);

    // Twice: a repeated run replaces the prescriptions it made.
    for (int pass = 0; pass < 2; ++pass)
        window.cxButton2->click();

    EXPECT_EQ(prompts.messages.last(), LegacyImport::doneText() + "\n"
                                           + LegacyImport::withoutPatientText("Med", 2));
    EXPECT_EQ(text("Select Group_Concat(h.ListID || ' ' || h.ListDate || ' ' || h.Date || ' ' "
                   "|| h.PatName, '|') From (Select h.* From MedHed h Join Patients p "
                   "On p.PatID = h.PatID Order By h.ID) h")
                  .toStdString(),
              "1 2020-05-06 2020-05-06 Rana Odeh|2 2021-01-02 2021-01-02 Rana Odeh|"
              "1 2021-01-02 2021-01-02 أحمد الخطيب");
    // No line is under a header of another patient, or of none when it has one.
    EXPECT_EQ(text("Select Count(*) From Med m Left Join MedHed h On h.ID = m.ListID "
                   "Where h.ID Is Null Or h.PatID Is Not m.PatID"), "0");

    TfrmMed::Context context;
    context.conn = &db.conn();
    context.patients = &patients;
    context.appFolder = context.reportRoot = db.dir().path() + '/';
    TfrmMed med(context);
    ASSERT_TRUE(patients.locate("FirstName", "Rana"));
    QStringList numbers;
    for (int row = 0; row < med.FDQueryMedHed.rowCount(); ++row)
        numbers.append(med.FDQueryMedHed.value(row, "ListID").toString());
    EXPECT_EQ(numbers, (QStringList{"1", "2"}));
    EXPECT_EQ(med.cmbList->currentText(), "2");
    EXPECT_EQ(med.FDQueryMed.rowCount(), 1);
    EXPECT_EQ(med.FDQueryMed.value(0, "MedName").toString(), "Panadol");
    med.cmbList->setValue(med.FDQueryMedHed.value(0, "ID"));
    Q_EMIT med.cmbList->activated(med.cmbList->currentIndex());
    QStringList lines;
    for (int row = 0; row < med.FDQueryMed.rowCount(); ++row)
        lines.append(med.FDQueryMed.value(row, "MedName").toString());
    EXPECT_EQ(lines, (QStringList{"Amoxil", "Brufen"}));
    EXPECT_EQ(med.CmbDate->value().toDate(), QDate(2020, 5, 6));
    if (!qEnvironmentVariableIsEmpty("CLINIC_SHOT_DIR")) {
        med.resize(1100, 640);
        med.show();
        med.grab().save(qEnvironmentVariable("CLINIC_SHOT_DIR") + "/ImportedPrescription.png");
    }
}

// A file is opened with the previous version's password: a file without one, or with that
// one, is read; a file with another is refused, saying so, and nothing local changes.
TEST_F(LegacyImportFileTest, AFileOfAnotherPasswordIsRefusedAndNothingChanges)
{
    struct Case
    {
        Builder::Layout layout;
        QString password;
        bool opens;
    } cases[] = {
        {Builder::Layout::Jet4, "", true},
        {Builder::Layout::Jet4, MdbImportSource::password(), true},
        {Builder::Layout::Jet4, "secret", false},
        {Builder::Layout::Jet4, "gravelpit", false},
        {Builder::Layout::Jet3, MdbImportSource::password(), true},
        {Builder::Layout::Jet3, "secret", false},
    };
    db.conn().exec("Insert Into Patients (PatNo, PatName) Values (1, 'Kept')");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.password.toStdString());
        Builder builder(c.layout);
        builder.setPassword(c.password);
        builder.addTable(accessTable("Patients", {{{"PatNo", 5}, {"FirstName", "New"}}}));
        const QString file = write(builder);
        EXPECT_EQ(MdbImportSource::passwordOf(builder.bytes()), c.password);
        LegacyImport::Groups groups;
        groups.patients = true;

        EXPECT_EQ(run(file, groups), c.opens);

        EXPECT_EQ(LoginContext::instance().StopClockTimer, c.opens);
        if (c.opens) {
            EXPECT_EQ(text("Select Group_Concat(PatName) From Patients"), "New ");
            db.conn().exec("Delete From Patients");
            db.conn().exec("Insert Into Patients (PatNo, PatName) Values (1, 'Kept')");
        } else {
            ASSERT_EQ(messages.size(), 1);
            EXPECT_TRUE(messages.first().contains(file));
            EXPECT_TRUE(messages.first().contains("password"));
            EXPECT_EQ(text("Select Group_Concat(PatName) From Patients"), "Kept");
        }
        LoginContext::reset();
    }
}

// A file whose table has a damaged page, or that was cut short in the middle of a table, is
// refused before any group runs, naming the file and the table; nothing local changes.
TEST_F(LegacyImportFileTest, ADamagedOrCutShortFileIsToldApartAndNothingChanges)
{
    Builder builder(Builder::Layout::Jet4);
    builder.addTable(accessTable("Patients", kPatients));
    QList<QVariantMap> notes;
    for (int i = 0; i < 600; ++i)
        notes.append({{"PatNo", 13}, {"Notes", QString("note %1 about the crown").arg(i)}});
    builder.addTable(accessTable("Notes", notes));
    const QByteArray whole = builder.bytes();
    // The notes' pages: data pages owned by the last table definition.
    const int pageSize = 4096;
    int definition = -1;
    for (int p = 0; p * pageSize < whole.size(); ++p) {
        if (whole[p * pageSize] == 0x02)
            definition = p;
    }
    QList<int> notePages;
    for (int p = definition + 1; p * pageSize < whole.size(); ++p) {
        const auto *page = reinterpret_cast<const uchar *>(whole.constData()) + p * pageSize;
        if (page[0] == 0x01 && (page[4] | page[5] << 8) == definition)
            notePages.append(p);
    }
    ASSERT_GE(notePages.size(), 3);
    const int middle = notePages.at(notePages.size() / 2);

    struct Case
    {
        const char *what;
        QByteArray bytes;
        const char *says;
    };
    QByteArray zeroed = whole;
    zeroed.replace(middle * pageSize, pageSize, QByteArray(pageSize, '\0'));
    QByteArray badRows = whole;
    badRows[middle * pageSize + 14] = char(0xF0); // the first row starts past the page
    badRows[middle * pageSize + 15] = char(0x1F);
    const Case cases[] = {
        {"a zeroed page", zeroed, "is not a page of a table"},
        {"rows outside their page", badRows, "lies outside the page"},
        {"cut short in the notes", whole.left(middle * pageSize + 1000), "cut short"},
        {"cut short before the notes' last pages", whole.left(middle * pageSize), "cut short"},
    };
    db.conn().exec("Insert Into Patients (PatNo, PatName) Values (1, 'Kept')");
    db.conn().exec("Insert Into Notes (Notes) Values ('Kept')");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const QString file = AccessSource::writeFile(db.filePath("Damaged.mdb"), c.bytes);
        LegacyImport::Groups groups;
        groups.patients = groups.notes = true;

        EXPECT_FALSE(run(file, groups));

        ASSERT_EQ(messages.size(), 1);
        const std::string shown = messages.first().toStdString();
        EXPECT_TRUE(messages.first().contains(file)) << shown;
        EXPECT_TRUE(messages.first().contains("\"Notes\"")) << shown;
        EXPECT_TRUE(messages.first().contains("damaged")) << shown;
        EXPECT_TRUE(messages.first().contains(c.says)) << shown;
        EXPECT_FALSE(LoginContext::instance().StopClockTimer);
        EXPECT_EQ(text("Select Group_Concat(PatName) From Patients"), "Kept");
        EXPECT_EQ(text("Select Group_Concat(Notes) From Notes"), "Kept");

        // The patients alone are read, the notes' damage aside.
        groups.notes = false;
        EXPECT_TRUE(run(file, groups)) << messages.join('\n').toStdString();
        EXPECT_EQ(text("Select Count(*) From Patients"), "6");
        db.conn().exec("Delete From Patients");
        db.conn().exec("Insert Into Patients (PatNo, PatName) Values (1, 'Kept')");
        LoginContext::reset();
    }
}

} // namespace
