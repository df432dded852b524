#pragma once

#include "core/TfrmGlobals.h"

#include <QDialog>
#include <QString>
#include <memory>
#include <optional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace db {
class Connection;
class Dataset;
}

// The login window: who works and in which clinic. Its creation reads the settings files (the
// start-up values of the login context) and fills its boxes with the remembered login; a
// successful login narrows the shared user, rights and clinic datasets to that user and clinic.
class TfrmLogin : public QDialog
{
    Q_OBJECT
public:
    // programFolder: where the settings files are (the program's own folder).
    explicit TfrmLogin(const QString &programFolder, QWidget *parent = nullptr);
    // The login on another database file, before the program switches to it ("Set Data
    // Location"): it lists that file's clinics and checks the user there, and changes nothing
    // of the file in use, of the login context or of the settings files. why, shown above the
    // boxes, says why the login is needed. "Close" gives up the switch, not the program.
    TfrmLogin(db::Connection &file, const QString &why, QWidget *parent = nullptr);
    ~TfrmLogin() override;

    // After a login accepted on another file: the user's and the clinic's keys there, with what
    // was typed and chosen; nullopt before.
    std::optional<TfrmGlobals::Login> fileLogin() const { return m_fileLogin; }

    // Why FDConnectionDefs.ini could not be written at creation; empty when it was fine.
    QString settingsWriteError() const { return m_settingsWriteError; }
    // Why FDConnectionDefs.ini could not be read at creation; empty when it was fine.
    QString connectionError() const { return m_connectionError; }

    // The data module the login works on; by default the running program's.
    void setGlobals(TfrmGlobals *globals) { m_globals = globals; }

    // Each show: the skin, and the clinic box filled from the database.
    void FormShow();
    // "Login": checks the typed user and password against the users table.
    void Button1Click();
    // "Close": ends the program.
    void Button2Click();

    // The key of the clinic the box shows, or 0 when it shows none.
    int clinicKey() const;
    // "Close" (or Esc) was chosen: the program is to end.
    bool closeRequested() const { return m_closeRequested; }

    // Esc presses "Close".
    void reject() override;

    static QString selectClinicText();
    static QString loginFailedText();
    // A successful login whose values Main.ini could not take, and why.
    static QString notRememberedText(const QString &reason);

    QLineEdit *txtUserName = nullptr;
    QLineEdit *txtPassWord = nullptr;
    QComboBox *CmbClinic = nullptr;
    QCheckBox *ChkSavePassword = nullptr;
    QPushButton *Button1 = nullptr; // "Login"
    QPushButton *Button2 = nullptr; // "Close"
    QLineEdit *txtSite = nullptr;
    QLabel *lblWhy = nullptr; // the login on another file only

Q_SIGNALS:
    // "Close" was chosen; the program ends once the message loop runs again.
    void programEndRequested();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void buildWindow();
    TfrmGlobals &globals();
    // "Login" on another file: finds the user there; the file in use is not touched.
    void logInToFile();

    TfrmGlobals *m_globals = nullptr;
    db::Connection *m_file = nullptr; // set for the login on another file
    std::optional<TfrmGlobals::Login> m_fileLogin;
    std::unique_ptr<db::Dataset> m_clinics;
    int m_preselectedClinic = 0;
    QString m_preselectedName; // on another file the clinic is found by its name
    bool m_closeRequested = false;
    QString m_settingsWriteError;
    QString m_connectionError;
};
