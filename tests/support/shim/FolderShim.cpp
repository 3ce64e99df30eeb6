// Loaded into a program under test with LD_PRELOAD, it makes one folder behave
// like the file systems players install games to, for the files under it
// (KV_SHIM_FOLDER, an absolute path without links):
//
//   KV_SHIM_FILE_MODE=755   every new file gets this mode, and a change to any
//                           other mode fails with EPERM (vfat and exFAT with
//                           their masks fixed at mount time)
//   KV_SHIM_NO_LOCKS=1      record locks fail with ENOLCK (a network folder
//                           without a lock manager)
//   KV_SHIM_NO_MAPPING=1    a shared mapping of a file fails with ENODEV (a
//                           FUSE or network folder that cannot map files)
//
// The system calls themselves are made through the next definition
// (the C library's); files elsewhere are left alone.
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

template <typename Function>
Function Next(const char* name) {
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

bool UnderFolder(const std::string& path) {
    const char* folder = std::getenv("KV_SHIM_FOLDER");
    if (folder == nullptr || folder[0] == '\0')
        return false;
    const size_t length = std::strlen(folder);
    return path.size() > length && path.compare(0, length, folder) == 0 && path[length] == '/';
}

bool DescriptorUnderFolder(int descriptor) {
    char target[4096];
    const std::string link = "/proc/self/fd/" + std::to_string(descriptor);
    const ssize_t length = readlink(link.c_str(), target, sizeof target - 1);
    return length > 0 && UnderFolder(std::string(target, static_cast<size_t>(length)));
}

// The fixed mode, or -1 when modes are left alone.
long FixedMode() {
    const char* mode = std::getenv("KV_SHIM_FILE_MODE");
    return mode != nullptr && mode[0] != '\0' ? std::strtol(mode, nullptr, 8) : -1;
}

bool LocksRefused() {
    const char* refused = std::getenv("KV_SHIM_NO_LOCKS");
    return refused != nullptr && std::strcmp(refused, "1") == 0;
}

bool MappingRefused() {
    const char* refused = std::getenv("KV_SHIM_NO_MAPPING");
    return refused != nullptr && std::strcmp(refused, "1") == 0;
}

bool IsLockCommand(int command) {
    return command == F_SETLK || command == F_SETLKW || command == F_GETLK || command == F_OFD_SETLK ||
           command == F_OFD_SETLKW || command == F_OFD_GETLK;
}

// A mode change the fixed mode refuses, for a file now of the given mode.
bool ModeChangeRefused(mode_t wanted, mode_t current) {
    return FixedMode() >= 0 && (wanted & 07777) != (current & 07777);
}

int Refuse(int error) {
    errno = error;
    return -1;
}

int GiveFixedMode(int descriptor) {
    const long mode = FixedMode();
    if (descriptor >= 0 && mode >= 0 && DescriptorUnderFolder(descriptor)) {
        static const auto next = Next<int (*)(int, mode_t)>("fchmod");
        next(descriptor, static_cast<mode_t>(mode));
    }
    return descriptor;
}

using MapFunction = void* (*)(void*, size_t, int, int, int, off_t);

void* Map(MapFunction next, void* address, size_t length, int protection, int flags, int descriptor, off_t offset) {
    if ((flags & MAP_SHARED) != 0 && descriptor >= 0 && MappingRefused() && DescriptorUnderFolder(descriptor)) {
        errno = ENODEV;
        return MAP_FAILED;
    }
    return next(address, length, protection, flags, descriptor, offset);
}

using ControlFunction = int (*)(int, int, ...);

int Control(ControlFunction next, int descriptor, int command, void* argument) {
    if (IsLockCommand(command) && LocksRefused() && DescriptorUnderFolder(descriptor))
        return Refuse(ENOLCK);
    return next(descriptor, command, argument);
}

}  // namespace

extern "C" {

int fchmod(int descriptor, mode_t mode) {
    static const auto next = Next<int (*)(int, mode_t)>("fchmod");
    struct stat status {};
    if (DescriptorUnderFolder(descriptor) && fstat(descriptor, &status) == 0 && ModeChangeRefused(mode, status.st_mode))
        return Refuse(EPERM);
    return next(descriptor, mode);
}

int chmod(const char* path, mode_t mode) {
    static const auto next = Next<int (*)(const char*, mode_t)>("chmod");
    struct stat status {};
    if (UnderFolder(path) && stat(path, &status) == 0 && ModeChangeRefused(mode, status.st_mode))
        return Refuse(EPERM);
    return next(path, mode);
}

int mkostemps(char* pattern, int suffixLength, int flags) {
    static const auto next = Next<int (*)(char*, int, int)>("mkostemps");
    return GiveFixedMode(next(pattern, suffixLength, flags));
}

int fcntl(int descriptor, int command, ...) {
    va_list arguments;
    va_start(arguments, command);
    void* argument = va_arg(arguments, void*);
    va_end(arguments);
    static const auto next = Next<ControlFunction>("fcntl");
    return Control(next, descriptor, command, argument);
}

int fcntl64(int descriptor, int command, ...) {
    va_list arguments;
    va_start(arguments, command);
    void* argument = va_arg(arguments, void*);
    va_end(arguments);
    static const auto next = Next<ControlFunction>("fcntl64");
    return Control(next, descriptor, command, argument);
}

void* mmap(void* address, size_t length, int protection, int flags, int descriptor, off_t offset) {
    static const auto next = Next<MapFunction>("mmap");
    return Map(next, address, length, protection, flags, descriptor, offset);
}

void* mmap64(void* address, size_t length, int protection, int flags, int descriptor, off_t offset) {
    static const auto next = Next<MapFunction>("mmap64");
    return Map(next, address, length, protection, flags, descriptor, offset);
}

}  // extern "C"
