#pragma once

#include "CatalogueRows.h"
#include "PriceLists.h"

#include "db/Dataset.h"
#include "widgets/WindowContext.h"

#include <QPair>
#include <QString>
#include <QWidget>
#include <memory>
#include <optional>

class CatalogueDelegate;
class DbGrid;
class DbNavigator;
class LayoutStore;
class QComboBox;
class QPushButton;
class QSplitter;
class QToolButton;

namespace reports {
class Report;
}

// "Treatments Setup": the treatment catalogue of one price list at a time. The groups of the
// chosen list on the left; the items of the current group's menu and the menu's notes on the
// right, each row written to MainEdit or SubEdit as it is posted. Commands copy the base list
// into a new list at a rate, delete a list, rename a group everywhere and print the list.
class TfrmMainEdt : public QWidget
{
    Q_OBJECT
public:
    static constexpr int FormID = 2003;

    using Context = WindowContext;

    // On the shared data module's connection, with the login context's folders.
    explicit TfrmMainEdt(QWidget *parent);
    explicit TfrmMainEdt(const Context &context, QWidget *parent = nullptr);
    ~TfrmMainEdt() override;

    QComboBox *cmbPriceList;
    DbGrid *cxGrid1;    // the groups
    DbGrid *grdNumbers; // the items of the group's menu
    DbGrid *cxGrid2;    // the menu's notes
    DbNavigator *navEdit;
    DbNavigator *navSubEdit;
    QToolButton *cmdDeleteItem;
    QToolButton *cmdDeleteNote;
    QPushButton *CmdNewPriceList;
    QPushButton *cmdDeltePriceList;
    QPushButton *CmdPrint;
    QPushButton *CmdDesign;
    QPushButton *CmdClose;

    db::Dataset FDQueryPriceList;
    db::Dataset FDQueryMainEdit;
    db::Dataset FDQueryEdit;
    db::Dataset FDQuerySubEdit;
    db::Dataset FDQueryPriceItems; // every item of the chosen list, for the printed list
    std::unique_ptr<db::Dataset> FDMemTableEdit;
    std::unique_ptr<db::Dataset> FDMemTableSubEdit;

    CatalogueDelegate *itemsDelegate() const { return m_itemsDelegate; }
    CatalogueDelegate *notesDelegate() const { return m_notesDelegate; }
    LayoutStore *layouts() const { return m_layouts; }

    // The list shown: the combo's text.
    QString currentList() const;
    // Chooses a list by name and shows it; false when there is no such list.
    bool choosePriceList(const QString &name);
    // Makes the group current in the group grid; false when the list has no such group.
    bool chooseGroup(const QString &main, const QString &mnuCode);

    // The commands.
    void cmbPriceListClick();
    void CmdNewPriceListClick();
    void cmdDeltePriceListClick();
    void cxGrid1DBTableView1DblClick();
    bool deleteItemRow();
    bool deleteNoteRow();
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
    void reloadPriceLists();
    void DataSourceMainEditDataChange(bool force = false);
    void FDMemTableEditAfterInsert();
    void FDMemTableSubEditAfterInsert();
    void noteCellChanged();
    void postNoteAtOnce();
    // The row writer of both grids: the current row of rows, over the row as read.
    void writeRow(db::Dataset &rows, const QString &table, const db::Dataset::AsRead &asRead);
    void copyRows(db::Dataset &from, db::Dataset &to);
    CatalogueRows::Values rowValues(const db::Dataset &rows, int row) const;
    void showError(const QString &text);

    Context m_context;
    PriceLists m_lists;
    CatalogueRows m_rows;
    CatalogueDelegate *m_itemsDelegate = nullptr;
    CatalogueDelegate *m_notesDelegate = nullptr;
    LayoutStore *m_layouts = nullptr;
    QSplitter *m_body = nullptr;
    QSplitter *m_details = nullptr;
    std::optional<QPair<QString, QString>> m_loadedGroup; // Main, MnuCode
    bool m_loading = false;
    bool m_notePostQueued = false;
};
