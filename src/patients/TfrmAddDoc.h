#pragma once

#include "DocDirectory.h"
#include "DocParentLookup.h"

#include "db/Dataset.h"

#include <QWidget>
#include <functional>
#include <optional>

class DbNavigator;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;
class TfrmGlobals;

// "دليل المستندات": the directory of documents and contacts. A tree of entries (code and name),
// the shown entry's card and its attached files, which lie in the entry's own folder under the
// program folder. Stays on top; closing only hides it.
class TfrmAddDoc : public QWidget
{
    Q_OBJECT
public:
    static constexpr int FormID = 20016;

    using ParentPicker = std::function<std::optional<DocParentLookup::Choice>(
        db::Dataset &rows, const QString &searchText)>;
    using DocumentOpener = std::function<bool(const QString &path)>;

    explicit TfrmAddDoc(TfrmGlobals &globals, QWidget *parent = nullptr);
    ~TfrmAddDoc() override;

    // Replaces the lookup dialog (tests); it gets the parent rows and the search text.
    void setParentPicker(ParentPicker picker) { m_pickParent = std::move(picker); }
    // Replaces how an attached file is opened (by default with its associated program).
    void setDocumentOpener(DocumentOpener opener) { m_openDocument = std::move(opener); }

    // --- behaviour ---
    void ReadRec();
    void NewRec();
    // Saves the boxes as a new entry (newEntry) or over the shown one. False when nothing was
    // written (after saying why).
    bool WriteRec(bool newEntry);
    void CmdNewClick() { NewRec(); }
    bool CmdSaveClick() { return WriteRec(true); }
    bool cxButton1Click() { return WriteRec(false); }
    void CmdDeleteClick();
    void cxButton2Click();
    void lstFilesDblClick(const QString &fileName);
    // Enter in the parent-name box.
    void cmbpr_parentKeyDown();
    // Double click on either parent box.
    void cmbpr_parentDblClick();
    void txtSrchChange(const QString &text);

    // --- parts ---
    db::Dataset &treeRows() { return FDQuerytblAcc1; }
    db::Dataset &parentRows() { return FDQueryParent; }
    QTreeWidget *tree() const { return cxDBTreeList1; }
    QListWidget *files() const { return lstFiles; }
    QTreeWidgetItem *itemOf(qlonglong id) const;
    // Shows the entry with this ID as selecting its tree node does.
    void showEntry(qlonglong id);

    QLineEdit *txtID = nullptr;
    QLineEdit *txtID1 = nullptr;
    QLineEdit *txtpr_idold = nullptr;
    QLineEdit *txtSrch = nullptr;
    QLineEdit *txtpr_id = nullptr;
    QLineEdit *txtpr_name = nullptr;
    QLineEdit *txtpr_parent = nullptr;
    QLineEdit *cmbpr_parent = nullptr;
    QLineEdit *txtAddress = nullptr;
    QLineEdit *txtPhone = nullptr;
    QLineEdit *txtMobile = nullptr;
    QLineEdit *txtCoName = nullptr;
    QLineEdit *txtEmail = nullptr;
    QLineEdit *txtWork = nullptr;
    QLineEdit *txtCatogary = nullptr;
    QPushButton *CmdNew = nullptr;
    QPushButton *CmdSave = nullptr;
    QPushButton *cxButton1 = nullptr;
    QPushButton *CmdDelete = nullptr;
    QPushButton *cxButton2 = nullptr;
    QPushButton *cmdPrint = nullptr;
    QPushButton *CmdClose = nullptr;
    QPushButton *BitBtn1 = nullptr;
    QPushButton *BitBtn2 = nullptr;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void FormCreate();
    void rebuildTree();
    void selectTreeItemOfCurrentRow();
    void cxDBTreeList1SelectionChanged();
    void txtID1Change();
    void fillFiles();
    void takeParent(const std::optional<DocParentLookup::Choice> &choice);
    void reloadAfterWrite(qlonglong showId);
    QWidget *buildCard();

    DocDirectory m_directory;
    db::Dataset FDQuerytblAcc1;
    db::Dataset FDQueryAcc;
    db::Dataset FDQueryParent;
    db::Dataset FDQuerySrchAcc;
    QTreeWidget *cxDBTreeList1 = nullptr;
    DbNavigator *m_navigator = nullptr;
    QListWidget *lstFiles = nullptr;
    ParentPicker m_pickParent;
    DocumentOpener m_openDocument;
    bool m_syncing = false;
    // The entry as ReadRec showed it: what a save of the shown entry is made over.
    std::optional<DocDirectory::Entry> m_asRead;
};
