/*
 * Wraps one descriptor together with the path it came from. Each operation forwards to a platform
 * descriptor call and reports a failure as {errno, 0} through ReportErrnoOnFailure.
 */
#include "libs/files/File.h"

#include <utility>

namespace kv {

File::File(std::string path, int flags, ErrorPair* pair) : path(std::move(path)) {
    // Cleared first, so a success leaves no earlier error in the pair.
    Report(pair, {});
    descriptor = OpenRegularFile(this->path, flags);
    ReportErrnoOnFailure(descriptor >= 0, pair);
}

File::~File() {
    Close();
}

// The source is left at -1, so its destructor closes nothing.
File::File(File&& other) noexcept : descriptor(std::exchange(other.descriptor, -1)), path(std::move(other.path)) {}

File& File::operator=(File&& other) noexcept {
    if (this != &other) {
        // The descriptor held so far is closed before another one is taken over, so it is not
        // lost.
        Close();
        descriptor = std::exchange(other.descriptor, -1);
        path = std::move(other.path);
    }
    return *this;
}

bool File::Open(ErrorPair* pair) {
    Report(pair, {});
    Close();
    descriptor = OpenRegularFile(path, kOpenReOpen);
    return ReportErrnoOnFailure(descriptor >= 0, pair);
}

bool File::Close(ErrorPair* pair) {
    if (descriptor < 0)
        return true;
    // The field becomes -1 before the close runs, so even a failed close is not tried again by the
    // destructor.
    return ReportErrnoOnFailure(CloseDescriptor(std::exchange(descriptor, -1)), pair);
}

int64_t File::Read(void* buffer, size_t size, ErrorPair* pair) {
    int64_t count = ReadSomeBytes(descriptor, buffer, size);
    ReportErrnoOnFailure(count >= 0, pair);
    return count;
}

bool File::WriteAll(std::string_view bytes, ErrorPair* pair) {
    return ReportErrnoOnFailure(WriteAllBytes(descriptor, bytes.data(), bytes.size()), pair);
}

bool File::Seek(int64_t offset, ErrorPair* pair) {
    return ReportErrnoOnFailure(SeekDescriptor(descriptor, offset), pair);
}

bool File::Size(int64_t& size, ErrorPair* pair) {
    return ReportErrnoOnFailure(DescriptorSize(descriptor, size), pair);
}

}  // namespace kv
