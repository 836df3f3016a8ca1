#include "app/settings/settings_window.h"
#include "app/settings/staff_page.h"

#include "ui_SettingsWindow.h"

#include "app/shell/app_state.h"
#include "app/shell/backup.h"
#include "app/shell/clock.h"
#include "platform/db/db.h"
#include "platform/ui/dialogs.h"
#include "common/bounded_file.h"
#include "common/ini.h"
#include "app/shell/main_window.h"
#include "app/shell/navigation.h"
#include "app/orders/print_settings.h"
#include "common/run_directory.h"
#include "app/shell/session.h"
#include "app/widgets/message_after_signal.h"
#include "platform/text/text.h"

#include <algorithm>
#include <optional>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMouseEvent>
#include <QPixmap>
#include <QPrinterInfo>
#include <QProcess>

namespace wf {

namespace {

const QString kPictureFilter = QStringLiteral("图片文件（*.png;*.jpg;*.gif） (*.png *.jpg *.gif)");

}  // namespace

void register_settings_window()
{
    set_opener(Destination::Settings, [](QWidget* owner) {
        SettingsWindow window(owner);
        if (window.ended()) return;
        window.exec();
    });
}

namespace {

const QString kSet = QStringLiteral("SET");
const QString kWelcomePicture = QStringLiteral("HYTP");

// Puts the welcome picture's key of cfg_file back as it was before the save (removes it when
// there was none), read anew so that what another program wrote meanwhile (stencora's template)
// stays. Empty on success, otherwise why not.
QString restore_welcome_picture(const QString& cfg_file, const std::optional<QString>& earlier)
{
    QString cause;
    const bool restored = earlier ? ini_write_string(cfg_file, kSet, kWelcomePicture, *earlier, &cause)
                                  : ini_delete_key(cfg_file, kSet, kWelcomePicture, &cause);
    return restored ? QString() : cause;
}

}  // namespace

QString write_basic_settings(RecordSet& rs, double hours, const QString& cfg_file, const QString& picture)
{
    std::optional<QString> earlier;
    bool file_written = false;
    // The record is written by position. cfg.data is written once the database is held for the
    // commit, so the commit does not wait: a program ended at any moment leaves both halves old
    // or both new, but for the commit's own disk syncs between the file's rename and its end.
    const SaveResult saved = write_single_record(
        rs, QStringLiteral("sz"), [hours](RecordSet& r) { r.set_number(0, hours); },
        [&]() -> QString {
            earlier = ini_find_string(cfg_file, kSet, kWelcomePicture);
            QString cause;
            if (!ini_write_string(cfg_file, kSet, kWelcomePicture, picture, &cause))
                return with_cause(QStringLiteral("cfg.data无法写入："), cause);
            file_written = true;
            return QString();
        });
    if (saved.ok() || !file_written)
        return saved.error;
    const QString not_restored = restore_welcome_picture(cfg_file, earlier);
    if (not_restored.isEmpty())
        return saved.error;
    return with_cause(saved.error,
                      with_cause(QStringLiteral("cfg.data已写入新的欢迎页图片，但无法恢复原来的设置："), not_restored));
}

int purge_old_backups(const QString& folder, double now, int days)
{
    const QFileInfoList copies =
        QDir(folder).entryInfoList({QStringLiteral("*_db.accdb")}, QDir::Files | QDir::Hidden);
    int removed = 0;
    for (const QFileInfo& copy : copies) {
        const double age = now - datetime_from_qt(copy.lastModified());
        if (age - days > 0.0000001 && QFile::remove(copy.absoluteFilePath())) ++removed;
    }
    return removed;
}

SettingsWindow::SettingsWindow(QWidget* owner)
    : QDialog(owner), ui_(std::make_unique<Ui::SettingsWindow>())
{
    ui_->setupUi(this);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    // Without a typed number, the paper box must show one of its items.
    ui_->组合框2->setInsertPolicy(QComboBox::NoInsert);
    ui_->超级列表框1->setColumnWidth(0, 150);
    ui_->超级列表框1->setColumnWidth(1, 100);
    ui_->超级列表框1->setColumnWidth(2, 100);

    connect(ui_->按钮6, &QPushButton::clicked, this, &SettingsWindow::choose_welcome_picture);
    connect(ui_->基本设置保存按钮, &QPushButton::clicked, this, &SettingsWindow::save_basic_settings);
    connect(ui_->按钮7, &QPushButton::clicked, this, &QDialog::close);
    connect(ui_->按钮3, &QPushButton::clicked, this, &QDialog::close);
    connect(ui_->按钮11, &QPushButton::clicked, this, &SettingsWindow::backup_now);
    connect(ui_->清空备份按钮, &QPushButton::clicked, this, &SettingsWindow::confirm_purge_backups);
    connect(ui_->保存打印设置按钮, &QPushButton::clicked, this, &SettingsWindow::save_print_settings);
    connect(ui_->按钮9, &QPushButton::clicked, this, &SettingsWindow::launch_template_designer);
    connect(ui_->按钮8, &QPushButton::clicked, this,
            [this] { on_print_test(this, ui_->表单行数编辑框->text()); });

    // "点击图片更换" shows while the mouse is over the picture and hides when it moves elsewhere.
    for (QWidget* w : {static_cast<QWidget*>(this), ui_->打印设置页, static_cast<QWidget*>(ui_->图片框1)}) {
        w->setMouseTracking(true);
        w->installEventFilter(this);
    }

    init_settings_window();
    init_staff_page(this);
}

SettingsWindow::~SettingsWindow()
{
    // The main window shows the new welcome picture and company name, and the globals hold
    // what was saved.
    load_settings(MainWindow::instance());
}

void SettingsWindow::init_settings_window()
{
    记录集1 = std::make_unique<RecordSet>(app_state().shared_connection);
    fill_printer_list();
    show_settings_values();
    ended_ = end_if_not_administrator();
}

void SettingsWindow::fill_printer_list()
{
    ui_->组合框1->clear();
    ui_->组合框1->addItems(QPrinterInfo::availablePrinterNames());
}

void SettingsWindow::show_settings_values()
{
    const AppState& st = app_state();
    ui_->修改时间编辑框->setText(number_to_text(st.order_edit_hours));

    // The first printer whose name begins with the saved one; none for an empty name.
    int printer = -1;
    if (!st.print_settings.printer_name.isEmpty()) {
        for (int i = 0; i < ui_->组合框1->count() && printer < 0; ++i)
            if (ui_->组合框1->itemText(i).startsWith(st.print_settings.printer_name, Qt::CaseInsensitive)) printer = i;
    }
    ui_->组合框1->setCurrentIndex(printer);

    if (st.print_settings.paper_type <= 16) {
        ui_->组合框2->setCurrentIndex(std::max(st.print_settings.paper_type, -1));  // negative: no item
    } else {
        ui_->组合框2->setCurrentIndex(-1);
        ui_->组合框2->setEditText(QString::number(st.print_settings.paper_type));
    }
    ui_->组合框3->setCurrentIndex(
        st.print_settings.paper_orientation >= 0 && st.print_settings.paper_orientation < ui_->组合框3->count() ? st.print_settings.paper_orientation
                                                                                : -1);

    ui_->表单行数编辑框->setText(QString::number(st.print_settings.form_line_count));
    ui_->编辑框5->setText(QString::number(st.print_settings.margin_top));
    ui_->编辑框6->setText(QString::number(st.print_settings.margin_bottom));
    ui_->编辑框7->setText(QString::number(st.print_settings.margin_left));
    ui_->编辑框8->setText(QString::number(st.print_settings.margin_right));
    ui_->选择框7->setChecked(st.print_settings.print_qr_image);
    set_qr_picture(st.print_settings.qr_image);
    ui_->图片框1->setEnabled(st.print_settings.print_qr_image);
    ui_->编辑框1->setText(st.print_settings.print_title);
    ui_->编辑框2->setText(st.print_settings.company_name);
    ui_->编辑框3->setText(st.print_settings.address_phone);
    ui_->编辑框4->setText(st.print_settings.business_scope);
    ui_->编辑框9->setText(st.welcome_picture_path);
}

void SettingsWindow::choose_welcome_picture()
{
    const QString path = choose_open_file(this, QStringLiteral("打开"), QString(), kPictureFilter);
    if (!path.isEmpty()) ui_->编辑框9->setText(path);
}

void SettingsWindow::save_basic_settings()
{
    const double hours = text_to_double(ui_->修改时间编辑框->text());
    if (!(hours > 0.0000001)) {
        show_message(this, QStringLiteral("维修单允许修改必须大于0"), QStringLiteral("错误"),
                     Icon::information);
        return;
    }
    AppState& st = app_state();
    const QString picture = ui_->编辑框9->text();
    // Saved whole or not at all: after a failure the window keeps what was typed, so the user
    // can mend the cause and save again.
    const QString failure = write_basic_settings(*记录集1, hours, run_path(QStringLiteral("cfg.data")), picture);
    if (!failure.isEmpty()) {
        show_message(this, with_cause(QStringLiteral("保存基本设置失败！"), failure), QStringLiteral("提示"),
                     Icon::warning);
        return;
    }
    st.welcome_picture_path = picture;
    st.order_edit_hours = hours;
    show_message(this, QStringLiteral("保存基本设置完成！"), QStringLiteral("提示"), Icon::information);
    close();
}

void SettingsWindow::backup_now()
{
    if (backing_up())
        return;
    BackgroundBackup* runner = backup_runner();
    ui_->按钮11->setEnabled(false);
    setCursor(Qt::BusyCursor);
    connect(runner, &BackgroundBackup::finished, this, &SettingsWindow::on_backup_finished, Qt::UniqueConnection);
    // Without a report (the main window goes, cancelling the copy) the window is let go.
    connect(runner, &QObject::destroyed, this, &SettingsWindow::end_manual_backup, Qt::UniqueConnection);
    // An automatic copy that is running ends first: two copies never write at once, and this
    // one is the last recorded.
    backup_state_ = BackupState::waiting;
    if (!runner->running())
        start_manual_backup();
}

BackgroundBackup* SettingsWindow::backup_runner()
{
    if (MainWindow* main = MainWindow::instance(); main && main->background_backup())
        return main->background_backup();
    if (!own_backup_)
        own_backup_ = std::make_unique<BackgroundBackup>();
    return own_backup_.get();
}

void SettingsWindow::start_manual_backup()
{
    // The shell's clock, as the automatic backup reads it, so the two agree on when the last
    // copy was made.
    if (backup_runner()->start(shell_now()))
        backup_state_ = BackupState::copying;
}

void SettingsWindow::on_backup_finished(const QString& path, double, const QString& cause)
{
    if (backup_state_ == BackupState::waiting) {  // the automatic copy has ended
        start_manual_backup();
        return;
    }
    if (backup_state_ != BackupState::copying)
        return;
    end_manual_backup();
    // Shown once the report has returned: the box's loop must not run inside it.
    if (path.isEmpty())
        show_message_after_signal(this, with_cause(QStringLiteral("备份失败！"), cause), QStringLiteral("提示"));
    else
        show_message_after_signal(this, QStringLiteral("成功备份数据库\r\n") + QDir::toNativeSeparators(path),
                                  QStringLiteral("提示"));
}

void SettingsWindow::end_manual_backup()
{
    backup_state_ = BackupState::idle;
    ui_->按钮11->setEnabled(true);
    unsetCursor();
}

void SettingsWindow::confirm_purge_backups()
{
    const int item = ui_->清空备份时间组合框->currentIndex();
    if (item < 0 || item > 1) {
        show_message(this, QStringLiteral("时间选择不正确"), QStringLiteral("错误"), Icon::information);
        return;
    }
    const QString question = QStringLiteral("确定要清空") + ui_->清空备份时间组合框->itemText(item) +
                             QStringLiteral("的数据备份吗？\r\n删除后不可恢复！");
    if (show_message(this, question, QStringLiteral("提示"), Icon::question, Buttons::yes_no) !=
        Answer::yes)
        return;
    purge_old_backups(backup_folder(), shell_now(), item == 0 ? 90 : 180);
    show_message(this, QStringLiteral("清空备份完成！"), QStringLiteral("提示"), Icon::information);
}

void SettingsWindow::choose_qr_image()
{
    if (!ui_->选择框7->isChecked()) {
        show_message(this, QStringLiteral("请先选择 打印二维码 选项"), QStringLiteral("提示"),
                     Icon::information);
        return;
    }
    const QString path =
        choose_open_file(this, QStringLiteral("选择二维码"), QString(), kPictureFilter);
    if (path.isEmpty()) return;
    // Only a regular file of a picture's size; anything else leaves the box empty.
    QByteArray bytes = read_bounded_file(path, kPictureFileLimit).bytes;
    // A file that is no picture leaves the box empty rather than storing bytes nobody can show.
    QPixmap check;
    if (!check.loadFromData(bytes)) bytes.clear();
    set_qr_picture(bytes);
}

void SettingsWindow::set_qr_picture(const QByteArray& bytes)
{
    qr_bytes_ = bytes;
    QPixmap picture;
    if (!bytes.isEmpty() && picture.loadFromData(bytes)) {
        const QSize room = ui_->图片框1->contentsRect().size();
        ui_->图片框1->setPixmap(picture.scaled(room, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    } else {
        qr_bytes_.clear();
        ui_->图片框1->clear();
    }
}

PrintSettingsInput SettingsWindow::print_settings_input() const
{
    PrintSettingsInput in;
    in.printer = ui_->组合框1->currentText();
    in.paper_text = ui_->组合框2->currentText();
    // An item counts as chosen while the box shows its text; anything else was typed.
    in.paper_item = ui_->组合框2->findText(in.paper_text, Qt::MatchExactly);
    in.orientation = ui_->组合框3->currentIndex();
    in.form_lines = ui_->表单行数编辑框->text();
    in.margin_top = ui_->编辑框5->text();
    in.margin_bottom = ui_->编辑框6->text();
    in.margin_left = ui_->编辑框7->text();
    in.margin_right = ui_->编辑框8->text();
    in.print_qr_image = ui_->选择框7->isChecked();
    in.qr_image = qr_bytes_;
    in.title = ui_->编辑框1->text();
    in.company_name = ui_->编辑框2->text();
    in.address_phone = ui_->编辑框3->text();
    in.business_scope = ui_->编辑框4->text();
    return in;
}

void SettingsWindow::save_print_settings()
{
    PrintSettings values;
    const QString refusal = check_print_settings(print_settings_input(), &values);
    if (!refusal.isEmpty()) {
        show_message(this, refusal, QStringLiteral("提示"), Icon::information);
        return;
    }
    const SaveResult saved = write_print_settings(*记录集1, values);
    if (!saved.ok()) {
        show_message(this, with_cause(QStringLiteral("打印设置保存失败"), saved.error), QStringLiteral("错误"),
                     Icon::information);
        return;
    }
    app_state().print_settings = values;
    show_message(this, QStringLiteral("打印设置保存成功"), QStringLiteral("提示"), Icon::information);
    close();
}

void SettingsWindow::launch_template_designer()
{
    // The designer reads and writes the template on its own; a missing program is no error here.
    QProcess::startDetached(run_path(QStringLiteral("stencora")), {}, run_directory());
}

bool SettingsWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseMove) {
        // A move over the picture would otherwise travel on to the page under it.
        const bool over_picture = watched == ui_->图片框1;
        ui_->标签17->setVisible(over_picture);
        if (over_picture) return true;
    } else if (event->type() == QEvent::MouseButtonRelease && watched == ui_->图片框1 &&
               static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        choose_qr_image();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

}  // namespace wf
