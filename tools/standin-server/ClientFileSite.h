#pragma once
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>

namespace kv {

// The download server's side of the client files: every regular file under a
// folder becomes a client file, listed in the configuration document with its
// CRC-32 and its Whirlpool digest signed with the development private key, and
// served compressed to LZMA-alone with its size stated.
class ClientFileSite {
public:
    // Reads the files and signs their digests. wrongDigestName: a file whose
    // signed digest is made from other bytes (a fault mode); may be empty.
    // xzPreset 0-9 packs with the xz program at that preset (its dictionary
    // size with it), -1 with our own encoder.
    bool Load(const std::string& folder, const std::string& keyPath, const std::string& wrongDigestName, int xzPreset,
              std::string& error);

    // "binary_count" and the "download_name_%u", "download_crc_%u" and
    // "download_hash_%u" lines, files in name order. Odd-numbered files carry
    // their CRC in the signed form, even-numbered ones in the unsigned form.
    std::string ConfigLines() const;

    // The LZMA-alone body of a file, spoiled as lzmaFault says ("" none,
    // "corrupt", "unstated-size", "huge-size", "bad-properties", "short-stream", "huge-dictionary";
    // "changing-dictionary" is the site's, which counts the requests). False
    // when no such file is served.
    bool Body(const std::string& name, const std::string& lzmaFault, std::string& body) const;

    static bool IsLzmaFault(const std::string& fault);

private:
    struct Entry {
        std::string packed;
        uint32_t crc = 0;
        std::string signedHash;
    };
    // Packs one file and takes its CRC and Whirlpool digest; an error text, or empty.
    static std::string Pack(const std::filesystem::path& path, int xzPreset, Entry& entry, uint8_t* digest);
    std::map<std::string, Entry> files;
};

}  // namespace kv
