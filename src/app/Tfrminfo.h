#pragma once

#include "ClinicRecord.h"

#include "db/Dataset.h"

#include <QWidget>
#include <functional>
#include <map>

class DbGrid;
class DbNavigator;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
namespace db {
class Connection;
class StaleRowError;
}
namespace reports {
class Report;
}

// The clinic information window (a window of its own, right to left): the clinic record that
// heads every report, with its logo and the option "Do not change data after 24 hours", and the
// list of clinics that the login offers. Nothing is written until "Save", which stores the record
// and the clinic list's changes together.
class Tfrminfo : public QWidget
{
    Q_OBJECT
public:
    static constexpr int FormID = 1005;

    struct Context
    {
        db::Connection *conn = nullptr;
        db::Dataset *sharedSchool = nullptr; // re-read after a save so reports show the new data
        QString reportRoot;                  // templates in Rep/, logo copies in Archive/
        QVariant clinicInUse;                // ID of the clinic logged in to; may be invalid
    };

    // On the shared data module's connection and clinic record, with the program's ReportRoot.
    explicit Tfrminfo(QWidget *parent = nullptr);
    explicit Tfrminfo(const Context &context, QWidget *parent = nullptr);
    ~Tfrminfo() override;

    // How a report is shown: the preview, or the designer when design is true.
    using ReportRunner = std::function<void(reports::Report &report, bool design)>;
    void setReportRunner(ReportRunner runner) { m_runReport = std::move(runner); }

    db::Dataset FDQueryinfo;   // the clinic record (first row of TableSchool)
    db::Dataset FDQueryClinic; // the clinics, changes held until "Save"

    // The box of a column of the clinic record ("SchoolName", "City", ...); null for others.
    QLineEdit *box(const QString &column) const;
    static QStringList boxColumns();
    static QString currencyHint();
    static QString templatePath(const QString &reportRoot);

    QLineEdit *txtLogo;        // the logo path
    QLabel *imgLogo;
    QCheckBox *ChkLock;        // "Do not change data after 24 hours"
    DbGrid *cxGrid1;
    DbNavigator *DBNavigator1;
    QPushButton *cxButton1;    // "Open Logo File"
    QPushButton *CmdSave;
    QPushButton *CmdPrint;
    QPushButton *CmdDesign;
    QPushButton *CmdClose;

    // The record as the boxes hold it.
    ClinicRecord record() const;

    void FormShow();
    bool cxButton1Click();
    bool CmdSaveClick();
    void CmdPrintClick();
    void CmdDesignClick();
    void CmdCloseClick();
    // The clinic grid's delete button: refuses the clinic in use, the last clinic and a clinic
    // that ledger rows name, since nobody could log in to it any more or its ledger rows would
    // point nowhere.
    bool deleteClinic();

protected:
    void showEvent(QShowEvent *event) override;
    // A clinic row still being typed is posted first; a refused one keeps the window.
    void closeEvent(QCloseEvent *event) override;

private:
    // Reads the stored record and shows it; Save writes over what it read here.
    void readRecord();
    // Save found the record changed or deleted elsewhere since it was read: says what it holds
    // now and offers to read it again; No keeps the typing.
    void offerReread(const db::StaleRowError &stale);
    void showRecord(const ClinicRecord &record);
    void showLogo(const QString &path);
    void runReport(bool design);
    void showError(const QString &text);

    Context m_context;
    std::map<QString, QLineEdit *> m_boxes;
    ClinicRecord m_asRead; // the record as last read or saved
    QVariant m_readId;     // its row's ID; null when there was none
    ReportRunner m_runReport;
};
