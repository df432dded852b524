/*
 * Runs the login dialog in one of two modes. The start-up mode reads the settings files when it is
 * made, fills the boxes from the remembered login, and on "Login" fills the login context, narrows
 * the shared user and clinic datasets and writes the remembered login back to Main.ini. The
 * other-file mode (m_file set) only looks the user up in that file and keeps the result in
 * m_fileLogin. Each show applies the skin and reloads the clinic box. "Close", Esc and closing the
 * window all reach Button2Click, which ends the program only in the start-up mode.
 */
#include "TfrmLogin.h"

#include "core/AppSettings.h"
#include "core/ErrorReporter.h"
#include "core/LoginContext.h"
#include "core/TfrmGlobals.h"

#include "db/DbError.h"
#include "db/SqlValue.h"
#include "widgets/Prompts.h"
#include "widgets/Skins.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
// The messaging web service the program would reach; nothing in the user interface calls it.
const char *siteUrl = "https://sms.example.invalid/api";

// The user name compares without regard to ASCII letter case, the password exactly; both are
// bound values, so no typed character acts as a pattern.
const char *usersSql = "Select * From TblUsers Where UserName = :UserName Collate NoCase "
                       "And PassWord = :PassWord Order By ID";
const char *clinicSql = "Select * From Clinic Where ID = :ID";
} // namespace

TfrmLogin::TfrmLogin(const QString &programFolder, QWidget *parent)
    : QDialog(parent, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    buildWindow();
    // buildWindow must run first: the settings read takes txtSite's text. Read and write problems
    // are kept in members for the getters rather than thrown.
    const AppSettings::StartupResult settings =
        AppSettings::readAtStartup(programFolder, txtSite->text());
    m_settingsWriteError = settings.writeError;
    m_connectionError = settings.connectionError;
    txtUserName->setText(settings.login.UserName);
    txtPassWord->setText(settings.login.PassWord);
    // FormShow uses this key only when the clinic box has no current item, which is the case at
    // the first show.
    m_preselectedClinic = settings.login.ClinicID;
    ChkSavePassword->setChecked(settings.login.ChkSave);
}

TfrmLogin::TfrmLogin(db::Connection &file, const QString &why, QWidget *parent)
    : QDialog(parent, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      m_file(&file)
{
    buildWindow();
    const LoginContext &context = LoginContext::instance();
    lblWhy = new QLabel(why + QStringLiteral("\n\nLog in to that file to open it, or Close to go "
                                             "on with the file in use."),
                        this);
    lblWhy->setObjectName(QStringLiteral("lblWhy"));
    lblWhy->setWordWrap(true);
    // The cast relies on buildWindow having made a QVBoxLayout the dialog's layout. Index 0 puts
    // the reason above the boxes.
    static_cast<QVBoxLayout *>(layout())->insertWidget(0, lblWhy);
    // The password is the one this file knows, so it is typed again.
    txtUserName->setText(context.LoginUserName);
    // m_preselectedClinic stays 0 here, so FormShow falls through to matching this name.
    m_preselectedName = context.CurrentClinicName;
    try {
        // Anything the settings read throws leaves the box unchecked.
        ChkSavePassword->setChecked(AppSettings(context.AppFolder).rememberedLogin().ChkSave);
    } catch (...) {
        // Unchecked, as without Main.ini.
    }
}

void TfrmLogin::buildWindow()
{
    setObjectName(QStringLiteral("frmLogin"));
    setWindowTitle(QStringLiteral("Login"));
    setModal(true);

    txtUserName = new QLineEdit(this);
    txtUserName->setObjectName(QStringLiteral("txtUserName"));
    txtPassWord = new QLineEdit(this);
    txtPassWord->setObjectName(QStringLiteral("txtPassWord"));
    txtPassWord->setEchoMode(QLineEdit::Password);
    CmbClinic = new QComboBox(this);
    CmbClinic->setObjectName(QStringLiteral("CmbClinic"));
    CmbClinic->setEditable(false);
    ChkSavePassword = new QCheckBox(QStringLiteral("Remember Me"), this);
    ChkSavePassword->setObjectName(QStringLiteral("ChkSavePassword"));
    Button1 = new QPushButton(QStringLiteral("Login"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    // Enter presses "Login". "Close" has auto-default turned off, so focus on it does not take
    // Enter.
    Button1->setDefault(true);
    Button1->setAutoDefault(true);
    Button2 = new QPushButton(QStringLiteral("Close"), this);
    Button2->setObjectName(QStringLiteral("Button2"));
    Button2->setAutoDefault(false);
    txtSite = new QLineEdit(QString::fromLatin1(siteUrl), this);
    txtSite->setObjectName(QStringLiteral("txtSite"));
    // The box is hidden and disabled; only its text is used, by the start-up settings read.
    txtSite->setEnabled(false);
    txtSite->hide();

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("UserName"), txtUserName);
    form->addRow(QStringLiteral("PassWord"), txtPassWord);
    form->addRow(QStringLiteral("Clinic Name"), CmbClinic);
    form->addRow(QString(), ChkSavePassword);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(Button1);
    buttons->addWidget(Button2);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);
    setMinimumWidth(340);

    connect(Button1, &QPushButton::clicked, this,
            [this] { ErrorReporter::guard(this, [this] { Button1Click(); }); });
    connect(Button2, &QPushButton::clicked, this, &TfrmLogin::Button2Click);
}

TfrmLogin::~TfrmLogin() = default;

TfrmGlobals &TfrmLogin::globals()
{
    // A module set by setGlobals takes precedence over the running program's instance. With
    // neither one, every use of the shared datasets throws.
    TfrmGlobals *globals = m_globals ? m_globals : TfrmGlobals::instance();
    if (!globals)
        throw db::DbError(QStringLiteral("The database is not connected."));
    return *globals;
}

QString TfrmLogin::selectClinicText()
{
    return QStringLiteral(" Select Clinic Name ..");
}

QString TfrmLogin::notRememberedText(const QString &reason)
{
    return QStringLiteral("You are logged in, but Main.ini still holds the login remembered "
                          "before, since this one could not be written to it:\n%1")
        .arg(reason);
}

QString TfrmLogin::loginFailedText()
{
    return QStringLiteral("البيانات ناقصة اسم المستخدم غير موجوداو كلمةالمرورغيرصحيحة   ");
}

void TfrmLogin::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    ErrorReporter::guard(this, [this] { FormShow(); });
}

void TfrmLogin::FormShow()
{
    Skins::apply(LoginContext::instance().CurrentSkin);

    // Keep the clinic shown before, or the remembered one on the first show.
    const int wanted = CmbClinic->currentIndex() >= 0 ? clinicKey() : m_preselectedClinic;
    // The dataset is made once, on the other file when there is one, and then closed and opened on
    // every show. This picks up clinics added since the last show.
    if (!m_clinics)
        m_clinics = std::make_unique<db::Dataset>(m_file ? m_file : &globals().FDMyCN,
                                                  QStringLiteral("Select * from Clinic"));
    m_clinics->close();
    m_clinics->open();

    CmbClinic->clear();
    for (int row = 0; row < m_clinics->rowCount(); ++row) {
        // Each item's data is the clinic ID as an int, which clinicKey reads back.
        CmbClinic->addItem(m_clinics->value(row, QStringLiteral("ClinicName")).toString(),
                           db::SqlValue::toInt(m_clinics->value(row, QStringLiteral("ID"))));
    }
    // findData and findText return -1 when the clinic is gone, leaving no selection, so "Login"
    // then asks for a clinic. A wanted key of 0 means none.
    if (wanted)
        CmbClinic->setCurrentIndex(CmbClinic->findData(wanted));
    else if (!m_preselectedName.isEmpty())
        CmbClinic->setCurrentIndex(CmbClinic->findText(m_preselectedName, Qt::MatchExactly));
    else
        CmbClinic->setCurrentIndex(-1);
}

int TfrmLogin::clinicKey() const
{
    // 0 stands for "no clinic", so a clinic with ID 0 could never be preselected.
    return CmbClinic->currentIndex() >= 0 ? CmbClinic->currentData().toInt() : 0;
}

void TfrmLogin::Button1Click()
{
    // A clinic is required before either mode touches a database.
    if (CmbClinic->currentIndex() < 0) {
        Prompts::instance().message(this, selectClinicText());
        return;
    }
    if (m_file) {
        logInToFile();
        return;
    }
    LoginContext &context = LoginContext::instance();
    context.LoginUserName = txtUserName->text();
    context.LoginPassword = txtPassWord->text();
    // The user ID is reset before the check so a failed login never keeps an earlier user's ID.
    // The typed name and password stay in the context even when the login fails.
    context.CurrentUserID = 0;

    TfrmGlobals &shared = globals();
    shared.FDQueryUsers.close();
    // The SQL and parameters are set anew each time, since the shared dataset may hold another
    // statement.
    shared.FDQueryUsers.setSql(QString::fromLatin1(usersSql));
    shared.FDQueryUsers.setParam(QStringLiteral("UserName"), context.LoginUserName);
    shared.FDQueryUsers.setParam(QStringLiteral("PassWord"), context.LoginPassword);
    shared.FDQueryUsers.open();

    shared.FDQueryClinic.close();
    shared.FDQueryClinic.setSql(QString::fromLatin1(clinicSql));
    shared.FDQueryClinic.setParam(QStringLiteral("ID"), clinicKey());
    // The clinic dataset is narrowed to the chosen clinic even when the user check then fails.
    shared.FDQueryClinic.open();

    context.CurrentClinicName = CmbClinic->currentText();

    shared.FDQueryUser.close();
    shared.FDQueryUser.open();

    // On failure LoginResult becomes "101" and the dialog stays open for another try.
    if (shared.FDQueryUsers.isEmpty()) {
        context.LoginResult = QStringLiteral("101");
        Prompts::instance().message(this, loginFailedText());
        return;
    }
    // The name compares without regard to case, so several rows can match; the Order By makes the
    // lowest ID win.
    context.CurrentUserID =
        int(db::SqlValue::toInt(shared.FDQueryUsers.value(0, QStringLiteral("ID"))));
    context.LoginResult = QStringLiteral("104");
    context.ToolsEnabled = true;

    AppSettings::RememberedLogin remembered;
    remembered.ChkSave = ChkSavePassword->isChecked();
    // The name and password are written only with "Remember Me" checked; otherwise they go out
    // empty. The clinic ID is written either way.
    if (remembered.ChkSave) {
        remembered.UserName = txtUserName->text();
        remembered.PassWord = txtPassWord->text();
    }
    remembered.ClinicID = clinicKey();
    try {
        // Only IniFile::Error is caught here; anything else propagates to the guard, and the
        // dialog is then not accepted.
        AppSettings(context.AppFolder).writeRememberedLogin(remembered, CmbClinic->currentText());
    } catch (const IniFile::Error &error) {
        // The user is logged in all the same; only the remembered values are lost.
        Prompts::instance().message(this, notRememberedText(error.message()), QString(),
                                    Prompts::Icon::Warning);
    }
    accept();
}

void TfrmLogin::logInToFile()
{
    // A local dataset on the other file: neither the shared datasets nor the login context are
    // changed.
    db::Dataset users(m_file, QString::fromLatin1(usersSql));
    users.setParam(QStringLiteral("UserName"), txtUserName->text());
    users.setParam(QStringLiteral("PassWord"), txtPassWord->text());
    users.open();
    if (users.isEmpty()) {
        Prompts::instance().message(this, loginFailedText());
        return;
    }
    TfrmGlobals::Login login;
    login.userId = db::SqlValue::toInt(users.value(0, QStringLiteral("ID")));
    login.clinicId = clinicKey();
    login.loggedIn = true;
    login.userName = txtUserName->text();
    login.password = txtPassWord->text();
    login.clinicName = CmbClinic->currentText();
    login.remember = ChkSavePassword->isChecked();
    // The caller reads this through fileLogin(). After a failed try it stays nullopt.
    m_fileLogin = login;
    accept();
}

void TfrmLogin::Button2Click()
{
    // On another file, "Close" only gives up the switch.
    if (m_file) {
        QDialog::reject();
        return;
    }
    m_closeRequested = true;
    QDialog::reject();
    // The signal follows the reject, so the dialog is already closed when listeners run.
    Q_EMIT programEndRequested();
}

void TfrmLogin::reject()
{
    // Esc and the window's close button both arrive here, so they act exactly as "Close".
    Button2Click();
}
