#pragma once
#include <cstdint>

namespace kv {

// Memory for a stream's whole output, which an LzmaStreamDecoder can expand
// into in place: its window is then the output itself (the last bytes
// written), so it needs no window of its own, whatever the dictionary size.
// A file-backed mapping of the output file is the usual kind: the window's
// pages are the file's, not the process's private memory.
class LzmaOutputSpace {
public:
    virtual ~LzmaOutputSpace() = default;
    // Once the header states a size of at least one byte: the address of the
    // output's first byte, which stays valid for size bytes until the decoder
    // is done; or null to have the decoder keep a window of its own instead.
    virtual uint8_t* Open(uint64_t size) = 0;
    // The bytes before position are written and the decoder goes on at
    // position: the end of the bytes it may write now (beyond position, at
    // most the size), or position itself to stop the decoding (as when the
    // output refuses a run).
    virtual uint64_t Extend(uint64_t position) = 0;
};

}  // namespace kv
