// Feeds arbitrary bytes to the JSON reader as a server's reply would come: load and parse never
// fail loudly, every member can be read, and a loaded value written out loads back to the same
// text.
#include "app/update/json_object.h"

#include <cstdint>
#include <cstdlib>

namespace {

void check(bool condition)
{
    if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    wf::JsonObject json;
    json.parse(text);
    if (!json.load(text)) {
        check(json.get_text(QStringLiteral("versions")).isEmpty());
        return 0;
    }
    QStringList names;
    const int n = json.member_names(QString(), &names);
    check(n == names.size());
    for (const QString& name : names) {
        json.get_text(name);
        json.type_name(name);
        json.get_number(name);
        json.array_length(name);
    }
    const QString compact = json.stringify();
    const QString indented = json.stringify(QString(), QStringLiteral("2"));
    wf::JsonObject again;
    check(again.load(compact));
    check(again.stringify() == compact);
    check(again.load(indented));
    check(again.stringify() == compact);
    json.push(QString(), QStringLiteral("1"));
    json.shift();
    json.set_value(QStringLiteral("versions"), QStringLiteral("\"1.2.6.3\""));
    return 0;
}
