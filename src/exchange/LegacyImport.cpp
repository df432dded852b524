#include "LegacyImport.h"

#include "ImportError.h"
#include "ImportMappings.h"
#include "ImportSource.h"
#include "SourceRow.h"

#include "accounts/LedgerKind.h"
#include "app/LoginContext.h"
#include "db/Connection.h"
#include "db/Statement.h"
#include "patients/PictureFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

const QLatin1String kNotLabOrDistributor("coalesce(Accounts.MainID, 0) Not In (10, 20)");

// A laboratory's or distributor's ledger rows take the first owner of that kind with the same
// name and its kind; rows already given to the other kind keep their owner.
QString relinkToOwner(const QString &table, const QString &nameColumn, LedgerKind kind)
{
    const LedgerKind other = kind == LedgerKind::Laboratory ? LedgerKind::Distributor
                                                              : LedgerKind::Laboratory;
    const QString match = QStringLiteral("From %1 o Where o.%2 = Accounts.AccName")
                              .arg(table, nameColumn);
    return QStringLiteral("Update Accounts Set PatID = (Select o.ID %1 Limit 1), MainID = %2 "
                          "Where coalesce(MainID, 0) <> %3 And Exists (Select 1 %1)")
        .arg(match).arg(int(kind)).arg(int(other));
}

// How many patients (none, one, several) carry the row's account name.
QString patientsNamed(const QString &compare)
{
    return QStringLiteral("(Select Count(*) From (Select 1 From Patients p "
                          "Where p.PatName %1 Accounts.AccName Limit 2))").arg(compare);
}

// A name shared by several patients names none of them, and rows of laboratories and
// distributors are never given to a patient with the same number.
QString relinkToPatients(const QString &compare)
{
    return QStringLiteral("Update Accounts Set PatID = (Select p.PatID From Patients p "
                          "Where p.PatName %1 Accounts.AccName Limit 1) "
                          "Where %2 And %3 = 1")
        .arg(compare, kNotLabOrDistributor, patientsNamed(compare));
}

int rowsNamingSeveralPatients(db::Connection &target, const QString &compare)
{
    return target.scalar(QStringLiteral("Select Count(*) From Accounts Where %1 And %2 > 1")
                             .arg(kNotLabOrDistributor, patientsNamed(compare)))
        .toInt();
}

} // namespace

LegacyImport::LegacyImport(db::Connection &target, ImportSource &source)
    : m_target(target), m_source(source)
{
}

QString LegacyImport::doneText()
{
    return QStringLiteral("     -----  Done    ------");
}

void LegacyImport::message(const QString &text) const
{
    if (onMessage)
        onMessage(text);
}

void LegacyImport::progress(int value, int maximum) const
{
    if (onProgress)
        onProgress(value, maximum);
}

bool LegacyImport::connectSource()
{
    try {
        m_source.connect();
    } catch (const ImportError &e) {
        message(e.message());
        return false;
    }
    LoginContext::instance().StopClockTimer = true;
    return true;
}

int LegacyImport::importTable(const TableImport &table,
                              QList<std::pair<int, qlonglong>> *imported)
{
    SourceTable rows = m_source.readTable(table.sourceTable);
    if (!table.groupColumn.isEmpty())
        rows = rows.distinct(table.groupColumn);
    const bool countByRow = table.countMessage.isEmpty();
    const int total = rows.rowCount();
    progress(0, total);

    QList<std::pair<int, qlonglong>> written;
    int count = 0;
    {
        db::Transaction tx(m_target);
        m_target.exec(table.deleteSql);
        db::Statement insert(m_target, table.insertSql);
        const QStringList lenient = ImportMappings::lenientPatientColumns();
        for (int i = 0; i < total; ++i) {
            progress(countByRow ? i + 1 : count, total);
            SourceRow row(rows, i);
            const db::Params params = table.read(row);
            const QStringList errors = row.errors();
            if (!errors.isEmpty()) {
                using RowErrors = TableImport::RowErrors;
                switch (table.rowErrors) {
                case RowErrors::SkipQuietly:
                    continue;
                case RowErrors::ShowAndSkip:
                    message(errors.first());
                    continue;
                case RowErrors::ShowAndInsert:
                    for (const QString &error : errors)
                        message(error);
                    break;
                case RowErrors::PatientRules:
                    for (int e = 0; e < errors.size(); ++e) {
                        if (!lenient.contains(row.failedColumns().at(e), Qt::CaseInsensitive))
                            throw ImportError(errors.at(e));
                    }
                    break;
                }
            }
            try {
                insert.reset();
                insert.bind(params);
                insert.execute();
            } catch (const db::DbError &e) {
                if (table.rowErrors != TableImport::RowErrors::SkipQuietly) {
                    message(QStringLiteral("%1, row %2: %3")
                                .arg(table.sourceTable).arg(i + 1).arg(e.message()));
                }
                continue;
            }
            ++count;
            if (imported)
                written.append({params.value(QStringLiteral("PatNo")).toInt(),
                                m_target.lastInsertId()});
        }
        tx.commit();
    }
    progress(countByRow ? total : count, total);
    if (imported)
        *imported = written;
    if (!table.countMessage.isEmpty())
        message(table.countMessage + QString::number(count));
    return count;
}

void LegacyImport::copyPictures(int patNo, qlonglong patId, const QString &photoPath,
                                const QString &pictureRoot)
{
    const QDir from(photoPath);
    const QStringList files = from.entryList({QStringLiteral("P%1_*.*").arg(patNo)},
                                             QDir::Files, QDir::Name);
    if (files.isEmpty())
        return;
    const PictureFolder folder(pictureRoot, patId);
    QString error;
    if (!folder.create(&error)) {
        message(QStringLiteral("Cannot create the picture folder \"%1\": %2")
                    .arg(folder.path(), error));
        return;
    }
    for (const QString &name : files) {
        const QString target = QDir(folder.path()).filePath(name);
        if (QFileInfo::exists(target)) {
            message(QStringLiteral("The picture \"%1\" exists already; the remaining pictures "
                                   "of patient %2 were not copied.").arg(target).arg(patNo));
            return;
        }
        QFile source(from.filePath(name));
        if (!source.copy(target)) {
            message(QStringLiteral("Cannot copy \"%1\" to \"%2\": %3")
                        .arg(source.fileName(), target, source.errorString()));
            return;
        }
    }
}

std::function<void()> LegacyImport::relink(const QString &sql)
{
    return [this, sql] { m_target.exec(sql); };
}

void LegacyImport::group(const std::vector<std::function<void()>> &steps)
{
    try {
        for (const auto &step : steps)
            step();
    } catch (const ImportError &e) {
        message(e.message());
    } catch (const db::DbError &e) {
        message(e.displayText());
    }
}

int LegacyImport::relinkAccountsByPattern(db::Connection &target)
{
    db::Transaction tx(target);
    target.exec(relinkToPatients(QStringLiteral("Like")));
    const int unlinked = rowsNamingSeveralPatients(target, QStringLiteral("Like"));
    tx.commit();
    return unlinked;
}

QString LegacyImport::severalPatientsText(int rows)
{
    return QStringLiteral("Ledger rows left without a patient because their account name "
                          "matches several patients: %1").arg(rows);
}

bool LegacyImport::run(const Options &options)
{
    if (!connectSource())
        return false;
    const Groups &g = options.groups;
    auto byPatNo = [](const QString &table) {
        return QStringLiteral("Update %1 Set PatID = (Select PatID From Patients "
                              "Where Patients.PatNO = %1.PatNO)").arg(table);
    };
    auto import = [this](TableImport table) { return [this, table] { importTable(table); }; };

    if (g.patients) {
        group({[&] {
            QList<std::pair<int, qlonglong>> imported;
            importTable(ImportMappings::patients(), &imported);
            if (!g.photos)
                return;
            for (const auto &[patNo, patId] : imported)
                copyPictures(patNo, patId, options.photoPath, options.pictureRoot);
        }});
    }
    if (onPatientsStep)
        onPatientsStep();

    if (g.edit)
        group({import(ImportMappings::edit()), relink(byPatNo(QStringLiteral("Edit")))});
    if (g.med) {
        group({import(ImportMappings::med()), relink(byPatNo(QStringLiteral("Med"))),
               import(ImportMappings::mainMed())});
    }
    if (g.toothInfo) {
        group({import(ImportMappings::toothInfo()),
               relink(QStringLiteral("Update ToothInfo Set PatID = (Select PatID From Patients "
                                     "Where Patients.PatName = ToothInfo.PatName)"))});
    }
    if (g.payments) {
        group({import(ImportMappings::accounts()),
               relink(relinkToPatients(QStringLiteral("=")))});
    }
    if (g.helth)
        group({import(ImportMappings::helth()), relink(byPatNo(QStringLiteral("Helth")))});
    if (g.notes)
        group({import(ImportMappings::notes()), relink(byPatNo(QStringLiteral("Notes")))});
    if (g.mainEdit)
        group({import(ImportMappings::mainEdit())});
    if (g.works) {
        group({import(ImportMappings::works()), relink(byPatNo(QStringLiteral("Works"))),
               import(ImportMappings::labs()),
               relink(QStringLiteral("Update Works Set LabID = (Select ID From Labs "
                                     "Where Labs.LabName = Works.LabName)")),
               relink(relinkToOwner(QStringLiteral("Labs"), QStringLiteral("LabName"),
                                    LedgerKind::Laboratory))});
    }
    if (g.mat) {
        group({import(ImportMappings::mat()), import(ImportMappings::orders()),
               relink(QStringLiteral("Update Mat Set OrdID = (Select ID From Orders "
                                     "Where Orders.OrderName = Mat.OrderName)")),
               relink(relinkToOwner(QStringLiteral("Orders"), QStringLiteral("OrderName"),
                                    LedgerKind::Distributor))});
    }
    QString done = doneText();
    if (g.payments) {
        // Counted after every re-link, since a laboratory or distributor may claim the name.
        try {
            if (const int unlinked = rowsNamingSeveralPatients(m_target, QStringLiteral("=")))
                done += QLatin1Char('\n') + severalPatientsText(unlinked);
        } catch (const db::DbError &e) {
            message(e.displayText());
        }
    }
    message(done);
    return true;
}
