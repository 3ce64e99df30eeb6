#include "launcher/ui/WxBrowser.h"

#include <wx/utils.h>

#include "launcher/services/UiThread.h"
#include "libs/text/UrlSplit.h"

namespace kv {

namespace {

void LaunchBrowser(const std::string& url) {
    wxLaunchDefaultBrowser(wxString::FromUTF8(url.data(), url.size()));
}

}  // namespace

WxBrowser::WxBrowser(UiThread& ui) : ui(ui) {}

void WxBrowser::Open(const std::string& url) {
    if (LacksHttpScheme(url))
        return;
    if (ui.IsCurrent())
        LaunchBrowser(url);
    else
        ui.Post([url] { LaunchBrowser(url); });
}

}  // namespace kv
