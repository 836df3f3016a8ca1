#pragma once
// What the order-window and printing tests set up alike: a fresh installed database opened as the
// shared connection, and the print settings of a shop that prints its A4 form.
#include "app/shell/app_state.h"
#include "platform/db/db.h"
#include "tests/support/test_run_dir.h"

#include <QString>

#include <memory>

namespace orders_test {

class TestShop {
public:
    // From init(): the app state reset, a throwaway run directory, its database as the shared
    // connection. False, with error(), when the run directory or the connection failed.
    bool open()
    {
        wf::reset_app_state();
        dir_ = std::make_unique<wf::test::TestRunDir>();
        if (!dir_->ok()) {
            error_ = QStringLiteral("run directory: ") + dir_->error();
            return false;
        }
        if (!dir_->has_database()) {
            error_ = QStringLiteral("run directory without a database");
            return false;
        }
        wf::app_state().database_path = dir_->database_path();
        conn_ = std::make_unique<wf::Connection>();
        if (!wf::connect_database(*conn_, dir_->database_path())) {
            error_ = QStringLiteral("database: ") + conn_->error_text();
            return false;
        }
        wf::app_state().shared_connection = conn_.get();
        return true;
    }

    // From cleanup(): the connection closed, the run directory removed, the app state reset.
    void close()
    {
        wf::app_state().shared_connection = nullptr;
        conn_.reset();
        dir_.reset();
        wf::reset_app_state();
    }

    QString error() const { return error_; }
    wf::test::TestRunDir& dir() { return *dir_; }
    const wf::test::TestRunDir& dir() const { return *dir_; }
    wf::Connection& conn() { return *conn_; }

private:
    std::unique_ptr<wf::test::TestRunDir> dir_;
    std::unique_ptr<wf::Connection> conn_;
    QString error_;
};

// The print settings these tests start from: A4, ten form lines, 10 mm margins, the usual title.
inline void set_a4_print_settings(wf::AppState& st)
{
    st.paper_type = 2;
    st.form_line_count = 10;
    st.margin_left = st.margin_top = st.margin_right = st.margin_bottom = 100;
    st.print_title = QStringLiteral("车辆维修结算单");
}

}  // namespace orders_test
