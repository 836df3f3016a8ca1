/*
 * Binds one window's service item box, maintenance row, mileage edit, interval box and
 * next-service label, so that choosing an item shows or hides the maintenance row, and the mileage
 * and interval keep the next-service label current. The free helpers read a combo's selection by
 * index. Typed text that select_only_listed_items leaves unselected therefore counts as nothing.
 * fill_service_items loads the item list from a record set, and stored_fields turns the current
 * selections into the fields to store.
 */
#include "app/orders/order_header_fields.h"

#include "platform/db/db.h"
#include "platform/text/text.h"

#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QSignalBlocker>

namespace wf {

QString next_service_text(const QString& mileage_text, int interval)
{
    // Widened to long long so that a mileage near the int limit plus the interval cannot overflow;
    // mileage "16000" with interval 1000 gives "17000公里".
    const long long sum = static_cast<long long>(text_to_int(mileage_text)) + interval;
    return QString::number(sum) + QStringLiteral("公里");
}

QString selected_item_text(const QComboBox* combo)
{
    const int index = combo->currentIndex();
    return index >= 0 ? combo->itemText(index) : QString();
}

int selected_item_flag(const QComboBox* combo)
{
    const int index = combo->currentIndex();
    return index >= 0 ? combo->itemData(index).toInt() : 0;
}

int selected_interval(const QComboBox* combo)
{
    const int index = combo->currentIndex();
    // The interval comes from the item's text, not its data, converted to a number and truncated
    // to an int; an item "5000" gives 5000.
    return index >= 0 ? static_cast<int>(truncate_to_int(text_to_double(combo->itemText(index)))) : 0;
}

bool fill_service_items(RecordSet& rs, QComboBox* combo)
{
    // The refill is no choice of the user's: it selects nothing and changes nothing shown.
    const QSignalBlocker blocker(combo);
    combo->clear();
    if (rs.open_table(QStringLiteral("fwxm"))) {
        while (!rs.eof()) {
            const QString name = rs.text(QStringLiteral("xmmc"));
            const bool maintenance = rs.logical(QStringLiteral("bybj"));
            // Both fields are taken before the cursor advances, and the item is added afterwards
            // from the saved copies.
            rs.move_next();
            combo->addItem(name, maintenance ? 1 : 0);
        }
    }
    // Closed on every path, including a failed open, before the failure is looked at.
    rs.close();
    // No part of a list that broke off is offered as the list.
    if (rs.failed())
        combo->clear();
    // The blocker is still in scope, so clearing the selection emits no currentIndexChanged and
    // the maintenance row is not toggled here.
    combo->setCurrentIndex(-1);
    return !rs.failed();
}

void select_only_listed_items(QComboBox* combo)
{
    // NoInsert keeps Enter from adding the typed text to the list as a new item.
    combo->setInsertPolicy(QComboBox::NoInsert);
    QLineEdit* edit = combo->lineEdit();
    // A non-editable combo has no line edit; its selection can only come from the list already.
    if (!edit)
        return;
    // Completion would select an item the user did not choose.
    combo->setCompleter(nullptr);
    QObject::connect(edit, &QLineEdit::textEdited, combo, [combo, edit](const QString& text) {
        const int match = combo->findText(text, Qt::MatchExactly);
        // Typing "保" while nothing is selected gives -1 == -1, so there is nothing to change.
        if (match == combo->currentIndex())
            return;
        // Saved because the setText below moves the cursor to the end.
        const int cursor = edit->cursorPosition();
        combo->setCurrentIndex(match);
        // Unselecting empties the edit field; the typed text stays on screen.
        if (edit->text() != text) {
            edit->setText(text);
            edit->setCursorPosition(cursor);
        }
    });
}

// Nothing is computed at construction: the maintenance row's visibility and the next-service label
// change only when one of the connected signals arrives.
OrderHeaderFields::OrderHeaderFields(QComboBox* service_items, QWidget* maintenance_row,
                                     QLineEdit* mileage, QComboBox* interval, QLabel* next_service,
                                     QObject* parent)
    : QObject(parent),
      service_items_(service_items),
      maintenance_row_(maintenance_row),
      mileage_(mileage),
      interval_(interval),
      next_service_(next_service)
{
    select_only_listed_items(service_items_);
    select_only_listed_items(interval_);
    // The interval box takes digits only.
    interval_->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), interval_));

    // Also fires while the user types, because select_only_listed_items changes the index as soon
    // as the text exactly matches an item or stops matching.
    connect(service_items_, &QComboBox::currentIndexChanged, this,
            &OrderHeaderFields::on_service_item_changed);
    connect(mileage_, &QLineEdit::textChanged, this, &OrderHeaderFields::on_mileage_changed);
    connect(interval_, &QComboBox::currentIndexChanged, this,
            &OrderHeaderFields::on_service_interval_changed);
}

bool OrderHeaderFields::maintenance_selected() const
{
    return selected_item_flag(service_items_) > 0;
}

WorkOrderFields OrderHeaderFields::stored_fields(const QDateEdit* arrival, const QLineEdit* remark,
                                                const QComboBox* payment) const
{
    WorkOrderFields f;
    f.jdrq = arrival->date();
    f.bz = remark->text();
    f.fwxm = selected_item_text(service_items_);
    f.zffs = stored_payment_method(payment->currentIndex(), payment->currentText());
    f.maintenance = maintenance_selected();
    f.gls = text_to_int(mileage_->text());
    f.xcby = selected_interval(interval_);
    return f;
}

void OrderHeaderFields::on_service_item_changed()
{
    // Driven by the item data from fill_service_items: a flag of 1 shows the row, while a flag of
    // 0 or no selection hides it.
    maintenance_row_->setVisible(maintenance_selected());
}

void OrderHeaderFields::on_mileage_changed()
{
    // Runs on every edit, including one that empties the field; with no interval selected, the
    // label shows the mileage plus 0.
    next_service_->setText(next_service_text(mileage_->text(), selected_interval(interval_)));
}

void OrderHeaderFields::on_service_interval_changed()
{
    // While the mileage reads as 0 or less, an interval change leaves the label alone, so a blank
    // mileage does not get a label made from the interval alone.
    if (text_to_int(mileage_->text()) > 0)
        on_mileage_changed();
}

}  // namespace wf
