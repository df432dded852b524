/*
 * Captures still pictures of one saved patient from a FrameSource into that patient's picture
 * folder. openFor checks the card's current patient before any dialog is built; the constructor
 * then shows either the source's live preview or a no-camera notice, and the source's failed
 * signal switches to the notice at any time. The source runs only while the dialog is shown:
 * started on show, stopped on hide and on destruction. A capture, from the button or a left click
 * on the preview, checks that the patient is still stored, shows the frame as the thumbnail and
 * writes it as BMP; double-clicking the thumbnail opens the patient's folder in a viewer.
 */
#include "TfrmCamera.h"

#include "PictureFolder.h"
#include "QtCameraFrameSource.h"

#include "core/StoredPatient.h"
#include "db/Dataset.h"
#include "db/DbError.h"
#include "widgets/Prompts.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

const QString kTitle = QStringLiteral("Capture");

} // namespace

TfrmCamera::TfrmCamera(const PatientRef &patient, db::Connection &conn,
                       std::unique_ptr<FrameSource> source, QWidget *parent)
    : QDialog(parent), m_patient(patient), m_conn(conn), m_source(std::move(source))
{
    setObjectName(QStringLiteral("frmCamera"));
    setWindowTitle(kTitle);
    resize(640, 560);
    // With no source given, the Qt camera is used.
    if (!m_source)
        m_source = std::make_unique<QtCameraFrameSource>();

    auto *layout = new QVBoxLayout(this);
    m_patientBox = new QLabel(this);
    m_patientBox->setObjectName(QStringLiteral("lblPatient"));
    m_patientBox->setStyleSheet(QStringLiteral("font-weight: bold"));
    // The name is isolated, so an Arabic name does not carry the number to the other end.
    m_patientBox->setText(m_patient.isValid()
                              ? QStringLiteral("Patient %1: ").arg(m_patient.patNo) + QChar(0x2068)
                                    + m_patient.name.trimmed() + QChar(0x2069)
                              : QStringLiteral("No patient"));
    layout->addWidget(m_patientBox);
    m_noCamera = new QLabel(this);
    m_noCamera->setAlignment(Qt::AlignCenter);
    m_noCamera->setWordWrap(true);
    m_noCamera->setFrameShape(QFrame::StyledPanel);
    m_noCamera->setMinimumSize(320, 240);
    QFont big = m_noCamera->font();
    big.setPointSizeF(big.pointSizeF() * 1.4);
    m_noCamera->setFont(big);
    m_noCamera->hide();
    layout->addWidget(m_noCamera, 1);

    // A preview is asked for only from an available source, and a null preview still falls to the
    // notice below.
    if (m_source->isAvailable())
        m_preview = m_source->createPreview(this);
    if (m_preview) {
        m_preview->setObjectName(QStringLiteral("dxCameraControl1"));
        m_preview->setMinimumSize(320, 240);
        m_preview->installEventFilter(this);
        layout->addWidget(m_preview, 1);
    } else {
        showNoCamera(m_source->statusText());
    }

    auto *bar = new QHBoxLayout;
    m_thumbnailBox = new QLabel(this);
    m_thumbnailBox->setObjectName(QStringLiteral("cxImage1"));
    m_thumbnailBox->setFixedSize(160, 120);
    m_thumbnailBox->setFrameShape(QFrame::StyledPanel);
    m_thumbnailBox->setScaledContents(true);
    m_thumbnailBox->setToolTip(QStringLiteral("Double click to open the patient's pictures"));
    m_thumbnailBox->installEventFilter(this);
    bar->addWidget(m_thumbnailBox);
    bar->addStretch(1);
    m_capture = new QPushButton(QStringLiteral("Capture"), this);
    m_capture->setObjectName(QStringLiteral("CmdCapture"));
    m_capture->setDefault(true);
    // Capture stays disabled without a preview, since there is nothing to capture from.
    m_capture->setEnabled(m_preview != nullptr);
    bar->addWidget(m_capture, 0, Qt::AlignBottom);
    layout->addLayout(bar);

    connect(m_capture, &QPushButton::clicked, this, [this] { CmdCaptureClick(); });
    // A failure while running hides the preview, shows the source's reason and disables Capture.
    connect(m_source.get(), &FrameSource::failed, this,
            [this] { showNoCamera(m_source->statusText()); });
    if (m_preview)
        m_source->start();
}

TfrmCamera::~TfrmCamera()
{
    if (m_source)
        m_source->stop();
}

// Returns null after a warning when the current row is not a saved patient or the list has no
// connection; the wording tells an unsaved current row from no current row.
TfrmCamera *TfrmCamera::openFor(const db::Dataset &patients, QWidget *parent,
                                std::unique_ptr<FrameSource> source)
{
    const PatientRef patient = PatientRef::fromCurrent(patients);
    if (!patient.isValid() || !patients.connection()) {
        const bool unsaved = patients.isActive() && patients.currentRow() >= 0;
        const QString why = unsaved ? QStringLiteral("Save the new patient on the patient card "
                                                     "before capturing pictures.")
                                    : QStringLiteral("Choose a patient on the patient card before "
                                                     "capturing pictures.");
        Prompts::instance().message(parent, why, kTitle, Prompts::Icon::Warning);
        return nullptr;
    }
    return new TfrmCamera(patient, *patients.connection(), std::move(source), parent);
}

void TfrmCamera::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // After showNoCamera has hidden the preview, showing the window again does not restart the
    // source.
    if (m_preview && m_preview->isVisible())
        m_source->start();
}

void TfrmCamera::hideEvent(QHideEvent *event)
{
    QDialog::hideEvent(event);
    // A hidden window keeps no camera busy (and its light on).
    m_source->stop();
}

void TfrmCamera::showNoCamera(const QString &why)
{
    if (m_preview)
        m_preview->hide();
    m_noCamera->setText(why + QStringLiteral("\n\nPictures cannot be captured. Connect a camera "
                                             "and open this window again."));
    m_noCamera->show();
    if (m_capture)
        m_capture->setEnabled(false);
}

// Returns the written file's path, or an empty string whenever nothing was written.
QString TfrmCamera::CmdCaptureClick()
{
    if (!m_source->isAvailable())
        return {};
    const PictureFolder folder = PictureFolder::forPatient(m_patient.patId);
    if (!folder.isValid()) {
        Prompts::instance().message(this, QStringLiteral("This window has no saved patient: open "
                                                         "it again from a saved patient's card."),
                                    windowTitle(), Prompts::Icon::Warning);
        return {};
    }
    // The patient may have been deleted on the card since the window opened.
    try {
        // Throws DbError when the patient row is gone; its text is shown and nothing is captured.
        StoredPatient::require(m_conn, m_patient.patId, m_patient.name);
    } catch (const db::DbError &error) {
        Prompts::instance().message(this, error.displayText(), windowTitle(),
                                    Prompts::Icon::Warning);
        return {};
    }
    const QImage frame = m_source->captureFrame();
    // A null frame is dropped without a message.
    if (frame.isNull())
        return {};
    // The thumbnail is updated before the write, so it shows the frame even if writing fails.
    m_thumbnail = frame;
    m_thumbnailBox->setPixmap(QPixmap::fromImage(frame));

    QString error;
    // An empty path means the write failed, with the reason in error.
    const QString written = folder.writeImage(frame, "BMP", &error);
    if (written.isEmpty())
        Prompts::instance().message(this, error, windowTitle(), Prompts::Icon::Warning);
    return written;
}

void TfrmCamera::cxImage1DblClick()
{
    PictureFolder::forPatient(m_patient.patId).openInViewer();
}

bool TfrmCamera::eventFilter(QObject *watched, QEvent *event)
{
    // Double clicks on the thumbnail and left-button releases on the preview are consumed; every
    // other event goes on to QDialog.
    if (watched == m_thumbnailBox && event->type() == QEvent::MouseButtonDblClick) {
        cxImage1DblClick();
        return true;
    }
    if (watched == m_preview && event->type() == QEvent::MouseButtonRelease
        && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
        CmdCaptureClick();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}
