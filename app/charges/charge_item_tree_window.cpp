/*
 * Pick dialog that shows every charge category as a bold top-level node, with that category's
 * charge items as its children, and hands a double-clicked item to the on_pick_ callback. The
 * items are loaded into app_state().charge_tree_charge_items each time the window is shown, and
 * add_picked_charge_item looks the picked id up in that same list. The constructor places the
 * window from anchors kept in app_state() and writes back the top it chose.
 */
#include "app/charges/charge_item_tree_window.h"

#include "ui_ChargeItemTreeWindow.h"

#include "app/shell/app_state.h"
#include "platform/db/db.h"
#include "platform/text/text.h"
#include "app/widgets/query_failure.h"

#include <QTreeWidget>

namespace wf {

namespace {

constexpr int kNodeIdRole = Qt::UserRole;

}  // namespace

ChargeItemTreeWindow::ChargeItemTreeWindow(QWidget* owner, PickHandler on_pick)
    : QDialog(owner), ui_(std::make_unique<Ui::ChargeItemTreeWindow>()), on_pick_(std::move(on_pick))
{
    ui_->setupUi(this);
    connect(ui_->树型框1, &QTreeWidget::itemDoubleClicked, this,
            [this](QTreeWidgetItem*, int) { add_picked_charge_item(); });
    // Placement is decided once, when the dialog is constructed.
    place_charge_pick_window();
}

ChargeItemTreeWindow::~ChargeItemTreeWindow() = default;

void ChargeItemTreeWindow::place_charge_pick_window()
{
    AppState& st = app_state();
    QWidget* reference = st.charge_pick_target;
    const int height = this->height();
    int top = st.charge_pick_anchor_bottom;
    if (reference) {
        const QRect ref = reference->frameGeometry();
        const int ref_bottom = ref.y() + ref.height();
        // If the window would reach below the reference widget's bottom, it is raised by its own
        // height: with anchor 600 and height 200 it would end at 800, so when the reference ends
        // above 800 the top becomes 400.
        if (top + height > ref_bottom)
            top = st.charge_pick_anchor_bottom - height;
    }
    move(st.charge_pick_anchor_right, top);
    // The chosen top is stored back as the anchor, so the next window starts from it.
    st.charge_pick_anchor_bottom = top;
}

void ChargeItemTreeWindow::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Filled on every show, after the base handling, so the tree reads the database anew each
    // time.
    fill_charge_item_tree();
}

void ChargeItemTreeWindow::fill_charge_item_tree()
{
    AppState& st = app_state();
    QTreeWidget* tree = ui_->树型框1;
    tree->clear();
    // Without a connection the tree stays empty and the stored item list is left untouched.
    if (!st.shared_connection)
        return;
    RecordSet rs(st.shared_connection);
    QVector<ChargeCategory> categories;
    QString cause;
    // The categories are read only after the items were read.
    bool read = load_charge_items(rs, st.charge_tree_charge_items);
    if (!read)
        cause = rs.failure_cause();
    else
        read = load_categories(categories, &cause);
    if (!read) {
        // Nothing of a list that broke off is offered for picking.
        st.charge_tree_charge_items.clear();
        show_query_failure(this, cause);
        return;
    }
    for (const ChargeCategory& category : std::as_const(categories)) {
        auto* node = new QTreeWidgetItem(tree, QStringList(category.flmc));
        node->setData(0, kNodeIdRole, category.id);
        QFont bold = node->font(0);
        bold.setBold(true);
        node->setFont(0, bold);
        for (const ChargeItem& item : std::as_const(st.charge_tree_charge_items)) {
            // Items whose category is not listed get no node and cannot be picked.
            if (item.flid != category.id)
                continue;
            const QString text = item.xmmc + QStringLiteral("  ") + item.ggxh + QStringLiteral("  ") +
                                 format_money(item.dj);
            auto* child = new QTreeWidgetItem(node, QStringList(text));
            child->setData(0, kNodeIdRole, item.id);
        }
    }
}

void ChargeItemTreeWindow::add_picked_charge_item()
{
    QTreeWidgetItem* node = ui_->树型框1->currentItem();
    // Top-level nodes are categories; only their children, the items, can be picked.
    if (!node || !node->parent())
        return;
    AppState& st = app_state();
    const ChargeItem* item = find_charge_item(st.charge_tree_charge_items, node->data(0, kNodeIdRole).toInt());
    // When the id is not found or no handler was given, nothing is passed on, but the dialog still
    // accepts.
    if (item && on_pick_)
        on_pick_(*item);
    accept();
}

}  // namespace wf
