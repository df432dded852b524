// Report templates: a template loads or is refused with a reason, and what loads is written
// and read back to the same template.
#include "FuzzTarget.h"

#include "reports/ReportTemplate.h"

#include <QGuiApplication>

namespace {

void ignoreQtMessage(QtMsgType, const QMessageLogContext &, const QString &) {}

QByteArray written(const QByteArray &xml, const char *step)
{
    reports::ReportTemplate report;
    QString error;
    if (!report.loadFromXml(xml, &error))
        fuzzBroken("reporttemplate", step, error);
    return report.toXml();
}

} // namespace

void fuzzSetUp(int *argc, char ***argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QGuiApplication app(*argc, *argv);
    qInstallMessageHandler(ignoreQtMessage);
}

void fuzzOne(const uint8_t *data, size_t size)
{
    const QByteArray xml = QByteArray::fromRawData(reinterpret_cast<const char *>(data),
                                                   qsizetype(size));
    reports::ReportTemplate report;
    QString error;
    if (!report.loadFromXml(xml, &error)) {
        if (error.isEmpty())
            fuzzBroken("reporttemplate", "refused without a reason");
        if (!report.isEmpty())
            fuzzBroken("reporttemplate", "a refused template keeps bands");
        return;
    }
    // Pictures may change their pixel format once; from there the writing is stable.
    const QByteArray second = written(report.toXml(), "cannot read back its own writing");
    const QByteArray third = written(second, "cannot read back its second writing");
    if (third != second)
        fuzzBroken("reporttemplate", "writing is not stable", QString::fromUtf8(third));
}
