// Writes the dental chart's drawing file: clinic-chartgen <path of Data.idx>
#include "chart/drawing/ChartDrawingBuilder.h"
#include "chart/drawing/ChartDrawingValidator.h"

#include "chart/file/ChartFileError.h"

#include <QCoreApplication>
#include <QTextStream>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTextStream err(stderr);
    const QStringList args = app.arguments();
    // Exactly one argument that does not start with '-', so a mistyped option is never taken as
    // the output path; usage errors exit with 2 and other failures with 1.
    if (args.size() != 2 || args.at(1).startsWith(QLatin1Char('-'))) {
        err << "usage: clinic-chartgen <Data.idx>\n";
        return 2;
    }
    try {
        ChartDrawing drawing = ChartDrawingBuilder::build();
        // The drawing is checked before saving, so an incomplete drawing writes no file.
        const QStringList problems = ChartDrawingValidator::check(drawing);
        if (!problems.isEmpty()) {
            err << "The chart drawing is incomplete:\n" << problems.join(QLatin1Char('\n'))
                << '\n';
            return 1;
        }
        // A false return is reported through lastError; a ChartFileError thrown by any step in the
        // try is caught below.
        if (!drawing.SaveToFileold(args.at(1))) {
            err << drawing.lastError() << '\n';
            return 1;
        }
    } catch (const ChartFileError &e) {
        err << e.reason() << '\n';
        return 1;
    }
    return 0;
}
