/*
 * Builds a top-level patient search window around its own read-only patient query, which is opened
 * at construction on the patient in the shared list's current row. A search collects each field
 * box's index with its text and hands them to PatientSearch::apply for this window's query. A
 * double click passes the row's patient to PatientSearch::showOnly for the shared list. The field
 * boxes are filled from settings on every show and written back only by Close.
 */
#include "TfrmPatSearch.h"

#include "PatientSearch.h"

#include "core/AppSettings.h"
#include "core/IniFile.h"
#include "core/TfrmGlobals.h"
#include "db/DbError.h"
#include "db/SqlValue.h"
#include "widgets/DbGrid.h"
#include "widgets/Prompts.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace {

// Used as the window title and as the caption of every message box this window shows.
const QString kTitle = QStringLiteral("Patient Search");

} // namespace

// Qt::Window makes the widget a top-level window even when it has a parent; the query runs on the
// shared connection and is bound to one PatID.
TfrmPatSearch::TfrmPatSearch(TfrmGlobals &globals, QWidget *parent)
    : QWidget(parent, Qt::Window),
      m_globals(globals),
      FDQueryPatients(&globals.FDMyCN,
                      QStringLiteral(" Select * From Patients  Where PatID=:PatID "
                                     " Order By PatID "))
{
    setObjectName(QStringLiteral("frmPatSearch"));
    setWindowTitle(kTitle);
    resize(900, 560);
    FDQueryPatients.setReadOnly(true);

    auto *boxes = new QGridLayout;
    // Pair k goes to row k / 2 and to columns (k % 2) * 2 and the one after: k = 0 fills columns 0
    // and 1 of row 0, and k = 3 fills columns 2 and 3 of row 1.
    for (int k = 0; k < pairCount; ++k) {
        m_fieldBoxes[k] = new QComboBox(this);
        m_fieldBoxes[k]->setObjectName(QStringLiteral("CmbLabel%1").arg(k + 1));
        m_fieldBoxes[k]->setMinimumWidth(140);
        m_textBoxes[k] = new QLineEdit(this);
        m_textBoxes[k]->setObjectName(QStringLiteral("txtSrch%1").arg(k + 1));
        boxes->addWidget(m_fieldBoxes[k], k / 2, (k % 2) * 2);
        boxes->addWidget(m_textBoxes[k], k / 2, (k % 2) * 2 + 1);
        connect(m_textBoxes[k], &QLineEdit::returnPressed, this, [this] { Srch(); });
    }
    // Only the text box columns stretch, so extra width goes to the texts while the combo boxes
    // keep their minimum width.
    boxes->setColumnStretch(1, 1);
    boxes->setColumnStretch(3, 1);

    m_search = new QPushButton(QStringLiteral("Search"), this);
    m_search->setObjectName(QStringLiteral("cmdSearch"));
    m_close = new QPushButton(QStringLiteral("Close"), this);
    m_close->setObjectName(QStringLiteral("Button5"));
    auto *buttons = new QVBoxLayout;
    buttons->addWidget(m_search);
    buttons->addWidget(m_close);
    buttons->addStretch(1);

    auto *top = new QHBoxLayout;
    top->addLayout(boxes, 1);
    top->addLayout(buttons);

    m_grid = new DbGrid(this);
    m_grid->setObjectName(QStringLiteral("cxGrid1DBTableView1"));
    m_grid->setDataset(&FDQueryPatients);
    m_grid->setColumns(PatientSearch::gridColumns());
    m_grid->setFindBoxAlwaysShown(true);
    m_grid->setFilterRowVisible(true);
    m_grid->setRowIndicatorVisible(true);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(m_grid, 1);

    connect(m_search, &QPushButton::clicked, this, [this] { Srch(); });
    connect(m_close, &QPushButton::clicked, this, &TfrmPatSearch::Button5Click);
    connect(m_grid->view(), &QTableView::doubleClicked, this,
            [this] { cxGrid1DBTableView1CellDblClick(); });

    // First the current patient of the whole program, alone.
    try {
        FDQueryPatients.setParam(QStringLiteral("PatID"),
                                 globals.FDQueryPatients.value(QStringLiteral("PatID")));
        FDQueryPatients.open();
    } catch (const db::DbError &) {
        // The list stays empty until the first search.
    }
}

TfrmPatSearch::~TfrmPatSearch()
{
    // Members are destroyed before QWidget deletes its children, so without this the grid would
    // outlive the dataset it points at.
    m_grid->setDataset(nullptr); // the list goes before the child widgets
}

void TfrmPatSearch::showEvent(QShowEvent *event)
{
    // The helper takes a vector, so the box pointers are copied into one, and the boxes are
    // refilled from settings every time the window is shown.
    const std::vector<QComboBox *> fieldBoxes(m_fieldBoxes.begin(), m_fieldBoxes.end());
    PatientSearch::fillFieldBoxes(fieldBoxes, AppSettings());
    QWidget::showEvent(event);
}

bool TfrmPatSearch::Srch()
{
    std::vector<PatientSearch::Pair> pairs;
    for (int k = 0; k < pairCount; ++k)
        pairs.push_back({m_fieldBoxes[k]->currentIndex(), m_textBoxes[k]->text()});
    QString why;
    if (PatientSearch::apply(FDQueryPatients, pairs, &why))
        return true;
    Prompts::instance().message(this, QStringLiteral("The search failed; the list is as it was.\n")
                                          + why, kTitle, Prompts::Icon::Critical);
    return false;
}

void TfrmPatSearch::cxGrid1DBTableView1CellDblClick()
{
    bool ok = false;
    // A PatID that does not convert leaves ok false, and the double click then does nothing.
    const qlonglong patId =
        db::SqlValue::toInt(FDQueryPatients.value(QStringLiteral("PatID")), &ok);
    // m_beforePick runs only once the ID has converted, and when it is unset the pick goes ahead.
    if (!ok || (m_beforePick && !m_beforePick()))
        return;
    QString why;
    if (!PatientSearch::showOnly(m_globals, patId, &why)) {
        Prompts::instance().message(this, why, kTitle, Prompts::Icon::Critical);
        return;
    }
    hide();
    Q_EMIT patientChosen(patId);
}

void TfrmPatSearch::Button5Click()
{
    try {
        // A settings error is swallowed so that Close still closes the window.
        AppSettings settings;
        const std::vector<QComboBox *> fieldBoxes(m_fieldBoxes.begin(), m_fieldBoxes.end());
        PatientSearch::storeFieldBoxes(fieldBoxes, settings);
    } catch (const IniFile::Error &) {
        // The boxes simply start as before next time.
    }
    close();
    // close() only hides the window, so deleteLater destroys it once control returns to the event
    // loop.
    deleteLater();
}
