/*
 * Creates a uniquely named file beside a target, writes it, and moves it onto the target only
 * through Commit. The object's state is a descriptor (-1 when closed) and tempPath (empty when
 * there is nothing left to remove). WriteAll and Close work on the descriptor, Commit closes and
 * then renames, and Discard (also run by the destructor) closes and removes whatever was not
 * committed. Leftovers from interrupted writes are found again by their ".NAME.XXXXXX" shape.
 */
#include "libs/files/TempFile.h"

#include <cerrno>
#include <string_view>
#include <utility>

#include "libs/files/FileSystem.h"
#include "libs/files/Path.h"
#include "libs/platform/FileDescriptor.h"
#include "libs/platform/PathEntry.h"

namespace kv {

namespace {

// Keeps the temporary name within the 255 bytes a name may have.
constexpr size_t kMaxNameStem = 200;

// Besides being the placeholder the unique part replaces, its length is the suffix length
// IsTempFileNameFor and IsUniqueNameSuffix check.
constexpr std::string_view kUniqueSuffix = "XXXXXX";

// "save.dat" gives ".save.dat."; with the six-byte suffix the longest name is 1 + 200 + 1 + 6 =
// 208 bytes. IsTempFileNameFor uses the same truncation, so leftovers of long names still match.
std::string TempName(std::string_view targetName) {
    // Appended piece by piece: GCC 12 at -O3 warns falsely (-Wrestrict) on "." + std::string(...).
    std::string_view stem = targetName.substr(0, kMaxNameStem);
    std::string name;
    // Two extra bytes for the two dots.
    name.reserve(stem.size() + 2);
    name += '.';
    name += stem;
    name += '.';
    return name;
}

// "/home/a/save.dat" gives "/home/a/.save.dat.XXXXXX"; a path with no slash gives
// ".save.dat.XXXXXX" in the current folder.
std::string TempPattern(const std::string& targetPath) {
    size_t slash = targetPath.find_last_of('/');
    std::string folder = slash == std::string::npos ? std::string() : targetPath.substr(0, slash + 1);
    std::string name = slash == std::string::npos ? targetPath : targetPath.substr(slash + 1);
    return folder + TempName(name) + std::string(kUniqueSuffix);
}

}  // namespace

TempFile::TempFile(std::string targetPath, ErrorPair* pair)
    : targetPath(std::move(targetPath)), tempPath(TempPattern(this->targetPath)) {
    Create(pair);
}

TempFile::TempFile(std::string targetPath, std::string tempPattern, ErrorPair* pair)
    : targetPath(std::move(targetPath)), tempPath(std::move(tempPattern)) {
    Create(pair);
}

void TempFile::Create(ErrorPair* pair) {
    Report(pair, {});
    descriptor = CreateUniqueFile(tempPath);
    // On failure the pattern path is cleared so Discard never removes a file that this object did
    // not create.
    if (!ReportErrnoOnFailure(descriptor >= 0, pair))
        tempPath.clear();
}

TempFile::~TempFile() {
    Discard();
}

// Each field is reset before it is acted on, so a second Discard does nothing.
void TempFile::Discard() {
    if (descriptor >= 0)
        CloseDescriptor(std::exchange(descriptor, -1));
    if (!tempPath.empty())
        RemoveEntry(std::exchange(tempPath, std::string()));
}

bool TempFile::WriteAll(std::string_view bytes, ErrorPair* pair) {
    return ReportErrnoOnFailure(WriteAllBytes(descriptor, bytes.data(), bytes.size()), pair);
}

bool TempFile::Close(ErrorPair* pair) {
    if (descriptor < 0) {
        Report(pair, ErrorPair::FromErrno(EBADF));
        return false;
    }
    // Flushing before the close puts the data on disk before any rename. If the flush fails, the
    // descriptor is still open and Discard closes it.
    bool closed = FlushDescriptor(descriptor) && CloseDescriptor(std::exchange(descriptor, -1));
    if (!ReportErrnoOnFailure(closed, pair))
        Discard();
    return closed;
}

// An empty tempPath means creation failed or the file was already committed or discarded. A failed
// Close has already discarded the file.
bool TempFile::Commit(bool replace, ErrorPair* pair) {
    if (tempPath.empty()) {
        Report(pair, ErrorPair::FromErrno(EBADF));
        return false;
    }
    if (descriptor >= 0 && !Close(pair))
        return false;
    bool renamed = replace ? RenameReplacing(tempPath, targetPath) : RenameNoReplace(tempPath, targetPath);
    if (!ReportErrnoOnFailure(renamed, pair)) {
        Discard();
        return false;
    }
    // With tempPath empty, the destructor has nothing to remove.
    tempPath.clear();
    return true;
}

// The old file's access is copied before writing and the rename comes last. Any false stops the
// chain, and the destructor then removes the temporary file.
bool WriteFileReplacing(const std::string& path, std::string_view bytes, ErrorPair* pair) {
    TempFile file(path, pair);
    return file.IsOpen() && ReportErrnoOnFailure(CopyAccessOf(path, file.Descriptor()), pair) &&
           file.WriteAll(bytes, pair) && file.Commit(true, pair);
}

// "a9Zk0Q" is accepted; "ab-cde" and any text not six bytes long are not.
bool IsUniqueNameSuffix(std::string_view text) {
    if (text.size() != kUniqueSuffix.size())
        return false;
    for (char c : text) {
        bool letterOrDigit = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        if (!letterOrDigit)
            return false;
    }
    return true;
}

bool IsTempFileNameFor(std::string_view name, std::string_view targetName) {
    std::string stem = TempName(targetName);
    // For target "save.dat", ".save.dat.a1B2c3" matches and ".save.dat.tmp" does not. An empty
    // target name never matches.
    return !targetName.empty() && name.size() == stem.size() + kUniqueSuffix.size() && name.starts_with(stem) &&
           IsUniqueNameSuffix(name.substr(stem.size()));
}

size_t RemoveLeftoverTempFiles(const std::string& targetPath) {
    const std::string folder = ParentPath(targetPath);
    // With no slash, rfind gives npos, and npos + 1 wraps to 0.
    const std::string name = targetPath.substr(targetPath.rfind('/') + 1);  // the whole path when it has no folder
    // An empty folder is searched as the current one.
    return RemoveFilesMatching(folder.empty() ? "." : folder, {},
                               [&name](std::string_view entry) { return IsTempFileNameFor(entry, name); });
}

}  // namespace kv
