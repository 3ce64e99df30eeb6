#include "launcher/update/SetupFileSink.h"

#include "launcher/update/UpdateRules.h"
#include "libs/files/FileSystem.h"
#include "libs/files/Path.h"
#include "libs/files/TempFile.h"
#include "libs/platform/FileDescriptor.h"

#include <string_view>
#include <utility>

namespace kv {

namespace {

// Only the player may run or replace the setup program.
constexpr uint32_t kSetupPermissions = 0700;

}  // namespace

SetupFileSink::SetupFileSink(std::string path) : path(std::move(path)) {}

SetupFileSink::~SetupFileSink() = default;

bool SetupFileSink::Open() {
    if (file || failed)
        return !failed;
    if (!CreateDirectories(ParentPath(path))) {
        failed = true;
        return false;
    }
    // Written beside its place and renamed into it whole, so a cut-short write
    // never leaves a setup program that could be started.
    file = std::make_unique<TempFile>(path);
    failed = !file->IsOpen() || !SetDescriptorPermissions(file->Descriptor(), kSetupPermissions);
    return !failed;
}

bool SetupFileSink::BeginBody(int32_t responseCode, const std::string& contentType) {
    if (responseCode < 200 || responseCode > 299 || contentType != kSetupContentType)
        return false;  // dropped: the launch goes on with this launcher
    Open();
    return true;  // a failure ends the transfer at its first bytes
}

bool SetupFileSink::TakeBody(const uint8_t* data, size_t size) {
    if (failed || !file)
        return false;
    failed = !file->WriteAll(std::string_view(reinterpret_cast<const char*>(data), size));
    return !failed;
}

bool SetupFileSink::Commit() {
    if (!Open())
        return false;
    failed = !file->Commit(true);
    return !failed;
}

}  // namespace kv
