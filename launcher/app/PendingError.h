#pragma once
#include "libs/files/ErrorPair.h"

#include <cstdint>
#include <string>

namespace kv {

// One fatal error of the launcher, recorded by whichever thread met it and shown
// once on the UI thread; its code then becomes the process exit code.
struct PendingError {
    std::string messageKey;  // a configuration message key, or a text shown as it stands
    uint32_t fatalCode = 0;
    int32_t subCode = 0;     // 0: none
    ErrorPair errorPair;     // both 0: none
    std::string detailPath;  // empty: none
    bool exitAfter = true;

    // The message box text: text (the message for messageKey) with the codes,
    // then the system's error text and the "zel_check_security" line holding
    // the path, each only when the record has one. checkSecurity is a text from
    // the configuration document: the path is put in by substitution, never by
    // using it as a printf format.
    std::string FormatText(const std::string& text, const std::string& checkSecurity) const;
};

}  // namespace kv
