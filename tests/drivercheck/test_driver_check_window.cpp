// probenix's window as the installation sees it: no caption, its fixed size and text; the test
// database it writes opens under the database password, and where it lies and where the
// installer is looked for.
#include "drivercheck/driver_check_window.h"

#include "common/run_directory.h"
#include "tests/support/widget_helpers.h"
#include "ui_DriverCheckWindow.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QTemporaryDir>

namespace {

TEST(DriverCheckWindow, AsDefined)
{
    wf::test::ensure_application();
    wf::DriverCheckWindow window;
    EXPECT_TRUE(window.windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_EQ(window.size(), QSize(203, 133));
    EXPECT_EQ(window.ui()->标签1->text(), QStringLiteral("正在检测数据库驱动……"));
}

TEST(DriverCheckWindow, TestDatabaseOpensAndPaths)
{
    wf::test::ensure_application();
    QTemporaryDir run;
    QTemporaryDir temp;
    ASSERT_TRUE(run.isValid() && temp.isValid());
    const QByteArray old_tmpdir = qgetenv("TMPDIR");
    qputenv("TMPDIR", QFile::encodeName(temp.path()));  // a temporary folder of this test's own
    wf::set_run_directory(run.path());
    EXPECT_EQ(QFileInfo(wf::test_database_path()).absoluteFilePath(),
              QFileInfo(temp.filePath(QStringLiteral("test.accdb"))).absoluteFilePath());
    EXPECT_EQ(QFileInfo(wf::driver_installer_path()).absolutePath(),
              QFileInfo(run.path()).absoluteFilePath());
    EXPECT_EQ(QFileInfo(wf::driver_installer_path()).fileName(), QStringLiteral("数据库驱动"));
    wf::set_run_directory(QString());

    // Written over whatever lay there, it opens under the database password.
    QFile old(wf::test_database_path());
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("no database at all");
    old.close();
    EXPECT_TRUE(wf::write_test_database(wf::test_database_path()));
    wf::DriverCheckWindow window;
    EXPECT_TRUE(window.try_database_connection());
    if (old_tmpdir.isEmpty())
        qunsetenv("TMPDIR");
    else
        qputenv("TMPDIR", old_tmpdir);
}

}  // namespace
