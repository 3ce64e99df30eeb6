#pragma once
#include <cstdint>
#include <string>

namespace kv {

// Bytes free for an unprivileged caller on the file system that holds the
// existing path; false when the system cannot tell.
bool FreeBytesForCaller(const std::string& path, uint64_t& bytes);

}  // namespace kv
