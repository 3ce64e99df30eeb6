/*
 * Fetches the change history over HTTP and lets the UI thread poll it. The constructor starts the
 * request. Poll maps the request's state to a stage, parses the body once it is done, and frees
 * the request. Once the stage leaves Loading, it stays there.
 */
#include "launcher/update/ChangeLogFetch.h"

#include <optional>

#include "libs/http/HttpRequest.h"

namespace kv {

ChangeLogFetch::ChangeLogFetch(const std::string& url, const std::string& trustedCertificates)
    : request(std::make_unique<HttpRequest>()) {
    request->settings.totalTimeout = 0;
    // The body is capped at the size the reader accepts.
    request->settings.maxBodyBytes = kMaxChangeLogBytes;
    request->settings.caFile = trustedCertificates;
    request->Start(url.c_str(), "");
}

ChangeLogFetch::~ChangeLogFetch() = default;

ChangeLogFetch::Stage ChangeLogFetch::Poll() {
    // A settled stage is returned unchanged.
    if (stage != Stage::Loading)
        return stage;
    switch (request->State()) {
    case RequestState::Running: return stage;
    case RequestState::Done: break;
    case RequestState::Failed:
    // Idle is treated as a failure.
    case RequestState::Idle: stage = Stage::Unavailable; return stage;
    }
    const std::vector<uint8_t>& body = request->Body();
    std::optional<ChangeLog> read = ReadChangeLog(body.data(), body.size());
    // Freed once the body is parsed; the log keeps only what was read from it.
    request.reset();
    if (read)
        log = std::move(*read);
    stage = read ? Stage::Loaded : Stage::Unavailable;
    return stage;
}

}  // namespace kv
