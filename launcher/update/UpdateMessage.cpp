/*
 * Builds the update dialog's HTML message and the change history's default address from the
 * build's content host.
 */
#include "launcher/update/UpdateMessage.h"

#include "BuildConfig.h"
#include "launcher/config/LauncherVersion.h"
#include "libs/text/ConfigTextFormat.h"
#include "libs/text/HtmlText.h"

namespace kv {

std::string LauncherVersionText(uint32_t version) {
    // For 225: 225/100 = 2, 225%100/10 = 2 and 225%10 = 5 give "2.2.5"; above 999 the hundreds
    // part grows, so 1234 shows as "12.3.4".
    return std::to_string(version / 100) + "." + std::to_string(version % 100 / 10) + "." +
           std::to_string(version % 10);
}

std::string UpdateMessageHtml(const UpdateMessageTexts& texts, uint32_t offeredVersion, const std::string& link,
                              const std::string& background) {
    const std::string message = texts.versions + "<br>" + texts.downloadPage + "<br><br>" + texts.changeHistory;
    // The installed version, the offered version and the escaped link fill the three "%s" places
    // in that order, two in versions and one in downloadPage.
    const std::string filled = FormatConfigText(message, {LauncherVersionText(static_cast<uint32_t>(kLauncherVersion)),
                                                          LauncherVersionText(offeredVersion), EscapeHtml(link)});
    return "<html><body BGCOLOR=" + background + " LINK=BLUE>" + filled + "</body></html>";
}

std::string DefaultChangeLogUrl() {
    // Plain http, unlike the https that setup sources must use.
    return std::string("http://") + KV_CONTENT_HOST + "/downloads/changelog.json";
}

}  // namespace kv
