#pragma once

#include "PatientRecord.h"

#include "db/Dataset.h"

#include <QWidget>
#include <array>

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

// What the patient card shows: its two pages (the patient's boxes, photograph, health warnings
// and balances; the search boxes and the shared list), the command bar, the lists its boxes
// offer and the stored layout. It holds no record of its own: PatientCardEditor reads, saves and
// deletes through the boxes, and TfrmPatientCard connects the commands.
class PatientCardForm : public QWidget
{
    Q_OBJECT
public:
    static constexpr int FormID = 1001;

    explicit PatientCardForm(TfrmGlobals &globals, QWidget *parent = nullptr);
    ~PatientCardForm() override;

    void cmdGrdSetupClick();
    void CmdSaveGrdClick();
    void CmbBirthDayChange();
    void txtAgeKeyDown();
    // A double click on the list shows the chosen patient's page.
    void showCardPage();
    // "Close": the card lives for the whole run, so it only goes out of sight.
    void hideCard();

    // The boxes as the save reads them, and filling them.
    PatientRecord::Boxes boxes() const;
    void setBoxes(const PatientRecord::Boxes &boxes);

    // --- parts, for the main window and tests ---
    db::Dataset &balance() { return FDQueryBal; }
    db::Dataset &healthRows() { return FDQueryHelth; }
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

protected:
    static inline const QString kCaption = QStringLiteral("Patient Card");

    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

    void showPhoto(const QString &fileName);
    void showHealthWarnings();
    QString columnCaption(const QString &column) const;
    QString shownName() const;

    TfrmGlobals &m_globals;
    db::Dataset FDQueryBal;
    db::Dataset FDQueryHelth;
    db::Dataset FDQueryTrDr;
    db::Dataset FDQueryPriceList;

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

private:
    QWidget *buildCardPage();
    QWidget *buildSearchPage();
    QWidget *buildCommandBar();
    void openLists();
    // The items of the doctor, price-list, nationality and kind boxes.
    void fillLists();
    void restoreLayouts();
};
