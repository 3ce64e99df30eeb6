#include "launcher/clientfiles/ClientFileSave.h"

#include <map>
#include <set>
#include <vector>

#include "launcher/clientfiles/ClientFileRules.h"
#include "launcher/clientfiles/ClientFileWriter.h"
#include "libs/files/FileSystem.h"
#include "libs/files/TempFile.h"
#include "libs/platform/FilePermissions.h"

namespace kv {

namespace {

constexpr std::string_view kTemporaryMark = ".partial-";

}  // namespace

std::string ClientFileTemporaryPattern(const std::string& path) {
    return path + std::string(kTemporaryMark) + "XXXXXX";
}

ClientFileSaveResult SaveClientFile(const std::string& path, const uint8_t* data, size_t size, bool executable) {
    // A file not committed is removed when the writer goes, so every failure
    // below leaves nothing behind.
    ClientFileWriter writer;
    ClientFileSaveResult result = writer.Open(path, executable);
    if (result.Saved())
        result = writer.Write(data, size);
    if (result.Saved())
        result = writer.Commit();
    return result;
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
