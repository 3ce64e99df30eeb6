/*
 * Resolves an address to its module, symbol and source line by joining the loader's view (dladdr,
 * dl_iterate_phdr) with libbacktrace's reading of the debug information. Find first takes the
 * module and the dynamic symbol from the loader. The debug information then adds the file,
 * function and line, and its own symbol replaces the loader's when it names one. The libbacktrace
 * state sits in file-level statics and is made again only when the loader's add or removal
 * counters differ from those seen when it was last made, so calls must not overlap.
 */
#include "libs/platform/SymbolLookup.h"

#include KV_LIBBACKTRACE_HEADER
#include <cstring>
#include <dlfcn.h>
#include <link.h>

namespace kv {

namespace {

backtrace_state* state = nullptr;
// The loader's counters as they were when state was made; a difference means modules came or went
// since.
unsigned long long loadedAdds = 0;
unsigned long long loadedRemovals = 0;
uint64_t findCount = 0;

void IgnoreError(void*, const char*, int) {}

struct ModuleCounts {
    unsigned long long adds = 0;
    unsigned long long removals = 0;
};

int ReadCounts(dl_phdr_info* info, size_t size, void* data) {
    auto& counts = *static_cast<ModuleCounts*>(data);
    // The counters exist only when the loader's entry reaches past dlpi_subs; otherwise both
    // counts stay 0.
    if (size >= offsetof(dl_phdr_info, dlpi_subs) + sizeof info->dlpi_subs) {
        counts.adds = info->dlpi_adds;
        counts.removals = info->dlpi_subs;
    }
    return 1;  // the counters are the loader's, the same in every entry
}

// The debug information as loaded now; read again when modules came or went.
backtrace_state* CurrentState() {
    ModuleCounts counts;
    dl_iterate_phdr(ReadCounts, &counts);
    if (state == nullptr || counts.adds != loadedAdds || counts.removals != loadedRemovals) {
        // The argument 1 asks for a state usable from several threads; errors are dropped, and a
        // null result leaves state null, so the next call tries again.
        state = backtrace_create_state(nullptr, 1, IgnoreError, nullptr);
        loadedAdds = counts.adds;
        loadedRemovals = counts.removals;
    }
    return state;
}

// Truncates to capacity - 1 characters so target always ends in a terminator, e.g. capacity 4 and
// "abcdef" give "abc"; a null source gives an empty string.
void Copy(char* target, size_t capacity, const char* source) {
    if (source == nullptr) {
        target[0] = '\0';
        return;
    }
    const size_t length = strnlen(source, capacity - 1);
    std::memcpy(target, source, length);
    target[length] = '\0';
}

// Returning nonzero stops backtrace_pcinfo after its first report; a line without a file is stored
// as 0.
int TakeInnermostLine(void* data, uintptr_t, const char* file, int line, const char* function) {
    auto& details = *static_cast<SymbolDetails*>(data);
    Copy(details.sourceFile, sizeof details.sourceFile, file);
    Copy(details.functionName, sizeof details.functionName, function);
    details.line = line > 0 && file != nullptr ? static_cast<uint32_t>(line) : 0;
    return 1;  // the first report is the innermost inlined function: enough
}

void TakeSymbol(void* data, uintptr_t, const char* name, uintptr_t start, uintptr_t) {
    auto& details = *static_cast<SymbolDetails*>(data);
    Copy(details.symbolName, sizeof details.symbolName, name);
    // The start is kept only alongside a name, so an unnamed report leaves both empty.
    details.symbolStart = name != nullptr ? start : 0;
}

}  // namespace

bool SymbolLookup::Find(uint64_t address, SymbolDetails& details) {
    // Cleared first so nothing from an earlier lookup survives in fields this one leaves unset.
    details = SymbolDetails{};
    ++findCount;
    Dl_info module{};
    if (dladdr(reinterpret_cast<void*>(address), &module) != 0) {
        details.moduleBase = reinterpret_cast<uint64_t>(module.dli_fbase);
        Copy(details.modulePath, sizeof details.modulePath, module.dli_fname);
        // The loader's own symbol table when the debug information has none.
        if (module.dli_sname != nullptr) {
            Copy(details.symbolName, sizeof details.symbolName, module.dli_sname);
            details.symbolStart = reinterpret_cast<uint64_t>(module.dli_saddr);
        }
    }
    if (backtrace_state* symbols = CurrentState()) {
        backtrace_pcinfo(symbols, address, TakeInnermostLine, IgnoreError, &details);
        // A separate record, so a failed table lookup cannot wipe the name dladdr already gave.
        SymbolDetails fromTable;
        backtrace_syminfo(symbols, address, TakeSymbol, IgnoreError, &fromTable);
        if (fromTable.symbolName[0] != '\0') {
            std::memcpy(details.symbolName, fromTable.symbolName, sizeof details.symbolName);
            details.symbolStart = fromTable.symbolStart;
        }
    }
    // True when any one source, the loader, the symbol table or the line table, answered.
    return details.moduleBase != 0 || details.symbolName[0] != '\0' || details.sourceFile[0] != '\0';
}

uint64_t SymbolLookup::FindCount() {
    return findCount;
}

uint64_t SymbolLookup::ProgramBase() {
    uint64_t base = 0;
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* data) {
            *static_cast<uint64_t*>(data) = info->dlpi_addr;
            // Returning 1 ends the iteration after the first entry, whose dlpi_addr is the load
            // bias.
            return 1;  // the program is the first entry
        },
        &base);
    return base;
}

}  // namespace kv
