#pragma once
// The order header fields that the entry and the edit window share: the service item with its
// maintenance flag, the maintenance row (mileage, interval, next-service label), and the fill of
// the service item list. Each window binds one OrderHeaderFields to its own units.
#include "app/orders/work_order_save.h"

#include <QObject>
#include <QString>

class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QWidget;

namespace wf {

class RecordSet;

// "17000公里": the mileage text read by its leading digits plus the interval.
QString next_service_text(const QString& mileage_text, int interval);

// The text of the selected item, "" when none is selected (the typed text does not count).
QString selected_item_text(const QComboBox* combo);
// The item data of the selected item (1 = maintenance item), 0 when none is selected.
int selected_item_flag(const QComboBox* combo);
// The interval of the selected item of the interval box; 0 when none is selected.
int selected_interval(const QComboBox* combo);

// Fills the combo with one item per fwxm record in table order: text xmmc, data 1 when bybj is
// set, else 0. Nothing is selected afterwards. False when the items could not all be read (rs
// holds the cause); the combo is then empty.
bool fill_service_items(RecordSet& rs, QComboBox* combo);

// Makes an editable combo count only a selected list item: typing text that is not exactly an
// item's text leaves no item selected (the typed text stays visible).
void select_only_listed_items(QComboBox* combo);

class OrderHeaderFields : public QObject {
    Q_OBJECT
public:
    OrderHeaderFields(QComboBox* service_items, QWidget* maintenance_row, QLineEdit* mileage,
                      QComboBox* interval, QLabel* next_service, QObject* parent = nullptr);

    // The selected service item is a maintenance item.
    bool maintenance_selected() const;

    // The window's header as the order fields to store: the arrival date, the remark, the
    // selected service item, the payment method (stored_payment_method), the maintenance flag,
    // the mileage read by its leading digits and the selected interval.
    WorkOrderFields stored_fields(const QDateEdit* arrival, const QLineEdit* remark, const QComboBox* payment) const;

    void on_service_item_changed();
    void on_mileage_changed();
    void on_service_interval_changed();

private:
    QComboBox* service_items_;
    QWidget* maintenance_row_;
    QLineEdit* mileage_;
    QComboBox* interval_;
    QLabel* next_service_;
};

}  // namespace wf
