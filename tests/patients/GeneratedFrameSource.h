#pragma once

#include "patients/FrameSource.h"

#include <QColor>
#include <QLabel>
#include <QPainter>

// Frames made up on the spot: each capture is a new 32-bit picture of its own colour, with the
// capture's number painted on it. Unavailable sources stand for a computer without a camera.
class GeneratedFrameSource : public FrameSource
{
public:
    explicit GeneratedFrameSource(bool available = true) : m_available(available) {}

    bool isAvailable() const override { return m_available; }
    QString statusText() const override
    {
        return m_available ? QStringLiteral("Generated frames")
                           : QStringLiteral("No camera was found on this computer.");
    }
    QWidget *createPreview(QWidget *parent) override
    {
        auto *preview = new QLabel(QStringLiteral("live picture"), parent);
        preview->setAlignment(Qt::AlignCenter);
        return preview;
    }
    void start() override { started = true; }
    void stop() override { started = false; }
    QImage captureFrame() override
    {
        ++captures;
        QImage frame(64, 48, QImage::Format_RGB32);
        frame.fill(QColor::fromHsv((captures * 47) % 360, 200, 220));
        QPainter painter(&frame);
        painter.drawText(frame.rect(), Qt::AlignCenter, QString::number(captures));
        lastFrame = frame;
        return frame;
    }

    bool started = false;
    int captures = 0;
    QImage lastFrame;

private:
    bool m_available;
};
