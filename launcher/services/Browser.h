#pragma once
#include <string>

namespace kv {

// Opens http and https addresses in the player's browser; anything else is
// ignored. Any thread.
class Browser {
public:
    virtual ~Browser() = default;
    virtual void Open(const std::string& url) = 0;
};

}  // namespace kv
