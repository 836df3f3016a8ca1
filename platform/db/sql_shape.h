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

    // "select count(*)" over the same rows. Uses the cheapest form the outline allows.
    QString count_sql(const std::vector<bool>& omit = {}) const;

    // The text with "LIMIT ? OFFSET ?" appended (the last two parameters); empty when the text
    // has a LIMIT of its own.
    QString limit_sql() const;

    // Paging by key: possible when the rows are ordered by a single column reference and the
    // text is a plain select. key_pass_sql() lists only that column, in the same order;
    // key_page_sql() is the text restricted to rows at or after a key (one more parameter, after
    // the text's own) with "LIMIT ? OFFSET ?" appended.
    bool keyset_possible() const { return keyset_possible_; }
    bool key_descending() const { return key_desc_; }
    QString key_pass_sql(const std::vector<bool>& omit = {}) const;
    QString key_page_sql() const;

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
    std::vector<LeftJoin> left_joins_;

    // The text from FROM up to end, without the omitted joins.
    QString from_part(int end, const std::vector<bool>& omit) const;
};

}  // namespace wf::db_detail
