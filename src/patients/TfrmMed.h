#pragma once

#include "Prescriptions.h"

#include "db/Dataset.h"

#include <QString>
#include <QVariant>
#include <QWidget>
#include <functional>

class DateEdit;
class DbGrid;
class DbNavigator;
class LayoutStore;
class LookupCombo;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSplitter;

namespace reports {
class Report;
}

// "the recipe": the medicine catalogue, edited in place, and the current patient's numbered
// prescriptions. A double click on a medicine adds it to the chosen prescription; the chosen
// prescription prints through Rep/0.fr3. The window follows the current patient of the
// patients dataset it is given.
class TfrmMed : public QWidget
{
    Q_OBJECT
public:
    static constexpr int FormID = 5001;

    struct Context
    {
        db::Connection *conn = nullptr;
        db::Dataset *patients = nullptr; // its current row is the current patient
        db::Dataset *clinic = nullptr;   // the clinic record for the printed header; may be null
        QString appFolder;               // where the stored layouts are
        QString reportRoot;              // its "Rep" folder holds 0.fr3
        QString drNo;                    // written into new lines
    };

    // On the shared data module, with the login context's folders.
    explicit TfrmMed(QWidget *parent);
    explicit TfrmMed(const Context &context, QWidget *parent = nullptr);
    ~TfrmMed() override;

    QLabel *lblPatient; // the patient's number and name
    LookupCombo *cmbList;
    DateEdit *CmbDate;
    QLineEdit *txtNotes;
    DbGrid *grdNumbers; // the medicine catalogue
    DbGrid *cxGrid2;    // the chosen prescription's lines
    DbNavigator *navMainMed;
    DbNavigator *navMed;
    QPushButton *CmdNew;
    QPushButton *CmdDelete;
    QPushButton *cmdPrint;
    QPushButton *CmdDesign;
    QPushButton *CmdClose;
    QGroupBox *lcmainGroup1;

    db::Dataset FDQueryMedHed;
    db::Dataset FDQueryMed;
    db::Dataset FDQueryMainMed;

    LayoutStore *layouts() const { return m_layouts; }

    // The chosen prescription's header ID when it is one of the current patient's; Null when
    // none is chosen.
    QVariant chosenPrescription() const;
    // Chooses the patient's prescription with this header ID; false when there is none.
    bool choosePrescription(const QVariant &headerId);

    // The commands.
    void CmdNewClick();
    // Adds the catalogue's current medicine to the chosen prescription; with none chosen it
    // makes an empty one instead.
    void grdNumbersDBTableView1DblClick();
    void cmbListClick();
    void CmdDeleteClick();
    void CmdPrintClick();
    void CmdDesignClick();
    void CmdCloseClick();

    // Narrows the headers to the chosen prescription, loads the template with the datasets and
    // the logo, hands the report to show, then widens the headers again. With no prescription
    // chosen it says why and shows nothing.
    void runReport(const std::function<void(reports::Report &)> &show);
    QString reportPath() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    // A line or medicine still being typed is written before the window goes; one that cannot
    // be written keeps it open, after saying why.
    void closeEvent(QCloseEvent *event) override;

private:
    void buildWindow();
    void FormCreate();
    void DataSourcePatientsDataChange();
    void selectNewest();
    void showChosen();
    void fillNewLine();
    QVariant currentPatient() const;
    void showPatient();
    // False, after saying why, when no saved patient is current or no prescription is chosen.
    bool requirePatient();
    bool requirePrescription();
    void showError(const QString &text);

    Context m_context;
    Prescriptions m_prescriptions;
    LayoutStore *m_layouts = nullptr;
    QSplitter *m_body = nullptr;
    QVariant m_shownPatient;
};
