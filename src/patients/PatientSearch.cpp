/*
 * Builds and applies the patient list's search: pairs of field-box item and text become Like
 * conditions appended to baseSql, and replaceList swaps the result into a Dataset, the shared
 * FDQueryPatients for the globals overloads. The field boxes list columns() in reverse, and the
 * settings keep indexes into that order, so fillFieldBoxes, storeFieldBoxes and fieldOfItem must
 * all use the same order.
 */
#include "PatientSearch.h"

#include "core/AppSettings.h"
#include "core/TfrmGlobals.h"

#include "db/Dataset.h"
#include "db/DbError.h"
#include "db/Statement.h"

#include <QComboBox>

namespace {

const QString kPatients = QStringLiteral("Patients");
const QString kPatId = QStringLiteral("PatID");

// Replaces the statement of list and opens it. A statement that does not compile leaves list
// untouched; one that fails while running puts the previous statement back and returns to the
// previous current patient.
bool replaceList(db::Dataset &list, const PatientSearch::Query &query, QString *why)
{
    db::Connection *conn = list.connection();
    try {
        if (!conn || !conn->isOpen())
            throw db::DbError(QStringLiteral("The database is not open."));
        // The new SQL is first built into a throwaway Statement, so a statement the connection
        // rejects fails here while list still holds its old statement.
        db::Statement check(*conn, query.sql);
    } catch (const db::DbError &e) {
        if (why)
            *why = e.displayText();
        return false;
    }

    const QString oldSql = list.sql();
    const db::Params oldParams = list.params();
    const bool wasActive = list.isActive();
    // The current PatID is kept only from an open list, to return to that patient if the new
    // statement fails.
    const QVariant oldPatient = wasActive ? list.value(kPatId) : QVariant();
    try {
        list.setSql(query.sql);
        list.setUpdateTable(kPatients, kPatId);
        for (const auto &[name, value] : query.params.items())
            list.setParam(name, value);
        list.open();
        return true;
    } catch (const db::DbError &e) {
        if (why)
            *why = e.displayText();
    }
    try {
        list.setSql(oldSql);
        list.setUpdateTable(kPatients, kPatId);
        for (const auto &[name, value] : oldParams.items())
            list.setParam(name, value);
        // A list that was closed before gets its old statement back but is not reopened; false is
        // returned either way, with why holding the first error and any second one after a
        // newline.
        if (wasActive) {
            list.open();
            if (!oldPatient.isNull())
                list.locate(kPatId, oldPatient);
        }
    } catch (const db::DbError &e) {
        if (why)
            *why += QStringLiteral("\nThe previous list could not be read again: ")
                    + e.displayText();
    }
    return false;
}

} // namespace

QString PatientSearch::likeContaining(const QString &text)
{
    QString escaped;
    escaped.reserve(text.size() + 2);
    for (const QChar c : text) {
        // Backslash, percent and underscore get a backslash before them so they match literally
        // under the Escape '\' clause; e.g. 5%_a becomes %5\%\_a%, and empty text becomes %%,
        // which matches any value that is not Null.
        if (c == u'\\' || c == u'%' || c == u'_')
            escaped.append(u'\\');
        escaped.append(c);
    }
    return u'%' + escaped + u'%';
}

QString PatientSearch::baseSql()
{
    // PatID 0 is never listed, the key that remove also refuses as a patient.
    return QStringLiteral(" Select * From Patients  Where PatID<>0  ");
}

const std::vector<PatientSearch::Column> &PatientSearch::columns()
{
    // The order is meaningful: item i of a field box is entry size-1-i here, and stored box
    // indexes refer to it, so inserting an entry moves every saved choice. PatID is last, so it is
    // item 0 of the boxes even though the grid hides it.
    static const std::vector<Column> list = {
        {QStringLiteral("PatNO"), QStringLiteral("No")},
        {QStringLiteral("FirstName"), QStringLiteral("FirstName")},
        {QStringLiteral("LastName"), QStringLiteral("LastName")},
        {QStringLiteral("FatherName"), QStringLiteral("FatherName")},
        {QStringLiteral("MatherName"), QStringLiteral("MatherName")},
        {QStringLiteral("GrandFather"), QStringLiteral("GrandFather")},
        {QStringLiteral("Work"), QStringLiteral("Work")},
        {QStringLiteral("Phone"), QStringLiteral("Phone")},
        {QStringLiteral("BirthDay"), QStringLiteral("BirthDate")},
        {QStringLiteral("Fax"), QStringLiteral("Mobile")},
        {QStringLiteral("Address"), QStringLiteral("Address")},
        {QStringLiteral("LastVisit"), QStringLiteral("LastVisit")},
        {QStringLiteral("FirstVisit"), QStringLiteral("FirstVisit")},
        {QStringLiteral("MainID"), QStringLiteral("FamilyAcc")},
        {QStringLiteral("Sex"), QStringLiteral("Sex")},
        {QStringLiteral("Country"), QStringLiteral("nationalty")},
        {QStringLiteral("City"), QStringLiteral("City")},
        {QStringLiteral("Email"), QStringLiteral("Email")},
        {QStringLiteral("EndEdit"), QStringLiteral("Finished")},
        {QStringLiteral("Notes"), QStringLiteral("Notes")},
        {QStringLiteral("FirstDR"), QStringLiteral("RefDr")},
        {QStringLiteral("EditNo"), QStringLiteral("FileNo")},
        {QStringLiteral("Sub2"), QStringLiteral("ListPrice")},
        {QStringLiteral("TrDr"), QStringLiteral("TreatDr")},
        {QStringLiteral("PatKind"), QStringLiteral("PatientKind")},
        {QStringLiteral("PatID"), QStringLiteral("ID"), false},
    };
    return list;
}

std::vector<GridColumn> PatientSearch::gridColumns()
{
    std::vector<GridColumn> made;
    for (const Column &column : columns()) {
        GridColumn gridColumn = GridColumn::of(column.field, column.caption, 100).locked();
        gridColumn.visible = column.visible;
        const QString &field = column.field;
        // Field names are matched exactly as written in columns(), e.g. "PatNO" with its capital
        // O.
        if (field == u"PatNO" || field == u"MainID" || field == u"PatID")
            gridColumn.integer();
        else if (field == u"BirthDay" || field == u"LastVisit" || field == u"FirstVisit")
            gridColumn.date();
        else if (field == u"EndEdit")
            gridColumn.check();
        made.push_back(gridColumn);
    }
    return made;
}

QStringList PatientSearch::fieldBoxItems()
{
    QStringList items;
    const auto &all = columns();
    for (auto it = all.rbegin(); it != all.rend(); ++it)
        items.append(it->caption);
    return items;
}

QString PatientSearch::fieldOfItem(int item)
{
    const auto &all = columns();
    if (item < 0 || item >= int(all.size()))
        return {};
    // Example: with these 26 entries, item 0 gives PatID and item 1 PatKind, while -1 from a box
    // with no choice gives an empty field.
    return all[all.size() - 1 - item].field;
}

PatientSearch::Query PatientSearch::buildQuery(const Pair *pairs, int count)
{
    Query query;
    query.sql = baseSql();
    for (int k = 0; k < count; ++k) {
        const QString field = fieldOfItem(pairs[k].fieldItem);
        // Pairs whose item maps to no field are skipped, yet parameters are still named by
        // position, so using pairs 1 and 3 gives S1 and S3.
        if (field.isEmpty())
            continue;
        const QString param = QStringLiteral("S%1").arg(k + 1);
        // Only field names from columns() reach the SQL text; the typed text always goes in as a
        // bound parameter. Item 1 with "a" adds " And PatKind Like :S1 Escape ..." with S1 bound
        // to %a%.
        query.sql += QStringLiteral(" And %1 Like :%2 Escape '\\'").arg(field, param);
        query.params.set(param, likeContaining(pairs[k].text));
    }
    return query;
}

bool PatientSearch::apply(db::Dataset &list, const Pair *pairs, int count, QString *why)
{
    return replaceList(list, buildQuery(pairs, count), why);
}

bool PatientSearch::apply(TfrmGlobals &globals, const std::vector<Pair> &pairs, QString *why)
{
    return apply(globals.FDQueryPatients, pairs, why);
}

bool PatientSearch::showOnly(TfrmGlobals &globals, qlonglong patId, QString *why)
{
    Query query;
    // Lists one patient by PatID, through the same replace-or-restore path as a search.
    query.sql = QStringLiteral(" Select * From Patients Where PatID=:PatID ");
    query.params.set(kPatId, patId);
    return replaceList(globals.FDQueryPatients, query, why);
}

void PatientSearch::fillFieldBoxes(const std::vector<QComboBox *> &boxes,
                                   const AppSettings &settings)
{
    const QStringList items = fieldBoxItems();
    for (size_t i = 0; i < boxes.size(); ++i) {
        QComboBox *box = boxes[i];
        box->clear();
        box->addItems(items);
        const int stored = settings.srchCmb(int(i) + 1);
        // Settings slots are numbered from 1; a stored index outside the items leaves the box
        // unselected, and buildQuery then skips that box.
        box->setCurrentIndex(stored >= 0 && stored < items.size() ? stored : -1);
    }
}

void PatientSearch::storeFieldBoxes(const std::vector<QComboBox *> &boxes, AppSettings &settings)
{
    // currentIndex is -1 for an unselected box, and that -1 is stored as it is.
    for (size_t i = 0; i < boxes.size(); ++i)
        settings.writeSrchCmb(int(i) + 1, boxes[i]->currentIndex());
}
