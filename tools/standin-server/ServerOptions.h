#pragma once
#include <string>
#include <utility>
#include <vector>

namespace kv {

// Everything the command line of the stand-in server sets. All flags are read
// in ParseServerOptions; ServerUsage lists them.
struct ServerOptions {
    bool help = false;

    // Content.
    std::string configFile;       // served at every path ending in "/game_config.ws"
    bool configFromUtf8 = false;  // the file is UTF-8: convert it to Windows-1252
    std::string configType = "text/plain; charset=ISO-8859-1";
    // Language, file: served instead of configFile at paths holding "/l=LANGUAGE/",
    // read the same way (so a demo can answer in the language the launcher asks for).
    std::vector<std::pair<std::string, std::string>> languageConfigFiles;
    std::vector<std::pair<std::string, std::string>> files;      // URL path, file
    std::vector<std::pair<std::string, std::string>> redirects;  // URL path, target
    std::string changeLogFile;                                   // served at /downloads/changelog.json

    // Client files: every file under the folder is listed in the configuration
    // document with its signed digest and served at /client as LZMA-alone.
    std::string clientFilesDir;
    std::string signingKey;            // private key for the digests (default: the build's)
    std::string binaryName;            // "binary_name" of the document
    std::string codebase = "{http}/";  // "codebase" of the document; {http}, {https} as below
    std::string lzmaFault;             // spoils the LZMA-alone body of the faulty requests
    long lzmaDictionary = -1;          // the dictionary size their headers state; -1: the packer's
    std::string wrongDigest;           // a file whose signed digest is made from other bytes
    int xzPreset = -1;                 // 0-9: pack with `xz --format=lzma -N`, as a game's files are; -1: our encoder

    // Listening and TLS.
    int httpPort = 0;  // 0: an ephemeral port
    int httpsPort = 0;
    std::string certFile;
    std::string keyFile;
    std::string makeCertDir;  // make a self-signed pair here and use it

    // Running.
    long rateKiB = 0;  // client-file bodies at most this many KiB a second; 0: no limit
    std::string logFile;
    bool ignoreStdin = false;

    // Faults, applied to the first faultCount requests whose target holds faultMatch.
    std::string faultMatch;
    long faultCount = -1;  // -1: every matching request
    int faultStatus = 0;
    std::string faultContentType;
    bool faultStall = false;
    bool faultEndless = false;
    long stallAfterBytes = -1;
    bool faultClose = false;
    long truncateAt = -1;

    bool ServesHttps() const { return !certFile.empty() || !makeCertDir.empty(); }
};

// Fills options from the arguments; on a bad argument returns false with a
// message for the person who typed it.
bool ParseServerOptions(int argc, char** argv, ServerOptions& options, std::string& error);
const char* ServerUsage();

}  // namespace kv
