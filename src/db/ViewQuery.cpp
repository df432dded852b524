#include "ViewQuery.h"

#include <QRegularExpression>

namespace db {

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
    query.narrows = !where.isEmpty();
    query.groupTerms = view.order.mid(0, view.groups);
    QStringList terms = view.order;
    terms << listOrder;
    // The key ends the order even where the list's own order leaves ties.
    if (!setup.keyField.isEmpty())
        terms << QLatin1Char('"') + setup.keyField + QLatin1Char('"');
    query.order = QStringLiteral(" Order By ") + terms.join(QStringLiteral(", "));
    query.sql = QStringLiteral("Select * ") + query.from + query.order;
    return query;
}

std::pair<QString, QString> ViewQuery::splitOrder(const QString &sql)
{
    // The last "Order By" outside brackets and quotes, with nothing after it but its terms.
    int depth = 0;
    QChar quote;
    int at = -1;
    for (int i = 0; i < sql.size(); ++i) {
        const QChar c = sql[i];
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
            continue;
        }
        if (c == u'\'' || c == u'"' || c == u'`') {
            quote = c;
        } else if (c == u'[') {
            quote = u']';
        } else if (c == u'(') {
            ++depth;
        } else if (c == u')') {
            --depth;
            if (depth < 0)
                return {};
        } else if (depth == 0 && (i == 0 || !sql[i - 1].isLetterOrNumber())) {
            static const QRegularExpression orderBy(QStringLiteral("^order\\s+by\\s"),
                                                    QRegularExpression::CaseInsensitiveOption);
            if (orderBy.match(sql.mid(i, 16)).hasMatch())
                at = i;
        }
    }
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
