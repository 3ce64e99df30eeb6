#include "libs/errors/SymbolName.h"

#include <cctype>
#include <cstdlib>
#include <cxxabi.h>

namespace kv {

namespace {

constexpr size_t kNameCapacity = 511;

bool IsIdentifierCharacter(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
}

// The "::" that ends the leading qualifier: the first followed by an upper-case
// letter, else the last; npos when there is none.
size_t QualifierEnd(const std::string& name, size_t from) {
    size_t last = std::string::npos;
    for (size_t at = name.find("::", from); at != std::string::npos; at = name.find("::", at + 2)) {
        if (at + 2 < name.size() && name[at + 2] >= 'A' && name[at + 2] <= 'Z')
            return at;
        last = at;
    }
    return last;
}

// Whether prefix stands at `at` as a whole qualifier: not inside a longer
// name and followed by "::".
bool WholeQualifierAt(const std::string& name, size_t at, const std::string& prefix) {
    if (at > 0 && (IsIdentifierCharacter(name[at - 1]) || name[at - 1] == ':'))
        return false;
    return name.compare(at + prefix.size(), 2, "::") == 0;
}

// Removes ")" and what follows it back to the "(" that opens the list.
size_t WithoutTrailingList(std::string_view name, char open, char close) {
    if (name.empty() || name.back() != close)
        return name.size();
    int depth = 0;
    for (size_t i = name.size(); i-- > 0;) {
        if (name[i] == close)
            ++depth;
        else if (name[i] == open && --depth == 0)
            return i;
    }
    return name.size();
}

void CutTrailing(std::string& name) {
    // " [clone .cold]" and the like.
    while (!name.empty() && name.back() == ']') {
        const size_t open = name.rfind(" [");
        if (open == std::string::npos)
            break;
        name.resize(open);
    }
    for (const char* qualifier : {" const", " volatile", " &&", " &"}) {
        const std::string_view tail(qualifier);
        while (name.size() >= tail.size() && name.compare(name.size() - tail.size(), tail.size(), tail) == 0)
            name.resize(name.size() - tail.size());
    }
    name.resize(WithoutTrailingList(name, '(', ')'));
}

}  // namespace

std::string SimplifySymbolName(std::string_view original) {
    std::string name(original.substr(0, kNameCapacity));
    const size_t blank = name.find(' ');
    const size_t start = blank == std::string::npos ? 0 : blank + 1;
    if (name.size() < 2 || name.find("::") == std::string::npos)
        return name;
    const size_t end = QualifierEnd(name, start);
    if (end == std::string::npos || end == 0 || end <= start)
        return name;
    const std::string prefix = name.substr(start, end - start);
    for (size_t at = name.find(prefix, start + 1); at != std::string::npos; at = name.find(prefix, at)) {
        if (WholeQualifierAt(name, at, prefix))
            name.erase(at, prefix.size() + 2);
        else
            ++at;
    }
    return name;
}

std::string ReadableSymbolName(const char* symbol) {
    if (symbol == nullptr)
        return {};
    int status = 0;
    char* demangled = abi::__cxa_demangle(symbol, nullptr, nullptr, &status);
    std::string name = status == 0 && demangled ? demangled : symbol;
    std::free(demangled);
    CutTrailing(name);
    return name;
}

}  // namespace kv
