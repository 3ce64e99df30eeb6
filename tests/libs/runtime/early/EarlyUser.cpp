#include "tests/libs/runtime/early/EarlyUser.h"

// Only the declaration: RuntimeStarted is the program's, found at load time, as
// this library must not carry a heap of its own.
#include "libs/runtime/Runtime.h"

#include <string>
#include <vector>

namespace kv {

namespace {
struct EarlyUser {
    EarlyUser() : record{::operator new(40), RuntimeStarted()} { names.assign(50, std::string(100, 'x')); }
    // Runs after the program's exit-time functions, ShutdownRuntime included.
    ~EarlyUser() {
        names.clear();
        names.shrink_to_fit();
        delete new std::string(200, 'y');
        ::operator delete(record.block);
    }
    EarlyRecord record;
    std::vector<std::string> names;
};
EarlyUser earlyUser;
}  // namespace

const EarlyRecord& EarlyUserRecord() {
    return earlyUser.record;
}

}  // namespace kv
