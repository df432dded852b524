// clinic-newdb: writes a new, empty clinic database ready for its first login.
#include "DatabaseCreator.h"

#include "db/DbError.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFileInfo>
#include <QTextStream>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // The name shown in the help text.
    QCoreApplication::setApplicationName(QStringLiteral("clinic-newdb"));

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Creates a new clinic database with its tables, a first user with every "
                       "right and a starter treatment catalogue."));
    parser.addHelpOption();
    parser.addPositionalArgument(QStringLiteral("path"),
                                 QStringLiteral("The database file to create (must not exist)."));
    // With a default value, value() returns admin when the option is left out.
    const QCommandLineOption userOption(QStringLiteral("user"),
                                        QStringLiteral("Name of the first user (default admin)."),
                                        QStringLiteral("name"), QStringLiteral("admin"));
    const QCommandLineOption passwordOption(
        QStringLiteral("password"), QStringLiteral("Password of the first user (default admin)."),
        QStringLiteral("pw"), QStringLiteral("admin"));
    parser.addOption(userOption);
    parser.addOption(passwordOption);
    // Handles --help and ends the program on unknown options before anything is created.
    parser.process(app);

    QTextStream out(stdout);
    QTextStream err(stderr);
    const QStringList args = parser.positionalArguments();
    // Exactly one path; exit code 2 marks a usage error and 1 a failed creation.
    if (args.size() != 1) {
        err << "Usage: clinic-newdb <path> [--user NAME] [--password PW]\n";
        return 2;
    }

    const QString path = args.first();
    // Read once so that the same name goes to create and to the message below.
    const QString user = parser.value(userOption);
    try {
        DatabaseCreator::create(path, user, parser.value(passwordOption));
    } catch (const db::DbError &e) {
        err << e.message() << '\n';
        return 1;
    }
    // Printed only after create has returned, with the path made absolute.
    out << "Created " << QFileInfo(path).absoluteFilePath() << " with user \"" << user
        << "\", one clinic and the starter catalogue.\n";
    return 0;
}
