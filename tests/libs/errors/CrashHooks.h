#pragma once
#include "libs/errors/CrashReportHook.h"
#include "libs/platform/FaultSignals.h"

#include <cstring>
#include <string>
#include <unistd.h>

namespace kv {

// Writes to the standard error with write() alone, as a hook in signal context must.
inline void WriteToStandardError(const char* text) {
    ssize_t ignored = write(2, text, std::strlen(text));
    (void)ignored;
}

// Writes the report's whole text and a line feed, as a real hook would save it.
class TextHook final : public CrashReportReceiver {
public:
    void Report(ErrorReport& report) override {
        WriteToStandardError(report.what());
        WriteToStandardError("\n");
    }
};

// Keeps what it was told, for tests that report in their own process.
class RecordingHook final : public CrashReportReceiver {
public:
    void Report(ErrorReport& report) override {
        ++reports;
        message = report.message;
        text = report.what();
        handlingInstalledDuringReport = FaultSignalsInstalled();
    }
    int reports = 0;
    std::string message;
    std::string text;
    bool handlingInstalledDuringReport = false;
};

}  // namespace kv
