#pragma once
// The outline of one SELECT text as far as the record set needs it to count and page a result
// without reading every row: where the result list, FROM, WHERE, ORDER BY and LIMIT stand at the
// top level. Anything the outline cannot vouch for turns the shortcuts off; the plain forms
// (count over the whole statement, stepping from the start) always remain.
#include <QString>

#include <vector>

namespace wf::db_detail {

class SqlShape {
public:
    explicit SqlShape(const QString& sql);

    // The text without trailing semicolons, blanks and comments.
    const QString& body() const { return body_; }
    // More than one statement (text after a top-level ';').
    bool has_tail() const { return has_tail_; }

    // A LEFT JOIN of the FROM clause written "LEFT [OUTER] JOIN t [[AS] a] ON a.c = x.y" (or
    // "x.y = a.c"). When t.c is unique and nothing else names t, the join neither adds nor removes
    // a row, so a count or a pass over the keys may leave it out (an omit list below, one flag per
    // join; whoever omits one checks that the shorter text still prepares).
    struct LeftJoin {
        QString table;
        QString column;
        int begin = 0;  // the LEFT keyword
        int end = 0;    // just after the ON expression
    };
    const std::vector<LeftJoin>& left_joins() const { return left_joins_; }

    // "select count(*)" over the same rows. Uses the cheapest form the outline allows: with every
    // join left out, a count over the one table, which the database answers from its smallest
    // index.
    // key_ends: in the one-table form with a condition, max and min of the key as two more
    // columns (the same pass over the matches gives them).
    QString count_sql(const std::vector<bool>& omit = {}, bool key_ends = false) const;

    // The first table of the FROM clause and the name the text knows it by (its alias, or its
    // own name); empty when the FROM clause starts with anything else. joined_tables() counts
    // the tables joined to it (JOIN keywords and commas); -1 when the FROM clause holds a
    // subquery.
    const QString& base_table() const { return base_table_; }
    const QString& base_alias() const { return base_alias_; }
    int joined_tables() const { return joined_tables_; }
    // The key column of a keyed text, without quotes, and the table name that qualifies it
    // (empty when none does).
    const QString& key_column() const { return key_column_; }
    bool has_where() const { return where_expr_begin_ >= 0; }
    const QString& key_qualifier() const { return key_qualifier_; }

    // The text with "LIMIT ? OFFSET ?" appended (the last two parameters); empty when the text
    // has a LIMIT of its own.
    QString limit_sql() const;

    // Paging by key: possible when the rows are ordered by a single column reference and the
    // text is a plain select. key_pass_sql() lists only that column, in the same order.
    bool keyset_possible() const { return keyset_possible_; }
    bool key_descending() const { return key_desc_; }
    QString key_pass_sql(const std::vector<bool>& omit = {}, bool not_indexed = false) const;

    // A page of a keyed text read by key: the result list with the key added as one more,
    // last column; rows after the key (one more parameter after the text's own) or from it
    // on, or all; "LIMIT ? OFFSET ?" appended. reverse reads the rows in the opposite order
    // (and "after" then means before the key). not_indexed keeps the database from reaching the
    // first table through an index, so that it walks the rows in key order instead of sorting
    // all that match. Empty when the text is not keyed or (not_indexed) the first table cannot
    // be named.
    enum class KeyBound { none, after, from };
    QString keyed_page_sql(KeyBound bound, bool reverse, bool not_indexed) const;

private:
    QString body_;
    bool has_tail_ = false;
    bool has_limit_ = false;
    bool plain_select_ = false;  // one SELECT ... FROM, nothing that changes the row set's shape
    bool single_table_ = false;  // and its FROM names one table, nothing joined
    bool keyset_possible_ = false;
    bool key_desc_ = false;
    bool params_after_where_ = false;
    int select_list_begin_ = -1;
    int from_begin_ = -1;
    int where_expr_begin_ = -1;  // just after WHERE
    int where_end_ = -1;         // the end of the WHERE expression, or where one would go
    int order_begin_ = -1;       // the ORDER keyword
    QString key_term_;
    QString key_column_;
    QString key_qualifier_;
    QString base_table_;
    QString base_alias_;
    int base_end_ = -1;  // where "NOT INDEXED" may follow the first table (after its alias)
    int joined_tables_ = -1;
    std::vector<LeftJoin> left_joins_;

    // The text up to end, with "NOT INDEXED" after the first table when asked.
    QString head(int end, bool not_indexed) const;

    // The text from FROM up to end, without the omitted joins.
    QString from_part(int end, const std::vector<bool>& omit) const;
};

}  // namespace wf::db_detail
