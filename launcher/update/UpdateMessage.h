#pragma once
#include <cstdint>
#include <string>

namespace kv {

// How a version number of the configuration document shows: 225 is "2.2.5"
// (a sub-version is not shown).
std::string LauncherVersionText(uint32_t version);

// The texts of the update dialog's message, in the player's language.
struct UpdateMessageTexts {
    std::string versions;      // names the installed and the offered version ("%s" twice)
    std::string downloadPage;  // offers the download page, a link to its one "%s"
    std::string changeHistory;
};

// The HTML of the update dialog's message: the three texts with the versions
// and the download page's address (HTML-escaped) put in their "%s" places,
// never used as a format, on the given background colour ("#RRGGBB").
std::string UpdateMessageHtml(const UpdateMessageTexts& texts, uint32_t offeredVersion, const std::string& link,
                              const std::string& background);

// Where the change history is fetched from.
std::string DefaultChangeLogUrl();
// Tests only: an environment variable naming another place for it (the
// stand-in server's).
constexpr const char* kChangeLogUrlVariable = "KV_TEST_CHANGELOG_URL";

}  // namespace kv
