/*
 * Copies the format character by character, putting the next argument in place of each recognised
 * conversion.
 */
#include "libs/text/ConfigTextFormat.h"

namespace kv {

namespace {
bool TakesArgument(char conversion) {
    return conversion == 's' || conversion == 'd' || conversion == 'u';
}
}  // namespace

std::string FormatConfigText(const std::string& format, std::initializer_list<std::string> args) {
    std::string out;
    out.reserve(format.size());
    auto next = args.begin();
    for (size_t i = 0; i < format.size(); ++i) {
        char c = format[i];
        char conversion = i + 1 < format.size() ? format[i + 1] : '\0';
        if (c != '%' || conversion == '\0') {
            out += c;
        } else if (conversion == '%') {
            out += '%';
            ++i;
        } else if (TakesArgument(conversion) && next != args.end()) {
            out += *next++;
            ++i;
        } else {
            // For "%x" only the "%" is copied here; the "x" follows on the next pass as plain
            // text.
            out += c;
        }
    }
    return out;
}

}  // namespace kv
