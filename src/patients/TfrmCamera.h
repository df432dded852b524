#pragma once

#include "FrameSource.h"

#include "core/PatientRef.h"

#include <QDialog>
#include <QImage>
#include <memory>

class QLabel;
class QPushButton;

namespace db {
class Connection;
class Dataset;
}

// The oral camera: a live picture of the first video input; "Capture" (the default button, so
// Enter captures too) or a click on the picture stores the frame in the picture folder of the
// patient the window was opened for, named at its top, and shows it in the thumbnail. A double
// click on the thumbnail opens that patient's folder in the picture viewer. Without a camera the
// window says so.
//
// The close button hides the window, and the camera stops while it is hidden. The main window
// makes a new one at each opening, for the card's patient of that moment.
class TfrmCamera : public QDialog
{
    Q_OBJECT
public:
    // patient: whose pictures the captures are, stored on conn. source: the frames (the first
    // video input when null).
    TfrmCamera(const PatientRef &patient, db::Connection &conn,
               std::unique_ptr<FrameSource> source = {}, QWidget *parent = nullptr);
    ~TfrmCamera() override;

    // A window for the saved patient the shared patient list is on; null, after saying why,
    // when it is on none.
    static TfrmCamera *openFor(const db::Dataset &patients, QWidget *parent,
                               std::unique_ptr<FrameSource> source = {});

    // Captures and stores a frame; the stored file's full name, or empty when nothing was
    // stored (no camera or no frame yet: silently; no saved patient, a patient deleted since
    // the window opened, or a file that cannot be written: said in a message).
    QString CmdCaptureClick();
    // Opens the patient's folder in the picture viewer; failures are not reported.
    void cxImage1DblClick();

    const PatientRef &patient() const { return m_patient; }

    QImage thumbnail() const { return m_thumbnail; }
    FrameSource *frameSource() const { return m_source.get(); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void showNoCamera(const QString &why);

    PatientRef m_patient;
    db::Connection &m_conn;
    std::unique_ptr<FrameSource> m_source;
    QLabel *m_patientBox = nullptr;
    QWidget *m_preview = nullptr;      // dxCameraControl1
    QLabel *m_noCamera = nullptr;
    QLabel *m_thumbnailBox = nullptr;  // cxImage1
    QPushButton *m_capture = nullptr;  // CmdCapture
    QImage m_thumbnail;
};
