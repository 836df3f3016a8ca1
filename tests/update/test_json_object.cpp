// The JSON reader: loading, paths, texts, numbers, member names, edits and the failure results,
// as a table of cases over freshly loaded values.
#include "app/update/json_object.h"

#include <gtest/gtest.h>

#include <functional>

using wf::JsonObject;

namespace {

const QString kReply = QStringLiteral(
    R"({"versions":"1.2.6.3","url":"http://example.invalid/setup.exe","description":"修正打印"})");
// Holds one member for each kind the cases probe: a fractional and an integral number, a large and
// a small number whose expected texts are in exponent and plain form, negative zero, true, null, a
// string holding a quote, a backslash and a line break, a nested object, an array of objects, an
// empty array and two CJK characters.
const QString kSample = QStringLiteral(
    R"({"n":12.5,"i":12,"big":1e21,"tiny":0.000001,"neg":-0.0,"t":true,"z":null,"s":"x\"y\\z\n",)"
    R"("o":{"a":1,"b":[1,2]},"items":[{"price":3},{"price":4.25}],"e":[],"w":"汉字"})");

// One row of the table: the test loads `loaded` when it is not empty, runs `operation` on that
// value and compares the returned text with `expected`; `name` also becomes the name of the
// generated test.
struct Case {
    const char* name;
    QString loaded;  // loaded with load() before the operation
    // Returns every outcome the case checks as one text, so a load's success followed by a read,
    // or a returned length followed by the edited array, is compared in a single string.
    std::function<QString(JsonObject&)> operation;
    QString expected;
};

// Spells a bool as the words the expected texts use.
QString logical(bool b) { return b ? QStringLiteral("true") : QStringLiteral("false"); }
// Fifteen significant digits in 'g' form, so 4.25 reads "4.25" and zero reads "0" rather than a
// fixed count of decimals.
QString number(double d) { return QString::number(d, 'g', 15); }

// Gives the count and the names as "count:names", for example "2:a,b" for an object with members a
// and b.
QString names_of(JsonObject& j, const QString& path)
{
    // Seeded with an entry, so a result without "stale" shows member_names replaced the list; for
    // a number the case expects "0:", meaning the list was emptied and not left alone.
    QStringList names{QStringLiteral("stale")};
    const int n = j.member_names(path, &names);
    return QString::number(n) + u':' + names.join(u',');
}

// Built once on the first call as a function-local static, so the parameter range and the name
// generator at instantiation see the same rows the tests run.
const std::vector<Case>& cases()
{
    static const std::vector<Case> table = {
        // Loading
        {"reply_loads", kReply, [](JsonObject& j) { return logical(j.load(kReply)); }, "true"},
        {"string_member_without_quotes", kReply, [](JsonObject& j) { return j.get_text("versions"); },
         "1.2.6.3"},
        {"chinese_text", kReply, [](JsonObject& j) { return j.get_text("description"); }, "修正打印"},
        {"missing_member_is_empty", kReply, [](JsonObject& j) { return j.get_text("nothing"); }, ""},
        {"empty_text_loads_empty_object", "",
         [](JsonObject& j) {
             // Loading the empty text succeeds and yields an object without members, expected as
             // "true0:".
             const QString first = logical(j.load(""));
             return first + names_of(j, "");
         },
         "true0:"},
        {"trailing_html_fails", "",
         [](JsonObject& j) {
             // The reply followed by HTML fails as a whole; the expected "false" with nothing
             // after it shows that no member was read from the leading JSON.
             const QString first = logical(j.load(kReply + "<html><body>x</body></html>"));
             return first + j.get_text("versions");
         },
         "false"},
        {"failed_load_forgets_previous_value", kReply,
         [](JsonObject& j) {
             // The row loaded kReply first; after the failed load both the member text and the
             // root's type name are empty, so the earlier value is not kept.
             const QString first = logical(j.load("{oops"));
             return first + j.get_text("versions") + j.type_name();
         },
         "false"},
        {"garbage_fails", "", [](JsonObject& j) { return logical(j.load("\x01\x02 not json")); }, "false"},
        {"blank_text_fails", "", [](JsonObject& j) { return logical(j.load("   ")); }, "false"},
        {"script_is_not_run", "",
         [](JsonObject& j) { return logical(j.load("(function(){return {versions:'9.9.9.9'}})()")); },
         "false"},
        {"deep_nesting_refused", "",
         [](JsonObject& j) { return logical(j.load(QString(100000, u'[') + QString(100000, u']'))); },
         "false"},
        {"nesting_within_limit", "",
         [](JsonObject& j) { return logical(j.load(QString(200, u'[') + QString(200, u']'))); }, "true"},
        // parse: the text is first a single-quoted script string
        {"parse_plain", "",
         [](JsonObject& j) {
             // Plain JSON without quotes or escapes passes the string step unchanged, and member a
             // reads "b".
             const QString first = logical(j.parse(R"({"a":"b"})"));
             return first + j.get_text("a");
         },
         "trueb"},
        {"parse_single_quote_fails", "", [](JsonObject& j) { return logical(j.parse(R"({"a":"it's"})")); },
         "false"},
        {"parse_escaped_quote_fails", "", [](JsonObject& j) { return logical(j.parse(R"({"a":"x\"y"})")); },
         "false"},
        {"parse_escaped_line_break_fails", "",
         [](JsonObject& j) { return logical(j.parse(R"({"a":"x\ny"})")); }, "false"},
        {"parse_unicode_escape", "",
         [](JsonObject& j) {
             const QString first = logical(j.parse(R"({"a":"\u0041"})"));
             return first + j.get_text("a");
         },
         "trueA"},
        // Texts of values
        {"number_as_json", kSample, [](JsonObject& j) { return j.get_text("n"); }, "12.5"},
        {"integer_as_json", kSample, [](JsonObject& j) { return j.get_text("i"); }, "12"},
        {"large_number_form", kSample, [](JsonObject& j) { return j.get_text("big"); }, "1e+21"},
        {"small_number_form", kSample, [](JsonObject& j) { return j.get_text("tiny"); }, "0.000001"},
        {"negative_zero", kSample, [](JsonObject& j) { return j.get_text("neg"); }, "0"},
        {"logical_as_json", kSample, [](JsonObject& j) { return j.get_text("t"); }, "true"},
        {"null_is_empty", kSample, [](JsonObject& j) { return j.get_text("z"); }, ""},
        {"object_compact", kSample, [](JsonObject& j) { return j.get_text("o"); }, R"({"a":1,"b":[1,2]})"},
        {"string_with_escapes", kSample, [](JsonObject& j) { return j.get_text("s"); }, "x\"y\\z\n"},
        {"stringify_escapes", kSample, [](JsonObject& j) { return j.stringify("s"); }, R"("x\"y\\z\n")"},
        {"stringify_indented", kSample, [](JsonObject& j) { return j.stringify("o", "4"); },
         "{\n    \"a\": 1,\n    \"b\": [\n        1,\n        2\n    ]\n}"},
        {"stringify_text_indent", kSample, [](JsonObject& j) { return j.stringify("e", "\"\\t\""); }, "[]"},
        {"stringify_single_quoted_indent", kSample,
         [](JsonObject& j) { return j.stringify("o.b", "'\\t'"); }, "[\n\t1,\n\t2\n]"},
        {"stringify_missing", kSample, [](JsonObject& j) { return j.stringify("nothing"); }, ""},
        // Paths
        {"nested_path", kSample, [](JsonObject& j) { return j.get_text("items[1].price"); }, "4.25"},
        {"bracketed_name", kSample, [](JsonObject& j) { return j.get_text("o[\"a\"]"); }, "1"},
        {"root_index", "[{\"name\":\"x\"},2]", [](JsonObject& j) { return j.get_text("[0].name"); }, "x"},
        {"index_past_end", kSample, [](JsonObject& j) { return j.type_name("items[9]"); }, "Null"},
        {"member_of_null_fails", kSample,
         [](JsonObject& j) { return j.type_name("z.x") + j.get_text("z.x"); }, ""},
        {"member_of_missing_fails", kSample, [](JsonObject& j) { return j.type_name("q.x"); }, ""},
        {"bad_path_fails", kSample, [](JsonObject& j) { return j.get_text("items[") + j.type_name("a..b"); },
         ""},
        {"nothing_loaded_fails", "",
         [](JsonObject& j) {
             // The row loaded nothing; after reset the root has neither a type name nor a text, so
             // both reads give empty.
             j.reset();
             return j.type_name() + j.get_text();
         },
         ""},
        // Numbers and logicals
        {"get_number", kSample, [](JsonObject& j) { return number(j.get_number("items[1].price")); }, "4.25"},
        {"get_number_of_object", kSample, [](JsonObject& j) { return number(j.get_number("o")); }, "0"},
        {"get_logical", kSample,
         [](JsonObject& j) {
             // true reads as true and null as false.
             const QString first = logical(j.get_logical("t"));
             return first + logical(j.get_logical("z"));
         },
         "truefalse"},
        // Kinds and lengths
        {"type_missing_is_null", kSample, [](JsonObject& j) { return j.type_name("nothing"); }, "Null"},
        {"type_array", kSample, [](JsonObject& j) { return j.type_name("items"); }, "Array"},
        {"types", kSample,
         [](JsonObject& j) {
             return j.type_name("s") + j.type_name("n") + j.type_name("o") + j.type_name("t");
         },
         "StringNumberObjectBoolean"},
        {"array_length", kSample, [](JsonObject& j) { return QString::number(j.array_length("items")); },
         "2"},
        {"text_length_in_characters", kSample,
         [](JsonObject& j) { return QString::number(j.item_count("w")); }, "2"},
        {"object_without_length", kSample, [](JsonObject& j) { return QString::number(j.array_length("o")); },
         "0"},
        // Member names
        {"member_names", R"({"a":1,"b":2})", [](JsonObject& j) { return names_of(j, ""); }, "2:a,b"},
        {"member_names_of_array", kSample, [](JsonObject& j) { return names_of(j, "o.b"); }, "2:0,1"},
        {"member_names_of_number", kSample, [](JsonObject& j) { return names_of(j, "n"); }, "0:"},
        // Array edits
        {"push", R"({"a":[1,2]})",
         [](JsonObject& j) {
             // push returns the new length, 3, placed before the array's text.
             const QString first = QString::number(j.push("a", "3"));
             return first + j.get_text("a");
         },
         "3[1,2,3]"},
        {"push_onto_no_array", kSample, [](JsonObject& j) { return QString::number(j.push("o", "3")); }, "0"},
        {"shift_gives_json", R"({"a":["x",1]})",
         [](JsonObject& j) {
             // shift gives the removed element as JSON, so the string comes back quoted as "x" in
             // quotes, and leaves [1].
             const QString first = j.shift("a");
             return first + j.get_text("a");
         },
         "\"x\"[1]"},
        {"shift_empty", kSample, [](JsonObject& j) { return j.shift("e"); }, ""},
        {"pop", R"([1,{"k":2}])",
         [](JsonObject& j) {
             // With an empty path pop works on the root array and returns its last element,
             // {"k":2}, as JSON.
             const QString first = j.pop();
             return first + j.get_text();
         },
         "{\"k\":2}[1]"},
        {"unshift", R"([2])",
         [](JsonObject& j) {
             // "0,1" counts as two values put in front of 2, giving length 3 and [0,1,2].
             const QString first = QString::number(j.unshift("", "0,1"));
             return first + j.get_text();
         },
         "3[0,1,2]"},
        {"splice", R"([1,2,3,4])",
         [](JsonObject& j) {
             // Removes two elements from index 1 (2 and 3) and puts "m" there; the result is the
             // new length 3, not the count removed.
             const QString first = QString::number(j.splice("", 1, 2, "\"m\""));
             return first + j.get_text();
         },
         "3[1,\"m\",4]"},
        {"splice_negative_start", R"([1,2,3])",
         [](JsonObject& j) {
             // Start -1 counts from the end, so index 2; the count 5 is cut to the one element
             // there, 3 becomes 9 and the length stays 3.
             const QString first = QString::number(j.splice("", -1, 5, "9"));
             return first + j.get_text();
         },
         "3[1,2,9]"},
        // unshift and splice read the length afterwards, whether or not anything went in
        {"unshift_bad_value_keeps_length", R"({"a":[1,2]})",
         [](JsonObject& j) {
             // The value does not parse, so nothing goes in, yet the length 2 is still read and
             // returned.
             const QString first = QString::number(j.unshift("a", "{oops"));
             return first + j.get_text("a");
         },
         "2[1,2]"},
        {"splice_without_value_keeps_length", R"([1,2,3])",
         [](JsonObject& j) {
             // With an empty value nothing is removed either: the array stays [1,2,3] although the
             // count asked for one.
             const QString first = QString::number(j.splice("", 0, 1, ""));
             return first + j.get_text();
         },
         "3[1,2,3]"},
        {"unshift_onto_text_gives_its_length", R"({"s":"abc"})",
         [](JsonObject& j) { return QString::number(j.unshift("s", "1")); }, "3"},
        {"length_member_as_text", R"({"o":{"length":"4"}})",
         [](JsonObject& j) { return QString::number(j.array_length("o")); }, "4"},
        // set_value
        {"replace_whole_value", kSample,
         [](JsonObject& j) {
             // An empty path with an object literal replaces the whole loaded value.
             const QString first = logical(j.set_value("", R"({"k":[1]})"));
             return first + j.get_text();
         },
         R"(true{"k":[1]})"},
        {"whole_value_needs_literal", kSample,
         [](JsonObject& j) {
             // A bare number for the whole value is refused and kSample stays in place, so n still
             // reads 12.5.
             const QString first = logical(j.set_value("", "5"));
             return first + j.get_text("n");
         },
         "false12.5"},
        {"set_member_null", kSample,
         [](JsonObject& j) {
             const QString first = logical(j.set_value("o.a", "null"));
             return first + j.get_text("o");
         },
         R"(true{"a":null,"b":[1,2]})"},
        {"set_member_number", kSample,
         [](JsonObject& j) {
             // m did not exist before, so setting it adds the member.
             const QString first = logical(j.set_value("m", "7"));
             return first + j.get_text("m");
         },
         "true7"},
        {"set_array_hole", R"({"a":[1]})",
         [](JsonObject& j) {
             // Index 2 lies past the end of [1], so index 1 is filled with null.
             const QString first = logical(j.set_value("a[2]", "\"x\""));
             return first + j.get_text("a");
         },
         "true[1,null,\"x\"]"},
        {"set_value_not_json", kSample, [](JsonObject& j) { return logical(j.set_value("m", "alert(1)")); },
         "false"},
        {"set_under_null_fails", kSample, [](JsonObject& j) { return logical(j.set_value("z.x", "1")); },
         "false"},
    };
    return table;
}

// The parameter is an index into cases().
class JsonObjectCases : public ::testing::TestWithParam<size_t> {};

TEST_P(JsonObjectCases, GivesTheResult)
{
    const Case& c = cases()[GetParam()];
    // A fresh JsonObject for every row, so no case sees another's loads or edits.
    JsonObject json;
    // Rows with an empty `loaded` start unloaded and load or parse inside their operation; the
    // assertion stops a row whose set-up load fails.
    if (!c.loaded.isEmpty()) {
        ASSERT_TRUE(json.load(c.loaded)) << c.name;
    }
    // Compared as std::string so a mismatch prints readable text.
    EXPECT_EQ(c.operation(json).toStdString(), c.expected.toStdString()) << c.name;
}

// One test for each index from 0 up to the table's size; each is named after its row, so row names
// must be unique and valid test names.
INSTANTIATE_TEST_SUITE_P(Table, JsonObjectCases, ::testing::Range<size_t>(0, cases().size()),
                         [](const ::testing::TestParamInfo<size_t>& info) {
                             return std::string(cases()[info.param].name);
                         });

// A copy shares the loaded value instead of holding its own.
TEST(JsonObject, CopiesShareTheLoadedValue)
{
    JsonObject a;
    ASSERT_TRUE(a.load(R"({"k":1})"));
    JsonObject b = a;
    // The edit through b shows up when reading through a.
    b.set_value("k", "2");
    EXPECT_EQ(a.get_text("k"), QStringLiteral("2"));
    // Even a new load through b replaces what a reads.
    b.load(R"([3])");
    EXPECT_EQ(a.get_text("[0]"), QStringLiteral("3"));
}

}  // namespace
