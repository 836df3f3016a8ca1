// The run directory: the executables' folder by default, or what a test or tool sets.
#include "common/run_directory.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace {

TEST(RunDirectory, DefaultIsTheExecutablesFolder)
{
    // An empty string clears any override, so the default is worked out again from the running
    // executable.
    wf::set_run_directory(QString());
    // /proc/self/exe is resolved through its links to the real binary, and its folder is the value
    // expected without an application object.
    const QString expected = QFileInfo(QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath()).absolutePath();
    EXPECT_EQ(wf::run_directory(), expected);
    // With no trailing slash, run_path joins the directory and a name with exactly one slash.
    EXPECT_FALSE(wf::run_directory().endsWith(u'/'));
    EXPECT_EQ(wf::run_path("cfg.data"), expected + "/cfg.data");
}

TEST(RunDirectory, WithAnApplicationObjectItIsTheApplicationsFolder)
{
    int argc = 1;
    char name[] = "test";
    char* argv[] = {name, nullptr};
    // applicationDirPath needs a live QCoreApplication, so the reset must happen after it is
    // built.
    QCoreApplication app(argc, argv);
    wf::set_run_directory(QString());
    EXPECT_EQ(wf::run_directory(), QCoreApplication::applicationDirPath());
}

TEST(RunDirectory, OverrideAndRestore)
{
    // A trailing slash is dropped: "/tmp/some/where/" reads back as "/tmp/some/where".
    wf::set_run_directory(QStringLiteral("/tmp/some/where/"));
    EXPECT_EQ(wf::run_directory(), QStringLiteral("/tmp/some/where"));
    EXPECT_EQ(wf::run_path("db/db.accdb"), QStringLiteral("/tmp/some/where/db/db.accdb"));
    // The root folder keeps its slash, so run_path gives "/cfg.data" rather than "//cfg.data".
    wf::set_run_directory(QStringLiteral("/"));
    EXPECT_EQ(wf::run_path("cfg.data"), QStringLiteral("/cfg.data"));
    // A relative folder is taken from the current directory.
    wf::set_run_directory(QStringLiteral("rel"));
    EXPECT_EQ(wf::run_directory(), QDir::current().absoluteFilePath("rel"));
    // Clearing restores the default, so the relative override must not outlive this test.
    wf::set_run_directory(QString());
    EXPECT_NE(wf::run_directory(), QDir::current().absoluteFilePath("rel"));
}

}  // namespace
