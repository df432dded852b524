#include "TfrmCamera.h"

#include "PictureFolder.h"
#include "QtCameraFrameSource.h"

#include "db/Dataset.h"
#include "db/SqlValue.h"
#include "widgets/Prompts.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QVBoxLayout>

TfrmCamera::TfrmCamera(db::Dataset &patients, std::unique_ptr<FrameSource> source, QWidget *parent)
    : QDialog(parent), m_patients(&patients), m_source(std::move(source))
{
    setObjectName(QStringLiteral("frmCamera"));
    setWindowTitle(QStringLiteral("Capture"));
    resize(640, 560);
    if (!m_source)
        m_source = std::make_unique<QtCameraFrameSource>();

    auto *layout = new QVBoxLayout(this);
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
    m_capture->setEnabled(m_preview != nullptr);
    bar->addWidget(m_capture, 0, Qt::AlignBottom);
    layout->addLayout(bar);

    connect(m_capture, &QPushButton::clicked, this, [this] { CmdCaptureClick(); });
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

void TfrmCamera::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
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

QString TfrmCamera::CmdCaptureClick()
{
    if (!m_source->isAvailable())
        return {};
    const QImage frame = m_source->captureFrame();
    if (frame.isNull())
        return {};
    m_thumbnail = frame;
    m_thumbnailBox->setPixmap(QPixmap::fromImage(frame));

    // The patient is read at the moment of the capture, so a patient chosen on the card between
    // two captures gets the second one.
    bool ok = false;
    const qlonglong patId = m_patients ? db::SqlValue::toInt(m_patients->value(QStringLiteral("PatID")), &ok)
                                       : 0;
    const PictureFolder folder = PictureFolder::forPatient(ok ? patId : 0);
    if (!folder.isValid()) {
        Prompts::instance().message(this, QStringLiteral("Save the patient before capturing pictures."),
                                    windowTitle(), Prompts::Icon::Warning);
        return {};
    }
    QString error;
    const QString written = folder.writeImage(frame, "BMP", &error);
    if (written.isEmpty())
        Prompts::instance().message(this, error, windowTitle(), Prompts::Icon::Warning);
    return written;
}

void TfrmCamera::cxImage1DblClick()
{
    if (!m_patients)
        return;
    bool ok = false;
    const qlonglong patId = db::SqlValue::toInt(m_patients->value(QStringLiteral("PatID")), &ok);
    if (ok)
        PictureFolder::forPatient(patId).openInViewer();
}

bool TfrmCamera::eventFilter(QObject *watched, QEvent *event)
{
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
