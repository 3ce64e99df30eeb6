#include "launcher/app/SessionEnd.h"

#include "libs/platform/AlternateSignalStack.h"
#include "libs/platform/SessionSignals.h"
#include "libs/threads/SteadyClock.h"
#include "libs/threads/ThreadRecord.h"

namespace kv {

namespace {

// How often a stalled end is looked for once the first signal has come.
constexpr int kCheckMs = 200;

}  // namespace

SessionEnd::SessionEnd(Services services) : services(std::move(services)) {}

SessionEnd::~SessionEnd() {
    Stop();
}

void SessionEnd::Start() {
    if (thread.joinable() || !SessionSignals::Install())
        return;
    thread = std::thread(&SessionEnd::Run, this);
}

void SessionEnd::Progress() {
    lastProgress = SteadyMilliseconds();
}

void SessionEnd::Stop() {
    stop.Signal();
    if (thread.joinable())
        thread.join();
}

void SessionEnd::Run() {
    AlternateSignalStack crashStack;
    SetCurrentThreadName("SessionEnd");
    int first = 0;
    for (;;) {
        const int signal = SessionSignals::Wait(stop.Descriptor(), first == 0 ? -1 : kCheckMs);
        if (signal < 0)
            return;
        if (signal > 0 && first != 0)
            EndAtOnce(signal);
        if (signal > 0) {
            first = signal;
            Progress();
            requested = true;
            calls.Post(services.closePath);
        } else if (SteadyMilliseconds() - lastProgress.load() > kStallMs) {
            EndAtOnce(first);
        }
    }
}

void SessionEnd::EndAtOnce(int signal) {
    if (services.beforeEndingAtOnce)
        services.beforeEndingAtOnce();
    SessionSignals::EndProcess(signal);
}

}  // namespace kv
