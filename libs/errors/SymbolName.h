#pragma once
#include <string>
#include <string_view>

namespace kv {

// Shortens a qualified function name for a call stack: the leading qualifier
// stays, its later repetitions as whole qualifiers go, so ns::Foo::Bar<ns::Baz>
// becomes ns::Foo::Bar<Baz> (and ns::Foo::Transform keeps its letters). The
// leading qualifier and a return type before the name are read at the top
// level only, outside template arguments and other brackets; a name whose
// brackets do not pair up (cut at 511 characters) stays as it is.
std::string SimplifySymbolName(std::string_view name);

// A symbol name as people read it: demangled when it is a C++ name, without
// its parameter list, qualifiers after it and the compiler's clone suffixes.
std::string ReadableSymbolName(const char* symbol);

}  // namespace kv
