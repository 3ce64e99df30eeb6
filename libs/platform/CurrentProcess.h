#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace kv {

// The running process as the operating system knows it: its id, its working
// folder, and where its standard output goes.

// The process id (as ps shows it).
uint64_t CurrentProcessId();

// The working folder's absolute path; empty when the system cannot tell (it was
// removed, or the path is longer than 4095 bytes).
std::string WorkingFolder();

// Makes path the working folder: 0, or the errno of the failure.
int SetWorkingFolder(const std::string& path);

// The program's arguments as the bytes it was started with (program name
// first), whatever the locale; empty when the system cannot tell.
std::vector<std::string> StartArguments();

// True when standard output is a terminal (not a file, a pipe, or closed).
bool StandardOutputIsTerminal();

}  // namespace kv
