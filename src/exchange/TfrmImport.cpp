/*
 * A top-level window where the user names a legacy database file and a photo folder, ticks the
 * data groups to bring over, and starts a LegacyImport into the open connection. The import's
 * messages, progress and patients step are routed to prompts, the progress bar and the patients
 * dataset, and the buttons are disabled while it runs. The source comes from a replaceable
 * factory, and an optional m_beforeRun hook can cancel a run before it starts.
 */
#include "TfrmImport.h"

#include "ImportSource.h"
#include "MdbImportSource.h"

#include "core/LoginContext.h"
#include "core/TfrmGlobals.h"
#include "db/Connection.h"
#include "db/Dataset.h"
#include "widgets/Prompts.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

QCheckBox *box(const QString &name, const QString &caption, QWidget *parent)
{
    auto *check = new QCheckBox(caption, parent);
    check->setObjectName(name);
    return check;
}

QPushButton *button(const QString &name, const QString &caption, QWidget *parent)
{
    auto *push = new QPushButton(caption, parent);
    push->setObjectName(name);
    return push;
}

} // namespace

// Delegates with the global connection and patients dataset, or with null for both when frmGlobals
// is not set, in which case cxButton2Click refuses to run.
TfrmImport::TfrmImport(QWidget *parent)
    : TfrmImport(frmGlobals ? &frmGlobals->FDMyCN : nullptr,
                 frmGlobals ? &frmGlobals->FDQueryPatients : nullptr, parent)
{
}

// Qt::Window makes the form its own window even with a parent. By default the factory opens the
// named file through MdbImportSource.
TfrmImport::TfrmImport(db::Connection *conn, db::Dataset *patients, QWidget *parent)
    : QWidget(parent, Qt::Window),
      txtFileName(new QLineEdit(QStringLiteral("c:\\Data.db"), this)),
      cxButton1(button(QStringLiteral("cxButton1"), QStringLiteral("فتح"), this)),
      txtPhotoPath(new QLineEdit(QStringLiteral("c:\\Plib"), this)),
      chkPatients(box(QStringLiteral("chkPatients"), QStringLiteral("بطاقات المرضى"), this)),
      chkEdit(box(QStringLiteral("chkEdit"), QStringLiteral("المعالجات"), this)),
      ChkToothInfo(box(QStringLiteral("ChkToothInfo"), QStringLiteral("بطاقات الاسنان"), this)),
      ChkPayments(box(QStringLiteral("ChkPayments"), QStringLiteral("الدفعات"), this)),
      ChkHelth(box(QStringLiteral("ChkHelth"), QStringLiteral("الصحة العامة"), this)),
      chkNotes(box(QStringLiteral("chkNotes"), QStringLiteral("الملاحظات"), this)),
      chkMed(box(QStringLiteral("chkMed"), QStringLiteral("الوصفات"), this)),
      ChkMat(box(QStringLiteral("ChkMat"), QStringLiteral("المواد والموزعين"), this)),
      ChkWorks(box(QStringLiteral("ChkWorks"), QStringLiteral("المخابر"), this)),
      ChkMainEdit(box(QStringLiteral("ChkMainEdit"), QStringLiteral("تعريف المعالجات"), this)),
      ChkPhoto(box(QStringLiteral("ChkPhoto"), QStringLiteral("صور المرضى"), this)),
      cxButton2(button(QStringLiteral("cxButton2"), QStringLiteral("استيراد البيانات المحددة"),
                       this)),
      cxButton3(button(QStringLiteral("cxButton3"), QStringLiteral("دفعات الموزعين"), this)),
      CmdClose(button(QStringLiteral("CmdClose"), QStringLiteral("إغلاق "), this)),
      PBar(new QProgressBar(this)),
      m_conn(conn),
      m_patients(patients),
      m_sourceFactory([](const QString &fileName) -> std::unique_ptr<ImportSource> {
          return std::make_unique<MdbImportSource>(fileName);
      })
{
    setObjectName(QStringLiteral("frmImport"));
    setWindowTitle(QStringLiteral("استيراد البيانات من نسخة البرنامج القديم"));
    setLayoutDirection(Qt::RightToLeft);
    txtFileName->setObjectName(QStringLiteral("txtFileName"));
    txtPhotoPath->setObjectName(QStringLiteral("txtPhotoPath"));
    PBar->setObjectName(QStringLiteral("PBar"));
    PBar->setTextVisible(true);
    PBar->setValue(0);

    auto *files = new QFormLayout;
    auto *fileRow = new QHBoxLayout;
    fileRow->addWidget(txtFileName, 1);
    fileRow->addWidget(cxButton1);
    files->addRow(QStringLiteral("اسم الملف"), fileRow);
    files->addRow(QStringLiteral("مسار مجلد الصور"), txtPhotoPath);

    auto *groups = new QGroupBox(this);
    auto *grid = new QGridLayout(groups);
    const QList<QCheckBox *> boxes = {chkPatients, chkEdit, ChkToothInfo, ChkPayments,
                                      ChkHelth, chkNotes, chkMed, ChkMat, ChkWorks,
                                      ChkMainEdit, ChkPhoto};
    // The eleven boxes go into two columns: box i goes to row i / 2, column i % 2, so the last box
    // sits alone on row 5.
    for (int i = 0; i < boxes.size(); ++i)
        grid->addWidget(boxes.at(i), i / 2, i % 2);

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(cxButton2);
    buttons->addWidget(cxButton3);
    buttons->addStretch();
    buttons->addWidget(CmdClose);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(files);
    layout->addWidget(groups);
    layout->addWidget(PBar);
    layout->addLayout(buttons);
    layout->addStretch();

    connect(cxButton1, &QPushButton::clicked, this, &TfrmImport::cxButton1Click);
    connect(cxButton2, &QPushButton::clicked, this, &TfrmImport::cxButton2Click);
    connect(cxButton3, &QPushButton::clicked, this, &TfrmImport::cxButton3Click);
    connect(CmdClose, &QPushButton::clicked, this, &TfrmImport::CmdCloseClick);
}

TfrmImport::~TfrmImport() = default;

// Reads the check boxes and the photo folder as they are at call time. The picture root comes from
// the login context, not from the form.
LegacyImport::Options TfrmImport::options() const
{
    LegacyImport::Options o;
    o.groups.patients = chkPatients->isChecked();
    o.groups.edit = chkEdit->isChecked();
    o.groups.toothInfo = ChkToothInfo->isChecked();
    o.groups.payments = ChkPayments->isChecked();
    o.groups.helth = ChkHelth->isChecked();
    o.groups.notes = chkNotes->isChecked();
    o.groups.med = chkMed->isChecked();
    o.groups.mat = ChkMat->isChecked();
    o.groups.works = ChkWorks->isChecked();
    o.groups.mainEdit = ChkMainEdit->isChecked();
    o.groups.photos = ChkPhoto->isChecked();
    o.photoPath = txtPhotoPath->text();
    o.pictureRoot = LoginContext::instance().PictureRoot;
    return o;
}

void TfrmImport::cxButton1Click()
{
    const QString fileName = Prompts::instance().openFileName(
        this, QStringLiteral("فتح"), txtFileName->text(),
        QStringLiteral("Access (*.mdb *.accdb);;All files (*)"));
    // A cancelled dialog keeps the name that was there.
    if (!fileName.isEmpty())
        txtFileName->setText(fileName);
}

void TfrmImport::cxButton2Click()
{
    // Without an open connection the user is warned and nothing is read from the file.
    if (!m_conn || !m_conn->isOpen()) {
        Prompts::instance().message(this, QStringLiteral("No database is open to import into."),
                                    windowTitle(), Prompts::Icon::Warning);
        return;
    }
    // A hook that returns false cancels the run before the source file is opened.
    if (m_beforeRun && !m_beforeRun())
        return;
    // The source is kept in m_source, so it lives past the run until the next import replaces it.
    m_source = m_sourceFactory(txtFileName->text());
    LegacyImport run(*m_conn, *m_source);
    run.onMessage = [this](const QString &text) { Prompts::instance().message(this, text); };
    run.onProgress = [this](int value, int maximum) { showProgress(value, maximum); };
    // After the patients step the shared patients dataset is refreshed, or opened if inactive. A
    // database error there is shown and does not stop the import.
    run.onPatientsStep = [this] {
        if (!m_patients)
            return;
        try {
            if (m_patients->isActive())
                m_patients->refresh();
            else
                m_patients->open();
        } catch (const db::DbError &e) {
            Prompts::instance().message(this, e.displayText());
        }
    };
    // The buttons stay disabled for the whole synchronous run, and options() is read at this
    // moment.
    setRunning(true);
    run.run(options());
    setRunning(false);
}

void TfrmImport::cxButton3Click()
{
    if (!m_conn)
        return;
    try {
        // A nonzero result is the count passed to the several-patients message. Zero shows
        // nothing.
        if (const int unlinked = LegacyImport::relinkAccountsByPattern(*m_conn))
            Prompts::instance().message(this, LegacyImport::severalPatientsText(unlinked));
    } catch (const db::DbError &e) {
        Prompts::instance().message(this, e.displayText());
    }
}

void TfrmImport::CmdCloseClick()
{
    // Hiding keeps the form and its entries for the next time it is shown.
    hide();
}

void TfrmImport::showProgress(int value, int maximum)
{
    // The connection's pump paints it while the import runs.
    PBar->setMaximum(std::max(maximum, 1));
    // The maximum is at least 1, so a zero maximum does not turn the bar into a busy indicator,
    // and the value is clamped to it: (5, 0) shows 1 of 1.
    PBar->setValue(std::min(value, PBar->maximum()));
}

void TfrmImport::setRunning(bool running)
{
    // Only the four buttons are disabled. The file fields and check boxes stay editable during the
    // run.
    for (QWidget *w : {static_cast<QWidget *>(cxButton1), static_cast<QWidget *>(cxButton2),
                       static_cast<QWidget *>(cxButton3), static_cast<QWidget *>(CmdClose)})
        w->setEnabled(!running);
    if (running)
        setCursor(Qt::WaitCursor);
    else
        unsetCursor();
}
