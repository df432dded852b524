#pragma once

#include "ReportTemplate.h"

#include <QString>
#include <QVariant>
#include <vector>

namespace reports {

// What an expression can ask of the report being prepared.
class ExpressionContext
{
public:
    virtual ~ExpressionContext() = default;
    // The field of the dataset's row in hand; an invalid QVariant when either is unknown.
    virtual QVariant fieldValue(const QString &dataset, const QString &field) const = 0;
    // function: SUM, COUNT, AVG, MIN or MAX over the rows of the dataset in scope.
    virtual QVariant aggregate(const QString &function, const QString &dataset,
                               const QString &field) const = 0;
    // Page#, TotalPages#, Line#, Date, Time.
    virtual QVariant variable(const QString &name) const = 0;
};

// A text with [expressions], parsed once and expanded for each row:
//   [frxDBDatasetPatients.FirstName]         a field of the dataset's current row
//   [SUM(<frxDBDatasetEdit.TotalPrice>)]     SUM, COUNT, AVG, MIN, MAX over the rows in scope
//   [Page#] [TotalPages#] [Line#] [Date] [Time]
//   [expression|N2]                          a format after a bar: N2, F0, D, D:dd/MM/yyyy, T:hh:mm
// A bracketed text that is none of these is printed as it stands.
class ReportExpression
{
public:
    ReportExpression() = default;
    explicit ReportExpression(const QString &text);

    // ownDirection, when given, receives the ranges of the values that follow a letter of the
    // text before them.
    QString evaluate(const ExpressionContext &context,
                     std::vector<TextRange> *ownDirection = nullptr) const;
    bool hasExpressions() const;
    bool uses(const QString &variable) const;

    static QString format(const QVariant &value, const QString &format);

private:
    enum class Kind { Literal, Field, Aggregate, Variable };
    struct Part {
        Kind kind = Kind::Literal;
        QString text; // literal text, variable name or aggregate function
        QString dataset;
        QString field;
        QString format;
    };
    static bool parseItem(const QString &inner, Part *part);

    std::vector<Part> m_parts;
};

} // namespace reports
