#pragma once

#include "LegacyImport.h"

#include <QWidget>
#include <functional>
#include <memory>

class ImportSource;
class QCheckBox;
class QLineEdit;
class QProgressBar;
class QPushButton;
namespace db {
class Connection;
class Dataset;
}

// The import of the previous version's records (a window of its own, right to left): the
// Access file, the folder of its patient pictures, the groups to bring over and the run.
// "Close" only hides it.
class TfrmImport : public QWidget
{
    Q_OBJECT
public:
    static constexpr int FormID = 1008;
    using SourceFactory = std::function<std::unique_ptr<ImportSource>(const QString &fileName)>;

    // On the shared data module's connection and patient list.
    explicit TfrmImport(QWidget *parent = nullptr);
    // patients (may be null) is read again after the patients step.
    TfrmImport(db::Connection *conn, db::Dataset *patients, QWidget *parent = nullptr);
    ~TfrmImport() override;

    // Where the records are read from; by default the Access file named in the box.
    void setSourceFactory(SourceFactory factory) { m_sourceFactory = std::move(factory); }
    // Asked before a run starts, which reads the patient list again under the windows: false
    // keeps the run from starting (the user stays with what is typed elsewhere).
    void setBeforeRun(std::function<bool()> beforeRun) { m_beforeRun = std::move(beforeRun); }
    LegacyImport::Options options() const;

    void cxButton1Click();
    void cxButton2Click();
    void cxButton3Click();
    void CmdCloseClick();

    QLineEdit *txtFileName;
    QPushButton *cxButton1;
    QLineEdit *txtPhotoPath;
    QCheckBox *chkPatients;
    QCheckBox *chkEdit;
    QCheckBox *ChkToothInfo;
    QCheckBox *ChkPayments;
    QCheckBox *ChkHelth;
    QCheckBox *chkNotes;
    QCheckBox *chkMed;
    QCheckBox *ChkMat;
    QCheckBox *ChkWorks;
    QCheckBox *ChkMainEdit;
    QCheckBox *ChkPhoto;
    QPushButton *cxButton2;
    QPushButton *cxButton3;
    QPushButton *CmdClose;
    QProgressBar *PBar;

private:
    void showProgress(int value, int maximum);
    void setRunning(bool running);

    db::Connection *m_conn;
    db::Dataset *m_patients;
    SourceFactory m_sourceFactory;
    std::function<bool()> m_beforeRun;
    std::unique_ptr<ImportSource> m_source; // stays connected after a run
};
