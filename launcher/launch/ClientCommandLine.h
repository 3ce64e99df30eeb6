#pragma once
#include "launcher/config/ConfigView.h"
#include "libs/text/CommandLineSplit.h"
#include "libs/text/UrlSplit.h"

#include <cstdint>
#include <string>

namespace kv {

// What the game client is given after its executable: every "param=" pair of
// the configuration, "launcher" and the launcher's process id in upper-case
// hexadecimal, "steam 1" under Steam, then the query pairs of the configuration
// URI.
struct ClientArgumentsSource {
    ConfigView::Pairs params;
    uint64_t launcherProcessId = 0;
    bool steam = false;
    QueryPairs queryPairs;
};

// The arguments as the client receives them, one element each. The client is
// started with this vector, so a value holding blanks or quotes stays one
// argument and can never become an option of its own.
ArgumentList ClientArgumentVector(const ClientArgumentsSource& source);

// The same arguments as one command-line text, in the launcher's documented
// form (parameters as two double-quoted words); shown and logged, never split
// again to start the client.
std::string ClientCommandLineText(const ClientArgumentsSource& source);

}  // namespace kv
