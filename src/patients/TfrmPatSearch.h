#pragma once

#include "db/Dataset.h"

#include <QWidget>
#include <array>
#include <functional>

class DbGrid;
class QComboBox;
class QLineEdit;
class QPushButton;
class TfrmGlobals;

// The patient search window: four field/text pairs over a list of its own, which first shows
// the current patient alone. A double click on a row narrows the shared patient list to that
// patient, hides this window and asks for a patient card (patientChosen). "Close" stores the
// field boxes as [Srch] Cmb1..Cmb4 and destroys the window.
class TfrmPatSearch : public QWidget
{
    Q_OBJECT
public:
    static constexpr int pairCount = 4;

    explicit TfrmPatSearch(TfrmGlobals &globals, QWidget *parent = nullptr);
    ~TfrmPatSearch() override;

    // "Search" and Enter in a text box. A search that fails keeps the list and says why.
    bool Srch();
    // Double click on a row of the list.
    void cxGrid1DBTableView1CellDblClick();
    // "Close".
    void Button5Click();
    // Asked before a double click replaces the shared list: false (the user stays with what is
    // typed on the patient card) leaves the list, the card and this window as they are.
    void setBeforePick(std::function<bool()> settle) { m_beforePick = std::move(settle); }

    db::Dataset &list() { return FDQueryPatients; }
    DbGrid *grid() const { return m_grid; }
    QComboBox *fieldBox(int index) const { return m_fieldBoxes[index]; }
    QLineEdit *textBox(int index) const { return m_textBoxes[index]; }

Q_SIGNALS:
    // The shared list now holds this patient alone: open it on a new patient card.
    void patientChosen(qlonglong patId);

protected:
    void showEvent(QShowEvent *event) override;

private:
    TfrmGlobals &m_globals;
    db::Dataset FDQueryPatients;
    std::array<QComboBox *, pairCount> m_fieldBoxes{};  // CmbLabel1..4
    std::array<QLineEdit *, pairCount> m_textBoxes{};   // txtSrch1..4
    QPushButton *m_search = nullptr;                    // cmdSearch
    QPushButton *m_close = nullptr;                     // Button5
    DbGrid *m_grid = nullptr;                           // cxGrid1DBTableView1
    std::function<bool()> m_beforePick;
};
