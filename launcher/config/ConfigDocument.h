#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "launcher/config/ConfigView.h"
#include "launcher/config/ConfigWriter.h"

namespace kv {

class ConfigStore;

// The configuration document as its owner holds it: the application makes one,
// hands its writer to the launch and its read-only view to every other part.
// The store behind it stays inside the configuration's folder.
class ConfigDocument : public ConfigWriter {
public:
    ConfigDocument();
    ~ConfigDocument() override;
    ConfigDocument(const ConfigDocument&) = delete;
    ConfigDocument& operator=(const ConfigDocument&) = delete;

    void Parse(const uint8_t* body, size_t size) override;
    void Parse(const std::string& body);

    const ConfigView& View() const;

private:
    std::unique_ptr<ConfigStore> store;
};

}  // namespace kv
