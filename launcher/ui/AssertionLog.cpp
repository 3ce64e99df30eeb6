/*
 * Replaces the UI library's assertion dialog with a handler that formats each assertion as one
 * line. The handler prints that line to standard error and then hands it to the sink, if Install
 * was given one.
 */
#include "launcher/ui/AssertionLog.h"

#include <cstdio>
#include <mutex>
#include <utility>

#include <wx/debug.h>
#include <wx/string.h>

namespace kv {

namespace {

// These are function-local statics, built on first use, so they exist however early Install or an
// assertion runs.
std::mutex& SinkMutex() {
    static std::mutex mutex;
    return mutex;
}

std::function<void(const std::string&)>& Sink() {
    static std::function<void(const std::string&)> sink;
    return sink;
}

void OnAssert(const wxString& file, int line, const wxString& function, const wxString& condition,
              const wxString& message) {
    const std::string text = AssertionLog::Describe(file.utf8_str(), line, function.utf8_str(), condition.utf8_str(),
                                                    message.utf8_str());
    std::fprintf(stderr, "%s\n", text.c_str());
    // The sink is copied under the lock and called outside it, so a sink that calls Install or
    // asserts does not deadlock on the mutex.
    std::function<void(const std::string&)> sink;
    {
        std::lock_guard<std::mutex> lock(SinkMutex());
        sink = Sink();
    }
    if (sink)
        sink(text);
}

}  // namespace

void AssertionLog::Install(std::function<void(const std::string&)> sink) {
    {
        std::lock_guard<std::mutex> lock(SinkMutex());
        // The sink is replaced before the handler is set, so the first assertion routed here
        // already sees it.
        Sink() = std::move(sink);
    }
    wxSetAssertHandler(OnAssert);
}

std::string AssertionLog::Describe(const char* file, int line, const char* function, const char* condition,
                                   const char* message) {
    std::string text = "UI library assertion at ";
    text += file ? file : "?";
    // Appended piece by piece: GCC 12 at -O3 warns falsely (-Wrestrict) on a
    // temporary built with "(" + std::string.
    text += "(";
    text += std::to_string(line);
    text += ") in ";
    text += function ? function : "?";
    text += ": ";
    text += condition ? condition : "";
    // A null or empty message adds nothing, not even the separator.
    if (message && *message) {
        text += ": ";
        text += message;
    }
    return text;
}

}  // namespace kv
