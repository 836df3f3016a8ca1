/*
 * Builds a throwaway run directory: a temporary folder made the process's run directory, holding
 * db/ and backup/ and, as asked, an empty login.db and a database copied from a per-program
 * template. Each failed step sets ok_ to false, keeps its message and reports it to the running
 * test. The destructor clears the run directory again.
 */
#include "tests/support/test_run_dir.h"

#include "common/record_file.h"
#include "common/run_directory.h"
#include "tests/support/test_failure.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QHash>

#include "db/create_database.h"

namespace wf::test {

QString test_output_dir()
{
    // A non-empty WF_TEST_OUTPUT wins; otherwise a folder under the build tree named after the
    // application.
    QString dir = qEnvironmentVariable("WF_TEST_OUTPUT");
    if (dir.isEmpty())
        dir = QStringLiteral(WF_TEST_BINARY_DIR "/test-output/") + QCoreApplication::applicationName();
    QDir().mkpath(dir);
    return dir;
}

namespace {

// The installed database is made once per test program for each first user and copied for
// every run directory: making it is most of what a window test's set-up costs.
bool make_database(const QString& path, const QString& admin_name, const QString& admin_password,
                   QString* error)
{
    static QTemporaryDir templates;
    static QHash<QString, QString> made;  // first user -> template file
    // Name and password are joined by a NUL character, so ("ab", "c") and ("a", "bc") get
    // different templates.
    const QString key = admin_name + QChar(0) + admin_password;
    QString source = made.value(key);
    if (source.isEmpty()) {
        // Without a usable temporary folder, each run directory creates its own database, with
        // nothing cached.
        if (!templates.isValid())
            return create_database(path, admin_name, admin_password, error);
        // Templates are numbered by how many exist so far: the first is db0.accdb, the next
        // db1.accdb.
        source = templates.filePath(QStringLiteral("db%1.accdb").arg(made.size()));
        if (!create_database(source, admin_name, admin_password, error))
            return false;
        made.insert(key, source);
    }
    // QFile::copy does not overwrite, so this fails when a file already exists at path.
    if (!QFile::copy(source, path)) {
        *error = QStringLiteral("cannot copy %1 to %2").arg(source, path);
        return false;
    }
    return true;
}

}  // namespace

TestRunDir::TestRunDir() : TestRunDir(Options{}) {}

TestRunDir::TestRunDir(const Options& options)
{
    auto fail = [this](const QString& message) {
        ok_ = false;
        // Only the first message is kept in error_; every message is still reported.
        if (error_.isEmpty())
            error_ = message;
        report_failure(QStringLiteral("TestRunDir: %1").arg(message));
    };
    if (!dir_.isValid()) {
        fail(QStringLiteral("cannot make a temporary folder"));
        return;
    }
    // This is set before any step runs and stays set even when a later step fails, until the
    // destructor clears it.
    set_run_directory(dir_.path());
    QDir root(dir_.path());
    if (!root.mkpath(QStringLiteral("db")) || !root.mkpath(QStringLiteral("backup")))
        fail(QStringLiteral("cannot make db/ and backup/"));
    if (options.login_db && !create_recent_user_file(file(QStringLiteral("login.db"))))
        fail(QStringLiteral("cannot write login.db"));
    if (options.database) {
        QString error;
        if (make_database(database_path(), options.admin_name, options.admin_password, &error))
            has_database_ = true;
        else
            fail(QStringLiteral("cannot create the database: %1").arg(error));
    }
}

TestRunDir::~TestRunDir() { set_run_directory(QString()); }

QString TestRunDir::path() const { return dir_.path(); }

QString TestRunDir::file(const QString& relative) const { return dir_.filePath(relative); }

QString TestRunDir::database_path() const { return file(QStringLiteral("db/db.accdb")); }

bool TestRunDir::can_create_database() { return true; }

}  // namespace wf::test
