#pragma once
// The main program's global state: one object, created empty before any window exists and
// destroyed at exit. Every field starts as zero: numbers 0, logical false, date-time 0
// (1899-12-30), texts and byte arrays empty. Windows read and write it on the main thread;
// only update_notice_text is also written by the update check.
#include <QByteArray>
#include <QList>
#include <QPointer>
#include <QString>
#include <QVector>
#include <QWidget>

#include <functional>
#include <memory>

namespace wf {

class Connection;
class RecordSet;

// One row of a charge-item cache (sfxmlb), loaded by each window that needs it.
struct ChargeItem {
    int id = 0;
    QString xmmc;   // name
    int flid = 0;   // category id
    QString ggxh;   // size and model (规格型号)
    QString dw;     // unit
    double dj = 0;  // unit price
    QString bz;     // remark
    QString kssr;   // quick-entry code
};

// The print settings (table dyjsz, one record): loaded when the main window opens, replaced
// whole by the print-settings page after a good save, read by printing.
struct PrintSettings {
    QString printer_name;
    int paper_type = 0;
    int paper_orientation = 0;
    bool print_qr_image = false;
    int form_line_count = 0;
    int margin_top = 0, margin_bottom = 0, margin_left = 0, margin_right = 0;  // 0.1 mm
    QString print_title;
    QByteArray qr_image;
    QString company_name;
    QString address_phone;
    QString business_scope;
};

// The request record of the input box; the caller fills it just before opening the box.
struct InputBoxRequest {
    QString caption;
    QString prompt;
    int max_length = 0;  // in GBK bytes
    // The answer is delivered synchronously, before the box closes: code 1 when initial_text
    // was empty, 2 when it was not, and the typed text.
    std::function<void(int code, const QString& text)> reply;
    QString initial_text;
};

struct AppState {
    // Start-up
    QString database_path;
    QString update_notice_text;

    // The logged-in user
    int current_user_id = 0;
    int logged_in_user_id = 0;
    QString current_user_name;
    QString current_user_role;  // sealed role value (qx)

    PrintSettings print_settings;

    // General settings
    double order_edit_hours = 0;
    QString welcome_picture_path;
    bool show_blank_line_note = false;
    QString template_path;
    double last_backup_time = 0;

    // Values handed from one window to the next
    int order_customer_id = 0;
    int view_order_id = 0;
    int edit_order_id = 0;
    int edit_customer_id = 0;
    int view_customer_id = 0;
    QString customer_search_text;
    QString new_customer_plate;
    // The window that receives a customer saved in the add window (the order entry window).
    QPointer<QWidget> new_customer_target;
    int charge_pick_anchor_right = 0, charge_pick_anchor_bottom = 0;  // screen coordinates
    QPointer<QWidget> charge_pick_target;                            // the order window
    InputBoxRequest input_box_request;
    int item_edit_mode = 0;
    QString item_edit_caption;
    int item_edit_id = 0;
    int user_edit_mode = 0;
    int user_edit_id = 0;

    // Working state kept across events. (The placeholder cells of printing are located anew
    // before every fill, so the print keeps them itself.)
    QList<int> deleted_line_ids;
    QList<int> deleted_category_ids;
    double last_order_save_time = 0;
    QVector<ChargeItem> order_entry_charge_items;
    QVector<ChargeItem> charge_tree_charge_items;
    QVector<ChargeItem> order_edit_charge_items;
    // The grid row each list highlighted last: 0 at start, kept when its window closes.
    int order_view_marked_row = 0;
    int customer_list_marked_row = 0;
    int customer_pick_marked_row = 0;
    int order_entry_marked_row = 0;
    int charge_item_marked_row = 0;
    // Every window mask opened, in order; a mask that went with its window reads as null.
    QList<QPointer<QWidget>> window_mask_list;

    // The shared connection of the main window (opened by init_main_window); null before.
    Connection* shared_connection = nullptr;
};

// The program's one AppState. Tests may reset it with reset_app_state().
AppState& app_state();
void reset_app_state();
// Start and end of the globals' life: created empty before the first window, freed at exit.
void init_global_variables();
void free_global_variables();

}  // namespace wf
