#pragma once
#include "launcher/services/PendingError.h"

#include <string>

namespace kv {

// The message box text of a fatal error: text (the message for its key) with
// the codes, then the system's error text and the "zel_check_security" line
// holding the path, each only when the record has one. checkSecurity is a text
// from the configuration document: the path is put in by substitution, never
// by using it as a printf format.
std::string FatalErrorText(const PendingError& error, const std::string& text, const std::string& checkSecurity);

// The line that tells the same error on the standard error, newline included:
// "kelvane-launcher: " and the box's text on one line (its lines joined with a
// blank, the empty ones left out), then ": " and the text of the error's
// causeErrno when it has one. Other control characters become "?": the texts
// come from the configuration document and must not steer the terminal.
std::string FatalErrorLine(const PendingError& error, const std::string& boxText);

}  // namespace kv
