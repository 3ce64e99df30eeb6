#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

#include "launcher/config/ConfigView.h"
#include "launcher/config/ConfigWriter.h"

namespace kv {

// The configuration document: client parameters, localised messages and plain
// values, parsed once from the Windows-1252 body the configuration server sends.
// Only the configuration's own folder sees this class: the application owns it
// through ConfigDocument, parts read it as a ConfigView.
//
// The document is filled by the "Download" thread and read by every thread
// at any time, so a parse builds a whole new document and publishes it in one
// swap under a short lock: a reader takes the document it finds and sees the old
// one or the new one, never a half-filled one. Lookups return copies for the
// same reason.
class ConfigStore : public ConfigView, public ConfigWriter {
public:
    ConfigStore();

    void Parse(const uint8_t* body, size_t size) override;
    void Parse(const std::string& body);

    // Raw "values" lookups by key, for the store's own tests.
    using ConfigView::GetInt;
    using ConfigView::GetString;
    std::string GetStringOrDefault(const char* key) const;
    bool FindValue(const std::string& key, std::string& value) const override;

    using ConfigView::FindMessage;
    bool FindMessage(const std::string& key, std::string& text) const override;
    Pairs Params() const override;

private:
    struct Document {
        Pairs params;
        std::unordered_map<std::string, std::string> messages;
        std::unordered_map<std::string, std::string> values;
    };

    static void ParseLine(const std::string& line, Document& document,
                          std::unordered_map<std::string, size_t>& paramIndex);
    std::shared_ptr<const Document> Current() const;

    mutable std::mutex documentMutex;  // guards the pointer only, never held while parsing
    std::shared_ptr<const Document> document;
};

}  // namespace kv
