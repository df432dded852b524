/*
 * Typed text is first normalised to ASCII digits, '-' and '.', and both the validator and parse()
 * read that form. parse() also needs Money::parse() to accept the original text, so a number Money
 * cannot hold is not an amount. refusal() repeats these steps to find out why a text was rejected.
 * value() and setValue() convert between the box's text and a double, or Null for an empty box.
 */
#include "MoneyEdit.h"

#include "db/DatasetModel.h"
#include "db/Money.h"
#include "db/SqlValue.h"

#include <QLocale>
#include <QValidator>

namespace {

// ASCII form of a typed number: locale digits to 0-9, the decimal separator to '.'.
// Empty when a character does not belong in a number.
QString normalised(const QString &text, bool *ok)
{
    const QString point = QLocale().decimalPoint();
    QString out;
    bool seenPoint = false;
    *ok = true;
    // Surrounding spaces are dropped first, so " 12 " reads as "12".
    const QString trimmed = text.trimmed();
    for (int i = 0; i < trimmed.size(); ++i) {
        const QChar c = trimmed.at(i);
        // A digit of any script becomes the ASCII digit with the same value.
        if (c.isDigit()) {
            out.append(QChar(u'0' + c.digitValue()));
        } else if ((c == u'-' || c == QLocale().negativeSign().at(0)) && i == 0) {
            out.append(u'-');
        } else if ((c == u'.' || point.contains(c)) && !seenPoint) {
            seenPoint = true;
            out.append(u'.');
        } else {
            *ok = false;
            return {};
        }
    }
    return out;
}

class NumberValidator : public QValidator
{
public:
    using QValidator::QValidator;

    State validate(QString &input, int &) const override
    {
        bool ok = false;
        const QString text = normalised(input, &ok);
        if (!ok)
            return Invalid;
        // A lone sign or separator is Intermediate, so typing can go on from it. Invalid makes the
        // line edit refuse the keystroke, for example the 'a' in "1a".
        if (text.isEmpty() || text == QLatin1String("-") || text == QLatin1String(".")
            || text == QLatin1String("-."))
            return Intermediate;
        return Acceptable;
    }
};

} // namespace

MoneyEdit::MoneyEdit(QWidget *parent) : QLineEdit(parent)
{
    setValidator(new NumberValidator(this));
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
}

std::optional<double> MoneyEdit::parse(const QString &text)
{
    bool ok = false;
    const QString ascii = normalised(text, &ok);
    if (!ok || ascii.isEmpty() || !Money::parse(text))
        return std::nullopt;
    const double value = ascii.toDouble(&ok);
    return ok ? std::optional<double>(value) : std::nullopt;
}

QString MoneyEdit::refusal(const QString &text, const QString &box)
{
    if (text.trimmed().isEmpty() || parse(text))
        return {};
    Money::TextError error = Money::TextError::NotANumber;
    bool ok = false;
    // Only text that reads as a number asks Money::parse() for its reason, such as TooLarge; any
    // other text keeps NotANumber.
    if (!normalised(text, &ok).isEmpty() && ok)
        Money::parse(text, QLocale(), &error);
    return message(error, text, box);
}

QString MoneyEdit::message(Money::TextError error, const QString &text, const QString &box)
{
    if (error == Money::TextError::TooLarge)
        return QStringLiteral("\"%1\": %2 is too large to be kept to the cent; amounts go up to "
                              "%3.")
            .arg(box, text.trimmed(), Money::fromMinor(Money::MaxMinor).toString());
    return QStringLiteral("\"%1\": \"%2\" is not a number.").arg(box, text);
}

QVariant MoneyEdit::value() const
{
    const auto number = parse(text());
    return number ? QVariant(*number) : QVariant();
}

void MoneyEdit::setValue(const QVariant &value)
{
    if (db::SqlValue::isNull(value)) {
        clear();
        return;
    }
    bool ok = false;
    // A value that does not convert to a double leaves the box empty instead of showing stale
    // text.
    const double number = db::SqlValue::toDouble(value, &ok);
    setText(ok ? toText(number) : QString());
}

QString MoneyEdit::toText(double number)
{
    // No group separators: the box must read back what it shows.
    return db::DatasetModel::displayText(QVariant(number));
}
