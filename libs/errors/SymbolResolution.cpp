#include "libs/errors/SymbolResolution.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>
#include <thread>

#include "BuildConfig.h"

#include "libs/errors/SourcePath.h"
#include "libs/errors/SymbolName.h"
#include "libs/platform/SymbolLookup.h"

namespace kv {

namespace {

// Long enough for a first lookup of a large program, short enough that a
// crash never hangs on a thread that will not come back.
constexpr std::chrono::seconds kCacheWait{5};

// The same address resolves differently as an instruction and as a return address.
constexpr uint64_t kInstructionKey = uint64_t{1} << 63;

template <size_t N>
void CopyText(char (&target)[N], std::string_view text) {
    const size_t length = text.size() < N - 1 ? text.size() : N - 1;
    std::memcpy(target, text.data(), length);
    target[length] = '\0';
}

std::string_view FileNameOf(const char* path) {
    std::string_view text(path);
    const size_t cut = text.find_last_of("/\\:");
    return cut == std::string_view::npos ? text : text.substr(cut + 1);
}

void FillName(const SymbolDetails& details, CallstackFrame& frame) {
    const char* symbol = details.symbolName[0] ? details.symbolName : details.functionName;
    if (symbol[0] != '\0')
        CopyText(frame.name, ReadableSymbolName(symbol));
}

// Our own objects name their sources relative to the build folder (the
// compiler was handed "../libs/..."); other modules' relative names stay.
std::string FromBuildFolder(const char* file) {
    if (file[0] == '/')
        return file;
    std::error_code error;
    const std::filesystem::path joined = (std::filesystem::path(KV_BINARY_DIR) / file).lexically_normal();
    return std::filesystem::exists(joined, error) ? joined.string() : std::string(file);
}

void FillFile(const SymbolDetails& details, CallstackFrame& frame) {
    if (details.sourceFile[0] != '\0') {
        char path[sizeof details.sourceFile];
        std::snprintf(path, sizeof path, "%s", FromBuildFolder(details.sourceFile).c_str());
        ShortenSourcePath(path, sizeof path);
        CopyText(frame.file, path);
    } else if (details.modulePath[0] != '\0') {
        CopyText(frame.file, FileNameOf(details.modulePath));
    } else {
        CopyText(frame.file, "?");
    }
}

}  // namespace

SymbolCache& GetSymbolCache() {
    static SymbolCache cache;
    return cache;
}

// The cache's lock, waited for at most kCacheWait. Polled with try_lock: the
// timed lock's pthread_mutex_clocklock is invisible to GCC 12's
// ThreadSanitizer, which then reports every unlock as a misuse.
static std::unique_lock<std::recursive_mutex> LockCache(SymbolCache& cache) {
    std::unique_lock lock(cache.mutex, std::try_to_lock);
    const auto deadline = std::chrono::steady_clock::now() + kCacheWait;
    while (!lock.owns_lock() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        lock.try_lock();
    }
    return lock;
}

std::vector<CallstackListener>& CallstackListeners() {
    static std::vector<CallstackListener> listeners;
    return listeners;
}

void ResolveFrame(uint64_t address, bool returnAddress, CallstackFrame& frame) {
    frame = CallstackFrame{};
    frame.address = address;
    // The symbol source serves one caller at a time.
    std::unique_lock lock = LockCache(GetSymbolCache());
    if (!lock.owns_lock())
        return;
    SymbolDetails details;
    const bool found = SymbolLookup::Find(returnAddress ? address - 1 : address, details);
    FillName(details, frame);
    if (found && details.moduleBase != 0) {
        frame.address = address - details.moduleBase;
        // An unknown start stays 0, so no offset into the function is shown.
        if (details.symbolStart != 0 && details.symbolStart >= details.moduleBase)
            frame.symbolStart = details.symbolStart - details.moduleBase;
    }
    FillFile(details, frame);
    frame.line = details.sourceFile[0] ? details.line : 0;
}

void ResolveBackTrace(std::vector<CallstackFrame>& frames, const BackTrace& backTrace) {
    SymbolCache& cache = GetSymbolCache();
    const size_t count = backTrace.count > 0 ? static_cast<size_t>(backTrace.count) : 0;
    frames.assign(count, CallstackFrame{});
    std::unique_lock lock = LockCache(cache);
    for (size_t i = 0; i < count; ++i) {
        const uint64_t address = backTrace.addresses[i];
        frames[i].address = address;
        if (address == 0 || !lock.owns_lock())
            continue;
        const bool instruction = i == 0 && backTrace.firstIsInstruction;
        const uint64_t key = address | (instruction ? kInstructionKey : 0);
        if (auto cached = cache.frames.find(key); cached != cache.frames.end()) {
            frames[i] = cached->second;
            continue;
        }
        ResolveFrame(address, !instruction, frames[i]);
        CopyText(frames[i].name, SimplifySymbolName(frames[i].name));
        cache.frames.emplace(key, frames[i]);
    }
    TrimCallstackAtMain(frames);
}

void TrimCallstackAtMain(std::vector<CallstackFrame>& frames) {
    for (size_t i = 0; i < frames.size(); ++i) {
        const std::string_view name(frames[i].name);
        if (name == "_main" || name == "main" || name == "WinMain" || name == "DllMain") {
            frames.resize(i);
            break;
        }
    }
    for (const CallstackListener& listener : CallstackListeners())
        listener(frames);
}

}  // namespace kv
