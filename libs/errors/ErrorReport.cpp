/*
 * Implements ErrorReport. The constructors format the message into a fixed array and copy or
 * capture a back trace, all without the heap. what() later resolves the frames and builds the full
 * text once, keeping it in the mutable fullText.
 */
#include "libs/errors/ErrorReport.h"

#include <cstdarg>
#include <cstdio>
#include <vector>

#include "libs/errors/CallstackText.h"
#include "libs/errors/SymbolResolution.h"

namespace kv {

namespace {
// vsnprintf cuts the message at 1023 characters; an encoding error leaves it empty rather than
// undefined.
void FormatInto(char (&message)[ErrorReport::MessageCapacity + 1], const char* format, va_list arguments) {
    if (std::vsnprintf(message, sizeof message, format, arguments) < 0)
        message[0] = '\0';
}
}  // namespace

ErrorReport::ErrorReport(const BackTrace& trace, const char* format, ...) : backTrace(trace) {
    va_list arguments;
    va_start(arguments, format);
    FormatInto(message, format, arguments);
    va_end(arguments);
}

// The default-constructed report starts with an empty back trace, which the count check below
// relies on.
ErrorReport ErrorReport::FromContext(const void* context, const char* format, ...) {
    ErrorReport report;
    if (context != nullptr)
        CaptureSignalBackTrace(report.backTrace, context);
    // Without a context, or when the unwinder found one frame or none there.
    if (report.backTrace.count <= 1)
        CaptureBackTrace(report.backTrace, 0);
    va_list arguments;
    va_start(arguments, format);
    FormatInto(report.message, format, arguments);
    va_end(arguments);
    return report;
}

ErrorReport::~ErrorReport() = default;

const char* ErrorReport::what() const noexcept {
    if (backTrace.count < 1)
        return message;
    // fullText is never empty after a successful build, because it holds at least the message and
    // a line feed, so emptiness means "not built yet".
    if (fullText.empty()) {
        try {
            std::vector<CallstackFrame> frames;
            ResolveBackTrace(frames, backTrace);
            std::string text;
            // Reserved in advance so that most stacks build without repeated reallocation.
            text.reserve(16384);
            AppendCallstack(text, frames);
            fullText = message;
            fullText += '\n';
            fullText += text;
        } catch (...) {
            fullText.clear();
            return message;
        }
    }
    return fullText.c_str();
}

}  // namespace kv
