// wf_makedb: creates the installed database (and the installed, empty login.db) of a run
// directory. Existing files are never overwritten; with --if-missing an existing database is
// brought up to the current schema instead.
//
//   wf_makedb DATABASE [--admin NAME] [--if-missing] [--login-db FILE] [--run-dir DIR]
//
// Without --admin the first user is the default one (admin / admin123), for a developer's run
// directory. With --admin the password of that user is read from standard input: asked twice
// without echo at a terminal, otherwise taken from the first line. It never stands on the command
// line, where the process list and the shell history would show it.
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

#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <iostream>
#include <string>

namespace {

void say(const QString& text)
{
    std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
}

// One line of standard input without its line end; at a terminal the prompt is shown and the
// typed text is not echoed. False at the end of the input.
bool read_secret_line(const char* prompt, std::string* line)
{
    const bool terminal = isatty(STDIN_FILENO) == 1;
    termios saved{};
    const bool quiet = terminal && tcgetattr(STDIN_FILENO, &saved) == 0;
    if (terminal) std::fputs(prompt, stderr);
    if (quiet) {
        termios silent = saved;
        silent.c_lflag &= ~tcflag_t(ECHO);
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &silent);
    }
    const bool ok = bool(std::getline(std::cin, *line));
    if (quiet) {
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved);
        std::fputs("\n", stderr);
    }
    if (ok && !line->empty() && line->back() == '\r') line->pop_back();
    return ok;
}

// The first user's password: from standard input (see the head of this file).
bool read_first_password(const QString& name, QString* password)
{
    std::string first;
    const QByteArray prompt = QStringLiteral("Password of %1: ").arg(name).toLocal8Bit();
    if (!read_secret_line(prompt.constData(), &first)) {
        say(QStringLiteral("No password on standard input."));
        return false;
    }
    if (isatty(STDIN_FILENO) == 1) {
        std::string again;
        if (!read_secret_line("Repeat the password: ", &again) || again != first) {
            say(QStringLiteral("The two passwords differ."));
            return false;
        }
    }
    *password = QString::fromLocal8Bit(first.c_str());
    if (password->isEmpty()) {
        say(QStringLiteral("The password must not be empty."));
        return false;
    }
    return true;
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
                                   QStringLiteral("Name of the first user (default admin, with the "
                                                  "password admin123); its password is read from "
                                                  "standard input."),
                                   QStringLiteral("name"), QString::fromUtf8(wf::kDefaultAdminName));
    const QCommandLineOption if_missing({QStringLiteral("if-missing")},
                                        QStringLiteral("Leave an existing database alone and succeed."));
    const QCommandLineOption login_db({QStringLiteral("login-db")},
                                      QStringLiteral("Also create this login.db when it is missing."),
                                      QStringLiteral("file"));
    const QCommandLineOption run_dir({QStringLiteral("run-dir")},
                                     QStringLiteral("Run directory whose secrets apply."),
                                     QStringLiteral("dir"));
    parser.addOptions({admin, if_missing, login_db, run_dir});
    parser.process(app);

    const QStringList args = parser.positionalArguments();
    if (args.size() != 1) {
        say(QStringLiteral("usage: wf_makedb DATABASE [--admin NAME] [--if-missing] "
                           "[--login-db FILE] [--run-dir DIR]"));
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
        QString password = QString::fromUtf8(wf::kDefaultAdminPassword);
        if (parser.isSet(admin) && !read_first_password(parser.value(admin), &password))
            return 2;
        QString error;
        if (wf::create_database(database, parser.value(admin), password, &error)) {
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
