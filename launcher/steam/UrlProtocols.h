#pragma once
#include <string>

namespace kv {

// Registers the launcher (its own executable) as the desktop's handler of the
// "kv-launch" and "kv-launchs" schemes for the current user, in the XDG data
// and config homes. Failures are ignored: the launcher runs on without.
void RegisterUrlProtocols();

// Writes the desktop entry under dataHome/applications and makes it the
// default handler of both schemes in configHome/mimeapps.list. A file whose
// content would not change is not written; a file that changes is written
// whole to a temporary file renamed into place (through a symbolic link, onto
// its target). Nothing is written for an executable path the desktop cannot
// run safely, or when "mimeapps.list" cannot be read. True when both files
// hold what they should.
bool RegisterUrlSchemes(const std::string& executablePath, const std::string& dataHome, const std::string& configHome);

}  // namespace kv
