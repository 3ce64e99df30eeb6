#pragma once
#include <memory>
#include <string>

#include "launcher/update/ChangeLog.h"

namespace kv {

class HttpRequest;

// The change history the update dialog shows, fetched from the content server
// (at most kMaxChangeLogBytes, never longer than the dialog stays open) and
// read once it has come. The dialog looks at it from its timer on the UI
// thread and shows what it finds.
class ChangeLogFetch {
public:
    enum class Stage {
        Loading,     // the transfer runs: the grid stays empty meanwhile
        Loaded,      // Log() holds the history
        Unavailable  // the transfer failed, or its document is no change history
    };

    // Starts the transfer. trustedCertificates: see UpdateSettings.
    ChangeLogFetch(const std::string& url, const std::string& trustedCertificates);
    // Cancels a transfer still running.
    ~ChangeLogFetch();
    ChangeLogFetch(const ChangeLogFetch&) = delete;
    ChangeLogFetch& operator=(const ChangeLogFetch&) = delete;

    // Where the fetch stands now; the document is read the first time its
    // transfer is found done.
    Stage Poll();
    // The history, once Poll has said Loaded.
    const ChangeLog& Log() const { return log; }

private:
    std::unique_ptr<HttpRequest> request;  // until its answer has been read
    Stage stage = Stage::Loading;
    ChangeLog log;
};

}  // namespace kv
