/*
 * Finds the transfer program's path. A path set through Use wins, guarded by one mutex that both
 * calls share. Otherwise the search looks in the running executable's folder, first beside the
 * program, then in ../libexec/kelvane.
 */
#include "libs/http/TransferProgram.h"

#include <mutex>

#include "libs/files/FileSystem.h"
#include "libs/platform/ExecutableFile.h"

namespace kv {

namespace {

// Function statics: Use may come from another file's static initialiser.
std::mutex& ChosenMutex() {
    static std::mutex mutex;
    return mutex;
}

std::string& Chosen() {
    static std::string path;
    return path;
}

}  // namespace

std::string TransferProgram::Path(std::vector<std::string>* placesTried) {
    {
        std::lock_guard lock(ChosenMutex());
        // An empty chosen path counts as none set, so Use with an empty string brings the search
        // back.
        if (!Chosen().empty())
            return Chosen();
    }
    const std::string folder = ExecutableFolder();
    if (folder.empty())
        return {};
    // The first candidate that is a file is returned, and placesTried receives only the candidates
    // that were not files.
    for (const std::string& candidate : {folder + "/" + kName, folder + "/../libexec/kelvane/" + kName}) {
        if (IsFile(candidate))
            return candidate;
        if (placesTried)
            placesTried->push_back(candidate);
    }
    return {};
}

void TransferProgram::Use(const std::string& path) {
    std::lock_guard lock(ChosenMutex());
    Chosen() = path;
}

}  // namespace kv
