/*
 * Edits one treatment line at a time, working on state it shares by reference with
 * ChartController: the line list FDQueryEdit, SelectedLineID, the canvas and the patient.
 * selectLine narrows the list to a clicked copy's line, fills the boxes from that row and loads up
 * to 21 note choices from SubEdit. CmdSaveClick and CmdDeleteClick need m_boxesLine or a current
 * row: they find the line again, check the past-lines lock, then write or remove it through
 * TreatmentLines. Afterwards they update the canvas and emit signals on the chart. writeEditedLine
 * does the same kind of write for a row edited in the grid, then copies the stored values back
 * into the list.
 */
#include "ChartLineEditor.h"

#include "CanvasModel.h"
#include "ChartController.h"

#include "db/Money.h"
#include "core/LoginContext.h"
#include "core/PastLinesLock.h"
#include "db/Connection.h"
#include "db/DbError.h"
#include "db/SqlValue.h"
#include "db/Statement.h"
#include "widgets/Prompts.h"

#include <QLocale>

#include <algorithm>
#include <limits>

namespace {

// The largest price a line can hold: its total, the price times its teeth, must fit.
constexpr qint64 maxPriceMinor = std::numeric_limits<qint64>::max();

// Digits with a sign and a decimal separator at most: a number, when Money refuses it too big.
bool isPlainNumber(const QString &typed)
{
    // One leading sign is stripped and one separator removed, then only digits may remain.
    // "+12.50" becomes "1250" (true); "12a", "" and "." give false.
    QString digits = typed.trimmed();
    if (digits.startsWith(QLatin1Char('-')) || digits.startsWith(QLatin1Char('+')))
        digits.remove(0, 1);
    // The locale's decimal point is tried before ".", and only the first one found is removed. So
    // "1.2.3" keeps a "." and is no number.
    for (const QString &point : {QLocale().decimalPoint(), QStringLiteral(".")}) {
        const qsizetype at = digits.indexOf(point);
        if (at >= 0) {
            digits.remove(at, point.size());
            break;
        }
    }
    return !digits.isEmpty()
           && std::all_of(digits.cbegin(), digits.cend(), [](QChar c) { return c.isDigit(); });
}

QString textOf(const QVariant &v)
{
    // A null cell becomes an empty string, so a box never shows a null value's text.
    return db::SqlValue::isNull(v) ? QString() : v.toString();
}

} // namespace

// The references bind to the chart's own members, so the chart must outlive this editor. A later
// takePatient is seen through m_patient.
ChartLineEditor::ChartLineEditor(ChartController &chart)
    : FDQuerySubEdit(&chart.connection(),
                     QStringLiteral("Select * From SubEdit Where Code Like :Code")),
      m_chart(chart),
      m_conn(chart.connection()),
      m_canvas(chart.canvas()),
      m_patient(chart.patient()),
      FDQueryEdit(chart.FDQueryEdit),
      SelectedLineID(chart.SelectedLineID)
{
}

void ChartLineEditor::say(const QString &text)
{
    m_chart.say(text);
}

bool ChartLineEditor::selectLine(TMyShape *shape)
{
    // Teeth, markers and selectors carry tags too, which are no line keys.
    if (!shape || shape->LayerID != m_canvas.GetLayerIdByName(QStringLiteral("Treat")))
        return false;
    // Once clearLineBoxes has reset m_boxesLine to 0, a click on the same copy loads the line
    // again.
    if (shape->Tag == SelectedLineID && m_boxesLine == SelectedLineID)
        return false;
    // The chart's SelectedLineID is written through the reference before the list is filtered, so
    // it records the click even when the filter fails.
    SelectedLineID = shape->Tag;
    try {
        // On this early return the boxes and note choices keep their old values and lineSelected
        // is not emitted.
        if (!m_chart.filterToLine(SelectedLineID))
            return true; // a copy of no line: the list shows no row
    } catch (const db::DbError &e) {
        say(e.displayText());
        return true;
    }
    // filterToLine left the clicked line as the current row, and the boxes are read from it.
    loadLineBoxes();

    // The choices are cleared before the query, so a failed query leaves none. lineSelected is
    // still emitted.
    m_noteChoices.clear();
    try {
        FDQuerySubEdit.close();
        FDQuerySubEdit.setParam(QStringLiteral("Code"),
                                textOf(FDQueryEdit.value(QStringLiteral("Code"))));
        FDQuerySubEdit.open();
        // At most maxNoteChoices (21) rows become choices; any further rows are ignored.
        for (int row = 0; row < FDQuerySubEdit.rowCount() && row < maxNoteChoices; ++row) {
            NoteChoice choice;
            choice.text = textOf(FDQuerySubEdit.value(row, QStringLiteral("Notes")));
            bool ok = false;
            const qlonglong hach =
                db::SqlValue::toInt(FDQuerySubEdit.value(row, QStringLiteral("Hach")), &ok);
            // A Hach that is not an integer gives brush style 0, and a clr that is not an integer
            // gives colour 255.
            choice.brushStyle = ok ? int(hach) : 0;
            const qlonglong clr =
                db::SqlValue::toInt(FDQuerySubEdit.value(row, QStringLiteral("clr")), &ok);
            choice.colour = ok ? qint32(clr) : 255;
            m_noteChoices.append(choice);
        }
    } catch (const db::DbError &e) {
        say(e.displayText());
    }
    Q_EMIT m_chart.lineSelected();
    return true;
}

void ChartLineEditor::loadLineBoxes()
{
    // date and noteIndex keep their defaults (an invalid date, -1).
    LineBoxes boxes;
    boxes.plan = textOf(FDQueryEdit.value(QStringLiteral("Plan")));
    boxes.main = textOf(FDQueryEdit.value(QStringLiteral("Main")));
    boxes.sub1 = textOf(FDQueryEdit.value(QStringLiteral("Sub1")));
    boxes.shade = textOf(FDQueryEdit.value(QStringLiteral("MatColor")));
    boxes.price = Money::fromStored(FDQueryEdit.value(QStringLiteral("Price"))).toString();
    boxes.note = textOf(FDQueryEdit.value(QStringLiteral("Note")));
    m_lineBoxes = boxes;
    // This ID ties the boxes to their line; Save uses it to find the line again even if the list
    // has moved since.
    m_boxesLine = db::SqlValue::toInt(FDQueryEdit.value(QStringLiteral("ID")));
}

TreatmentLines ChartLineEditor::lines() const
{
    // A new TreatmentLines is built on each call with the patient's current ID, number and name.
    return TreatmentLines(m_conn, {m_patient.PatID, m_patient.PatNo, m_patient.ChartPatName()});
}

void ChartLineEditor::writeEditedLine(const db::Dataset::AsRead &asRead)
{
    // The new values are read from the list's current row; asRead gives the row as it was read.
    const TreatmentLines::Written written =
        lines().write([this](const QString &column) { return FDQueryEdit.value(column); }, asRead);
    // The row shows what the table holds now: its key, and what the rules filled in.
    db::Statement stored(m_conn, QStringLiteral("Select * From Edit Where ID=:ID"));
    stored.bind({{QStringLiteral("ID"), written.id}});
    // The row is read back by the written ID so that keys and values filled in by the rules show
    // in the list.
    if (stored.next()) {
        for (int c = 0; c < stored.columnCount(); ++c) {
            const QString column = stored.columnName(c);
            const QVariant value = stored.value(c);
            const QVariant shown = FDQueryEdit.value(column);
            // A column is set only when the list has it and its null state or value differs, so
            // unchanged cells are left alone.
            if (FDQueryEdit.hasField(column)
                && (db::SqlValue::isNull(shown) != db::SqlValue::isNull(value) || shown != value))
                FDQueryEdit.setValue(column, value);
        }
    }
    // takeLineWritten reports this flag once and then resets it.
    m_lineWritten = true;
}

void ChartLineEditor::lineCellLeft(const QString &field)
{
    // Field names are matched without regard to case, so "price" counts as "Price".
    const auto is = [&field](const char *name) {
        return field.compare(QLatin1String(name), Qt::CaseInsensitive) == 0;
    };
    const bool givesPrice = is("TotalPrice");
    const bool givesTotal = is("Price") || is("DentCount") || is("Del");
    // Nothing is computed unless the row is being edited (the list is not in Browse state) and has
    // a current row.
    if (!(givesPrice || givesTotal) || FDQueryEdit.currentRow() < 0
        || FDQueryEdit.state() == db::Dataset::State::Browse)
        return;
    // A count that is no whole number of 1 or more gives nothing here: the write says so.
    const std::optional<qint64> count =
        TreatmentLines::countOf(FDQueryEdit.value(QStringLiteral("DentCount")));
    if (!count || *count < 1)
        return;
    const auto amount = [this](const QString &column) {
        const QVariant cell = FDQueryEdit.value(column);
        // An empty or null amount cell is set to 0 in the row first, so the grid shows 0 rather
        // than a blank.
        if (db::SqlValue::isNull(cell) || cell.toString().trimmed().isEmpty())
            FDQueryEdit.setValue(column, 0);
        return Money::fromStored(FDQueryEdit.value(column));
    };
    if (db::SqlValue::isNull(FDQueryEdit.value(QStringLiteral("DentCount"))))
        FDQueryEdit.setValue(QStringLiteral("DentCount"), 1);
    const Money discount = amount(QStringLiteral("Del"));
    const Money total = amount(QStringLiteral("TotalPrice"));
    const Money price = amount(QStringLiteral("Price"));
    // Leaving TotalPrice recomputes Price from the total, discount and count; any other accepted
    // field recomputes TotalPrice.
    if (givesPrice) {
        FDQueryEdit.setValue(QStringLiteral("Price"),
                             TreatmentLines::priceOf(total, discount, *count)->toStored());
    } else {
        FDQueryEdit.setValue(QStringLiteral("TotalPrice"),
                             TreatmentLines::totalOf(price, *count, discount).toStored());
    }
}

bool ChartLineEditor::mayChangeCurrentLine() const
{
    if (!FDQueryEdit.isActive() || FDQueryEdit.currentRow() < 0)
        return false;
    // The decision rests on the clinic's LockAfter24Hours option, the line's Date and the chart's
    // today(), which tests can set.
    return PastLinesLock::mayChange(LoginContext::instance().LockAfter24Hours,
                                    FDQueryEdit.value(QStringLiteral("Date")), m_chart.today());
}

bool ChartLineEditor::keepsToTheLock(const QString &action)
{
    if (mayChangeCurrentLine())
        return true;
    const QDate date = db::SqlValue::toDate(FDQueryEdit.value(QStringLiteral("Date")));
    // A line without a valid date is described as having no date, rather than being given one.
    const QString dated = date.isValid()
                              ? QStringLiteral("is dated %1")
                                    .arg(QLocale().toString(date, QLocale::ShortFormat))
                              : QStringLiteral("has no date");
    say(QStringLiteral("This treatment line %1 and cannot be %2: the clinic's option \"Do not "
                       "change data after 24 hours\" allows changes only on the line's own "
                       "day (%3).")
            .arg(dated, action, QLocale().toString(m_chart.today(), QLocale::ShortFormat)));
    return false;
}

void ChartLineEditor::clearLineBoxes()
{
    m_boxesLine = 0;
    m_lineBoxes = LineBoxes();
    m_noteChoices.clear();
    Q_EMIT m_chart.lineSelected();
}

QString ChartLineEditor::noteAfterSave(const QString &stored, const QString &loaded,
                                       const QString &box, bool chosen, const QString &dateText)
{
    QString added;
    // For example, with stored "A", loaded "A" and date text "D": box "A b" gives "A D b", box "A"
    // gives "A", and box "X" gives "X" because it replaces the note.
    if (chosen)
        added = box.trimmed();
    else if (box.startsWith(loaded))
        added = box.mid(loaded.size()).trimmed();
    else
        return box; // the user rewrote the note itself
    if (added.isEmpty())
        return stored;
    return stored + QLatin1Char(' ') + dateText + QLatin1Char(' ') + added;
}

bool ChartLineEditor::CmdSaveClick(const LineBoxes &boxes)
{
    // Without selectLine having loaded a line, m_boxesLine is 0 and Save refuses.
    if (m_boxesLine <= 0) {
        say(QStringLiteral("Click a treatment on the chart first: the boxes show no treatment "
                           "line to save."));
        return false;
    }
    // The list may have moved since the line was loaded (a refresh, the grid); the boxes belong
    // to their own line. A line typed in the grid is written first.
    try {
        // A pending grid edit is posted before the list is searched, so the search sees the stored
        // row.
        FDQueryEdit.post();
        const bool shown = FDQueryEdit.isActive()
                           && db::SqlValue::toInt(FDQueryEdit.value(QStringLiteral("ID")))
                                  == m_boxesLine;
        // The line is looked for in three places: first the current row, then a locate in the
        // list, and last a filter of the list to that line. Only when all fail is it treated as
        // deleted.
        if (!shown && !FDQueryEdit.locate(QStringLiteral("ID"), m_boxesLine)
            && !m_chart.filterToLine(m_boxesLine)) {
            say(QStringLiteral("The treatment line was deleted; it was not saved."));
            clearLineBoxes();
            return false;
        }
    } catch (const db::DbError &e) {
        say(QStringLiteral("The treatment was not saved.\n%1").arg(e.displayText()));
        return false;
    }
    if (!keepsToTheLock(QStringLiteral("changed")))
        return false;
    const std::optional<Money> price = Money::parse(boxes.price);
    const qlonglong count = db::SqlValue::toInt(FDQueryEdit.value(QStringLiteral("DentCount")));
    // The total must fit in qint64. With 4 teeth, for example, the price's minor units may be at
    // most max/4. A count of 0 skips the division.
    const bool fits = price && (count == 0 || qAbs(price->minor()) <= maxPriceMinor / qAbs(count));
    if (!fits) {
        // If Money parsed the price, or the text is plain digits, the price is reported as too
        // large; otherwise it is reported as not a number.
        say(price || isPlainNumber(boxes.price)
                ? QStringLiteral("The price %1 is too large.").arg(boxes.price.trimmed())
                : QStringLiteral("The price \"%1\" is not a number.").arg(boxes.price));
        return false;
    }
    // An invalid date in the box falls back to the chart's today.
    const QDate date = boxes.date.isValid() ? boxes.date : m_chart.today();
    // A noteIndex outside the current choices counts as typed text.
    const bool chosen = boxes.noteIndex >= 0 && boxes.noteIndex < m_noteChoices.size();

    // The boxes over the line as the list holds it.
    QVariantMap changed{
        {QStringLiteral("Plan"), boxes.plan},
        {QStringLiteral("Note"),
         noteAfterSave(textOf(FDQueryEdit.value(QStringLiteral("Note"))), m_lineBoxes.note,
                       boxes.note, chosen, QLocale().toString(date, QLocale::ShortFormat))},
        {QStringLiteral("Main"), boxes.main},
        {QStringLiteral("Sub1"), boxes.sub1},
        {QStringLiteral("MatColor"), boxes.shade},
        {QStringLiteral("Price"), price->toStored()},
        {QStringLiteral("Date"), db::SqlValue::dateText(date)},
    };
    const std::optional<qint64> teeth =
        TreatmentLines::countOf(FDQueryEdit.value(QStringLiteral("DentCount")));
    const Money discount = Money::fromStored(FDQueryEdit.value(QStringLiteral("Del")));
    // If countOf rejects the count, the plain integer read from DentCount is used for the total
    // instead.
    changed.insert(QStringLiteral("TotalPrice"),
                   TreatmentLines::totalOf(*price, teeth.value_or(count), discount).toStored());
    if (chosen) {
        const NoteChoice &choice = m_noteChoices.at(boxes.noteIndex);
        changed.insert(QStringLiteral("Hach"), choice.brushStyle);
        // A colour of 0 leaves the line's Clr as it was.
        if (choice.colour != 0)
            changed.insert(QStringLiteral("Clr"), choice.colour);
    }
    // Keys in changed override list values without regard to case, so "Clr" replaces the "clr"
    // column.
    const auto row = [this, &changed](const QString &column) {
        for (auto it = changed.cbegin(); it != changed.cend(); ++it) {
            if (it.key().compare(column, Qt::CaseInsensitive) == 0)
                return it.value();
        }
        return FDQueryEdit.value(column);
    };
    // The brush style is taken before the write, from the chosen note or else from the list.
    const qint32 brush = qint32(db::SqlValue::toInt(row(QStringLiteral("Hach"))));
    try {
        // Over the line as the list read it: a change made since elsewhere is not written over.
        lines().write(row, [this](const QString &column) { return FDQueryEdit.value(column); });
    } catch (const db::DbError &e) {
        say(QStringLiteral("The treatment was not saved.\n%1").arg(e.displayText()));
        return false;
    }
    try {
        // If refreshing or finding the line fails, it is ignored: the line is already stored.
        FDQueryEdit.refresh();
        if (FDQueryEdit.locate(QStringLiteral("ID"), m_boxesLine))
            loadLineBoxes();
    } catch (const db::DbError &) {
        // The line is stored; the list shows it at the next refresh.
    }
    // Only a single selected copy is updated: it is unlocked, coloured by the chosen note and
    // given the brush style.
    if (m_canvas.GetSelectedShapesCount() == 1) {
        TMyShape *copy = m_canvas.GetSelectedShape();
        copy->Locked = 0;
        if (chosen) {
            copy->ColorBegin = m_noteChoices.at(boxes.noteIndex).colour;
            copy->ColorEnd = m_noteChoices.at(boxes.noteIndex).colour;
        }
        copy->Brush.Style = brush;
    }
    m_canvas.DeSelectedAllShapesByCode();
    Q_EMIT m_canvas.changed();
    // The boxes show the line as stored, so that the next Save adds only what is typed then.
    Q_EMIT m_chart.lineSelected();
    // The stored price can change the totals, so the balances are read again.
    m_chart.readBalances();
    return true;
}

bool ChartLineEditor::CmdDeleteClick()
{
    if (!FDQueryEdit.isActive() || FDQueryEdit.currentRow() < 0)
        return false;
    // The lock holds whether or not a copy was clicked before.
    if (!keepsToTheLock(QStringLiteral("deleted")))
        return false;
    const qlonglong lineId = db::SqlValue::toInt(FDQueryEdit.value(QStringLiteral("ID")));
    const QString question = QStringLiteral(" Delete Treatment...\r\n")
                             + textOf(FDQueryEdit.value(QStringLiteral("Main"))) + QLatin1Char(' ')
                             + textOf(FDQueryEdit.value(QStringLiteral("Sub1")));
    // If the user declines, nothing is removed and false is returned.
    if (!Prompts::instance().confirm(m_chart.dialogParent(), question))
        return false;
    try {
        lines().remove(lineId);
    } catch (const db::DbError &e) {
        say(QStringLiteral("The treatment was not deleted.\n%1").arg(e.displayText()));
        return false;
    }
    if (m_canvas.GetSelectedShapesCount() == 1) {
        TMyShape *copy = m_canvas.GetSelectedShape();
        // The copy is unlocked, untagged and hidden before DeleteSelectedShapes removes it.
        copy->Locked = 0;
        copy->Tag = 0;
        copy->Visible = 0;
        m_canvas.DeleteSelectedShapes();
    }
    try {
        // Clearing the filter and reopening makes the list show every line again instead of only
        // the deleted one.
        FDQueryEdit.clearFilter();
        FDQueryEdit.close();
        FDQueryEdit.open();
    } catch (const db::DbError &) {
        // DentalCharts reads the list again.
    }
    // The boxes held this line or another one: either way "Save" must not write them now.
    clearLineBoxes();
    // DentalCharts redraws the chart from the reopened list; its result is not used.
    m_chart.DentalCharts();
    return true;
}
