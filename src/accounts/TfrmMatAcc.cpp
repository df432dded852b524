/*
 * Shows one distributor's material lines and payments for a picked date range, limited to the new
 * period, the old one or both, with totals for both periods. The constructor opens the read-only
 * distributor query, builds the widgets on it and calls DoView. DoView asks CopyGrid::mayReload
 * before it replaces any rows, loads both lists through DistributorAccount and records in m_ordId,
 * m_shownRange and m_shownOption what it loaded, so that a refused reload can put the controls
 * back. In the lines grid, leaving a quantity, price or discount column recomputes TotPrice and
 * posts the row. A changed code or name fills the line from an earlier purchase, with m_filling
 * keeping those writes from counting as typing.
 */
#include "TfrmMatAcc.h"
#include "TotalBoxes.h"
#include "PrintedTotals.h"

#include "CopyGrid.h"
#include "LedgerGrid.h"
#include "MaterialLines.h"

#include "core/ErrorReporter.h"
#include "core/TfrmGlobals.h"
#include "widgets/RowNumberHeader.h"
#include "db/DbError.h"
#include "db/SqlValue.h"
#include "reports/Report.h"
#include "widgets/ChoiceDialog.h"
#include "widgets/DateEdit.h"
#include "widgets/DbGrid.h"
#include "widgets/DbNavigator.h"
#include "widgets/LookupCombo.h"
#include "widgets/Prompts.h"

#include <QButtonGroup>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScopedValueRollback>
#include <QSignalBlocker>
#include <QTableView>

namespace {

// Formats the date with db::SqlValue::dateText, the form the Date cell of a new line is given by
// fillLineDefaults.
QString today()
{
    return db::SqlValue::dateText(QDate::currentDate());
}

// Leaving one of these columns works out the line's total and writes the line.
bool entersTotal(const QString &field)
{
    // Built once, on the first call; the match ignores case, so a column named "TOTIN" counts as
    // well.
    static const QStringList fields = {QStringLiteral("totIn"), QStringLiteral("totout"),
                                       QStringLiteral("UnitPrice"), QStringLiteral("Del")};
    return fields.contains(field, Qt::CaseInsensitive);
}

} // namespace

// The default chooseName opens a ChoiceDialog titled "Search"; a test can replace it before a
// lookup runs.
TfrmMatAcc::TfrmMatAcc(QWidget *parent)
    : AccountFrame(QStringLiteral("frmMatAcc"), QStringLiteral("Distributer Account"), parent),
      chooseName([](QWidget *parent, const QStringList &names) {
          return ChoiceDialog::choose(parent, QStringLiteral("Search"), names);
      }),
      FDQueryOrders(&TfrmGlobals::required().FDMyCN,
                    QStringLiteral("Select * From Orders Order By ID")),
      m_conn(TfrmGlobals::required().FDMyCN)
{
    // The query is opened before buildWindow because the combo is built on it and
    // showDistributorInCombo reads its current row.
    FDQueryOrders.setReadOnly(true);
    FDQueryOrders.open();
    buildWindow();
    showDistributorInCombo();
    const QDate now = QDate::currentDate();
    // The range starts at the earliest line date when that is valid and before today, otherwise
    // today. With no lines, or only lines dated after today, the range is today to today.
    const QDate first = DistributorAccount::firstLineDate(m_conn);
    setPickedRange({first.isValid() && first < now ? first : now, now});
    // This first load covers the distributor the query is on and the New view that buildWindow
    // checked.
    DoView();
}

TfrmMatAcc::~TfrmMatAcc()
{
    // Anything still being typed goes to postTyping before the lists go away.
    postTyping();
}

void TfrmMatAcc::buildWindow()
{
    // --- the distributor, the view and the range
    QGroupBox *viewBox = this->viewBox();
    QHBoxLayout *viewRow = this->viewRow();
    cmbOrders = new LookupCombo(&FDQueryOrders, QStringLiteral("ID"),
                                QStringLiteral("OrderName"), viewBox);
    cmbOrders->setObjectName(QStringLiteral("cmbOrders"));
    cmbOrders->setMinimumWidth(160);
    // Choosing in the combo moves the query and reloads through chooseDistributor, which skips
    // keys the query cannot locate.
    connect(cmbOrders, &LookupCombo::valueChanged, this, &TfrmMatAcc::chooseDistributor);
    viewRow->addWidget(new QLabel(QStringLiteral("Distebuter Name"), viewBox));
    viewRow->addWidget(cmbOrders);
    viewRow->addSpacing(12);

    auto *views = new QButtonGroup(this);
    Opt0 = new QRadioButton(QStringLiteral("New Sales"), viewBox);
    Opt1 = new QRadioButton(QStringLiteral("Old Sales"), viewBox);
    RadioButton1 = new QRadioButton(QStringLiteral("View All"), viewBox);
    const std::pair<QRadioButton *, const char *> options[] = {
        {Opt0, "Opt0"}, {Opt1, "Opt1"}, {RadioButton1, "RadioButton1"}};
    for (const auto &[option, name] : options) {
        option->setObjectName(QString::fromLatin1(name));
        views->addButton(option);
        viewRow->addWidget(option);
        // A click reloads at once; ErrorReporter::guard reports a failure instead of letting it
        // leave the slot.
        connect(option, &QRadioButton::clicked, this,
                [this] { ErrorReporter::guard(this, [this] { DoView(); }); });
    }
    // New is checked before the first DoView, so the window opens on the open period.
    Opt0->setChecked(true);
    viewRow->addSpacing(12);

    addRangeToView();
    // Each picker reloads on its own change, so setting both ends can load twice.
    for (DateEdit *picker : {CmbFDate, CmbLDate})
        connect(picker, &QDateEdit::dateChanged, this,
                [this] { ErrorReporter::guard(this, [this] { DoView(); }); });
    viewRow->addStretch();

    // --- material lines
    QWidget *linesBox = listBox(QStringLiteral("Materials"));
    m_linesGrid = new DbGrid(linesBox);
    m_linesGrid->setObjectName(QStringLiteral("cxGrid2"));
    m_linesGrid->setColumns({
        GridColumn::of(QStringLiteral("Date"), QStringLiteral("Date"), 88).date(),
        GridColumn::of(QStringLiteral("MatNo"), QStringLiteral("Code"), 70),
        GridColumn::of(QStringLiteral("MatName"), QStringLiteral("Mat. Name"), 140),
        GridColumn::of(QStringLiteral("unit"), QStringLiteral("Unit"), 60),
        GridColumn::of(QStringLiteral("totIn"), QStringLiteral("Qnty IN"), 58).number().sum(),
        GridColumn::of(QStringLiteral("totout"), QStringLiteral("Qnty Out"), 60).number().sum(),
        GridColumn::of(QStringLiteral("UnitPrice"), QStringLiteral("Unit Price"), 75).number(),
        GridColumn::of(QStringLiteral("Del"), QStringLiteral("Desc"), 65).money().sum(),
        GridColumn::of(QStringLiteral("TotPrice"), QStringLiteral("Total Amt."), 85)
            .money().sum(),
        GridColumn::of(QStringLiteral("ExpDate"), QStringLiteral("Exp. Date"), 90).date(),
        GridColumn::of(QStringLiteral("rem"), QStringLiteral("Note"), 90),
        GridColumn::of(QStringLiteral("Posted"), QStringLiteral("Posted"), 55).check(),
        GridColumn::of(QStringLiteral("id")).hidden().locked(),
        GridColumn::of(QStringLiteral("Qnty"), QStringLiteral("الكمية")).number().hidden(),
        GridColumn::of(QStringLiteral("OrdID")).hidden().locked(),
        GridColumn::of(QStringLiteral("OrderName")).hidden(),
        GridColumn::of(QStringLiteral("Checked")).check().hidden(),
    });
    new RowNumberHeader(m_linesGrid->view());
    // The lines copy is keyed by "id"; the hooks set below decide how rows are written, removed,
    // defaulted and named.
    m_lines = new CopyGrid(m_conn, m_linesGrid, QStringLiteral("id"), this);
    // The writer gets the row as edited and as first read, so MaterialLines can compare the two
    // when it writes.
    m_lines->setWriter([this](const CopyGrid::Row &row, const CopyGrid::Row &asRead) {
        return MaterialLines(m_conn).write(row, asRead);
    });
    m_lines->setRemover([this](qlonglong id) { MaterialLines(m_conn).remove(id); });
    m_lines->setDefaults([this](db::Dataset &rows) { fillLineDefaults(rows); });
    // A row is named by its date and material name, with "-" for a missing date; simplified()
    // trims a blank name, so an undated, unnamed row reads "-".
    m_lines->setDescriber([](const CopyGrid::Row &row) {
        const QDate date = db::SqlValue::toDate(row(QStringLiteral("Date")));
        return QStringLiteral("%1 %2")
            .arg(date.isValid() ? DateEdit::toText(date) : QStringLiteral("-"),
                 row(QStringLiteral("MatName")).toString())
            .simplified();
    });
    // A new row is appended past the last one only while rows are loaded and LedgerGrid::hasDate
    // accepts them.
    m_linesGrid->setAppendOnLastRow(true, [this] {
        return m_lines->rows() && LedgerGrid::hasDate(*m_lines->rows());
    });
    m_linesNavigator = makeNavigator(linesBox);
    m_lines->attachNavigator(m_linesNavigator);
    // A written line changes the distributor's totals, so DoSum reads them again.
    connect(m_lines, &CopyGrid::written, this,
            [this] { ErrorReporter::guard(this, [this] { DoSum(); }); });
    // currentChanged gives both the cell left and the cell entered, which onColumnLeft needs to
    // tell which column was left.
    connect(m_linesGrid->view()->selectionModel(), &QItemSelectionModel::currentChanged, this,
            &TfrmMatAcc::onColumnLeft);
    fillList(linesBox, m_linesGrid, m_lines->makeUnsavedLabel(linesBox), m_linesNavigator);

    // --- payments
    QWidget *paymentsBox = listBox(QStringLiteral("Payments"));
    // The owner is asked for each time it is needed, so a new payment is named for the distributor
    // shown at that moment.
    const PaymentsList payments =
        addPaymentsList(paymentsBox, m_conn, [this] { return shownDistributor(); });
    m_paymentsGrid = payments.grid;
    m_payments = payments.rows;
    m_paymentsNavigator = payments.navigator;
    connect(m_payments, &LedgerGrid::written, this,
            [this] { ErrorReporter::guard(this, [this] { DoSum(); }); });
    // Rows other windows write (the cash book, the day book) are shown as written.
    m_payments->followWrites(QStringLiteral("Accounts"));
    m_lines->followWrites(QStringLiteral("Mat"));
    // The cast gives the initializer list one element type: LedgerGrid converts to its CopyGrid
    // base.
    for (CopyGrid *grid : {static_cast<CopyGrid *>(m_payments), m_lines})
        connect(grid, &CopyGrid::rowsReread, this,
                [this] { ErrorReporter::guard(this, [this] { DoSum(); }); });

    // --- the totals: the open period beside the closed one
    setTotals(new TotalBoxes(QStringLiteral("Total Sales"), QStringLiteral("Descount"), this,
                             QStringLiteral("New"), QStringLiteral("Old")));

    // --- the commands
    CmdNew = addCommand(QStringLiteral("Add Ditributer"), "CmdNew");
    // Both lists are checked for unsaved rows when the window closes.
    cmdDelete = addCommand(QStringLiteral("Delete Ditributer"), "cmdDelete");
    std::tie(CmdPrint, CmdDesign) = addReportCommands(
        kReport, [this] { CmdPrintClick(); }, [this] { CmdDesignClick(); });
    connect(CmdNew, &QPushButton::clicked, this, &TfrmMatAcc::CmdNewClick);
    connect(cmdDelete, &QPushButton::clicked, this, &TfrmMatAcc::cmdDeleteClick);
    checkOnClose({m_lines, m_payments});

    layOut({linesBox, paymentsBox}, 0);
}

db::Dataset *TfrmMatAcc::FDMemTableDep() const
{
    return m_payments->rows();
}

db::Dataset *TfrmMatAcc::FDMemTableEdit() const
{
    return m_lines->rows();
}

// Reads the field from the distributor query's current row, which may no longer be the one the
// lists show.
QString TfrmMatAcc::distributorText(const QString &field) const
{
    return FDQueryOrders.value(field).toString();
}

void TfrmMatAcc::showDistributorInCombo()
{
    // The blocker keeps valueChanged from reaching chooseDistributor, which would otherwise start
    // another DoView.
    const QSignalBlocker block(cmbOrders);
    cmbOrders->setValue(FDQueryOrders.value(QStringLiteral("ID")));
}

// A key the query cannot locate leaves both the query and the lists as they are.
void TfrmMatAcc::chooseDistributor(const QVariant &key)
{
    ErrorReporter::guard(this, [&] {
        if (!FDQueryOrders.locate(QStringLiteral("ID"), key))
            return;
        DoView();
    });
}

void TfrmMatAcc::DoView()
{
    // chosen is the query's current row, which the combo or reopenDistributors has just moved, not
    // yet m_ordId.
    const qlonglong chosen = db::SqlValue::toInt(FDQueryOrders.value(QStringLiteral("ID")));
    const QString action = chosen != m_ordId ? QStringLiteral("show another distributor")
                                             : QStringLiteral("reload the lists");
    // The action text tells the user whether keeping unsaved rows stops a change of distributor or
    // only a reload. If they keep them, the controls go back to what the lists show.
    if (!CopyGrid::mayReload({m_lines, m_payments}, this, action)) {
        showShownView();
        return;
    }
    const DistributorAccount account(m_conn, chosen);
    const DateRange range = pickedRange();
    // A nullopt period, when "View All" is checked, asks for both periods.
    std::optional<PostState> period;
    if (Opt0->isChecked())
        period = PostState::New;
    else if (Opt1->isChecked())
        period = PostState::Old;
    // Everything recorded from here on describes the loaded lists. DoSum, shownDistributor and new
    // lines all read these fields, not the controls.
    m_ordId = account.distributorId();
    m_orderName = distributorText(QStringLiteral("OrderName"));
    m_orderFullName = distributorText(QStringLiteral("FullName"));
    m_shownRange = range;
    for (QRadioButton *option : {Opt0, Opt1, RadioButton1}) {
        if (option->isChecked())
            m_shownOption = option;
    }
    loadPayments(m_payments, account.paymentsQuery(period, range), shownDistributor());
    m_lines->load(account.linesQuery(period, range));
    // The freshly loaded code and name are the baseline, so onLineChanged does not take them for
    // typing.
    rememberTyped();
    // With no distributor (id 0 or below) both lists are read-only, so no row can be written
    // without an owner.
    const bool hasDistributor = m_ordId > 0;
    m_payments->rows()->setReadOnly(!hasDistributor);
    m_lines->rows()->setReadOnly(!hasDistributor);
    // Insert follows at once whether there is a distributor to write rows for.
    m_paymentsNavigator->updateButtons();
    m_linesNavigator->updateButtons();
    // The dataset signals are connected on the first load only; connecting on every reload would
    // call each slot once more per reload.
    if (!m_followingLines) {
        // Watches what is typed into Code and Mat. Name, for the lookups.
        m_followingLines = true;
        connect(m_lines->rows(), &db::Dataset::rowChanged, this, &TfrmMatAcc::onLineChanged);
        // Moving to another row takes a new baseline, except while a lookup is filling the line.
        connect(m_lines->rows(), &db::Dataset::currentChanged, this, [this] {
            if (!m_filling && m_lines->rows()->currentRow() != m_typedRow)
                rememberTyped();
        });
    }
    DoSum();
}

void TfrmMatAcc::showShownView()
{
    // The query is put back only when a distributor was shown; with none, it stays where it is.
    if (m_ordId > 0)
        FDQueryOrders.locate(QStringLiteral("ID"), m_ordId);
    showDistributorInCombo();
    setPickedRange(m_shownRange);
    if (m_shownOption)
        m_shownOption->setChecked(true);
}

void TfrmMatAcc::DoSum()
{
    // The totals come from the tables for m_ordId and m_shownRange, not from the grid rows. The
    // first set fills the New boxes and the second the Old ones, whichever view is listed.
    const DistributorTotals totals = DistributorAccount(m_conn, m_ordId).totals(m_shownRange);
    showTotals({totals.materials, totals.payments, totals.discount, totals.balance()},
               {totals.oldMaterials, totals.oldPayments, totals.oldDiscount, totals.oldBalance()});
}

AccountFrame::PaymentOwner TfrmMatAcc::shownDistributor() const
{
    return {LedgerKind::Distributor, m_ordId, m_orderName, m_orderFullName};
}

// A new line belongs to the shown distributor, is dated today and starts not checked and not
// posted.
void TfrmMatAcc::fillLineDefaults(db::Dataset &rows)
{
    rows.setValue(QStringLiteral("OrdID"), m_ordId);
    rows.setValue(QStringLiteral("OrderName"), m_orderName);
    rows.setValue(QStringLiteral("Date"), today());
    rows.setValue(QStringLiteral("Checked"), 0);
    rows.setValue(QStringLiteral("Posted"), 0);
}

void TfrmMatAcc::onColumnLeft(const QModelIndex &current, const QModelIndex &previous)
{
    // A move within one column, or from or to no cell, is a change of row, not a column left, and
    // does nothing here.
    if (!previous.isValid() || !current.isValid() || current.column() == previous.column())
        return;
    const GridColumn *left = m_linesGrid->column(previous.column());
    db::Dataset *rows = m_lines->rows();
    if (!left || !rows || !entersTotal(left->field) || rows->currentRow() < 0)
        return;
    ErrorReporter::guard(this, [&] {
        const QVariant total = MaterialLines::lineTotal(rows->value(QStringLiteral("totIn")),
                                                        rows->value(QStringLiteral("totout")),
                                                        rows->value(QStringLiteral("UnitPrice")));
        // TotPrice is set only when it differs from the computed total in null-ness or as Money. A
        // stored 10 against a computed 10.00 is equal and leaves the row unedited.
        const QVariant stored = rows->value(QStringLiteral("TotPrice"));
        if (db::SqlValue::isNull(total) != db::SqlValue::isNull(stored)
            || Money::fromStored(total) != Money::fromStored(stored))
            rows->setValue(QStringLiteral("TotPrice"), total);
    });
    // The line is written as one of these columns is left, so the totals follow at once; a new
    // line nobody has typed in yet stays until something is typed.
    if (rows->state() != db::Dataset::State::Browse && !m_lines->isUntyped(rows->currentRow()))
        m_linesGrid->post();
}

// With no dataset or no current row the baseline is row -1 with empty code and name.
void TfrmMatAcc::rememberTyped()
{
    const db::Dataset *rows = m_lines->rows();
    m_typedRow = rows ? rows->currentRow() : -1;
    m_typedCode = m_typedRow >= 0 ? rows->value(QStringLiteral("MatNo")).toString() : QString();
    m_typedName = m_typedRow >= 0 ? rows->value(QStringLiteral("MatName")).toString()
                                  : QString();
}

// Changes made while m_filling is set, or to a row that is not current, are ignored.
void TfrmMatAcc::onLineChanged(int row)
{
    db::Dataset *rows = m_lines->rows();
    if (m_filling || !rows || row != rows->currentRow())
        return;
    // The first change seen on a newly entered row only takes the baseline; no lookup runs.
    if (row != m_typedRow) {
        rememberTyped();
        return;
    }
    const QString code = rows->value(QStringLiteral("MatNo")).toString();
    const QString name = rows->value(QStringLiteral("MatName")).toString();
    // When both the code and the name changed, only the code is looked up.
    const bool codeTyped = code != m_typedCode;
    const bool nameTyped = name != m_typedName;
    m_typedCode = code;
    m_typedName = name;
    if (codeTyped)
        lookUpCode();
    else if (nameTyped)
        lookUpName();
}

namespace {

// The found line gives the price and unit, and the line is set to a quantity of 1 in and 0 out.
// TotPrice is not set here; onColumnLeft works it out when a total column is left.
void fillFrom(db::Dataset &rows, const MaterialMatch &match, const QVariant &ordId,
              const QString &orderName)
{
    rows.setValue(QStringLiteral("UnitPrice"), match.unitPrice);
    rows.setValue(QStringLiteral("unit"), match.unit);
    rows.setValue(QStringLiteral("Qnty"), 1);
    rows.setValue(QStringLiteral("totIn"), 1);
    rows.setValue(QStringLiteral("totout"), 0);
    rows.setValue(QStringLiteral("OrdID"), ordId);
    rows.setValue(QStringLiteral("OrderName"), orderName);
    rows.setValue(QStringLiteral("MatNo"), match.code);
    rows.setValue(QStringLiteral("MatName"), match.name);
}

} // namespace

// No current row, or no match for the code under this distributor, leaves the line as typed.
void TfrmMatAcc::lookUpCode()
{
    db::Dataset *rows = m_lines->rows();
    if (!rows || rows->currentRow() < 0)
        return;
    ErrorReporter::guard(this, [&] {
        const auto match = MaterialLines(m_conn).findByCode(
            rows->value(QStringLiteral("MatNo")).toString(), distributorId());
        if (!match)
            return;
        // The rollback sets m_filling only for the fill and clears it when the scope ends, even if
        // a write throws, so onLineChanged ignores the lookup's own writes.
        const QScopedValueRollback guard(m_filling, true);
        fillFrom(*rows, *match, m_ordId, m_orderName);
        // The filled code and name become the baseline, so they are not looked up again.
        rememberTyped();
    });
}

// No name containing the typed text changes nothing, and a single name fills the line at once.
// Only two or more names open the chooser.
void TfrmMatAcc::lookUpName()
{
    db::Dataset *rows = m_lines->rows();
    if (!rows || rows->currentRow() < 0)
        return;
    ErrorReporter::guard(this, [&] {
        const QString typed = rows->value(QStringLiteral("MatName")).toString();
        const MaterialNames found = MaterialLines(m_conn).namesContaining(typed, distributorId());
        if (found.names.isEmpty())
            return;
        const int row = rows->currentRow();
        if (found.names.size() == 1) {
            fillNamed(row, found.names.first(), found.ordId);
            return;
        }
        // Asked once the typed cell is in: a dialog opened while the grid commits the cell
        // would take the editor away under it.
        QMetaObject::invokeMethod(
            this,
            [this, found, row, typed] {
                // Between the queued call and the user's choice the user may move to another row
                // or retype the name. The check runs before and after the dialog, and a stale
                // choice is dropped.
                const auto stillTyped = [&] {
                    const db::Dataset *rows = m_lines->rows();
                    return rows && rows->currentRow() == row
                           && rows->value(QStringLiteral("MatName")).toString() == typed;
                };
                if (!stillTyped())
                    return;
                const std::optional<QString> chosen = chooseName(this, found.names);
                if (chosen && stillTyped())
                    fillNamed(row, *chosen, found.ordId);
            },
            Qt::QueuedConnection);
    });
}

// The row must still be current, because the fill writes through the dataset's current row.
void TfrmMatAcc::fillNamed(int row, const QString &name, std::optional<qlonglong> ordId)
{
    db::Dataset *rows = m_lines->rows();
    if (!rows || rows->currentRow() != row)
        return;
    ErrorReporter::guard(this, [&] {
        const auto match = MaterialLines(m_conn).latestNamed(name, ordId);
        if (!match)
            return;
        const QScopedValueRollback guard(m_filling, true);
        fillFrom(*rows, *match, m_ordId, m_orderName);
        rememberTyped();
    });
}

void TfrmMatAcc::reopenDistributors(qlonglong show)
{
    // Closing and reopening rereads the list of distributors, so an added or removed one shows in
    // the combo.
    FDQueryOrders.close();
    FDQueryOrders.open();
    // Only a positive id is located; for 0 the query stays wherever the reopen leaves it.
    if (show > 0)
        FDQueryOrders.locate(QStringLiteral("ID"), show);
    showDistributorInCombo();
}

void TfrmMatAcc::CmdNewClick()
{
    const std::optional<QString> name = Prompts::instance().inputText(
        this, QStringLiteral("Input Distributer Name "), QStringLiteral("اAdd Distributer"),
        QStringLiteral("Distributer 2"));
    // Cancel, or an emptied box, adds nothing.
    if (!name || name->trimmed().isEmpty())
        return;
    ErrorReporter::guard(this, [&] {
        // shown is read before the add. If a distributor was shown, the window stays on it; with
        // none (0), the window moves to the new id, and DoView then loads it.
        const qlonglong shown = distributorId();
        const qlonglong id = DistributorAccount::addDistributor(m_conn, name->trimmed());
        Prompts::instance().message(this, QStringLiteral("  Done :"));
        reopenDistributors(shown > 0 ? shown : id);
        if (shown <= 0)
            DoView();
    });
}

void TfrmMatAcc::cmdDeleteClick()
{
    // With no distributor shown there is nothing to delete.
    const qlonglong id = distributorId();
    if (id <= 0)
        return;
    const std::optional<QString> answer = Prompts::instance().inputText(
        this, QStringLiteral("Ditributer  Name  "), QStringLiteral(" Delete Distributer "),
        QString::number(id));
    // Any non-blank answer continues to the confirmation, which names the distributor in the
    // combo.
    if (!answer || answer->trimmed().isEmpty())
        return;
    const QString question =
        QStringLiteral(" Delete Distributer Card Will Delete All Distributer Works ...\r\n")
        + cmbOrders->currentText();
    if (!Prompts::instance().confirm(this, question))
        return;
    ErrorReporter::guard(this, [&] {
        DistributorAccount::removeDistributor(m_conn, id);
        Prompts::instance().message(this, QStringLiteral("    - Done -   :"));
        // The query is reopened without a row to locate, and DoView then loads whichever
        // distributor it is on.
        reopenDistributors(0);
        // The deleted distributor's lines must not stay on show as if they were still there.
        DoView();
    });
}

QString TfrmMatAcc::templatePath()
{
    // FormID 4001 gives "4001.fr3", which reportPath resolves.
    return reportPath(QStringLiteral("%1.fr3").arg(FormID));
}

void TfrmMatAcc::prepareReport(reports::Report &report)
{
    // notePrint runs first, with both lists, before the template and data are loaded.
    CopyGrid::notePrint({m_lines, m_payments}, this);
    report.loadFromFile(templatePath());
    db::Dataset &school = TfrmGlobals::required().FDQuerySchool;
    const QString logo = school.value(QStringLiteral("SchoolLogo")).toString();
    // The logo is set only when the clinic row names one; otherwise the template's picture is left
    // alone.
    if (!logo.isEmpty())
        report.setPicture(QStringLiteral("Picture2"), logo);
    // The datasets are the printed copies of the rows, bound under the names the template uses.
    db::Dataset *printedPayments = m_payments->printedRows(&report);
    report.setDataset(QStringLiteral("frxDBDatasetAcc"), printedPayments);
    db::Dataset *printedLines = m_lines->printedRows(&report);
    report.setDataset(QStringLiteral("frxDBDatasetMat"), printedLines);
    report.setDataset(QStringLiteral("frxDBDatasetClinic"), &school);
    report.setMemoText(QStringLiteral("MemoOrderName"), m_orderName);
    // The period printed is the range the lists were loaded for, not what the pickers show now.
    report.setMemoText(QStringLiteral("MemoPeriod"),
                       DateEdit::toText(m_shownRange.from) + QStringLiteral(" - ")
                           + DateEdit::toText(m_shownRange.to));
    // The totals of the rows printed: the boxes show the open period beside the closed one
    // whatever view is listed.
    PrintedTotals::of(*printedLines, QStringLiteral("TotPrice"), *printedPayments,
                      QStringLiteral("Wit"))
        .fillMemos(report);
}

void TfrmMatAcc::CmdPrintClick()
{
    // Print and design share prepareReport, so the designer sees the same data as the preview.
    previewReport([this](reports::Report &report) { prepareReport(report); });
}

void TfrmMatAcc::CmdDesignClick()
{
    designReport([this](reports::Report &report) { prepareReport(report); });
}
