/*
 * Gives account windows a shared layout built in pieces. Callers first add what they need: an
 * optional top "view" box with a doctor combo and a date range, list boxes each holding a grid, an
 * unsaved label and a navigator, and a side column of totals and command buttons. Then one layOut
 * overload runs last; it appends the Close button and installs the top-level layout. The class
 * also creates print/design button pairs with their rights, opens reports inside
 * ErrorReporter::guard, commits and checks the registered CopyGrids when closing, and fills
 * defaults into new payment rows.
 */
#include "AccountFrame.h"

#include "CopyGrid.h"
#include "LedgerGrid.h"
#include "PatientStatement.h"
#include "TotalBoxes.h"

#include "core/ErrorReporter.h"
#include "core/LoginContext.h"
#include "db/Dataset.h"
#include "db/SqlValue.h"
#include "reports/Report.h"
#include "widgets/DateEdit.h"
#include "widgets/DbGrid.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSplitter>
#include <QVBoxLayout>

AccountFrame::AccountFrame(const QString &objectName, const QString &title, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(objectName);
    setWindowTitle(title);
    // The widget is deleted once closed, so no pointer to it stays valid after close.
    setAttribute(Qt::WA_DeleteOnClose);
}

QGroupBox *AccountFrame::viewBox()
{
    // The box is made on first use; layOutBody adds it only if something asked for it.
    if (!m_viewBox) {
        m_viewBox = new QGroupBox(this);
        m_viewRow = new QHBoxLayout(m_viewBox);
    }
    return m_viewBox;
}

QHBoxLayout *AccountFrame::viewRow()
{
    viewBox();
    return m_viewRow;
}

QComboBox *AccountFrame::addDoctorBox()
{
    QHBoxLayout *row = viewRow();
    auto *doctors = new QComboBox(m_viewBox);
    doctors->setObjectName(QStringLiteral("CmbPlan"));
    doctors->setEditable(true);
    doctors->setInsertPolicy(QComboBox::NoInsert);
    doctors->setMinimumWidth(140);
    row->addWidget(new QLabel(QStringLiteral("Treat Dr."), m_viewBox));
    row->addWidget(doctors);
    return doctors;
}

void AccountFrame::makeRangePickers(QWidget *parent)
{
    CmbFDate = new DateEdit(parent);
    CmbLDate = new DateEdit(parent);
    CmbFDate->setObjectName(QStringLiteral("CmbFDate"));
    CmbLDate->setObjectName(QStringLiteral("CmbLDate"));
}

void AccountFrame::addRangeToView()
{
    QHBoxLayout *row = viewRow();
    // The pickers may already exist from an earlier makeRangePickers call with another parent.
    // They are only made here when absent, and addWidget moves them into the view row.
    if (!CmbFDate)
        makeRangePickers(m_viewBox);
    row->addWidget(new QLabel(QStringLiteral("From Date"), m_viewBox));
    row->addWidget(CmbFDate);
    row->addWidget(new QLabel(QStringLiteral("To"), m_viewBox));
    row->addWidget(CmbLDate);
}

DateRange AccountFrame::pickedRange() const
{
    // Requires the pickers to exist, from makeRangePickers or addRangeToView.
    return {CmbFDate->date(), CmbLDate->date()};
}

void AccountFrame::setPickedRange(const DateRange &range)
{
    // Blocks the pickers' signals until the end of scope, so setting the range fires no
    // date-change handlers.
    const QSignalBlocker blockFrom(CmbFDate);
    const QSignalBlocker blockTo(CmbLDate);
    CmbFDate->setValue(range.from);
    CmbLDate->setValue(range.to);
}

void AccountFrame::fillDoctors(QComboBox *box, const QStringList &doctors)
{
    const QSignalBlocker block(box);
    // Keeps the typed text across the clear and refill. Blocked signals hide the in-between empty
    // list from change handlers.
    const QString typed = box->currentText();
    box->clear();
    box->addItems(doctors);
    box->setEditText(typed);
}

DbNavigator::Buttons AccountFrame::editingButtons()
{
    return DbNavigator::First | DbNavigator::Prior | DbNavigator::Next | DbNavigator::Last
           | DbNavigator::Insert | DbNavigator::Delete | DbNavigator::Post | DbNavigator::Cancel;
}

DbNavigator *AccountFrame::makeNavigator(QWidget *parent, DbNavigator::Buttons buttons)
{
    auto *navigator = new DbNavigator(parent);
    navigator->setButtons(buttons);
    return navigator;
}

QWidget *AccountFrame::listBox(const QString &caption)
{
    auto *box = new QWidget(this);
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    if (!caption.isEmpty())
        layout->addWidget(new QLabel(caption, box));
    return box;
}

void AccountFrame::fillList(QWidget *box, DbGrid *grid, QWidget *unsaved, DbNavigator *navigator)
{
    // Relies on box coming from listBox, whose layout is a QVBoxLayout.
    auto *layout = static_cast<QVBoxLayout *>(box->layout());
    // The grid takes all spare height; the unsaved label and navigator sit below it.
    layout->addWidget(grid, 1);
    if (unsaved)
        layout->addWidget(unsaved);
    layout->addWidget(navigator);
}

QVBoxLayout *AccountFrame::side()
{
    // Made without a parent; layOutBody adds it into the body layout.
    if (!m_side)
        m_side = new QVBoxLayout;
    return m_side;
}

void AccountFrame::setTotals(TotalBoxes *totals)
{
    side()->addWidget(totals);
    m_totals = totals;
    // Copies the boxes' field pointers so they can be reached directly from the frame.
    txtTotEditNew = totals->txtTotEditNew;
    txtTotEditOld = totals->txtTotEditOld;
    txtTotDep = totals->txtTotDep;
    txtTotDepOld = totals->txtTotDepOld;
    txtTotDel = totals->txtTotDel;
    txtTotDelOld = totals->txtTotDelOld;
    txtBalance = totals->txtBalance;
    txtOldBalance = totals->txtOldBalance;
}

QPushButton *AccountFrame::addCommand(const QString &caption, const char *name)
{
    auto *command = new QPushButton(caption, this);
    command->setObjectName(QString::fromLatin1(name));
    side()->addWidget(command);
    return command;
}

void AccountFrame::addCommandSpacing(int size)
{
    side()->addSpacing(size);
}

QPushButton *AccountFrame::makeCloseButton(QWidget *parent)
{
    CmdClose = new QPushButton(QStringLiteral("Close"), parent);
    CmdClose->setObjectName(QStringLiteral("CmdClose"));
    connect(CmdClose, &QPushButton::clicked, this, &QWidget::close);
    return CmdClose;
}

void AccountFrame::layOut(std::initializer_list<QWidget *> lists, int larger, SpareHeight spare)
{
    auto *splitter = new QSplitter(Qt::Vertical, this);
    for (QWidget *list : lists)
        splitter->addWidget(list);
    // The list at index larger gets stretch 2; a negative value leaves the splitter's own sizing.
    if (larger >= 0)
        splitter->setStretchFactor(larger, 2);
    auto *body = new QHBoxLayout;
    body->addWidget(splitter, 1);
    layOutBody(body, spare);
}

void AccountFrame::layOut(QLayout *lists, SpareHeight spare)
{
    auto *body = new QHBoxLayout;
    body->addLayout(lists, 1);
    layOutBody(body, spare);
}

void AccountFrame::layOutBody(QHBoxLayout *body, SpareHeight spare)
{
    // With BelowCommands a stretch pushes Close to the bottom of the side column; otherwise a zero
    // stretch keeps it right under the commands.
    side()->addStretch(spare == SpareHeight::BelowCommands ? 1 : 0);
    m_side->addWidget(makeCloseButton(this));
    body->addLayout(m_side);

    // Installs the frame's top-level layout: the view box, if made, above the body, which takes
    // all remaining height.
    auto *layout = new QVBoxLayout(this);
    if (m_viewBox)
        layout->addWidget(m_viewBox);
    layout->addLayout(body, 1);
}

void AccountFrame::showTotals(const Figures &shown, const Figures &old)
{
    m_totals->showFigures(shown, old);
}

void AccountFrame::showTotals(const StatementTotals &totals)
{
    // The fourth figure is the balance computed by StatementTotals, for both the current and the
    // old figures.
    showTotals({totals.treatments, totals.payments, totals.discount, totals.balance()},
               {totals.oldTreatments, totals.oldPayments, totals.oldDiscount,
                totals.oldBalance()});
}

QString AccountFrame::reportPath(const QString &fileName)
{
    // For example, a ReportRoot of "/srv/clinic" and "Bill.rep" give "/srv/clinic/Rep/Bill.rep".
    return QDir(LoginContext::instance().ReportRoot).filePath(QStringLiteral("Rep/") + fileName);
}

PermissionGate::ButtonMapping
AccountFrame::ReportCommands::rights(PermissionGate::ButtonMapping others) const
{
    using Right = PermissionGate::Right;
    // Both the design and the print button are tied to the Print right, appended to the caller's
    // mapping.
    others.push_back({Right::Print, QString::fromUtf8(designName)});
    others.push_back({Right::Print, QString::fromUtf8(printName)});
    return others;
}

std::pair<QPushButton *, QPushButton *>
AccountFrame::makeReportCommands(const ReportCommands &commands, QWidget *parent,
                                 std::function<void()> print, std::function<void()> design)
{
    // Made in the order shown, which is also the order the Tab key goes.
    const auto make = [parent](const char *caption, const char *name) {
        auto *button = new QPushButton(QString::fromUtf8(caption), parent);
        button->setObjectName(QString::fromUtf8(name));
        return button;
    };
    QPushButton *designButton = nullptr;
    if (commands.designFirst)
        designButton = make(commands.designCaption, commands.designName);
    QPushButton *printButton = make(commands.printCaption, commands.printName);
    // With designFirst unset the design button is made after print. Either way the pair is
    // returned print first.
    if (!designButton)
        designButton = make(commands.designCaption, commands.designName);
    connect(printButton, &QPushButton::clicked, this, std::move(print));
    connect(designButton, &QPushButton::clicked, this, std::move(design));
    return {printButton, designButton};
}

std::pair<QPushButton *, QPushButton *>
AccountFrame::addReportCommands(const ReportCommands &commands, std::function<void()> print,
                                std::function<void()> design)
{
    const auto [printButton, designButton] =
        makeReportCommands(commands, this, std::move(print), std::move(design));
    // Adds the buttons to the side column in the same order they were made.
    side()->addWidget(commands.designFirst ? designButton : printButton);
    side()->addWidget(commands.designFirst ? printButton : designButton);
    return {printButton, designButton};
}

void AccountFrame::previewReport(const ReportFiller &fill)
{
    // The report is filled and previewed inside the guard, with this frame as the parent.
    ErrorReporter::guard(this, [&] {
        reports::Report report;
        fill(report);
        report.preview(this);
    });
}

void AccountFrame::designReport(const ReportFiller &fill)
{
    ErrorReporter::guard(this, [&] {
        reports::Report report;
        fill(report);
        report.design(this);
    });
}

void AccountFrame::checkOnClose(std::initializer_list<CopyGrid *> lists)
{
    // Replaces any lists registered before.
    m_closeChecked.assign(lists);
}

void AccountFrame::postTyping()
{
    // Each list commits in its own guard call.
    for (CopyGrid *list : m_closeChecked)
        ErrorReporter::guard(this, [list] { list->commit(); });
}

void AccountFrame::closeEvent(QCloseEvent *event)
{
    // When mayReload returns false the close is ignored and the window stays open.
    if (CopyGrid::mayReload(m_closeChecked, this, QStringLiteral("close the window")))
        event->accept();
    else
        event->ignore();
}

AccountFrame::PaymentsList AccountFrame::addPaymentsList(QWidget *box, db::Connection &conn,
                                                         std::function<PaymentOwner()> owner)
{
    PaymentsList list;
    list.grid = new DbGrid(box);
    list.grid->setObjectName(QStringLiteral("cxGrid1"));
    // Posted is a locked check column. ID, PatID, MainID and ClrIndx are hidden and locked. Dep
    // and Del are summed but hidden.
    list.grid->setColumns({
        GridColumn::of(QStringLiteral("Date"), QStringLiteral("Date"), 95).date(),
        GridColumn::of(QStringLiteral("Wit"), QStringLiteral("Payment"), 90).money().sum(),
        GridColumn::of(QStringLiteral("No"), QStringLiteral("Reciept"), 80),
        GridColumn::of(QStringLiteral("Note"), QStringLiteral("Note"), 200),
        // Shows the stored period; a payment is closed elsewhere, never by a tick here.
        GridColumn::of(QStringLiteral("Posted"), QStringLiteral("Posted"), 60).check().locked(),
        GridColumn::of(QStringLiteral("ID")).hidden().locked(),
        GridColumn::of(QStringLiteral("Dep"), QStringLiteral("المقبوض")).money().sum().hidden(),
        GridColumn::of(QStringLiteral("Del"), QStringLiteral("الحسم")).money().sum().hidden(),
        GridColumn::of(QStringLiteral("AccName")).hidden(),
        GridColumn::of(QStringLiteral("PatName")).hidden(),
        GridColumn::of(QStringLiteral("DrNo")).hidden(),
        GridColumn::of(QStringLiteral("PatID")).hidden().locked(),
        GridColumn::of(QStringLiteral("MainID")).hidden().locked(),
        GridColumn::of(QStringLiteral("ClrIndx")).hidden().locked(),
        GridColumn::of(QStringLiteral("Date1")).date().hidden(),
    });
    list.rows = new LedgerGrid(conn, list.grid, this);
    list.navigator = makeNavigator(box);
    list.rows->attachNavigator(list.navigator);
    LedgerGrid *payments = list.rows;
    // owner is called at each new row, so the owner shown at that moment is used. The handler does
    // nothing unless the rows are inserting. Both MainID and ClrIndx get int(shown.kind); Date and
    // Date1 both get today's date as text.
    payments->setDefaults([payments, owner = std::move(owner)](db::Dataset &) {
        db::Dataset *rows = payments->rows();
        if (!rows || rows->state() != db::Dataset::State::Insert)
            return;
        const PaymentOwner shown = owner();
        const QString today = db::SqlValue::dateText(QDate::currentDate());
        rows->setValue(QStringLiteral("PatID"), shown.id);
        rows->setValue(QStringLiteral("Date"), today);
        rows->setValue(QStringLiteral("Date1"), today);
        rows->setValue(QStringLiteral("AccName"), shown.name);
        rows->setValue(QStringLiteral("PatName"), shown.fullName);
        rows->setValue(QStringLiteral("Checked"), 0);
        rows->setValue(QStringLiteral("Posted"), 0);
        rows->setValue(QStringLiteral("DrNo"), shown.name);
        rows->setValue(QStringLiteral("MainID"), int(shown.kind));
        rows->setValue(QStringLiteral("ClrIndx"), int(shown.kind));
    });
    // The unsaved label sits between the grid and the navigator.
    fillList(box, list.grid, payments->makeUnsavedLabel(box), list.navigator);
    return list;
}

void AccountFrame::loadPayments(LedgerGrid *payments, const SqlQuery &query,
                                const PaymentOwner &owner)
{
    // Only empty fields are filled. The doctor falls back to the owner's short name, not the full
    // name; for example, a row with no doctor gets owner.name.
    payments->load(query, {owner.kind, owner.id},
                   [name = owner.name, fullName = owner.fullName](LedgerEntry &row) {
                       if (row.accountName.isEmpty())
                           row.accountName = name;
                       if (row.ownerName.isEmpty())
                           row.ownerName = fullName;
                       if (row.doctor.isEmpty())
                           row.doctor = name;
                   });
}
