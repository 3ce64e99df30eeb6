#pragma once
#include <cstdint>

namespace kv {

// What the process's debug information and symbol tables say of one address.
struct SymbolDetails {
    char symbolName[1024] = {};    // the symbol's (mangled) name; empty when unknown
    char functionName[1024] = {};  // the function the debug information names there; empty when none
    uint64_t symbolStart = 0;      // absolute; 0 when unknown
    char sourceFile[1024] = {};    // as the debug information has it; empty when none
    uint32_t line = 0;
    uint64_t moduleBase = 0;     // load address of the module holding the address; 0 when none
    char modulePath[1024] = {};  // that module's file; empty when none
};

// Symbols of the running process, from the debug information of every loaded
// module (libbacktrace) and the loader's module list. Reading the debug
// information is costly the first time (for this program about 100 ms and
// 30 MB) and cannot be undone, so it is read once and again only when the set
// of loaded modules has changed since. Not thread-safe: its one user serialises
// the calls. Allocates memory of its own (not from the C heap).
class SymbolLookup {
public:
    // Fills details for the instruction at address (a caller looking up a
    // return address passes the address one before it). False when nothing at
    // all is known of the address.
    static bool Find(uint64_t address, SymbolDetails& details);
    // How many addresses Find was asked for since the process started.
    static uint64_t FindCount();
    // The load address of the program's own module.
    static uint64_t ProgramBase();
};

}  // namespace kv
