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

struct PrintSettingsInput;

// Registers the window as what the main window's "设置" opens (modal, owned by the main window).
void register_settings_window();

// Saves the hours during which an order may still be changed into the first field of the one
// sz record (added when the table is empty), in a transaction that is rolled back when it
// fails; the result then holds the connection's error text.
SaveResult write_order_edit_hours(RecordSet& rs, double hours);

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
    void backup_now();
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

    std::unique_ptr<Ui::SettingsWindow> ui_;
    std::unique_ptr<RecordSet> 记录集1;
    QByteArray qr_bytes_;
    bool ended_ = false;
};

}  // namespace wf
