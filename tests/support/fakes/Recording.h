#pragma once
#include "support/fakes/CallLog.h"

namespace kv {

// What every recording fake holds: the log it writes its calls to. A fake made
// without one keeps its own; a test that wants the order across services hands
// the same log to several fakes.
class Recording {
public:
    Recording() : log(ownLog) {}
    explicit Recording(CallLog& shared) : log(shared) {}
    Recording(const Recording&) = delete;
    Recording& operator=(const Recording&) = delete;

    CallLog& Log() const { return log; }

private:
    CallLog ownLog;

protected:
    CallLog& log;
};

}  // namespace kv
