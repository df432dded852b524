#pragma once

#include "PreparedReport.h"
#include "ReportTemplate.h"

#include <QHash>
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QString>

class QWidget;

namespace db {
class Dataset;
}

namespace reports {

class ReportDesigner;

// A window's report: load the template by its path, bind the window's datasets by name, fill
// the named pictures and memo texts, then preview, print, export or design it.
//
//     Report report;
//     report.loadFromFile(reportRoot + "/Rep/1007.fr3"); // missing: empty report, no message
//     report.setDataset("frxDBDatasetClinic", shared.FDQuerySchool);
//     report.setPicture("Picture2", logoPath);            // skipped when absent or unreadable
//     report.preview(this);
class Report : public QObject
{
    Q_OBJECT
public:
    explicit Report(QObject *parent = nullptr);

    // Clears the report, then reads the template. A missing file leaves the report empty and
    // returns false without *error; a damaged one returns false with *error.
    bool loadFromFile(const QString &path, QString *error = nullptr);
    bool saveToFile(const QString &path, QString *error = nullptr);
    void clear();
    QString fileName() const { return m_fileName; }
    // The template file was not there at the last load: the preview says so and the designer
    // starts empty, so that saving there makes it.
    bool templateMissing() const { return m_missing; }
    // Why the template file could not be read at the last load; empty when it was read or
    // was missing.
    QString loadError() const { return m_loadError; }

    ReportTemplate &reportTemplate() { return m_template; }
    const ReportTemplate &reportTemplate() const { return m_template; }
    void setReportTemplate(const ReportTemplate &reportTemplate)
    {
        m_template = reportTemplate;
        m_asInFile.clear();
        m_missing = false;
        m_loadError.clear();
    }

    void setDataset(const QString &name, db::Dataset *dataset);
    QHash<QString, db::Dataset *> datasets() const;

    // False, and nothing changed, when the template has no such object or the image is empty
    // or the file cannot be read.
    bool setPicture(const QString &objectName, const QImage &image);
    bool setPicture(const QString &objectName, const QString &filePath);
    // False when the template has no text object of that name.
    bool setMemoText(const QString &objectName, const QString &text);

    // The pages as the datasets stand now.
    PreparedReport prepare() const;

    // Modal preview of the prepared pages. A template that could not be read is not
    // previewed: the user is told why instead.
    void preview(QWidget *parent = nullptr);
    // The print dialog (default printer preselected), then printing. False when cancelled or
    // when the template could not be read (the user is told why).
    bool print(QWidget *parent = nullptr);
    // Modal designer on the template; saving there writes the template file, with the filled
    // pictures and memo texts as the file had them. A template that could not be read is not
    // opened, so that no save replaces it: the user is told why. False then.
    bool design(QWidget *parent = nullptr);
    // Gives the designer the template, its file, the datasets and what was filled.
    void prepareDesigner(ReportDesigner &designer) const;
    bool exportPdf(const QString &path, QString *error = nullptr) const;

private:
    // Keeps the object as loaded before its first fill.
    void noteFill(const ReportObject &object);
    // Tells the user why the template could not be read; false when it could.
    bool refusedAsDamaged(QWidget *parent) const;

    ReportTemplate m_template;
    QString m_fileName;
    bool m_missing = false;
    QString m_loadError;
    std::vector<ReportObject> m_asInFile;
    QHash<QString, QPointer<db::Dataset>> m_datasets;
};

} // namespace reports
