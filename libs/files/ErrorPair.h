#pragma once
#include <cerrno>
#include <cstdint>

namespace kv {

// What went wrong in a file or system call: a C runtime error number and a
// Windows system error code, both 0 for no error. On Linux every failure has
// an errno; it goes into systemError as the Windows code that stands for it
// where the operation reports system errors and such a code exists
// (SystemErrorFromErrno), and into code otherwise, so no cause is lost.
struct ErrorPair {
    int32_t code = 0;         // errno
    int32_t systemError = 0;  // Windows system error code

    void Clear() { *this = {}; }
    bool IsError() const { return code != 0 || systemError != 0; }

    // {errorNumber, 0}: a failure of a C runtime call.
    static ErrorPair FromErrno(int errorNumber);
    // {0, Windows code} for a failure of what is a system call on Windows;
    // {errorNumber, 0} when no Windows code stands for the error number.
    static ErrorPair SystemFromErrno(int errorNumber);
    static ErrorPair System(int32_t systemError) { return {0, systemError}; }
};

// Writes the pair when the caller gave one.
inline void Report(ErrorPair* pair, const ErrorPair& value) {
    if (pair)
        *pair = value;
}

// Passes a call's outcome through; a failure writes {errno, 0} into the pair
// when the caller gave one.
inline bool ReportErrnoOnFailure(bool succeeded, ErrorPair* pair) {
    if (!succeeded)
        Report(pair, ErrorPair::FromErrno(errno));
    return succeeded;
}

}  // namespace kv
