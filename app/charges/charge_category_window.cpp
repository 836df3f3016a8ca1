/*
 * Lets the user edit the charge categories in the list box 列表框1 and writes the whole list back
 * when the toolbar's save entry fires. Each list item carries its database id in kIdRole, and 0
 * marks an item not yet stored. Toolbar actions reach on_category_toolbar by their index. Adding
 * and renaming go through ask_category_name, which fills app_state().input_box_request, runs
 * InputBoxWindow modally and takes the answer through on_category_name_reply. Deleting a stored
 * item only records its id in app_state().deleted_category_ids. The constructor empties that list,
 * and save_categories replays it as deletes after it has written every row.
 */
#include "app/charges/charge_category_window.h"

#include "app/charges/charge_items.h"
#include "app/shell/app_state.h"
#include "app/widgets/input_box_window.h"
#include "platform/db/db.h"
#include "platform/ui/dialogs.h"
#include "ui_ChargeCategoryWindow.h"
#include "app/widgets/query_failure.h"

#include <QListWidget>
#include <QToolBar>

namespace wf {

namespace {

// Item data role under which each list item keeps its category id.
constexpr int kIdRole = Qt::UserRole;

// toInt gives 0 when the role holds nothing, which the rest of the window reads as an unsaved
// item.
int item_id(const QListWidgetItem* item) { return item->data(kIdRole).toInt(); }

}  // namespace

ChargeCategoryWindow::ChargeCategoryWindow(QWidget* owner)
    : QDialog(owner),
      ui_(std::make_unique<Ui::ChargeCategoryWindow>()),
      记录集1(std::make_unique<RecordSet>())
{
    ui_->setupUi(this);
    QToolBar* toolbar = ui_->工具条1;
    connect(toolbar, &QToolBar::actionTriggered, this, [this, toolbar](QAction* action) {
        // The index counts every action in the toolbar, separators included; an action not found
        // gives -1, which the switch ignores.
        on_category_toolbar(int(toolbar->actions().indexOf(action)));
    });

    reload_category_list();
    // Pending deletions belong to this window alone; ids left by an earlier window would otherwise
    // be deleted at the next save.
    app_state().deleted_category_ids.clear();
    // Without a shared connection the record set stays unattached, and save_categories then
    // reports a failure.
    if (app_state().shared_connection)
        记录集1->attach(*app_state().shared_connection);
}

ChargeCategoryWindow::~ChargeCategoryWindow() = default;

void ChargeCategoryWindow::reload_category_list()
{
    QListWidget* list = ui_->列表框1;
    list->clear();
    QVector<ChargeCategory> categories;
    QString cause;
    // The loop below still lists whatever load_categories left in categories after a failed read.
    if (!load_categories(categories, &cause))
        show_query_failure(this, cause);
    for (const ChargeCategory& category : std::as_const(categories)) {
        auto* item = new QListWidgetItem(category.flmc, list);
        item->setData(kIdRole, category.id);
    }
    // With no current row, rename, delete and move find nothing selected until the user picks an
    // item.
    list->setCurrentRow(-1);
}

void ChargeCategoryWindow::on_category_toolbar(int index)
{
    switch (index) {
    case 1: new_category(); break;
    case 2: rename_category(); break;
    case 3: delete_category(); break;
    case 5: move_category_up(); break;
    case 6: move_category_down(); break;
    case 8:
        // A failed save keeps the list as the user left it, to be saved again.
        if (save_categories())
            reload_category_list();
        break;
    default: break;
    }
}

void ChargeCategoryWindow::ask_category_name(const QString& caption, const QString& prompt,
                                             const QString& initial)
{
    InputBoxRequest& request = app_state().input_box_request;
    request.caption = caption;
    request.prompt = prompt;
    // Caps the name's length in the input box at 20.
    request.max_length = 20;
    request.initial_text = initial;
    // The answer reaches on_category_name_reply, the handler of the reply label 标签1.
    request.reply = [this](int code, const QString& text) { on_category_name_reply(code, text); };
    // The box is modal, so ask_category_name returns only after it closes.
    InputBoxWindow box(this);
    box.exec();
}

void ChargeCategoryWindow::new_category()
{
    ask_category_name(QStringLiteral("新的类别"), QStringLiteral("请输入类别名称："), QString());
}

void ChargeCategoryWindow::rename_category()
{
    const QListWidgetItem* selected = ui_->列表框1->currentItem();
    // The item must be both current and selected; a current item that the user has deselected does
    // not count.
    if (!selected || !selected->isSelected())
        return;
    ask_category_name(QStringLiteral("修改类别"), QStringLiteral("请输入新的名称："), selected->text());
}

void ChargeCategoryWindow::on_category_name_reply(int code, const QString& text)
{
    QListWidget* list = ui_->列表框1;
    if (code == 1) {
        auto* item = new QListWidgetItem(text, list);
        // Id 0 makes save_categories insert this row instead of updating one.
        item->setData(kIdRole, 0);
        list->setCurrentItem(item);
    } else if (code == 2) {
        QListWidgetItem* selected = list->currentItem();
        if (selected && selected->isSelected())
            selected->setText(text);
    }
}

void ChargeCategoryWindow::delete_category()
{
    QListWidget* list = ui_->列表框1;
    QListWidgetItem* selected = list->currentItem();
    if (!selected || !selected->isSelected())
        return;
    // Only stored items need a delete at save; an unsaved item (id 0) just leaves the list.
    if (item_id(selected) > 0)
        app_state().deleted_category_ids.append(item_id(selected));
    // Deleting a QListWidgetItem also removes it from its list.
    delete selected;
    list->setCurrentRow(-1);
}

// Swaps the text and id of two rows instead of moving the items themselves; both rows must exist.
void ChargeCategoryWindow::swap_items(int a, int b)
{
    QListWidget* list = ui_->列表框1;
    QListWidgetItem* first = list->item(a);
    QListWidgetItem* second = list->item(b);
    const QString text = first->text();
    const QVariant id = first->data(kIdRole);
    first->setText(second->text());
    first->setData(kIdRole, second->data(kIdRole));
    second->setText(text);
    second->setData(kIdRole, id);
}

void ChargeCategoryWindow::move_category_up()
{
    QListWidget* list = ui_->列表框1;
    const QListWidgetItem* selected = list->currentItem();
    // -1 when nothing is selected, so the check below stops on an empty selection and on the top
    // row alike.
    const int row = selected && selected->isSelected() ? list->row(selected) : -1;
    if (row <= 0)
        return;
    swap_items(row, row - 1);
    // The current row follows the moved category.
    list->setCurrentRow(row - 1);
}

void ChargeCategoryWindow::move_category_down()
{
    QListWidget* list = ui_->列表框1;
    const QListWidgetItem* selected = list->currentItem();
    const int row = selected && selected->isSelected() ? list->row(selected) : -1;
    // With 4 items, row 3 equals count - 1 and is already last, so it cannot move down.
    if (row < 0 || row >= list->count() - 1)
        return;
    swap_items(row, row + 1);
    list->setCurrentRow(row + 1);
}

bool ChargeCategoryWindow::save_categories()
{
    Connection* connection = app_state().shared_connection;
    if (connection) {
        Transaction transaction(*connection);
        bool ok = transaction.begun();
        QListWidget* list = ui_->列表框1;
        RecordSet& rs = *记录集1;
        // Testing ok in the loop condition stops the writes at the first failing step.
        for (int i = 0; ok && i < list->count(); ++i) {
            const int id = item_id(list->item(i));
            // Stored rows are reopened by their id and overwritten; rows with id 0 become new
            // records.
            if (id >= 1)
                ok = rs.open_table(QStringLiteral("xmfl"), QStringLiteral("id = ?"), {id});
            else
                ok = rs.open_table(QStringLiteral("xmfl")) && rs.add_new();
            // px takes the 1-based list position, so the third row gets px = 3 and the saved order
            // is the order on screen.
            ok = ok && rs.set_text(QStringLiteral("flmc"), list->item(i)->text()) &&
                 rs.set_integer(QStringLiteral("px"), i + 1) && rs.update();
            rs.close();
        }
        // Deletes run after all writes, and only while every earlier step has succeeded.
        for (int id : std::as_const(app_state().deleted_category_ids)) {
            if (!ok)
                break;
            ok = connection->execute(QStringLiteral("delete from xmfl where id = ?"), {id});
        }
        // A failed step makes the commit roll everything back and keep the step's error.
        if (transaction.begun() && transaction.commit()) {
            show_message(this, QStringLiteral("分类已保存"), QStringLiteral("提示"), Icon::information);
            return true;
        }
    }
    // Reached when there is no connection or when the begin or the commit fails; the connection
    // passed to error_cause may be null.
    show_message(this, with_cause(QStringLiteral("保存分类失败！下面是错误信息！"), error_cause(connection)),
                 QStringLiteral("保存失败"), Icon::error);
    return false;
}

}  // namespace wf
