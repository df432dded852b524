/*
 * Builds the grid of eight read-only total boxes: rows for treatments, payments, discounts and
 * balance, with the shown period's column beside the closed one's. AmountBox sizes each box from
 * its font, so the widest expected amount fits. It also grows for any longer text it is given.
 * showFigures fills all eight boxes from two Figures. showAmount sets one box's text and asks the
 * layout to size it again.
 */
#include "TotalBoxes.h"

#include "db/Money.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QStyle>
#include <QStyleOptionFrame>

namespace {

// A read-only amount box that asks for room for the widest amount the clinic's totals reach, in
// the font it has when laid out, so a total in the hundreds of millions shows whole; a larger
// total widens it rather than showing only part of its digits.
class AmountBox : public QLineEdit
{
public:
    using QLineEdit::QLineEdit;

    // Takes the larger of QLineEdit's own width and the width needed for the text. The box
    // therefore never gets narrower than a plain line edit would be.
    QSize sizeHint() const override
    {
        QSize size = QLineEdit::sizeHint();
        size.setWidth(std::max(size.width(), widthForText()));
        return size;
    }
    // Uses the same widening as sizeHint, so the layout cannot squeeze the box below the width the
    // text needs.
    QSize minimumSizeHint() const override
    {
        QSize size = QLineEdit::minimumSizeHint();
        size.setWidth(std::max(size.width(), widthForText()));
        return size;
    }

    static QString widest() { return Money::fromMinor(-999'999'999'999).toString(); }

private:
    // Measures the wider of the fixed widest amount and the current text. It then adds the line
    // edit's inner margins, its text margins and its contents margins. Finally it lets the style
    // add its frame, so the result is an outer width that matches the font and style in use.
    int widthForText() const
    {
        // QLineEdit keeps two pixels each side of its text.
        constexpr int lineEditMargin = 2;
        const int advance = std::max(fontMetrics().horizontalAdvance(widest()),
                                     fontMetrics().horizontalAdvance(text()));
        const QMargins text = textMargins();
        const QMargins contents = contentsMargins();
        // The height is just the font's line height; only the width of the style's answer is used.
        const QSize room(advance + 2 * lineEditMargin
                             + text.left() + text.right() + contents.left() + contents.right(),
                         fontMetrics().height());
        QStyleOptionFrame option;
        initStyleOption(&option);
        return style()->sizeFromContents(QStyle::CT_LineEdit, &option, room, this).width();
    }
};

QLineEdit *totalBox(QWidget *parent, const char *name)
{
    // Boxes start at "0" so an empty window shows zero totals, not blanks.
    auto *box = new AmountBox(QStringLiteral("0"), parent);
    box->setObjectName(QString::fromLatin1(name));
    box->setReadOnly(true);
    box->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // With a fixed policy the layout gives each box exactly its sizeHint width. A longer amount
    // widens the box only after showAmount calls updateGeometry.
    box->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    return box;
}

} // namespace

TotalBoxes::TotalBoxes(const QString &treatments, const QString &discounts, QWidget *parent,
                       const QString &shownHeader, const QString &oldHeader)
    : QGroupBox(parent)
{
    auto *grid = new QGridLayout(this);
    txtTotEditNew = totalBox(this, "txtTotEditNew");
    txtTotEditOld = totalBox(this, "txtTotEditOld");
    txtTotDep = totalBox(this, "txtTotDep");
    txtTotDepOld = totalBox(this, "txtTotDepOld");
    txtTotDel = totalBox(this, "txtTotDel");
    txtTotDelOld = totalBox(this, "txtTotDelOld");
    txtBalance = totalBox(this, "txtBalance");
    txtOldBalance = totalBox(this, "txtOldBalance");
    int row = 0;
    // The headings row is added only when at least one heading is given. Otherwise the caption
    // rows start at row 0.
    if (!shownHeader.isEmpty() || !oldHeader.isEmpty()) {
        grid->addWidget(new QLabel(shownHeader, this), row, 1);
        grid->addWidget(new QLabel(oldHeader, this), row, 2);
        ++row;
    }
    // Each entry is a row caption, then the shown period's box for column 1, then the closed
    // period's box for column 2.
    const std::tuple<QString, QLineEdit *, QLineEdit *> rows[] = {
        {treatments, txtTotEditNew, txtTotEditOld},
        {QStringLiteral("Payments"), txtTotDep, txtTotDepOld},
        {discounts, txtTotDel, txtTotDelOld},
        {QStringLiteral("Balance"), txtBalance, txtOldBalance}};
    for (const auto &[caption, shown, closed] : rows) {
        grid->addWidget(new QLabel(caption, this), row, 0);
        grid->addWidget(shown, row, 1);
        grid->addWidget(closed, row, 2);
        ++row;
    }
    // The stretch goes on the empty row after the last one, which keeps the boxes at the top when
    // the group box is taller than they need.
    grid->setRowStretch(row, 1);
}

void TotalBoxes::showFigures(const Figures &shown, const Figures &old)
{
    // The shown period's Figures fill the first column's boxes and the old period's Figures fill
    // the second column's, field by field in the same order.
    const std::pair<QLineEdit *, Money> boxes[] = {
        {txtTotEditNew, shown.charges}, {txtTotDep, shown.payments},
        {txtTotDel, shown.discount},    {txtBalance, shown.balance},
        {txtTotEditOld, old.charges},   {txtTotDepOld, old.payments},
        {txtTotDelOld, old.discount},   {txtOldBalance, old.balance}};
    for (const auto &[box, amount] : boxes)
        showAmount(box, amount);
}

void TotalBoxes::showAmount(QLineEdit *box, Money amount)
{
    box->setText(amount.toString());
    // The new text may be wider than before; updateGeometry makes the layout ask for sizeHint
    // again, so the box widens to fit it.
    box->updateGeometry();
}
