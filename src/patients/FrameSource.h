#pragma once

#include <QImage>
#include <QObject>
#include <QString>

class QWidget;

// Where the oral camera window gets its live picture and its captured frames: the real camera
// in the program, generated frames in tests.
class FrameSource : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    ~FrameSource() override = default;

    // False when there is no device to show; statusText() then says why.
    virtual bool isAvailable() const = 0;
    // The device's name, or why there is none.
    virtual QString statusText() const = 0;
    // A widget showing the live picture, made for parent; null when there is nothing to show.
    virtual QWidget *createPreview(QWidget *parent) = 0;
    virtual void start() = 0;
    virtual void stop() = 0;
    // The picture shown now as a 32-bit bitmap; null when no frame has arrived.
    virtual QImage captureFrame() = 0;

Q_SIGNALS:
    // The device went away or failed; statusText() says why.
    void failed();
};
