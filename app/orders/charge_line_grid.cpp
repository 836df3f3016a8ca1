#include "app/orders/charge_line_grid.h"

#include "app/shell/app_state.h"
#include "app/charges/charge_item_tree_window.h"
#include "app/orders/charge_lines.h"
#include "platform/grid/data_grid.h"
#include "platform/db/db.h"
#include "platform/ui/dialogs.h"
#include "app/widgets/message_after_signal.h"
#include "app/widgets/numeric_edit.h"
#include "app/widgets/row_highlight.h"

#include <QAbstractButton>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QScrollBar>
#include <QStyledItemDelegate>

#include <optional>

namespace wf {

namespace {

// The cause when a listed item was deleted before it was picked.
QString picked_item_gone_cause()
{
    return QStringLiteral("这个收费项目已不存在，可能已被另一台电脑删除，请重新输入。");
}

}  // namespace

ChargeGridOptions edit_grid_options(QVector<ChargeItem>* cache, int* marked_row)
{
    ChargeGridOptions options;
    options.width_section = QStringLiteral("grd6");
    options.column_count = 9;
    options.pick_list_size = QSize(104, 56);
    options.hide_pick_list_on_move = false;
    options.cache = cache;
    options.marked_row = marked_row;
    options.chooser_allowed = [] { return app_state().edit_order_id > 0; };
    return options;
}

// The in-place editor of the charge cells: the content cell feeds the quick pick, quantity and
// unit price take only numbers (10 characters at most) and are normalised when the edit ends.
class ChargeCellDelegate : public QStyledItemDelegate {
public:
    explicit ChargeCellDelegate(ChargeLineGrid* owner)
        : QStyledItemDelegate(owner->grid()), owner_(owner)
    {
    }

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override
    {
        QWidget* widget = QStyledItemDelegate::createEditor(parent, option, index);
        auto* editor = qobject_cast<QLineEdit*>(widget);
        if (!editor)
            return widget;
        owner_->editor_ = editor;
        switch (index.column()) {
        case kChargeContent:
            // A new content edit starts from an empty list; only its own typing fills it.
            owner_->units_.pick_list->clear();
            connect(editor, &QLineEdit::textEdited, owner_,
                    [owner = owner_, editor](const QString& text) { owner->on_content_typed(editor, text); });
            break;
        case kChargeQuantity:
        case kChargePrice:
            editor->setMaxLength(kChargeNumberMaxLength);
            apply_numeric_edit_style(editor);
            break;
        default:
            break;
        }
        return editor;
    }

    void setModelData(QWidget* widget, QAbstractItemModel* model,
                      const QModelIndex& index) const override
    {
        auto* editor = qobject_cast<QLineEdit*>(widget);
        if (editor && index.column() == kChargeQuantity) {
            model->setData(index, normalise_quantity_text(editor->text()), Qt::EditRole);
            return;
        }
        if (editor && index.column() == kChargePrice) {
            model->setData(index, normalise_price_text(editor->text()), Qt::EditRole);
            return;
        }
        QStyledItemDelegate::setModelData(widget, model, index);
    }

    // Ends the edit of `editor` as leaving the cell would.
    void finish(QLineEdit* editor)
    {
        emit commitData(editor);
        emit closeEditor(editor, QAbstractItemDelegate::NoHint);
    }

private:
    ChargeLineGrid* owner_;
};

ChargeLineGrid::ChargeLineGrid(const ChargeGridUnits& units, ChargeGridOptions options,
                               QObject* parent)
    : QObject(parent), units_(units), grid_guard_(units.grid), options_(std::move(options))
{
    DataGrid* grid = units_.grid;
    delegate_ = new ChargeCellDelegate(this);
    grid->setItemDelegate(delegate_);
    // However an edit ends, its editor is no longer the running one. An edit cancelled with Esc
    // stores nothing and raises no cell-edited event; its quick pick goes with it.
    connect(delegate_, &QAbstractItemDelegate::closeEditor, this,
            [this](QWidget* editor, QAbstractItemDelegate::EndEditHint hint) {
                if (editor == editor_)
                    editor_ = nullptr;
                if (hint == QAbstractItemDelegate::RevertModelCache)
                    units_.pick_list->hide();
            });
    grid->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::SelectedClicked |
                          QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->setSelectionBehavior(QAbstractItemView::SelectItems);

    const int id_column = options_.column_count > kChargeLineId ? kChargeLineId : -1;
    grid->set_edit_check([this, id_column](int row, int col) {
        if (options_.before_edit)
            return options_.before_edit(row, col);
        return col != kChargeNumber && col != id_column;
    });

    // The list never takes the focus, so the content cell stays in edit while the user picks.
    units_.pick_list->setFocusPolicy(Qt::NoFocus);
    units_.pick_list->hide();
    units_.pick_button->setFocusPolicy(Qt::NoFocus);
    units_.pick_button->hide();

    connect(grid, &DataGrid::current_cell_moved, this, &ChargeLineGrid::on_cell_moved);
    connect(grid, &DataGrid::cell_edited, this, &ChargeLineGrid::on_cell_edited);
    connect(units_.pick_list, &QListWidget::itemDoubleClicked, this,
            [this](QListWidgetItem*) { pick_quick_item(); });
    connect(units_.pick_button, &QAbstractButton::clicked, this, &ChargeLineGrid::open_charge_pick);
    // The "…" button sits inside the current content cell; keep it there when the grid scrolls
    // or a column is resized.
    connect(grid->verticalScrollBar(), &QScrollBar::valueChanged, this,
            &ChargeLineGrid::place_pick_button);
    connect(grid->horizontalScrollBar(), &QScrollBar::valueChanged, this,
            &ChargeLineGrid::place_pick_button);
    connect(grid->horizontalHeader(), &QHeaderView::sectionResized, this,
            &ChargeLineGrid::place_pick_button);
}

ChargeLineGrid::~ChargeLineGrid()
{
    // The grid may outlive this object; its edit check must not call into it any more.
    if (grid_guard_)
        grid_guard_->set_edit_check(nullptr);
}

void ChargeLineGrid::setup()
{
    DataGrid* grid = units_.grid;
    const int rows = grid->row_count();
    const int cols = grid->col_count();
    QFont font(QStringLiteral("微软雅黑"));
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c)
            grid->set_cell_font(r, c, font);
    grid->set_col_count(options_.column_count);
    const QVector<ChargeColumnDef>& defs = charge_columns();
    QList<int> widths;
    for (int c = 0; c < options_.column_count; ++c) {
        grid->set_text(0, c, defs[c].title);
        grid->set_background(0, c, kGridHeaderColour);
        widths.append(defs[c].default_width);
    }
    grid->load_column_widths(options_.width_section, widths);
    // The designed lines get a read-only amount; later lines take the computed amount as soon
    // as their edit ends.
    for (int r = 1; r < rows; ++r)
        grid->set_read_only(r, kChargeAmount, true);
    grid->set_row_count(2);
    grid->set_text(1, kChargeNumber, QStringLiteral("1"));
}

void clear_charge_lines(DataGrid* grid, QLabel* capital_label, QLabel* figure_label)
{
    const int last_col = qMin(int(kChargeRemark), grid->col_count() - 1);
    for (int r = 1; r < grid->row_count(); ++r) {
        for (int c = kChargeContent; c <= last_col; ++c) {
            grid->set_text(r, c, QString());
            grid->set_read_only(r, c, false);
            grid->set_background(r, c, QColor());
        }
    }
    grid->set_row_count(2);
    capital_label->setText(empty_capital_label());
    figure_label->setText(empty_figure_label());
}

void ChargeLineGrid::reset_lines()
{
    finish_cell_edit();
    clear_charge_lines(units_.grid, units_.capital_label, units_.figure_label);
    units_.grid->set_text(1, kChargeNumber, QStringLiteral("1"));
    // A button scrolled out of a line that no longer exists must not come back on a scroll.
    pick_button_out_of_view_ = false;
}

void ChargeLineGrid::on_order_cell_edited()
{
    units_.pick_list->hide();
    refresh_totals(units_.grid->current_row(), true);
}

void ChargeLineGrid::on_cell_edited(int row, int)
{
    // The row whose edit ended: when the program moves the current cell during an edit, the
    // edit ends only after the move.
    units_.pick_list->hide();
    refresh_totals(row, true);
}

void ChargeLineGrid::refresh_totals(int row, bool recompute)
{
    DataGrid* grid = units_.grid;
    if (recompute && row >= 1 && row < grid->row_count()) {
        grid->set_text(row, kChargeAmount,
                       line_amount_text(grid->text(row, kChargeQuantity), grid->text(row, kChargePrice)));
    }
    const QString total = sum_amounts_text(column_texts(kChargeAmount));
    units_.figure_label->setText(total_figure_label(total));
    units_.capital_label->setText(total_capital_label(total));
}

QStringList ChargeLineGrid::column_texts(int col) const
{
    QStringList texts;
    for (int r = 1; r < units_.grid->row_count(); ++r)
        texts.append(units_.grid->text(r, col));
    return texts;
}

QVector<QStringList> ChargeLineGrid::line_texts() const
{
    QVector<QStringList> lines;
    for (int r = 1; r < units_.grid->row_count(); ++r) {
        QStringList cells;
        for (int c = 0; c < units_.grid->col_count(); ++c)
            cells.append(units_.grid->text(r, c));
        lines.append(cells);
    }
    return lines;
}

void ChargeLineGrid::on_cell_moved(int row, int col)
{
    units_.pick_button->hide();
    if (options_.hide_pick_list_on_move)
        units_.pick_list->hide();
    if (options_.marked_row) {
        move_row_highlight(units_.grid, *options_.marked_row);
        // The remembered row outlives the window and a reset clears the line colours, so the
        // current line may be the remembered one without its colour; 删行 deletes only the
        // marked line, which must then be seen marked.
        if (row > 0)
            highlight_grid_row(units_.grid, row);
    }
    pick_button_out_of_view_ = false;
    if (row > 0 && col == kChargeContent) {
        units_.pick_button->show();
        units_.pick_button->raise();
        place_pick_button();
    }
}

void ChargeLineGrid::place_pick_button()
{
    DataGrid* grid = units_.grid;
    QAbstractButton* button = units_.pick_button;
    const int row = grid->current_row();
    // Only a button that sits in the current content cell follows it; one hidden for any other
    // reason stays hidden.
    if (row < 1 || grid->current_col() != kChargeContent ||
        (button->isHidden() && !pick_button_out_of_view_))
        return;
    const QRect cell = grid->visualRect(grid->model()->index(row - 1, kChargeContent));
    QWidget* viewport = grid->viewport();
    QWidget* parent = button->parentWidget();
    const QPoint top_right = viewport->mapTo(parent, QPoint(cell.right() + 1, cell.top()));
    button->setGeometry(top_right.x() - 20, top_right.y(), 20, grid->row_height(1));
    // Out of the visible part of the grid the button has no cell to sit in; it comes back when
    // the cell is scrolled into view again.
    const QRect visible(viewport->mapTo(parent, QPoint(0, 0)), viewport->size());
    pick_button_out_of_view_ = !visible.contains(button->geometry().center());
    button->setVisible(!pick_button_out_of_view_);
    if (!pick_button_out_of_view_)
        button->raise();
}

void ChargeLineGrid::add_charge_row()
{
    DataGrid* grid = units_.grid;
    grid->setFocus();
    finish_cell_edit();
    const int rows = grid->row_count();
    if (line_limit_reached(rows - 1, app_state().print_settings.form_line_count)) {
        show_message(units_.window, line_limit_message(), QStringLiteral("提示"), Icon::information);
        return;
    }
    // With the header row alone its title counts as filled.
    if (grid->text(rows - 1, kChargeContent).isEmpty()) {
        show_message(units_.window, unfilled_line_message(rows - 1), QStringLiteral("提示"),
                     Icon::information);
        return;
    }
    const int row = grid->append_row();
    grid->set_text(row, kChargeNumber, QString::number(row));
    grid->set_current_cell(row, kChargeContent);
}

void ChargeLineGrid::remove_line(int row)
{
    DataGrid* grid = units_.grid;
    finish_cell_edit();
    grid->remove_row(row);
    on_order_cell_edited();
    for (int r = 1; r < grid->row_count(); ++r)
        grid->set_text(r, kChargeNumber, QString::number(r));
}

void ChargeLineGrid::delete_order_row()
{
    DataGrid* grid = units_.grid;
    int* marked = options_.marked_row;
    if (!marked || *marked <= 0 || *marked != grid->current_row())
        return;
    remove_line(grid->current_row());
    // The grid moved the current cell to a neighbour of the deleted line before the lines
    // below it moved up; the highlight stays on the line that is current now.
    *marked = grid->current_row();
    highlight_grid_row(grid, *marked);
    units_.pick_button->hide();
    pick_button_out_of_view_ = false;
}

QLineEdit* ChargeLineGrid::current_editor() const
{
    return editor_;
}

void ChargeLineGrid::finish_cell_edit()
{
    if (QLineEdit* editor = current_editor())
        delegate_->finish(editor);
}

void ChargeLineGrid::on_content_typed(QLineEdit* editor, const QString& text)
{
    // An emptied text leaves the list as it is.
    if (text.isEmpty())
        return;
    place_pick_list(editor);
    quick_pick_search(text);
}

void ChargeLineGrid::place_pick_list(QLineEdit* editor)
{
    QListWidget* list = units_.pick_list;
    QWidget* parent = list->parentWidget();
    const QRect cell(editor->mapTo(parent, QPoint(0, 0)), editor->size());
    const int height = options_.pick_list_size.height();
    int top = cell.bottom() + 2;  // directly under the cell
    if (top + height > parent->height())
        top = cell.top() - height;  // no room below: above it
    list->setGeometry(cell.left(), top, cell.width(), height);
}

void ChargeLineGrid::quick_pick_search(const QString& text)
{
    QListWidget* list = units_.pick_list;
    list->clear();
    list->show();
    list->raise();
    if (!units_.record_set)
        return;
    RecordSet& rs = *units_.record_set;
    if (rs.open_sql(quick_pick_sql(), {quick_pick_parameter(text)})) {
        while (!rs.eof()) {
            auto* item = new QListWidgetItem(
                quick_pick_item_text(rs.text(QStringLiteral("xmmc")), rs.text(QStringLiteral("ggxh"))));
            item->setData(Qt::UserRole, rs.integer(QStringLiteral("id")));
            list->addItem(item);
            rs.move_next();
        }
    }
    rs.close();
    // A search that could not be read whole offers nothing: the list stays shown and empty, and
    // the window says why once the editor's typing has returned (the box ends the edit).
    if (rs.failed()) {
        list->clear();
        show_query_failure_after_signal(units_.window, rs.failure_cause());
    }
}

void ChargeLineGrid::pick_quick_item()
{
    QListWidgetItem* selected = units_.pick_list->currentItem();
    const int id = selected ? selected->data(Qt::UserRole).toInt() : 0;
    if (id <= 0)
        return;
    pick_item(id);
}

std::optional<ChargeItem> ChargeLineGrid::item_to_pick(int id)
{
    if (options_.cache) {
        if (const ChargeItem* cached = find_charge_item(*options_.cache, id))
            return *cached;
    }
    // The list searches the items anew, the cache holds what the window read when it opened:
    // an item added since, or every item after that read failed, is read now, in one read.
    std::optional<ChargeItem> item;
    QString cause;
    RecordSet* rs = units_.record_set;
    if (!rs) {
        cause = not_open_cause();
    } else {
        if (rs->open_table(QStringLiteral("sfxmlb"), QStringLiteral("id = ?"), {id}) && !rs->eof())
            item = read_charge_item(*rs);
        rs->close();
        if (rs->failed()) {
            item.reset();  // a record read half-way is no item
            cause = rs->failure_cause();
        } else if (!item) {
            cause = picked_item_gone_cause();
        }
    }
    if (!item) {
        // Nothing is filled, and the window says why after the list's double click.
        show_query_failure_after_signal(units_.window, cause);
        return std::nullopt;
    }
    if (options_.cache)
        options_.cache->append(*item);
    return item;
}

void ChargeLineGrid::pick_item(int id)
{
    DataGrid* grid = units_.grid;
    if (const std::optional<ChargeItem> item = item_to_pick(id)) {
        grid->setFocus();
        finish_cell_edit();
        const int row = grid->current_row();
        const PickedLineTexts texts = picked_line_texts(*item);
        grid->set_text(row, kChargeContent, texts.content);
        grid->set_text(row, kChargeSpec, texts.spec);
        grid->set_text(row, kChargeQuantity, texts.quantity);
        grid->set_text(row, kChargeUnit, texts.unit);
        grid->set_text(row, kChargePrice, texts.price);
        grid->set_text(row, kChargeRemark, texts.remark);
    }
    on_order_cell_edited();
}

void ChargeLineGrid::open_charge_pick()
{
    if (!options_.chooser_allowed || !options_.chooser_allowed())
        return;
    // What is being typed is stored first, so that it cannot land over the chooser's pick.
    finish_cell_edit();
    QAbstractButton* button = units_.pick_button;
    const QRect rect(button->mapToGlobal(QPoint(0, 0)), button->size());
    AppState& st = app_state();
    st.charge_pick_anchor_right = rect.right() + 1;
    st.charge_pick_anchor_bottom = rect.bottom() + 1;
    st.charge_pick_target = units_.window;
    {
        ChargeItemTreeWindow chooser(units_.window, [this](const ChargeItem& item) {
            DataGrid* grid = units_.grid;
            grid->setFocus();
            // The row is read anew before each cell, as the grid may move it.
            const PickedLineTexts texts = picked_line_texts(item);
            grid->set_text(grid->current_row(), kChargeContent, texts.content);
            grid->set_text(grid->current_row(), kChargeSpec, texts.spec);
            grid->set_text(grid->current_row(), kChargeQuantity, texts.quantity);
            grid->set_text(grid->current_row(), kChargeUnit, texts.unit);
            grid->set_text(grid->current_row(), kChargePrice, texts.price);
            grid->set_text(grid->current_row(), kChargeRemark, texts.remark);
        });
        chooser.exec();
    }
    on_order_cell_edited();
}

}  // namespace wf
