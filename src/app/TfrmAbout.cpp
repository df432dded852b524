/*
 * Shows the program's name, its version and the Qt version it runs on beside an information icon,
 * with a single button that closes the dialog. The dialog deletes itself when closed, so a caller
 * must not use its pointer after CmdOKClick or any other close.
 */
#include "TfrmAbout.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

TfrmAbout::TfrmAbout(QWidget *parent)
    : QDialog(parent),
      lblInfo(new QLabel(this)),
      CmdOK(new QPushButton(QStringLiteral("إغلاق"), this))
{
    setObjectName(QStringLiteral("frmAbout"));
    setWindowTitle(QStringLiteral("About"));
    setAttribute(Qt::WA_DeleteOnClose);

    const QString name = QStringLiteral("Dental Clinic");
    // When the application sets no version, the text shows "1.0" in its place.
    const QString version = QApplication::applicationVersion().isEmpty()
                                ? QStringLiteral("1.0")
                                : QApplication::applicationVersion();
    lblInfo->setObjectName(QStringLiteral("lblInfo"));
    lblInfo->setTextFormat(Qt::RichText);
    // The label renders rich text, so the name and version are HTML-escaped before they are put
    // in. qVersion() gives the version of the Qt library loaded at run time.
    lblInfo->setText(
        QStringLiteral("<h2>%1</h2><p>Version %2</p>"
                       "<p>Practice management for dental clinics: patients, the dental chart,"
                       "<br>treatments, appointments, prescriptions, accounts, laboratories"
                       "<br>and printed reports.</p><p>Qt %3</p>")
            .arg(name.toHtmlEscaped(), version.toHtmlEscaped(), QString::fromLatin1(qVersion())));

    auto *icon = new QLabel(this);
    icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(48, 48));
    icon->setAlignment(Qt::AlignTop);

    CmdOK->setObjectName(QStringLiteral("CmdOK"));
    CmdOK->setDefault(true);
    connect(CmdOK, &QPushButton::clicked, this, &TfrmAbout::CmdOKClick);

    auto *body = new QHBoxLayout;
    body->addWidget(icon);
    body->addWidget(lblInfo, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(CmdOK);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(body);
    layout->addLayout(buttons);
}

void TfrmAbout::CmdOKClick()
{
    close();
}
