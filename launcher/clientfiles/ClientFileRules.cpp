#include "launcher/clientfiles/ClientFileRules.h"

#include <cstdlib>

namespace kv {

namespace {

constexpr size_t kLongestName = 1024;

bool IsLabelCharacter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-';
}

// The domain, literally, at `at`, then an optional ":digits" and a "/".
bool DomainEndsHostAt(const std::string& codebase, size_t at, const std::string& domain) {
    if (codebase.compare(at, domain.size(), domain) != 0)
        return false;
    size_t position = at + domain.size();
    if (position < codebase.size() && codebase[position] == ':') {
        const size_t digits = ++position;
        while (position < codebase.size() && codebase[position] >= '0' && codebase[position] <= '9')
            ++position;
        if (position == digits)
            return false;
    }
    return position < codebase.size() && codebase[position] == '/';
}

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
    if (domain.empty())
        return false;
    size_t host;
    if (codebase.rfind("http://", 0) == 0)
        host = 7;
    else if (codebase.rfind("https://", 0) == 0)
        host = 8;
    else
        return false;
    if (DomainEndsHostAt(codebase, host, domain))
        return true;
    // One label under the domain: "[a-z0-9-]+." in front of it.
    size_t label = host;
    while (label < codebase.size() && IsLabelCharacter(codebase[label]))
        ++label;
    return label > host && label < codebase.size() && codebase[label] == '.' &&
           DomainEndsHostAt(codebase, label + 1, domain);
}

bool IsSafeClientFileName(const std::string& name) {
    if (name.empty() || name.size() > kLongestName || name.find('\0') != std::string::npos)
        return false;
    size_t start = 0;
    while (true) {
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
    return path.size() >= 4 && path.compare(path.size() - 4, 4, ".pdb") == 0;
}

std::string ClientFileUrl(const std::string& codebase, uint32_t binaryType, const std::string& name, uint32_t crc) {
    return codebase + "client?binaryType=" + std::to_string(binaryType) + "&fileName=" + PercentEscape(name) +
           "&crc=" + std::to_string(crc);
}

}  // namespace kv
