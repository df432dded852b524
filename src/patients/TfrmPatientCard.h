#pragma once

#include "PatientRecord.h"

#include "core/PermissionGate.h"
#include "db/Dataset.h"
#include "widgets/TabHost.h"

#include <QPointer>
#include <QWidget>
#include <array>
#include <functional>
#include <map>

class DateEdit;
class DbGrid;
class DbNavigator;
class FieldCombo;
class LayoutStore;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class TfrmGlobals;

namespace db {
class StaleRowError;
}

// The patient card: the register of patients and the place where the current patient of the
// whole program is chosen. It shows the current row of the shared patient list, and choosing
// another row (navigator, search, any window that moves the list) reads that patient and
// stamps it as the most recently selected.
//
// One card lives for the whole run, on top of the other windows; closing it only hides it.
// The main window makes it after the login and shows it again by "Patient Card":
//
//     auto *card = new TfrmPatientCard(globals, &mainForm);
//     card->setTabHost(mainForm.tabHost());
//     card->setOpener(TfrmPatientCard::Opener::Chart, [] { return new TfrmDent; });
//
// The notes and health windows are opened by the card itself; the chart, statement and payment
// editor are plugged in as openers, and their buttons stay disabled until they are.
class TfrmPatientCard : public QWidget
{
    Q_OBJECT
public:
    static constexpr int FormID = 1001;

    enum class Opener { Chart, Statement, Payment };
    using Factory = std::function<QWidget *()>;

    explicit TfrmPatientCard(TfrmGlobals &globals, QWidget *parent = nullptr);
    ~TfrmPatientCard() override;

    // --- what the main window plugs in ---
    // The window an opener makes, passed through the permission gate with its identifier and
    // button mapping: the chart and the statement are added as tabs of host, the payment editor
    // is shown modally (a QDialog is run with exec()).
    void setOpener(Opener which, Factory factory);
    bool hasOpener(Opener which) const;
    void setTabHost(TabHost *host) { m_tabHost = host; }

    // --- the card's operations ---
    void ReadRecord();
    void NewRecord();
    // Inserts or updates the patient from the boxes; an update writes only the boxes typed over
    // since the card read the patient, over what it read. Throws PatientRecord::InputError,
    // db::StaleRowError (the patient was changed elsewhere meanwhile) or db::DbError; the
    // boxes keep what was typed either way.
    void SaveRecord();
    void DataSourcePatientsDataChange();

    void CmdNewClick();
    void CmdSaveClick();
    void CmdDeleteClick();
    void CmdDentalClick();
    void CmdTreatmentClick();
    void CmdAccountsClick();
    void CmdAddPaymentsClick();
    void CmdAddNoteClick();
    void CmdHelthClick();
    void CmdAddPhotoClick();
    void CmdAddPhotosClick();
    void Button5Click();
    void cmdGrdSetupClick();
    void CmdSaveGrdClick();
    void cxButton1Click();
    void cxGrid1DBTableView1CellDblClick();
    void CmbBirthDayChange();
    void txtAgeKeyDown();

    // The boxes as the save reads them, and filling them.
    PatientRecord::Boxes boxes() const;
    void setBoxes(const PatientRecord::Boxes &boxes);
    // Before what would drop typing not saved on the card (what: said to the user): asks to
    // save it, drop it or stay. False when the user stays or the save failed.
    bool settleUnsavedEdits(const QString &what);

    // --- parts, for the main window and tests ---
    db::Dataset &balance() { return FDQueryBal; }
    db::Dataset &healthRows() { return FDQueryHelth; }
    bool isSaving() const { return CardSaving; }
    QTabWidget *pages() const { return m_pages; }
    DbGrid *balanceGrid() const { return m_balanceGrid; }
    DbGrid *listGrid() const { return m_listGrid; }
    DbNavigator *navigator() const { return m_navigator; }
    QLabel *photo() const { return Image1; }
    QLabel *healthLabel(int index) const { return m_healthLabels[index]; }
    QLineEdit *ageBox() const { return txtAge; }
    DateEdit *birthDayBox() const { return CmbBirthDay; }
    QComboBox *searchFieldBox(int index) const { return m_searchFields[index]; }
    QLineEdit *searchTextBox(int index) const { return m_searchTexts[index]; }
    LayoutStore *layouts() const { return m_layouts; }
    QPushButton *button(const QString &objectName) const;
    // The last window an opener made (tests).
    QWidget *lastOpened() const { return m_lastOpened; }

protected:
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    enum class Display { Tab, Window, Modal };

    QWidget *buildCardPage();
    QWidget *buildSearchPage();
    QWidget *buildCommandBar();
    void openLists();
    // The items of the doctor, price-list, nationality and kind boxes.
    void fillLists();
    void restoreLayouts();
    void showPhoto(const QString &fileName);
    void showHealthWarnings();
    void updateOpeners();
    // False (after saying so) when the card shows a patient that is not saved yet.
    bool requireSavedPatient();
    // The boxes differ from what the card last read, saved or started for its patient.
    bool hasUnsavedEdits() const;
    void rememberFilledBoxes() { m_filledBoxes = boxes(); }
    // The shared list's current row is the patient the card shows (or its new, unsaved row).
    bool listShowsCardPatient() const;
    // The list went to another patient while the card holds typing for its own: once the move
    // has ended, ask; the card follows the list or the list comes back to the card's patient.
    void settleMoveAway();
    void returnToCardPatient();
    // SaveRecord, saying why when nothing was saved. False then.
    bool saveShowingWhy();
    // The save was refused as the patient changed or went elsewhere: says so, and reads the
    // card's patient again if the user asks.
    void settleStalePatient(const db::StaleRowError &error);
    void rereadCardPatient();
    QString columnCaption(const QString &column) const;
    QWidget *openGated(int formId, const Factory &create,
                       const PermissionGate::ButtonMapping &mapping, Display display);
    void startNewPatient();
    void dropLeftNewPatient();
    QString shownName() const;

    TfrmGlobals &m_globals;
    db::Dataset FDQueryBal;
    db::Dataset FDQueryHelth;
    db::Dataset FDQueryTrDr;
    db::Dataset FDQueryPriceList;
    bool CardSaving = false;
    bool m_dropQueued = false;
    bool m_settleQueued = false;
    bool m_settling = false;
    // The boxes as ReadRecord, NewRecord or a save last left them: what is not typing.
    PatientRecord::Boxes m_filledBoxes;

    QTabWidget *m_pages = nullptr;
    QLineEdit *txtPatID = nullptr;
    QLineEdit *TxtPatNo = nullptr;
    QLineEdit *txtEditNo = nullptr;
    QLineEdit *txtFirstName = nullptr;
    QLineEdit *txtLastName = nullptr;
    QLineEdit *txtFatherName = nullptr;
    QLineEdit *txtMatherName = nullptr;
    QLineEdit *txtGrandFather = nullptr;
    QLineEdit *txtMainID = nullptr;
    QLineEdit *txtFax = nullptr;
    QLineEdit *txtPhone = nullptr;
    QLineEdit *txtWork = nullptr;
    QLineEdit *txtAddress = nullptr;
    QLineEdit *txtPasNo = nullptr;
    QLineEdit *txtNotes = nullptr;
    QLineEdit *txtPicFileName = nullptr;
    QLineEdit *txtAge = nullptr;
    FieldCombo *CmbSex = nullptr;
    QComboBox *cmbCountry = nullptr;
    QComboBox *cmbFirstDR = nullptr;
    QComboBox *cmbTrDr = nullptr;
    QComboBox *cmbSub2 = nullptr;
    QComboBox *cmbPatKind = nullptr;
    DateEdit *CmbBirthDay = nullptr;
    DateEdit *cmbFirstVisit = nullptr;
    DateEdit *cmbLastVisit = nullptr;
    QCheckBox *ChkEndEdit = nullptr;
    QLabel *Image1 = nullptr;
    std::array<QLabel *, 15> m_healthLabels{};
    DbGrid *m_balanceGrid = nullptr;
    DbNavigator *m_navigator = nullptr;
    std::array<QComboBox *, 3> m_searchFields{};
    std::array<QLineEdit *, 3> m_searchTexts{};
    DbGrid *m_listGrid = nullptr;
    LayoutStore *m_layouts = nullptr;

    std::map<Opener, Factory> m_openers;
    QPointer<TabHost> m_tabHost;
    QPointer<QWidget> m_lastOpened;
};
