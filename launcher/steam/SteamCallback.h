#pragma once
#include <cstddef>
#include <cstdint>

namespace kv {

struct SteamEntryPoints;

// An object Steam's library would call back with a record of one callback id.
// The launcher never pumps Steam's callbacks, so registering is all that ever
// happens; Run is what a delivered record would do.
class SteamCallback {
public:
    explicit SteamCallback(int32_t id) : id(id) {}
    virtual ~SteamCallback() = default;
    SteamCallback(const SteamCallback&) = delete;
    SteamCallback& operator=(const SteamCallback&) = delete;

    int32_t Id() const { return id; }
    bool Registered() const { return registered; }
    void Register(const SteamEntryPoints& api);
    // Only a registered object is unregistered.
    void Unregister(const SteamEntryPoints& api);

    // A record Steam delivered; records shorter than expected are ignored.
    virtual void Run(const uint8_t* record, size_t size) = 0;

private:
    int32_t id;
    bool registered = false;
};

}  // namespace kv
