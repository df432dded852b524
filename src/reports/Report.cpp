/*
 * Holds a report template with its file name, its bound datasets and its runtime fills, and
 * produces every output from a freshly prepared report. Loading clears everything first, then
 * records either a missing file or a read error; saving or setting a template clears both. Picture
 * and memo fills change the template in place, but noteFill first keeps each object's loaded form,
 * so the designer can write the file back with the originals. Preview, print and design refuse
 * when the last load failed, so a damaged file is reported to the user rather than opened or
 * overwritten.
 */
#include "Report.h"

#include "ReportDesigner.h"
#include "ReportEngine.h"
#include "ReportPreview.h"
#include "db/Dataset.h"
#include "widgets/Prompts.h"

#include <QFileInfo>
#include <QPrintDialog>
#include <QPrinter>
#include <QWidget>

namespace reports {

Report::Report(QObject *parent) : QObject(parent) {}

bool Report::loadFromFile(const QString &path, QString *error)
{
    // Clearing first means a failed load leaves an empty template, not the previous one; the file
    // name is kept even for a missing file so the designer can later save there.
    clear();
    m_fileName = path;
    // A missing file sets only m_missing and leaves both m_loadError and *error untouched, so
    // refusedAsDamaged still lets preview and design go ahead.
    if (!QFileInfo::exists(path)) {
        m_missing = true;
        return false;
    }
    // The read error is stored even when the caller passes no error pointer, so later output calls
    // can refuse.
    if (m_template.loadFromFile(path, &m_loadError))
        return true;
    if (error)
        *error = m_loadError;
    return false;
}

bool Report::saveToFile(const QString &path, QString *error)
{
    if (!m_template.saveToFile(path, error))
        return false;
    m_fileName = path;
    m_missing = false;
    m_loadError.clear();
    return true;
}

void Report::clear()
{
    m_template.clear();
    m_asInFile.clear();
    m_missing = false;
    m_loadError.clear();
}

bool Report::refusedAsDamaged(QWidget *parent) const
{
    if (m_loadError.isEmpty())
        return false;
    Prompts::instance().message(parent, m_loadError,
                                parent ? parent->window()->windowTitle() : QString(),
                                Prompts::Icon::Warning);
    return true;
}

void Report::noteFill(const ReportObject &object)
{
    // Only the first fill of a name is kept, compared without case, so after two setPicture calls
    // on Picture2 the file's own image is still the one to restore.
    for (const ReportObject &noted : m_asInFile) {
        if (noted.name.compare(object.name, Qt::CaseInsensitive) == 0)
            return;
    }
    m_asInFile.push_back(object);
}

void Report::setDataset(const QString &name, db::Dataset *dataset)
{
    m_datasets.insert(name, dataset);
}

QHash<QString, db::Dataset *> Report::datasets() const
{
    QHash<QString, db::Dataset *> out;
    // A QPointer whose dataset was destroyed reads as null and is dropped, so the engine and the
    // designer get only live datasets.
    for (auto it = m_datasets.cbegin(); it != m_datasets.cend(); ++it) {
        if (it.value())
            out.insert(it.key(), it.value().data());
    }
    return out;
}

bool Report::setPicture(const QString &objectName, const QImage &image)
{
    ReportObject *o = m_template.findObject(objectName);
    if (!o || o->kind != ObjectKind::Picture || image.isNull())
        return false;
    noteFill(*o);
    o->image = image;
    return true;
}

bool Report::setPicture(const QString &objectName, const QString &filePath)
{
    ReportObject *o = m_template.findObject(objectName);
    if (!o || o->kind != ObjectKind::Picture)
        return false;
    // An unreadable file gives a null QImage, which the other overload rejects before anything is
    // noted or changed.
    return setPicture(objectName, QImage(filePath));
}

bool Report::setMemoText(const QString &objectName, const QString &text)
{
    ReportObject *o = m_template.findObject(objectName);
    if (!o || o->kind != ObjectKind::Text)
        return false;
    noteFill(*o);
    o->text = text;
    return true;
}

PreparedReport Report::prepare() const
{
    // The template's folder is the base the engine gets; with no file name the base is empty.
    const QString baseDir = m_fileName.isEmpty() ? QString() : QFileInfo(m_fileName).absolutePath();
    return ReportEngine(m_template, datasets(), baseDir).run();
}

void Report::preview(QWidget *parent)
{
    if (refusedAsDamaged(parent))
        return;
    ReportPreview window(*this, parent);
    window.exec();
}

bool Report::print(QWidget *parent)
{
    if (refusedAsDamaged(parent))
        return false;
    const PreparedReport prepared = prepare();
    QPrinter printer(QPrinter::HighResolution);
    QPrintDialog dialog(&printer, parent);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    // Zero for both tells PreparedReport::print to print every page.
    int from = 0, to = 0;
    if (dialog.printRange() == QAbstractPrintDialog::PageRange) {
        from = dialog.fromPage();
        to = dialog.toPage();
    }
    return prepared.print(printer, from, to);
}

void Report::prepareDesigner(ReportDesigner &designer) const
{
    designer.setDatasets(datasets());
    designer.setReportTemplate(m_template, m_fileName);
    designer.setFilledObjects(m_asInFile);
}

bool Report::design(QWidget *parent)
{
    if (refusedAsDamaged(parent))
        return false;
    ReportDesigner designer(parent);
    prepareDesigner(designer);
    designer.exec();
    // The designer's template replaces this one whether or not it was saved, so later previews
    // show the edits.
    m_template = designer.reportTemplate();
    // A save in the designer may have created the missing file, so the flag is checked again
    // against the disk.
    if (m_missing && !m_fileName.isEmpty())
        m_missing = !QFileInfo::exists(m_fileName);
    return true;
}

bool Report::exportPdf(const QString &path, QString *error) const
{
    return prepare().exportPdf(path, error);
}

} // namespace reports
