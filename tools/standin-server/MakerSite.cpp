#include "tools/standin-server/MakerSite.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <fstream>
#include <iterator>

#include "libs/text/Cp1252.h"
#include "tools/standin-server/ConnectionSocket.h"

namespace kv {

namespace {

const char ConfigName[] = "game_config.ws";
const char ChangeLogPath[] = "/downloads/changelog.json";
const char kOpenRedirectPath[] = "/redir";

bool ReadFile(const std::string& path, std::string& bytes, std::string& error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "cannot read " + path;
        return false;
    }
    // Reads the whole file in binary mode, so the bytes arrive unchanged and an empty file gives
    // an empty string.
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

// The dictionary size in an LZMA-alone header: four bytes after the
// properties byte, least significant first.
uint32_t StatedDictionary(const std::string& body) {
    // The caller must make sure the body has at least five bytes; ClientFile only calls this for
    // bodies longer than five.
    uint32_t dictionary = 0;
    for (int i = 0; i < 4; ++i)
        dictionary |= static_cast<uint32_t>(static_cast<uint8_t>(body[1 + i])) << (8 * i);
    return dictionary;
}

void StateDictionary(std::string& body, uint32_t dictionary) {
    for (int i = 0; i < 4; ++i)
        body[1 + i] = static_cast<char>(dictionary >> (8 * i));
}

bool EndsWith(const std::string& text, const std::string& end) {
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

void ReplaceAll(std::string& text, const std::string& from, const std::string& to) {
    // The search goes on past the inserted text, so a replacement that contains the searched text
    // is not replaced again.
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

// An open redirect, as a web site may have one: "/redir?to=URL". The URL is
// what follows "to=" up to the next "&", percent-decoded, so a URL with a
// query of its own ("k=5") arrives whole. Empty for any other request.
std::string OpenRedirectTarget(const httplib::Request& request) {
    if (request.path != kOpenRedirectPath)
        return {};
    const std::string& target = request.target;
    size_t at = target.find("?to=");
    // Accepts "to" as the first parameter or as a later one, e.g. "/redir?x=1&to=...".
    if (at == std::string::npos)
        at = target.find("&to=");
    if (at == std::string::npos)
        return {};
    at += 4;
    // When no "&" follows, find returns npos and the length becomes huge; substr clamps it to the
    // end of the target.
    return httplib::detail::decode_url(target.substr(at, target.find('&', at) - at), false);
}

std::string ErrorPage(int status) {
    return "<html><body><h1>" + std::to_string(status) + "</h1></body></html>\n";
}

}  // namespace

MakerSite::MakerSite(const ServerOptions& options) : options(options) {}

bool MakerSite::Load(std::string& error) {
    // Each step stops Load at its first failure, leaving error as that step set it; unset options
    // skip their step.
    if (!options.logFile.empty() && !log.Open(options.logFile, error))
        return false;
    if (!options.configFile.empty() && !ReadDocument(options.configFile, configDocument, error))
        return false;
    for (const auto& [code, file] : options.languageConfigFiles) {
        // A repeated language code or file path reads into the same map entry, so the last one
        // given wins.
        if (!ReadDocument(file, languageDocuments[code], error))
            return false;
    }
    for (const auto& [path, file] : options.files) {
        if (!ReadFile(file, fileBodies[path], error))
            return false;
    }
    if (!options.changeLogFile.empty() && !ReadFile(options.changeLogFile, changeLog, error))
        return false;
    if (!options.clientFilesDir.empty() &&
        !clientFiles.Load(options.clientFilesDir, options.signingKey, options.wrongDigest, options.xzPreset, error))
        return false;
    return true;
}

bool MakerSite::ReadDocument(const std::string& file, std::string& document, std::string& error) const {
    std::string bytes;
    if (!ReadFile(file, bytes, error))
        return false;
    // Without --config-utf8 the bytes are kept as they are.
    if (!options.configFromUtf8) {
        document = std::move(bytes);
        return true;
    }
    if (Utf8ToCp1252(bytes, document, error))
        return true;
    // ReadFile already names the path; the conversion error does not, so it is prefixed here.
    error = file + ": " + error;
    return false;
}

const std::string& MakerSite::DocumentFor(const std::string& path) const {
    // The map is ordered by code and the first match wins; the trailing slash keeps "/l=1/" from
    // matching "/l=10/".
    for (const auto& [code, document] : languageDocuments) {
        if (path.find("/l=" + code + "/") != std::string::npos)
            return document;
    }
    return configDocument;
}

std::string MakerSite::ConfigDocument(const std::string& path) const {
    // {http} and {https} in the document stand for this server's base URLs,
    // named by localhost (the development build's maker's domain).
    std::string http = httpBase, https = httpsBase;
    ReplaceAll(http, "127.0.0.1", "localhost");
    ReplaceAll(https, "127.0.0.1", "localhost");
    std::string document = DocumentFor(path);
    ReplaceAll(document, "{http}", http);
    ReplaceAll(document, "{https}", https);
    if (options.clientFilesDir.empty())
        return document;
    // Makes sure the appended lines each start on a line of their own.
    if (!document.empty() && document.back() != '\n')
        document += '\n';
    if (!options.binaryName.empty())
        document += "binary_name=" + options.binaryName + "\n";
    std::string codebase = options.codebase;
    ReplaceAll(codebase, "{http}", http);
    ReplaceAll(codebase, "{https}", https);
    document += "codebase=" + codebase + "\n";
    // ConfigLines comes last, after binary_name and codebase.
    return document + clientFiles.ConfigLines();
}

bool MakerSite::IsClientFileRequest(const httplib::Request& request) const {
    return !options.clientFilesDir.empty() && request.path == "/client";
}

long MakerSite::CountFileRequest(const std::string& name) {
    // Handlers for both listeners may run at once, so the count map is guarded.
    std::lock_guard<std::mutex> lock(fileRequestsMutex);
    return ++fileRequests[name];
}

MakerSite::Resource MakerSite::ClientFile(const httplib::Request& request, bool faulty) {
    Resource resource;
    const std::string name = request.get_param_value("fileName");
    // Only a faulty request passes the LZMA fault on; any other request gets the file as packed.
    if (!clientFiles.Body(name, faulty ? options.lzmaFault : "", resource.body)) {
        resource.status = 404;
        resource.contentType = "text/html";
        resource.body = ErrorPage(404);
        return resource;
    }
    // Counted only for files that exist, so a 404 does not shift the fetch number of
    // "changing-dictionary".
    const long fetch = CountFileRequest(name);
    if (faulty && resource.body.size() > 5) {
        // A --lzma-dictionary value overrides the stated one; otherwise the header's own value is
        // kept or changed.
        uint32_t dictionary = options.lzmaDictionary >= 0 ? static_cast<uint32_t>(options.lzmaDictionary)
                                                          : StatedDictionary(resource.body);
        // A file that asks for another window each time it is fetched again.
        if (options.lzmaFault == "changing-dictionary" && fetch % 2 == 0)
            dictionary = dictionary > UINT32_MAX / 2 ? UINT32_MAX : dictionary * 2;
        StateDictionary(resource.body, dictionary);
    }
    resource.contentType = "application/octet-stream";
    return resource;
}

void MakerSite::SetBaseUrls(const std::string& http, const std::string& https) {
    httpBase = http;
    httpsBase = https;
}

void MakerSite::Stop() {
    std::lock_guard<std::mutex> lock(stopMutex);
    // Set under stopMutex so a waiter cannot miss it between checking the flag and starting to
    // wait.
    stopping = true;
    stopChanged.notify_all();
}

MakerSite::Resource MakerSite::Resolve(const std::string& path) const {
    Resource resource;
    // Configured redirects come first and shadow files, the change log and the document at the
    // same path.
    for (const auto& [from, to] : options.redirects) {
        if (from == path)
            return RedirectTo(to);
    }
    if (auto file = fileBodies.find(path); file != fileBodies.end()) {
        resource.contentType = "application/octet-stream";
        resource.body = file->second;
        return resource;
    }
    if (!options.changeLogFile.empty() && path == ChangeLogPath) {
        resource.contentType = "application/json";
        resource.body = changeLog;
        return resource;
    }
    // Matches "game_config.ws" itself or any path ending "/game_config.ws", such as
    // "/l=1/game_config.ws".
    if (ServesConfig() && (path == ConfigName || EndsWith(path, std::string("/") + ConfigName))) {
        resource.contentType = options.configType;
        resource.body = ConfigDocument(path);
        return resource;
    }
    resource.status = 404;
    resource.contentType = "text/html";
    resource.body = ErrorPage(404);
    return resource;
}

MakerSite::Resource MakerSite::RedirectTo(const std::string& target) const {
    Resource resource;
    resource.status = 302;
    resource.location = target;
    ReplaceAll(resource.location, "{http}", httpBase);
    ReplaceAll(resource.location, "{https}", httpsBase);
    resource.contentType = "text/html";
    resource.body = ErrorPage(302);
    return resource;
}

bool MakerSite::SelectsFault(const std::string& target) {
    if (!options.faultMatch.empty() && target.find(options.faultMatch) == std::string::npos)
        return false;
    // Every request that passes the match filter is counted, whether or not it is a client file
    // request; a negative faultCount selects all of them.
    long number = ++faultCandidates;
    return options.faultCount < 0 || number <= options.faultCount;
}

void MakerSite::Handle(const httplib::Request& request, httplib::Response& response) {
    // The target keeps the query, so --fault-match can match parameters and the log shows them.
    const std::string& target = request.target.empty() ? request.path : request.target;
    const std::string openTarget = OpenRedirectTarget(request);
    Resource resource = openTarget.empty() ? Resolve(request.path) : RedirectTo(openTarget);
    bool faulty = SelectsFault(target);
    if (IsClientFileRequest(request)) {
        // A client file request replaces whatever Resolve found at "/client".
        resource = ClientFile(request, faulty);
        resource.paced = options.rateKiB > 0;
    }
    if (faulty && (options.faultClose || options.faultStall)) {
        int socket = FindConnectionSocket(request.local_port, request.remote_port);
        log.Add(request.method, target, options.faultClose ? "close" : "stall");
        if (options.faultStall)
            Hold(socket);
        if (socket >= 0)
            DropConnection(socket);
        response.status = 500;  // never reaches the peer: the connection is down
        return;
    }
    if (faulty && options.faultStatus != 0) {
        resource.status = options.faultStatus;
        resource.contentType = "text/html";
        resource.body = ErrorPage(options.faultStatus);
        // A fault status must not carry the Location of a redirect it replaced.
        resource.location.clear();
    }
    if (faulty && !options.faultContentType.empty())
        resource.contentType = options.faultContentType;
    log.Add(request.method, target, std::to_string(resource.status));
    Answer(request, response, std::move(resource), faulty);
}

void MakerSite::Answer(const httplib::Request& request, httplib::Response& response, Resource resource, bool faulty) {
    response.status = resource.status;
    if (!resource.location.empty())
        response.set_header("Location", resource.location);
    if (faulty && options.faultEndless) {
        SendEndless(response, resource.contentType);
        return;
    }
    // A stall point wins over a truncation point; a negative result means the body is sent whole.
    long partial = !faulty ? -1 : options.stallAfterBytes >= 0 ? options.stallAfterBytes : options.truncateAt;
    // Pacing applies only when no partial send was chosen; the shared copy keeps the body alive
    // for as long as the library calls the provider.
    if (resource.paced && partial < 0) {
        auto shared = std::make_shared<Resource>(std::move(resource));
        response.set_content_provider(shared->body.size(), shared->contentType,
                                      [this, shared](size_t offset, size_t, httplib::DataSink& sink) {
                                          return SendPaced(shared->body, offset, sink);
                                      });
        return;
    }
    // A cut at or beyond the body's size leaves nothing to cut, so the full body goes out.
    if (partial < 0 || static_cast<size_t>(partial) >= resource.body.size()) {
        response.set_content(resource.body, resource.contentType);
        return;
    }
    bool hold = options.stallAfterBytes >= 0;
    // The socket is looked up now, while the request's ports are at hand, and only when holding
    // needs it.
    int socket = hold ? FindConnectionSocket(request.local_port, request.remote_port) : -1;
    auto shared = std::make_shared<Resource>(std::move(resource));
    size_t sent = static_cast<size_t>(partial);
    response.set_content_provider(shared->body.size(), shared->contentType,
                                  [this, shared, sent, hold, socket](size_t, size_t, httplib::DataSink& sink) {
                                      // The full length was announced, so the peer sees e.g. 100
                                      // of 1000 bytes and then the connection ends.
                                      sink.write(shared->body.data(), sent);
                                      if (hold)
                                          Hold(socket);
                                      return false;  // the library drops the connection
                                  });
}

void MakerSite::SendEndless(httplib::Response& response, const std::string& contentType) {
    response.set_chunked_content_provider(contentType, [this](size_t, httplib::DataSink& sink) {
        static const std::string kPiece(64 * 1024, 'x');
        {
            std::lock_guard<std::mutex> lock(stopMutex);
            // Checked before each piece so Stop ends the stream within one piece.
            if (stopping)
                return false;
        }
        // A failed write, as when the peer has gone, returns false and ends the stream.
        return sink.write(kPiece.data(), kPiece.size());
    });
}

bool MakerSite::SendPaced(const std::string& body, size_t offset, httplib::DataSink& sink) {
    // A tenth of a second's worth at a time.
    const size_t piece = std::max<size_t>(1, static_cast<size_t>(options.rateKiB) * 1024 / 10);
    // The library passes the offset already sent, so the last piece is just the remainder.
    const size_t length = std::min(piece, body.size() - offset);
    if (!sink.write(body.data() + offset, length))
        return false;
    std::unique_lock<std::mutex> lock(stopMutex);
    // Waits a tenth of a second between pieces; the wait ends early and returns false once
    // stopping is set, which ends the response.
    return !stopChanged.wait_for(lock, std::chrono::milliseconds(100), [this] { return stopping; });
}

void MakerSite::Hold(int socket) {
    std::unique_lock<std::mutex> lock(stopMutex);
    while (!stopping) {
        // A negative socket, when none was found, can only be released by Stop.
        if (socket >= 0 && PeerHasLeft(socket))
            return;
        // The wait releases stopMutex while it sleeps and wakes at least every 50 ms to look at
        // the peer again.
        stopChanged.wait_for(lock, std::chrono::milliseconds(50));
    }
}

}  // namespace kv
