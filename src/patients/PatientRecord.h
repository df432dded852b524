#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QVariant>
#include <optional>
#include <stdexcept>

namespace db {
class Connection;
class Dataset;
} // namespace db

// The rules of one row of Patients as the patient card edits it, without the window: what the
// boxes show for a row, how typed boxes become a saved row, the patient-number proposal, the
// recency stamp, and what deleting a patient removes.
class PatientRecord
{
public:
    // Typed text that cannot be saved (a patient number that is not a whole number...).
    class InputError : public std::runtime_error
    {
    public:
        explicit InputError(const QString &text)
            : std::runtime_error(text.toStdString()),
              m_text(text)
        {}
        QString text() const { return m_text; }

    private:
        QString m_text;
    };

    // The card's boxes, as texts, dates and one flag. Dates are QDate or Null.
    struct Boxes
    {
        QString patId; // the hidden ID box; empty or below 1 for a patient not saved yet
        QString patNo;
        QString editNo;
        QString firstName;
        QString lastName;
        QString fatherName;
        QString matherName;
        QString grandFather;
        QString mainId;
        QString fax;
        QString phone;
        QString work;
        QString address;
        QString pasNo;
        QString notes;
        QString sex;
        QString country;
        QString firstDr;
        QString trDr;
        QString sub2;
        QString patKind;
        QString picFileName;
        QString age;
        QVariant birthDay;
        QVariant firstVisit;
        QVariant lastVisit;
        bool endEdit = false;

        bool operator==(const Boxes &) const = default;
    };

    // The boxes for the current row of a patient list. Every column fills its box, a Null one
    // empties it, so nothing of the patient shown before is left behind to be saved with this
    // one. The age is whole years between the birth year and today's year.
    static Boxes fromRow(const db::Dataset &patients, const QDate &today = QDate::currentDate());
    // The boxes of a new patient: everything empty, the three dates today.
    static Boxes blank(const QDate &today = QDate::currentDate());

    // The identifier in the ID box: 0 when empty, below 1 for a patient not saved yet.
    // Throws InputError when the box holds something else than a whole number.
    static qlonglong idOf(const QString &idBox);
    static bool isNew(const QString &idBox);

    // "Select max(PatNo)" + 1; 1 for an empty table or a maximum that is not a whole number.
    static qlonglong proposePatNo(db::Connection &conn);

    // Inserts (ID below 1 or empty) or updates the row with the boxes. A new patient with an
    // empty number box gets the next free number. An update writes only the boxes that differ
    // from asRead, the boxes as the card filled them from the row (the row as stored now when
    // not given), and only while the row still holds those values; Checked and Posted are
    // written false with any change. Returns the saved row's PatID (the engine's new key after
    // an insert).
    // Throws InputError for an ID or patient number that is not a whole number, an empty
    // patient number of a stored patient, a number newly given that another patient has, or a
    // patient that is no longer stored; db::StaleRowError when the row no longer holds what was
    // read; db::DbError when the statement fails; nothing is written then.
    static qlonglong save(db::Connection &conn, const Boxes &boxes,
                          const std::optional<Boxes> &asRead = std::nullopt);

    // The recency stamp: Patients.Date := now for the patient, which the shared list is
    // ordered by when it opens.
    static void stamp(db::Connection &conn, qlonglong patId,
                      const QDateTime &now = QDateTime::currentDateTime());

    // Deletes the patient and its treatment lines, ledger rows, laboratory works, notes,
    // health rows, prescription lines and tooth set, all or nothing. Only the patient's own
    // ledger rows go: rows of a laboratory or distributor that carry the same number stay.
    // Prescription headers, tooth records, appointments and pictures stay. Throws DbError.
    static void remove(db::Connection &conn, qlonglong patId);

    // "تصحيح الصيفة": drops the patient's tooth set; the chart builds a fresh one.
    static void correctChart(db::Connection &conn, qlonglong patId);

    // Whole years from the birth year to this year; empty when the date cannot be read.
    static QString ageOf(const QVariant &birthDay, const QDate &today = QDate::currentDate());
    // 1 January of (this year - age). Throws InputError when the age is not a whole number.
    static QDate birthDayFromAge(const QString &age, const QDate &today = QDate::currentDate());

    // First name, a space and last name, as other windows copy it.
    static QString nameOf(const QString &firstName, const QString &lastName);

private:
    // Throws InputError when patNo is given to patId anew and another patient has it.
    static void refuseTakenNumber(db::Connection &conn, qlonglong patId, qlonglong patNo);
};
