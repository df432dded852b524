#pragma once

#include "PreparedReport.h"
#include "ReportTemplate.h"

#include <QDialog>
#include <QHash>
#include <QPointer>

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QStackedWidget;

namespace db {
class Dataset;
}

namespace reports {

class DesignerCanvas;

// The report designer: the template's bands and objects on the page; objects are added,
// moved, resized, deleted and edited (text or expression, font, direction), bands are added,
// removed and bound to datasets; the result is previewed with the bound datasets and saved to
// the template file. Every edit goes through the methods below, which the canvas and the
// property panel call.
class ReportDesigner : public QDialog
{
    Q_OBJECT
public:
    struct ObjectRef {
        int band = -1;
        int object = -1;
        bool isValid() const { return band >= 0 && object >= 0; }
        bool operator==(const ObjectRef &o) const { return band == o.band && object == o.object; }
    };

    explicit ReportDesigner(QWidget *parent = nullptr);
    ~ReportDesigner() override;

    void setReportTemplate(const ReportTemplate &reportTemplate, const QString &fileName);
    // Objects the window filled for printing (the clinic logo, totals), as the template file
    // has them. Saving writes them back as they were unless the user changed them here, so the
    // template keeps its references and no patient's or clinic's data.
    void setFilledObjects(const std::vector<ReportObject> &asInFile);
    const ReportTemplate &reportTemplate() const { return m_template; }
    QString fileName() const { return m_fileName; }
    bool isModified() const { return m_modified; }
    void setDatasets(const QHash<QString, db::Dataset *> &datasets);

    // Bands: inserted where their kind prints (title first, page footer last); returns the index.
    int addBand(BandType type, double height = 10);
    void removeBand(int band);
    void setBandDataset(int band, const QString &dataset);
    void setBandHeight(int band, double height);
    void setBandLink(int band, const QString &masterField, const QString &detailField);
    void setBandCondition(int band, const QString &condition);

    // Objects: rect in mm relative to the band. A new object gets a unique name.
    ObjectRef addObject(int band, ObjectKind kind, const QRectF &rect);
    void removeObject(const ObjectRef &ref);
    void moveObject(const ObjectRef &ref, const QPointF &topLeft);
    void resizeObject(const ObjectRef &ref, const QSizeF &size);
    void setObjectText(const ObjectRef &ref, const QString &text);
    void setObjectStyle(const ObjectRef &ref, const TextStyle &style);
    void setObjectName(const ObjectRef &ref, const QString &name);
    void setObjectAutoHeight(const ObjectRef &ref, bool autoHeight);
    bool setObjectPicture(const ObjectRef &ref, const QString &file);
    const ReportObject *object(const ObjectRef &ref) const;

    void select(const ObjectRef &ref);
    void selectBand(int band);
    ObjectRef selected() const { return m_selected; }
    int selectedBand() const { return m_selectedBand; }

    // The report from the template as edited and the bound datasets as they stand.
    PreparedReport prepare() const;
    // Writes the template file (whole or not at all), making its folder when missing. False
    // with *error when it cannot.
    bool save(QString *error = nullptr);
    bool saveAs(const QString &path, QString *error = nullptr);

    // Esc and closing the window: with unsaved changes the user saves, discards or stays.
    void reject() override;

public Q_SLOTS:
    void showPreview();
    // False when nothing was saved (cancelled, or said why).
    bool saveWithMessage();
    void chooseFont();
    void choosePicture();

Q_SIGNALS:
    void templateChanged();

private:
    ReportObject *mutableObject(const ObjectRef &ref);
    QString uniqueName(ObjectKind kind) const;
    void changed();
    void refreshPanel();
    void applyPanel();

    ReportTemplate m_template;
    QString m_fileName;
    struct Fill
    {
        ReportObject asInFile;
        ReportObject filled;
    };
    std::vector<Fill> m_fills;
    bool m_modified = false;
    QHash<QString, QPointer<db::Dataset>> m_datasets;
    ObjectRef m_selected;
    int m_selectedBand = -1;
    bool m_updatingPanel = false;

    DesignerCanvas *m_canvas = nullptr;
    QStackedWidget *m_panel = nullptr;
    QLabel *m_title = nullptr;
    QLineEdit *m_name = nullptr;
    QPlainTextEdit *m_text = nullptr;
    QComboBox *m_direction = nullptr;
    QCheckBox *m_autoHeight = nullptr;
    QComboBox *m_align = nullptr;
    QLabel *m_fontLabel = nullptr;
    QLabel *m_bandTitle = nullptr;
    QDoubleSpinBox *m_bandHeight = nullptr;
    QComboBox *m_bandDataset = nullptr;
    QLineEdit *m_masterField = nullptr;
    QLineEdit *m_detailField = nullptr;
    QLineEdit *m_condition = nullptr;
};

} // namespace reports
