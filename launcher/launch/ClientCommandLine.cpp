/*
 * Builds the game client's arguments in two forms from the same source and in the same order: a
 * vector with one element per key or per value, and one display text in which only the
 * configuration parameters are quoted. Both forms write the launcher's process id through the
 * hexadecimal helper below.
 */
#include "launcher/launch/ClientCommandLine.h"

#include <cstdio>

namespace kv {

namespace {

// The buffer holds the 16 hex digits of any 64-bit value plus the terminator; 4660 gives "1234".
std::string UpperHex(uint64_t value) {
    char text[20];
    std::snprintf(text, sizeof text, "%llX", static_cast<unsigned long long>(value));
    return text;
}

}  // namespace

ArgumentList ClientArgumentVector(const ClientArgumentsSource& source) {
    ArgumentList arguments;
    for (const auto& [key, value] : source.params) {
        arguments.push_back(key);
        arguments.push_back(value);
    }
    arguments.push_back("launcher");
    arguments.push_back(UpperHex(source.launcherProcessId));
    if (source.steam) {
        arguments.push_back("steam");
        arguments.push_back("1");
    }
    for (const auto& [key, value] : source.queryPairs) {
        arguments.push_back(key);
        arguments.push_back(value);
    }
    return arguments;
}

std::string ClientCommandLineText(const ClientArgumentsSource& source) {
    std::string text;
    const char* separator = "";
    for (const auto& [key, value] : source.params) {
        text += separator;
        text += "\"" + key + "\" \"" + value + "\"";
        separator = " ";
    }
    text += " launcher " + UpperHex(source.launcherProcessId);
    if (source.steam)
        text += " steam 1";
    for (const auto& [key, value] : source.queryPairs)
        text += " " + key + " " + value;
    return text;
}

}  // namespace kv
