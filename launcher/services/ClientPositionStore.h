#pragma once
#include <cstdint>
#include <vector>

namespace kv {

// Where the client's window record is kept between runs (UI thread).
class ClientPositionStore {
public:
    virtual ~ClientPositionStore() = default;
    // The stored record; empty when there is none.
    virtual std::vector<uint8_t> Load() = 0;
    virtual void Store(const std::vector<uint8_t>& record) = 0;
};

}  // namespace kv
