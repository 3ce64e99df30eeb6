#pragma once
#include "launcher/services/FatalCode.h"
#include "libs/files/ErrorPair.h"

#include <cstdint>
#include <string>

namespace kv {

// One fatal error of the launcher: made by the part that meets it, from any
// thread, and carried as it stands to the box that shows it once on the UI
// thread; its code then becomes the process exit code.
// Made with designated initializers; every field left out keeps its "none".
struct PendingError {
    std::string messageKey{};  // a configuration message key, or a text shown as it stands
    FatalCode fatalCode{};
    int32_t subCode = 0;       // 0: none
    ErrorPair errorPair{};     // both 0: none
    std::string detailPath{};  // the file or folder concerned; empty: none
    bool exitAfter = true;     // end the launcher once the box is closed
    // The system's error behind a failure whose box tells it by its codes
    // alone (a connection refused): its C runtime error number, told on the
    // standard error only; 0: none.
    int32_t causeErrno = 0;
};

}  // namespace kv
