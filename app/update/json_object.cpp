/*
 * Holds one JSON value, parsed with nlohmann's ordered_json, and answers script-style path queries
 * on it. parse_path turns a path such as a.b[0]["c"] into steps, and resolve walks those steps to
 * a Ref that has failed, is undefined, or holds a value. The getters, setters and array methods
 * all start from that Ref. Every number is stored as a double, and values are written back in
 * JSON.stringify's form with keys in insertion order. The State sits behind a shared_ptr, so
 * copies of a JsonObject share and change one value.
 */
#include "app/update/json_object.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

namespace wf {

using Json = nlohmann::ordered_json;

struct JsonObject::State {
    // Empty after reset or a failed load or parse; resolve then fails for every path.
    std::optional<Json> value;  // nothing loaded: every path fails
};

namespace {

// Deeper nesting is refused before parsing, so that nothing that walks a value (the writer
// below) can run out of stack on a hostile text.
constexpr int kMaxDepth = 512;

// Counts brackets outside strings only, so "[\"[[[\"]" has depth 1. The depth is checked only on
// opening brackets: 513 nested '[' return false. Unbalanced text is left for the parser to reject.
bool nesting_within_limit(const std::string& text)
{
    int depth = 0;
    bool in_string = false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (in_string) {
            // Skips the escaped character, so \" does not end the string.
            if (c == '\\') ++i;
            else if (c == '"') in_string = false;
        } else if (c == '"') {
            in_string = true;
        } else if (c == '[' || c == '{') {
            if (++depth > kMaxDepth) return false;
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return true;
}

// Numbers behave as a script engine's: every one is a double.
void numbers_to_doubles(Json& v)
{
    // Integers become doubles and floats are left as they are. For example, 3 is stored as 3.0,
    // and number_text still writes it back as "3".
    if (v.is_number() && !v.is_number_float()) {
        v = v.get<double>();
    } else if (v.is_structured()) {
        for (auto& child : v) numbers_to_doubles(child);
    }
}

std::optional<Json> parse_json(const QString& text)
{
    // toStdString gives UTF-8, which is what both the depth scan and the parser read.
    const std::string utf8 = text.toStdString();
    if (!nesting_within_limit(utf8)) return std::nullopt;
    // Exceptions are off, so bad text yields a discarded value instead of throwing.
    Json v = Json::parse(utf8, nullptr, false);
    if (v.is_discarded()) return std::nullopt;
    numbers_to_doubles(v);
    return v;
}

// ---- paths ----------------------------------------------------------------------------

struct Step {
    // True only for bracketed digits below 2^32. name is always filled, so an object member "0" is
    // still found through [0].
    bool is_index = false;
    size_t index = 0;
    std::string name;
};

bool is_identifier_char(QChar c)
{
    return c.isLetterOrNumber() || c == u'_' || c == u'$';
}

// Dot members and bracketed indices or quoted names; nothing else is a path.
std::optional<std::vector<Step>> parse_path(const QString& path)
{
    std::vector<Step> steps;
    qsizetype i = 0;
    const qsizetype n = path.size();
    auto read_identifier = [&]() -> std::optional<Step> {
        const qsizetype start = i;
        while (i < n && is_identifier_char(path[i])) ++i;
        // An identifier must be non-empty and must not start with a digit: ".1a" fails the whole
        // path.
        if (i == start || path[start].isDigit()) return std::nullopt;
        Step s;
        s.name = path.mid(start, i - start).toStdString();
        return s;
    };
    auto read_bracket = [&]() -> std::optional<Step> {
        ++i;  // '['
        while (i < n && path[i].isSpace()) ++i;
        Step s;
        if (i < n && (path[i] == u'"' || path[i] == u'\'')) {
            const QChar quote = path[i++];
            QString name;
            while (i < n && path[i] != quote) {
                // A backslash only makes the next character literal, with no \n-style meanings:
                // ["a\"b"] names a"b.
                if (path[i] == u'\\' && i + 1 < n) ++i;
                name += path[i++];
            }
            // A quote with no closing match fails the path.
            if (i >= n) return std::nullopt;
            ++i;
            s.name = name.toStdString();
        } else {
            const qsizetype start = i;
            while (i < n && path[i].isDigit()) ++i;
            if (i == start) return std::nullopt;
            const QString digits = path.mid(start, i - start);
            bool ok = false;
            const qulonglong value = digits.toULongLong(&ok);
            // Beyond any array's length: a member of that name, as a script reads it.
            if (ok && value < (1ull << 32)) {
                // Reached only for values below 2^32. A larger one such as [4294967296] stays a
                // name, so it can still find an object member but never an array element.
                s.is_index = true;
                s.index = size_t(value);
            }
            s.name = digits.toStdString();
        }
        while (i < n && path[i].isSpace()) ++i;
        // Spaces may stand before the closing bracket, but the bracket itself is required.
        if (i >= n || path[i] != u']') return std::nullopt;
        ++i;
        return s;
    };

    // An empty path has no steps and resolves to the whole loaded value.
    if (n == 0) return steps;
    if (path[0] != u'[') {
        auto s = read_identifier();
        if (!s) return std::nullopt;
        steps.push_back(*s);
    }
    while (i < n) {
        std::optional<Step> s;
        // Any character other than '.' or '[' after a step, such as a space, leaves s empty and
        // fails the path.
        if (path[i] == u'.') {
            ++i;
            s = read_identifier();
        } else if (path[i] == u'[') {
            s = read_bracket();
        }
        if (!s) return std::nullopt;
        steps.push_back(*s);
    }
    return steps;
}

// What a path evaluates to: a failure (a script error), undefined, or a value. A value is a
// node of the loaded value, or a character of a text held here.
struct Ref {
    // failed corresponds to a script error, undefined to a missing member, and value to something
    // found.
    enum Kind { failed, undefined, value } kind = failed;
    Json* node = nullptr;
    Json held;
    // node points into the loaded value and can be changed through it. A character of a text is
    // only a copy held in the Ref.
    const Json* get() const { return node ? node : &held; }
};

Ref step_into(Json& v, const Step& s)
{
    Ref r;
    // A member of null is an error. Members missing from any other kind of value are undefined.
    if (v.is_null()) return r;  // a member of null
    r.kind = Ref::undefined;
    if (v.is_object()) {
        auto it = v.find(s.name);
        if (it != v.end()) {
            r.kind = Ref::value;
            r.node = &*it;
        }
    } else if (v.is_array()) {
        // Arrays are reached only by index. A name step on an array, "length" included, is
        // undefined here; array_length handles length itself.
        if (s.is_index && s.index < v.size()) {
            r.kind = Ref::value;
            r.node = &v[s.index];
        }
    } else if (v.is_string() && s.is_index) {
        const QString text = QString::fromStdString(v.get_ref<const std::string&>());
        if (s.index < size_t(text.size())) {
            r.kind = Ref::value;
            r.held = QString(text[qsizetype(s.index)]).toStdString();
        }
    }
    return r;
}

Ref resolve_steps(JsonObject::State& st, const std::vector<Step>& steps, size_t count)
{
    Ref r;
    // With nothing loaded, every path fails, even the empty one.
    if (!st.value) return r;
    r.kind = Ref::value;
    r.node = &*st.value;
    for (size_t k = 0; k < count; ++k) {
        // After a character, one more step gives undefined and a further step fails. For s = "ab":
        // s[0].x is undefined, while s[0].x.y fails, as does any step after a missing member.
        if (r.kind != Ref::value || !r.node) {
            // A member of undefined is an error; a member of a character is undefined.
            if (r.kind == Ref::value) {
                r.kind = Ref::undefined;
                continue;
            }
            return Ref{};
        }
        r = step_into(*r.node, steps[k]);
        if (r.kind == Ref::failed) return r;
    }
    return r;
}

Ref resolve(JsonObject::State& st, const QString& path)
{
    const auto steps = parse_path(path);
    // A malformed path counts as a failure, never as undefined.
    if (!steps) return Ref{};
    return resolve_steps(st, *steps, steps->size());
}

// The array at path, or null.
Json* array_at(JsonObject::State& st, const QString& path)
{
    Ref r = resolve(st, path);
    // Only an array inside the loaded value qualifies, so the caller can change it in place.
    if (r.kind != Ref::value || !r.node || !r.node->is_array()) return nullptr;
    return r.node;
}

// A comma-separated list of JSON literals, as the arguments of a call.
std::optional<Json> parse_arguments(const QString& value)
{
    // The bracket wrap makes "1,\"a\"" read as [1,"a"], and an empty value as an empty list. The
    // numbers are turned into doubles like every other parse.
    auto list = parse_json(QStringLiteral("[") + value + QStringLiteral("]"));
    if (!list || !list->is_array()) return std::nullopt;
    return list;
}

// ---- writing JSON as JSON.stringify does ------------------------------------------------

QString number_text(double d)
{
    // NaN and infinities become null, as in JSON.stringify. Both zeros give "0".
    if (std::isnan(d) || std::isinf(d)) return QStringLiteral("null");
    if (d == 0) return QStringLiteral("0");
    char buf[64];
    // Without a precision, to_chars gives the shortest digits that read back exactly. 1234.5 gives
    // "1.2345e+03": digits "12345", k = 5, exponent 3, n = 4.
    const auto res = std::to_chars(buf, buf + sizeof buf, d, std::chars_format::scientific);
    std::string sci(buf, res.ptr);
    std::string sign;
    if (sci[0] == '-') {
        sign = "-";
        sci.erase(0, 1);
    }
    const size_t e = sci.find('e');
    std::string digits = sci.substr(0, e);
    digits.erase(std::remove(digits.begin(), digits.end(), '.'), digits.end());
    const int exponent = std::stoi(sci.substr(e + 1));
    const int k = int(digits.size());
    const int n = exponent + 1;  // position of the decimal point
    std::string out;
    // The cases follow the script number-to-text rule. 1e20 gives k = 1 and n = 21, so "1" and
    // twenty zeros. 1234.5 takes the second case and gives "1234.5". 0.000001 has n = -5 and gives
    // "0.000001". 1e-7 has n = -6 and 1e21 has n = 22, so both take the exponent form: "1e-7" and
    // "1e+21".
    if (k <= n && n <= 21) {
        out = digits + std::string(size_t(n - k), '0');
    } else if (0 < n && n <= 21) {
        out = digits.substr(0, size_t(n)) + "." + digits.substr(size_t(n));
    } else if (-6 < n && n <= 0) {
        out = "0." + std::string(size_t(-n), '0') + digits;
    } else {
        out = digits.substr(0, 1);
        if (k > 1) out += "." + digits.substr(1);
        out += (n - 1 >= 0 ? "e+" : "e-") + std::to_string(std::abs(n - 1));
    }
    return QString::fromStdString(sign + out);
}

QString quoted(const std::string& utf8)
{
    const QString s = QString::fromStdString(utf8);
    QString out;
    out.reserve(s.size() + 2);
    out += u'"';
    // Works on UTF-16 units. Characters outside the control range, non-ASCII included, are copied
    // as they are.
    for (QChar c : s) {
        switch (c.unicode()) {
        case '"': out += QStringLiteral("\\\""); break;
        case '\\': out += QStringLiteral("\\\\"); break;
        case '\b': out += QStringLiteral("\\b"); break;
        case '\f': out += QStringLiteral("\\f"); break;
        case '\n': out += QStringLiteral("\\n"); break;
        case '\r': out += QStringLiteral("\\r"); break;
        case '\t': out += QStringLiteral("\\t"); break;
        default:
            if (c.unicode() < 0x20)
                out += QStringLiteral("\\u%1").arg(int(c.unicode()), 4, 16, QLatin1Char('0'));
            else
                out += c;
        }
    }
    out += u'"';
    return out;
}

void write_json(const Json& v, const QString& gap, const QString& indent, QString& out)
{
    switch (v.type()) {
    case Json::value_t::object:
    case Json::value_t::array: {
        const bool object = v.is_object();
        out += object ? u'{' : u'[';
        // An empty container stays "{}" or "[]" even when a gap is given.
        if (v.empty()) {
            out += object ? u'}' : u']';
            return;
        }
        const QString inner = indent + gap;
        bool first = true;
        for (auto it = v.begin(); it != v.end(); ++it) {
            if (!first) out += u',';
            first = false;
            // With a gap, each member goes on its own line, indented by one more gap than its
            // container. With gap "  ", {"a":[1]} becomes "{\n  \"a\": [\n    1\n  ]\n}".
            if (!gap.isEmpty()) out += u'\n' + inner;
            if (object) {
                out += quoted(it.key());
                out += gap.isEmpty() ? QStringLiteral(":") : QStringLiteral(": ");
            }
            write_json(*it, gap, inner, out);
        }
        if (!gap.isEmpty()) out += u'\n' + indent;
        out += object ? u'}' : u']';
        return;
    }
    case Json::value_t::string: out += quoted(v.get_ref<const std::string&>()); return;
    case Json::value_t::boolean: out += v.get<bool>() ? QStringLiteral("true") : QStringLiteral("false"); return;
    case Json::value_t::number_float:
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned: out += number_text(v.get<double>()); return;
    // Null, and any value kind not listed above, is written as null.
    default: out += QStringLiteral("null"); return;
    }
}

QString to_json_text(const Json& v, const QString& gap = QString())
{
    QString out;
    write_json(v, gap, QString(), out);
    return out;
}

std::optional<QString> read_single_quoted(const QString& text);

// The gap of JSON.stringify's third argument, given as script source: a number or a text in
// double or single quotes.
QString gap_from(const QString& indentation)
{
    // Examples: "4" gives four spaces, "20" gives ten, "0.5" gives none, and "'\t'" gives a tab. A
    // double-quoted text is cut to its first ten characters, and anything else, such as true,
    // gives no gap.
    const QString source = indentation.trimmed();
    if (source.isEmpty()) return QString();
    if (source.size() >= 2 && source.startsWith(u'\'') && source.endsWith(u'\'')) {
        // A single-quoted source goes through the script-literal reader; if that fails, there is
        // no gap.
        const auto text = read_single_quoted(source.mid(1, source.size() - 2));
        return text ? text->left(10) : QString();
    }
    const auto v = parse_json(source);
    if (!v) return QString();
    if (v->is_number()) {
        const double spaces = std::min(10.0, std::floor(v->get<double>()));
        return spaces >= 1 ? QString(int(spaces), u' ') : QString();
    }
    if (v->is_string()) return QString::fromStdString(v->get<std::string>()).left(10);
    return QString();
}

// The reading of a single-quoted script string literal; nothing when the literal would end
// early or not at all.
std::optional<QString> read_single_quoted(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        // An unescaped quote or line terminator would end the script literal early, so the whole
        // reading fails.
        if (c == u'\'' || c == u'\n' || c == u'\r' || c == QChar(0x2028) || c == QChar(0x2029))
            return std::nullopt;
        if (c != u'\\') {
            out += c;
            continue;
        }
        // A trailing lone backslash fails.
        if (++i >= text.size()) return std::nullopt;
        const QChar e = text[i];
        auto hex = [&](int digits) -> std::optional<QChar> {
            if (i + digits >= text.size()) return std::nullopt;
            bool ok = false;
            const uint code = text.mid(i + 1, digits).toUInt(&ok, 16);
            if (!ok) return std::nullopt;
            i += digits;
            return QChar(char16_t(code));
        };
        switch (e.unicode()) {
        case 'n': out += u'\n'; break;
        case 't': out += u'\t'; break;
        case 'r': out += u'\r'; break;
        case 'b': out += u'\b'; break;
        case 'f': out += u'\f'; break;
        case 'v': out += u'\v'; break;
        case '0': out += QChar(0); break;
        // A backslash before CR LF or LF is a line continuation and adds nothing.
        case '\r':
            if (i + 1 < text.size() && text[i + 1] == u'\n') ++i;
            break;  // a line continuation
        case '\n': break;
        case 'x':
        case 'u': {
            const auto ch = hex(e == u'x' ? 2 : 4);
            if (!ch) return std::nullopt;
            out += *ch;
            break;
        }
        default: out += e;  // \" \' \\ \/ and any other character stand for themselves
        }
    }
    return out;
}

double text_as_number(const QString& text)
{
    bool ok = false;
    // Surrounding spaces are ignored, and text that is not a number reads as 0.
    const double d = text.trimmed().toDouble(&ok);
    return ok ? d : 0.0;
}

// A value read as a number: a text by its number, a logical as 1 or 0, anything else 0.
double as_number(const Json& v)
{
    if (v.is_number()) return v.get<double>();
    if (v.is_boolean()) return v.get<bool>() ? 1 : 0;
    if (v.is_string()) return text_as_number(QString::fromStdString(v.get_ref<const std::string&>()));
    return 0;
}

}  // namespace

// Copies made by the defaulted copy members share this State, so a change through one is seen
// through all.
JsonObject::JsonObject() : state_(std::make_shared<State>()) {}
JsonObject::~JsonObject() = default;
JsonObject::JsonObject(const JsonObject&) = default;
JsonObject& JsonObject::operator=(const JsonObject&) = default;

void JsonObject::reset() { state_->value.reset(); }

bool JsonObject::load(const QString& text)
{
    // Empty text loads an empty object and counts as success.
    if (text.isEmpty()) {
        state_->value = Json::object();
        return true;
    }
    // A failed parse drops the earlier value, leaving nothing loaded.
    state_->value = parse_json(text);
    return state_->value.has_value();
}

bool JsonObject::parse(const QString& text)
{
    // The text is read as the body of a single-quoted script literal, so \' and \n are unescaped
    // before the JSON parse.
    const auto literal = read_single_quoted(text);
    state_->value = literal ? parse_json(*literal) : std::nullopt;
    return state_->value.has_value();
}

int JsonObject::member_names(const QString& path, QStringList* names) const
{
    if (names) names->clear();
    Ref r = resolve(*state_, path);
    // Objects give their keys in insertion order, while arrays and texts give their indices "0" ..
    // "n-1", texts counting UTF-16 units. Numbers, logicals and null give none.
    if (r.kind != Ref::value) return 0;  // for ... in over undefined, or an error
    const Json& v = *r.get();
    QStringList found;
    if (v.is_object()) {
        for (auto it = v.begin(); it != v.end(); ++it) found << QString::fromStdString(it.key());
    } else if (v.is_array()) {
        for (size_t i = 0; i < v.size(); ++i) found << QString::number(i);
    } else if (v.is_string()) {
        const qsizetype n = QString::fromStdString(v.get_ref<const std::string&>()).size();
        for (qsizetype i = 0; i < n; ++i) found << QString::number(i);
    }
    if (names) *names = found;
    return int(found.size());
}

QString JsonObject::stringify(const QString& path, const QString& indentation) const
{
    Ref r = resolve(*state_, path);
    // An undefined or failed path gives empty text, not "undefined".
    if (r.kind != Ref::value) return QString();
    return to_json_text(*r.get(), gap_from(indentation));
}

QString JsonObject::get_text(const QString& path) const
{
    Ref r = resolve(*state_, path);
    // Texts come back without quotes, while anything else is compact JSON text: 2.5 gives "2.5"
    // and [1,2] gives "[1,2]".
    if (r.kind != Ref::value || r.get()->is_null()) return QString();
    const Json& v = *r.get();
    if (v.is_string()) return QString::fromStdString(v.get_ref<const std::string&>());
    return to_json_text(v);
}

double JsonObject::get_number(const QString& path) const
{
    Ref r = resolve(*state_, path);
    return r.kind == Ref::value ? as_number(*r.get()) : 0;
}

bool JsonObject::get_logical(const QString& path) const
{
    // A text is true when it is "true" in any case or reads as a nonzero number, so "false" and
    // "abc" are both false. NaN, zero, objects, arrays and null are false.
    Ref r = resolve(*state_, path);
    if (r.kind != Ref::value) return false;
    const Json& v = *r.get();
    if (v.is_boolean()) return v.get<bool>();
    if (v.is_number()) {
        const double d = v.get<double>();
        return d != 0 && !std::isnan(d);
    }
    if (v.is_string()) {
        const QString s = QString::fromStdString(v.get_ref<const std::string&>()).trimmed();
        if (s.compare(QStringLiteral("true"), Qt::CaseInsensitive) == 0) return true;
        return text_as_number(s) != 0;
    }
    return false;
}

bool JsonObject::set_value(const QString& path, const QString& value)
{
    const auto literal = parse_json(value);
    if (path.isEmpty()) {
        // The whole value can be replaced only with array or object text; "5" is refused and
        // leaves the value unchanged.
        if (!value.startsWith(u'[') && !value.startsWith(u'{')) return false;
        if (!literal) return false;
        state_->value = *literal;
        return true;
    }
    const auto steps = parse_path(path);
    if (!steps || !literal) return false;
    // The parent comes from every step but the last. It must be a node in the loaded value: a
    // character of a text does not qualify.
    Ref parent = resolve_steps(*state_, *steps, steps->size() - 1);
    if (parent.kind != Ref::value || !parent.node) return false;
    Json& target = *parent.node;
    const Step& last = steps->back();
    if (target.is_object()) {
        // An index step on an object uses its digits as a name: "o[0]" sets member "0".
        target[last.name] = *literal;
    } else if (target.is_array() && last.is_index) {
        // For an array of size 2, index 4 adds null at 2 and 3 and then the value at 4. Indices
        // above 2^24 are refused.
        if (last.index >= target.size()) {
            // Growing an array leaves holes, which read back as null.
            if (last.index > (1u << 24)) return false;
            while (target.size() < last.index) target.push_back(nullptr);
            target.push_back(*literal);
        } else {
            target[last.index] = *literal;
        }
    } else if (target.is_null()) {
        return false;  // a member of null
    } else {
        // A member of a text, number or logical is not kept: it reads back as undefined.
        return value == QLatin1String("null");
    }
    // An array addressed by a name step also takes the else branch above and keeps nothing.
    // Success is reported when the stored literal is not null, or when the value text is exactly
    // "null".
    return value == QLatin1String("null") || !literal->is_null();
}

QString JsonObject::type_name(const QString& path) const
{
    Ref r = resolve(*state_, path);
    // A failure gives empty text, and undefined and null both give "Null". All three number kinds
    // give "Number", and a character of a text gives "String".
    if (r.kind == Ref::failed) return QString();
    if (r.kind == Ref::undefined) return QStringLiteral("Null");
    switch (r.get()->type()) {
    case Json::value_t::null: return QStringLiteral("Null");
    case Json::value_t::string: return QStringLiteral("String");
    case Json::value_t::boolean: return QStringLiteral("Boolean");
    case Json::value_t::object: return QStringLiteral("Object");
    case Json::value_t::array: return QStringLiteral("Array");
    default: return QStringLiteral("Number");
    }
}

int JsonObject::array_length(const QString& path) const
{
    Ref r = resolve(*state_, path);
    if (r.kind != Ref::value) return 0;
    const Json& v = *r.get();
    // Arrays give their size and texts their UTF-16 length. An object's "length" member is read as
    // a number and truncated toward zero: 3.9 gives 3, and a negative value within int range stays
    // negative.
    if (v.is_array()) return int(v.size());
    if (v.is_string()) return int(QString::fromStdString(v.get_ref<const std::string&>()).size());
    if (v.is_object()) {
        auto it = v.find("length");
        if (it != v.end()) {
            const double d = as_number(*it);
            if (std::isfinite(d) && std::fabs(d) < 2147483648.0) return int(d);
        }
    }
    return 0;
}

int JsonObject::item_count(const QString& path) const { return array_length(path); }

int JsonObject::unshift(const QString& path, const QString& value)
{
    Json* array = array_at(*state_, path);
    const auto items = parse_arguments(value);
    // The items go in front in their given order: [3] with "1,2" becomes [1,2,3], and the length 3
    // is returned.
    if (array && items) array->insert(array->begin(), items->begin(), items->end());
    // The length is read afresh whether or not anything could be inserted.
    return array_length(path);
}

int JsonObject::push(const QString& path, const QString& value)
{
    Json* array = array_at(*state_, path);
    const auto items = parse_arguments(value);
    // Unlike unshift, a missing array or bad arguments give 0, not the current length.
    if (!array || !items) return 0;
    for (const Json& item : *items) array->push_back(item);
    return int(array->size());
}

QString JsonObject::shift(const QString& path)
{
    Json* array = array_at(*state_, path);
    if (!array || array->empty()) return QString();
    // The removed item comes back as compact JSON, so a text is returned quoted, unlike get_text.
    // An empty or missing array gives empty text.
    const QString text = to_json_text(array->front());
    array->erase(array->begin());
    return text;
}

QString JsonObject::pop(const QString& path)
{
    Json* array = array_at(*state_, path);
    if (!array || array->empty()) return QString();
    // The last item is returned in the same JSON form before it is removed.
    const QString text = to_json_text(array->back());
    array->erase(array->end() - 1);
    return text;
}

int JsonObject::splice(const QString& path, int start, int count, const QString& value)
{
    Json* array = array_at(*state_, path);
    // The inserted value is a required argument: an empty one is a syntax error.
    const auto items = value.trimmed().isEmpty() ? std::nullopt : parse_arguments(value);
    if (!array || !items) return array_length(path);  // nothing changed; the length as it is
    const long long length = (long long)array->size();
    // A negative start counts from the end: with length 5, start -2 gives from 3. The count is
    // then clamped to 0 .. length - from, so count 10 removes 2, and the items are inserted at
    // from.
    long long from = start < 0 ? std::max(0LL, length + start) : std::min<long long>(start, length);
    const long long removed = std::clamp<long long>(count, 0, length - from);
    array->erase(array->begin() + from, array->begin() + from + removed);
    array->insert(array->begin() + from, items->begin(), items->end());
    return int(array->size());
}

}  // namespace wf
