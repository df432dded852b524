#pragma once

#include "FrameSource.h"

#include <QDialog>
#include <QImage>
#include <QPointer>
#include <memory>

class QLabel;
class QPushButton;

namespace db {
class Dataset;
}

// The oral camera: a live picture of the first video input; "Capture" (the default button, so
// Enter captures too) or a click on the picture stores the frame in the picture folder of the
// patient current in patients, and shows it in the thumbnail. A double click on the thumbnail
// opens the patient's folder in the picture viewer. Without a camera the window says so.
//
// The close button hides the window, and the camera stops while it is hidden. The main window
// makes a new one at each opening.
class TfrmCamera : public QDialog
{
    Q_OBJECT
public:
    // patients: the shared patient list, whose current row is the patient. source: the frames
    // (the first video input when null).
    explicit TfrmCamera(db::Dataset &patients, std::unique_ptr<FrameSource> source = {},
                        QWidget *parent = nullptr);
    ~TfrmCamera() override;

    // Captures and stores a frame; the stored file's full name, or empty when nothing was
    // stored (no camera or no frame yet: silently; a patient not saved or a file that cannot be
    // written: said in a message).
    QString CmdCaptureClick();
    // Opens the current patient's folder in the picture viewer; failures are not reported.
    void cxImage1DblClick();

    QImage thumbnail() const { return m_thumbnail; }
    FrameSource *frameSource() const { return m_source.get(); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void showNoCamera(const QString &why);

    QPointer<db::Dataset> m_patients;
    std::unique_ptr<FrameSource> m_source;
    QWidget *m_preview = nullptr;      // dxCameraControl1
    QLabel *m_noCamera = nullptr;
    QLabel *m_thumbnailBox = nullptr;  // cxImage1
    QPushButton *m_capture = nullptr;  // CmdCapture
    QImage m_thumbnail;
};
