#include "launcher/clientfiles/ClientFileSave.h"

#include <cerrno>
#include <map>
#include <set>
#include <vector>

#include "launcher/clientfiles/ClientFileRules.h"
#include "launcher/services/FatalCode.h"
#include "libs/files/FileSystem.h"
#include "libs/files/TempFile.h"
#include "libs/platform/FileDescriptor.h"
#include "libs/platform/FilePermissions.h"

namespace kv {

namespace {

constexpr uint32_t kPlainMode = 0644;
constexpr uint32_t kExecutableMode = 0755;
constexpr std::string_view kTemporaryMark = ".partial-";

int Failure(FatalCode code) {
    return static_cast<int>(code);
}

}  // namespace

ClientFileSaveResult SaveClientFile(const std::string& path, const uint8_t* data, size_t size, bool executable) {
    // A file not committed is removed when `file` goes, so every failure below
    // leaves nothing behind.
    ErrorPair pair;
    TempFile file(path, path + std::string(kTemporaryMark) + "XXXXXX", &pair);
    if (!file.IsOpen())
        return {Failure(FatalCode::CreateFile), pair.code};
    if (!SetDescriptorPermissions(file.Descriptor(), executable ? kExecutableMode : kPlainMode))
        return {Failure(FatalCode::CreateFile), errno};
    if (!file.WriteAll(std::string_view(reinterpret_cast<const char*>(data), size), &pair))
        return {Failure(FatalCode::ShortWrite), pair.code};
    // On disk before it carries the real name, so a crash never leaves an empty
    // file there.
    if (!file.Close(&pair))
        return {Failure(FatalCode::CloseFile), pair.code};
    if (!file.Commit(true, &pair))
        return {Failure(FatalCode::CreateFile), pair.code};
    return {};
}

int MakeExecutable(const std::string& path) {
    return AllowExecuteWhereReadable(path);
}

bool IsClientFileTemporaryName(std::string_view entryName, std::string_view fileName) {
    const size_t stem = fileName.size() + kTemporaryMark.size();
    return !fileName.empty() && entryName.size() > stem && entryName.starts_with(fileName) &&
           entryName.substr(fileName.size(), kTemporaryMark.size()) == kTemporaryMark &&
           IsUniqueNameSuffix(entryName.substr(stem));
}

size_t RemoveLeftoverClientFileSaves(const std::string& installFolder, const std::vector<std::string>& fileNames) {
    // One read per folder that holds client files, however many they are.
    std::map<std::string, std::set<std::string, std::less<>>> namesByFolder;
    for (const std::string& name : fileNames) {
        if (!IsSafeClientFileName(name))
            continue;
        const size_t slash = name.rfind('/');
        if (slash == std::string::npos)
            namesByFolder[""].insert(name);
        else
            namesByFolder[name.substr(0, slash)].insert(name.substr(slash + 1));
    }
    size_t removed = 0;
    for (const auto& folderNames : namesByFolder) {
        const auto& names = folderNames.second;  // named: clang 14 cannot capture a structured binding
        removed += RemoveFilesMatching(installFolder, folderNames.first, [&names](std::string_view entry) {
            const size_t mark = entry.rfind(kTemporaryMark);
            return mark != std::string_view::npos && names.contains(entry.substr(0, mark)) &&
                   IsClientFileTemporaryName(entry, entry.substr(0, mark));
        });
    }
    return removed;
}

}  // namespace kv
