/*
 * Holds one dlopen handle. Open and OpenInstalled check the form of the name, close any earlier
 * handle and share Load; Symbol looks names up in the current handle, and Close or the destructor
 * unload it.
 */
#include "libs/platform/SharedLibrary.h"

#include <dlfcn.h>

namespace kv {

SharedLibrary::~SharedLibrary() {
    Close();
}

bool SharedLibrary::Open(const std::string& absolutePath, std::string* error) {
    Close();
    // Only a leading slash is checked: "/x.so" passes, while "x.so" or an empty name fails before
    // dlopen is tried.
    if (absolutePath.empty() || absolutePath.front() != '/') {
        if (error)
            *error = "not an absolute path: " + absolutePath;
        return false;
    }
    return Load(absolutePath, error);
}

bool SharedLibrary::OpenInstalled(const std::string& soname, std::string* error) {
    Close();
    // dlopen takes a name with a slash as a path, so only bare names are passed on to the loader's
    // search.
    if (soname.empty() || soname.find('/') != std::string::npos) {
        if (error)
            *error = "not a library name: " + soname;
        return false;
    }
    return Load(soname, error);
}

bool SharedLibrary::Load(const std::string& name, std::string* error) {
    // RTLD_LOCAL: its symbols never satisfy another library's references.
    handle = dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr && error) {
        const char* reason = dlerror();
        *error = reason ? reason : "cannot load " + name;
    }
    return handle != nullptr;
}

void* SharedLibrary::Symbol(const char* name) const {
    return handle ? dlsym(handle, name) : nullptr;
}

void SharedLibrary::Close() {
    if (handle)
        dlclose(handle);
    handle = nullptr;
}

}  // namespace kv
