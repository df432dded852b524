#pragma once

#include <QDateEdit>
#include <QVariant>

// A date box that can be empty (Null). Shows the locale's short date with a four-digit year
// and offers a calendar. Delete or Backspace over the whole text empties it.
class DateEdit : public QDateEdit
{
    Q_OBJECT
public:
    explicit DateEdit(QWidget *parent = nullptr);

    bool isNull() const;
    void setNull();
    // The date, or a null QVariant when empty.
    QVariant value() const;
    // Takes a QDate, a stored ISO text (with or without time) or Null.
    void setValue(const QVariant &value);

    // The locale's short date format, widened to a four-digit year so no century is guessed.
    static QString shortFormat();
    // A date as the program shows it; empty for an invalid date.
    static QString toText(const QDate &date);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void stepBy(int steps) override;

private:
    void startFromToday();
};
