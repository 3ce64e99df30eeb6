#pragma once
#include <cstddef>
#include <cstdint>

namespace kv {

// What the launch alone may do to the configuration document: replace it with
// the one the configuration server sent. Every other part reads it through
// ConfigView.
class ConfigWriter {
public:
    virtual ~ConfigWriter() = default;

    // Replaces the whole document with the one parsed from the Windows-1252 body.
    virtual void Parse(const uint8_t* body, size_t size) = 0;
};

}  // namespace kv
