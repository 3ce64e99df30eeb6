/*
 * Builds the fatal-error box text by appending codes, the system's error text and a path line.
 */
#include "launcher/app/PendingError.h"

#include "libs/text/ConfigTextFormat.h"
#include "libs/text/SystemErrorText.h"

#include <cstdio>

namespace kv {

std::string PendingError::FormatText(const std::string& text, const std::string& checkSecurity) const {
    // Codes at and above 0xC0000000 are system status codes, read in hexadecimal.
    const bool statusCode = fatalCode >= 0xC0000000u;
    char codes[40];
    if (subCode != 0)
        std::snprintf(codes, sizeof codes, statusCode ? " (%x,%d)" : " (%u,%d)", fatalCode, subCode);
    else
        std::snprintf(codes, sizeof codes, statusCode ? " (%x)" : " (%u)", fatalCode);
    std::string out = text + codes;

    if (errorPair.IsError()) {
        std::string systemText;
        // A nonzero systemError is formatted as a system error; otherwise code is read as an errno
        // value.
        if (errorPair.systemError != 0)
            FormatSystemError(static_cast<uint32_t>(errorPair.systemError), systemText);
        else
            FormatErrno(errorPair.code, systemText);
        out += "\n\n" + systemText;
    }
    if (!detailPath.empty())
        out += "\n\n" + FormatConfigText(checkSecurity, {detailPath});
    return out;
}

}  // namespace kv
