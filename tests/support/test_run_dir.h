#pragma once
// A throwaway run directory, set up as an installation has it: db/db.accdb made by the same
// function that makes the installed database (made once per test program and copied), an
// empty login.db and backup/. While it lives,
// wf::run_directory() points at it; the destructor restores the default and removes it.
#include <QString>
#include <QTemporaryDir>

namespace wf::test {

inline const QString kTestAdminName = QStringLiteral("admin");
inline const QString kTestAdminPassword = QStringLiteral("admin123");

// The folder this test run writes what a person may look at into (PDFs, workbooks): its own
// under ctest (WF_TEST_OUTPUT), so two runs side by side never overwrite each other's files;
// made when missing. Run by hand: build/test-output/<program name>.
QString test_output_dir();

class TestRunDir {
public:
    struct Options {
        bool database = true;   // db/db.accdb, when this build can create it
        bool login_db = true;   // the installed, empty login.db
        QString admin_name = kTestAdminName;
        QString admin_password = kTestAdminPassword;

        // A run directory with neither the database nor login.db.
        static Options without_files()
        {
            Options o;
            o.database = false;
            o.login_db = false;
            return o;
        }
    };

    TestRunDir();
    explicit TestRunDir(const Options& options);
    ~TestRunDir();
    TestRunDir(const TestRunDir&) = delete;
    TestRunDir& operator=(const TestRunDir&) = delete;

    // False when something that was asked for could not be made (the test has then failed).
    bool ok() const { return ok_; }
    QString error() const { return error_; }
    bool has_database() const { return has_database_; }

    QString path() const;
    QString file(const QString& relative) const;  // path() + "/" + relative
    QString database_path() const;                // file("db/db.accdb")

    // Whether this build links the database creation (the db tool's library).
    static bool can_create_database();

private:
    QTemporaryDir dir_;
    bool ok_ = true;
    bool has_database_ = false;
    QString error_;
};

}  // namespace wf::test
