#pragma once

namespace kv {

// Under a file-size limit (ulimit -f) a write past it raises SIGXFSZ, whose
// default action ends the process on the spot. Ignored, the write fails with
// EFBIG instead, and the writer reports it as it reports a full disk.
// Programs started later get the default action back (ChildProcess resets
// every signal).
void IgnoreFileSizeLimitSignal();

}  // namespace kv
