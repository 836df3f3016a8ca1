// wf_makedb: creates the installed database (and the installed, empty login.db) of a run
// directory. Existing files are never overwritten; with --if-missing an existing database is
// brought up to the current schema instead.
//
//   wf_makedb DATABASE [--admin NAME] [--password PASSWORD] [--if-missing]
//             [--login-db FILE] [--run-dir DIR]
//
// The database password is the one the programs of the run directory use: its secrets.ini is
// read from DIR, by default the folder above the database's folder (run/db/db.accdb -> run).
#include "db/create_database.h"
#include "platform/db/db.h"
#include "common/record_file.h"
#include "common/run_directory.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <cstdio>

namespace {

void say(const QString& text)
{
    std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Creates the installed database of a run directory."));
    parser.addHelpOption();
    parser.addPositionalArgument(QStringLiteral("database"),
                                 QStringLiteral("The database file to create (run/db/db.accdb)."));
    const QCommandLineOption admin({QStringLiteral("admin")},
                                   QStringLiteral("Name of the first user (default admin)."),
                                   QStringLiteral("name"), QString::fromUtf8(wf::kDefaultAdminName));
    const QCommandLineOption password({QStringLiteral("password")},
                                      QStringLiteral("Password of the first user (default admin123)."),
                                      QStringLiteral("password"),
                                      QString::fromUtf8(wf::kDefaultAdminPassword));
    const QCommandLineOption if_missing({QStringLiteral("if-missing")},
                                        QStringLiteral("Leave an existing database alone and succeed."));
    const QCommandLineOption login_db({QStringLiteral("login-db")},
                                      QStringLiteral("Also create this login.db when it is missing."),
                                      QStringLiteral("file"));
    const QCommandLineOption run_dir({QStringLiteral("run-dir")},
                                     QStringLiteral("Run directory whose secrets apply."),
                                     QStringLiteral("dir"));
    parser.addOptions({admin, password, if_missing, login_db, run_dir});
    parser.process(app);

    const QStringList args = parser.positionalArguments();
    if (args.size() != 1) {
        say(QStringLiteral("usage: wf_makedb DATABASE [--admin NAME] [--password PASSWORD] "
                           "[--if-missing] [--login-db FILE] [--run-dir DIR]"));
        return 2;
    }
    const QString database = QFileInfo(args.first()).absoluteFilePath();
    QString dir = parser.value(run_dir);
    if (dir.isEmpty()) {
        QDir above = QFileInfo(database).absoluteDir();
        above.cdUp();
        dir = above.absolutePath();
    }
    wf::set_run_directory(dir);

    int status = 0;
    if (QFileInfo::exists(database)) {
        if (!parser.isSet(if_missing)) {
            say(QStringLiteral("%1 already exists; delete it first to create a new one.").arg(database));
            status = 1;
        } else {
            // The kept database is brought up to the schema of this build, as the program does.
            wf::Connection conn;
            QString error;
            bool upgraded = false;
            if (!wf::connect_database(conn, database)) {
                say(QStringLiteral("Cannot open %1: %2").arg(database, conn.error_text()));
                status = 1;
            } else if (!wf::upgrade_database(conn, &error, &upgraded)) {
                say(QStringLiteral("Cannot bring %1 up to date: %2").arg(database, error));
                status = 1;
            } else if (upgraded) {
                say(QStringLiteral("Brought %1 up to schema version %2.").arg(database).arg(wf::schema_version()));
            }
        }
    } else {
        QString error;
        if (wf::create_database(database, parser.value(admin), parser.value(password), &error)) {
            say(QStringLiteral("Created %1 with the administrator \"%2\"; change the password after "
                               "the first login.")
                    .arg(database, parser.value(admin)));
        } else {
            say(error);
            status = 1;
        }
    }

    const QString login = parser.value(login_db);
    if (!login.isEmpty() && !QFileInfo::exists(login)) {
        if (wf::create_recent_user_file(QFileInfo(login).absoluteFilePath())) {
            say(QStringLiteral("Created %1.").arg(login));
        } else {
            say(QStringLiteral("Cannot create %1.").arg(login));
            status = 1;
        }
    }
    return status;
}
