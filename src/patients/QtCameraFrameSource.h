#pragma once

#include "FrameSource.h"

#include <QCameraDevice>
#include <QPointer>
#include <QVideoFrame>
#include <memory>

class QCamera;
class QMediaCaptureSession;
class QVideoWidget;

// The first video input of the computer, shown in a video widget; the last frame that reached
// the widget is the one captured.
class QtCameraFrameSource : public FrameSource
{
    Q_OBJECT
public:
    explicit QtCameraFrameSource(QObject *parent = nullptr);
    ~QtCameraFrameSource() override;

    bool isAvailable() const override;
    QString statusText() const override;
    QWidget *createPreview(QWidget *parent) override;
    void start() override;
    void stop() override;
    QImage captureFrame() override;

private:
    QCameraDevice m_device;
    std::unique_ptr<QCamera> m_camera;
    std::unique_ptr<QMediaCaptureSession> m_session;
    QPointer<QVideoWidget> m_preview;
    QVideoFrame m_lastFrame;
    QString m_error;
};
