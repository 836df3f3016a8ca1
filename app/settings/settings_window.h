#pragma once
// SettingsWindow ("设置"): basic settings (welcome picture, hours during which an order may be
// changed), database backups, print settings with the test print and the template designer,
// and the staff page. Administrators only; when it goes, the general settings are loaded again.
// It lives with the orders library because its print page prints.
#include "platform/db/db.h"

#include <QByteArray>
#include <QDialog>

#include <memory>

namespace Ui {
class SettingsWindow;
}

namespace wf {

class BackgroundBackup;
struct PrintSettingsInput;

// Registers the window as what the main window's "设置" opens (modal, owned by the main window).
void register_settings_window();

// Saves the basic settings, both halves or neither: the hours during which an order may still
// be changed into the first field of the one sz record (added when the table is empty), and the
// welcome picture's path into cfg_file, section SET, key HYTP. The record is written in a
// transaction that first waits (up to the write wait) until no other program reads the
// database; cfg_file is written after that, before the commit. A commit that fails puts back
// only that key (removes it when there was none): other keys another program wrote meanwhile
// stay. Empty on success, otherwise the Chinese cause for the user, which also says when the
// key could not be put back.
QString write_basic_settings(RecordSet& rs, double hours, const QString& cfg_file, const QString& picture);

// Deletes the backup copies (folder/*_db.accdb) whose last change is more than days before now
// (a day count); a copy that cannot be deleted is passed over. Returns how many went.
int purge_old_backups(const QString& folder, double now, int days);

class SettingsWindow : public QDialog {
    Q_OBJECT
public:
    // Runs init_settings_window. For a normal user the program is asked to end (ended()).
    explicit SettingsWindow(QWidget* owner = nullptr);
    ~SettingsWindow() override;

    Ui::SettingsWindow* ui() const { return ui_.get(); }
    bool ended() const { return ended_; }
    const QByteArray& qr_picture() const { return qr_bytes_; }  // 图片框1's picture

    void fill_printer_list();
    void show_settings_values();
    void save_basic_settings();
    // "立即手动备份": the copy runs on the backup thread of the main window (after a running
    // automatic copy), the window answering meanwhile under a busy cursor; its message shows
    // when it has ended. Closing the program cancels it.
    void backup_now();
    // From "立即手动备份" until its copy has ended.
    bool backing_up() const { return backup_state_ != BackupState::idle; }
    void confirm_purge_backups();
    void choose_qr_image();
    void save_print_settings();
    void launch_template_designer();
    // What the print page's controls show.
    PrintSettingsInput print_settings_input() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void init_settings_window();
    void choose_welcome_picture();
    void set_qr_picture(const QByteArray& bytes);
    enum class BackupState { idle, waiting, copying };
    BackgroundBackup* backup_runner();
    void on_backup_finished(const QString& path, double t, const QString& cause);
    void start_manual_backup();
    void end_manual_backup();

    std::unique_ptr<Ui::SettingsWindow> ui_;
    std::unique_ptr<RecordSet> 记录集1;
    QByteArray qr_bytes_;
    bool ended_ = false;
    BackupState backup_state_ = BackupState::idle;
    std::unique_ptr<BackgroundBackup> own_backup_;  // the runner when no main window is open
};

}  // namespace wf
