#pragma once
#include <cstdint>
#include <map>
#include <string>

namespace kv {

// Rich-presence keys and game-state words by number; the launcher uses only
// kIdKey.
class RichPresenceTable {
public:
    static constexpr int32_t kIdKey = 6;

    RichPresenceTable();
    // The entry's text; empty for a number not in the table.
    std::string Text(int32_t number) const;
    size_t Size() const { return entries.size(); }

private:
    std::map<int32_t, std::string> entries;
};

}  // namespace kv
