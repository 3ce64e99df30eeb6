/*
 * Checks and builds what a client-file job takes from the configuration document: the expected
 * CRC, whether a codebase lies on a domain, whether a file name stays inside the install folder,
 * whether a path is a symbol file, and the download URL. The two helpers at the top serve only the
 * URL builder.
 */
#include "launcher/clientfiles/ClientFileRules.h"

#include "libs/text/UrlDomain.h"

#include <cstdlib>

namespace kv {

namespace {

// Names longer than this many bytes are refused before they are split.
constexpr size_t kLongestName = 1024;

// Bytes left as they are in the query; '/' is among them, so a name's folders pass unescaped.
bool IsUnreserved(unsigned char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
           c == '_' || c == '~' || c == '/';
}

std::string PercentEscape(const std::string& text) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string escaped;
    for (unsigned char c : text) {
        if (IsUnreserved(c)) {
            escaped += static_cast<char>(c);
        } else {
            escaped += '%';
            // High nibble first, then low, in uppercase: a space (0x20) becomes "%20" and '&'
            // (0x26) becomes "%26".
            escaped += kHex[c >> 4];
            escaped += kHex[c & 15];
        }
    }
    return escaped;
}

}  // namespace

uint32_t ParseExpectedCrc(const std::string& text) {
    return static_cast<uint32_t>(static_cast<uint64_t>(std::strtoll(text.c_str(), nullptr, 10)));
}

bool IsCodebaseOnDomain(const std::string& codebase, const std::string& domain) {
    return IsUrlOnDomain(codebase, domain, false);
}

bool IsSafeClientFileName(const std::string& name) {
    if (name.empty() || name.size() > kLongestName || name.find('\0') != std::string::npos)
        return false;
    size_t start = 0;
    while (true) {
        // Splits at either separator; a leading, trailing or doubled one yields an empty part, so
        // "/a", "a/" and "a//b" are all refused.
        const size_t end = name.find_first_of("/\\", start);
        const std::string part = name.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (part.empty() || part == "." || part == "..")
            return false;
        if (end == std::string::npos)
            return true;
        start = end + 1;
    }
}

bool IsSymbolFileName(const std::string& path) {
    // Case-sensitive: "x.PDB" is not a symbol file.
    return path.size() >= 4 && path.compare(path.size() - 4, 4, ".pdb") == 0;
}

std::string ClientFileUrl(const std::string& codebase, uint32_t binaryType, const std::string& name, uint32_t crc) {
    // codebase is joined as it is, with nothing put between it and "client".
    return codebase + "client?binaryType=" + std::to_string(binaryType) + "&fileName=" + PercentEscape(name) +
           "&crc=" + std::to_string(crc);
}

}  // namespace kv
