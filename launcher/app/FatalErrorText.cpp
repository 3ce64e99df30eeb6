#include "launcher/app/FatalErrorText.h"

#include "libs/text/ConfigTextFormat.h"
#include "libs/text/SystemErrorText.h"

#include <cstdio>

namespace kv {

std::string FatalErrorText(const PendingError& error, const std::string& text, const std::string& checkSecurity) {
    // Codes at and above 0xC0000000 are system status codes, read in hexadecimal.
    const uint32_t code = static_cast<uint32_t>(error.fatalCode);
    const bool statusCode = code >= 0xC0000000u;
    char codes[40];
    if (error.subCode != 0)
        std::snprintf(codes, sizeof codes, statusCode ? " (%x,%d)" : " (%u,%d)", code, error.subCode);
    else
        std::snprintf(codes, sizeof codes, statusCode ? " (%x)" : " (%u)", code);
    std::string out = text + codes;

    if (error.errorPair.IsError()) {
        std::string systemText;
        if (error.errorPair.systemError != 0)
            FormatSystemError(static_cast<uint32_t>(error.errorPair.systemError), systemText);
        else
            FormatErrno(error.errorPair.code, systemText);
        out += "\n\n" + systemText;
    }
    if (!error.detailPath.empty())
        out += "\n\n" + FormatConfigText(checkSecurity, {error.detailPath});
    return out;
}

}  // namespace kv
