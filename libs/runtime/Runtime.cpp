#include "libs/runtime/Runtime.h"

#include "libs/errors/CrashHandling.h"
#include "libs/errors/ErrorHandler.h"
#include "libs/heap/AllocatorStack.h"
#include "libs/heap/HeapFault.h"
#include "libs/heap/MallocAllocator.h"
#include "libs/platform/AlternateSignalStack.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace kv {

namespace {
// Written while the process has one thread: at start-up and at exit.
constinit std::atomic<bool> started{false};
constinit std::atomic<RuntimeHook> installCrashHandling{InstallCrashHandling};
constinit std::atomic<RuntimeHook> removeCrashHandling{RemoveCrashHandling};

// The main thread's stack for the crash handlers: made at start, freed after
// the handlers are gone; no heap, since it outlives every static object.
alignas(AlternateSignalStack) unsigned char mainSignalStackStorage[sizeof(AlternateSignalStack)];
AlternateSignalStack* mainSignalStack = nullptr;

void Run(const std::atomic<RuntimeHook>& hook) {
    if (RuntimeHook function = hook.load())
        function();
}

// The heap's faults go to whichever error handler is current when they happen.
void ReportHeapFault(const char* expression, const char* file, int32_t line, const char* message) {
    CurrentErrorHandler.load()->OnFatal(expression, file, line, 0, message);
}

// Takes every allocator but the C heap's off the context, as the process ends.
void RemovePushedAllocators() {
    AllocatorStack& context = AllocatorStack::Instance();
    Allocator* current = context.allocators.Top();
    if (current->HasOutstandingAllocations())
        current->ReportOutstandingAllocations();
    while (context.allocators.Top() != &MallocAllocator::Instance()) {
        Allocator* pushed = context.allocators.Top();
        pushed->BeforeRemove();
        context.allocators.Pop();
        delete pushed;
    }
}
}  // namespace

void InitRuntime() {
    if (started.exchange(true))
        return;
    SetHeapFaultReport(ReportHeapFault);
    std::atexit(ShutdownRuntime);
    // Symbols are read on the first report that asks for them, not here: that
    // costs time and memory every start would pay.
    mainSignalStack = new (mainSignalStackStorage) AlternateSignalStack;
    Run(installCrashHandling);
}

void ShutdownRuntime() {
    if (!started.exchange(false))
        return;
    Run(removeCrashHandling);
    if (mainSignalStack) {
        mainSignalStack->~AlternateSignalStack();
        mainSignalStack = nullptr;
    }
    RemovePushedAllocators();
}

bool RuntimeStarted() {
    return started.load();
}

void SetCrashHandling(RuntimeHook install, RuntimeHook remove) {
    installCrashHandling.store(install);
    removeCrashHandling.store(remove);
    if (started.load())
        Run(installCrashHandling);
}

}  // namespace kv
