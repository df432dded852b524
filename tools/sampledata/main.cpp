// clinic-sampledata: fills a clinic database with made-up patients for trials and benchmarks.
#include "SampleData.h"

#include "db/Connection.h"
#include "db/DbError.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTextStream>

namespace {

// Leaves *value untouched when the option is absent, so the Options default stays; when the text
// is not an int or is negative, it prints a message and returns false.
bool readCount(const QCommandLineParser &parser, const QCommandLineOption &option, int *value,
               QTextStream &err)
{
    if (!parser.isSet(option))
        return true;
    bool ok = false;
    // toInt also fails on numbers too large for an int.
    const int number = parser.value(option).toInt(&ok);
    if (!ok || number < 0) {
        // names().first() is the option's long name as given when it was made.
        err << "--" << option.names().first() << " needs a whole number of 0 or more.\n";
        return false;
    }
    *value = number;
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("clinic-sampledata"));

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Adds made-up patients, treatments, payments, appointments and notes to a "
                       "clinic database (made by clinic-newdb)."));
    parser.addHelpOption();
    parser.addPositionalArgument(QStringLiteral("path"), QStringLiteral("The database file."));
    const QCommandLineOption patientsOption(QStringLiteral("patients"),
                                            QStringLiteral("Number of patients."),
                                            QStringLiteral("N"));
    const QCommandLineOption linesOption(QStringLiteral("lines-per-patient"),
                                         QStringLiteral("Treatment lines per patient (5)."),
                                         QStringLiteral("K"));
    const QCommandLineOption ledgerOption(QStringLiteral("ledger-per-patient"),
                                          QStringLiteral("Payments per patient (3)."),
                                          QStringLiteral("L"));
    const QCommandLineOption tasksOption(QStringLiteral("tasks"),
                                         QStringLiteral("Appointments in all (0)."),
                                         QStringLiteral("T"));
    const QCommandLineOption notesOption(QStringLiteral("notes-per-patient"),
                                         QStringLiteral("Notes per patient (1)."),
                                         QStringLiteral("M"));
    const QCommandLineOption seedOption(QStringLiteral("seed"),
                                        QStringLiteral("Seed of the made-up data (1)."),
                                        QStringLiteral("S"));
    parser.addOptions({patientsOption, linesOption, ledgerOption, tasksOption, notesOption,
                       seedOption});
    parser.process(app);

    QTextStream out(stdout);
    QTextStream err(stderr);
    const QStringList args = parser.positionalArguments();
    // --patients must be given even though Options has a default for it.
    if (args.size() != 1 || !parser.isSet(patientsOption)) {
        err << "Usage: clinic-sampledata <path> --patients N [--lines-per-patient K] "
               "[--ledger-per-patient L] [--tasks T] [--notes-per-patient M] [--seed S]\n";
        return 2;
    }

    SampleData::Options options;
    // The || chain stops at the first bad option, so at most one message is printed.
    if (!readCount(parser, patientsOption, &options.patients, err)
        || !readCount(parser, linesOption, &options.linesPerPatient, err)
        || !readCount(parser, ledgerOption, &options.ledgerPerPatient, err)
        || !readCount(parser, tasksOption, &options.tasks, err)
        || !readCount(parser, notesOption, &options.notesPerPatient, err)) {
        return 2;
    }
    if (parser.isSet(seedOption)) {
        bool ok = false;
        // Parsed as an unsigned 64-bit number, the type of Options::seed.
        options.seed = parser.value(seedOption).toULongLong(&ok);
        if (!ok) {
            err << "--seed needs a whole number.\n";
            return 2;
        }
    }

    // Times the opening of the database and the whole fill, commit included.
    QElapsedTimer timer;
    timer.start();
    try {
        db::Connection conn;
        conn.open(args.first());
        // fill throws when the catalogue is empty and lines per patient is above 0, so the
        // database must hold a catalogue for treatment lines.
        const SampleData::Counts counts = SampleData::fill(conn, options);
        out << "Added " << counts.patients << " patients, " << counts.lines
            << " treatment lines, " << counts.ledger << " payments, " << counts.tasks
            << " appointments and " << counts.notes << " notes to " << args.first() << " in "
            << QString::number(timer.elapsed() / 1000.0, 'f', 1) << " s.\n";
    } catch (const db::DbError &e) {
        // A DbError from opening or filling ends with exit code 1; fill writes its rows in one
        // transaction.
        err << e.message() << '\n';
        return 1;
    }
    return 0;
}
