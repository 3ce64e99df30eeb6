/*
 * Packs every regular file under a folder to LZMA-alone on worker threads, through the xz program
 * or the built-in encoder, and takes each file's CRC-32 and Whirlpool digest; each digest is then
 * signed with the development key. Entries are kept by generic relative path, so ConfigLines
 * numbers them in name order. Body serves a copy of the packed bytes, spoiled as a fault name
 * asks.
 */
#include "tools/standin-server/ClientFileSite.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>
#include <vector>

#include "libs/hash/Whirlpool.h"
#include "libs/lzma/LzmaCompressor.h"
#include "tools/dev-signer/DevSigner.h"

namespace kv {

namespace {

// LZMA-alone header: one properties byte, four dictionary-size bytes, then eight uncompressed-size
// bytes at offsets 5-12.
constexpr size_t kHeaderSize = 13;

// Little-endian: a size of 300 puts 0x2C at offset 5, 0x01 at offset 6 and zeros after.
void SetStatedSize(std::string& packed, uint64_t size) {
    for (int i = 0; i < 8; ++i)
        packed[5 + i] = static_cast<char>(size >> (8 * i));
}

// xz writes the size as not stated and ends the stream with an end mark; the
// caller states the size.
bool PackWithXz(const std::filesystem::path& path, int preset, std::string& packed) {
    // Each ' becomes '\'' (close, escaped quote, reopen), so a'b becomes 'a'\''b' and the shell
    // passes the path unchanged.
    std::string quoted = "'";
    for (char c : path.string())
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    // -T1 keeps each xz single-threaded, as Load already runs one pack per core; -- stops a path
    // with a leading dash being read as a flag.
    const std::string command = "xz --format=lzma -T1 -" + std::to_string(preset) + " -c -- " + quoted + "'";
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr)
        return false;
    packed.clear();
    char buffer[65536];
    for (size_t count; (count = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
        packed.append(buffer, count);
    return pclose(pipe) == 0;
}

}  // namespace

bool ClientFileSite::IsLzmaFault(const std::string& fault) {
    return fault.empty() || fault == "corrupt" || fault == "unstated-size" || fault == "huge-size" ||
           fault == "bad-properties" || fault == "short-stream" || fault == "huge-dictionary" ||
           fault == "changing-dictionary";
}

bool ClientFileSite::Load(const std::string& folder, const std::string& keyPath, const std::string& wrongDigestName,
                          int xzPreset, std::string& error) {
    // Checked first, so a missing key fails before any packing.
    const DevSigner signer(keyPath);
    if (!signer.IsOk()) {
        error = "cannot read the signing key " + keyPath;
        return false;
    }
    std::vector<std::pair<std::string, std::filesystem::path>> found;
    std::error_code code;
    for (const auto& item : std::filesystem::recursive_directory_iterator(folder, code)) {
        if (item.is_regular_file())
            found.emplace_back(std::filesystem::relative(item.path(), folder).generic_string(), item.path());
    }
    if (code) {
        error = "cannot list " + folder + ": " + code.message();
        return false;
    }
    // Packing is slow: the files are packed side by side, one per core; the
    // key signs one digest at a time afterwards.
    std::vector<std::string> errors(found.size());
    std::vector<Entry> entries(found.size());
    std::vector<std::array<uint8_t, kWhirlpoolDigestSize>> digests(found.size());
    std::atomic<size_t> next{0};
    // The atomic counter hands each index to one worker only, and each worker writes only its own
    // slots, so no lock is needed.
    auto work = [&] {
        for (size_t i = next++; i < found.size(); i = next++)
            errors[i] = Pack(found[i].second, xzPreset, entries[i], digests[i].data());
    };
    std::vector<std::thread> workers;
    // At least one worker, and never more than there are files; with no files, Load succeeds
    // serving nothing.
    const size_t count = std::min<size_t>(found.size(), std::max(1u, std::thread::hardware_concurrency()));
    for (size_t i = 0; i < count; ++i)
        workers.emplace_back(work);
    for (std::thread& worker : workers)
        worker.join();
    for (size_t i = 0; i < found.size(); ++i) {
        if (!errors[i].empty()) {
            error = errors[i];
            return false;
        }
        if (found[i].first == wrongDigestName)
            digests[i][0] ^= 0x01;
        entries[i].signedHash = signer.SignDigestBase64(digests[i].data());
        files[found[i].first] = std::move(entries[i]);
    }
    return true;
}

std::string ClientFileSite::Pack(const std::filesystem::path& path, int xzPreset, Entry& entry, uint8_t* digest) {
    std::ifstream in(path, std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    // Reading to the end sets eofbit; a file that cannot be opened sets failbit without it.
    if (!in.good() && !in.eof())
        return "cannot read " + path.string();
    const auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
    if (xzPreset >= 0) {
        // xz reads the file again by its path; output shorter than a header fails, as
        // SetStatedSize writes up to offset 12.
        if (!PackWithXz(path, xzPreset, entry.packed) || entry.packed.size() < kHeaderSize)
            return "xz cannot compress " + path.string();
        SetStatedSize(entry.packed, bytes.size());
    } else {
        std::vector<uint8_t> packed;
        if (!CompressLzmaAlone(data, bytes.size(), packed))
            return "cannot compress " + path.string();
        entry.packed.assign(packed.begin(), packed.end());
    }
    entry.crc = static_cast<uint32_t>(crc32_z(0, data, bytes.size()));
    WhirlpoolDigest(data, bytes.size(), digest);
    return "";
}

std::string ClientFileSite::ConfigLines() const {
    std::string lines = "binary_count=" + std::to_string(files.size()) + "\n";
    unsigned index = 0;
    for (const auto& [name, entry] : files) {
        const std::string number = std::to_string(index);
        // For example, CRC 0xFFFFFFFF prints as 4294967295 at index 0 and as -1 at index 1.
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
    // Faults spoil this copy only; a name not handled below, changing-dictionary among them,
    // serves the body unchanged.
    body = file->second.packed;
    // For short-stream, a 113-byte body keeps its 13 header bytes plus half of the other 100, 63
    // bytes in all; unstated-size writes the all-0xFF unknown-size mark.
    if (lzmaFault == "corrupt" && body.size() > kHeaderSize)
        body[kHeaderSize] = static_cast<char>(0x80);  // a range-coder stream starts with a zero byte
    else if (lzmaFault == "unstated-size")
        SetStatedSize(body, UINT64_MAX);
    else if (lzmaFault == "huge-size")
        SetStatedSize(body, 1ull << 62);
    else if (lzmaFault == "bad-properties")
        body[0] = static_cast<char>(225);
    else if (lzmaFault == "short-stream")
        body.resize(kHeaderSize + (body.size() - kHeaderSize) / 2);
    else if (lzmaFault == "huge-dictionary" && body.size() >= kHeaderSize)
        std::fill(body.begin() + 1, body.begin() + 5, static_cast<char>(0xFF));  // a 4 GiB dictionary
    return true;
}

}  // namespace kv
