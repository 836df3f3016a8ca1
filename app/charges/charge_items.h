#pragma once
// The price list's data, free of widgets so that every window that shows or offers charge items
// shares one copy: the categories in list order, the charge item cache, the list query and the
// quick-entry code made from an item's name.
#include "app/shell/app_state.h"

#include <QString>
#include <QVariantList>
#include <QVector>

namespace wf {

class RecordSet;

// One category of xmfl; its place in a list is its position (px).
struct ChargeCategory {
    int id = 0;
    QString flmc;  // name
};

// Every category in px order, read on the shared connection. Emptied first; a read that failed
// or broke off leaves it empty and gives false, with the read's Chinese cause in *cause.
bool load_categories(QVector<ChargeCategory>& categories, QString* cause = nullptr);

// The item at the record set's current record of sfxmlb, every field.
ChargeItem read_charge_item(RecordSet& rs);
// Fills the cache from sfxmlb in table order; a read that failed or broke off leaves it empty
// and gives false (rs.failure_cause() names why).
bool load_charge_items(RecordSet& rs, QVector<ChargeItem>& cache);

// The first cached item with this id, or nullptr.
const ChargeItem* find_charge_item(const QVector<ChargeItem>& cache, int id);

// The item list, newest first: every item for category 0, else the items of that category
// (bound as the one parameter).
struct ChargeItemQuery {
    QString sql;
    QVariantList params;
};
ChargeItemQuery charge_item_query(int category);

// The quick-entry code of a name: each GB2312 Chinese character gives the first letter of its
// first pinyin reading; every other character stays as it is (A4纸 -> A4z, 长城机油 -> ccjy).
QString pinyin_initials(const QString& name);

// What a number box shows for a value: the shortest form with up to 13 significant digits, a
// zero as an empty text (12.50 -> "12.5", "-" -> "").
QString number_box_text(const QString& typed);

}  // namespace wf
