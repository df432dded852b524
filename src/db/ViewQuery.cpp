#include "ViewQuery.h"

#include <QRegularExpression>

namespace db {

namespace {

// Calls visit(i, depth) for each character of sql outside quoted names and texts, depth being
// the brackets open after it; stops when visit returns false.
template <typename Visit>
void walkOutsideQuotes(const QString &sql, Visit visit)
{
    int depth = 0;
    QChar quote;
    for (int i = 0; i < sql.size(); ++i) {
        const QChar c = sql[i];
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
            continue;
        }
        if (c == u'\'' || c == u'"' || c == u'`') {
            quote = c;
            continue;
        }
        if (c == u'[') {
            quote = u']';
            continue;
        }
        if (c == u'(')
            ++depth;
        else if (c == u')')
            --depth;
        if (!visit(i, depth))
            return;
    }
}

} // namespace

ViewQuery ViewQuery::of(const QString &sql, const Dataset::View &view, const ListWindow &setup)
{
    ViewQuery query;
    const auto [listBase, listOrder] = splitOrder(sql);
    if (listOrder.isEmpty())
        return query;
    const QString where = view.where.isEmpty() ? QString()
                                               : QStringLiteral(" Where ") + view.where;
    // The list's rows as its totals read them, where it says so: the view orders and narrows
    // them itself, so the scan its totals choose serves it too.
    const QString base = setup.order.isEmpty() ? listBase
                                               : QStringLiteral("Select * ") + setup.totalsFrom;
    query.from = QStringLiteral("From (") + base + QLatin1Char(')') + where;
    query.base = base;
    query.where = view.where;
    query.narrows = !where.isEmpty();
    query.groupTerms = view.order.mid(0, view.groups);
    QStringList terms = view.order;
    terms << splitTerms(listOrder);
    // The key ends the order even where the list's own order leaves ties.
    if (!setup.keyField.isEmpty())
        terms << QLatin1Char('"') + setup.keyField + QLatin1Char('"');
    query.terms = terms;
    query.order = QStringLiteral(" Order By ") + terms.join(QStringLiteral(", "));
    query.sql = QStringLiteral("Select * ") + query.from + query.order;
    return query;
}

QString ViewQuery::fromWithin(const QString &condition) const
{
    if (condition.isEmpty())
        return from;
    // The condition on base's rows, which the engine narrows base's own pass by.
    QString narrowed = QStringLiteral("From (") + base + QStringLiteral(") Where ") + condition;
    if (!where.isEmpty())
        narrowed += QStringLiteral(" And (") + where + QLatin1Char(')');
    return narrowed;
}

QStringList ViewQuery::splitTerms(const QString &order)
{
    QStringList terms;
    const auto take = [&terms](const QString &term) {
        if (!term.trimmed().isEmpty())
            terms << term.trimmed();
    };
    int start = 0;
    walkOutsideQuotes(order, [&](int i, int depth) {
        if (order[i] == u',' && depth == 0) {
            take(order.mid(start, i - start));
            start = i + 1;
        }
        return true;
    });
    take(order.mid(start));
    return terms;
}

std::pair<QString, bool> ViewQuery::termOrder(const QString &term)
{
    static const QRegularExpression direction(QStringLiteral("\\s+(asc|desc)$"),
                                              QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression unplain(QStringLiteral("\\b(collate|nulls)\\b|^\\d+$"),
                                            QRegularExpression::CaseInsensitiveOption);
    QString expression = term.trimmed();
    bool descending = false;
    const QRegularExpressionMatch found = direction.match(expression);
    if (found.hasMatch()) {
        descending = found.captured(1).compare(QStringLiteral("desc"), Qt::CaseInsensitive) == 0;
        expression.chop(found.capturedLength(0));
        expression = expression.trimmed();
    }
    if (expression.isEmpty() || unplain.match(expression).hasMatch())
        return {};
    return {expression, descending};
}

std::pair<QString, QString> ViewQuery::splitOrder(const QString &sql)
{
    // The last "Order By" outside brackets and quotes, with nothing after it but its terms.
    int depth = 0;
    int at = -1;
    walkOutsideQuotes(sql, [&](int i, int open) {
        depth = open;
        if (open < 0)
            return false;
        if (open == 0 && (i == 0 || !sql[i - 1].isLetterOrNumber())) {
            static const QRegularExpression orderBy(QStringLiteral("^order\\s+by\\s"),
                                                    QRegularExpression::CaseInsensitiveOption);
            if (orderBy.match(sql.mid(i, 16)).hasMatch())
                at = i;
        }
        return true;
    });
    if (at < 0 || depth != 0)
        return {};
    static const QRegularExpression tail(QStringLiteral("\\b(limit|offset)\\b|;"),
                                         QRegularExpression::CaseInsensitiveOption);
    const QString terms = sql.mid(at).section(QRegularExpression(QStringLiteral("\\s+")), 2)
                              .trimmed();
    if (terms.isEmpty() || tail.match(terms).hasMatch())
        return {};
    return {sql.left(at).trimmed(), terms};
}

} // namespace db
