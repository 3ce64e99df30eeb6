#pragma once
#include <cstddef>

namespace kv {

// A stack of the calling thread's own for the crash handlers, so a thread whose
// stack has run out is still reported. Made by each thread the launcher starts
// (and by the runtime for the main thread); the thread's previous alternate
// stack is put back and the memory freed when it goes. Reserved, not touched:
// pages cost memory only once a handler uses them.
class AlternateSignalStack {
public:
    // Room for a report that resolves its symbols (the capture alone needs
    // about 64 KiB), beside the system's own minimum.
    static constexpr size_t ReportBytes = 1024 * 1024;

    AlternateSignalStack();
    ~AlternateSignalStack();
    AlternateSignalStack(const AlternateSignalStack&) = delete;
    AlternateSignalStack& operator=(const AlternateSignalStack&) = delete;

    // False when the memory could not be had or the system refused the stack.
    bool Installed() const { return installed; }
    // Bytes a handler may use, below the guard page.
    size_t UsableBytes() const { return usableBytes; }

private:
    void* mapping = nullptr;
    size_t mappingBytes = 0;
    size_t usableBytes = 0;
    bool installed = false;
    bool hadPrevious = false;
    char previous[32] = {};  // the thread's stack_t before ours
};

}  // namespace kv
