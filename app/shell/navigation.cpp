#include "app/shell/navigation.h"

#include <map>

namespace wf {

namespace {
std::map<Destination, Opener>& openers()
{
    static std::map<Destination, Opener> table;
    return table;
}
}  // namespace

void set_opener(Destination dest, Opener opener)
{
    if (opener)
        openers()[dest] = std::move(opener);
    else
        openers().erase(dest);
}

bool has_opener(Destination dest) { return openers().count(dest) != 0; }

bool open_destination(Destination dest, QWidget* owner)
{
    auto it = openers().find(dest);
    if (it == openers().end())
        return false;
    // A copy: the opener may re-register destinations while its window is open.
    Opener opener = it->second;
    opener(owner);
    return true;
}

}  // namespace wf
