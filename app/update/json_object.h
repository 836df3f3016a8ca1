#pragma once
// JsonObject: the program's reader and editor of JSON values. It holds one loaded value and
// answers questions about it through paths of dot members and bracketed indices ("versions",
// "items[3].price", "[0]", "[2].name", "a[\"b c\"]"). The results are those of the same
// questions asked of a JavaScript engine (undefined members read as null, numbers are doubles,
// texts come back as JSON.stringify writes them), but nothing is ever evaluated as script:
// every text is only parsed as JSON, so a value received from the network can never run.
//
// Copies share the loaded value. No operation reports an error: a path that cannot be followed,
// a text that is no JSON or a wrong kind of value gives the empty text, 0 or false.
#include <QString>
#include <QStringList>

#include <memory>

namespace wf {

class JsonObject {
public:
    JsonObject();
    ~JsonObject();
    JsonObject(const JsonObject&);  // shares the loaded value
    JsonObject& operator=(const JsonObject&);

    // Forgets the loaded value: every question afterwards fails until the next load or parse.
    void reset();
    // Loads a JSON text; the empty text loads an empty object. False (and nothing loaded) when
    // the text is no JSON value, a text with a trailing fragment included.
    bool load(const QString& text = QString());
    // Loads a JSON text that has first been read as the content of a single-quoted script
    // string: a single quote or a line break in it fails, and backslash sequences are read
    // before the JSON (so "\"" inside a JSON string ends that string).
    bool parse(const QString& text);

    // The number of members of an object (indices of an array, characters of a text; 0 for
    // any other value); names, when given, receives them in order.
    int member_names(const QString& path = QString(), QStringList* names = nullptr) const;
    // JSON text of the value; indentation "0" or empty: compact, a number: that many spaces (at
    // most 10), a text in double or single quotes: that text (its first 10 characters) for
    // each level.
    QString stringify(const QString& path = QString(), const QString& indentation = QString()) const;
    // A string as it is (no quotes); null or a missing member: empty; any other value: its
    // compact JSON text (12.5, true, {"a":1}).
    QString get_text(const QString& path = QString()) const;
    double get_number(const QString& path = QString()) const;
    bool get_logical(const QString& path = QString()) const;
    // Sets the value at path to the JSON literal value. The empty path replaces the whole
    // loaded value and takes only an array or object literal. True when afterwards the value at
    // path is null for the literal "null", and is not null for any other literal.
    bool set_value(const QString& path, const QString& value);
    // "Null" (null or missing), "String", "Number", "Object", "Array", "Boolean"; empty when
    // the path cannot be followed.
    QString type_name(const QString& path = QString()) const;
    // The length of an array or a text (in UTF-16 units), the "length" member of an object read
    // as get_number reads it, else 0.
    int array_length(const QString& path = QString()) const;
    int item_count(const QString& path = QString()) const;
    // Array edits. value is a comma-separated list of JSON literals to insert. push returns the
    // array's new length (0 when the path is no array or value no list of literals); unshift and
    // splice return array_length of the path afterwards, also when nothing could be inserted;
    // shift and pop the removed element as JSON text (empty when there was none).
    int unshift(const QString& path, const QString& value);
    int push(const QString& path, const QString& value);
    QString shift(const QString& path = QString());
    QString pop(const QString& path = QString());
    int splice(const QString& path, int start, int count, const QString& value);

    struct State;

private:
    std::shared_ptr<State> state_;
};

}  // namespace wf
