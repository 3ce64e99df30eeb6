/*
 * Forwards parsing to a privately owned store and exposes that same store, read-only, as the
 * configuration view.
 */
#include "launcher/config/ConfigDocument.h"

#include "launcher/config/ConfigStore.h"

namespace kv {

ConfigDocument::ConfigDocument() : store(std::make_unique<ConfigStore>()) {}

ConfigDocument::~ConfigDocument() = default;

void ConfigDocument::Parse(const uint8_t* body, size_t size) {
    store->Parse(body, size);
}

void ConfigDocument::Parse(const std::string& body) {
    store->Parse(body);
}

const ConfigView& ConfigDocument::View() const {
    return *store;
}

}  // namespace kv
