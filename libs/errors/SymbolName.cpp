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

constexpr std::string_view kOperator = "operator";

// The symbols an operator function's name can end in, longest first so that
// "<<=" is not taken for "<".
constexpr std::string_view kOperatorSymbols[] = {
    "<<=", ">>=", "<=>", "->*", "()", "[]", "<<", ">>", "<=", ">=", "==", "!=",   "&&", "||",
    "++",  "--",  "->",  "+=",  "-=", "*=", "/=", "%=", "&=", "|=", "^=", "\"\"", "<",  ">",
    "+",   "-",   "*",   "/",   "%",  "&",  "|",  "^",  "~",  "!",  "=",  ",",
};

// Whether the keyword "operator" stands at `at` as a whole word.
bool OperatorAt(std::string_view name, size_t at) {
    if (name.compare(at, kOperator.size(), kOperator) != 0)
        return false;
    const size_t after = at + kOperator.size();
    return (at == 0 || !IsIdentifierCharacter(name[at - 1])) &&
           (after == name.size() || !IsIdentifierCharacter(name[after]));
}

size_t OperatorSymbolLength(std::string_view rest) {
    for (std::string_view symbol : kOperatorSymbols)
        if (rest.substr(0, symbol.size()) == symbol)
            return symbol.size();
    return 0;
}

bool ClosesList(char open, char c) {
    return (open == '<' && c == '>') || (open == '(' && c == ')') || (open == '[' && c == ']') ||
           (open == '{' && c == '}');
}

// The name's leading qualifier, found outside every bracket: blanks and "::"
// inside template arguments, parameter lists, lambdas' names and "(anonymous
// namespace)" belong to those, and an operator's symbols open nothing.
struct LeadingQualifier {
    size_t start = 0;                // where the name starts, past a return type
    size_t end = std::string::npos;  // its "::": the first followed by an upper-case letter, else the last
};

// Scans once, keeping the open brackets in a fixed stack (no recursion per
// nesting level). False when the brackets do not pair up.
bool FindLeadingQualifier(std::string_view name, LeadingQualifier& found) {
    char open[kNameCapacity];
    size_t depth = 0;
    size_t firstUpper = std::string::npos;
    size_t last = std::string::npos;
    bool pastOperator = false;  // a blank after an operator ("operator<< <int>") ends no return type
    for (size_t at = 0; at < name.size(); ++at) {
        const char c = name[at];
        if (OperatorAt(name, at)) {
            const size_t after = at + kOperator.size();
            // "operator new", "operator bool" and the like: the rest is the last name.
            if (depth == 0 && after < name.size() && name[after] == ' ')
                break;
            at = after + OperatorSymbolLength(name.substr(after)) - 1;
            pastOperator = true;
            continue;
        }
        // Inside a parameter list "<" and ">" may compare; only its own brackets count.
        const bool inList = depth > 0 && open[depth - 1] != '<';
        if (c == '(' || c == '[' || c == '{' || (c == '<' && !inList)) {
            if (depth == sizeof open)
                return false;
            open[depth++] = c;
        } else if (c == ')' || c == ']' || c == '}' || (c == '>' && !inList)) {
            if (depth == 0 || !ClosesList(open[depth - 1], c))
                return false;
            --depth;
        } else if (depth == 0 && c == ' ' && !pastOperator) {
            found.start = at + 1;
            firstUpper = last = std::string::npos;
        } else if (depth == 0 && c == ':' && at + 1 < name.size() && name[at + 1] == ':') {
            if (firstUpper == std::string::npos && at + 2 < name.size() && name[at + 2] >= 'A' && name[at + 2] <= 'Z')
                firstUpper = at;
            last = at;
            ++at;
        }
    }
    found.end = firstUpper != std::string::npos ? firstUpper : last;
    // A name cut at the capacity inside its brackets: its last qualifier is unknown.
    return depth == 0;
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
    if (name.size() < 2 || name.find("::") == std::string::npos)
        return name;
    LeadingQualifier qualifier;
    if (!FindLeadingQualifier(name, qualifier))
        return name;
    const size_t start = qualifier.start;
    const size_t end = qualifier.end;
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
