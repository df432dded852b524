/*
 * Takes still pictures from the computer's first camera through Qt Multimedia. The constructor
 * picks the device and wires camera and capture session, or records why there is none.
 * createPreview attaches a video widget whose sink keeps the latest frame, and captureFrame
 * converts that frame. Camera errors arriving later are stored and announced through failed(),
 * after which isAvailable is false.
 */
#include "QtCameraFrameSource.h"

#include <QCamera>
#include <QMediaCaptureSession>
#include <QMediaDevices>
#include <QVideoSink>
#include <QVideoWidget>

QtCameraFrameSource::QtCameraFrameSource(QObject *parent)
    : FrameSource(parent)
{
    const QList<QCameraDevice> inputs = QMediaDevices::videoInputs();
    // With no input, m_camera and m_session stay empty: start, stop and createPreview then do
    // nothing, and statusText shows this message.
    if (inputs.isEmpty()) {
        m_error = QStringLiteral("No camera was found on this computer.");
        return;
    }
    m_device = inputs.first();
    m_camera = std::make_unique<QCamera>(m_device);
    m_session = std::make_unique<QMediaCaptureSession>();
    m_session->setCamera(m_camera.get());
    connect(m_camera.get(), &QCamera::errorOccurred, this,
            [this](QCamera::Error error, const QString &text) {
                // A camera error without text still gets a message, so m_error is never left empty
                // after a failure.
                if (error == QCamera::NoError)
                    return;
                m_error = text.isEmpty() ? QStringLiteral("The camera stopped working.") : text;
                Q_EMIT failed();
            });
}

QtCameraFrameSource::~QtCameraFrameSource()
{
    stop();
}

bool QtCameraFrameSource::isAvailable() const
{
    return m_camera && m_error.isEmpty();
}

QString QtCameraFrameSource::statusText() const
{
    return m_error.isEmpty() ? m_device.description() : m_error;
}

QWidget *QtCameraFrameSource::createPreview(QWidget *parent)
{
    if (!m_session)
        return nullptr;
    auto *preview = new QVideoWidget(parent);
    preview->setAspectRatioMode(Qt::IgnoreAspectRatio);
    m_session->setVideoOutput(preview);
    // Each frame the widget shows overwrites m_lastFrame, so a capture takes whatever arrived
    // last; before the first frame nothing is captured.
    connect(preview->videoSink(), &QVideoSink::videoFrameChanged, this,
            [this](const QVideoFrame &frame) { m_lastFrame = frame; });
    m_preview = preview;
    return preview;
}

void QtCameraFrameSource::start()
{
    if (m_camera)
        m_camera->start();
}

void QtCameraFrameSource::stop()
{
    if (m_camera)
        m_camera->stop();
}

QImage QtCameraFrameSource::captureFrame()
{
    if (!m_lastFrame.isValid())
        return {};
    // RGB32 gives every capture one pixel format, whatever the camera delivers.
    return m_lastFrame.toImage().convertToFormat(QImage::Format_RGB32);
}
