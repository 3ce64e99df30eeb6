#include "libs/platform/SystemErrorMap.h"

#include <cerrno>

namespace kv {

namespace {

struct ErrnoMapping {
    int errorNumber;
    uint32_t systemError;
};

// The one table from Linux causes to Windows codes.
constexpr ErrnoMapping kMappings[] = {
    {ENOENT, kErrorFileNotFound},
    {ENOTDIR, kErrorPathNotFound},
    {EACCES, kErrorAccessDenied},
    {EPERM, kErrorAccessDenied},
    {EISDIR, kErrorAccessDenied},
    {EMFILE, 4},  // ERROR_TOO_MANY_OPEN_FILES
    {ENFILE, 4},
    {ENOMEM, 8},    // ERROR_NOT_ENOUGH_MEMORY
    {EXDEV, 17},    // ERROR_NOT_SAME_DEVICE
    {EROFS, 19},    // ERROR_WRITE_PROTECT
    {ETXTBSY, 32},  // ERROR_SHARING_VIOLATION
    {EINVAL, 87},   // ERROR_INVALID_PARAMETER
    {ENOSPC, 112},  // ERROR_DISK_FULL
    {ENOTEMPTY, kErrorDirNotEmpty},
    {EEXIST, kErrorAlreadyExists},
    {ENOEXEC, 193},       // ERROR_BAD_EXE_FORMAT
    {ENAMETOOLONG, 206},  // ERROR_FILENAME_EXCED_RANGE
    {EFBIG, 223},         // ERROR_FILE_TOO_LARGE
    {E2BIG, 206},         // an argument list too long to start a program
    {ELIBMAX, kErrorDllInitFailed},
    {ELIBEXEC, kErrorDllInitFailed},
    {ELIBBAD, kErrorInvalidDll},
    {ELIBSCN, kErrorInvalidDll},
    {ELIBACC, kErrorDllNotFound},
};

}  // namespace

uint32_t SystemErrorFromErrno(int errorNumber) {
    for (const ErrnoMapping& mapping : kMappings)
        if (mapping.errorNumber == errorNumber)
            return mapping.systemError;
    return 0;
}

}  // namespace kv
