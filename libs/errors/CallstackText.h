#pragma once
#include "libs/errors/CallstackFrame.h"

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

namespace kv {

// The address of the program's main function, for the call-stack header; 0
// (nothing sets it) shows as 0.
extern constinit std::atomic<uint64_t> MainFunctionAddress;

// The lines of a call-stack text: the header naming the calling thread, padded
// with "-" to 79 characters, and a line feed;
void AppendCallstackHeader(std::string& out);
// the closing line of 79 characters, without a line feed;
void AppendCallstackFooter(std::string& out);
// the whole text: header, "| " and each frame's line, closing line.
void AppendCallstack(std::string& out, const std::vector<CallstackFrame>& frames);

}  // namespace kv
