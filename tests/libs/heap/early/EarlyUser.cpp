#include "tests/libs/heap/early/EarlyUser.h"

#include <string>
#include <vector>

// The program's RuntimeStarted, looked up at run time: this library must not
// carry its own copy of the heap.
extern bool RuntimeStarted();

namespace {
struct EarlyUser {
    EarlyUser() : record{::operator new(40), RuntimeStarted()} {
        names.assign(50, std::string(100, 'x'));
    }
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
} // namespace

const EarlyRecord& EarlyUserRecord() {
    return earlyUser.record;
}
