// The first-user tool takes the password from standard input, never from its command line.
#include "common/run_directory.h"
#include "common/stored_secret.h"
#include "platform/db/db.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <cstdlib>
#include <sys/wait.h>

using namespace wf;

namespace {

// Each test gets its own temporary run directory, and TearDown clears it so later tests see no run
// directory.
class MakedbTool : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir_.isValid());
        set_run_directory(dir_.path());
    }
    void TearDown() override { set_run_directory(QString()); }

    // Runs the tool on run/db/db.accdb with input on its standard input; its exit code.
    int run(const QString& arguments, const QByteArray& input)
    {
        // printf treats input as its format, so a backslash-n in the C++ source (written "\\n")
        // reaches the tool as a newline. The input is inside single quotes, so it must contain no
        // quote or %. The tool's error output is thrown away.
        const QString command = QStringLiteral("printf '%1' | '%2' '%3' --run-dir '%4' %5 2>/dev/null")
                                    .arg(QString::fromLatin1(input), QStringLiteral(WF_MAKEDB),
                                         database(), dir_.path(), arguments);
        // std::system returns a wait status. A tool that does not exit normally, for example one
        // killed by a signal, gives -1.
        const int status = std::system(command.toLocal8Bit().constData());
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    QString database() const { return dir_.filePath(QStringLiteral("db/db.accdb")); }
    // The stored password of the user, empty when there is none.
    QString stored_password(const QString& name)
    {
        Connection conn;
        RecordSet rs(&conn);
        if (!connect_database(conn, database()) ||
            !rs.open_sql(QStringLiteral("select mm from yhb where yh = ?"), {name}) || rs.eof())
            return QString();
        return rs.text(0);
    }

    QTemporaryDir dir_;
};

TEST_F(MakedbTool, PasswordFromStandardInput)
{
    // printf passes s3cret and then a newline. The stored value must equal the sealed s3cret, so
    // the line end is not part of the password.
    ASSERT_EQ(run(QStringLiteral("--admin boss"), "s3cret\\n"), 0);
    EXPECT_EQ(stored_password(QStringLiteral("boss")), seal_credential(QStringLiteral("s3cret")));
}

TEST_F(MakedbTool, RefusesPasswordOnCommandLineAndEmptyInput)
{
    // A password given as an argument is refused before any database file is made.
    EXPECT_NE(run(QStringLiteral("--admin boss --password s3cret"), ""), 0);
    EXPECT_FALSE(QFile::exists(database()));
    // An empty input and a lone line end are both refused, and still no file appears.
    EXPECT_NE(run(QStringLiteral("--admin boss"), ""), 0);
    EXPECT_NE(run(QStringLiteral("--admin boss"), "\\n"), 0);
    EXPECT_FALSE(QFile::exists(database()));
}

TEST_F(MakedbTool, DefaultFirstUserWithoutAdmin)
{
    // With no --admin, an empty input is accepted and the default admin user with its default
    // password is made.
    ASSERT_EQ(run(QString(), ""), 0);
    EXPECT_EQ(stored_password(QStringLiteral("admin")), seal_credential(QStringLiteral("admin123")));
}

}  // namespace
