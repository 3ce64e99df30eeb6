#pragma once
#include <string>

namespace kv {

// A shared library loaded at run time. Only an absolute path is accepted, so
// what is loaded never depends on the working folder or the loader's search
// path. All symbols are bound at load time; the library is unloaded when the
// object goes.
class SharedLibrary {
public:
    SharedLibrary() = default;
    ~SharedLibrary();
    SharedLibrary(const SharedLibrary&) = delete;
    SharedLibrary& operator=(const SharedLibrary&) = delete;

    // Loads the library; false (with the loader's reason in error) when the
    // path is relative, missing, or not a loadable library.
    bool Open(const std::string& absolutePath, std::string* error = nullptr);
    // Loads a library the system has installed, by its soname, found as the
    // program's own linked libraries are; false (with the reason) otherwise.
    bool OpenInstalled(const std::string& soname, std::string* error = nullptr);
    bool IsOpen() const { return handle != nullptr; }
    // The address of an exported symbol; nullptr when the library lacks it.
    void* Symbol(const char* name) const;
    // Points entry at the exported function name; false when the library lacks it.
    template <typename Function>
    bool Bind(const char* name, Function& entry) const {
        entry = reinterpret_cast<Function>(Symbol(name));
        return entry != nullptr;
    }
    void Close();

private:
    bool Load(const std::string& name, std::string* error);

    void* handle = nullptr;
};

}  // namespace kv
