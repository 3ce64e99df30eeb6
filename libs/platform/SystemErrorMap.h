#pragma once
#include <cstdint>

namespace kv {

// The Windows error codes the rest of the program reports and branches on,
// standing for the Linux causes of SystemErrorFromErrno.
constexpr uint32_t kErrorFileNotFound = 2;
constexpr uint32_t kErrorPathNotFound = 3;
constexpr uint32_t kErrorAccessDenied = 5;
constexpr uint32_t kErrorInvalidName = 123;
constexpr uint32_t kErrorDirNotEmpty = 145;
constexpr uint32_t kErrorAlreadyExists = 183;
constexpr uint32_t kErrorFilenameTooLong = 206;
constexpr uint32_t kErrorFileInvalid = 1006;
constexpr uint32_t kErrorDllInitFailed = 1114;  // a program's libraries cannot be loaded
constexpr uint32_t kErrorInvalidDll = 1154;     // a library of the program is damaged
constexpr uint32_t kErrorDllNotFound = 1157;    // a library of the program cannot be reached

// The Windows system error code that stands for a Linux error number, so the
// error texts and the callers that branch on a Windows code keep working; 0
// when no Windows code fits (the caller then keeps the error number itself).
uint32_t SystemErrorFromErrno(int errorNumber);

}  // namespace kv
