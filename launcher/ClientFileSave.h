#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

// Writing a verified client file: into a temporary file in the same folder, then
// renamed into place, so no half-written file ever stands under the real name and
// a running executable is replaced, not overwritten.
struct ClientFileSaveResult {
    int code = 0;  // 0 saved; else the fatal code: 9 not creatable, 16 short write, 11 not closable
    int error = 0; // errno of the failed call
};

ClientFileSaveResult SaveClientFile(const std::string& path, const uint8_t* data, size_t size, bool executable);

// Gives an existing file the execute bit wherever it has the read bit; errno or 0.
int MakeExecutable(const std::string& path);
