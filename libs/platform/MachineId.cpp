/*
 * Reads the 32-digit machine id and lays it out as a lower-case 8-4-4-4-12 GUID text.
 */
#include "libs/platform/MachineId.h"

#include <cctype>
#include <fstream>

namespace kv {

bool MachineIdToGuid(const std::string& digits, std::string& guid) {
    if (digits.size() != 32)
        return false;
    std::string out;
    out.reserve(36);
    for (size_t i = 0; i < digits.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(digits[i]);
        if (!std::isxdigit(c))
            return false;
        // A dash goes before digits 8, 12, 16 and 20: "0123456789ABCDEF0123456789abcdef" gives
        // "01234567-89ab-cdef-0123-456789abcdef".
        if (i == 8 || i == 12 || i == 16 || i == 20)
            out += '-';
        out += static_cast<char>(std::tolower(c));
    }
    // guid changes only after every digit has passed.
    guid = out;
    return true;
}

bool ReadMachineId(const std::string& path, std::string& guid) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    // One byte more than a valid file may hold, so a longer file is refused.
    char buffer[34];
    in.read(buffer, sizeof buffer);
    std::string text(buffer, static_cast<size_t>(in.gcount()));
    // Only a 33rd byte that is a line feed is dropped; any other 33rd byte, or a 34th, fails the
    // size check.
    if (text.size() == 33 && text.back() == '\n')
        text.pop_back();
    return MachineIdToGuid(text, guid);
}

}  // namespace kv
