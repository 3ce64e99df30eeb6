#pragma once
#include <atomic>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include <httplib.h>

#include "tools/standin-server/ClientFileSite.h"
#include "tools/standin-server/RequestLog.h"
#include "tools/standin-server/ServerOptions.h"

namespace kv {

// What the maker's servers answer, with the faults the options ask for. One
// site serves both the http and the https listener.
class MakerSite {
public:
    explicit MakerSite(const ServerOptions& options);
    MakerSite(const MakerSite&) = delete;
    MakerSite& operator=(const MakerSite&) = delete;

    // Reads the documents and files and opens the log.
    bool Load(std::string& error);
    // The base URLs that {http} and {https} in redirect targets stand for.
    void SetBaseUrls(const std::string& http, const std::string& https);
    void Handle(const httplib::Request& request, httplib::Response& response);
    // Ends every held connection; handlers return soon after.
    void Stop();

private:
    struct Resource {
        int status = 200;
        std::string contentType;
        std::string body;
        std::string location;
        bool paced = false;  // sent at the --rate limit
    };

    Resource Resolve(const std::string& path) const;
    // A 302 to target, where {http} and {https} stand for this server's base URLs.
    Resource RedirectTo(const std::string& target) const;
    bool SelectsFault(const std::string& target);
    bool ServesConfig() const {
        return !options.configFile.empty() || !languageDocuments.empty() || !options.clientFilesDir.empty();
    }
    // Reads a document file, converted to Windows-1252 when the options say it is UTF-8.
    bool ReadDocument(const std::string& file, std::string& document, std::string& error) const;
    // The document of the language the path asks for ("/l=1/"), else the --config one.
    const std::string& DocumentFor(const std::string& path) const;
    // The document for the path, with the client-file lines when there are client files.
    std::string ConfigDocument(const std::string& path) const;
    bool IsClientFileRequest(const httplib::Request& request) const;
    // How many times the served client file has been asked for, this request included.
    long CountFileRequest(const std::string& name);
    Resource ClientFile(const httplib::Request& request, bool faulty);
    void Answer(const httplib::Request& request, httplib::Response& response, Resource resource, bool faulty);
    // Waits until the server stops or the peer has left.
    void Hold(int socket);
    // Sends the body in pieces at the --rate limit; false once the server stops.
    bool SendPaced(const std::string& body, size_t offset, httplib::DataSink& sink);
    // A body that goes on until the peer leaves or the server stops.
    void SendEndless(httplib::Response& response, const std::string& contentType);

    const ServerOptions& options;
    RequestLog log;
    std::string configDocument;
    std::map<std::string, std::string> languageDocuments;  // language, document
    std::map<std::string, std::string> fileBodies;
    std::string changeLog;
    ClientFileSite clientFiles;
    std::string httpBase;
    std::string httpsBase;
    std::atomic<long> faultCandidates{0};
    std::mutex fileRequestsMutex;
    std::map<std::string, long> fileRequests;  // client file name, requests

    std::mutex stopMutex;
    std::condition_variable stopChanged;
    bool stopping = false;
};

}  // namespace kv
