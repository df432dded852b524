/*
 * Parses report text into literal runs and bracketed items (fields, aggregates and page variables,
 * each with an optional format after '|') and turns them back into text. A parsed expression is
 * evaluated against an ExpressionContext that supplies field values, aggregates and variables, and
 * format renders each value by the item's format letter. Example: "Total: [SUM(Orders.Amount)|N2]"
 * parses to the literal "Total: " and a SUM aggregate over Orders.Amount formatted N2.
 */
#include "ReportExpression.h"

#include "db/SqlValue.h"

#include <QDate>
#include <QLocale>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace reports {

namespace {

const char *const kVariables[] = {"Page#", "TotalPages#", "Line#", "Date", "Time"};

QString plainNumber(double v)
{
    QLocale locale;
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    // Whole numbers below 1e15 print without decimals, so 3.0 gives "3"; others get 15 significant
    // digits, both without group separators.
    if (std::floor(v) == v && std::fabs(v) < 1e15)
        return locale.toString(qlonglong(v));
    return locale.toString(v, 'g', 15);
}

} // namespace

ReportExpression::ReportExpression(const QString &text)
{
    QString literal;
    int i = 0;
    while (i < text.size()) {
        if (text.at(i) == QLatin1Char('[')) {
            const int close = text.indexOf(QLatin1Char(']'), i + 1);
            // An unclosed '[' or bracket text that is no item stays literal and scanning resumes
            // after that '[', so "[[Page#]" gives the literal "[" followed by the page number.
            if (close > i) {
                Part part;
                if (parseItem(text.mid(i + 1, close - i - 1), &part)) {
                    if (!literal.isEmpty())
                        m_parts.push_back({Kind::Literal, literal, {}, {}, {}});
                    literal.clear();
                    m_parts.push_back(part);
                    i = close + 1;
                    continue;
                }
            }
        }
        literal += text.at(i++);
    }
    if (!literal.isEmpty())
        m_parts.push_back({Kind::Literal, literal, {}, {}, {}});
}

bool ReportExpression::parseItem(const QString &inner, Part *part)
{
    QString body = inner;
    // The format is whatever follows the last '|'; an item without one has none.
    const int bar = body.lastIndexOf(QLatin1Char('|'));
    if (bar >= 0) {
        part->format = body.mid(bar + 1).trimmed();
        body = body.left(bar);
    }
    body = body.trimmed();

    static const QRegularExpression aggregate(
        QStringLiteral("^(SUM|COUNT|AVG|MIN|MAX)\\s*\\(\\s*<?\\s*([^.<>()]+)\\.([^<>()]+?)\\s*>?"
                       "\\s*\\)$"),
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression field(QStringLiteral("^([A-Za-z_]\\w*)\\.([^\\[\\]<>]+)$"));

    // Variables match in any case but store their canonical spelling, which uses() and the context
    // compare exactly.
    for (const char *v : kVariables) {
        if (body.compare(QLatin1String(v), Qt::CaseInsensitive) == 0) {
            part->kind = Kind::Variable;
            part->text = QLatin1String(v);
            return true;
        }
    }
    // Aggregates take a case-insensitive function name over dataset.field, optionally in angle
    // brackets: "sum(<Orders.Amount>)" gives SUM, Orders and Amount.
    QRegularExpressionMatch m = aggregate.match(body);
    if (m.hasMatch()) {
        part->kind = Kind::Aggregate;
        part->text = m.captured(1).toUpper();
        part->dataset = m.captured(2).trimmed();
        part->field = m.captured(3).trimmed();
        return true;
    }
    // A field needs an identifier-like dataset name; the field name runs to the end and may hold
    // spaces, as in "Patients.Last Name".
    m = field.match(body);
    if (m.hasMatch()) {
        part->kind = Kind::Field;
        part->dataset = m.captured(1);
        part->field = m.captured(2).trimmed();
        return true;
    }
    return false;
}

QString ReportExpression::evaluate(const ExpressionContext &context,
                                   std::vector<TextRange> *ownDirection) const
{
    QString out;
    bool strongSeen = false; // a letter, Latin or Arabic, is in the text so far
    for (const Part &p : m_parts) {
        QString value;
        switch (p.kind) {
        case Kind::Literal:
            value = p.text;
            break;
        case Kind::Field:
            value = format(context.fieldValue(p.dataset, p.field), p.format);
            break;
        case Kind::Aggregate:
            value = format(context.aggregate(p.text, p.dataset, p.field), p.format);
            break;
        case Kind::Variable:
            value = format(context.variable(p.text), p.format);
            break;
        }
        // Values inserted after a letter has appeared get their range recorded: "Name: [P.Name]"
        // records the value from position 6, while a value opening the text records nothing.
        if (ownDirection && p.kind != Kind::Literal && strongSeen && !value.isEmpty())
            ownDirection->push_back({int(out.size()), int(value.size())});
        out += value;
        strongSeen = strongSeen || std::any_of(value.cbegin(), value.cend(), [](QChar c) {
            const QChar::Direction d = c.direction();
            return d == QChar::DirL || d == QChar::DirR || d == QChar::DirAL;
        });
    }
    return out;
}

bool ReportExpression::hasExpressions() const
{
    for (const Part &p : m_parts) {
        if (p.kind != Kind::Literal)
            return true;
    }
    return false;
}

bool ReportExpression::uses(const QString &variable) const
{
    for (const Part &p : m_parts) {
        if (p.kind == Kind::Variable && p.text == variable)
            return true;
    }
    return false;
}

QString ReportExpression::format(const QVariant &value, const QString &format)
{
    if (db::SqlValue::isNull(value))
        return {};
    // The first letter picks the kind and the rest holds digits or ':' and a pattern: "F1" prints
    // 1234.5 as "1234.5", "N" as "1,234.50" in an English locale, and "D:dd.MM.yyyy" formats a
    // date with that pattern.
    const QChar kind = format.isEmpty() ? QChar() : format.at(0).toUpper();
    const QString rest = format.mid(1);
    const QString pattern = rest.startsWith(QLatin1Char(':')) ? rest.mid(1) : QString();
    QLocale locale;
    if (kind == QLatin1Char('N') || kind == QLatin1Char('F')) {
        bool ok = false;
        const double v = db::SqlValue::toDouble(value, &ok);
        if (!ok)
            return value.toString();
        bool digitsOk = false;
        int digits = rest.toInt(&digitsOk);
        // No digits given, or a pattern instead, means 2 decimals.
        if (!digitsOk)
            digits = 2;
        if (kind == QLatin1Char('F'))
            locale.setNumberOptions(QLocale::OmitGroupSeparator);
        return locale.toString(v, 'f', digits);
    }
    if (kind == QLatin1Char('D')) {
        QDate d = value.typeId() == QMetaType::QDate ? value.toDate() : db::SqlValue::toDate(value);
        if (!d.isValid())
            return value.toString();
        return pattern.isEmpty() ? locale.toString(d, QLocale::ShortFormat) : d.toString(pattern);
    }
    if (kind == QLatin1Char('T')) {
        QDateTime t = value.typeId() == QMetaType::QDateTime ? value.toDateTime()
                                                             : db::SqlValue::toDateTime(value);
        // A bare time is paired with today's date so it can take a date-time pattern.
        if (value.typeId() == QMetaType::QTime)
            t = QDateTime(QDate::currentDate(), value.toTime());
        if (!t.isValid())
            return value.toString();
        return pattern.isEmpty() ? locale.toString(t, QLocale::ShortFormat) : t.toString(pattern);
    }
    // Without a known format letter, doubles print plainly and dates and times in the locale's
    // short format.
    switch (value.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
        return plainNumber(value.toDouble());
    case QMetaType::QDate:
        return locale.toString(value.toDate(), QLocale::ShortFormat);
    case QMetaType::QTime:
        return locale.toString(value.toTime(), QLocale::ShortFormat);
    case QMetaType::QDateTime:
        return locale.toString(value.toDateTime(), QLocale::ShortFormat);
    default:
        return value.toString();
    }
}

} // namespace reports
