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

void load_logged_in_user(MainWindow* window)
{
    AppState& st = app_state();
    if (st.shared_connection) {
        RecordSet users(st.shared_connection);
        if (users.open_table(QStringLiteral("yhb"), QStringLiteral("id=?"), {st.current_user_id}) &&
            !users.eof()) {
            st.current_user_name = users.text(QStringLiteral("yh"));
            st.current_user_role = users.text(QStringLiteral("qx"));
        }
    }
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
    if (!st.shared_connection)
        return;
    RecordSet rs(st.shared_connection);
    if (!rs.open_table(QStringLiteral("dyjsz")) || rs.eof())
        return;  // an empty table leaves the settings as they were
    st.printer_name = rs.text(QStringLiteral("dyj"));
    st.paper_type = int(rs.integer(QStringLiteral("zzlx")));
    st.paper_orientation = int(rs.integer(QStringLiteral("zzfx")));
    st.print_qr_image = rs.logical(QStringLiteral("sfdyewm"));
    st.form_line_count = int(rs.integer(QStringLiteral("bdhs")));
    st.margin_top = int(rs.integer(QStringLiteral("sbj")));
    st.margin_bottom = int(rs.integer(QStringLiteral("xbj")));
    st.margin_left = int(rs.integer(QStringLiteral("zbj")));
    st.margin_right = int(rs.integer(QStringLiteral("ybj")));
    st.print_title = rs.text(QStringLiteral("bt"));
    st.qr_image = rs.bytes(QStringLiteral("ewm"));
    st.company_name = rs.text(QStringLiteral("db1"));
    st.address_phone = rs.text(QStringLiteral("db2"));
    st.business_scope = rs.text(QStringLiteral("db3"));
}

void load_settings(MainWindow* window)
{
    AppState& st = app_state();
    double hours = 0;  // no record reads as 0
    if (st.shared_connection) {
        RecordSet rs(st.shared_connection);
        if (rs.open_table(QStringLiteral("sz")) && !rs.eof())
            hours = rs.number(0);  // by position: the first field
    }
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
        window->ui()->欢迎语标签->setText(st.company_name);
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
