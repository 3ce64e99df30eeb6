/*
 * Makes itself the process-wide error handler while it lives and turns assertion and fatal reports
 * into text with a call stack; OnFatal works in fixed stack buffers and hands unresolved addresses
 * to the hook.
 */
#include "libs/errors/AppErrorHandler.h"

#include <cstdio>
#include <string>
#include <vector>

#include "libs/errors/BackTrace.h"
#include "libs/errors/CallstackText.h"
#include "libs/errors/CrashHandling.h"
#include "libs/errors/CrashReportHook.h"
#include "libs/errors/Debugger.h"
#include "libs/errors/ErrorReport.h"
#include "libs/errors/SourcePath.h"
#include "libs/errors/SymbolResolution.h"

namespace kv {

namespace {
// "expression - " when there is one, then the message or the fallback.
size_t AppendDescription(char* out, size_t capacity, const char* expression, std::string_view message,
                         const char* fallback) {
    // There is no room even for the terminator, so nothing is written.
    if (capacity == 0)
        return 0;
    const std::string_view text = message.empty() ? std::string_view(fallback) : message;
    const int length = expression ? std::snprintf(out, capacity, "%s - %.*s", expression, static_cast<int>(text.size()),
                                                  text.data())
                                  : std::snprintf(out, capacity, "%.*s", static_cast<int>(text.size()), text.data());
    // snprintf returns the length it wanted, so a cut text reports what was stored: capacity 8 and
    // a 20-character text give 7, and an encoding error gives 0.
    return length < 0 ? 0 : std::min(static_cast<size_t>(length), capacity - 1);
}
}  // namespace

AppErrorHandler::AppErrorHandler(Logger& logger) : logger(&logger), previous(CurrentErrorHandler.load()) {
    // Each handler restores only its own predecessor, so handlers should end in the reverse order
    // of their construction.
    CurrentErrorHandler.store(this);
}

AppErrorHandler::~AppErrorHandler() {
    CurrentErrorHandler.store(previous);
}

void AppErrorHandler::OnAssert(const char* expression, const char*, int32_t, std::string_view message) {
    char description[ErrorReport::MessageCapacity + 1];
    AppendDescription(description, sizeof description, expression, message, "Assertion failed!");
    std::string text = description;
    text += '\n';
    BackTrace backTrace;
    CaptureBackTrace(backTrace, 1);  // from our caller on
    std::vector<CallstackFrame> frames;
    ResolveBackTrace(frames, backTrace);
    AppendCallstack(text, frames);
}

[[gnu::noinline]] void AppErrorHandler::OnFatal(const char* expression, const char* file, int32_t line,
                                                int32_t framesToSkip, std::string_view message) {
    // Checked first, so without a hook no buffer is filled and no stack is walked.
    if (CrashReportHook.load() == nullptr)
        return;
    char text[ErrorReport::MessageCapacity + 1];
    size_t used = FormatSourcePrefix(text, sizeof text, file, line);
    // Writes after the prefix into the space that is left, so the whole line stays within
    // MessageCapacity plus its terminator.
    AppendDescription(text + used, sizeof text - used, expression, message, "Fatal error occured!");
    BackTrace backTrace;
    // The stack starts at our caller, past the frames it asks to leave out.
    CaptureBackTrace(backTrace, 1 + (framesToSkip > 0 ? static_cast<uint32_t>(framesToSkip) : 0));
    // Passed through "%s" so that a '%' in the message is not read as a format.
    ErrorReport report(backTrace, "%s", text);
    ReportToHook(report);
    RemoveCrashHandling();
}

void AppErrorHandler::Break(const char*, const char*, int32_t, std::string_view) {
    BreakIntoDebugger();
}

}  // namespace kv
