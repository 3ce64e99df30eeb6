/*
 * Parses the command line into ServerOptions and supplies the usage text. Each flag that takes a
 * value maps to a Setter that checks and stores it in one field, built from a few small factories
 * for text, bounded numbers and path pairs; boolean switches map straight to fields. After the
 * loop, checks that involve several flags reject combinations that cannot work together and fill
 * in the default signing key. Parsing stops at the first error, with a message naming the flag or
 * value.
 */
#include "tools/standin-server/ServerOptions.h"

#include "DevSigningKey.h"
#include "tools/standin-server/ClientFileSite.h"

#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <map>

namespace kv {

namespace {

bool ParseNumber(const std::string& text, long low, long high, long& value) {
    // strtol would read an empty string as zero, so empty is rejected first.
    if (text.empty())
        return false;
    char* end = nullptr;
    errno = 0;
    long parsed = std::strtol(text.c_str(), &end, 10);
    // Rejects overflow, trailing characters ("12abc") and values outside [low, high]; strtol still
    // accepts leading spaces and a sign.
    if (errno != 0 || *end != '\0' || parsed < low || parsed > high)
        return false;
    value = parsed;
    return true;
}

bool SplitPair(const std::string& text, std::pair<std::string, std::string>& pair) {
    size_t equals = text.find('=');
    // The key must be a path starting with "/" and the value non-empty; "/a=" and "=x" are
    // rejected.
    if (equals == std::string::npos || equals == 0 || text[0] != '/' || equals + 1 == text.size())
        return false;
    pair = {text.substr(0, equals), text.substr(equals + 1)};
    return true;
}

// "L=FILE" with a language of letters, digits and "-" (the launcher sends numbers).
bool SplitLanguagePair(const std::string& text, std::pair<std::string, std::string>& pair) {
    size_t equals = text.find('=');
    if (equals == std::string::npos || equals == 0 || equals + 1 == text.size())
        return false;
    for (size_t i = 0; i < equals; ++i) {
        const char c = text[i];
        // Letters, digits and "-" only, so a code such as "1" or "en-GB" passes and "1/x" does
        // not.
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-')
            return false;
    }
    pair = {text.substr(0, equals), text.substr(equals + 1)};
    return true;
}

}  // namespace

const char* ServerUsage() {
    return "Usage: standin-server [flags]\n"
           "Answers as the maker's servers do, on 127.0.0.1. Prints one line\n"
           "\"http=PORT https=PORT\" (https=0 without TLS) and serves until it is\n"
           "interrupted or its standard input closes.\n"
           "\n"
           "Content:\n"
           "  --config FILE         configuration document (Windows-1252 bytes), served at\n"
           "                        every path ending in /game_config.ws\n"
           "  --config-utf8         FILE is UTF-8: convert it to Windows-1252 at start\n"
           "                        {http} and {https} in it stand for this server's base\n"
           "                        URLs, with 127.0.0.1 written as localhost\n"
           "  --config-language L=FILE\n"
           "                        serve FILE instead at the paths that hold /l=L/ (the\n"
           "                        launcher's language number: 0 English, 1 German, ...;\n"
           "                        repeatable)\n"
           "  --config-type TYPE    its content type (default \"text/plain; charset=ISO-8859-1\")\n"
           "  --file PATH=FILE      serve FILE at PATH as application/octet-stream (repeatable)\n"
           "  --changelog FILE      serve FILE at /downloads/changelog.json as application/json\n"
           "                        (the launcher's change history; the setup program is a\n"
           "                        --file at /downloads/windows/Kelvane-Setup.exe)\n"
           "  --redirect PATH=URL   answer PATH with 302 to URL; {http} and {https} stand for\n"
           "                        this server's base URLs (repeatable); /redir?to=URL is\n"
           "                        always such a redirect, an open one, on http and https\n"
           "Client files:\n"
           "  --client-files DIR    every file under DIR is a client file: the configuration\n"
           "                        document (served even without --config) gets\n"
           "                        binary_count and download_name/crc/hash_%u lines, the\n"
           "                        digests signed with --signing-key, and /client?...\n"
           "                        &fileName=NAME answers NAME compressed to LZMA-alone\n"
           "  --signing-key FILE    private key (PEM) for the digests (default: the\n"
           "                        development key of this build)\n"
           "  --binary-name NAME    add binary_name=NAME to the document\n"
           "  --xz-preset N         pack the client files with `xz --format=lzma -N` (0-9),\n"
           "                        dictionary and all, as a game's files are packed\n"
           "  --codebase URL        the document's codebase (default \"{http}/\", with\n"
           "                        127.0.0.1 written as localhost, the development domain)\n"
           "Listening:\n"
           "  --http-port N         fixed http port (default: an ephemeral one)\n"
           "  --https-port N        fixed https port (default: an ephemeral one)\n"
           "  --cert FILE           serve https too, with this certificate (PEM)\n"
           "  --key FILE            and this private key (PEM)\n"
           "  --make-cert DIR       make a self-signed certificate for 127.0.0.1 and localhost\n"
           "                        as DIR/cert.pem and DIR/key.pem, and serve https with it\n"
           "Running:\n"
           "  --log FILE            append one line per request: METHOD TARGET STATUS\n"
           "                        (STATUS is \"stall\" or \"close\" when no answer was sent)\n"
           "  --ignore-stdin        keep serving when standard input closes\n"
           "  --rate KIB            send client-file bodies at most KIB KiB a second, so a\n"
           "                        person can watch the download (the demo)\n"
           "Faults (for the requests that --fault-match and --fault-count select):\n"
           "  --fault-match TEXT    only requests whose path and query hold TEXT\n"
           "  --fault-count N       only the first N of them (default: all)\n"
           "  --status CODE         answer CODE with a short error page\n"
           "  --content-type TYPE   answer with this content type\n"
           "  --stall               send nothing and hold the connection\n"
           "  --stall-after N       send the headers and N bytes of the body, then hold\n"
           "  --close               close the connection without an answer\n"
           "  --endless             answer with a body that never ends (chunked)\n"
           "  --truncate N          announce the whole body, send N bytes, then close\n"
           "  --lzma-fault KIND     spoil a client file's body: corrupt, unstated-size,\n"
           "                        huge-size, bad-properties, short-stream,\n"
           "                        huge-dictionary or changing-dictionary (the header\n"
           "                        states twice the dictionary on every second request\n"
           "                        of a file)\n"
           "  --lzma-dictionary N   state N bytes as the dictionary size in the header of\n"
           "                        a client file's body (the stream stays as packed)\n"
           "  --wrong-digest NAME   sign a wrong digest for client file NAME (every request)\n"
           "  --help                this text\n";
}

bool ParseServerOptions(int argc, char** argv, ServerOptions& options, std::string& error) {
    using Setter = std::function<bool(const std::string&)>;
    // Each setter captures a reference to its field, so it must only be called while options
    // lives; an empty value counts as bad.
    auto text = [](std::string& field) -> Setter {
        return [&field](const std::string& value) {
            field = value;
            return !value.empty();
        };
    };
    auto number = [](auto& field, long low, long high) -> Setter {
        return [&field, low, high](const std::string& value) {
            long parsed;
            if (!ParseNumber(value, low, high, parsed))
                return false;
            // The checked long is narrowed to the field's own type; the bounds given keep each
            // value within that type.
            field = static_cast<std::remove_reference_t<decltype(field)>>(parsed);
            return true;
        };
    };
    auto pairs = [](std::vector<std::pair<std::string, std::string>>& list) -> Setter {
        return [&list](const std::string& value) {
            std::pair<std::string, std::string> pair;
            if (!SplitPair(value, pair))
                return false;
            // Pair flags may repeat and each use appends; a repeated text or number flag keeps its
            // last value.
            list.push_back(pair);
            return true;
        };
    };
    auto languagePairs = [&options](const std::string& value) {
        std::pair<std::string, std::string> pair;
        if (!SplitLanguagePair(value, pair))
            return false;
        options.languageConfigFiles.push_back(pair);
        return true;
    };
    // 2^40 bytes, 1 TiB, caps the byte counts and the fault count.
    const long maxBytes = 1L << 40;
    const std::map<std::string, Setter> withValue = {
        {"--config", text(options.configFile)},
        {"--config-language", languagePairs},
        {"--config-type", text(options.configType)},
        {"--file", pairs(options.files)},
        {"--redirect", pairs(options.redirects)},
        {"--changelog", text(options.changeLogFile)},
        {"--http-port", number(options.httpPort, 0, 65535)},
        {"--https-port", number(options.httpsPort, 0, 65535)},
        {"--cert", text(options.certFile)},
        {"--key", text(options.keyFile)},
        {"--make-cert", text(options.makeCertDir)},
        {"--log", text(options.logFile)},
        {"--fault-match", text(options.faultMatch)},
        {"--fault-count", number(options.faultCount, 0, maxBytes)},
        {"--status", number(options.faultStatus, 100, 599)},
        {"--content-type", text(options.faultContentType)},
        {"--stall-after", number(options.stallAfterBytes, 0, maxBytes)},
        {"--truncate", number(options.truncateAt, 0, maxBytes)},
        {"--rate", number(options.rateKiB, 1, 1L << 30)},
        {"--client-files", text(options.clientFilesDir)},
        {"--signing-key", text(options.signingKey)},
        {"--binary-name", text(options.binaryName)},
        {"--codebase", text(options.codebase)},
        {"--lzma-fault", text(options.lzmaFault)},
        {"--lzma-dictionary", number(options.lzmaDictionary, 0, UINT32_MAX)},
        {"--wrong-digest", text(options.wrongDigest)},
        {"--xz-preset", number(options.xzPreset, 0, 9)},
    };
    const std::map<std::string, bool*> switches = {
        {"--help", &options.help},
        {"--config-utf8", &options.configFromUtf8},
        {"--ignore-stdin", &options.ignoreStdin},
        {"--stall", &options.faultStall},
        {"--close", &options.faultClose},
        {"--endless", &options.faultEndless},
    };

    for (int i = 1; i < argc; ++i) {
        std::string flag = argv[i];
        // Switches are looked up first, so a switch never consumes the next argument.
        if (auto sw = switches.find(flag); sw != switches.end()) {
            *sw->second = true;
            continue;
        }
        auto setter = withValue.find(flag);
        if (setter == withValue.end()) {
            error = "unknown flag \"" + flag + "\"";
            return false;
        }
        if (i + 1 >= argc) {
            error = flag + " needs a value";
            return false;
        }
        // The next argument is taken as the value even if it looks like a flag: "--config --stall"
        // sets the config file to "--stall".
        std::string value = argv[++i];
        if (!setter->second(value)) {
            error = "bad value \"" + value + "\" for " + flag;
            return false;
        }
    }
    // Exactly one of the two being set is an error; both or neither pass.
    if (options.certFile.empty() != options.keyFile.empty()) {
        error = "--cert and --key go together";
        return false;
    }
    if (!ClientFileSite::IsLzmaFault(options.lzmaFault)) {
        error = "unknown --lzma-fault \"" + options.lzmaFault + "\"";
        return false;
    }
    // A non-negative dictionary or preset means the flag was given; these flags act only on client
    // files.
    if (options.clientFilesDir.empty() && (!options.lzmaFault.empty() || options.lzmaDictionary >= 0 ||
                                           !options.wrongDigest.empty() || options.xzPreset >= 0)) {
        error = "--lzma-fault, --lzma-dictionary, --wrong-digest and --xz-preset need --client-files";
        return false;
    }
    // Filled in only after the checks above, so the default never counts as a flag the user gave.
    if (options.signingKey.empty())
        options.signingKey = KV_DEV_SIGNING_KEY_PATH;
    // The cert and key pairing is already checked, so testing the certificate alone covers both.
    if (!options.certFile.empty() && !options.makeCertDir.empty()) {
        error = "--make-cert replaces --cert and --key";
        return false;
    }
    return true;
}

}  // namespace kv
