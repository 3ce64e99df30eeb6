#pragma once
#include <string>

namespace kv {

// The machine's id in the layout of a Windows machine GUID (8-4-4-4-12 lower-case
// hexadecimal digits, 36 characters), read from the systemd machine-id file.

inline constexpr const char* kMachineIdPath = "/etc/machine-id";

// Reads the file at path; true and guid set when it holds exactly 32 hexadecimal
// digits, optionally followed by one line feed. Anything else leaves guid as it was.
bool ReadMachineId(const std::string& path, std::string& guid);

// Lays 32 hexadecimal digits out as a GUID text; false for any other input.
bool MachineIdToGuid(const std::string& digits, std::string& guid);

}  // namespace kv
