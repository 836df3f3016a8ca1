/*
 * Dialog that adds charge items or, when app_state().item_edit_mode is 1, edits the item that
 * item_edit_id names, writing the boxes into one sfxmlb record through 记录集1. The constructor fills
 * the category combo before it loads the item, because load_charge_item selects the item's
 * category by id in that combo. save_charge_item checks the name and category, opens the existing
 * record or adds a new one, sets every field and updates. read_whole_ blocks a modify save when
 * the item was not read completely. The event filter normalizes the price box when it is left,
 * rebuilds the quick code when the name box is left, and opens the categories window on a left
 * click on 标签1.
 */
#include "app/charges/charge_item_edit_window.h"

#include "app/charges/charge_category_window.h"
#include "app/charges/charge_items.h"
#include "app/widgets/gbk_length_limit.h"
#include "app/shell/app_state.h"
#include "app/widgets/numeric_edit.h"
#include "app/shell/session.h"
#include "platform/db/db.h"
#include "platform/text/text.h"
#include "platform/ui/dialogs.h"
#include "ui_ChargeItemEditWindow.h"
#include "app/widgets/query_failure.h"

#include <QMouseEvent>

namespace wf {

ChargeItemEditWindow::ChargeItemEditWindow(QWidget* owner)
    : QDialog(owner),
      ui_(std::make_unique<Ui::ChargeItemEditWindow>()),
      记录集1(std::make_unique<RecordSet>())
{
    ui_->setupUi(this);
    // Length limits for the name, quick code, spec and unit boxes, counted by limit_gbk_length.
    limit_gbk_length(ui_->编辑框1, 20);
    limit_gbk_length(ui_->编辑框2, 20);
    limit_gbk_length(ui_->编辑框3, 30);
    limit_gbk_length(ui_->编辑框4, 10);
    ui_->编辑框5->setAcceptDrops(false);

    AppState& st = app_state();
    if (st.shared_connection)
        记录集1->attach(*st.shared_connection);
    const bool categories_read = fill_categories();
    // Any mode other than 1 opens the window for adding.
    modify_ = st.item_edit_mode == 1;
    // Only used in modify mode, to reopen the same record at save.
    item_id_ = st.item_edit_id;
    if (modify_) {
        ui_->超级按钮1->setText(QStringLiteral("保存"));
        setWindowTitle(st.item_edit_caption);
        // The failed read has been reported once; the item is not read in the same breath.
        if (categories_read)
            load_charge_item(item_id_);
        else
            read_whole_ = false;
    }
    // One filter serves the name box, the price box and the label; eventFilter tells them apart by
    // the watched object.
    ui_->编辑框1->installEventFilter(this);
    ui_->编辑框5->installEventFilter(this);
    ui_->标签1->installEventFilter(this);
    connect(ui_->超级按钮1, &QPushButton::clicked, this, [this] { save_charge_item(); });
    connect(ui_->超级按钮2, &QPushButton::clicked, this, &QDialog::reject);
    // Runs after the loads above, so the categories and the item are still read for a
    // non-administrator.
    ended_ = end_if_not_administrator();
}

ChargeItemEditWindow::~ChargeItemEditWindow() = default;

bool ChargeItemEditWindow::fill_categories()
{
    QComboBox* combo = ui_->组合框1;
    // Cleared first because open_categories_from_editor refills the combo after the categories
    // window closes.
    combo->clear();
    QVector<ChargeCategory> categories;
    QString cause;
    const bool read = load_categories(categories, &cause);
    for (const ChargeCategory& category : std::as_const(categories))
        combo->addItem(category.flmc, category.id);
    // No category is chosen, so saving asks for one until the user or load_charge_item selects it.
    combo->setCurrentIndex(-1);
    if (!read)
        show_query_failure(this, cause);
    return read;
}

void ChargeItemEditWindow::load_charge_item(int id)
{
    RecordSet& rs = *记录集1;
    ChargeItem item;
    // item keeps its defaults when the open fails; the outcome is judged after close by
    // rs.failed().
    if (rs.open_table(QStringLiteral("sfxmlb"), QStringLiteral("id = ?"), {id}))
        item = read_charge_item(rs);
    rs.close();
    read_whole_ = !rs.failed();
    if (!read_whole_) {
        show_query_failure(this, rs.failure_cause());
        return;
    }
    ui_->编辑框1->setText(item.xmmc);
    const int index = ui_->组合框1->findData(item.flid);
    // A category no longer in the combo leaves none selected, and a save then asks for one.
    if (index >= 0)
        ui_->组合框1->setCurrentIndex(index);
    ui_->编辑框3->setText(item.ggxh);
    ui_->编辑框4->setText(item.dw);
    ui_->编辑框5->setText(number_to_text(item.dj));
    ui_->编辑框6->setPlainText(item.bz);
    // The stored quick code is shown as saved, not rebuilt from the name.
    ui_->编辑框2->setText(item.kssr);
}

// Replaces whatever the user typed into the quick code box.
void ChargeItemEditWindow::update_quick_code() { ui_->编辑框2->setText(pinyin_initials(ui_->编辑框1->text())); }

bool ChargeItemEditWindow::save_charge_item()
{
    if (modify_ && !read_whole_) {
        // Boxes the load could not fill would be stored as blanks over the item.
        show_message(this,
                     with_cause(QStringLiteral("修改收费项目失败！下面是错误信息！"),
                                QStringLiteral("打开窗口时没有完整读出该收费项目，本次修改没有保存。"
                                               "请关闭窗口后重新打开再修改。")),
                     QStringLiteral("保存失败"), Icon::error);
        return false;
    }
    // A name made only of spaces counts as empty.
    if (without_spaces(ui_->编辑框1->text()).isEmpty()) {
        show_message(this, QStringLiteral("收费项目名称不能为空"), QStringLiteral("错误"), Icon::error);
        return false;
    }
    // This is the combo index; the category id is read from its item data below.
    const int category = ui_->组合框1->currentIndex();
    if (category < 0) {
        show_message(this, QStringLiteral("请选择项目分类"), QStringLiteral("错误"), Icon::error);
        return false;
    }

    Connection* connection = app_state().shared_connection;
    RecordSet& rs = *记录集1;
    bool ok = false;
    bool vanished = false;
    if (modify_) {
        ok = rs.open_table(QStringLiteral("sfxmlb"), QStringLiteral("id = ?"), {item_id_});
        // An open that succeeds with no row means the item was deleted after the window opened,
        // and vanished gives that case a message of its own.
        vanished = ok && rs.eof();
        ok = ok && !vanished;
    } else {
        ok = rs.open_table(QStringLiteral("sfxmlb")) && rs.add_new();
    }
    // The setters short-circuit: the first failing one skips the rest, and update is not reached.
    ok = ok && rs.set_text(QStringLiteral("xmmc"), ui_->编辑框1->text()) &&
         rs.set_integer(QStringLiteral("flid"), ui_->组合框1->itemData(category).toInt()) &&
         rs.set_text(QStringLiteral("ggxh"), ui_->编辑框3->text()) &&
         rs.set_text(QStringLiteral("dw"), ui_->编辑框4->text()) &&
         rs.set_number(QStringLiteral("dj"), text_to_double(ui_->编辑框5->text())) &&
         rs.set_text(QStringLiteral("bz"), ui_->编辑框6->toPlainText()) &&
         rs.set_text(QStringLiteral("kssr"), ui_->编辑框2->text()) && rs.update();
    // Empty on success; on failure it is taken from the shared connection before the record set is
    // closed.
    const QString error = ok ? QString() : error_cause(connection);
    rs.close();

    if (!ok) {
        // Nothing was stored; the window keeps what was typed so that it can be saved again.
        const QString what = modify_ ? QStringLiteral("修改收费项目失败！") : QStringLiteral("添加收费项目失败！");
        const QString text = vanished ? what + QStringLiteral("该收费项目已被删除。")
                                      : with_cause(what + QStringLiteral("下面是错误信息！"), error);
        show_message(this, text, QStringLiteral("保存失败"), Icon::error);
        return false;
    }
    // A modify always closes the window after success; an add keeps it open only on a yes answer,
    // for the next item.
    if (modify_) {
        show_message(this, QStringLiteral("修改完成"), QStringLiteral("成功"), Icon::information);
        accept();
    } else if (show_message(this, QStringLiteral("已添加收费项目完成,是否继续添加？"), QStringLiteral("成功"),
                            Icon::information, Buttons::yes_no) != Answer::yes) {
        accept();
    }
    // Runs in both modes, after accept as well; the quick code box keeps its text.
    clear_charge_item_fields();
    return true;
}

void ChargeItemEditWindow::clear_charge_item_fields()
{
    ui_->编辑框1->clear();
    ui_->编辑框3->clear();
    ui_->编辑框4->clear();
    ui_->编辑框5->clear();
    ui_->编辑框6->clear();
    ui_->组合框1->setCurrentIndex(-1);
}

void ChargeItemEditWindow::open_categories_from_editor()
{
    {
        // The categories window has no owner and is destroyed at the end of this block, before the
        // combo is refilled.
        ChargeCategoryWindow window(nullptr);
        window.exec();
    }
    // Refilling clears the current category choice, so it must be chosen again before saving.
    fill_categories();
}

bool ChargeItemEditWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == ui_->编辑框5) {
        if (event->type() == QEvent::FocusOut) {
            // The box holds a number: leaving it shows the number in its shortest form.
            const QString shown = number_box_text(ui_->编辑框5->text());
            // The text is written back only when normalizing changed it.
            if (shown != ui_->编辑框5->text())
                ui_->编辑框5->setText(shown);
            // Returning false lets the price box handle the focus-out itself.
            return false;
        }
        // Every other price box event is decided by numeric_input_filter, whose result says
        // whether the box sees it.
        return numeric_input_filter(ui_->编辑框5, event);
    }
    if (watched == ui_->编辑框1 && event->type() == QEvent::FocusOut)
        update_quick_code();
    else if (watched == ui_->标签1 && event->type() == QEvent::MouseButtonRelease &&
             static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton)
        open_categories_from_editor();
    // Name box and label events still reach the base handling after the work above.
    return QDialog::eventFilter(watched, event);
}

}  // namespace wf
