/*
 * Gives a date box an empty state by reserving its minimum date, 1 January 1800, which shows as
 * the blank special value text. value() and setValue() turn that state into and out of a Null
 * QVariant. Typing, stepping or opening the calendar on an empty box starts from today.
 */
#include "DateEdit.h"

#include "db/SqlValue.h"

#include <QCalendarWidget>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLocale>

namespace {
// The date that stands for "empty": the minimum, shown as the special value text.
const QDate nullDate(1800, 1, 1);
} // namespace

DateEdit::DateEdit(QWidget *parent) : QDateEdit(parent)
{
    setDisplayFormat(shortFormat());
    setCalendarPopup(true);
    setMinimumDate(nullDate);
    setSpecialValueText(QStringLiteral(" "));
    setDate(QDate::currentDate());
}

QString DateEdit::shortFormat()
{
    QString format = QLocale().dateFormat(QLocale::ShortFormat);
    // Widens a two-digit year to four digits; e.g. "dd/MM/yy" becomes "dd/MM/yyyy".
    if (!format.contains(QLatin1String("yyyy")))
        format.replace(QLatin1String("yy"), QLatin1String("yyyy"));
    return format;
}

QString DateEdit::toText(const QDate &date)
{
    return date.isValid() ? QLocale().toString(date, shortFormat()) : QString();
}

bool DateEdit::isNull() const
{
    return date() == minimumDate();
}

void DateEdit::setNull()
{
    setDate(minimumDate());
}

QVariant DateEdit::value() const
{
    return isNull() ? QVariant() : QVariant(date());
}

void DateEdit::setValue(const QVariant &value)
{
    const QDate d =
        value.typeId() == QMetaType::QDate ? value.toDate() : db::SqlValue::toDate(value);
    // An invalid date, or one at or before the minimum, becomes empty, since it could not be told
    // apart from the empty state.
    if (d.isValid() && d > minimumDate())
        setDate(d);
    else
        setNull();
}

void DateEdit::startFromToday()
{
    setDate(QDate::currentDate());
    setCurrentSectionIndex(0);
    setSelectedSection(sectionAt(0));
}

void DateEdit::keyPressEvent(QKeyEvent *event)
{
    const int key = event->key();
    // Delete or Backspace on an empty box, or with the whole text selected, empties the box
    // instead of editing one section.
    if ((key == Qt::Key_Delete || key == Qt::Key_Backspace)
        && (isNull() || lineEdit()->selectedText() == lineEdit()->text())) {
        setNull();
        event->accept();
        return;
    }
    // A digit typed into an empty box first sets today and selects the first section, so the digit
    // edits a real date.
    if (isNull() && !event->text().isEmpty() && event->text().at(0).isDigit())
        startFromToday();
    QDateEdit::keyPressEvent(event);
}

void DateEdit::mousePressEvent(QMouseEvent *event)
{
    // An empty box opens its calendar on today rather than on the stand-in date.
    if (isNull() && calendarWidget())
        calendarWidget()->setSelectedDate(QDate::currentDate());
    QDateEdit::mousePressEvent(event);
}

void DateEdit::stepBy(int steps)
{
    if (isNull()) {
        startFromToday();
        return;
    }
    QDateEdit::stepBy(steps);
}
