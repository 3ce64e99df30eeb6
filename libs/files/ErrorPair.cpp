/*
 * Turns an errno value into an error pair, using the Windows code that stands for it where one
 * exists.
 */
#include "libs/files/ErrorPair.h"

#include "libs/platform/SystemErrorMap.h"

namespace kv {

ErrorPair ErrorPair::FromErrno(int errorNumber) {
    return {errorNumber, 0};
}

ErrorPair ErrorPair::SystemFromErrno(int errorNumber) {
    uint32_t systemError = SystemErrorFromErrno(errorNumber);
    // A mapped 0 means no Windows code exists, so the errno is kept.
    if (systemError == 0)
        return FromErrno(errorNumber);
    return System(static_cast<int32_t>(systemError));
}

}  // namespace kv
