// The change-history reader on any bytes: never a crash, and what it reads fits
// the document.
#include "launcher/update/ChangeLog.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::optional<kv::ChangeLog> log = kv::ReadChangeLog(data, size);
    if (log && log->rows.size() > log->rowCount)
        std::abort();
    return 0;
}
