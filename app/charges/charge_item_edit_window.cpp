#include "app/charges/charge_item_edit_window.h"

#include "app/charges/charge_category_window.h"
#include "app/charges/charge_items.h"
#include "app/customers/customer_query.h"
#include "app/shell/gbk_length_limit.h"
#include "app/shell/app_state.h"
#include "app/shell/numeric_edit.h"
#include "app/shell/session.h"
#include "platform/db/db.h"
#include "platform/text/text.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/window_keys.h"
#include "ui_ChargeItemEditWindow.h"

#include <QContextMenuEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPointer>

namespace wf {

namespace {

bool price_char_accepted(const QLineEdit* edit, QChar ch)
{
    int start = edit->cursorPosition(), end = start;
    if (edit->hasSelectedText()) {
        start = edit->selectionStart();
        end = edit->selectionEnd();
    }
    return numeric_char_accepted(edit->text(), start, end, ch);
}

bool price_key_refused(const QLineEdit* edit, const QKeyEvent* ke)
{
    if (ke->matches(QKeySequence::Paste))
        return true;
    // The character the key types; Ctrl+letter types its control character, which the rule
    // refuses (so Ctrl+C, Ctrl+V and Ctrl+A do nothing here).
    QChar ch;
    const int key = ke->key();
    if ((ke->modifiers() & Qt::ControlModifier) && key >= Qt::Key_A && key <= Qt::Key_Z)
        ch = QChar(key - Qt::Key_A + 1);
    else if (key == Qt::Key_Backspace)
        ch = QChar(8);
    else if (key == Qt::Key_Tab)
        ch = QChar(9);
    else if (key == Qt::Key_Return || key == Qt::Key_Enter)
        ch = QChar(13);
    else {
        // Cursor keys, Home, End, Delete and Escape type no character: they keep their function.
        const QString text = ke->text();
        if (text.isEmpty() || text.at(0).unicode() < 0x20 || text.at(0).unicode() == 0x7f)
            return false;
        ch = text.at(0);
    }
    return !price_char_accepted(edit, ch);
}

}  // namespace

bool price_edit_filter(QLineEdit* edit, QEvent* event)
{
    switch (event->type()) {
    case QEvent::KeyPress:
        return price_key_refused(edit, static_cast<QKeyEvent*>(event));
    case QEvent::ShortcutOverride:
        // The paste shortcut must reach the key press (and be refused there).
        if (static_cast<QKeyEvent*>(event)->matches(QKeySequence::Paste)) {
            event->accept();
            return true;
        }
        return false;
    case QEvent::InputMethod: {
        auto* ie = static_cast<QInputMethodEvent*>(event);
        if (ie->commitString().isEmpty())
            return false;
        // Committed text goes through the rule one character at a time.
        for (QChar ch : ie->commitString()) {
            if (price_char_accepted(edit, ch))
                edit->insert(QString(ch));
        }
        return true;
    }
    case QEvent::ContextMenu: {
        QPointer<QMenu> menu = edit->createStandardContextMenu();
        if (!menu)
            return true;
        for (QAction* action : menu->actions()) {
            if (is_paste_action(action))
                action->setEnabled(false);
        }
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->popup(static_cast<QContextMenuEvent*>(event)->globalPos());
        return true;
    }
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
        // The middle button pastes the selection clipboard on X11.
        return static_cast<QMouseEvent*>(event)->button() == Qt::MiddleButton;
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
        event->ignore();
        return true;
    default:
        return false;
    }
}

ChargeItemEditWindow::ChargeItemEditWindow(QWidget* owner)
    : QDialog(owner),
      ui_(std::make_unique<Ui::ChargeItemEditWindow>()),
      记录集1(std::make_unique<RecordSet>())
{
    ui_->setupUi(this);
    keep_open_on_escape(this);  // what was typed is dropped only through 取消 or the title bar
    limit_gbk_length(ui_->编辑框1, 20);
    limit_gbk_length(ui_->编辑框2, 20);
    limit_gbk_length(ui_->编辑框3, 30);
    limit_gbk_length(ui_->编辑框4, 10);
    ui_->编辑框5->setAcceptDrops(false);

    AppState& st = app_state();
    if (st.shared_connection)
        记录集1->attach(*st.shared_connection);
    fill_categories();
    modify_ = st.item_edit_mode == 1;
    item_id_ = st.item_edit_id;
    if (modify_) {
        ui_->超级按钮1->setText(QStringLiteral("保存"));
        setWindowTitle(st.item_edit_caption);
        load_charge_item(item_id_);
    }
    ui_->编辑框1->installEventFilter(this);
    ui_->编辑框5->installEventFilter(this);
    ui_->标签1->installEventFilter(this);
    connect(ui_->超级按钮1, &QPushButton::clicked, this, [this] { save_charge_item(); });
    connect(ui_->超级按钮2, &QPushButton::clicked, this, &QDialog::reject);
    ended_ = end_if_not_administrator();
}

ChargeItemEditWindow::~ChargeItemEditWindow() = default;

void ChargeItemEditWindow::fill_categories()
{
    QComboBox* combo = ui_->组合框1;
    combo->clear();
    QVector<ChargeCategory> categories;
    load_categories(categories);
    for (const ChargeCategory& category : std::as_const(categories))
        combo->addItem(category.flmc, category.id);
    combo->setCurrentIndex(-1);
}

void ChargeItemEditWindow::load_charge_item(int id)
{
    RecordSet& rs = *记录集1;
    ChargeItem item;
    if (rs.open_table(QStringLiteral("sfxmlb"), QStringLiteral("id = ?"), {id})) {
        item.xmmc = rs.text(QStringLiteral("xmmc"));
        item.flid = int(rs.integer(QStringLiteral("flid")));
        item.ggxh = rs.text(QStringLiteral("ggxh"));
        item.dw = rs.text(QStringLiteral("dw"));
        item.dj = rs.number(QStringLiteral("dj"));
        item.bz = rs.text(QStringLiteral("bz"));
        item.kssr = rs.text(QStringLiteral("kssr"));
    }
    rs.close();
    ui_->编辑框1->setText(item.xmmc);
    const int index = ui_->组合框1->findData(item.flid);
    if (index >= 0)
        ui_->组合框1->setCurrentIndex(index);
    ui_->编辑框3->setText(item.ggxh);
    ui_->编辑框4->setText(item.dw);
    ui_->编辑框5->setText(number_to_text(item.dj));
    ui_->编辑框6->setPlainText(item.bz);
    ui_->编辑框2->setText(item.kssr);
}

void ChargeItemEditWindow::update_quick_code() { ui_->编辑框2->setText(pinyin_initials(ui_->编辑框1->text())); }

bool ChargeItemEditWindow::save_charge_item()
{
    if (without_spaces(ui_->编辑框1->text()).isEmpty()) {
        show_message(this, QStringLiteral("收费项目名称不能为空"), QStringLiteral("错误"), Icon::error);
        return false;
    }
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
        vanished = ok && rs.eof();
        ok = ok && !vanished;
    } else {
        ok = rs.open_table(QStringLiteral("sfxmlb")) && rs.add_new();
    }
    ok = ok && rs.set_text(QStringLiteral("xmmc"), ui_->编辑框1->text()) &&
         rs.set_integer(QStringLiteral("flid"), ui_->组合框1->itemData(category).toInt()) &&
         rs.set_text(QStringLiteral("ggxh"), ui_->编辑框3->text()) &&
         rs.set_text(QStringLiteral("dw"), ui_->编辑框4->text()) &&
         rs.set_number(QStringLiteral("dj"), text_to_double(ui_->编辑框5->text())) &&
         rs.set_text(QStringLiteral("bz"), ui_->编辑框6->toPlainText()) &&
         rs.set_text(QStringLiteral("kssr"), ui_->编辑框2->text()) && rs.update();
    const QString error = ok || !connection ? QString() : connection->error_text();
    rs.close();

    if (!ok) {
        // Nothing was stored; the window keeps what was typed so that it can be saved again.
        const QString what = modify_ ? QStringLiteral("修改收费项目失败！") : QStringLiteral("添加收费项目失败！");
        const QString text = vanished ? what + QStringLiteral("该收费项目已被删除。")
                                      : what + QStringLiteral("下面是错误信息！\r\n") + error;
        show_message(this, text, QStringLiteral("保存失败"), Icon::error);
        return false;
    }
    if (modify_) {
        show_message(this, QStringLiteral("修改完成"), QStringLiteral("成功"), Icon::information);
        accept();
    } else if (show_message(this, QStringLiteral("已添加收费项目完成,是否继续添加？"), QStringLiteral("成功"),
                            Icon::information, Buttons::yes_no) != Answer::yes) {
        accept();
    }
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
        ChargeCategoryWindow window(nullptr);
        window.exec();
    }
    fill_categories();
}

bool ChargeItemEditWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == ui_->编辑框5) {
        if (event->type() == QEvent::FocusOut) {
            // The box holds a number: leaving it shows the number in its shortest form.
            const QString shown = number_box_text(ui_->编辑框5->text());
            if (shown != ui_->编辑框5->text())
                ui_->编辑框5->setText(shown);
            return false;
        }
        return price_edit_filter(ui_->编辑框5, event);
    }
    if (watched == ui_->编辑框1 && event->type() == QEvent::FocusOut)
        update_quick_code();
    else if (watched == ui_->标签1 && event->type() == QEvent::MouseButtonRelease &&
             static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton)
        open_categories_from_editor();
    return QDialog::eventFilter(watched, event);
}

}  // namespace wf
