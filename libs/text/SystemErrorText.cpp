/*
 * Turns numeric error codes into message text. Windows-style codes are found in a fixed table by a
 * linear scan, and the one NTSTATUS entry has its "%hs" insert filled with a plain phrase. C
 * runtime error numbers go through strerror_r, whose two library forms an overload pair folds into
 * a single pointer. Codes up to 255 and errno values without a text fall back to an "Error (n)"
 * form.
 */
#include "libs/text/SystemErrorText.h"

#include <cstdio>
#include <cstring>
#include <string_view>

namespace kv {

namespace {
// One table row: the numeric code and its fixed English text.
struct SystemErrorEntry {
    uint32_t code;
    const char* text;
};

// The Windows texts of the codes the launcher can report: those the file,
// process and pipe layers map Linux causes to, and the common ones around them.
constexpr SystemErrorEntry kSystemErrors[] = {
    {0, "The operation completed successfully."},
    {1, "Incorrect function."},
    {2, "The system cannot find the file specified."},
    {3, "The system cannot find the path specified."},
    {4, "The system cannot open the file."},
    {5, "Access is denied."},
    {6, "The handle is invalid."},
    {8, "Not enough memory resources are available to process this command."},
    {13, "The data is invalid."},
    {14, "Not enough memory resources are available to complete this operation."},
    {15, "The system cannot find the drive specified."},
    {17, "The system cannot move the file to a different disk drive."},
    {18, "There are no more files."},
    {19, "The media is write protected."},
    {21, "The device is not ready."},
    {23, "Data error (cyclic redundancy check)."},
    {29, "The system cannot write to the specified device."},
    {30, "The system cannot read from the specified device."},
    {31, "A device attached to the system is not functioning."},
    {32, "The process cannot access the file because it is being used by another process."},
    {33, "The process cannot access the file because another process has locked a portion of the file."},
    {38, "Reached the end of the file."},
    {39, "The disk is full."},
    {80, "The file exists."},
    {87, "The parameter is incorrect."},
    {109, "The pipe has been ended."},
    {110, "The system cannot open the device or file specified."},
    {111, "The file name is too long."},
    {112, "There is not enough space on the disk."},
    {123, "The filename, directory name, or volume label syntax is incorrect."},
    {144, "The directory is not a subdirectory of the root directory."},
    {145, "The directory is not empty."},
    {183, "Cannot create a file when that file already exists."},
    {206, "The filename or extension is too long."},
    {231, "All pipe instances are busy."},
    {232, "The pipe is being closed."},
    {233, "No process is on the other end of the pipe."},
    {267, "The directory name is invalid."},
    {995, "The I/O operation has been aborted because of either a thread exit or an application request."},
    {1006, "The volume for a file has been externally altered so that the opened file is no longer valid."},
    {1114, "A dynamic link library (DLL) initialization routine failed."},
    {1154, "One of the library files needed to run this application is damaged."},
    {1157, "One of the library files needed to run this application cannot be found."},
    {1460, "This operation returned because the timeout period expired."},
    {0xC0000135, "The code execution cannot proceed because %hs was not found. "
                 "Reinstalling the program may fix this problem."},
};

// The only table code above 255 whose text carries an insert; FormatSystemError fills it before
// appending.
constexpr uint32_t kDllNotFound = 0xC0000135;
constexpr std::string_view kDllInsert = "%hs";

// Linear scan of the small table; null when the code is absent, which the caller turns into empty
// text.
const char* LookUpSystemError(uint32_t code) {
    for (const SystemErrorEntry& entry : kSystemErrors)
        if (entry.code == code)
            return entry.text;
    return nullptr;
}

// The module name goes into the text's insert as plain text.
std::string FillDllInsert(std::string text) {
    // Only the first "%hs" is replaced, so "because %hs was not found" becomes "because a dll was
    // not found".
    size_t at = text.find(kDllInsert);
    if (at != std::string::npos)
        text.replace(at, kDllInsert.size(), "a dll");
    return text;
}

// strerror_r comes in two forms; both end up as a text or null.
[[maybe_unused]] const char* ErrnoText(int result, const char* buffer) {
    // The XSI form returns 0 on success and writes into the buffer, while the GNU form returns the
    // text pointer itself; overload resolution on strerror_r's return type picks the matching one.
    return result == 0 ? buffer : nullptr;
}
[[maybe_unused]] const char* ErrnoText(const char* result, const char*) {
    return result;
}

// Texts beginning with "Unknown error" count as no text, so FormatErrno falls back to its numeric
// form.
bool IsUnknownErrorText(std::string_view text) {
    return text.starts_with("Unknown error");
}
}  // namespace

void FormatSystemError(uint32_t code, std::string& out) {
    const char* found = LookUpSystemError(code);
    // Our texts carry no line break, unlike the system's, so none is trimmed.
    std::string text = found ? found : "";
    out.reserve(out.size() + text.size() + 32);
    // Small codes replace out whole and always show the number: 5 gives "Error (5) Access is
    // denied.", and 7, absent from the table, gives "Error (7)".
    if (code <= 255) {
        out = "Error (" + std::to_string(code) + ")";
        if (!text.empty())
            out += " " + text;
        return;
    }
    // A larger code absent from the table leaves out as it was.
    if (text.empty())
        return;
    out += code == kDllNotFound ? FillDllInsert(text) : text;
}

void FormatErrno(int error, std::string& out) {
    char buffer[512] = {};
    const char* text = ErrnoText(strerror_r(error, buffer, sizeof buffer), buffer);
    if (text && !IsUnknownErrorText(text))
        out = text;
    else
        out.clear();
    // Reached for a null pointer, an "Unknown error" text or an empty one alike, so out always
    // ends up non-empty.
    if (out.empty())
        out = "Error (" + std::to_string(error) + ")";
}

}  // namespace kv
