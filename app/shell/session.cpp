#include "app/shell/session.h"

#include "app/shell/app_state.h"
#include "platform/db/db.h"
#include "platform/ui/dialogs.h"
#include "common/bounded_file.h"
#include "common/ini.h"
#include "app/shell/main_window.h"
#include "common/run_directory.h"
#include "common/stored_secret.h"
#include "platform/text/text.h"
#include "ui_MainWindow.h"

#include <QAction>
#include <QDateTime>
#include <QFileInfo>
#include <QPixmap>
#include <cmath>

namespace wf {

namespace {
QString cfg_path() { return run_path(QStringLiteral("cfg.data")); }

bool role_is_administrator(const QString& sealed_role)
{
    // Opened anew at each test and never kept.
    return open_credential(sealed_role).startsWith(QLatin1Char('1'));
}
}  // namespace

bool is_administrator() { return role_is_administrator(app_state().current_user_role); }

bool end_if_not_administrator()
{
    if (is_administrator())
        return false;
    end_program(0);
    return true;
}

int find_login_user(Connection& conn, const QString& name, const QString& password)
{
    // The name is bound as a parameter: quotes and percent signs in it are just text. Names
    // compare without regard to Latin letter case, as the staff window keeps them apart.
    QString stored;
    int id = 0;
    RecordSet users(&conn);
    if (users.open_sql(QStringLiteral("select * from yhb where yh = ? collate nocase"), {name}) &&
        !users.eof()) {
        stored = users.text(QStringLiteral("mm"));
        id = int(users.integer(QStringLiteral("id")));
    }
    return seal_credential(password) == stored ? id : 0;
}

bool read_user(Connection& conn, int id, QString* name, QString* role)
{
    RecordSet users(&conn);
    if (!users.open_table(QStringLiteral("yhb"), QStringLiteral("id=?"), {id}) || users.eof())
        return false;
    *name = users.text(QStringLiteral("yh"));
    *role = users.text(QStringLiteral("qx"));
    return true;
}

bool read_print_settings(Connection& conn, PrintSettings* settings)
{
    RecordSet rs(&conn);
    if (!rs.open_table(QStringLiteral("dyjsz")) || rs.eof())
        return false;
    PrintSettings& ps = *settings;
    ps.printer_name = rs.text(QStringLiteral("dyj"));
    ps.paper_type = int(rs.integer(QStringLiteral("zzlx")));
    ps.paper_orientation = int(rs.integer(QStringLiteral("zzfx")));
    ps.print_qr_image = rs.logical(QStringLiteral("sfdyewm"));
    ps.form_line_count = int(rs.integer(QStringLiteral("bdhs")));
    ps.margin_top = int(rs.integer(QStringLiteral("sbj")));
    ps.margin_bottom = int(rs.integer(QStringLiteral("xbj")));
    ps.margin_left = int(rs.integer(QStringLiteral("zbj")));
    ps.margin_right = int(rs.integer(QStringLiteral("ybj")));
    ps.print_title = rs.text(QStringLiteral("bt"));
    ps.qr_image = rs.bytes(QStringLiteral("ewm"));
    ps.company_name = rs.text(QStringLiteral("db1"));
    ps.address_phone = rs.text(QStringLiteral("db2"));
    ps.business_scope = rs.text(QStringLiteral("db3"));
    return true;
}

bool read_order_edit_hours(Connection& conn, double* hours)
{
    RecordSet rs(&conn);
    *hours = rs.open_table(QStringLiteral("sz")) && !rs.eof() ? rs.number(0) : 0;  // the first field
    return !rs.failed();
}

void load_logged_in_user(MainWindow* window)
{
    AppState& st = app_state();
    if (st.shared_connection)
        read_user(*st.shared_connection, st.current_user_id, &st.current_user_name, &st.current_user_role);
    if (!window)
        return;
    Ui::MainWindow* ui = window->ui();
    const bool admin = role_is_administrator(st.current_user_role);
    window->toolbar_item(6)->setEnabled(admin);
    if (!admin) {
        ui->资料导出按钮->setEnabled(false);
        ui->统计分析按钮->setEnabled(false);
    }
    window->set_status_text(1, st.current_user_name);
    window->set_status_text(2, admin ? QStringLiteral("管理员") : QStringLiteral("普通用户"));
}

void load_print_settings()
{
    AppState& st = app_state();
    // An empty table leaves the settings as they were.
    if (st.shared_connection)
        read_print_settings(*st.shared_connection, &st.print_settings);
}

void load_settings(MainWindow* window)
{
    AppState& st = app_state();
    // No record reads as 0. A read that failed (another computer holding the file) keeps the
    // hours already known: those of the last load or of the settings window's own save.
    double hours = 0;
    if (!st.shared_connection || read_order_edit_hours(*st.shared_connection, &hours))
        st.order_edit_hours = hours;

    const QString cfg = cfg_path();
    const QString set = QStringLiteral("SET");
    st.welcome_picture_path = ini_read_string(cfg, set, QStringLiteral("HYTP"));
    st.show_blank_line_note =
        ini_read_string(cfg, set, QStringLiteral("是否显示以下为空"), QStringLiteral("0")) != QLatin1String("0");
    st.template_path = ini_read_string(cfg, set, QStringLiteral("muban"), run_path(QStringLiteral("muban.db")));

    if (std::fabs(st.order_edit_hours) <= 0.0000001)
        st.order_edit_hours = 0.5;

    if (window) {
        // An empty path, an unreadable or damaged file: no picture.
        QPixmap picture;
        if (!st.welcome_picture_path.isEmpty()) {
            // A device or pipe under that name, or a huge file: no picture either.
            const BoundedRead file = read_bounded_file(st.welcome_picture_path, kPictureFileLimit);
            if (file.ok())
                picture.loadFromData(file.bytes);
        }
        window->ui()->图片框1->setPixmap(picture);
        window->ui()->欢迎语标签->setText(st.print_settings.company_name);
    }

    // The last backup's time is the copy's last-write time, which is the database's at the
    // moment of copying; none makes a backup due at once.
    const QString last = ini_read_string(cfg, QStringLiteral("backup"), QStringLiteral("file"));
    const QFileInfo info(last);
    if (!last.isEmpty() && info.exists())
        st.last_backup_time = datetime_from_qt(info.lastModified());
    else
        st.last_backup_time = kMinimumDate;
}

}  // namespace wf
