/*
 * Saves a client file by writing it to a uniquely named temporary file beside the target, syncing
 * it, and renaming it over the real name. Every failed step goes through Failure, which closes the
 * descriptor and removes the temporary file, so no partial file is left behind. MakeExecutable
 * adds execute bits to a file that already exists. IsClientFileTemporaryName and
 * RemoveLeftoverClientFileSaves find and delete temporary files that an interrupted save left in
 * the install folders.
 */
#include "launcher/ClientFileSave.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <map>
#include <set>
#include <vector>

#include "launcher/ClientFileRules.h"
#include "libs/files/FileSystem.h"
#include "libs/files/TempFile.h"

namespace {

constexpr mode_t kPlainMode = 0644;
constexpr mode_t kExecutableMode = 0755;
constexpr std::string_view kTemporaryMark = ".partial-";

// Closes the descriptor if one is still open, unlinks the temporary file and returns the code with
// the errno. The caller reads errno while building the arguments, so close and unlink cannot
// overwrite the value that is reported.
ClientFileSaveResult Failure(int code, int error, int fd, const std::string& temporary)
{
    if (fd >= 0)
        close(fd);
    unlink(temporary.c_str());
    return {code, error};
}

// Repeats partial writes until every byte is out and retries after EINTR. A write that returns
// zero sets errno to EIO, so the caller always has a real error to report.
bool WriteAll(int fd, const uint8_t* data, size_t size)
{
    while (size > 0) {
        const ssize_t written = write(fd, data, size);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0) {
            if (written == 0)
                errno = EIO;
            return false;
        }
        data += written;
        size -= static_cast<size_t>(written);
    }
    return true;
}

} // namespace

ClientFileSaveResult SaveClientFile(const std::string& path, const uint8_t* data, size_t size, bool executable)
{
    // For example, "bin/client" becomes "bin/client.partial-XXXXXX". mkostemp replaces the six X's
    // in place, so it needs a writable, NUL-terminated copy, and temporary is then set to the name
    // actually created.
    std::string temporary = path + std::string(kTemporaryMark) + "XXXXXX";
    std::vector<char> pattern(temporary.begin(), temporary.end());
    pattern.push_back('\0');
    const int fd = mkostemp(pattern.data(), O_CLOEXEC);
    temporary.assign(pattern.data());
    if (fd < 0)
        return {9, errno};
    // The mode is set explicitly because mkostemp creates the file with mode 0600.
    if (fchmod(fd, executable ? kExecutableMode : kPlainMode) != 0)
        return Failure(9, errno, fd, temporary);
    if (!WriteAll(fd, data, size))
        return Failure(16, errno, fd, temporary);
    // On disk before it carries the real name, so a crash never leaves an empty
    // file there.
    if (fdatasync(fd) != 0)
        return Failure(11, errno, fd, temporary);
    // Passes -1 so that Failure does not close a descriptor that close has already released.
    if (close(fd) != 0)
        return Failure(11, errno, -1, temporary);
    // The rename stays within one folder, so it replaces the old entry in one step.
    if (rename(temporary.c_str(), path.c_str()) != 0)
        return Failure(9, errno, -1, temporary);
    return {};
}

int MakeExecutable(const std::string& path)
{
    struct stat status;
    if (stat(path.c_str(), &status) != 0)
        return errno;
    const mode_t mode = status.st_mode & 07777;
    // Each read bit shifted right by two lands on the execute bit of the same class. For example,
    // 0640 gives 0440 >> 2 = 0110, so the result is 0750; chmod runs only when the mode changes.
    const mode_t wanted = mode | ((mode & 0444) >> 2);
    if (wanted != mode && chmod(path.c_str(), wanted) != 0)
        return errno;
    return 0;
}

bool IsClientFileTemporaryName(std::string_view entryName, std::string_view fileName)
{
    const size_t stem = fileName.size() + kTemporaryMark.size();
    // Matches only fileName, then ".partial-", then a non-empty suffix that IsUniqueNameSuffix
    // accepts. An empty fileName never matches.
    return !fileName.empty() && entryName.size() > stem && entryName.starts_with(fileName) &&
           entryName.substr(fileName.size(), kTemporaryMark.size()) == kTemporaryMark &&
           IsUniqueNameSuffix(entryName.substr(stem));
}

size_t RemoveLeftoverClientFileSaves(const std::string& installFolder, const std::vector<std::string>& fileNames)
{
    // One read per folder that holds client files, however many they are.
    std::map<std::string, std::set<std::string, std::less<>>> namesByFolder;
    for (const std::string& name : fileNames) {
        // Skips names that IsSafeClientFileName rejects and splits the others at the last slash,
        // so "data/pak0" is filed under folder "data" as "pak0", and a name without a slash goes
        // under "".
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
            // Takes the part before the last ".partial-" as the file name and deletes the entry
            // only when that name is one of this folder's names and the whole entry passes
            // IsClientFileTemporaryName. The total counts the removals across all folders.
            const size_t mark = entry.rfind(kTemporaryMark);
            return mark != std::string_view::npos && names.contains(entry.substr(0, mark)) &&
                   IsClientFileTemporaryName(entry, entry.substr(0, mark));
        });
    }
    return removed;
}
