// probenix in a run directory of its own: with a database layer that opens the test database it
// ends at once and starts nothing; when the test database cannot be written it starts the
// installer 数据库驱动 of its run directory and ends only after it; always with exit code 0.
// The test database is made unusable by a folder of its name, which no user can write over.
#include "tests/support/widget_helpers.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

namespace {

class Probenix : public ::testing::Test {
protected:
    void SetUp() override
    {
        wf::test::ensure_application();
        ASSERT_TRUE(run_.isValid());
        ASSERT_TRUE(temp_.isValid());
        program_ = run_.filePath(QStringLiteral("probenix"));
        ASSERT_TRUE(QFile::copy(QStringLiteral(WF_PROBENIX), program_));
        marker_ = run_.filePath(QStringLiteral("installer-ran"));
    }

    // The stand-in installer notes when it starts and, a moment later, when it ends.
    void add_installer()
    {
        QFile script(run_.filePath(QStringLiteral("数据库驱动")));
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        script.write("#!/bin/sh\necho started > '" + QFile::encodeName(marker_) +
                     "'\nsleep 1\necho ended >> '" + QFile::encodeName(marker_) + "'\n");
        script.close();
        ASSERT_TRUE(script.setPermissions(script.permissions() | QFile::ExeOwner | QFile::ExeUser));
    }

    // Runs probenix with temp_folder as the temporary folder; its exit code.
    int run(const QString& temp_folder)
    {
        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("TMPDIR"), temp_folder);
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        process.setProcessEnvironment(env);
        process.setWorkingDirectory(temp_.path());  // not the run directory: it must find that itself
        process.start(program_, {});
        EXPECT_TRUE(process.waitForFinished(30000));
        EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
        return process.exitCode();
    }

    // A temporary folder in which test.accdb is a folder: the test database cannot be written.
    QString unusable_temp_folder()
    {
        const QString folder = temp_.filePath(QStringLiteral("unusable"));
        EXPECT_TRUE(QDir().mkpath(folder + QStringLiteral("/test.accdb")));
        return folder;
    }

    QByteArray marker() const
    {
        QFile f(marker_);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    QTemporaryDir run_;
    QTemporaryDir temp_;
    QString program_;
    QString marker_;
};

TEST_F(Probenix, WorkingLayerStartsNothing)
{
    add_installer();
    EXPECT_EQ(run(temp_.path()), 0);
    EXPECT_FALSE(QFile::exists(marker_));
    // The test database stays behind in the temporary folder.
    EXPECT_GT(QFileInfo(temp_.filePath(QStringLiteral("test.accdb"))).size(), 0);
}

TEST_F(Probenix, ReplacesAnOldTestFile)
{
    add_installer();
    QFile old(temp_.filePath(QStringLiteral("test.accdb")));
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("no database at all");
    old.close();
    EXPECT_EQ(run(temp_.path()), 0);
    EXPECT_FALSE(QFile::exists(marker_));
}

TEST_F(Probenix, UnusableTestDatabaseRunsInstallerAndWaits)
{
    add_installer();
    EXPECT_EQ(run(unusable_temp_folder()), 0);
    EXPECT_EQ(marker(), QByteArray("started\nended\n"));
}

TEST_F(Probenix, WithoutInstallerEndsSilently)
{
    EXPECT_EQ(run(unusable_temp_folder()), 0);
    EXPECT_FALSE(QFile::exists(marker_));
}

}  // namespace
