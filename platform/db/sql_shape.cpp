/*
 * Splits a SQL text into tokens that carry their offsets and parenthesis depth. The SqlShape
 * constructor then walks the top-level tokens of the first statement and records where the select
 * list, FROM, WHERE and ORDER BY begin, which table comes first and under what alias, which simple
 * LEFT JOINs can be recognised, and whether a single-column ORDER BY permits keyed paging. Every
 * offset points into body_, which is the first statement cut off at its last token. The builder
 * methods only splice body_ at those offsets, so they rely on the flags the constructor set, and
 * they return a fallback form or an empty string when a flag rules out a shortcut. from_part and
 * head are shared cutters: from_part drops omitted joins, and head inserts NOT INDEXED.
 */
#include "platform/db/sql_shape.h"

#include <QList>

namespace wf::db_detail {

namespace {

// word covers both keywords and bare names. quoted covers "..", `..` and [..] identifiers, while
// string is used only for single-quoted literals. other is any single character with no class of
// its own, such as '=' or '*'.
enum class Tok { word, quoted, string, number, param, lparen, rparen, comma, dot, semicolon, other };

// begin and end form a half-open range of character offsets into the tokenized text.
struct Token {
    Tok kind;
    int begin;
    int end;
    int depth;  // parenthesis depth the token stands at (a '(' at the depth it opens from)
};

bool is_ident_start(QChar c)
{
    // Every code unit from 0x80 upward counts as a letter, so a name written in another script
    // stays a single word token.
    return c.isLetter() || c == u'_' || c.unicode() >= 0x80;
}

bool is_ident_char(QChar c)
{
    // '$' can continue a name but cannot start one; a leading '$' is read as a parameter prefix
    // instead.
    return c.isLetterOrNumber() || c == u'_' || c == u'$' || c.unicode() >= 0x80;
}

QList<Token> tokenize(const QString& s)
{
    QList<Token> out;
    const int n = int(s.size());
    int depth = 0;
    int i = 0;
    auto push = [&](Tok kind, int b, int e, int d) { out.append(Token{kind, b, e, d}); };
    while (i < n) {
        const QChar c = s[i];
        if (c.isSpace()) {
            ++i;
        } else if (c == u'-' && i + 1 < n && s[i + 1] == u'-') {
            while (i < n && s[i] != u'\n') ++i;
        } else if (c == u'/' && i + 1 < n && s[i + 1] == u'*') {
            // An unterminated block comment swallows the rest of the text.
            const int close = int(s.indexOf(QStringLiteral("*/"), i + 2));
            i = close < 0 ? n : close + 2;
        } else if (c == u'\'' || c == u'"' || c == u'`') {
            const int b = i++;
            // A doubled quote character is an escape, so 'it''s' stays one token. An unterminated
            // quote runs to the end of the text.
            while (i < n) {
                if (s[i] == c) {
                    if (i + 1 < n && s[i + 1] == c) {
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                ++i;
            }
            // Single quotes give a string literal, while double quotes and backticks give a quoted
            // identifier.
            push(c == u'\'' ? Tok::string : Tok::quoted, b, i, depth);
        } else if (c == u'[') {
            const int b = i;
            // Brackets have no escape: the first ']' closes them, and a missing one runs to the
            // end.
            const int close = int(s.indexOf(u']', i + 1));
            i = close < 0 ? n : close + 1;
            push(Tok::quoted, b, i, depth);
        } else if (c == u'?') {
            // A '?' followed by digits, such as "?12", is one parameter token. A plain '?' is one
            // character long, and later code relies on that length.
            const int b = i++;
            while (i < n && s[i].isDigit()) ++i;
            push(Tok::param, b, i, depth);
        } else if ((c == u':' || c == u'@' || c == u'$') && i + 1 < n && is_ident_char(s[i + 1])) {
            // ":name", "@name" and "$name" become a parameter only when an identifier character
            // follows the sign; otherwise ':' or '@' falls through to other.
            const int b = i++;
            while (i < n && is_ident_char(s[i])) ++i;
            push(Tok::param, b, i, depth);
        } else if (c.isDigit() || (c == u'.' && i + 1 < n && s[i + 1].isDigit())) {
            // The scan is greedy over letters, digits, dots and underscores, and takes a sign only
            // right after e or E. So "1e-5" is one token, "1-5" yields number, other, number, and
            // "0x1F" is one token.
            const int b = i++;
            while (i < n) {
                const QChar d = s[i];
                if (d.isLetterOrNumber() || d == u'.' || d == u'_') {
                    ++i;
                } else if ((d == u'+' || d == u'-') && (s[i - 1] == u'e' || s[i - 1] == u'E')) {
                    ++i;
                } else {
                    break;
                }
            }
            push(Tok::number, b, i, depth);
        } else if (is_ident_start(c)) {
            const int b = i++;
            while (i < n && is_ident_char(s[i])) ++i;
            push(Tok::word, b, i, depth);
        } else if (c == u'(') {
            // A '(' is stored at the depth outside it, before the increment.
            push(Tok::lparen, i, i + 1, depth);
            ++depth;
            ++i;
        } else if (c == u')') {
            // An unmatched ')' leaves depth at zero rather than going negative. A matched ')' is
            // stored at the same depth as its '('.
            if (depth > 0) --depth;
            push(Tok::rparen, i, i + 1, depth);
            ++i;
        } else if (c == u',') {
            push(Tok::comma, i, i + 1, depth);
            ++i;
        } else if (c == u'.') {
            push(Tok::dot, i, i + 1, depth);
            ++i;
        } else if (c == u';') {
            push(Tok::semicolon, i, i + 1, depth);
            ++i;
        } else {
            push(Tok::other, i, i + 1, depth);
            ++i;
        }
    }
    return out;
}

}  // namespace

SqlShape::SqlShape(const QString& sql)
{
    QList<Token> all = tokenize(sql);
    // Only the first statement counts; anything after a top-level ';' is a second one.
    QList<Token> t;
    // Cuts the token list at the first semicolon at depth zero; semicolons inside parentheses do
    // not end the statement.
    for (int k = 0; k < all.size(); ++k) {
        if (all[k].kind == Tok::semicolon && all[k].depth == 0) {
            for (int j = k + 1; j < all.size(); ++j) {
                // Only a non-semicolon token sets has_tail_. "select 1;;" and "select 1; -- note"
                // have no tail, because comments produce no tokens, but "select 1; select 2" does.
                if (all[j].kind != Tok::semicolon) has_tail_ = true;
            }
            break;
        }
        t.append(all[k]);
    }
    // body_ stops at the last token's end, so trailing blanks, comments and the semicolon are
    // dropped. Because body_ is a prefix of sql, every token offset stays valid within it.
    body_ = t.isEmpty() ? QString() : sql.left(t.last().end);

    auto text = [&](const Token& k) { return QStringView(body_).mid(k.begin, k.end - k.begin); };
    auto is_kw = [&](int k, const char* kw) {
        return k >= 0 && k < t.size() && t[k].kind == Tok::word &&
               text(t[k]).compare(QLatin1String(kw), Qt::CaseInsensitive) == 0;
    };
    auto unquoted = [&](const Token& k) {
        QStringView v = text(k);
        // Only the first and last characters are stripped, so doubled quotes inside a name stay as
        // written. The same applies to [..] names.
        if (k.kind == Tok::quoted && v.size() >= 2) v = v.mid(1, v.size() - 2);
        return v.toString();
    };

    for (int k = 0; k < t.size(); ++k) {
        // Set for any LIMIT at depth zero, even in a text that turns out not to be a SELECT. A
        // LIMIT inside a subquery sits deeper and does not count.
        if (t[k].depth == 0 && is_kw(k, "limit")) has_limit_ = true;
    }
    // Texts that do not start with SELECT (WITH, VALUES, and so on) stop here with every shortcut
    // left off.
    if (!is_kw(0, "select")) return;

    int k = 1;
    bool distinct = false;
    if (is_kw(k, "distinct")) {
        distinct = true;
        ++k;
    } else if (is_kw(k, "all")) {
        ++k;
    }
    const int list_first = k;
    int from_idx = -1;
    for (int j = list_first; j < t.size(); ++j) {
        if (t[j].depth == 0 && is_kw(j, "from")) {
            from_idx = j;
            break;
        }
    }
    // With no top-level FROM, or an empty list as in "select from t", the offsets stay at -1.
    if (from_idx < 0 || from_idx == list_first) return;
    select_list_begin_ = t[list_first].begin;
    from_begin_ = t[from_idx].begin;

    bool list_aggregate = false;
    bool list_param = false;
    static const char* const aggregates[] = {"count", "sum", "avg", "min", "max", "total",
                                              "group_concat"};
    for (int j = list_first; j < from_idx; ++j) {
        if (t[j].kind == Tok::param) list_param = true;
        // An aggregate is one of the listed names directly followed by '(' inside the select list,
        // compared case-insensitively. A column merely named count, with no '(' after it, does not
        // qualify.
        if (t[j].kind == Tok::word && j + 1 < from_idx && t[j + 1].kind == Tok::lparen) {
            for (const char* a : aggregates) {
                if (is_kw(j, a)) list_aggregate = true;
            }
        }
    }

    bool grouped = false;
    bool compound = false;
    int where_idx = -1;
    int clause_after_from = -1;   // first of GROUP/HAVING/ORDER/LIMIT/WINDOW/compound after FROM
    int clause_after_where = -1;  // the same after WHERE
    int order_idx = -1;
    for (int j = from_idx + 1; j < t.size(); ++j) {
        if (t[j].depth != 0 || t[j].kind != Tok::word) continue;
        const bool ends_clause = is_kw(j, "group") || is_kw(j, "having") || is_kw(j, "order") ||
                                 is_kw(j, "limit") || is_kw(j, "window") || is_kw(j, "union") ||
                                 is_kw(j, "intersect") || is_kw(j, "except");
        if (is_kw(j, "group") || is_kw(j, "having") || is_kw(j, "window")) grouped = true;
        if (is_kw(j, "union") || is_kw(j, "intersect") || is_kw(j, "except")) compound = true;
        // Only the first WHERE that comes before any clause-ending keyword is taken as the
        // statement's WHERE.
        if (is_kw(j, "where") && where_idx < 0 && clause_after_from < 0) where_idx = j;
        // Each later top-level ORDER BY overwrites order_idx, so the last one wins.
        if (is_kw(j, "order") && is_kw(j + 1, "by")) order_idx = j;  // the last one counts
        if (ends_clause) {
            if (clause_after_from < 0) clause_after_from = j;
            if (where_idx >= 0 && clause_after_where < 0) clause_after_where = j;
        }
    }
    if (order_idx >= 0) order_begin_ = t[order_idx].begin;

    // A single DISTINCT, aggregate, select-list parameter, GROUP/HAVING/WINDOW or compound
    // operator turns every later shortcut off.
    plain_select_ = !distinct && !list_aggregate && !list_param && !grouped && !compound;
    if (!plain_select_) return;

    // One table and nothing joined to it.
    const int from_end = where_idx >= 0 ? where_idx : clause_after_from >= 0 ? clause_after_from : int(t.size());
    single_table_ = true;
    for (int j = from_idx + 1; j < from_end; ++j) {
        // Any comma, '(' or JOIN inside the FROM clause clears single_table_; "from a join b on
        // ..." is therefore not single.
        if (t[j].kind == Tok::comma || t[j].kind == Tok::lparen || is_kw(j, "join")) single_table_ = false;
    }

    // The first table, its alias and how many tables are joined to it.
    {
        int b = from_idx + 1;
        while (b < from_end && t[b].kind == Tok::lparen) ++b;
        static const char* const not_alias[] = {"left", "join", "inner", "cross", "natural", "where",
                                                "on", "using", "order", "group", "limit", "outer",
                                                "indexed", "not", "as"};
        // A dotted name such as "main.t" is not taken, which leaves base_table_ empty and
        // base_end_ at -1.
        if (b < from_end && (t[b].kind == Tok::word || t[b].kind == Tok::quoted) &&
            !(b + 1 < t.size() && t[b + 1].kind == Tok::dot)) {
            base_table_ = unquoted(t[b]);
            base_alias_ = base_table_;
            int e = b + 1;
            if (is_kw(e, "as")) ++e;
            bool alias = e < from_end && (t[e].kind == Tok::quoted || t[e].kind == Tok::word);
            for (const char* kw : not_alias) {
                // The word after the table, with an optional AS between, is an alias unless it is
                // one of the keywords listed above. "from t x where" gives alias x, while in "from
                // t left join u" the alias stays t.
                if (alias && t[e].kind == Tok::word && is_kw(e, kw)) alias = false;
            }
            if (alias) {
                base_alias_ = unquoted(t[e]);
                base_end_ = t[e].end;
                ++e;
            } else {
                base_end_ = t[b].end;
                e = b + 1;
            }
            // An index clause of its own: leave the table as the text has it.
            if (is_kw(e, "indexed") || is_kw(e, "not")) base_end_ = -1;
        }
        joined_tables_ = 0;
        for (int j = from_idx + 1; j < from_end; ++j) {
            if (is_kw(j, "select")) {
                joined_tables_ = -1;
                break;
            }
            // Counts JOIN keywords and commas, so "from a, b left join c" gives 2. Any SELECT
            // inside the FROM clause makes the count -1.
            if (is_kw(j, "join") || t[j].kind == Tok::comma) ++joined_tables_;
        }
    }

    // LEFT JOIN t [[AS] a] ON a.c = x.y, the ON expression ending at the next join, a ')' or the
    // end of the FROM clause.
    auto is_join_name = [&](int x) {
        return x < from_end && (t[x].kind == Tok::quoted ||
                                (t[x].kind == Tok::word && !is_kw(x, "on") && !is_kw(x, "as") &&
                                 !is_kw(x, "using")));
    };
    for (int j = from_idx + 1; j < from_end; ++j) {
        if (!is_kw(j, "left")) continue;
        int x = j + 1;
        if (is_kw(x, "outer")) ++x;
        if (!is_kw(x, "join") || !is_join_name(x + 1)) continue;
        const QString table = unquoted(t[x + 1]);
        QString alias = table;
        x += 2;
        if (is_kw(x, "as")) ++x;
        if (is_join_name(x)) alias = unquoted(t[x++]);
        if (!is_kw(x, "on")) continue;
        const int e = x + 1;  // a . c = x . y
        // The seven tokens from e onward must be exactly name . name = name . name, and all of
        // them must lie inside the FROM clause.
        if (e + 7 > from_end || !is_join_name(e) || t[e + 1].kind != Tok::dot || !is_join_name(e + 2) ||
            t[e + 3].kind != Tok::other || text(t[e + 3]) != u"=" || !is_join_name(e + 4) ||
            t[e + 5].kind != Tok::dot || !is_join_name(e + 6))
            continue;
        const int after = e + 7;
        // The ON expression must end there: at the end of FROM, at a ')' or a comma, or at the
        // next join keyword. An ON followed by AND, for instance, makes this join unrecognised.
        if (after < from_end && t[after].kind != Tok::rparen && t[after].kind != Tok::comma &&
            !is_kw(after, "left") && !is_kw(after, "join") && !is_kw(after, "inner") &&
            !is_kw(after, "cross") && !is_kw(after, "natural"))
            continue;
        const bool left_side = unquoted(t[e]).compare(alias, Qt::CaseInsensitive) == 0;
        const bool right_side = unquoted(t[e + 4]).compare(alias, Qt::CaseInsensitive) == 0;
        // Exactly one side must use the join's alias; "ON x.a = x.b" and "ON p.a = q.b" are both
        // skipped.
        if (left_side == right_side) continue;
        // The stored column is the one on the alias side. "LEFT JOIN u AS x ON x.id = t.uid"
        // records table u, column id, and a range from LEFT to just after uid.
        left_joins_.push_back(LeftJoin{table, unquoted(t[left_side ? e + 2 : e + 6]), t[j].begin,
                                       t[e + 6].end});
    }

    if (where_idx >= 0) {
        where_expr_begin_ = t[where_idx].end;
        // where_expr_begin_ lies just after the WHERE keyword. Without a WHERE, where_end_ marks
        // the place where one would be inserted.
        where_end_ = clause_after_where >= 0 ? t[clause_after_where].begin : int(body_.size());
    } else {
        where_end_ = clause_after_from >= 0 ? t[clause_after_from].begin : int(body_.size());
    }

    bool plain_params_only = true;
    for (int j = 0; j < t.size(); ++j) {
        if (t[j].kind != Tok::param) continue;
        // ?1 and named parameters clear plain_params_only, since keyed_page_sql appends unnumbered
        // '?' parameters after the text's own.
        if (body_.at(t[j].begin) != u'?' || t[j].end - t[j].begin > 1) plain_params_only = false;
        // keyed_page_sql keeps the text only up to where_end_, so a parameter from there on would
        // not survive.
        if (t[j].begin >= where_end_) params_after_where_ = true;
    }

    // Keyed paging: ORDER BY <column> or <table>.<column>, optionally ASC or DESC.
    if (order_idx < 0 || has_limit_ || !plain_params_only || params_after_where_) return;
    int j = order_idx + 2;
    auto is_name = [&](int x) {
        if (x >= t.size()) return false;
        if (t[x].kind == Tok::quoted) return true;
        return t[x].kind == Tok::word && !is_kw(x, "asc") && !is_kw(x, "desc") &&
               !is_kw(x, "collate") && !is_kw(x, "nulls");
    };
    if (!is_name(j)) return;
    const int first = j;
    bool qualified = false;
    if (j + 2 < t.size() && t[j + 1].kind == Tok::dot && is_name(j + 2)) {
        j += 2;
        qualified = true;
    }
    const int last = j++;
    bool desc = false;
    if (is_kw(j, "desc")) {
        desc = true;
        ++j;
    } else if (is_kw(j, "asc")) {
        ++j;
    }
    // ORDER BY must be exactly name or name.name, optionally followed by ASC or DESC. "order by a,
    // b" and "order by a collate nocase" both fail here, while "order by t.id desc" gives a
    // qualified, descending key.
    if (j != t.size()) return;

    if (!qualified) {
        // ORDER BY may name a result alias, which a WHERE term would not see the same way.
        const QString name = unquoted(t[first]);
        for (int x = list_first; x < from_idx; ++x) {
            if (t[x].depth != 0 || (t[x].kind != Tok::word && t[x].kind != Tok::quoted)) continue;
            if (unquoted(t[x]).compare(name, Qt::CaseInsensitive) != 0) continue;
            const bool after_as = x > list_first && is_kw(x - 1, "as");
            const bool item_end = x + 1 == from_idx || t[x + 1].kind == Tok::comma;
            const bool after_value = x > list_first && t[x - 1].kind != Tok::dot &&
                                     t[x - 1].kind != Tok::comma;
            // A matching name after AS, or one that closes an item after another token (as id does
            // in "x+1 id"), is a result alias and ends keyed paging. A bare "id" item, or "t.id",
            // counts as the column itself.
            if (after_as || (item_end && after_value)) return;
        }
    }
    // key_term_ keeps the text as written, quotes and qualifier included.
    key_term_ = body_.mid(t[first].begin, t[last].end - t[first].begin);
    key_column_ = unquoted(t[last]);
    if (qualified) key_qualifier_ = unquoted(t[first]);
    key_desc_ = desc;
    keyset_possible_ = true;
}

// Copies body_ from FROM up to end. An omitted join is skipped only when it starts at or after the
// current position and ends within end.
QString SqlShape::from_part(int end, const std::vector<bool>& omit) const
{
    QString out;
    int at = from_begin_;
    for (size_t k = 0; k < left_joins_.size(); ++k) {
        // Joins beyond the length of omit are kept.
        if (k >= omit.size() || !omit[k]) continue;
        const LeftJoin& j = left_joins_[k];
        if (j.begin < at || j.end > end) continue;
        out += body_.mid(at, j.begin - at);
        at = j.end;
    }
    return out + body_.mid(at, end - at);
}

QString SqlShape::count_sql(const std::vector<bool>& omit, bool key_ends) const
{
    bool params_in_order = false;
    if (order_begin_ >= 0) {
        // A parameter inside ORDER BY would be lost with the clause.
        const QList<Token> toks = tokenize(body_.mid(order_begin_));
        for (const Token& k : toks) {
            if (k.kind == Tok::param) params_in_order = true;
        }
    }
    // The ORDER BY is dropped only when there is no LIMIT and no parameter inside it.
    const bool drop_order = order_begin_ >= 0 && !has_limit_ && !params_in_order;
    if (plain_select_ && !has_limit_) {
        const int end = drop_order ? order_begin_ : int(body_.size());
        // One table (or every join left out): the database counts it from its smallest index.
        int omitted = 0;
        for (size_t k = 0; k < omit.size() && k < left_joins_.size(); ++k) omitted += omit[k] ? 1 : 0;
        // With two recognised LEFT JOINs and nothing else joined, joined_tables_ is 2. Omitting
        // both gives the one-table form.
        if (single_table_ || (joined_tables_ >= 0 && joined_tables_ == omitted)) {
            // Without a condition the count comes from the smallest index at once; extra
            // columns would make it read every row.
            if (key_ends && keyset_possible_ && where_expr_begin_ >= 0)
                return QStringLiteral("SELECT count(*), max(") + key_term_ + QStringLiteral("), min(") +
                       key_term_ + QStringLiteral(") ") + from_part(end, omit);
            return QStringLiteral("SELECT count(*) ") + from_part(end, omit);
        }
        // Listing a constant lets the database skip joins whose columns nobody reads; the
        // LIMIT keeps the inner select from being merged into the count.
        return QStringLiteral("SELECT count(*) FROM (SELECT 1 ") + from_part(end, omit) +
               QStringLiteral("\nLIMIT -1)");
    }
    // Any other shape counts over the whole first statement, minus its ORDER BY when that can be
    // dropped.
    const QString inner = drop_order ? body_.left(order_begin_) : body_;
    return QStringLiteral("SELECT count(*) FROM (") + inner + QStringLiteral("\n)");
}

QString SqlShape::limit_sql() const
{
    if (has_limit_) return {};
    return body_ + QStringLiteral("\nLIMIT ? OFFSET ?");
}

QString SqlShape::key_pass_sql(const std::vector<bool>& omit, bool not_indexed) const
{
    if (!keyset_possible_) return {};
    QString from = from_part(int(body_.size()), omit);
    // from starts at from_begin_, so the insertion point within from is base_end_ minus
    // from_begin_.
    if (not_indexed && base_end_ > from_begin_) {
        // The omitted joins all stand after the first table, so its place in the text holds.
        from.insert(base_end_ - from_begin_, QStringLiteral(" NOT INDEXED "));
    }
    return QStringLiteral("SELECT ") + key_term_ + QStringLiteral("\n") + from;
}

QString SqlShape::head(int end, bool not_indexed) const
{
    // Without not_indexed, with no usable base_end_, or when base_end_ lies past end, this is a
    // plain prefix.
    if (!not_indexed || base_end_ < 0 || base_end_ > end) return body_.left(end);
    return body_.left(base_end_) + QStringLiteral(" NOT INDEXED ") + body_.mid(base_end_, end - base_end_);
}

QString SqlShape::keyed_page_sql(KeyBound bound, bool reverse, bool not_indexed) const
{
    if (!keyset_possible_ || order_begin_ < 0) return {};
    if (not_indexed && base_end_ < 0) return {};
    // ORDER BY id DESC read in reverse runs ascending, so bound after gives "id > ?".
    const bool desc = key_desc_ != reverse;  // the order the rows are read in
    QString cond;
    if (bound != KeyBound::none) {
        const bool strict = bound == KeyBound::after;
        cond = key_term_ + (desc ? (strict ? QStringLiteral(" < ?") : QStringLiteral(" <= ?"))
                                 : (strict ? QStringLiteral(" > ?") : QStringLiteral(" >= ?")));
    }
    // The key as one more result column, just before FROM.
    QString out = body_.left(from_begin_);
    while (!out.isEmpty() && out.back().isSpace()) out.chop(1);
    // Trailing blanks before FROM are trimmed, and the key is appended as the last result column.
    out += QStringLiteral(", ") + key_term_ + QStringLiteral("\n");
    const QString upto_where = head(where_end_, not_indexed);
    // shift is the length that " NOT INDEXED " added before WHERE, or 0. It moves
    // where_expr_begin_ into the new text.
    const int shift = int(upto_where.size()) - where_end_;  // NOT INDEXED stands before WHERE
    QString rest = upto_where.mid(from_begin_);
    if (!cond.isEmpty()) {
        if (where_expr_begin_ >= 0) {
            const int at = where_expr_begin_ + shift - from_begin_;
            // The original condition goes in parentheses, so "WHERE a OR b" becomes "WHERE (a OR
            // b) AND id > ?". The newline keeps a trailing -- comment from swallowing the ')'.
            rest = rest.left(at) + QStringLiteral(" (") + rest.mid(at) + QStringLiteral("\n) AND ") + cond;
        } else {
            rest += QStringLiteral("\nWHERE ") + cond;
        }
    }
    // The text's own ORDER BY and everything after WHERE are replaced. The key's '?' comes before
    // LIMIT ? OFFSET ?, which stay last.
    out += rest + QStringLiteral("\nORDER BY ") + key_term_ +
           (desc ? QStringLiteral(" DESC") : QStringLiteral(" ASC")) + QStringLiteral("\nLIMIT ? OFFSET ?");
    return out;
}

}  // namespace wf::db_detail
