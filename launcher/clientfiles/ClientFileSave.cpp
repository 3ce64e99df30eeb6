#include "launcher/clientfiles/ClientFileSave.h"

#include <chrono>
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
// On a folder without locks a save under way cannot be told from a leftover
// by its lock, but by its age: its writer changes it as the body arrives, and
// a transfer that brings nothing for a minute fails. One left unchanged for a
// day is nobody's work any more.
constexpr std::chrono::hours kLocklessLeftoverAge{24};
constexpr size_t kNameMax = 255;  // bytes of one name on Linux file systems
constexpr size_t kStemMax = kNameMax - kTemporaryMark.size() - 6;

// The file name as its temporary name begins: whole when it fits, else cut
// before a UTF-8 continuation byte never falls at the cut.
std::string_view TemporaryStem(std::string_view fileName) {
    if (fileName.size() <= kStemMax)
        return fileName;
    size_t cut = kStemMax;
    while (cut > 0 && (static_cast<unsigned char>(fileName[cut]) & 0xC0) == 0x80)
        --cut;
    return fileName.substr(0, cut);
}

// The client files of one folder: their names, and the stems their temporary
// names begin with.
struct FolderNames {
    std::set<std::string, std::less<>> listed;
    std::set<std::string, std::less<>> stems;
};

}  // namespace

std::string ClientFileTemporaryPattern(const std::string& path) {
    const size_t slash = path.rfind('/');
    const size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    const std::string_view name = std::string_view(path).substr(nameStart);
    return path.substr(0, nameStart) + std::string(TemporaryStem(name)) + std::string(kTemporaryMark) + "XXXXXX";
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
    const std::string_view stem = TemporaryStem(fileName);
    const size_t unique = stem.size() + kTemporaryMark.size();
    return !fileName.empty() && entryName.size() > unique && entryName.starts_with(stem) &&
           entryName.substr(stem.size(), kTemporaryMark.size()) == kTemporaryMark &&
           IsUniqueNameSuffix(entryName.substr(unique));
}

size_t RemoveLeftoverClientFileSaves(const std::string& installFolder, const std::vector<std::string>& fileNames,
                                     bool alone) {
    // One read per folder that holds client files, however many they are.
    std::map<std::string, FolderNames> namesByFolder;
    for (const std::string& name : fileNames) {
        if (!IsSafeClientFileName(name))
            continue;
        const size_t slash = name.rfind('/');
        FolderNames& names = namesByFolder[slash == std::string::npos ? std::string() : name.substr(0, slash)];
        const std::string_view file = std::string_view(name).substr(slash == std::string::npos ? 0 : slash + 1);
        names.listed.insert(std::string(file));
        // Kept by the stem their temporary names begin with.
        names.stems.insert(std::string(TemporaryStem(file)));
    }
    size_t removed = 0;
    for (const auto& folderNames : namesByFolder) {
        const FolderNames& names = folderNames.second;  // named: clang 14 cannot capture a structured binding
        removed += RemoveUnlockedFilesMatching(
            installFolder, folderNames.first,
            [&names](std::string_view entry) {
                // A client file may itself have a name of the temporary form.
                if (names.listed.contains(entry))
                    return false;
                const size_t mark = entry.rfind(kTemporaryMark);
                return mark != std::string_view::npos && names.stems.contains(entry.substr(0, mark)) &&
                       IsUniqueNameSuffix(entry.substr(mark + kTemporaryMark.size()));
            },
            kClientFileLockByte, alone ? LocklessFile{} : LocklessFile{kLocklessLeftoverAge});
    }
    return removed;
}

}  // namespace kv
