#pragma once
#include <initializer_list>
#include <string>

namespace kv {

// Fills a text from the configuration document with arguments, without ever
// using it as a printf format: "%s", "%d" and "%u" each take the next argument
// as it stands (the caller turns numbers into text), "%%" gives "%". Anything
// else after "%" ("%n", "%x", "%5s", a lone "%" at the end), and conversions
// beyond the last argument, stay in the text as they are.
std::string FormatConfigText(const std::string& format, std::initializer_list<std::string> args);

}  // namespace kv
