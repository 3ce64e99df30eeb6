#pragma once
#include <cstdint>
#include <vector>

#include "launcher/services/ClientPositionStore.h"

namespace kv {

// The client's window record kept in memory (UI thread).
class MemoryPositions : public ClientPositionStore {
public:
    std::vector<uint8_t> Load() override { return record; }
    void Store(const std::vector<uint8_t>& stored) override { record = stored; }

    std::vector<uint8_t> record;
};

}  // namespace kv
