// The change-history reader on any bytes, nesting and long words included:
// never a crash or a recursion per level, what it reads fits the document, and
// what a grid cell shows of it stays within its bounds.
#include "launcher/update/ChangeLog.h"

#include <cstdlib>

namespace {

// Characters of up to four bytes, a line feed per run of 64, a cut mark of
// three bytes per cut line (each holding at least one character) and one at
// the end.
bool WithinCellBounds(const std::string& shown, size_t maxChars) {
    return shown.size() <= 8 * maxChars + 3;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::optional<kv::ChangeLog> log = kv::ReadChangeLog(data, size);
    if (log && log->rows.size() > log->rowCount)
        std::abort();
    if (!log)
        return 0;
    for (const kv::ChangeLogRow& row : log->rows) {
        if (!WithinCellBounds(kv::CellText(row.version, kv::kMaxLabelChars, kv::kMaxLabelChars), kv::kMaxLabelChars) ||
            !WithinCellBounds(kv::CellText(row.changes, kv::kMaxChangesChars, kv::kMaxChangeLineChars),
                              kv::kMaxChangesChars))
            std::abort();
    }
    return 0;
}
