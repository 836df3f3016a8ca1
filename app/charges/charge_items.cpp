/*
 * Plain functions over the price list's tables. load_categories reads xmfl on the shared
 * connection, load_charge_items fills a caller's cache from sfxmlb through the caller's record
 * set, and find_charge_item searches that cache. Both loaders clear their output first and again
 * when the read fails, so a caller sees either the whole table or nothing. charge_item_query only
 * builds the SQL and its parameters, and pinyin_initials and number_box_text work on text alone.
 */
#include "app/charges/charge_items.h"

#include "platform/db/db.h"
#include "platform/text/text.h"

namespace wf {

bool load_categories(QVector<ChargeCategory>& categories, QString* cause)
{
    categories.clear();
    if (cause)
        cause->clear();
    // Without the shared connection nothing is read, and the cause names that rather than a query
    // error.
    Connection* connection = app_state().shared_connection;
    if (!connection) {
        if (cause)
            *cause = not_open_cause();
        return false;
    }
    RecordSet rs(connection);
    if (rs.open_sql(QStringLiteral("select * from xmfl order by px asc"))) {
        while (!rs.eof()) {
            categories.append({int(rs.integer(QStringLiteral("id"))), rs.text(QStringLiteral("flmc"))});
            rs.move_next();
        }
    }
    rs.close();
    // Checked after the loop, so a read that broke off midway is caught as well as one that failed
    // to open.
    if (!rs.failed())
        return true;
    // No part of a list that broke off is offered as the whole list.
    categories.clear();
    if (cause)
        *cause = rs.failure_cause();
    return false;
}

ChargeItem read_charge_item(RecordSet& rs)
{
    ChargeItem item;
    item.id = int(rs.integer(QStringLiteral("id")));
    item.xmmc = rs.text(QStringLiteral("xmmc"));
    item.flid = int(rs.integer(QStringLiteral("flid")));
    item.ggxh = rs.text(QStringLiteral("ggxh"));
    item.dw = rs.text(QStringLiteral("dw"));
    item.dj = rs.number(QStringLiteral("dj"));
    item.bz = rs.text(QStringLiteral("bz"));
    item.kssr = rs.text(QStringLiteral("kssr"));
    return item;
}

bool load_charge_items(RecordSet& rs, QVector<ChargeItem>& cache)
{
    cache.clear();
    if (rs.open_table(QStringLiteral("sfxmlb"))) {
        while (!rs.eof()) {
            cache.append(read_charge_item(rs));
            rs.move_next();
        }
    }
    rs.close();
    if (!rs.failed())
        return true;
    cache.clear();
    return false;
}

// The pointer is into cache, so it holds only until the cache is cleared or refilled, as
// load_charge_items does.
const ChargeItem* find_charge_item(const QVector<ChargeItem>& cache, int id)
{
    for (const ChargeItem& item : cache) {
        if (item.id == id)
            return &item;
    }
    return nullptr;
}

ChargeItemQuery charge_item_query(int category)
{
    if (category == 0)
        return {QStringLiteral("select * from sfxmlb order by id desc"), {}};
    return {QStringLiteral("select * from sfxmlb where flid = ? order by id desc"), {category}};
}

QString pinyin_initials(const QString& name)
{
    QString code;
    for (qsizetype i = 0; i < name.size(); ++i) {
        const QChar ch = name.at(i);
        // A character beyond the BMP has no reading; it is kept whole.
        if (ch.isHighSurrogate() && i + 1 < name.size() && name.at(i + 1).isLowSurrogate()) {
            code += name.mid(i, 2);
            ++i;
            continue;
        }
        const QString initial = pinyin_initial(ch);
        // Where pinyin_initial gives an empty text, the character itself is kept; otherwise only
        // the first letter of what it gives is used.
        code += initial.isEmpty() ? QString(ch) : initial.left(1);
    }
    return code;
}

QString number_box_text(const QString& typed)
{
    const double value = text_to_double(typed);
    // Any text whose value is zero shows as empty, so "0" and "0.00" both leave the box blank.
    return value == 0 ? QString() : number_to_text(value);
}

}  // namespace wf
