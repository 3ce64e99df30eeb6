#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "launcher/settings/BuiltinText.h"

namespace kv {

// The one reading of the numbers the preferences hold (written "%x"): base 16
// as strtoull reads it, so text that is no number reads as 0.
uint64_t ReadHexPreference(const std::string& text);

// What a part reads of the player's preferences: the built-in texts in the
// player's language and one typed accessor per stored value. Read-only; the
// parts that store answers get a PreferencesWriter. Safe from any thread.
class PreferencesView {
public:
    virtual ~PreferencesView() = default;

    // A built-in text in the current language.
    virtual const char* Text(BuiltinTextId id) const = 0;

    // As stored, for the graphics decision, which reads them itself: "true",
    // "false" or "default"; the adapter's device id (hexadecimal) and driver
    // version; the prompt's "never ask" flag (hexadecimal).
    std::optional<std::string> Compatibility() const;
    std::optional<std::string> GraphicsDevice() const;
    std::optional<std::string> GraphicsVersion() const;
    std::optional<std::string> DontAskGraphicsText() const;

    // Flags read as hexadecimal numbers (ReadHexPreference): asking before
    // quitting (1 when absent), never asking about the graphics mode, keeping
    // the client's console open and the client's "use default settings" (0
    // when absent).
    uint64_t ConfirmQuit() const;
    uint64_t DontAskGraphics() const;
    uint64_t ConsolePersistence() const;
    uint64_t UseDefaultSettings() const;

    // The folders the player chose for the game's cache and user files.
    std::optional<std::string> CacheFolder() const;
    std::optional<std::string> UserFolder() const;

protected:
    // The stored text of a key; none when it is absent.
    virtual std::optional<std::string> Get(std::string_view key) const = 0;
    uint64_t GetHex(std::string_view key, uint64_t whenAbsent) const;
};

}  // namespace kv
