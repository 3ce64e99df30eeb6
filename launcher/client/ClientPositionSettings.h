#pragma once
#include <cstdint>
#include <vector>

#include "launcher/services/ClientPositionStore.h"

namespace kv {

// The client's window record in the UI library's configuration (the current
// wxConfigBase): "client_position", as base64 text. When there is none the
// record is made from the older launcher's frame values, and not stored.
class ClientPositionSettings : public ClientPositionStore {
public:
    std::vector<uint8_t> Load() override;
    void Store(const std::vector<uint8_t>& record) override;

private:
    // Empty when absent or undecodable.
    static std::vector<uint8_t> StoredRecord();
    // The 34-byte record of the frame values; empty unless all seven exist.
    static std::vector<uint8_t> LegacyRecord();
};

}  // namespace kv
