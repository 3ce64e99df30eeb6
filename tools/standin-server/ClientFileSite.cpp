#include "tools/standin-server/ClientFileSite.h"

#include <zlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "libs/hash/Whirlpool.h"
#include "libs/lzma/LzmaCompressor.h"
#include "tools/dev-signer/DevSigner.h"

namespace {

constexpr size_t kHeaderSize = 13;

void SetStatedSize(std::string& packed, uint64_t size) {
    for (int i = 0; i < 8; ++i)
        packed[5 + i] = static_cast<char>(size >> (8 * i));
}

}  // namespace

bool ClientFileSite::IsLzmaFault(const std::string& fault) {
    return fault.empty() || fault == "corrupt" || fault == "unstated-size" || fault == "huge-size" ||
           fault == "bad-properties" || fault == "short-stream";
}

bool ClientFileSite::Load(const std::string& folder, const std::string& keyPath, const std::string& wrongDigestName,
                          std::string& error) {
    const DevSigner signer(keyPath);
    if (!signer.IsOk()) {
        error = "cannot read the signing key " + keyPath;
        return false;
    }
    std::error_code code;
    for (const auto& item : std::filesystem::recursive_directory_iterator(folder, code)) {
        if (!item.is_regular_file())
            continue;
        const std::string name = std::filesystem::relative(item.path(), folder).generic_string();
        std::ifstream in(item.path(), std::ios::binary);
        const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        if (!in.good() && !in.eof()) {
            error = "cannot read " + item.path().string();
            return false;
        }
        const auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
        Entry entry;
        std::vector<uint8_t> packed;
        if (!CompressLzmaAlone(data, bytes.size(), packed)) {
            error = "cannot compress " + name;
            return false;
        }
        entry.packed.assign(packed.begin(), packed.end());
        entry.crc = static_cast<uint32_t>(crc32_z(0, data, bytes.size()));
        uint8_t digest[kWhirlpoolDigestSize];
        WhirlpoolDigest(data, bytes.size(), digest);
        if (name == wrongDigestName)
            digest[0] ^= 0x01;
        entry.signedHash = signer.SignDigestBase64(digest);
        files[name] = std::move(entry);
    }
    if (code) {
        error = "cannot list " + folder + ": " + code.message();
        return false;
    }
    return true;
}

std::string ClientFileSite::ConfigLines() const {
    std::string lines = "binary_count=" + std::to_string(files.size()) + "\n";
    unsigned index = 0;
    for (const auto& [name, entry] : files) {
        const std::string number = std::to_string(index);
        const std::string crc = index % 2 ? std::to_string(static_cast<int32_t>(entry.crc)) : std::to_string(entry.crc);
        lines += "download_name_" + number + "=" + name + "\n";
        lines += "download_crc_" + number + "=" + crc + "\n";
        lines += "download_hash_" + number + "=" + entry.signedHash + "\n";
        ++index;
    }
    return lines;
}

bool ClientFileSite::Body(const std::string& name, const std::string& lzmaFault, std::string& body) const {
    const auto file = files.find(name);
    if (file == files.end())
        return false;
    body = file->second.packed;
    if (lzmaFault == "corrupt" && body.size() > kHeaderSize)
        body[kHeaderSize] = static_cast<char>(0x80); // a range-coder stream starts with a zero byte
    else if (lzmaFault == "unstated-size")
        SetStatedSize(body, UINT64_MAX);
    else if (lzmaFault == "huge-size")
        SetStatedSize(body, 1ull << 62);
    else if (lzmaFault == "bad-properties")
        body[0] = static_cast<char>(225);
    else if (lzmaFault == "short-stream")
        body.resize(kHeaderSize + (body.size() - kHeaderSize) / 2);
    return true;
}
