/*
 * Builds the fatal error's box text and its one-line terminal form: FatalErrorText appends the
 * codes, the system's error text and the substituted path line, and FatalErrorLine joins that text
 * into one line, turning control characters into "?" so none of them reaches the terminal as a
 * control.
 */
#include "launcher/app/FatalErrorText.h"

#include "libs/text/ConfigTextFormat.h"
#include "libs/text/SystemErrorText.h"

#include <cstdio>

namespace kv {

namespace {

bool IsLineBreak(char c) {
    return c == '\n' || c == '\r';
}

// Appends one line of text, each control character (C0, DEL and the C1 range
// as UTF-8 writes it) as "?", a tab as a blank.
void AppendPrintable(const std::string& text, size_t begin, size_t end, std::string& out) {
    for (size_t i = begin; i < end; ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c == '\t') {
            out += ' ';
        } else if (c < 0x20 || c == 0x7F) {
            out += '?';
        } else if (c == 0xC2 && i + 1 < end && static_cast<unsigned char>(text[i + 1]) < 0xA0 &&
                   static_cast<unsigned char>(text[i + 1]) >= 0x80) {
            // A C1 control U+0080 to U+009F is 0xC2 followed by 0x80 to 0x9F in UTF-8; both bytes
            // give a single "?", so 0xC2 0x85 becomes "?".
            out += '?';
            ++i;
        } else {
            out += static_cast<char>(c);
        }
    }
}

}  // namespace

std::string FatalErrorText(const PendingError& error, const std::string& text, const std::string& checkSecurity) {
    // Codes at and above 0xC0000000 are system status codes, read in hexadecimal.
    const uint32_t code = static_cast<uint32_t>(error.fatalCode);
    // A code of 0xC0000010 prints in hexadecimal as " (c0000010)", while code 8 with sub-code 3
    // prints as " (8,3)".
    const bool statusCode = code >= 0xC0000000u;
    char codes[40];
    if (error.subCode != 0)
        std::snprintf(codes, sizeof codes, statusCode ? " (%x,%d)" : " (%u,%d)", code, error.subCode);
    else
        std::snprintf(codes, sizeof codes, statusCode ? " (%x)" : " (%u)", code);
    std::string out = text + codes;

    if (error.errorPair.IsError()) {
        std::string systemText;
        // A system error code, when set, is used in place of the errno-style code.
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

std::string FatalErrorLine(const PendingError& error, const std::string& boxText) {
    std::string line = "kelvane-launcher:";
    for (size_t begin = 0; begin < boxText.size();) {
        size_t end = begin;
        while (end < boxText.size() && !IsLineBreak(boxText[end]))
            ++end;
        if (end > begin) {
            line += ' ';
            AppendPrintable(boxText, begin, end, line);
        }
        // Steps over one break character at a time, so "\r\n" leaves an empty piece that the check
        // above skips, as does a blank line.
        begin = end + 1;
    }
    if (error.causeErrno > 0) {
        std::string cause;
        FormatErrno(error.causeErrno, cause);
        line += ": ";
        AppendPrintable(cause, 0, cause.size(), line);
    }
    return line + '\n';
}

}  // namespace kv
