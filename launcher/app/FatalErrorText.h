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

}  // namespace kv
