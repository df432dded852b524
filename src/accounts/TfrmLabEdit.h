#pragma once

#include "treatment/LabPriceLists.h"

#include "widgets/WindowContext.h"
#include "db/Dataset.h"

#include <QString>
#include <QVariant>
#include <QWidget>
#include <map>
#include <memory>

class DbGrid;
class DbNavigator;
class LayoutStore;
class LookupCombo;
class QPushButton;
class QSplitter;
class QToolButton;

namespace reports {
class Report;
}

// "Lab Setup": adds and deletes laboratories and builds each laboratory's price list from the
// catalogue items marked for the laboratory. Choosing a laboratory shows its price list; a
// double click on a catalogue item adds the item to it; every posted row is written to LabEdit
// at once.
class TfrmLabEdit : public QWidget
{
    Q_OBJECT
public:
    static constexpr int FormID = 4003;

    using Context = WindowContext;

    // On the shared data module's connection, with the login context's folders.
    explicit TfrmLabEdit(QWidget *parent);
    explicit TfrmLabEdit(const Context &context, QWidget *parent = nullptr);
    ~TfrmLabEdit() override;

    LookupCombo *cmbLab;
    DbGrid *cxGrid2;    // the chosen laboratory's price list
    DbGrid *grdNumbers; // the catalogue items marked for the laboratory
    DbNavigator *navLabEdit;
    QToolButton *cmdDeleteRow;
    QToolButton *cmdReloadRows;
    QPushButton *CmdNewPriceList;
    QPushButton *cmdDeltePriceList;
    QPushButton *CmdPrint;
    QPushButton *CmdDesign;
    QPushButton *CmdClose;

    db::Dataset FDQueryLab;
    db::Dataset FDQueryEdit;    // the catalogue items marked for the laboratory
    db::Dataset FDQueryMain;    // their main groups, for the "Main " drop-down
    db::Dataset FDQueryLabEdit; // the price list of the laboratory chosen last
    std::unique_ptr<db::Dataset> FDMemTableEdit;
    std::unique_ptr<db::Dataset> FDMemTableLabEdit;

    LayoutStore *layouts() const { return m_layouts; }

    // The chosen laboratory's ID; Null when none is chosen.
    QVariant chosenLab() const;
    QString chosenLabName() const;
    // Chooses a laboratory as a click in "Lab Name" does; false when there is no such one.
    bool chooseLab(qlonglong labId);

    // The commands.
    void cmbLabClick();
    void CmdNewPriceListClick();
    void cmdDeltePriceListClick();
    void grdNumbersDBTableView1CellDblClick();
    bool deletePriceRow();
    void CmdPrintClick();
    void CmdDesignClick();
    void CmdCloseClick();

    // The report as Print and Design use it: the template loaded and the datasets bound.
    void prepareReport(reports::Report &report);
    QString reportPath() const;

protected:
    // Rows still being typed in the grids are posted first; a refused one keeps the window.
    void closeEvent(QCloseEvent *event) override;

private:
    void buildWindow();
    void FormCreate();
    void reloadLabs();
    void fillDropDowns();
    void FDMemTableLabEditAfterInsert();
    // The row writer of the price list: writes the row being posted over the row as read and
    // shows what was stored. Throws when the write is refused.
    void writePriceRow();
    void priceRowChanged();
    void postPriceRowAtOnce();
    void copyRows(db::Dataset &from, db::Dataset &to);
    // The price-list row at row of the memory table, by column name.
    LabPriceLists::Values priceRow(int row) const;
    void showError(const QString &text);

    Context m_context;
    LabPriceLists m_lists;
    LayoutStore *m_layouts = nullptr;
    QSplitter *m_body = nullptr;
    bool m_loading = false;
    bool m_postQueued = false;
    bool m_checkedAtEdit = false;
    // The shown price-list rows as they were read or last written, by ID: what a change of one
    // is written over.
    std::map<qlonglong, LabPriceLists::Values> m_asRead;
};
